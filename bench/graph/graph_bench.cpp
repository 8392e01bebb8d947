// The node graph of a large map: 1,024 nodes on a 32 x 32 grid with some
// links missing, so routes bend. Route finding from the static rows and by the
// live search, the nearest-node search (fresh points and remembered ones),
// building the static routes and loading the saved graph file.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_progress.h"
#include "host.h"
#include "support/test_graph.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

constexpr int kSide = 32;
constexpr float kSpacing = 96;
constexpr int kGapEvery = 7;

// One host and one graph for the whole run: building the routes takes a while.
struct Map {
  Map() {
    std::string error;
    ok = host.files.setRoot(folder.path()) && host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error);
    if (!ok) return;
    MakeGridGraph(WorldGraph, kSide, kSpacing, kGapEvery);
    int64_t length = 0;
    uint8_t *bytes = WorldGraph.BuildGraphFile(&length);
    file.assign(bytes, bytes + length);
    std::free(bytes);
    host.files.addFile("maps/graphs/bench.nod", std::string(file.begin(), file.end()));
    std::mt19937 random(3);
    std::uniform_int_distribution<int> node(0, WorldGraph.m_cNodes - 1);
    for (int i = 0; i < 4096; ++i) pairs.emplace_back(node(random), node(random));
  }
  // Back to the map's graph after a benchmark replaced it.
  void Restore() {
    if (WorldGraph.m_cNodes == kSide * kSide && WorldGraph.m_fStaticRoutes) return;
    WorldGraph.FLoadGraphBytes(file.data(), static_cast<int64_t>(file.size()));
    WorldGraph.m_fLinkEntitiesBound = 1;
  }
  vt::host::ScratchFolder folder;
  vt::host::Host host;
  bool ok = false;
  std::vector<uint8_t> file;
  std::vector<std::pair<int, int>> pairs;
};

Map &TheMap() {
  static Map map;
  return map;
}

void BM_ShortestPathStatic(benchmark::State &state) {
  Map &map = TheMap();
  map.Restore();
  int path[MAX_STATIC_PATH];
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const auto [from, to] = map.pairs[i++ % map.pairs.size()];
    found += WorldGraph.FindShortestPath(path, from, to, NODE_HUMAN_HULL, 0) > 0;
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShortestPathStatic);

void BM_ShortestPathDynamic(benchmark::State &state) {
  Map &map = TheMap();
  map.Restore();
  std::vector<int> path(static_cast<size_t>(WorldGraph.PathCapacity()));
  WorldGraph.m_fStaticRoutes = 0;
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const auto [from, to] = map.pairs[i++ % map.pairs.size()];
    found += WorldGraph.FindShortestPath(path.data(), from, to, NODE_HUMAN_HULL, 0) > 0;
  }
  WorldGraph.m_fStaticRoutes = 1;
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShortestPathDynamic);

void BM_PathLength(benchmark::State &state) {
  Map &map = TheMap();
  map.Restore();
  size_t i = 0;
  for (auto _ : state) {
    const auto [from, to] = map.pairs[i++ % map.pairs.size()];
    benchmark::DoNotOptimize(WorldGraph.PathLength(from, to, NODE_HUMAN_HULL, 0));
  }
}
BENCHMARK(BM_PathLength);

// Fresh points every time (the cache never answers), or 16 points asked again
// and again (it answers, unless two of them share a cache entry).
void BM_NearestNode(benchmark::State &state) {
  Map &map = TheMap();
  map.Restore();
  const bool remembered = state.range(0) != 0;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-50, kSide * kSpacing + 50);
  std::vector<Vector> points;
  for (int i = 0; i < (remembered ? 16 : 1 << 16); ++i)
    points.emplace_back(coordinate(random), coordinate(random), coordinate(random) / 16);
  const int serial = WorldGraph.m_iCheckSerial;
  size_t i = 0;
  for (auto _ : state) {
    const Vector &point = points[i++ % points.size()];
    benchmark::DoNotOptimize(WorldGraph.FindNearestNode(point, NODE_TYPE_LAND));
  }
  state.counters["searches"] = static_cast<double>(WorldGraph.m_iCheckSerial - serial);
  state.SetLabel(remembered ? "remembered points" : "fresh points");
}
BENCHMARK(BM_NearestNode)->Arg(0)->Arg(1);

void BM_LoadGraphFile(benchmark::State &state) {
  Map &map = TheMap();
  const bool fromDisk = state.range(0) != 0;
  for (auto _ : state) {
    const int loaded = fromDisk ? WorldGraph.FLoadGraph("bench")
                                : WorldGraph.FLoadGraphBytes(map.file.data(), static_cast<int64_t>(map.file.size()));
    if (!loaded) state.SkipWithError("the graph did not load");
  }
  WorldGraph.m_fLinkEntitiesBound = 1;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(map.file.size()));
  state.SetLabel(fromDisk ? "through load_file" : "from memory");
}
BENCHMARK(BM_LoadGraphFile)->Arg(0)->Arg(1);

// The whole routing table of the 1,024-node grid, as a level's first load
// computes it: a route from every node to every other, for every hull and
// capability. It runs for a while without a word, so it says what it does.
void BM_ComputeStaticRoutes(benchmark::State &state) {
  Map &map = TheMap();
  BenchProgress progress("static routes of a " + std::to_string(WorldGraph.m_cNodes) +
                             "-node graph (every node to every other, per hull)",
                         static_cast<int>(state.max_iterations));
  for (auto _ : state) {
    state.PauseTiming();
    map.Restore();
    WorldGraph.m_fStaticRoutes = 0;
    progress.Begin();
    state.ResumeTiming();
    WorldGraph.ComputeStaticRoutingTables();
    state.PauseTiming();
    progress.End(std::to_string(WorldGraph.m_nRouteBytes) + " route bytes");
    state.ResumeTiming();
  }
  state.counters["route_bytes"] = WorldGraph.m_nRouteBytes;
}
BENCHMARK(BM_ComputeStaticRoutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!TheMap().ok) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
