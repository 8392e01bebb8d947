// Building a graph from node entities in tiny box maps: linking, walking,
// in-line rejection, the report, the saved file and its reload.
#include <fstream>
#include <iterator>

#include "graph_builder.h"
#include "graph_fixture.h"

namespace {

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GraphBuildTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    host.globals().map_name = host.allocString("tiny");
    host.worldBoxes.push_back({Vector(-1024, -1024, -64), Vector(1024, 1024, 0)});
    WorldGraph.AllocNodes();
  }

  // A node entity as the map would spawn it, 20 above the floor.
  void Node(float x, float y, const char *classname = "info_node", float z = 20) {
    edict_t *e = host.createEntity();
    CNodeEnt *node = GetClassPtr(reinterpret_cast<CNodeEnt *>(&e->v));
    node->pev->classname = host.allocString(classname);
    node->pev->origin = Vector(x, y, z);
    node->Spawn();
  }

  // The hull the first node made, run through both of its waits.
  CTestHull *Build() {
    CTestHull *hull = nullptr;
    for (int i = 1; i < host.globals().max_entities && !hull; ++i) {
      edict_t *e = host.edict(i);
      if (e && !e->free && e->private_data && FClassnameIs(&e->v, "testhull"))
        hull = static_cast<CTestHull *>(static_cast<CBaseEntity *>(e->private_data));
    }
    if (!hull) return nullptr;
    hull->DropDelay();
    hull->CallBuildNodeGraph();
    return hull;
  }

  std::string Report() const { return ReadText(folder.path() + "/maps/graphs/tiny.nrp"); }

  int LinkHulls(int from, int to) const {
    int link = -1;
    WorldGraph.HashSearch(from, to, link);
    return link < 0 ? -1 : WorldGraph.Link(link).m_afLinkHulls;
  }
};

TEST_F(GraphBuildTest, ThreeNodesInARowKeepOnlyTheShortLinksAndReloadAlike) {
  for (int32_t r : {3, 0, 11, 7, 2, 9, 1, 0, 5, 4, 3, 2, 1, 1, 0}) host.scriptedLongs.push_back(r);  // the hash steps' shuffle
  Node(0, 0);
  Node(200, 0);
  Node(100, 0);  // between the other two
  EXPECT_EQ(WorldGraph.m_cNodes, 3);
  ASSERT_NE(Build(), nullptr);
  ASSERT_TRUE(WorldGraph.m_fGraphBuilt);
  EXPECT_TRUE(WorldGraph.m_fStaticRoutes);
  EXPECT_TRUE(host.hasAlert("Done.\n"));
  EXPECT_EQ(WorldGraph.m_cLinks, 4);
  EXPECT_EQ(WorldGraph.Node(0).m_vecOrigin, Vector(0, 0, 0)) << "dropped to the floor";
  EXPECT_EQ(WorldGraph.Node(0).m_vecRaisedOrigin, Vector(0, 0, 8));
  // Renumbered: node 0's only neighbour (old 2, the middle) becomes 1.
  EXPECT_EQ(WorldGraph.Node(1).m_vecOrigin, Vector(100, 0, 0));
  EXPECT_EQ(LinkHulls(0, 1), 15);
  EXPECT_EQ(LinkHulls(0, 2), -1);
  EXPECT_EQ(WorldGraph.NextNodeInRoute(0, 2, NODE_HUMAN_HULL, 0), 1);
  EXPECT_TRUE(host.scriptedLongs.empty());

  const std::string report = Report();
  EXPECT_NE(report.find("REJECTED NODE   1 through Node   2, Dot = 1.000000\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nAll Connections are Paired!\n"), std::string::npos);
  EXPECT_NE(report.find("Total Number of Connections in Pool: 4\n"), std::string::npos);

  const Bytes built = FileOf(WorldGraph);
  WorldGraph.InitGraph();
  ASSERT_TRUE(WorldGraph.FLoadGraph("tiny"));
  WorldGraph.FSetGraphPointers();  // what the first player's precache does
  EXPECT_EQ(FileOf(WorldGraph), built);
}

