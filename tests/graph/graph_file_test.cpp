// The node graph file: its bytes, loading and refusing, the older layout,
// saving through the game folder, the out-of-date test and link entities.
#include <fstream>
#include <iterator>

#include "graph_fixture.h"

namespace {

// The version is one 4-byte integer, so a header field's place in the file is kHeader plus its
// offset in the header image.
constexpr size_t kHeader = 4;  // the header image follows the version
// The header image is 8432 bytes long, which puts the first node record at byte 8436.
constexpr size_t kNodes = 4 + 8432;

// Where each section of a saved graph starts.
struct Sections {
  // The sections lie end to end with no padding, so each start is the one before it plus count
  // times record size: 88 bytes a node, 32 a link, 16 an order entry, single route bytes, 2 a hash
  // slot. For the triangle below: links at 8436 + 264 = 8700, order at 8892, routes at 8940, hash
  // at 8941, end at 8965.
  explicit Sections(const CGraph &g)
      : links(kNodes + 88 * static_cast<size_t>(g.m_cNodes)),
        order(links + 32 * static_cast<size_t>(g.m_cLinks)),
        routes(order + 16 * static_cast<size_t>(g.m_cNodes)),
        hash(routes + static_cast<size_t>(g.m_nRouteBytes)),
        end(hash + 2 * static_cast<size_t>(g.m_nHashLinks)) {}
  // Members are initialised in the order declared here, and each start is computed from the one
  // before it. Reordering them would make the constructor read a value not yet set.
  size_t links, order, routes, hash, end;
};

// Three nodes that all link to each other.
void MakeTriangle(CGraph &g) {
  // Each of the three pairs becomes two links, six in all, so every node has two outgoing links
  // and their runs begin at links 0, 2 and 4.
  MakeTestGraph(g, {{0, 0, 0}, {100, 0, 0}, {0, 50, 10}}, BothWays({{0, 1}, {0, 2}, {1, 2}}));
}

uint32_t Crc(const Bytes &bytes) {
  uint32_t crc;
  vt::host::Crc32Init(&crc);
  vt::host::Crc32ProcessBuffer(&crc, bytes.data(), static_cast<int>(bytes.size()));
  return vt::host::Crc32Final(crc);
}

// The state a refused load must leave: flags and counts at zero and the four array pointers null,
// so no part of a half-read graph can be used.
void ExpectReset(const CGraph &g) {
  EXPECT_EQ(g.m_fGraphBuilt, 0);
  EXPECT_EQ(g.m_fStaticRoutes, 0);
  EXPECT_EQ(g.m_cNodes, 0);
  EXPECT_EQ(g.m_cLinks, 0);
  EXPECT_EQ(g.m_pNodeArray, nullptr);
  EXPECT_EQ(g.m_pLinkPool, nullptr);
  EXPECT_EQ(g.m_pRouteBytes, nullptr);
  EXPECT_EQ(g.m_pHashLinks, nullptr);
}

// The same graph in the older layout: 4-byte addresses, 24-byte links.
Bytes ToVersion16(const Bytes &file, const CGraph &g) {
  // The offsets come from g's counts, so g must still be the graph the file was saved from.
  // Convert before calling InitGraph or loading anything else.
  const Sections at(g);
  // The older header is 36 bytes shorter because its addresses are narrower. The address slots are
  // not copied and keep the zeros of this fill.
  Bytes old(4 + 8396, 0);
  PutInt(old, 0, 16);
  for (size_t i = 0; i < 12; ++i) old[4 + i] = file[kHeader + i];  // the three flags
  for (size_t i = 0; i < 12; ++i) old[4 + 24 + i] = file[kHeader + 40 + i];  // the three counts
  // Everything from offset 64 to 8403 moves down by 24 as one block. The nearest-node cache, for
  // example, goes from 6292 to 6268.
  std::copy(file.begin() + kHeader + 64, file.begin() + kHeader + 8404, old.begin() + 4 + 40);
  // The hash slot count and the two search positions follow one more address, so they move down by
  // 32: 8416 becomes 8384.
  for (size_t i = 0; i < 12; ++i) old[4 + 8384 + i] = file[kHeader + 8416 + i];
  // Node records are 88 bytes in both layouts and are copied unchanged.
  old.insert(old.end(), file.begin() + kNodes, file.begin() + at.links);
  // The two node numbers stay at 0 and 4. The entity word shrinks from 8 bytes to 4, so the 12
  // bytes after it move from 16 to 12, taking the hulls from 20 to 16 and the weight from 24 to
  // 20. The last 4 bytes of the 32 are dropped.
  for (size_t l = 0; l < static_cast<size_t>(g.m_cLinks); ++l) {
    const size_t link = at.links + 32 * l;
    Bytes record(24, 0);
    std::copy(file.begin() + link, file.begin() + link + 8, record.begin());
    // Nonzero on purpose: a loader that kept this word would leave a link entity that is not null,
    // which the caller checks for.
    PutInt(record, 8, 0x1234);  // an old address: never an entity
    std::copy(file.begin() + link + 16, file.begin() + link + 28, record.begin() + 12);
    old.insert(old.end(), record.begin(), record.end());
  }
  old.insert(old.end(), file.begin() + at.order, file.end());
  return old;
}

}  // namespace

