// The node graph file of the 32-bit layout (version 16) as the PowerPC server
// writes and reads it, run in both trees: the conversions in place, the round
// trip, the refusal of the current version, and the bytes the PowerPC
// library wrote (tests/graph/data/grid16_ppc.nod, made under qemu).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "graph_fixture.h"

namespace {

constexpr bool kBigEndianHost = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// File offsets of the fields each host writes in its own order: the three
// flags, the search scratch and checked counter, the nearest-node cache and
// the two resume positions; every cache entry holds three 4-byte words and
// one 2-byte word.
struct HostOrderWord {
  size_t at, size;
};
std::vector<HostOrderWord> HostOrderWords() {
  std::vector<HostOrderWord> words;
  for (size_t at = 4; at < 16; at += 4) words.push_back({at, 4});
  for (size_t at = 4 + 6184; at < 4 + 6244; at += 4) words.push_back({at, 4});
  for (size_t entry = 4 + 6268; entry < 4 + 8316; entry += 16) {
    for (size_t at = entry; at < entry + 12; at += 4) words.push_back({at, 4});
    words.push_back({entry + 12, 2});
  }
  words.push_back({4 + 8388, 4});
  words.push_back({4 + 8392, 4});
  return words;
}

// The file as a host of the other byte order writes it.
Bytes OtherHostOrder(Bytes file) {
  for (const HostOrderWord &word : HostOrderWords())
    std::reverse(file.begin() + static_cast<long>(word.at), file.begin() + static_cast<long>(word.at + word.size));
  return file;
}

const char kFixture[] = VT_SOURCE_DIR "/tests/graph/data/grid16_ppc.nod";

Bytes ReadFixture() {
  std::ifstream in(kFixture, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hints of a few nodes, each field's bytes all different, so that a field
// read or written in the wrong order shows.
struct NodeHint {
  int node;
  short type, activity;
  float yaw;
};
const NodeHint kFixtureHints[] = {{1, 0x0102, 0x0304, 135.25f}, {6, 0x0a0b, 0x0c0d, -42.5f}, {15, 0x7f01, 0x0203, 359.75f}};

// The graph the fixture holds.
void MakeFixtureGraph() {
  MakeGridGraph(WorldGraph, 4, 64, 5);
  WorldGraph.m_iNextHintSearch = 3;
  WorldGraph.m_iNextCoverSearch = 7;
  for (const NodeHint &hint : kFixtureHints) {
    CNode &node = WorldGraph.Node(hint.node);
    node.m_sHintType = hint.type;
    node.m_sHintActivity = hint.activity;
    node.m_flHintYaw = hint.yaw;
  }
}

}  // namespace

TEST_F(GraphTest, TheConversionsReverseInPlaceAndTwiceRestore) {
  MakeGridGraph(WorldGraph, 3, 64, 0);
  CGraph &g = WorldGraph;
  const int nodes = g.m_cNodes, links = g.m_cLinks, hash = g.m_nHashLinks, start = g.m_RegionStart[2][7];
  const float x = g.Node(1).m_vecOrigin.x, weight = g.Link(1).m_flWeight;
  // Hints whose bytes all differ, so that a field left unswapped shows.
  g.Node(1).m_sHintType = 0x0102;
  g.Node(1).m_sHintActivity = 0x0304;
  g.Node(1).m_flHintYaw = 135.25f;
  const short slot = g.m_pHashLinks[0];
  const float yaw = g.Node(1).m_flHintYaw;
  const Bytes before = FileOf(g);

  g.ByteswapNodes();
  g.ByteswapLinks();
  g.ByteswapDistInfo();
  g.ByteswapHashLinks();
  g.ByteswapGraph();
  EXPECT_EQ(g.m_cNodes, static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(nodes))));
  EXPECT_EQ(g.m_cLinks, static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(links))));
  EXPECT_EQ(g.m_nHashLinks, static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(hash))));
  EXPECT_EQ(g.m_RegionStart[2][7], static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(start))));
  uint32_t bits;
  std::memcpy(&bits, &g.Node(1).m_vecOrigin.x, 4);
  uint32_t expected;
  std::memcpy(&expected, &x, 4);
  EXPECT_EQ(bits, __builtin_bswap32(expected));
  std::memcpy(&bits, &g.Link(1).m_flWeight, 4);
  std::memcpy(&expected, &weight, 4);
  EXPECT_EQ(bits, __builtin_bswap32(expected));
  EXPECT_EQ(static_cast<uint16_t>(g.m_pHashLinks[0]), __builtin_bswap16(static_cast<uint16_t>(slot)));
  EXPECT_EQ(static_cast<uint16_t>(g.Node(1).m_sHintType), 0x0201);
  EXPECT_EQ(static_cast<uint16_t>(g.Node(1).m_sHintActivity), 0x0403);
  std::memcpy(&bits, &g.Node(1).m_flHintYaw, 4);
  std::memcpy(&expected, &yaw, 4);
  EXPECT_EQ(bits, __builtin_bswap32(expected));

  // Back in the reverse order: the graph's counts first, as the arrays read them.
  g.ByteswapGraph();
  g.ByteswapNodes();
  g.ByteswapLinks();
  g.ByteswapDistInfo();
  g.ByteswapHashLinks();
  EXPECT_EQ(FileOf(g), before);
}

