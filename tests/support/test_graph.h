#pragma once
// Node graphs made in memory the way the builder finishes them (links grouped
// by node, link hash, region orders, static routes), for tests, benchmarks and
// fuzz seeds. The game code must be attached to a host first.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nodes.h"

struct TestLink {
  int from;
  int to;
  int hulls = LINK_HULL_SMALL | LINK_HULL_HUMAN | LINK_HULL_LARGE | LINK_HULL_FLY;
  entvars_t *entity = nullptr;
  const char *model = "";
};

// Both directions of every pair given.
inline std::vector<TestLink> BothWays(const std::vector<TestLink> &links) {
  std::vector<TestLink> both;
  for (const TestLink &l : links) {
    both.push_back(l);
    TestLink back = l;
    std::swap(back.from, back.to);
    both.push_back(back);
  }
  return both;
}

// Replaces the graph by these land nodes (raised 8 above their origins) and
// links, builds its look-ups and, unless told not to, its static routes. The
// graph is left built and bound.
inline void MakeTestGraph(CGraph &graph, const std::vector<Vector> &origins, std::vector<TestLink> links,
                          bool staticRoutes = true) {
  graph.InitGraph();
  graph.m_cNodes = static_cast<int>(origins.size());
  graph.m_pNodeArray = static_cast<CNode *>(std::calloc(std::max<size_t>(origins.size(), 1), sizeof(CNode)));
  for (size_t i = 0; i < origins.size(); ++i) {
    CNode &node = graph.m_pNodeArray[i];
    node.m_vecOrigin = origins[i];
    node.m_vecRaisedOrigin = origins[i] + Vector(0, 0, 8);
    node.m_afNodeType = NODE_TYPE_LAND;
  }
  std::stable_sort(links.begin(), links.end(), [](const TestLink &a, const TestLink &b) { return a.from < b.from; });
  graph.m_cLinks = static_cast<int>(links.size());
  graph.m_pLinkPool = static_cast<CLink *>(std::calloc(std::max<size_t>(links.size(), 1), sizeof(CLink)));
  for (size_t i = 0; i < links.size(); ++i) {
    CLink &link = graph.m_pLinkPool[i];
    link.m_iSrcNode = links[i].from;
    link.m_iDestNode = links[i].to;
    link.m_afLinkHulls = links[i].hulls;
    link.m_pLinkEnt = links[i].entity;
    std::memcpy(link.m_szLinkEntModel, links[i].model, strnlen(links[i].model, sizeof(link.m_szLinkEntModel)));
    const Vector d = origins[links[i].to] - origins[links[i].from];
    link.m_flWeight = std::sqrt(d.x * d.x + d.y * d.y);
    CNode &node = graph.m_pNodeArray[links[i].from];
    if (node.m_cNodeLinks++ == 0) node.m_iFirstLink = static_cast<int>(i);
  }
  graph.BuildLinkLookups();
  graph.BuildRegionTables();
  graph.m_fGraphBuilt = 1;
  graph.m_fLinkEntitiesBound = 1;
  graph.m_fStaticRoutes = 0;
  if (staticRoutes) graph.ComputeStaticRoutingTables();
}

// A side x side square of nodes `spacing` apart, each linked both ways to its
// right and lower neighbour; every `gapEvery`-th link (when > 0) left out, so
// that routes have to go round.
inline void MakeGridGraph(CGraph &graph, int side, float spacing, int gapEvery, bool staticRoutes = true) {
  std::vector<Vector> origins;
  std::vector<TestLink> links;
  int made = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      origins.emplace_back(x * spacing, y * spacing, 0);
      const int n = y * side + x;
      if (x + 1 < side && (gapEvery <= 0 || ++made % gapEvery)) links.push_back({n, n + 1});
      if (y + 1 < side && (gapEvery <= 0 || ++made % gapEvery)) links.push_back({n, n + side});
    }
  MakeTestGraph(graph, origins, BothWays(links), staticRoutes);
}