TEST_F(GraphBuildTest, TheGoldenReportOfTwoNodes) {
  Node(0, 0);
  Node(0, 64);
  ASSERT_NE(Build(), nullptr);
  const std::string d76 = std::string(76, '-') + "\n";
  const std::string d79 = std::string(79, '-') + "\n";
  const std::string node0 = "Node#            0\nLocation         0,   0,  20\nHintType:        0\nHintActivity:    0\n"
                            "HintYaw:      0.000000\n" + d79;
  const std::string node1 = "Node#            1\nLocation         0,  64,  20\nHintType:        0\nHintActivity:    0\n"
                            "HintYaw:      0.000000\n" + d79;
  const std::string expected =
      "Node Graph Report for map:  tiny.bsp\n2 Total Nodes\n\n" + node0 + node1 + "\n\n" +
      d76 + "LinkVisibleNodes - Initial Connections\n" + d76 + "Node #   0:\n\n   1\n" + d76 +
      "Node #   1:\n\n   0\n" + d76 +
      "\n   2 Total Initial Connections -    1 Maximum connections for a single node.\n" + d76 + "\n\n" +
      d76 + "Walk Rejection:\n" + d79 + "Node    0:\n\n" + d79 + "Node    1:\n\n" + d79 + "\n\n" +
      d76 + "InLine Rejection:\n" + d76 + "Node   0:\n" + d76 + "\n" + "Node   1:\n" + d76 + "\n" +
      "\n\n" + d79 + "Link Pairings:\n\nAll Connections are Paired!\n" + d79 +
      "\n\n" + d79 + "Total Number of Connections in Pool: 2\n" + d79 + "Connection Pool: 64 bytes\n" + d79;
  EXPECT_EQ(Report(), expected);
}

TEST_F(GraphBuildTest, ALonelyNodeFailsTheBuildAndTheHullMarksIt) {
  Node(40, 30);
  Node(300, 0, "info_node_air", 200);  // air links only to air
  CTestHull *hull = Build();
  ASSERT_NE(hull, nullptr);
  EXPECT_FALSE(WorldGraph.m_fGraphBuilt);
  EXPECT_TRUE(host.hasAlert("**ConnectVisibleNodes FAILED!\n"));
  EXPECT_EQ(hull->pev->origin, Vector(40, 30, 8)) << "the bad node, dropped";
  // The marker fills a standing human's space at that spot: a shot at the
  // height of its feet hits it, and something coming down lands 72 above.
  TraceResult tr;
  UTIL_TraceLine(Vector(-100, 30, 8.5f), Vector(200, 30, 8.5f), dont_ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.hit, hull->edict()) << "at its feet";
  EXPECT_FLOAT_EQ(tr.end_position.x, 40 - 16);
  UTIL_TraceLine(Vector(40, 30, 300), Vector(40, 30, 20), dont_ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.hit, hull->edict()) << "from above";
  EXPECT_FLOAT_EQ(tr.end_position.z, 8 + 72);
  EXPECT_EQ(WorldGraph.Node(1).m_vecOrigin.z, 200) << "air nodes are not dropped";
  EXPECT_EQ(WorldGraph.Node(1).m_afNodeType, NODE_TYPE_AIR);
  hull->ShowBadNode();
  EXPECT_EQ(hull->pev->movetype, MOVETYPE_FLY);
  EXPECT_NE(Report().find("**NO INITIAL LINKS**\n"), std::string::npos);
}

TEST_F(GraphBuildTest, ANodeLinksAtMost127Others) {
  for (int count : {128, 129}) {
    WorldGraph.InitGraph();
    WorldGraph.AllocNodes();
    WorldGraph.m_cNodes = count;
    for (int i = 0; i < count; ++i) {
      WorldGraph.Node(i).m_vecOrigin = Vector(static_cast<float>(i % 16) * 40, static_cast<float>(i / 16) * 40, 8);
      WorldGraph.Node(i).m_afNodeType = NODE_TYPE_LAND;
    }
    std::vector<CLink> pool(static_cast<size_t>(count) * MAX_NODE_INITIAL_LINKS);
    int bad = -1;
    const int links = WorldGraph.LinkVisibleNodes(pool.data(), nullptr, &bad);
    if (count == 128) {
      EXPECT_EQ(links, 128 * 127);
      EXPECT_EQ(bad, 0);
    } else {
      EXPECT_EQ(links, 0);
      EXPECT_EQ(bad, 0) << "the first node overflows";
      EXPECT_TRUE(host.hasAlert("**LinkVisibleNodes:\nNode 0 has NodeLinks > MAX_NODE_INITIAL_LINKS"));
    }
  }
}