TEST_F(GraphTest, ASmallGraphSavesToTheseBytes) {
  // The nearest-node search keeps its scratch in the graph, and the file holds
  // it: what the searches of an earlier level left is not saved with this one.
  WorldGraph.m_flBestDist = 100;
  WorldGraph.m_iBestNode = 2;
  WorldGraph.m_iWindowLow[1] = WorldGraph.m_iSphereHigh[2] = 5;
  WorldGraph.m_iCheckSerial = 7;
  MakeTriangle(WorldGraph);
  const Bytes file = FileOf(WorldGraph);
  const Sections at(WorldGraph);
  ASSERT_EQ(file.size(), at.end);
  // Spelled out in literals so that the counts are checked too, not just the sums in Sections:
  // 8436 + 264 + 192 + 48 + 1 + 24 = 8965.
  EXPECT_EQ(file.size(), 4u + 8432 + 3 * 88 + 6 * 32 + 3 * 16 + 1 + 2 * 12);

  EXPECT_EQ(GetInt(file, 0), 160);
  struct Field {
    size_t at;
    int32_t value;
  } fields[] = {
      {kHeader + 0, 1},     {kHeader + 4, 1},     {kHeader + 8, 1},           // built, bound, static routes
      {kHeader + 40, 3},    {kHeader + 44, 6},    {kHeader + 48, 1},          // counts: every row is one byte
      {kHeader + 8416, 12}, {kHeader + 16, 0},    {kHeader + 8408, 0},        // hash slots; addresses are 0
      {kNodes + 28, NODE_TYPE_LAND}, {kNodes + 32, 2}, {kNodes + 36, 0},      // node 0: type, links, first
      {kNodes + 88 + 36, 2}, {kNodes + 2 * 88 + 36, 4},                       // nodes 1 and 2: first links
      {at.links + 0, 0},    {at.links + 4, 1},    {at.links + 8, 0},          // link 0: 0 -> 1, no entity
      {at.links + 20, 15},  {at.links + 32 + 4, 2},                           // all hulls; link 1: 0 -> 2
  };
  for (const Field &f : fields) EXPECT_EQ(GetInt(file, f.at), f.value) << "offset " << f.at;
  // Link 0 runs from (0, 0, 0) to (100, 0, 0), so its weight is 100, or 0x42C80000 as a float.
  // Stored little-endian, the top byte 0x42 comes last.
  EXPECT_EQ(file[at.links + 24 + 3], 0x42) << "little-endian float 100";
  // Read as a signed byte, 0xFD is -3. All rows compress to this same byte, so it is stored once
  // and every node's row offsets are 0.
  EXPECT_EQ(file[at.routes], 0xFD) << "a run of three destinations reached directly";
  for (int n = 0; n < 3; ++n)
    for (int r = 0; r < 8; ++r) EXPECT_EQ(GetInt(file, kNodes + 88 * n + 40 + 4 * r), 0) << "rows are shared";
  // The whole image, pinned: any change to the layout shows here, on either byte order.
  EXPECT_EQ(Crc(file), 0xE148DAD6u) << std::hex << Crc(file);
}

