// Route finding on the node graph: route rows, static and live paths, path
// lengths, the link hash, nearest nodes, link entities and the debugging aids.
#include <functional>
#include <random>

#include "basemonster.h"
#include "graph_builder.h"
#include "graph_fixture.h"

namespace {

// A graph of `nodes` nodes holding one route row, of `source`, for every hull
// and class.
struct OneRow {
  // The zeroed nodes give every m_iRouteStart the value 0, so each node, hull and class reads the
  // row stored at byte 0. Only answers for the source node mean anything, because repeat runs hold
  // offsets counted from it. The buffer allows two bytes for each destination, the longest a row
  // is expected to get.
  OneRow(int nodes, int source, const std::vector<short> &next) : source(source) {
    graph.m_cNodes = nodes;
    graph.m_pNodeArray = static_cast<CNode *>(std::calloc(static_cast<size_t>(nodes), sizeof(CNode)));
    graph.m_pRouteBytes = static_cast<uint8_t *>(std::calloc(2 * static_cast<size_t>(nodes), 1));
    graph.m_nRouteBytes = graph.CompressRoute(next.data(), source, graph.m_pRouteBytes);
  }
  // This graph is separate from WorldGraph, so the fixture's reset does not reach it and it has to
  // be cleared here.
  ~OneRow() { graph.InitGraph(); }
  std::vector<uint8_t> Bytes() const { return {graph.m_pRouteBytes, graph.m_pRouteBytes + graph.m_nRouteBytes}; }
  CGraph graph{};
  int source;
};

// Builds the uncompressed row: entry m is the node to step to next on the way to destination m.
// Three nodes with the identity function give 0, 1, 2, meaning each destination is reached
// directly.
std::vector<short> Rows(int n, std::function<int(int)> next) {
  std::vector<short> row(static_cast<size_t>(n));
  for (int m = 0; m < n; ++m) row[static_cast<size_t>(m)] = static_cast<short>(next(m));
  return row;
}

// Adds up the weights of the links between neighbouring path nodes. A pair without a link fails
// the test and is left out of the sum, so the walk goes on and reports further gaps too.
float PathWeight(CGraph &g, const int *path, int count) {
  float sum = 0;
  for (int i = 0; i + 1 < count; ++i) {
    int link;
    g.HashSearch(path[i], path[i + 1], link);
    EXPECT_GE(link, 0) << path[i] << " -> " << path[i + 1];
    if (link >= 0) sum += g.Link(link).m_flWeight;
  }
  return sum;
}

}  // namespace

// A row is a series of runs covering the destinations in order. A negative count byte stands for
// that many direct destinations, so 0xFD, or -3, covers three. A count of zero or more covers one
// destination more than its value and is followed by a signed offset from the source: after 128
// direct entries, 0x00 and 123 send destination 128 to node 5 + 123 = 128. In the case brought
// round by the node count, 250 is 50 below 300, so it can be stored as -50 from node 0.
TEST_F(GraphTest, RouteRowsDecodeToTheNextNodesTheyEncode) {
  struct Case {
    const char *what;
    int nodes, source;
    std::function<int(int)> next;
    std::vector<uint8_t> bytes;  // empty: not pinned
  } cases[] = {
      {"three nodes linked to each other", 3, 0, [](int m) { return m; }, {0xFD}},
      {"128 direct destinations in one byte", 128, 5, [](int m) { return m; }, {0x80}},
      {"a 129th direct destination starts a repeat run", 129, 5, [](int m) { return m; }, {0x80, 0x00, 123}},
      {"everything through one neighbour, in runs of at most 127", 300, 10, [](int m) { return m == 10 ? 10 : 11; },
       {}},
      {"a direct entry joining the repeat after it", 6, 0, [](int) { return 0; }, {0x05, 0x00}},
      {"offsets brought round by the node count", 300, 0, [](int m) { return m < 150 ? 250 : m; }, {}},
      {"runs of every kind mixed", 260, 130,
       [](int m) { return m % 7 == 0 ? m : (m < 100 ? 131 : (m % 3 ? 129 : 2)); }, {}},
  };
  for (const Case &c : cases) {
    const std::vector<short> next = Rows(c.nodes, c.next);
    OneRow row(c.nodes, c.source, next);
    if (!c.bytes.empty()) {
      EXPECT_EQ(row.Bytes(), c.bytes) << c.what;
    }
    // Two bytes for each destination is also the room OneRow sets aside.
    EXPECT_LE(row.graph.m_nRouteBytes, 2 * c.nodes) << c.what;
    for (int d = 0; d < c.nodes; ++d)
      ASSERT_EQ(row.graph.NextNodeInRoute(c.source, d, NODE_HUMAN_HULL, 1), next[static_cast<size_t>(d)])
          << c.what << ", destination " << d;
  }
}

