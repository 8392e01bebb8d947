// Loads arbitrary bytes as a node graph file. A graph that loads is bound and
// then queried the way monsters query it (nearest nodes, static and live paths,
// path lengths, link look-ups), so that whatever the loader accepts is safe to
// use. The last byte picks the query points.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../linked_game_host.h"
#include "nodes.h"
#include "util.h"

namespace {

void Query(CGraph &g, uint8_t pick) {
  const int nodes = g.m_cNodes;
  if (nodes == 0) {
    g.FindNearestNode(Vector(pick, 0, 0), NODE_TYPE_LAND);
    return;
  }
  std::vector<int> path(static_cast<size_t>(g.PathCapacity()));
  const int a = pick % nodes;
  const int b = (pick * 7 + 3) % nodes;
  for (int n : {a, b}) {
    const CNode &node = g.Node(n);
    g.FindNearestNode(node.m_vecRaisedOrigin + Vector(pick % 5, 1, 2), NODE_TYPE_LAND | NODE_TYPE_WATER | NODE_TYPE_AIR);
  }
  g.FindNearestNode(g.m_NearestCache[pick % CGraph::NEAREST_CACHE_SIZE].m_vecQuery, NODE_TYPE_AIR);
  for (int hull = 0; hull < MAX_NODE_HULLS; ++hull) {
    const int capabilities = pick & 1 ? bits_NODE_CAP_ROUTE_CLASS : 0;
    g.FindShortestPath(path.data(), a, b, hull, capabilities);
    g.PathLength(a, b, hull, capabilities);
  }
  for (int d = 0; d < nodes; ++d) g.NextNodeInRoute(a, d, pick % MAX_NODE_HULLS, pick & 1);
  int link;
  g.HashSearch(a, b, link);
  g.m_fStaticRoutes = 0;
  g.FindShortestPath(path.data(), a, b, pick % MAX_NODE_HULLS, 0);
  g.FindShortestPath(path.data(), b, a, NODE_FLY_HULL, bits_NODE_CAP_OPEN_DOORS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vt::host::Host &host = LinkedGameHost();
  host.clearAlerts();
  // An exact-size copy: any read past the file is caught.
  std::vector<uint8_t> file(data, data + size);
  if (WorldGraph.FLoadGraphBytes(file.data(), static_cast<int64_t>(file.size()))) {
    WorldGraph.FSetGraphPointers();
    Query(WorldGraph, size ? data[size - 1] : 0);
    int64_t length = 0;
    std::free(WorldGraph.BuildGraphFile(&length));
  }
  WorldGraph.InitGraph();
  return 0;
}