TEST_F(GraphTest, ASavedGraphLoadsBackToTheSameBytes) {
  MakeGridGraph(WorldGraph, 4, 64, 5);
  // Both positions are nonzero and name nodes of the grid, so the loader has to carry them over
  // instead of resetting them.
  WorldGraph.m_iNextHintSearch = 3;
  WorldGraph.m_iNextCoverSearch = 7;
  const Bytes saved = FileOf(WorldGraph);
  WorldGraph.InitGraph();
  host.clearAlerts();
  ASSERT_EQ(Load(saved), 1);
  EXPECT_EQ(WorldGraph.m_fGraphBuilt, 1);
  EXPECT_EQ(WorldGraph.m_fLinkEntitiesBound, 0) << "link entities are bound later";
  EXPECT_EQ(WorldGraph.m_fStaticRoutes, 1);
  EXPECT_EQ(WorldGraph.m_iNextCoverSearch, 7);
  EXPECT_TRUE(host.alerts().empty());
  // The saved image holds this flag as 1 but loading clears it. Without setting it again the byte
  // comparison would fail.
  WorldGraph.m_fLinkEntitiesBound = 1;
  EXPECT_EQ(FileOf(WorldGraph), saved);
}

TEST_F(GraphTest, ATruncatedFileFailsSilentlyAndLeavesTheGraphReset) {
  MakeGridGraph(WorldGraph, 3, 64, 0);
  const Bytes file = FileOf(WorldGraph);
  const Sections at(WorldGraph);
  // With two or more route bytes, the cut at at.hash - 1 falls inside the route section and not at
  // its very start.
  ASSERT_GT(at.hash, at.routes + 1);
  // Nothing at all, a partial version, then one byte short of the end of the header, nodes, links,
  // order, routes and hash in turn, so every read has to notice a short file.
  for (size_t length : {size_t{0}, size_t{3}, kNodes - 1, at.links - 1, at.order - 1, at.routes - 1, at.hash - 1,
                        at.end - 1}) {
    host.clearAlerts();
    EXPECT_EQ(Load(Bytes(file.begin(), file.begin() + static_cast<long>(length))), 0) << length;
    ExpectReset(WorldGraph);
    EXPECT_TRUE(host.alerts().empty()) << length;
  }
}

TEST_F(GraphTest, ExtraBytesWarnAndTheGraphIsUsed) {
  MakeTriangle(WorldGraph);
  Bytes file = FileOf(WorldGraph);
  file.insert(file.end(), {1, 2, 3});
  ASSERT_EQ(Load(file), 1);
  EXPECT_TRUE(host.hasAlert("***WARNING***:Node graph was longer than expected by 3 bytes.!\n"));
  EXPECT_EQ(WorldGraph.m_cNodes, 3);
}

TEST_F(GraphTest, OnlyVersions16And160AreRead) {
  MakeTriangle(WorldGraph);
  Bytes file = FileOf(WorldGraph);
  // Only the version word changes. The rest of the file is valid, so the version alone causes the
  // refusal.
  PutInt(file, 0, 17);
  EXPECT_EQ(Load(file), 0);
  EXPECT_TRUE(host.hasAlert("**ERROR** Graph version is 17, expected 160\n"));
  ExpectReset(WorldGraph);
}

