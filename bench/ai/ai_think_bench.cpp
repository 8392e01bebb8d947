// Time per monster think in a frame of 256 monsters, and the frame's time
// split between the game and the host.
#include <benchmark/benchmark.h>

#include "ai_bench_scene.h"

namespace {

void BM_MonsterThink(benchmark::State &state) {
  AiBenchScene scene;
  if (!scene.ok()) {
    state.SkipWithError("the game did not attach");
    return;
  }
  for (auto _ : state) scene.Frame();
  const double thinks = static_cast<double>(state.iterations()) * AiBenchScene::kMonsters;
  state.SetItemsProcessed(static_cast<int64_t>(thinks));
  state.counters["ns_per_think"] =
      benchmark::Counter(thinks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MonsterThink)->Unit(benchmark::kMicrosecond);

// The same frames, their time split between the game's own code and the host.
void BM_MonsterThinkSplit(benchmark::State &state) {
  AiBenchScene scene(true);
  if (!scene.ok()) {
    state.SkipWithError("the game did not attach");
    return;
  }
  split::RunSplit(state, [&] { scene.Frame(); });
}
BENCHMARK(BM_MonsterThinkSplit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
