// Building the node graph of a map in the host, as a map start without a
// graph file does: a grid of nodes 96 units apart, in an open room (every
// node sees every other) or among pillars (a pillar at every corner between
// four nodes: lines of sight run along rows, columns and a few slants). One
// build runs the whole rebuild: dropping, linking, walk tests, in-line
// rejection, look-ups, static routes and saving the file.
//   graph_build_count <builds> [columns rows [open]]   runs a fixed number of
//   builds (512 nodes among pillars by default), for callgrind, and prints a
//   digest of what they built.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_progress.h"
#include "graph_builder.h"
#include "host.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

constexpr float kSpacing = 96;
constexpr float kPillar = 12;  // half the side of a pillar

struct BuildMap {
  BuildMap(int columns, int rows, bool pillars) : columns(columns), rows(rows) {
    std::string error;
    ok = host.files.setRoot(folder.path()) && host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error);
    if (!ok) return;
    host.globals().map_name = host.allocString("bench");
    host.edict(0)->v.classname = host.allocString("worldspawn");
    host.worldBoxes.push_back({Vector(-96, -96, -64), Vector(columns * kSpacing, rows * kSpacing, 0)});
    if (!pillars) return;
    for (int y = 0; y + 1 < rows; ++y)
      for (int x = 0; x + 1 < columns; ++x) {
        const Vector centre((x + 0.5f) * kSpacing, (y + 0.5f) * kSpacing, 0);
        host.worldBoxes.push_back({centre - Vector(kPillar, kPillar, 0), centre + Vector(kPillar, kPillar, 256)});
      }
  }

  // Collects the nodes as the map's node entities would and builds; answers the links made.
  int Build() {
    WorldGraph.InitGraph();
    WorldGraph.AllocNodes();
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x) {
        CNode &node = WorldGraph.Node(WorldGraph.m_cNodes++);
        node.m_vecOrigin = Vector(x * kSpacing, y * kSpacing, 20);
        node.m_vecRaisedOrigin = node.m_vecOrigin;
      }
    edict_t *e = host.createEntity();
    CTestHull *hull = GetClassPtr(reinterpret_cast<CTestHull *>(&e->v));
    hull->pev->classname = host.allocString("testhull");
    hull->Spawn();
    hull->CallBuildNodeGraph();
    host.freeEntity(e);
    return WorldGraph.m_fGraphBuilt ? WorldGraph.m_cLinks : -1;
  }

  int columns;
  int rows;
  vt::host::ScratchFolder folder;
  vt::host::Host host;
  bool ok = false;
};

#ifndef VT_GRAPH_BUILD_COUNT
// Arguments: columns, rows, pillars (0 or 1).
void BM_BuildGraph(benchmark::State &state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  BuildMap map(columns, rows, state.range(2) != 0);
  if (!map.ok) {
    state.SkipWithError("the game did not attach");
    return;
  }
  int links = 0;
  for (auto _ : state) links = map.Build();
  if (links <= 0) state.SkipWithError("the build failed");
  state.counters["nodes"] = columns * rows;
  state.counters["links"] = links;
  WorldGraph.InitGraph();
}
BENCHMARK(BM_BuildGraph)
    ->ArgNames({"columns", "rows", "pillars"})
    ->Args({10, 10, 0})
    ->Args({10, 10, 1})
    ->Args({20, 10, 1})
    ->Args({32, 16, 1})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

#ifdef VT_GRAPH_BUILD_COUNT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
int main(int argc, char **argv) {
  const long builds = argc >= 2 ? std::strtol(argv[1], nullptr, 10) : 1;
  const int columns = argc >= 4 ? std::atoi(argv[2]) : 32, rows = argc >= 4 ? std::atoi(argv[3]) : 16;
  const bool pillars = !(argc >= 5 && std::strcmp(argv[4], "open") == 0);
  BuildMap map(columns, rows, pillars);
  if (!map.ok) return 1;
  int links = 0;
  BenchProgress progress("graph build of " + std::to_string(columns * rows) + " nodes", static_cast<int>(builds));
  for (long i = 0; i < builds; ++i) {
    progress.Begin();
    links = map.Build();
    progress.End(std::to_string(links) + " links");
  }
  // A digest of the graph file and the report, to show that a change of the
  // build's speed leaves what it builds alone.
  uint64_t digest = 1469598103934665603ull;
  const auto mix = [&digest](uint8_t byte) { digest = (digest ^ byte) * 1099511628211ull; };
  for (const char *name : {"maps/graphs/bench.nod", "maps/graphs/bench.nrp"}) {
    const std::optional<std::string> bytes = map.host.files.read(name);
    if (!bytes) std::fprintf(stderr, "no %s\n", name);
    for (char c : bytes.value_or("")) mix(static_cast<uint8_t>(c));
  }
  std::printf("%ld builds of %d nodes, %d links, routes %d bytes, digest %016llx\n", builds, WorldGraph.m_cNodes,
              links, WorldGraph.m_nRouteBytes, static_cast<unsigned long long>(digest));
  if (links <= 0)
    for (const auto &alert : map.host.alerts()) std::fputs(alert.text.c_str(), stderr);
  WorldGraph.InitGraph();
  return links > 0 ? 0 : 1;
}
#else
BENCHMARK_MAIN();
#endif