TEST_F(GraphTest, TheOlderLayoutLoadsWithoutLinkEntitiesAndWithSaneHints) {
  MakeGridGraph(WorldGraph, 3, 64, 0);
  // The grid has nodes 0 to 8. Entry 5 names a real node and must survive, while entry 6 names
  // node 9 and must come back as -1. The two search positions below pair a good and a bad value in
  // the same way.
  WorldGraph.m_NearestCache[5] = {Vector(1, 2, 3), 2};
  WorldGraph.m_NearestCache[6] = {Vector(4, 5, 6), 9};  // no such node
  WorldGraph.m_iNextHintSearch = 4;
  WorldGraph.m_iNextCoverSearch = 12;  // no such node
  const Bytes current = FileOf(WorldGraph);
  const CGraph &g = WorldGraph;
  Bytes old = ToVersion16(current, g);
  WorldGraph.InitGraph();
  host.clearAlerts();

  ASSERT_EQ(Load(old), 1);
  ASSERT_EQ(host.alerts().size(), 2u);
  EXPECT_EQ(host.alerts()[0].text, "Loading CGraph in GRAPH_VERSION 16 compatibility mode\n");
  EXPECT_EQ(host.alerts()[1].text, "Loading CLink array in GRAPH_VERSION 16 compatibility mode\n");
  EXPECT_EQ(host.alerts()[1].level, at_aiconsole);
  EXPECT_EQ(WorldGraph.m_cLinks, 24);
  EXPECT_EQ(WorldGraph.m_NearestCache[5].m_iNode, 2);
  EXPECT_EQ(WorldGraph.m_NearestCache[6].m_iNode, -1);
  EXPECT_EQ(WorldGraph.m_iNextHintSearch, 4);
  EXPECT_EQ(WorldGraph.m_iNextCoverSearch, 0);

  // Nothing to bind: every old link-entity word was dropped.
  WorldGraph.FSetGraphPointers();
  for (int i = 0; i < WorldGraph.m_cLinks; ++i) EXPECT_EQ(WorldGraph.Link(i).m_pLinkEnt, nullptr);
  EXPECT_FALSE(host.hasAlert("**Could not find model \n"));
  // Converted, it saves in the current layout (the hints as made sane).
  Bytes expected = current;
  // Cache entries are 16 bytes with the node number at 12, so entry 6 has its number at 6292 + 96
  // + 12 = 6400 in the header.
  PutShort(expected, kHeader + 6292 + 6 * 16 + 12, -1);
  // Saved after FSetGraphPointers, which sets the bound flag to the 1 that the expected image
  // holds. The 12 bytes before entry 6's node number are taken from this image, so the test does
  // not pin what position a dropped entry keeps.
  const Bytes emptyQuery = FileOf(WorldGraph);
  std::copy(emptyQuery.begin() + kHeader + 6292 + 6 * 16, emptyQuery.begin() + kHeader + 6292 + 6 * 16 + 12,
            expected.begin() + kHeader + 6292 + 6 * 16);
  PutInt(expected, kHeader + 8424, 0);
  EXPECT_EQ(emptyQuery, expected);
}

TEST_F(GraphTest, AFileThatIndexesOutsideItsArraysIsRefused) {
  MakeGridGraph(WorldGraph, 3, 64, 0);
  const Bytes file = FileOf(WorldGraph);
  const Sections at(WorldGraph);
  const size_t cache = kHeader + 6292;
  struct Corruption {
    const char *what;
    size_t at;
    int32_t value;
    // Set for 2-byte fields. Writing 4 bytes there would also damage the neighbouring field, and
    // the refusal could then have the wrong cause.
    bool shortValue = false;
  } corruptions[] = {
      {"negative node count", kHeader + 40, -1},
      {"node count above the builder's", kHeader + 40, MAX_NODES + 1},
      {"negative link count", kHeader + 44, -1},
      {"link count above the hash's", kHeader + 44, MAX_GRAPH_LINKS + 1},
      {"negative route bytes", kHeader + 48, -1},
      {"negative hash slots", kHeader + 8416, -1},
      {"links past the pool", kNodes + 36, 23},
      {"negative link count of a node", kNodes + 88 + 32, -1},
      {"route row past the bytes", kNodes + 40, 0x7FFFFFFF},
      {"link from no node", at.links, 9},
      {"link to no node", at.links + 32 + 4, -1},
      {"negative link weight", at.links + 24, static_cast<int32_t>(0xBF800000)},
      {"sorted-by outside the nodes", at.order + 16 + 4, 9},
      {"region ending past the order", kHeader + 64 + 3072, 9},
      {"hash slot naming no link", at.hash + 2, 24, true},
      {"hash step 0", kHeader + 8340 + 4 * 3, 0},
      {"hash step as large as the table", kHeader + 8340, 39},
      {"cached node outside the graph", cache + 12, 9, true},
      {"hint search past the nodes", kHeader + 8420, 9},
      {"cover search below 0", kHeader + 8424, -1},
      {"region box turned inside out", kHeader + 6268, 0x4E6E6B28},  // 1e9 as the lowest x
  };
  // The table's literals fit this one grid: 9 nodes, 24 links, 39 hash slots. A hash step of 39 is
  // only just out of range, and first link 23 is a valid index whose run passes the end of the
  // pool. If the grid changes, the rows must change with it.
  ASSERT_EQ(WorldGraph.m_nHashLinks, 39);
  for (const Corruption &c : corruptions) {
    // A fresh copy each time, so that exactly one field is wrong per load.
    Bytes bad = file;
    if (c.shortValue)
      PutShort(bad, c.at, static_cast<int16_t>(c.value));
    else
      PutInt(bad, c.at, c.value);
    EXPECT_EQ(Load(bad), 0) << c.what;
    ExpectReset(WorldGraph);
  }
  // The control: the refusals came from the changed values, and a refused load does not stop a
  // later good one.
  EXPECT_EQ(Load(file), 1) << "the untouched file loads";
}

