// The rebuild's text report: its exact text for a small graph, the link
// pairing check, and a report that cannot be created.
#include <fstream>
#include <iterator>

#include "graph_fixture.h"

namespace {

// Binary mode keeps line ends as written, so the comparison is byte for byte. A file that cannot
// be opened reads as an empty string.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kDash76 = std::string(76, '-') + "\n";
const std::string kDash79 = std::string(79, '-') + "\n";

}  // namespace

// The report is written strictly in call order, so the calls below follow the order of the
// sections in the expected text. Most figures are handed to the report by the caller; only the
// pairing section looks through the graph itself.
TEST_F(GraphTest, TheReportOfASmallBuildReadsAsWritten) {
  CBaseEntity *door = Spawn("func_door");
  door->pev->targetname = host.allocString("gate");
  door->pev->model = host.allocString("*3");
  // Node 2 lies far outside any map: its location prints at the int's end.
  MakeTestGraph(WorldGraph, {{0, 0, 0}, {100.9f, -0.5f, 0}, {0, 50, -1e12f}}, {{0, 1}, {0, 2}, {1, 0}, {2, 0}, {1, 2}});
  // Node 0 gets hints that differ from zero, one of them negative, so that its lines can be told
  // from the zeros of nodes 1 and 2.
  WorldGraph.Node(0).m_sHintType = 3;
  WorldGraph.Node(0).m_sHintActivity = -7;
  WorldGraph.Node(0).m_flHintYaw = 90;

  const std::string path = folder.path() + "/maps/graphs/c1a0.nrp";
  FILE *file = CGraphReport::Open("c1a0");
  ASSERT_NE(file, nullptr);
  CGraphReport report(file);
  report.Head("c1a0", WorldGraph.m_pNodeArray, WorldGraph.m_cNodes);
  report.InitialConnectionsBegin();
  report.InitialNode(0);
  // With no entity the line is just the node number; with one, as for node 2, its class name,
  // target name and model follow.
  report.InitialLink(1, nullptr);
  report.InitialLink(2, door->pev);
  report.InitialNodeEnd();
  report.InitialNode(1);
  report.NoInitialLinks();
  report.InitialNodeEnd();
  // These totals are printed as given: the report says 2 although the graph holds 5 links.
  report.InitialTotals(2, 2);
  report.WalkRejectionBegin();
  report.WalkNode(0);
  report.WalkFailed(NODE_SMALL_HULL, 16);
  report.WalkFailed(NODE_HUMAN_HULL, 48);
  report.WalkFailed(NODE_LARGE_HULL, 0);
  report.WalkUnreachable(2);
  report.WalkNode(1);
  report.WalkRejectionEnd();
  report.InlineRejectionBegin();
  report.InlineNode(0);
  report.InlineRejected(2, 1, 0.999f);
  report.InlineNodeEnd();
  report.InlineNode(1);
  report.InlineNodeEnd();
  report.Pairings(WorldGraph);
  report.Totals(WorldGraph.m_cLinks);
  // Closing the file flushes the buffered text, which must happen before ReadFile opens the same
  // path.
  std::fclose(file);

  // Coordinates lose their fraction toward zero, so 100.9 prints as 100 and -0.5 as 0. The pool
  // size is 5 links of 32 bytes each, 160 in all.
  const std::string expected =
      "Node Graph Report for map:  c1a0.bsp\n"
      "3 Total Nodes\n\n"
      "Node#            0\nLocation         0,   0,   0\n"
      "HintType:        3\nHintActivity:   -7\nHintYaw:      90.000000\n" + kDash79 +
      "Node#            1\nLocation       100,   0,   0\n"
      "HintType:        0\nHintActivity:    0\nHintYaw:      0.000000\n" + kDash79 +
      "Node#            2\nLocation         0,  50,-2147483648\n"
      "HintType:        0\nHintActivity:    0\nHintYaw:      0.000000\n" + kDash79 +
      "\n\n" +
      kDash76 + "LinkVisibleNodes - Initial Connections\n" + kDash76 +
      "Node #   0:\n\n"
      "   1\n"
      "   2  Entity on connection: func_door, name: gate  Model: *3\n" + kDash76 +
      "Node #   1:\n\n"
      "**NO INITIAL LINKS**\n" + kDash76 +
      "\n   2 Total Initial Connections -    2 Maximum connections for a single node.\n" + kDash76 + "\n\n" +
      kDash76 + "Walk Rejection:\n" +
      kDash79 + "Node    0:\n\n"
      "NODE_SMALL_HULL step 16\nNODE_HUMAN_HULL step 48\nNODE_LARGE_HULL step 0\n"
      "Rejected Node   2 - Unreachable by Any Hull\n" +
      kDash79 + "Node    1:\n\n" +
      kDash79 + "\n\n" +
      kDash76 + "InLine Rejection:\n" + kDash76 +
      "Node   0:\n"
      "REJECTED NODE   2 through Node   1, Dot = 0.999000\n" + kDash76 + "\n" +
      "Node   1:\n" + kDash76 + "\n" +
      "\n\n" + kDash79 + "Link Pairings:\n"
      "WARNING: Node   2 does not connect back to Node   1\n" + kDash79 +
      "\n\n" + kDash79 + "Total Number of Connections in Pool: 5\n" + kDash79 +
      "Connection Pool: 160 bytes\n" + kDash79;
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(GraphTest, AReportOfAFullyPairedGraphSaysSoAndReplacesTheLastOne) {
  const std::string path = folder.path() + "/maps/graphs/c1a0.nrp";
  MakeTestGraph(WorldGraph, {{0, 0, 0}, {100, 0, 0}, {0, 50, 10}}, BothWays({{0, 1}, {0, 2}, {1, 2}}));
  ASSERT_NE(WorldGraph.m_pHashLinks, nullptr);
  FILE *file = CGraphReport::Open("c1a0");
  ASSERT_NE(file, nullptr);
  // The filler is far longer than the report that follows, so any of it left behind by the second
  // Open would show up in the comparison.
  std::fputs(std::string(20000, 'x').c_str(), file);
  std::fclose(file);

  file = CGraphReport::Open("c1a0");
  ASSERT_NE(file, nullptr);
  CGraphReport(file).Pairings(WorldGraph);
  std::fclose(file);
  EXPECT_EQ(ReadFile(path), "\n\n" + kDash79 + "Link Pairings:\n\nAll Connections are Paired!\n" + kDash79);
}

TEST_F(GraphTest, AReportThatCannotBeCreatedAlertsAndTheBuildWritesNothing) {
  // A plain file now holds the name "maps", so no folder can be made beneath it. The temporary
  // stream closes at the end of the statement, before Open is tried.
  std::ofstream(folder.path() + "/maps") << "a file where the folder should be";
  EXPECT_EQ(CGraphReport::Open("c1a0"), nullptr);
  EXPECT_TRUE(host.hasAlert("Couldn't create " + folder.path() + "/maps/graphs/c1a0.nrp!\n"));

  // Without a file every section is skipped.
  MakeTestGraph(WorldGraph, {{0, 0, 0}, {100, 0, 0}}, {{0, 1}});
  // Nothing is checked after these calls: the test passes when none of them stumbles over the null
  // file.
  CGraphReport report(nullptr);
  report.Head("c1a0", WorldGraph.m_pNodeArray, WorldGraph.m_cNodes);
  report.InitialNode(0);
  report.InitialLink(1, nullptr);
  report.InitialTotals(1, 1);
  report.Pairings(WorldGraph);
  report.Totals(1);
}
