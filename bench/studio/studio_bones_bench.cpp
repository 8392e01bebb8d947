// Time to set up the bones of one 60-bone model with two blends, fading
// from its previous sequence.
#include <benchmark/benchmark.h>

#include "studio_bench_scene.h"

namespace {

void BM_StudioSetupBones(benchmark::State &state) {
  StudioBenchScene scene;
  if (!scene.ok()) {
    state.SkipWithError("the renderer did not take the studio table");
    return;
  }
  for (auto _ : state) {
    scene.SetUp();
    benchmark::DoNotOptimize(scene.Bones()[StudioBenchScene::kBones - 1][0][3]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StudioSetupBones)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
