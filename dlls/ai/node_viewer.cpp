// The route viewer: beams from nearby nodes along their routes towards the
// node nearest the viewer, drawn a few at a time.
#include "nodes.h"
#include "weapons.h"
#include "util.h"

// Shows routes through the node graph as coloured beams leading to one base node. The class name
// picks the hull, node types and colour. Spawn then collects node pairs in m_aFrom and m_aTo
// through AddNode, and DrawThink walks them with m_iDraw until it removes the entity. Hull and
// base node must be set before collecting, because each route query reads both.
LINK_ENTITY_TO_CLASS(node_viewer, CNodeViewer)
LINK_ENTITY_TO_CLASS(node_viewer_human, CNodeViewer)
LINK_ENTITY_TO_CLASS(node_viewer_fly, CNodeViewer)
LINK_ENTITY_TO_CLASS(node_viewer_large, CNodeViewer)

namespace {

constexpr int kPairsPerThink = 10;

}  // namespace

void CNodeViewer::Spawn() {
  if (!WorldGraph.IsReady(at_console)) {
    UTIL_Remove(this);
    return;
  }
  if (FClassnameIs(pev, "node_viewer_fly")) {
    m_iHull = NODE_FLY_HULL;
    m_afNodeType = NODE_TYPE_AIR;
    m_vecColor = Vector(160, 100, 255);
  } else if (FClassnameIs(pev, "node_viewer_large")) {
    m_iHull = NODE_LARGE_HULL;
    m_afNodeType = NODE_TYPE_LAND | NODE_TYPE_WATER;
    m_vecColor = Vector(100, 255, 160);
  } else {
    m_iHull = NODE_HUMAN_HULL;
    m_afNodeType = NODE_TYPE_LAND | NODE_TYPE_WATER;
    m_vecColor = Vector(255, 160, 100);
  }

  m_iBaseNode = WorldGraph.FindNearestNode(pev->origin, m_afNodeType);
  if (m_iBaseNode < 0) {
    ALERT(at_console, "No nearby node\n");
    return;
  }
  m_nVisited = 0;
  ALERT(at_aiconsole, "basenode %d\n", m_iBaseNode);

  // Below MAX_PAIRS nodes the arrays cannot overflow, as each node adds at most one pair: 127
  // nodes need at most 127 of 128 slots.
  if (WorldGraph.m_cNodes < MAX_PAIRS) {
    for (int i = 0; i < WorldGraph.m_cNodes; ++i)
      AddNode(i, WorldGraph.NextNodeInRoute(i, m_iBaseNode, m_iHull, 0));
  } else {
    FindNodeConnections(m_iBaseNode);
    // Spreads outwards in rounds. If 3 pairs are recorded, entries 0 to 2 are expanded; if that
    // makes 8, the next round takes 3 to 7. A round that adds nothing ends the loop.
    for (int from = 0; from < m_nVisited;) {
      const int recorded = m_nVisited;
      for (int i = from; i < recorded; ++i) {
        FindNodeConnections(m_aFrom[i]);
        FindNodeConnections(m_aTo[i]);
      }
      from = recorded;
    }
  }
  ALERT(at_aiconsole, "%d nodes\n", m_nVisited);
  m_iDraw = 0;
  SetThink(&CNodeViewer::DrawThink);
  SetNextThink(0);
}

void CNodeViewer::FindNodeConnections(int node) {
  AddNode(node, WorldGraph.NextNodeInRoute(node, m_iBaseNode, m_iHull, 0));
  const CNode &from = WorldGraph.Node(node);
  for (int i = 0; i < from.m_cNodeLinks; ++i) {
    const int to = WorldGraph.Link(from.m_iFirstLink + i).m_iDestNode;
    AddNode(to, WorldGraph.NextNodeInRoute(to, m_iBaseNode, m_iHull, 0));
  }
}

void CNodeViewer::AddNode(int from, int to) {
  if (from == to || m_nVisited >= MAX_PAIRS) return;
  // A pair matches in either direction, so two nodes get one beam, and the rounds in Spawn come to
  // an end.
  for (int i = 0; i < m_nVisited; ++i)
    if ((m_aFrom[i] == from && m_aTo[i] == to) || (m_aFrom[i] == to && m_aTo[i] == from)) return;
  m_aFrom[m_nVisited] = from;
  m_aTo[m_nVisited] = to;
  ++m_nVisited;
}

void CNodeViewer::DrawThink() {
  SetNextThink(0);
  // A full list of 128 takes thirteen thinks: twelve of 10 pairs, then one that draws 8 and
  // removes the entity.
  for (int i = 0; i < kPairsPerThink; ++i) {
    if (m_iDraw >= m_nVisited) {
      UTIL_Remove(this);
      return;
    }
    // Land nodes lie on the floor, so the beam is raised clear of it.
    const Vector lift(0, 0, 8);
    g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
    g_engfuncs.write_byte(TE_BEAMPOINTS);
    WriteCoords(WorldGraph.Node(m_aFrom[m_iDraw]).m_vecOrigin + lift);
    WriteCoords(WorldGraph.Node(m_aTo[m_iDraw]).m_vecOrigin + lift);
    g_engfuncs.write_short(g_sModelIndexLaser);
    g_engfuncs.write_byte(0);    // start frame
    g_engfuncs.write_byte(0);    // frame rate
    g_engfuncs.write_byte(250);  // life in tenths of a second
    g_engfuncs.write_byte(40);   // width
    g_engfuncs.write_byte(0);    // noise
    g_engfuncs.write_byte(static_cast<int>(m_vecColor.x));
    g_engfuncs.write_byte(static_cast<int>(m_vecColor.y));
    g_engfuncs.write_byte(static_cast<int>(m_vecColor.z));
    g_engfuncs.write_byte(128);  // brightness
    g_engfuncs.write_byte(0);    // scroll
    g_engfuncs.message_end();
    ++m_iDraw;
  }
}
