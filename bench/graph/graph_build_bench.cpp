// Building the node graph of a 512-node map in the host: a 32 x 16 grid of
// nodes among pillars. One build
// runs the whole rebuild a map start would: dropping, linking, walk tests,
// in-line rejection, look-ups, static routes and saving the file.
//   graph_build_count <builds>   runs a fixed number of builds, for callgrind.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_progress.h"
#include "graph_builder.h"
#include "host.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

constexpr int kColumns = 32;
constexpr int kRows = 16;
constexpr float kSpacing = 96;
constexpr float kPillar = 12;  // half the side of a pillar
constexpr int kBuilds = 3;     // each takes about a minute: progress is printed

struct BuildMap {
  BuildMap() {
    std::string error;
    ok = host.files.setRoot(folder.path()) && host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error);
    if (!ok) return;
    host.globals().map_name = host.allocString("bench");
    host.edict(0)->v.classname = host.allocString("worldspawn");
    host.worldBoxes.push_back({Vector(-96, -96, -64), Vector(kColumns * kSpacing, kRows * kSpacing, 0)});
    // A pillar at every corner between four nodes: lines of sight run along
    // rows, columns and a few slants, and every hull fits between pillars.
    for (int y = 0; y + 1 < kRows; ++y)
      for (int x = 0; x + 1 < kColumns; ++x) {
        const Vector centre((x + 0.5f) * kSpacing, (y + 0.5f) * kSpacing, 0);
        host.worldBoxes.push_back({centre - Vector(kPillar, kPillar, 0), centre + Vector(kPillar, kPillar, 256)});
      }
  }

  // Collects the nodes as the map's node entities would and builds; answers the links made.
  int Build() {
    WorldGraph.InitGraph();
    WorldGraph.AllocNodes();
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kColumns; ++x) {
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

  vt::host::ScratchFolder folder;
  vt::host::Host host;
  bool ok = false;
};

void BM_BuildGraph512(benchmark::State &state) {
  BuildMap map;
  if (!map.ok) {
    state.SkipWithError("the game did not attach");
    return;
  }
  int links = 0;
  BenchProgress progress("graph build of 512 nodes", kBuilds);
  for (auto _ : state) {
    progress.Begin();
    links = map.Build();
    progress.End(std::to_string(links) + " links");
  }
  if (links <= 0) state.SkipWithError("the build failed");
  state.counters["links"] = links;
  WorldGraph.InitGraph();
}
BENCHMARK(BM_BuildGraph512)->Unit(benchmark::kMillisecond)->Iterations(kBuilds);

}  // namespace

#ifdef VT_GRAPH_BUILD_COUNT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
int main(int argc, char **argv) {
  const long builds = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 1;
  BuildMap map;
  if (!map.ok) return 1;
  int links = 0;
  BenchProgress progress("graph build of 512 nodes", static_cast<int>(builds));
  for (long i = 0; i < builds; ++i) {
    progress.Begin();
    links = map.Build();
    progress.End(std::to_string(links) + " links");
  }
  // A digest of the static routes, to show that a change of the build's
  // speed leaves what it builds alone.
  uint64_t digest = 1469598103934665603ull;
  const auto mix = [&digest](uint8_t byte) { digest = (digest ^ byte) * 1099511628211ull; };
  for (int i = 0; i < WorldGraph.m_nRouteBytes; ++i) mix(WorldGraph.m_pRouteBytes[i]);
  for (int i = 0; i < WorldGraph.m_cNodes; ++i)
    for (const auto &row : WorldGraph.Node(i).m_iRouteStart)
      for (int start : row)
        for (int b = 0; b < 4; ++b) mix(static_cast<uint8_t>(start >> (8 * b)));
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
