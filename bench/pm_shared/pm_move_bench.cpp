// Cost of one PM_Move: walking among 32 boxes, climbing stairs, swimming;
// and each split between the movement code and the host's world.
#include <benchmark/benchmark.h>

#include "../split_clock.h"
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

// The same commands, their time split between the movement code and the
// host's world behind it.
void RunSplit(benchmark::State &state, PmBenchScene::Kind kind) {
  PmBenchScene scene(kind);
  split::WrapMoveOperations(scene.World().State());
  split::RunSplit(state, [&] {
    split::Clock::Enter(split::kGame);
    scene.Step();
    split::Clock::Leave();
  }, "us");
}

void BM_PmMoveWalkAmong32Boxes(benchmark::State &state) { RunScene(state, PmBenchScene::kWalk); }
void BM_PmMoveClimbStairs(benchmark::State &state) { RunScene(state, PmBenchScene::kStairs); }
void BM_PmMoveSwim(benchmark::State &state) { RunScene(state, PmBenchScene::kSwim); }
void BM_PmMoveWalkSplit(benchmark::State &state) { RunSplit(state, PmBenchScene::kWalk); }
void BM_PmMoveClimbStairsSplit(benchmark::State &state) { RunSplit(state, PmBenchScene::kStairs); }
void BM_PmMoveSwimSplit(benchmark::State &state) { RunSplit(state, PmBenchScene::kSwim); }
}  // namespace

BENCHMARK(BM_PmMoveWalkAmong32Boxes);
BENCHMARK(BM_PmMoveClimbStairs);
BENCHMARK(BM_PmMoveSwim);
BENCHMARK(BM_PmMoveWalkSplit);
BENCHMARK(BM_PmMoveClimbStairsSplit);
BENCHMARK(BM_PmMoveSwimSplit);
BENCHMARK_MAIN();