TEST_F(GraphTest, SavingWritesTheGameFoldersGraphAndLoadingReadsIt) {
  MakeTriangle(WorldGraph);
  // Saving is refused until the link entities are bound, even though the graph is otherwise
  // complete.
  WorldGraph.m_fLinkEntitiesBound = 0;
  EXPECT_EQ(WorldGraph.FSaveGraph("c1a0"), 0);
  EXPECT_TRUE(host.hasAlert("Graph not ready!\n"));
  WorldGraph.m_fLinkEntitiesBound = 1;
  // Taken after the flag is set, because the flag is part of the saved image.
  const Bytes expected = FileOf(WorldGraph);

  ASSERT_EQ(WorldGraph.FSaveGraph("c1a0"), 1);
  const std::string path = folder.path() + "/maps/graphs/c1a0.nod";
  EXPECT_TRUE(host.hasAlert("Created: " + path + "\n"));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), expected);

  WorldGraph.InitGraph();
  ASSERT_EQ(WorldGraph.FLoadGraph("c1a0"), 1);
  EXPECT_EQ(WorldGraph.m_cLinks, 6);
  // The graph loaded just before is given up as well: a missing file leaves the graph reset, not
  // the previous level's.
  EXPECT_EQ(WorldGraph.FLoadGraph("c1a1"), 0) << "no file";
  ExpectReset(WorldGraph);
}

TEST_F(GraphTest, SavingIntoAFolderThatCannotBeMadeFails) {
  MakeTriangle(WorldGraph);
  // The temporary stream closes at the end of this statement, leaving a plain file named maps, so
  // the folders for the graph cannot be created beneath it.
  std::ofstream(folder.path() + "/maps") << "a file where the folder should be";
  EXPECT_EQ(WorldGraph.FSaveGraph("c1a0"), 0);
  EXPECT_TRUE(host.hasAlert("Couldn't Create: " + folder.path() + "/maps/graphs/c1a0.nod\n"));
}

TEST_F(GraphTest, AGraphFileIsCurrentUnlessTheMapIsNewer) {
  // Equal times count as current. A missing map or graph gives 0 without a message; only a map
  // newer than its graph announces the update.
  struct Case {
    bool map, graph;
    int64_t mapTime, graphTime;
    int current;
    bool message;
  } cases[] = {
      {true, true, 100, 200, 1, false}, {true, true, 200, 200, 1, false}, {true, true, 300, 200, 0, true},
      {false, true, 0, 200, 0, false},  {true, false, 100, 0, 0, false},
  };
  for (const Case &c : cases) {
    host.clearAlerts();
    // The host keeps its files between passes, so both are removed before the case adds its own.
    host.files.removeFile("maps/c1a0.bsp");
    host.files.removeFile("maps/graphs/c1a0.nod");
    if (c.map) host.files.addFile("maps/c1a0.bsp", "", c.mapTime);
    if (c.graph) host.files.addFile("maps/graphs/c1a0.nod", "", c.graphTime);
    EXPECT_EQ(WorldGraph.CheckNODFile("c1a0"), c.current) << c.mapTime << " " << c.graphTime;
    EXPECT_EQ(host.hasAlert(".NOD File will be updated\n\n"), c.message);
    EXPECT_EQ(host.alerts().size(), c.message ? 1u : 0u);
  }
}

