// Cost of one PM_Move: walking among 32 boxes, climbing stairs, swimming.
#include <benchmark/benchmark.h>

#include "pm_bench_scenes.h"

namespace {
void RunScene(benchmark::State &state, PmBenchScene::Kind kind) {
  PmBenchScene scene(kind);
  for (auto _ : state) {
    scene.Step();
    benchmark::DoNotOptimize(scene.World().State().origin);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PmMoveWalkAmong32Boxes(benchmark::State &state) { RunScene(state, PmBenchScene::kWalk); }
void BM_PmMoveClimbStairs(benchmark::State &state) { RunScene(state, PmBenchScene::kStairs); }
void BM_PmMoveSwim(benchmark::State &state) { RunScene(state, PmBenchScene::kSwim); }
}  // namespace

BENCHMARK(BM_PmMoveWalkAmong32Boxes);
BENCHMARK(BM_PmMoveClimbStairs);
BENCHMARK(BM_PmMoveSwim);
BENCHMARK_MAIN();