TEST_F(GraphTest, AGraphSavesAsVersion16AndLoadsBackAsItWas) {
  MakeFixtureGraph();
  const CGraph &g = WorldGraph;
  const Bytes saved = FileOf(g);
  EXPECT_EQ(GetInt(saved, 0), 16);
  EXPECT_EQ(saved.size(), 4u + 8396 + 88u * g.m_cNodes + 24u * g.m_cLinks + 16u * g.m_cNodes + g.m_nRouteBytes +
                              2u * g.m_nHashLinks);
  EXPECT_EQ(GetInt(saved, 4 + 24), g.m_cNodes) << "counts little-endian on every host";
  EXPECT_EQ(GetInt(saved, 4 + 8384), g.m_nHashLinks);
  WorldGraph.InitGraph();
  host.clearAlerts();
  ASSERT_EQ(Load(saved), 1);
  EXPECT_TRUE(host.alerts().empty());
  EXPECT_EQ(WorldGraph.m_fLinkEntitiesBound, 0) << "link entities are bound later";
  EXPECT_EQ(WorldGraph.m_iNextCoverSearch, 7);
  WorldGraph.m_fLinkEntitiesBound = 1;
  EXPECT_EQ(FileOf(WorldGraph), saved);
}

TEST_F(GraphTest, AVersion160FileIsRefused) {
  MakeGridGraph(WorldGraph, 2, 64, 0);
  Bytes file = FileOf(WorldGraph);
  PutInt(file, 0, 160);
  WorldGraph.InitGraph();
  host.clearAlerts();
  EXPECT_EQ(Load(file), 0);
  EXPECT_TRUE(host.hasAlert("**ERROR** Graph version is 160, expected 16\n"));
  EXPECT_EQ(WorldGraph.m_pNodeArray, nullptr);
}

// A file shorter than its counts fails at the first array that does not fit;
// a longer one loads with the warning.
TEST_F(GraphTest, AShortFileFailsAndALongOneWarns) {
  MakeGridGraph(WorldGraph, 2, 64, 0);
  const Bytes file = FileOf(WorldGraph);
  WorldGraph.InitGraph();
  EXPECT_EQ(Load(Bytes(file.begin(), file.end() - 1)), 0);
  Bytes longer = file;
  longer.resize(file.size() + 3);
  host.clearAlerts();
  EXPECT_EQ(Load(longer), 1);
  EXPECT_TRUE(host.hasAlert("***WARNING***:Node graph was longer than expected by 3 bytes.!\n"));
}

// What this build writes is the PowerPC library's file: the same bytes, and
// on a little-endian host the host-order words reversed.
TEST_F(GraphTest, TheFileIsThePowerPCLibrarysByteForByte) {
  MakeFixtureGraph();
  const Bytes written = FileOf(WorldGraph);
  const Bytes asPowerPC = kBigEndianHost ? written : OtherHostOrder(written);
  // VT_WRITE_GRAPH_FIXTURE=1 writes the file anew (the PowerPC tree checks it).
  if (std::getenv("VT_WRITE_GRAPH_FIXTURE"))
    std::ofstream(kFixture, std::ios::binary).write(reinterpret_cast<const char *>(asPowerPC.data()),
                                                    static_cast<std::streamsize>(asPowerPC.size()));
  const Bytes fixture = ReadFixture();
  ASSERT_FALSE(fixture.empty()) << kFixture;
  EXPECT_EQ(asPowerPC, fixture);
}

// The PowerPC library's file and a little-endian host's of the same graph both
// load, with every count, table and record right and the same routes; the
// hints of the other host's order arrive reversed and are made sane.
TEST_F(GraphTest, AFileOfEitherHostOrderLoadsAndRoutesTheSame) {
  MakeFixtureGraph();
  const int nodes = WorldGraph.m_cNodes, links = WorldGraph.m_cLinks;
  std::vector<int> routes;
  for (int from = 0; from < nodes; ++from)
    for (int to = 0; to < nodes; ++to) routes.push_back(WorldGraph.NextNodeInRoute(from, to, 0, 0));
  for (const Bytes &file : {ReadFixture(), OtherHostOrder(ReadFixture())}) {
    WorldGraph.InitGraph();
    ASSERT_EQ(Load(file), 1);
    EXPECT_EQ(WorldGraph.m_cNodes, nodes);
    EXPECT_EQ(WorldGraph.m_cLinks, links);
    EXPECT_GE(WorldGraph.m_iNextCoverSearch, 0);
    EXPECT_LT(WorldGraph.m_iNextCoverSearch, nodes);
    std::vector<int> loaded;
    for (int from = 0; from < nodes; ++from)
      for (int to = 0; to < nodes; ++to) loaded.push_back(WorldGraph.NextNodeInRoute(from, to, 0, 0));
    EXPECT_EQ(loaded, routes);
    for (const NodeHint &hint : kFixtureHints) {
      const CNode &node = WorldGraph.Node(hint.node);
      EXPECT_EQ(node.m_sHintType, hint.type) << hint.node;
      EXPECT_EQ(node.m_sHintActivity, hint.activity) << hint.node;
      EXPECT_EQ(node.m_flHintYaw, hint.yaw) << hint.node;
    }
  }
}
