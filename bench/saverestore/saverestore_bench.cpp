// Save and restore of a level with 1,000 entities: time per entity and bytes
// per second through the game's own entry points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "save_game.h"

namespace {

// Builds a synthetic level in a fresh host, then times SaveGame or RestoreGame over it in the
// benchmark loop. Both benchmarks share Loaded for the set-up and Report for the counters, and
// both stop with an error when the level did not load. Restoring adds entities to a host that
// already holds the level, so that loop takes them out again off the clock before the next pass.
const int kEntities = 1000;

// Places the entities on a grid 40 wide with 32 units between them: entity 85 gets the origin 160
// 64 16. Each one targets the name of the next, so spot85 points at spot86 and the last, spot999,
// at a name no entity has.
std::vector<vt::host::MapEntity> Level() {
  std::vector<vt::host::MapEntity> level;
  for (int i = 0; i < kEntities; ++i) {
    char origin[64];
    std::snprintf(origin, sizeof(origin), "%d %d %d", i % 40 * 32, i / 40 * 32, 16);
    level.push_back({{{"classname", i % 2 ? "info_landmark" : "info_player_start"},
                      {"origin", origin},
                      {"angles", "0 90 0"},
                      {"targetname", "spot" + std::to_string(i)},
                      {"target", "spot" + std::to_string(i + 1)}}});
  }
  return level;
}

struct Loaded {
  Loaded() : host(Config()) {
    std::string error;
    ok = host.loadGame(VT_SM_LIBRARY, &error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    host.globals().map_name = host.allocString("bench");
    ok = ok && host.spawnMap(Level()).created == kEntities;
  }
  static vt::host::HostConfig Config() {
    vt::host::HostConfig config;
    config.max_entities = 2 * kEntities + 16;
    return config;
  }
  vt::host::Host host;
  bool ok = false;
};

void Report(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  // The two flags turn the count into seconds per entity: 10 iterations in 0.02 s are 10,000
  // entities, so 2 microseconds each.
  state.counters["per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEntities,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["save_bytes"] = static_cast<double>(bytes);
}

void BM_SaveLevel(benchmark::State &state) {
  Loaded level;
  if (!level.ok) return state.SkipWithError("level did not load");
  vt::host::SavedGame saved;
  std::string error;
  for (auto _ : state) {
    if (!vt::host::SaveGame(level.host, {}, &saved, &error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(saved.data.data());
  }
  Report(state, saved.data.size());
}

void BM_RestoreLevel(benchmark::State &state) {
  Loaded level;
  if (!level.ok) return state.SkipWithError("level did not load");
  vt::host::SavedGame saved;
  std::string error;
  if (!vt::host::SaveGame(level.host, {}, &saved, &error)) return state.SkipWithError(error.c_str());
  std::vector<int> in_level;
  // Remembers which edicts the level itself uses, so that the clean-up after each restore can tell
  // them from the added ones.
  for (int i = 0; i < level.host.globals().max_entities; ++i) in_level.push_back(!level.host.edict(i)->free);
  for (auto _ : state) {
    vt::host::RestoreReport report;
    vt::host::RestoreGame(level.host, saved, {}, &report, &error);
    state.PauseTiming();
    if (report.restored != kEntities) return state.SkipWithError("restore lost entities");
    for (int i = 0; i < level.host.globals().max_entities; ++i)
      if (!in_level[static_cast<size_t>(i)]) level.host.freeEntity(level.host.edict(i));
    level.host.clearAlerts();
    state.ResumeTiming();
  }
  Report(state, saved.data.size());
}

}  // namespace

BENCHMARK(BM_SaveLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