TEST_F(GraphBuildTest, ANarrowDoorwayKeepsOnlyTheSmallHull) {
  // A wall across y = 100 with a 28-unit gap: small hulls (24) pass, the rest do not.
  host.worldBoxes.push_back({Vector(-500, 90, 0), Vector(-14, 110, 200)});
  host.worldBoxes.push_back({Vector(14, 90, 0), Vector(500, 110, 200)});
  Node(0, 0);
  Node(0, 200);
  ASSERT_NE(Build(), nullptr);
  ASSERT_TRUE(WorldGraph.m_fGraphBuilt);
  EXPECT_EQ(LinkHulls(0, 1), LINK_HULL_SMALL);
  EXPECT_EQ(LinkHulls(1, 0), LINK_HULL_SMALL);
  EXPECT_NE(Report().find("NODE_HUMAN_HULL step "), std::string::npos);
}

TEST_F(GraphBuildTest, AWalkPastANearerNodeStillStopsAtTheLedgeOfAPit) {
  // The floor has a pit from x 211 to 311, deeper than a stair: a walker on
  // the ground does not step off its ledge. Node 0's walk to node 2 takes the
  // 13 steps its walk to node 1 (at the ledge) took first, and its next step
  // would leave the ground.
  host.worldBoxes.clear();
  host.worldBoxes.push_back({Vector(-1024, -1024, -64), Vector(211, 1024, 0)});
  host.worldBoxes.push_back({Vector(311, -1024, -64), Vector(1024, 1024, 0)});
  host.worldBoxes.push_back({Vector(211, -1024, -300), Vector(311, 1024, -200)});
  Node(0, 0);
  Node(210, 0);
  Node(400, 0);
  ASSERT_NE(Build(), nullptr);
  ASSERT_TRUE(WorldGraph.m_fGraphBuilt);
  const std::string report = Report();
  const size_t node0 = report.find("Node    0:\n");
  const size_t node1 = report.find("Node    1:\n");
  ASSERT_NE(node0, std::string::npos);
  ASSERT_NE(node1, std::string::npos);
  // The small hull stops at the ledge (and takes the larger walkers with it).
  EXPECT_NE(report.substr(node0, node1 - node0).find("NODE_SMALL_HULL step 208"), std::string::npos) << report;
  EXPECT_EQ(LinkHulls(0, 1), LINK_HULL_SMALL | LINK_HULL_HUMAN | LINK_HULL_LARGE | LINK_HULL_FLY);
}

TEST_F(GraphBuildTest, NodeKeysAreHandled) {
  edict_t *e = host.createEntity();
  CNodeEnt *node = GetClassPtr(reinterpret_cast<CNodeEnt *>(&e->v));
  for (const char *key : {"hinttype", "activity"}) {
    KeyValueData kvd{};
    kvd.szKeyName = key;
    kvd.szValue = "12";
    node->KeyValue(&kvd);
    EXPECT_TRUE(kvd.fHandled) << key;
  }
  EXPECT_EQ(node->m_sHintType, 12);
  EXPECT_EQ(node->m_sHintActivity, 12);
}

TEST_F(GraphBuildTest, AnOffsetNoByteReachesStillWritesAValidRun) {
  WorldGraph.m_cNodes = 600;
  std::vector<short> next(600, 0);
  next[0] = 0;
  for (int m = 1; m < 600; ++m) next[m] = 300;  // 300 away from node 0 either way round
  std::vector<uint8_t> row(1200);
  const int length = WorldGraph.CompressRoute(next.data(), 0, row.data());
  EXPECT_TRUE(host.hasAlert("Nodes need sorting (300,0)!\n"));
  ASSERT_GE(length, 3);
  EXPECT_EQ(row[length - 1], 0) << "the run points at the source itself: no route";
  WorldGraph.m_cNodes = 0;
}

}  // namespace