TEST_F(GraphTest, LinkEntitiesAreFoundByTheirModelsFirstFourCharacters) {
  CBaseEntity *door = Spawn("func_door");
  door->pev->model = host.allocString("*12");
  CBaseEntity *wall = Spawn("func_wall");
  wall->pev->model = host.allocString("*123");
  MakeTestGraph(WorldGraph, {{0, 0, 0}, {64, 0, 0}, {128, 0, 0}},
                {{0, 1, 15, door->pev, "*12"}, {1, 2, 15, wall->pev, "*1234"}, {2, 1, 15, wall->pev, "*9"}});
  const Bytes file = FileOf(WorldGraph);
  WorldGraph.InitGraph();
  ASSERT_EQ(Load(file), 1);

  int path[MAX_STATIC_PATH];
  host.clearAlerts();
  EXPECT_EQ(WorldGraph.FindShortestPath(path, 0, 1, NODE_HUMAN_HULL, 0), 0) << "not bound yet";
  EXPECT_TRUE(host.hasAlert("Graph not ready!\n"));

  // "*1234" holds more than four characters: "*123" is asked for.
  EXPECT_EQ(WorldGraph.FSetGraphPointers(), 1);
  EXPECT_EQ(WorldGraph.m_fLinkEntitiesBound, 1);
  EXPECT_EQ(WorldGraph.Link(0).m_pLinkEnt, door->pev);
  EXPECT_EQ(WorldGraph.Link(1).m_pLinkEnt, wall->pev);
  // This link was made with the wall's entity but the model name "*9", so a null here shows that
  // binding goes by the name and not by what the link held when saved.
  EXPECT_EQ(WorldGraph.Link(2).m_pLinkEnt, nullptr);
  EXPECT_TRUE(host.hasAlert("**Could not find model *9\n"));
  EXPECT_TRUE(door->pev->flags & FL_GRAPHED);

  // An entity going away frees its links.
  UTIL_Remove(wall);
  // Removing the entity clears the pointer at once. Otherwise the link would go on pointing at an
  // entity that is gone.
  EXPECT_EQ(WorldGraph.Link(1).m_pLinkEnt, nullptr);
  EXPECT_EQ(WorldGraph.Link(0).m_pLinkEnt, door->pev);
}

TEST_F(GraphTest, AllocatingNodesGivesAZeroedArrayOfTheBuildersCapacity) {
  WorldGraph.m_cNodes = 0;
  ASSERT_EQ(WorldGraph.AllocNodes(), 1);
  const CNode zero{};
  // The node count is 0, so checking the last of the MAX_NODES slots shows that the array is sized
  // and zeroed by capacity, not by count.
  EXPECT_EQ(std::memcmp(&WorldGraph.Node(MAX_NODES - 1), &zero, sizeof(CNode)), 0);
  WorldGraph.InitGraph();
  EXPECT_EQ(WorldGraph.m_pNodeArray, nullptr);
}

// A graph the PowerPC library wrote (version 16, its host-order words big-endian)
// loads in compatibility mode and routes as the graph it was made from.
TEST_F(GraphTest, APowerPCGraphLoadsInCompatibilityModeAndRoutesTheSame) {
  // These arguments must match the graph stored in the data file, since its routes are the
  // reference.
  MakeGridGraph(WorldGraph, 4, 64, 5);
  const int nodes = WorldGraph.m_cNodes;
  // The next hop for every ordered pair of nodes, collected before InitGraph empties the graph.
  std::vector<int> routes;
  for (int from = 0; from < nodes; ++from)
    for (int to = 0; to < nodes; ++to) routes.push_back(WorldGraph.NextNodeInRoute(from, to, 0, 0));
  std::ifstream in(VT_SOURCE_DIR "/tests/graph/data/grid16_ppc.nod", std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as empty; stopping here tells that apart from a failed
  // load.
  ASSERT_FALSE(file.empty());
  WorldGraph.InitGraph();
  host.clearAlerts();
  ASSERT_EQ(Load(file), 1);
  EXPECT_TRUE(host.hasAlert("Loading CGraph in GRAPH_VERSION 16 compatibility mode\n"));
  EXPECT_EQ(WorldGraph.m_cNodes, nodes);
  std::vector<int> loaded;
  for (int from = 0; from < nodes; ++from)
    for (int to = 0; to < nodes; ++to) loaded.push_back(WorldGraph.NextNodeInRoute(from, to, 0, 0));
  // Routes are read without binding link entities first: NextNodeInRoute answers here, while
  // FindShortestPath refuses an unbound graph.
  EXPECT_EQ(loaded, routes);
}