TEST_F(GraphTest, ARowThatCannotHoldItsOffsetOrEndsEarlyGivesNoRoute) {
  // 600 nodes: node 300 lies further from node 0 than a signed byte reaches either way round.
  OneRow far(600, 0, Rows(600, [](int m) { return m == 7 ? 300 : m; }));
  // Only destination 7 loses its route and answers with the source node, which is how "no route"
  // reads. Destination 8 still decodes, so the entry that did not fit leaves the rest of the row
  // in step.
  EXPECT_TRUE(host.hasAlert("Nodes need sorting (300,0)!\n"));
  EXPECT_EQ(far.graph.NextNodeInRoute(0, 7, 0, 0), 0);
  EXPECT_EQ(far.graph.NextNodeInRoute(0, 8, 0, 0), 8);

  // All 200 destinations go through node 11, so destination 3 falls in the first run, whose two
  // bytes are a count and the offset +1. Each damaged or out-of-range lookup below must answer
  // with the current node, 10, and not read beyond m_nRouteBytes.
  OneRow cut(200, 10, Rows(200, [](int) { return 11; }));
  cut.graph.m_nRouteBytes = 1;  // the repeat run's offset byte is missing
  EXPECT_EQ(cut.graph.NextNodeInRoute(10, 3, 0, 0), 10);
  cut.graph.m_pNodeArray[10].m_iRouteStart[0][0] = 5;  // past the bytes
  EXPECT_EQ(cut.graph.NextNodeInRoute(10, 3, 0, 0), 10);
  EXPECT_EQ(cut.graph.NextNodeInRoute(10, 200, 0, 0), 10) << "no such destination";
  EXPECT_EQ(cut.graph.NextNodeInRoute(10, 3, MAX_NODE_HULLS, 0), 10) << "no such hull";
}

