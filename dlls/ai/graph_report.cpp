// The rebuild's text report: what the builder saw of each node and why it
// kept or dropped each link, for level designers.
#include <cmath>
#include <cstdio>

#include "nodes.h"
#include "util.h"

namespace {

// WalkFailed indexes this table directly with the hull number, so the order must follow the hull
// constants from small to large. Each entry serves as a format string and must take exactly one
// int.
const char *const kHullSteps[] = {"NODE_SMALL_HULL step %d\n", "NODE_HUMAN_HULL step %d\n",
                                  "NODE_LARGE_HULL step %d\n"};

}  // namespace

// Writes to m_pFile without testing it, so callers check for an open file first. A count of zero
// or less gives just the line break.
void CGraphReport::Dashes(int count) {
  for (int i = 0; i < count; ++i) std::fputc('-', m_pFile);
  std::fputc('\n', m_pFile);
}

// The caller must supply at least count entries in nodes. A null map name prints as an empty
// string before the extension.
void CGraphReport::Head(const char *map, const CNode *nodes, int count) {
  if (!m_pFile) return;
  std::fprintf(m_pFile, "Node Graph Report for map:  %s.bsp\n", map ? map : "");
  std::fprintf(m_pFile, "%d Total Nodes\n\n", count);
  for (int i = 0; i < count; ++i) {
    const CNode &node = nodes[i];
    std::fprintf(m_pFile, "Node#         %4d\n", i);
    std::fprintf(m_pFile, "Location      %4d,%4d,%4d\n", UTIL_WholeNumber(node.m_vecOrigin.x),
                 UTIL_WholeNumber(node.m_vecOrigin.y), UTIL_WholeNumber(node.m_vecOrigin.z));
    std::fprintf(m_pFile, "HintType:     %4d\n", node.m_sHintType);
    std::fprintf(m_pFile, "HintActivity: %4d\n", node.m_sHintActivity);
    // The 4 is only a minimum width. %f still prints six decimals, so a yaw of 90 comes out as
    // 90.000000.
    std::fprintf(m_pFile, "HintYaw:      %4f\n", static_cast<double>(node.m_flHintYaw));
    Dashes(79);
  }
  std::fputs("\n\n", m_pFile);
}

void CGraphReport::InitialConnectionsBegin() {
  if (!m_pFile) return;
  Dashes(76);
  std::fputs("LinkVisibleNodes - Initial Connections\n", m_pFile);
  Dashes(76);
}

void CGraphReport::InitialNode(int node) {
  if (m_pFile) std::fprintf(m_pFile, "Node #%4d:\n\n", node);
}

// A null entity means the link has nothing in its way, and only the node number is printed. The
// line break is written in both cases.
void CGraphReport::InitialLink(int destNode, const entvars_t *entity) {
  if (!m_pFile) return;
  std::fprintf(m_pFile, "%4d", destNode);
  if (entity)
    std::fprintf(m_pFile, "  Entity on connection: %s, name: %s  Model: %s", STRING(entity->classname),
                 STRING(entity->targetname), STRING(entity->model));
  std::fputc('\n', m_pFile);
}

void CGraphReport::NoInitialLinks() {
  if (m_pFile) std::fputs("**NO INITIAL LINKS**\n", m_pFile);
}

void CGraphReport::InitialNodeEnd() {
  if (m_pFile) Dashes(76);
}

void CGraphReport::InitialTotals(int totalLinks, int mostLinks) {
  if (!m_pFile) return;
  std::fprintf(m_pFile, "\n%4d Total Initial Connections - %4d Maximum connections for a single node.\n", totalLinks,
               mostLinks);
  Dashes(76);
  std::fputs("\n\n", m_pFile);
}

void CGraphReport::InitialOverflow(int node) {
  if (m_pFile) std::fprintf(m_pFile, "** NODE %d HAS NodeLinks > MAX_NODE_INITIAL_LINKS **\n", node);
}

void CGraphReport::WalkRejectionBegin() {
  if (!m_pFile) return;
  Dashes(76);
  std::fputs("Walk Rejection:\n", m_pFile);
}

void CGraphReport::WalkNode(int node) {
  if (!m_pFile) return;
  Dashes(79);
  std::fprintf(m_pFile, "Node %4d:\n\n", node);
}

// The range test guards the table read: a hull outside small to large, such as the fly hull,
// prints nothing.
void CGraphReport::WalkFailed(int hull, int distance) {
  if (m_pFile && hull >= NODE_SMALL_HULL && hull <= NODE_LARGE_HULL) std::fprintf(m_pFile, kHullSteps[hull], distance);
}

void CGraphReport::WalkUnreachable(int destNode) {
  if (!m_pFile) return;
  std::fprintf(m_pFile, "Rejected Node %3d - Unreachable by ", destNode);
  std::fputs("Any Hull\n", m_pFile);
}

void CGraphReport::WalkRejectionEnd() {
  if (!m_pFile) return;
  Dashes(79);
  std::fputs("\n\n", m_pFile);
}

void CGraphReport::InlineRejectionBegin() {
  if (!m_pFile) return;
  Dashes(76);
  std::fputs("InLine Rejection:\n", m_pFile);
  Dashes(76);
}

void CGraphReport::InlineNode(int node) {
  if (m_pFile) std::fprintf(m_pFile, "Node %3d:\n", node);
}

void CGraphReport::InlineRejected(int destNode, int nearerNode, float dot) {
  if (m_pFile)
    std::fprintf(m_pFile, "REJECTED NODE %3d through Node %3d, Dot = %8f\n", destNode, nearerNode,
                 static_cast<double>(dot));
}

void CGraphReport::InlineNodeEnd() {
  if (!m_pFile) return;
  Dashes(76);
  std::fputc('\n', m_pFile);
}

// Looks up the reverse of every pooled link through HashSearch, so the hash table must be filled
// first. Without a table each link would be reported as unpaired; with no links at all the report
// says all are paired.
void CGraphReport::Pairings(const CGraph &graph) {
  if (!m_pFile) return;
  std::fputs("\n\n", m_pFile);
  Dashes(79);
  std::fputs("Link Pairings:\n", m_pFile);
  bool allPaired = true;
  for (int i = 0; i < graph.m_cLinks; ++i) {
    const CLink &link = graph.m_pLinkPool[i];
    int back = -1;
    // Destination and source are swapped on purpose. For a link from 3 to 7 this looks for 7 to 3,
    // and if that is missing the warning says node 7 does not connect back to node 3. HashSearch
    // needs somewhere to put the link, but only its return value matters here.
    if (graph.HashSearch(link.m_iDestNode, link.m_iSrcNode, back) >= 0) continue;
    allPaired = false;
    std::fprintf(m_pFile, "WARNING: Node %3d does not connect back to Node %3d\n", link.m_iDestNode, link.m_iSrcNode);
  }
  if (allPaired) std::fputs("\nAll Connections are Paired!\n", m_pFile);
  Dashes(79);
}

void CGraphReport::Totals(int links) {
  if (!m_pFile) return;
  std::fputs("\n\n", m_pFile);
  Dashes(79);
  std::fprintf(m_pFile, "Total Number of Connections in Pool: %d\n", links);
  Dashes(79);
  // Counts 32 bytes for each link, so 100 links print 3200. A negative count is raised to zero
  // before the multiplication, because as a size_t it would wrap to a huge number.
  std::fprintf(m_pFile, "Connection Pool: %zu bytes\n", static_cast<size_t>(links > 0 ? links : 0) * 32);
  Dashes(79);
}