TEST_F(GraphTest, IdenticalRowsAreStoredOnce) {
  // With three nodes all linked to each other every destination is direct, so each row is the same
  // single byte and one copy serves every node, hull and class.
  MakeTestGraph(WorldGraph, {{0, 0, 0}, {100, 0, 0}, {0, 50, 10}}, BothWays({{0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(WorldGraph.m_nRouteBytes, 1);
  EXPECT_TRUE(host.hasAlert("Size of Routes = 1\n"));

  // Rows shared between nodes, hulls and classes still give each node's own answers.
  MakeGridGraph(WorldGraph, 5, 64, 4);
  int separate = 0;
  std::vector<int> starts;
  for (int n = 0; n < WorldGraph.m_cNodes; ++n)
    for (const auto &hull : WorldGraph.Node(n).m_iRouteStart)
      for (int start : hull) starts.push_back(start);
  std::sort(starts.begin(), starts.end());
  // After sorting, unique leaves one copy of each start offset. Fewer distinct offsets than table
  // slots means that some rows are shared.
  separate = static_cast<int>(std::unique(starts.begin(), starts.end()) - starts.begin());
  EXPECT_LT(separate, static_cast<int>(starts.size()));
}

TEST_F(GraphTest, StaticRoutesAgreeWithTheLiveSearch) {
  // A grid with holes, a link that only small hulls may walk and a door that
  // opens only by use between its two halves.
  CBaseToggle *door = Spawn<CBaseToggle>("func_door");
  door->pev->spawnflags = SF_NODE_DOOR_USE_ONLY;
  door->m_toggle_state = TS_AT_BOTTOM;
  const int side = 6;
  std::vector<Vector> origins;
  std::vector<TestLink> links;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      origins.emplace_back(x * 64.0f + (y % 2) * 7.0f, y * 48.0f, 0);
      const int n = y * side + x;
      // The product is a multiple of 5 just when n is, so nodes such as 0, 10 and 15 have no link
      // to their right-hand neighbour.
      if (x + 1 < side && (n * 7) % 5) links.push_back({n, n + 1});
      // Leaving out y == 2 cuts the grid between its third and fourth rows. As side is a multiple
      // of 3, n % 3 is zero in columns 0 and 3, whose upward links take small hulls only.
      if (y + 1 < side && y != 2) links.push_back({n, n + side, n % 3 ? 15 : LINK_HULL_SMALL});
    }
  // This link from node 13 to node 19 is the only way between the halves, so every path across has
  // to pass the door.
  links.push_back({2 * side + 1, 3 * side + 1, 15, door->pev, "*1"});
  MakeTestGraph(WorldGraph, origins, BothWays(links));

  // A live search can return a path through far more nodes than the static limit, so its buffer is
  // sized by the graph.
  std::vector<int> live(static_cast<size_t>(WorldGraph.PathCapacity()));
  int fixed[MAX_STATIC_PATH];
  int compared = 0;
  for (int hull = 0; hull < MAX_NODE_HULLS; ++hull)
    for (int capabilities : {0, int{bits_NODE_CAP_OPEN_DOORS}})
      for (int from = 0; from < WorldGraph.m_cNodes; ++from)
        for (int to = 0; to < WorldGraph.m_cNodes; ++to) {
          if (from == to) continue;
          // m_fStaticRoutes selects the method: 0 makes FindShortestPath search the links, 1 makes
          // it follow the stored routes. It has to be set again before each call, because the two
          // alternate.
          WorldGraph.m_fStaticRoutes = 0;
          const int liveCount = WorldGraph.FindShortestPath(live.data(), from, to, hull, capabilities);
          WorldGraph.m_fStaticRoutes = 1;
          const int fixedCount = WorldGraph.FindShortestPath(fixed, from, to, hull, capabilities);
          ASSERT_EQ(liveCount == 0, fixedCount == 0) << from << " -> " << to << " hull " << hull;
          // A path that fills the static limit may have been cut short, so neither its last node
          // nor its weight can be compared.
          if (fixedCount == 0 || fixedCount == MAX_STATIC_PATH) continue;
          EXPECT_EQ(fixed[fixedCount - 1], to);
          // Weights are compared instead of nodes, since two different paths may be equally short.
          // The tolerance takes up rounding from adding in a different order.
          EXPECT_NEAR(PathWeight(WorldGraph, live.data(), liveCount), PathWeight(WorldGraph, fixed, fixedCount), 0.1f);
          ++compared;
        }
  // Guards against a loop that skips nearly everything and so proves nothing. There are 36 * 35 =
  // 1260 ordered pairs for each hull and capability choice.
  EXPECT_GT(compared, 1000);

  // Node by node, every route's next node is the one a live search to each
  // destination gives: a path found from s fixes the next node for every pair
  // along it, destinations taken from the last down.
  const int n = WorldGraph.m_cNodes;
  for (int hull = 0; hull < MAX_NODE_HULLS; ++hull)
    for (int routeClass = 0; routeClass < NODE_ROUTE_CLASSES; ++routeClass) {
      // A square table with the source as row and the destination as column; -1 marks a pair no
      // path has settled yet.
      std::vector<int> next(static_cast<size_t>(n * n), -1);
      WorldGraph.m_fStaticRoutes = 0;
      for (int s = 0; s < n; ++s)
        for (int d = n - 1; d >= 0; --d) {
          if (next[s * n + d] != -1) continue;
          const int count = WorldGraph.FindShortestPath(live.data(), s, d, hull,
                                                        routeClass ? bits_NODE_CAP_ROUTE_CLASS : 0);
          // Every link was added both ways, so a failed search settles the opposite pair as well.
          // Storing the source itself matches what NextNodeInRoute returns for no route.
          if (count < 2) {
            next[s * n + d] = s;
            next[d * n + s] = d;
          }
          // Each node on the path learns its next step toward every later node. A path 1, 2, 8
          // sets 1 to 2 and 1 to 8 to node 2, and 2 to 8 to node 8. Where paths tie, the order of
          // the searches decides which one is recorded, so changing the loop order can change the
          // expected table.
          for (int i = 0; i + 1 < count; ++i)
            for (int t = i + 1; t < count; ++t) next[live[i] * n + live[t]] = live[i + 1];
        }
      WorldGraph.m_fStaticRoutes = 1;
      for (int s = 0; s < n; ++s)
        for (int d = 0; d < n; ++d)
          if (s != d) {
            ASSERT_EQ(WorldGraph.NextNodeInRoute(s, d, hull, routeClass), next[s * n + d])
                << s << " -> " << d << " hull " << hull << " class " << routeClass;
          }
    }

  // The door splits the graph for monsters that cannot open it.
  int path[MAX_STATIC_PATH];
  EXPECT_EQ(WorldGraph.FindShortestPath(path, 0, WorldGraph.m_cNodes - 1, NODE_SMALL_HULL, 0), 0);
  // Node 24 is the first of the fifth row, beyond the door.
  EXPECT_GT(WorldGraph.FindShortestPath(path, 0, 4 * side, NODE_SMALL_HULL, bits_NODE_CAP_OPEN_DOORS), 0);
  // The capability 0x40 selects route class 1, and the stored route is then followed although
  // HandleLinkEnt turns the same value away from a shut use-only door.
  EXPECT_GT(WorldGraph.FindShortestPath(path, 0, 4 * side, NODE_SMALL_HULL, 0x40), 0) << "class 1 routes";

  // Alerts pile up during a test, so the earlier ones are dropped before checking that this one is
  // absent.
  host.clearAlerts();
  WorldGraph.TestRoutingTables();
  EXPECT_FALSE(host.hasAlert("Routing is inconsistent!!!\n"));
  EXPECT_EQ(WorldGraph.m_fStaticRoutes, 1);
}

TEST_F(GraphTest, StaticPathsStopAfterTenNodes) {
  std::vector<Vector> origins;
  std::vector<TestLink> links;
  for (int i = 0; i < 15; ++i) {
    // Neighbours are 100 apart along x and 30 along y, which makes every link about 104.4 long.
    origins.emplace_back(i * 100.0f, (i % 2) * 30.0f, 0);
    if (i) links.push_back({i - 1, i});
  }
  MakeTestGraph(WorldGraph, origins, BothWays(links));
  int path[15];
  // The static path is full at node 9 and never shows node 14, so a full result does not mean that
  // the destination was reached.
  ASSERT_EQ(WorldGraph.FindShortestPath(path, 0, 14, NODE_HUMAN_HULL, 0), MAX_STATIC_PATH);
  for (int i = 0; i < MAX_STATIC_PATH; ++i) EXPECT_EQ(path[i], i);
  WorldGraph.m_fStaticRoutes = 0;
  ASSERT_EQ(WorldGraph.FindShortestPath(path, 0, 14, NODE_HUMAN_HULL, 0), 15);
  EXPECT_EQ(path[14], 14);

  WorldGraph.m_fStaticRoutes = 1;
  // The length covers all 14 links even with static routes on, so it is not held to the limit on
  // path nodes.
  EXPECT_FLOAT_EQ(WorldGraph.PathLength(0, 14, NODE_HUMAN_HULL, 0), 14 * std::sqrt(100.0f * 100 + 30 * 30));
  EXPECT_EQ(WorldGraph.PathLength(3, 3, NODE_HUMAN_HULL, 0), 0);
}

TEST_F(GraphTest, PathQueriesRefuseNodesOutsideTheGraph) {
  // A grid of side 3 has nodes 0 to 8, so 9 is the first number outside it.
  MakeGridGraph(WorldGraph, 3, 64, 0);
  int path[MAX_STATIC_PATH] = {};
  EXPECT_EQ(WorldGraph.FindShortestPath(path, 9, 0, 0, 0), 0);
  EXPECT_TRUE(host.hasAlert("Can't build a path, iStart is 9!\n"));
  // Both the static and the live search have to refuse a destination above or below the range. The
  // flag is put back to 1 for the next round.
  for (int destination : {9, -1}) {
    EXPECT_EQ(WorldGraph.FindShortestPath(path, 0, destination, 0, 0), 0);
    WorldGraph.m_fStaticRoutes = 0;
    EXPECT_EQ(WorldGraph.FindShortestPath(path, 0, destination, 0, 0), 0);
    WorldGraph.m_fStaticRoutes = 1;
  }
  // A path from a node to itself still has a start and an end, so it holds two entries, both node
  // 4.
  ASSERT_EQ(WorldGraph.FindShortestPath(path, 4, 4, 0, 0), 2);
  EXPECT_EQ(path[0], 4);
  EXPECT_EQ(path[1], 4);
}

TEST_F(GraphTest, PathLengthsNeedTheLinkHash) {
  MakeGridGraph(WorldGraph, 3, 64, 0);
  // Node 8 is the opposite corner, two steps along each axis away, which gives four links of 64.
  EXPECT_FLOAT_EQ(WorldGraph.PathLength(0, 8, NODE_HUMAN_HULL, 0), 4 * 64);
  // A slot of -1 is empty. The routes remain intact, so the failure comes from looking up the
  // weight of a step and not from finding the way.
  for (int i = 0; i < WorldGraph.m_nHashLinks; ++i) WorldGraph.m_pHashLinks[i] = -1;
  EXPECT_EQ(WorldGraph.PathLength(0, 8, NODE_HUMAN_HULL, 0), 0);
  EXPECT_TRUE(host.hasAlert("HashLinks is broken from 0 to 8.\n"));
}

TEST_F(GraphTest, TheLinkHashFindsEveryLinkAndGivesUpOnAFullTable) {
  MakeGridGraph(WorldGraph, 8, 64, 3);
  for (int i = 0; i < WorldGraph.m_cLinks; ++i) {
    int link;
    WorldGraph.HashSearch(WorldGraph.Link(i).m_iSrcNode, WorldGraph.Link(i).m_iDestNode, link);
    EXPECT_EQ(link, i);
  }
  // Zero is a valid link number, so finding -1 afterwards shows that a failed search writes to its
  // output and does not just return an error.
  int link = 0;
  EXPECT_EQ(WorldGraph.HashSearch(0, 63, link), -1);
  EXPECT_EQ(link, -1);
  // Every slot taken by a link that is never the one asked for: the probe ends.
  for (int i = 0; i < WorldGraph.m_nHashLinks; ++i) WorldGraph.m_pHashLinks[i] = 0;
  EXPECT_EQ(WorldGraph.HashSearch(0, 63, link), -1);
  // The pointer is cleared along with the table so that neither the next search nor the reset in
  // TearDown meets freed memory.
  std::free(WorldGraph.m_pHashLinks);
  WorldGraph.m_pHashLinks = nullptr;
  EXPECT_EQ(WorldGraph.HashSearch(0, 1, link), -1) << "no table, no link";
}

namespace {

// The nearest node of the given types that a line from the point reaches, by
// looking at every node.
int BruteForceNearest(CGraph &g, const Vector &point, int types, float *distance = nullptr) {
  int best = -1;
  float bestDist = 999999;
  for (int n = 0; n < g.m_cNodes; ++n) {
    const CNode &node = g.Node(n);
    const float dist = (point - node.m_vecRaisedOrigin).Length();
    // The cheap checks come first, so a line is traced only to nodes that could become the new
    // best.
    if (!(node.m_afNodeType & types) || dist >= bestDist) continue;
    TraceResult tr;
    UTIL_TraceLine(point, node.m_vecRaisedOrigin, ignore_monsters, nullptr, &tr);
    if (tr.fraction == 1.0f) {
      best = n;
      bestDist = dist;
    }
  }
  if (distance) *distance = bestDist;
  return best;
}

}  // namespace

TEST_F(GraphTest, TheNearestNodeIsTheClosestVisibleOneAndIsRemembered) {
  // A fixed seed makes every run on the same library use the same points, which the count of
  // nearest answers below depends on.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-1000, 1000);
  std::vector<Vector> origins;
  for (int i = 0; i < 300; ++i) origins.emplace_back(coordinate(random), coordinate(random), coordinate(random) / 4);
  MakeTestGraph(WorldGraph, origins, {{0, 1}}, false);
  // Every third node becomes water, 100 of the 300, so queries for land alone have nodes to pass
  // over.
  for (int i = 0; i < WorldGraph.m_cNodes; i += 3) WorldGraph.Node(i).m_afNodeType = NODE_TYPE_WATER;
  host.worldBoxes.push_back({Vector(-50, -1000, -1000), Vector(50, 1000, 1000)});  // a wall through the middle

  // The region windows narrow the search to the best node's distance along
  // each axis, so a nearer node well off to the side may go unvisited: the
  // answer is always a visible node of the types asked, and mostly the nearest.
  int nearest = 0;
  const int queries = 200;
  for (int query = 0; query < queries; ++query) {
    const Vector point(coordinate(random), coordinate(random), coordinate(random) / 4);
    const int types = query % 2 ? NODE_TYPE_LAND : NODE_TYPE_LAND | NODE_TYPE_WATER;
    float bestDist;
    const int best = BruteForceNearest(WorldGraph, point, types, &bestDist);
    const int found = WorldGraph.FindNearestNode(point, types);
    // Both must agree on whether there is any visible node at all, even where they choose
    // different ones.
    ASSERT_EQ(found < 0, best < 0) << query;
    if (found >= 0) {
      const CNode &node = WorldGraph.Node(found);
      EXPECT_TRUE(node.m_afNodeType & types);
      TraceResult tr;
      UTIL_TraceLine(point, node.m_vecRaisedOrigin, ignore_monsters, nullptr, &tr);
      EXPECT_EQ(tr.fraction, 1.0f);
      // The full scan gives the smallest possible distance, so a smaller one here would mean that
      // a hidden node or one of the wrong type was accepted.
      EXPECT_GE((point - node.m_vecRaisedOrigin).Length(), bestDist);
    }
    nearest += found == best;

    // Asked again, whatever the types, the remembered answer comes back without a search.
    const int serial = WorldGraph.m_iCheckSerial;
    EXPECT_EQ(WorldGraph.FindNearestNode(point, NODE_TYPE_AIR), found);
    EXPECT_EQ(WorldGraph.m_iCheckSerial, serial);
  }
  // At least 150 of the 200 answers must be the true nearest node.
  EXPECT_GE(nearest, queries * 3 / 4);

  // A remembered node the graph no longer has is searched for again.
  const Vector point = WorldGraph.Node(5).m_vecRaisedOrigin + Vector(1, 0, 0);
  const int found = WorldGraph.FindNearestNode(point, NODE_TYPE_LAND | NODE_TYPE_WATER);
  for (NearestCacheEntry &entry : WorldGraph.m_NearestCache)
    if (entry.m_vecQuery == point) entry.m_iNode = 4000;
  EXPECT_EQ(WorldGraph.FindNearestNode(point, NODE_TYPE_LAND | NODE_TYPE_WATER), found);
}

TEST_F(GraphTest, AFreshCacheAnswersNoQueryNotEvenAtTheOrigin) {
  // A cache entry of plain zeros would match a query at the origin and answer node 0. That node is
  // put 1000 units away and node 1 only 10, so a false hit gives a visibly wrong result.
  MakeTestGraph(WorldGraph, {Vector(1000, 0, 0), Vector(10, 0, 0)}, BothWays({{0, 1}}));
  const int serial = WorldGraph.m_iCheckSerial;
  EXPECT_EQ(WorldGraph.FindNearestNode(Vector(0, 0, 0), NODE_TYPE_LAND), 1);
  EXPECT_NE(WorldGraph.m_iCheckSerial, serial) << "searched";
}

// With all nodes and points at the same y and each at a fixed height, only x decides which node is
// nearer. Narrowing the search by distance along the axes then cannot skip the best node, so an
// exact match is required here.
TEST_F(GraphTest, AlongOneLineTheNearestNodeIsExactlyTheClosest) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(-2000, 2000);
  std::vector<Vector> origins;
  for (int i = 0; i < 200; ++i) origins.emplace_back(coordinate(random), 0, 0);
  MakeTestGraph(WorldGraph, origins, {{0, 1}}, false);
  for (int query = 0; query < 300; ++query) {
    const Vector point(coordinate(random), 0, 8);
    ASSERT_EQ(WorldGraph.FindNearestNode(point, NODE_TYPE_LAND), BruteForceNearest(WorldGraph, point, NODE_TYPE_LAND))
        << query;
  }
}

// For walkers the width picks the hull, and a size such as 20 that fits none of the usual ones
// falls to the human hull. Flying overrides size. Water matters only to flyers: a walker at water
// level 2 still uses land nodes, while a flyer at level 1 uses water nodes.
TEST_F(GraphTest, AnEntitysHullAndNodeTypeFollowItsMovementAndSize) {
  struct Case {
    int movetype;
    Vector mins;
    int waterlevel, hull, type;
  } cases[] = {
      {MOVETYPE_STEP, {-12, -12, 0}, 0, NODE_SMALL_HULL, NODE_TYPE_LAND},
      {MOVETYPE_STEP, {-16, -16, 0}, 2, NODE_HUMAN_HULL, NODE_TYPE_LAND},
      {MOVETYPE_STEP, {-32, -32, 0}, 0, NODE_LARGE_HULL, NODE_TYPE_LAND},
      {MOVETYPE_STEP, {-20, -20, 0}, 0, NODE_HUMAN_HULL, NODE_TYPE_LAND},
      {MOVETYPE_FLY, {-12, -12, 0}, 0, NODE_FLY_HULL, NODE_TYPE_AIR},
      {MOVETYPE_FLY, {-32, -32, 0}, 1, NODE_FLY_HULL, NODE_TYPE_WATER},
  };
  CBaseEntity *monster = Spawn("monster_test");
  for (const Case &c : cases) {
    monster->pev->movetype = c.movetype;
    monster->pev->mins = c.mins;
    monster->pev->waterlevel = c.waterlevel;
    EXPECT_EQ(WorldGraph.HullIndex(monster), c.hull);
    EXPECT_EQ(WorldGraph.NodeType(monster), c.type);
  }
  EXPECT_EQ(CGraph::RequiredLinkHulls(NODE_FLY_HULL), LINK_HULL_FLY);
  // An index that is no hull asks for no link bits at all.
  EXPECT_EQ(CGraph::RequiredLinkHulls(7), 0);
}

TEST_F(GraphTest, DoorsAndBreakablesOnLinksLetThroughWhoMayPass) {
  MakeGridGraph(WorldGraph, 2, 64, 0);
  CBaseToggle *door = Spawn<CBaseToggle>("func_door");
  CBaseEntity *breakable = Spawn("func_breakable");
  CBaseEntity *wall = Spawn("func_wall");
  const int OPEN = TS_AT_TOP, SHUT = TS_AT_BOTTOM, USE = SF_NODE_DOOR_USE_ONLY, STAYS = SF_NODE_DOOR_STAYS_OPEN,
            NOT_NOW = SF_NODE_DOOR_NOT_NOW, CAN = bits_NODE_CAP_OPEN_DOORS;
  const auto NOW = CGraph::NODEQUERY_NOW, PLAN = CGraph::NODEQUERY_PLAN;
  // A door that is open and stays open lets everyone through. Otherwise the monster must be able
  // to open doors, and being open at the moment is not enough, as the door may close again. The
  // flag SF_NODE_DOOR_NOT_NOW turns away a query about now but lets planning count on the door.
  struct Case {
    int flags, state, capabilities;
    CGraph::NODEQUERY query;
    int passes;
  } doors[] = {
      {USE, SHUT, CAN, NOW, 1},          {USE, SHUT, 0x40, PLAN, 0},       {USE, OPEN, 0, PLAN, 0},
      {USE | STAYS, OPEN, 0, NOW, 1},    {USE | STAYS, SHUT, 0, PLAN, 0},  {STAYS, OPEN, 0, NOW, 1},
      {0, OPEN, 0, PLAN, 0},             {0, SHUT, CAN, NOW, 1},           {NOT_NOW, SHUT, CAN, PLAN, 1},
      {NOT_NOW, SHUT, CAN, NOW, 0},      {NOT_NOW | STAYS, OPEN, CAN, NOW, 1},
  };
  // Both door classes must give the same answers, so one object is relabelled and run through the
  // whole table twice.
  for (const char *classname : {"func_door", "func_door_rotating"}) {
    door->pev->classname = host.allocString(classname);
    for (const Case &c : doors) {
      door->pev->spawnflags = c.flags;
      door->m_toggle_state = c.state;
      EXPECT_EQ(WorldGraph.HandleLinkEnt(0, door->pev, c.capabilities, c.query), c.passes)
          << classname << " flags " << c.flags << " state " << c.state << " caps " << c.capabilities;
    }
  }
  // A breakable may be planned through, but it blocks a query about now. The alerts are cleared in
  // between so that the message can only come from the second call.
  EXPECT_EQ(WorldGraph.HandleLinkEnt(0, breakable->pev, 0, PLAN), 1);
  host.clearAlerts();
  EXPECT_EQ(WorldGraph.HandleLinkEnt(0, breakable->pev, 0, NOW), 0);
  EXPECT_TRUE(host.hasAlert("Unhandled Ent in Path func_breakable\n"));
  EXPECT_EQ(WorldGraph.HandleLinkEnt(0, wall->pev, CAN, PLAN), 0);
  EXPECT_TRUE(host.hasAlert("Unhandled Ent in Path func_wall\n"));
  // A link without an entity is free to pass. Edict 0 is the world and no real obstacle, so it
  // passes as well, with an alert.
  EXPECT_EQ(WorldGraph.HandleLinkEnt(0, nullptr, 0, NOW), 1);
  EXPECT_EQ(WorldGraph.HandleLinkEnt(0, VARS(host.edict(0)), 0, NOW), 1);
  EXPECT_TRUE(host.hasAlert("dead path ent!\n"));
}

TEST_F(GraphTest, ADoorIsOpenedByTheButtonTheNodeCanSee) {
  MakeGridGraph(WorldGraph, 2, 64, 0);
  CBaseToggle *door = Spawn<CBaseToggle>("func_door");
  door->pev->targetname = host.allocString("gate");
  auto button = [&](const char *classname, const Vector &at) {
    CBaseEntity *b = Spawn(classname);
    b->pev->target = host.allocString("gate");
    b->pev->solid = SOLID_BSP;
    UTIL_SetSize(b->pev, Vector(-4, -4, -4), Vector(4, 4, 4));
    UTIL_SetOrigin(b->pev, at);
    // The bounds are set by hand to agree with the origin: absmin plus half of size gives back the
    // point asked for. Whoever moves a button has to update absmin too, as is done further down.
    b->pev->absmin = at - Vector(4, 4, 4);
    b->pev->size = Vector(8, 8, 8);
    return b;
  };
  // Three candidates share the door's name as target. The first lies behind the wall, the relay is
  // in view but is not a button, and only the rotating button is both.
  button("func_button", Vector(200, 0, 0));
  button("trigger_relay", Vector(0, 100, 0));
  CBaseEntity *seen = button("func_rot_button", Vector(0, -100, 0));
  host.worldBoxes.push_back({Vector(150, -10, -10), Vector(160, 10, 10)});  // hides the first button

  CLink link{};
  link.m_pLinkEnt = door->pev;
  EXPECT_EQ(WorldGraph.LinkEntForLink(&link, &WorldGraph.Node(0)), seen->pev);
  UTIL_SetOrigin(seen->pev, Vector(400, 0, 0));
  // The button now sits at x = 400, beyond the same wall, so with none in sight the door itself is
  // the thing to use.
  seen->pev->absmin = Vector(396, -4, -4);
  EXPECT_EQ(WorldGraph.LinkEntForLink(&link, &WorldGraph.Node(0)), door->pev) << "no button in sight";
  door->pev->spawnflags = SF_NODE_DOOR_USE_ONLY;
  EXPECT_EQ(WorldGraph.LinkEntForLink(&link, &WorldGraph.Node(0)), door->pev);

  link.m_pLinkEnt = Spawn("func_breakable")->pev;
  EXPECT_EQ(WorldGraph.LinkEntForLink(&link, &WorldGraph.Node(0)), nullptr);
  EXPECT_TRUE(host.hasAlert("Unsupported PathEnt:\n'func_breakable'\n"));
  link.m_pLinkEnt = nullptr;
  EXPECT_EQ(WorldGraph.LinkEntForLink(&link, &WorldGraph.Node(0)), nullptr);
}

// SetUp leaves WorldGraph empty, so each of the four queries must give its failure value and raise
// exactly one alert. The null entity that passes on a ready graph is refused here.
TEST_F(GraphTest, QueriesWaitForAReadyGraph) {
  int path[2];
  EXPECT_EQ(WorldGraph.FindNearestNode(Vector(0, 0, 0), NODE_TYPE_LAND), -1);
  EXPECT_EQ(WorldGraph.FindShortestPath(path, 0, 0, 0, 0), 0);
  EXPECT_EQ(WorldGraph.PathLength(0, 1, 0, 0), 0);
  EXPECT_EQ(WorldGraph.HandleLinkEnt(0, nullptr, 0, CGraph::NODEQUERY_NOW), 0);
  int notReady = 0;
  for (const auto &a : host.alerts()) notReady += a.text == "Graph not ready!\n" && a.level == at_aiconsole;
  EXPECT_EQ(notReady, 4);
}

TEST_F(GraphTest, ConnectionsAndRoutesAreDrawnForLevelDesigners) {
  // Node 4 is the middle of the three by three grid, the only node with a neighbour on all four
  // sides.
  MakeGridGraph(WorldGraph, 3, 64, 0);
  messages.clear();
  WorldGraph.ShowNodeConnections(4);
  ASSERT_EQ(messages.particles.size(), 1u);
  EXPECT_EQ(messages.particles[0].count, 20);
  ASSERT_EQ(messages.messages.size(), 4u) << "node 4 links to its four neighbours";
  const vt::host::DecodedMessage line = messages.decode(messages.messages[0]);
  EXPECT_EQ(messages.messages[0].payload[0], TE_SHOWLINE) << line.describe();
  WorldGraph.ShowNodeConnections(-1);
  EXPECT_TRUE(host.hasAlert("Can't show connections for node -1\n"));

  // The viewer pairs each node with its next node towards the base and draws ten pairs a think.
  MakeGridGraph(WorldGraph, 4, 64, 0);
  CNodeViewer *viewer = Spawn<CNodeViewer>("node_viewer_large");
  // On a grid four wide, the node at (64, 64) is number 4 + 1 = 5, and it is the closest to this
  // point. The other 15 nodes each give one pair.
  viewer->pev->origin = Vector(70, 70, 20);
  host.clearAlerts();
  viewer->Spawn();
  EXPECT_TRUE(host.hasAlert("basenode 5\n"));
  EXPECT_TRUE(host.hasAlert("15 nodes\n"));
  messages.clear();
  viewer->DrawThink();
  EXPECT_EQ(messages.messages.size(), 10u);
  EXPECT_FALSE(viewer->pev->flags & FL_KILLME);
  viewer->DrawThink();
  // The messages were not cleared between the two thinks, so the count is 10 plus the remaining 5.
  ASSERT_EQ(messages.messages.size(), 15u);
  EXPECT_EQ(messages.messages[0].payload[0], TE_BEAMPOINTS);
  // One type byte, six coordinates of two bytes, a two-byte sprite index and ten single-byte
  // settings make 25 bytes. The last of them is the scroll speed.
  EXPECT_EQ(messages.messages[0].payload.size(), 1 + 6 * 2 + 2 + 10u);
  EXPECT_EQ(messages.messages[0].payload.back(), 0);
  EXPECT_TRUE(viewer->pev->flags & FL_KILLME) << "all pairs drawn";

  WorldGraph.InitGraph();
  CNodeViewer *early = Spawn<CNodeViewer>("node_viewer");
  host.clearAlerts();
  early->Spawn();
  EXPECT_TRUE(host.hasAlert("Graph not ready!\n"));
  // The viewer's alert goes to the ordinary console level, unlike the failed queries, which use
  // at_aiconsole.
  EXPECT_EQ(host.alerts()[0].level, at_console);
  EXPECT_TRUE(early->pev->flags & FL_KILLME);
}

TEST_F(GraphTest, TheBuildersPathCheckDrawsTheWayFromNodeZeroToNineteen) {
  CTestHull *hull = Spawn<CTestHull>("testhull");
  struct Case {
    int side;  // of a square graph; 0 for none
    const char *alert;
    size_t lines;
  };
  // The order matters: the case without a grid has to run first, while WorldGraph is still empty.
  // Side 4 stops at node 15. On side 5, node 19 is 3 * 5 + 4, so the path takes 4 + 3 = 7 steps
  // through 8 nodes, and the alert gives the node count.
  const Case cases[] = {
      {0, "Graph not ready!\n", 0},
      {4, "No Path!\n", 0},  // no node 19
      {5, "8\n", 7},         // (0, 0) to (4, 3) one step at a time
  };
  for (const Case &c : cases) {
    if (c.side) MakeGridGraph(WorldGraph, c.side, 64, 0);
    host.clearAlerts();
    messages.clear();
    hull->PathFind();
    EXPECT_TRUE(host.hasAlert(c.alert)) << c.side;
    ASSERT_EQ(messages.messages.size(), c.lines) << c.side;
    for (const auto &m : messages.messages) EXPECT_EQ(m.payload[0], TE_SHOWLINE);
  }
}

// These containers need neither the host nor a graph, so the test does without the fixture.
TEST(GraphContainers, KeepTheirOrderAndRefuseWhenFull) {
  CQueuePriority heap;
  // The repeated 1 checks that equal priorities are both kept. Remove hands back the lowest
  // priority first.
  const float priorities[] = {5, 1, 4, 1, 9, 2, 6};
  for (int i = 0; i < 7; ++i) heap.Insert(i, priorities[i]);
  std::vector<float> removed;
  while (!heap.Empty()) {
    float p;
    heap.Remove(p);
    removed.push_back(p);
  }
  EXPECT_TRUE(std::is_sorted(removed.begin(), removed.end()));

  testing::internal::CaptureStdout();
  // The loop inserts one item more than fits. Falling priorities make each new item the first in
  // line, so the heap has to reorder every time, and the refused item would have come out first
  // had it been kept.
  for (int i = 0; i <= CQueuePriority::MAX_SIZE; ++i) heap.Insert(i, static_cast<float>(-i));
  CQueue ring;
  for (int i = 0; i < 150; ++i) {
    // Dropping the oldest entry whenever the ring is full makes it wrap round its storage. It ends
    // up holding 50 to 149, so the 999 that follows is refused.
    if (ring.Full()) {
      float p;
      ring.Remove(p);
    }
    ring.Insert(i, 0);
  }
  ring.Insert(999, 0);
  CStack stack;
  for (int i = 0; i <= CStack::MAX_SIZE; ++i) stack.Push(i);
  // One message comes from each container, in the order heap, ring, stack.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Queue is full!\nQueue is full!\nError!\n");

  float p;
  // Value 99 had the lowest priority of those accepted, -99, which shows that item 100 was refused
  // and not swapped in.
  EXPECT_EQ(heap.Remove(p), 99);
  EXPECT_EQ(heap.Size(), CQueuePriority::MAX_SIZE - 1);
  EXPECT_EQ(ring.Remove(p), 50) << "the oldest of the last hundred";
  EXPECT_EQ(stack.Top(), 99);
  int copy[CStack::MAX_SIZE];
  stack.CopyToArray(copy);
  // The copy runs from the bottom of the stack to the top, so it gives items in the order they
  // were pushed.
  EXPECT_EQ(copy[0], 0);
  EXPECT_EQ(copy[99], 99);
  while (!stack.Empty()) stack.Pop();
  EXPECT_EQ(stack.Pop(), -1);
}

TEST_F(GraphTest, MonstersReadTheHintsOfNodesTheGraphHas) {
  Activity activity = ACT_RESET;
  float yaw = 0;
  Vector origin;
  EXPECT_FALSE(NodeHint(0, &activity, &yaw)) << "no graph";
  MakeGridGraph(WorldGraph, 2, 64, 0, false);
  WorldGraph.Node(3).m_sHintActivity = ACT_IDLE;
  WorldGraph.Node(3).m_flHintYaw = 135;
  ASSERT_TRUE(NodeHint(3, &activity, &yaw));
  EXPECT_EQ(activity, ACT_IDLE);
  EXPECT_EQ(yaw, 135);
  ASSERT_TRUE(NodeOrigin(3, &origin));
  // Node 3 is the far corner of the two by two grid, and the height of 0 shows that the plain
  // origin is returned, not the raised one.
  EXPECT_EQ(origin, Vector(64, 64, 0));
  // With nodes 0 to 3 in the graph, these are the first numbers outside it at either end.
  for (int node : {-1, 4}) {
    EXPECT_FALSE(NodeHint(node, &activity, &yaw));
    EXPECT_FALSE(NodeOrigin(node, &origin));
  }
}
