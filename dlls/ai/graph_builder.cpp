// Building a map's node graph: node entities collect their positions, then
// the test hull drops them to the floor, links the ones that see each other,
// walks hulls of each size along every link, drops the useless links and
// hands the rest to the look-up and routing steps before saving the graph.
#include "graph_builder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "profile_values.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(info_node, CNodeEnt)
LINK_ENTITY_TO_CLASS(info_node_air, CNodeEnt)
LINK_ENTITY_TO_CLASS(testhull, CTestHull)

namespace {

constexpr float kDropDistance = 384;
constexpr float kNodeRaise = 8;        // land nodes stand this far above the floor while building
constexpr float kWalkStep = 16;
constexpr float kWalkArrival = 64;     // a walk ending further from the destination fails
constexpr float kFlyRaise = 32;
constexpr float kInlineCosine = 0.998f;
constexpr int kFlagWallBrush = 0x2000000;  // wall-like brush entities: nodes may stand on them
constexpr int kNodeTypeBits = NODE_TYPE_LAND | NODE_TYPE_AIR | NODE_TYPE_WATER;
constexpr int kContentsWater = -3;

struct HullSize {
  Vector mins;
  Vector maxs;
};
const HullSize kHullSizes[MAX_NODE_HULLS] = {
    {Vector(-12, -12, 0), Vector(12, 12, 24)},
    {Vector(-16, -16, 0), Vector(16, 16, 72)},
    {Vector(-32, -32, 0), Vector(32, 32, 64)},
    {Vector(-32, -32, 0), Vector(32, 32, 64)},
};
// A walking class that fails takes every larger walking class with it.
const int kFailedHullBits[NODE_FLY_HULL] = {LINK_HULL_SMALL | LINK_HULL_HUMAN | LINK_HULL_LARGE,
                                            LINK_HULL_HUMAN | LINK_HULL_LARGE, LINK_HULL_LARGE};

// The node's last link takes the place of the one removed.
void RemoveLink(CLink *pool, CNode &node, int index) {
  pool[node.m_iFirstLink + index] = pool[node.m_iFirstLink + node.m_cNodeLinks - 1];
  --node.m_cNodeLinks;
}

}  // namespace

// --- node entities --------------------------------------------------------------------------

void CNodeEnt::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "hinttype")) {
    m_sHintType = UTIL_TextToShort(kvd->szValue);
    kvd->fHandled = kNodeHintTypeHandled;
  } else if (FStrEq(kvd->szKeyName, "activity")) {
    m_sHintActivity = UTIL_TextToShort(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CNodeEnt::Spawn() {
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  if (WorldGraph.m_fGraphBuilt || !WorldGraph.m_pNodeArray) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  if (WorldGraph.m_cNodes == 0) {
    CTestHull *hull = GetClassPtr(static_cast<CTestHull *>(nullptr));
    if (hull) {
      hull->pev->classname = MAKE_STRING("testhull");
      hull->Spawn();
    }
  }
  if (WorldGraph.m_cNodes >= MAX_NODES) {
    ALERT(at_aiconsole, "cNodes >= MAX_NODES\n");
    g_engfuncs.remove_entity(edict());
    return;
  }
  CNode &node = WorldGraph.Node(WorldGraph.m_cNodes);
  node.m_vecOrigin = pev->origin;
  node.m_vecRaisedOrigin = pev->origin;
  node.m_flHintYaw = pev->angles.y;
  node.m_sHintType = m_sHintType;
  node.m_sHintActivity = m_sHintActivity;
  node.m_afNodeType = FClassnameIs(pev, "info_node_air") ? NODE_TYPE_AIR : 0;
  ++WorldGraph.m_cNodes;
  g_engfuncs.remove_entity(edict());
}

// --- walk trails ----------------------------------------------------------------------------

// A walk's full steps from a node in one direction are the same whichever
// link it serves: a step depends only on where the hull stands, its size, its
// flags and the world, which stands still while the graph is built (nothing
// thinks and touches are off). The links of one node that lie in one
// direction (the nodes of a row) share their full steps: the first walk that
// goes so far takes them, the later ones read where the hull stood after each.
class CWalkTrails {
 public:
  struct Step {
    Vector origin;
    int flags;
    edict_t *ground;
  };
  struct Trail {
    // The walk's start and direction.
    int hull;
    int flags;
    float yaw;
    Vector origin;
    int steps;     // full steps taken
    bool refused;  // the step after them was refused
    int capacity;
    Step *step;
  };

  CWalkTrails() = default;
  CWalkTrails(const CWalkTrails &) = delete;
  CWalkTrails &operator=(const CWalkTrails &) = delete;
  ~CWalkTrails() {
    for (int i = 0; i < m_cAllocated; ++i) std::free(m_pTrails[i].step);
    std::free(m_pTrails);
  }

  // The walks from another node start: the trails so far are forgotten.
  void Clear() { m_cTrails = 0; }

  // The trail of walks from this start in this direction (compared bit for
  // bit), a fresh one when there is none; null when memory runs out, and the
  // walk takes every step itself.
  Trail *Find(int hull, int flags, float yaw, const Vector &origin) {
    for (int i = 0; i < m_cTrails; ++i) {
      Trail &t = m_pTrails[i];
      if (t.hull == hull && t.flags == flags && std::memcmp(&t.yaw, &yaw, sizeof(yaw)) == 0 &&
          std::memcmp(&t.origin, &origin, sizeof(origin)) == 0)
        return &t;
    }
    if (m_cTrails == m_cAllocated) {
      const int more = m_cAllocated ? 2 * m_cAllocated : 64;
      Trail *grown = static_cast<Trail *>(std::realloc(m_pTrails, sizeof(Trail) * static_cast<size_t>(more)));
      if (!grown) return nullptr;
      m_pTrails = grown;
      for (int i = m_cAllocated; i < more; ++i) {
        m_pTrails[i].capacity = 0;
        m_pTrails[i].step = nullptr;
      }
      m_cAllocated = more;
    }
    Trail &t = m_pTrails[m_cTrails++];
    t.hull = hull;
    t.flags = flags;
    t.yaw = yaw;
    t.origin = origin;
    t.steps = 0;
    t.refused = false;
    return &t;
  }

  // The hull after the trail's next step, as it stands now; false when
  // memory runs out.
  bool Record(Trail &trail, const entvars_t *pev) {
    if (trail.steps == trail.capacity) {
      const int more = trail.capacity ? 2 * trail.capacity : 32;
      Step *grown = static_cast<Step *>(std::realloc(trail.step, sizeof(Step) * static_cast<size_t>(more)));
      if (!grown) return false;
      trail.step = grown;
      trail.capacity = more;
    }
    trail.step[trail.steps++] = {pev->origin, pev->flags, pev->groundentity};
    return true;
  }

  // Puts the hull where step `index` of the trail left it.
  static void Place(const Trail &trail, int index, entvars_t *pev) {
    const Step &step = trail.step[index];
    pev->origin = step.origin;
    pev->flags = step.flags;
    pev->groundentity = step.ground;
  }

 private:
  Trail *m_pTrails = nullptr;
  int m_cTrails = 0;
  int m_cAllocated = 0;
};

// --- the test hull --------------------------------------------------------------------------

void CTestHull::Spawn() {
  g_engfuncs.set_model(edict(), "models/player.mdl");
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  pev->effects = 0;
  pev->health = 50;
  pev->yaw_speed = 8;
  pev->rendermode = 2;  // texture-transparent at amount 0: never drawn
  pev->renderamt = 0;
  if (WorldGraph.m_fGraphBuilt) {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0);
  } else {
    SetThink(&CTestHull::DropDelay);
    SetNextThink(1);
  }
}

void CTestHull::DropDelay() {
  UTIL_ClientPrintAll(HUD_PRINTCENTER, "Node Graph out of Date. Rebuilding...");
  if (WorldGraph.m_pNodeArray && WorldGraph.m_cNodes > 0) UTIL_SetOrigin(pev, WorldGraph.Node(0).m_vecOrigin);
  SetThink(&CTestHull::CallBuildNodeGraph);
  SetNextThink(1);
}

void CTestHull::CallBuildNodeGraph() {
  gTouchDisabled = 1;
  BuildNodeGraph();
  gTouchDisabled = 0;
}

void CTestHull::ShowBadNode() {
  pev->movetype = MOVETYPE_FLY;
  pev->angles.y = pev->angles.y + 4;
  UTIL_MakeVectors(pev->angles);
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  const Vector zero(0, 0, 0);
  for (const Vector &spot : {pev->origin, pev->origin + forward * 64, pev->origin - forward * 64,
                             pev->origin + right * 64, pev->origin - right * 64})
    UTIL_ParticleEffect(spot, zero, 255, 25);
  SetNextThink(0.1f);
}

void CTestHull::PathFind() {
  constexpr int kLastNode = 19;
  if (!WorldGraph.IsReady()) return;
  // A graph of fewer nodes has no node 19 to find a way to.
  int *path = kLastNode < WorldGraph.m_cNodes
                  ? static_cast<int *>(std::calloc(static_cast<size_t>(WorldGraph.PathCapacity()), sizeof(int)))
                  : nullptr;
  const int count =
      path ? WorldGraph.FindShortestPath(path, 0, kLastNode, NODE_SMALL_HULL, 0, WorldGraph.PathCapacity()) : 0;
  if (!count) {
    ALERT(at_aiconsole, "No Path!\n");
  } else {
    ALERT(at_aiconsole, "%d\n", count);
    for (int i = 1; i < count; ++i) WorldGraph.ShowLine(path[i - 1], path[i]);
  }
  std::free(path);
}

bool CTestHull::WalkLink(const CNode &from, const CNode &to, int hull, CWalkTrails &trails, int *covered) {
  const int savedFlags = pev->flags;
  const bool water = (from.m_afNodeType & NODE_TYPE_WATER) != 0;
  if (water) pev->flags |= FL_SWIM;
  const int mode = water ? WALKMOVE_NORMAL : WALKMOVE_WORLDONLY;

  const float yaw = UTIL_VecToYaw(to.m_vecOrigin - pev->origin);
  const float length = (to.m_vecOrigin - pev->origin).Length2D();
  CWalkTrails::Trail *trail = trails.Find(hull, pev->flags, yaw, pev->origin);
  int taken = 0;        // full steps of the trail taken
  bool placed = false;  // the hull was put where a step of the trail left it
  float walked = 0;
  bool ok = true;
  while (walked < length) {
    // The last piece stops a unit short; once nothing is left to walk the
    // destination counts as reached.
    const float step = walked + kWalkStep >= length - 1 ? length - walked - 1 : kWalkStep;
    if (step <= 0) break;
    if (trail && step == kWalkStep) {
      if (taken < trail->steps) {
        trails.Place(*trail, taken++, pev);
        placed = true;
        walked += step;
        continue;
      }
      if (trail->refused) {
        ok = false;
        break;
      }
    }
    if (!g_engfuncs.walk_move(edict(), yaw, step, mode)) {
      if (trail && step == kWalkStep) trail->refused = true;
      ok = false;
      break;
    }
    placed = false;
    if (trail && step == kWalkStep) {
      if (!trails.Record(*trail, pev)) trail = nullptr;
      ++taken;
    }
    walked += step;
  }
  if (ok && (to.m_vecOrigin - pev->origin).Length() > kWalkArrival) ok = false;
  // Linked where it stands, as the step that took it there would have.
  if (placed) UTIL_SetOrigin(pev, pev->origin);
  *covered = static_cast<int>(walked);
  pev->flags = savedFlags;
  return ok;
}

bool CTestHull::FlyLink(const CNode &from, const CNode &to) {
  TraceResult tr;
  UTIL_TraceHull(from.m_vecOrigin + Vector(0, 0, kFlyRaise), to.m_vecRaisedOrigin + Vector(0, 0, kFlyRaise),
                 ignore_monsters, 2, edict(), &tr);
  return !tr.start_solid && tr.fraction == 1.0f;
}

void CTestHull::WalkTests(CLink *pool, CGraphReport &report, int *totalLinks) {
  report.WalkRejectionBegin();
  CWalkTrails trails;
  for (int i = 0; i < WorldGraph.m_cNodes; ++i) {
    CNode &node = WorldGraph.Node(i);
    trails.Clear();
    report.WalkNode(i);
    for (int j = 0; j < node.m_cNodeLinks; ++j) {
      CLink &link = pool[node.m_iFirstLink + j];
      const CNode &to = WorldGraph.Node(link.m_iDestNode);
      link.m_afLinkHulls = LINK_HULL_SMALL | LINK_HULL_HUMAN | LINK_HULL_LARGE | LINK_HULL_FLY;
      bool smallerFailed = false;
      for (int hull = 0; hull < MAX_NODE_HULLS; ++hull) {
        if ((hull == NODE_HUMAN_HULL || hull == NODE_LARGE_HULL) && smallerFailed) continue;
        UTIL_SetSize(pev, kHullSizes[hull].mins, kHullSizes[hull].maxs);
        UTIL_SetOrigin(pev, node.m_vecOrigin);
        if (!(pev->flags & FL_ONGROUND)) ALERT(at_aiconsole, "OFFGROUND!\n");
        if (hull == NODE_FLY_HULL) {
          if (!FlyLink(node, to)) link.m_afLinkHulls &= ~LINK_HULL_FLY;
          continue;
        }
        int covered = 0;
        if (!WalkLink(node, to, hull, trails, &covered)) {
          report.WalkFailed(hull, covered);
          link.m_afLinkHulls &= ~kFailedHullBits[hull];
          smallerFailed = true;
        }
      }
      if (!link.m_afLinkHulls) {
        report.WalkUnreachable(link.m_iDestNode);
        RemoveLink(pool, node, j);
        --*totalLinks;
        --j;  // the link moved into this place is tested next
      }
    }
  }
  report.WalkRejectionEnd();
}

void CTestHull::BuildNodeGraph() {
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0);

  CGraph &graph = WorldGraph;
  const int nodes = graph.m_cNodes;
  const char *map = STRING(gpGlobals->map_name);
  CLink *pool = static_cast<CLink *>(
      std::calloc(static_cast<size_t>(nodes > 0 ? nodes : 1) * MAX_NODE_INITIAL_LINKS, sizeof(CLink)));
  if (!pool) {
    ALERT(at_aiconsole, "**Could not malloc TempPool!\n");
    return;
  }
  FILE *file = CGraphReport::Open(map);
  if (!file) {
    std::free(pool);
    return;
  }
  CGraphReport report(file);
  report.Head(map, graph.m_pNodeArray, nodes);
  for (int i = 0; i < nodes; ++i) {
    CNode &node = graph.Node(i);
    node.m_cNodeLinks = 0;
    node.m_iFirstLink = 0;
    std::memset(node.m_iRouteStart, 0, sizeof(node.m_iRouteStart));
  }

  // Nodes stand a little above the floor under them.
  for (int i = 0; i < nodes; ++i) {
    CNode &node = graph.Node(i);
    if (node.m_afNodeType & NODE_TYPE_AIR) continue;
    if (UTIL_PointContents(node.m_vecOrigin) == kContentsWater) {
      node.m_afNodeType |= NODE_TYPE_WATER;
      continue;
    }
    node.m_afNodeType |= NODE_TYPE_LAND;
    const Vector below = node.m_vecOrigin - Vector(0, 0, kDropDistance);
    TraceResult world;
    TraceResult all;
    UTIL_TraceLine(node.m_vecOrigin, below, ignore_monsters, g_pBodyQueueHead, &world);
    UTIL_TraceLine(node.m_vecOrigin, below, dont_ignore_monsters, g_pBodyQueueHead, &all);
    float floor = world.end_position.z;
    if (all.fraction < world.fraction && all.hit && (all.hit->v.flags & kFlagWallBrush)) floor = all.end_position.z;
    node.m_vecOrigin.z = floor + kNodeRaise;
    node.m_vecRaisedOrigin.z = floor + kNodeRaise;
  }

  int badNode = 0;
  int totalLinks = graph.LinkVisibleNodes(pool, file, &badNode);
  if (!totalLinks) {
    ALERT(at_aiconsole, "**ConnectVisibleNodes FAILED!\n");
    if (badNode >= 0 && badNode < nodes) UTIL_SetOrigin(pev, graph.Node(badNode).m_vecOrigin);
    SetThink(&CTestHull::ShowBadNode);
    SetNextThink(0.1f);
    std::free(pool);
    std::fclose(file);
    return;
  }

  WalkTests(pool, report, &totalLinks);
  totalLinks -= graph.RejectInlineLinks(pool, file);

  // The link hash holds link numbers in 16 bits: a graph with more links
  // could not be looked up, so it is not built at all.
  if (totalLinks > MAX_GRAPH_LINKS) {
    ALERT(at_aiconsole, "Too many links (%d, at most %d)!\n", totalLinks, static_cast<int>(MAX_GRAPH_LINKS));
    std::free(pool);
    std::fclose(file);
    return;
  }

  std::free(graph.m_pLinkPool);
  graph.m_pLinkPool = static_cast<CLink *>(std::calloc(static_cast<size_t>(totalLinks > 0 ? totalLinks : 1), sizeof(CLink)));
  if (!graph.m_pLinkPool) {
    ALERT(at_aiconsole, "Couldn't malloc LinkPool!\n");
    std::free(pool);
    std::fclose(file);
    return;
  }
  graph.m_cLinks = totalLinks;
  int copied = 0;
  for (int i = 0; i < nodes; ++i) {
    CNode &node = graph.Node(i);
    for (int j = 0; j < node.m_cNodeLinks; ++j) graph.m_pLinkPool[copied + j] = pool[node.m_iFirstLink + j];
    node.m_iFirstLink = copied;
    copied += node.m_cNodeLinks;
  }

  graph.SortNodes();
  graph.BuildLinkLookups();
  report.Pairings(graph);
  report.Totals(graph.m_cLinks);
  ALERT(at_aiconsole, "%d Nodes, %d Connections\n", nodes, graph.m_cLinks);
  graph.BuildRegionTables();
  for (int i = 0; i < nodes; ++i)
    if (graph.Node(i).m_afNodeType & NODE_TYPE_LAND) graph.Node(i).m_vecOrigin.z -= kNodeRaise;

  std::free(pool);
  std::fclose(file);
  graph.m_fGraphBuilt = 1;
  graph.m_fLinkEntitiesBound = 1;
  graph.m_fStaticRoutes = 0;
  graph.ComputeStaticRoutingTables();
  graph.FSaveGraph(map);
  ALERT(at_console, "Done.\n");
}

// --- building steps of the graph ------------------------------------------------------------

int CGraph::LinkVisibleNodes(CLink *pool, FILE *file, int *badNode) {
  *badNode = 0;
  if (m_cNodes <= 0) {
    ALERT(at_aiconsole, "No Nodes!\n");
    return 0;
  }
  if (!file) ALERT(at_aiconsole, "**LinkVisibleNodes:\ncan't write to file.");
  CGraphReport report(file);
  report.InitialConnectionsBegin();

  const int capacity = m_cNodes * MAX_NODE_INITIAL_LINKS;
  int total = 0;
  int most = 0;
  for (int i = 0; i < m_cNodes; ++i) {
    CNode &node = m_pNodeArray[i];
    for (int k = 0; k < MAX_NODE_INITIAL_LINKS && total + k < capacity; ++k) {
      pool[total + k] = CLink{};
      pool[total + k].m_iSrcNode = i;
    }
    node.m_iFirstLink = total;
    int count = 0;
    report.InitialNode(i);
    for (int j = 0; j < m_cNodes; ++j) {
      if (j == i) continue;
      const CNode &other = m_pNodeArray[j];
      if ((other.m_afNodeType & kNodeTypeBits) != (node.m_afNodeType & kNodeTypeBits)) continue;
      TraceResult tr;
      UTIL_TraceLine(node.m_vecOrigin, other.m_vecOrigin, ignore_monsters, g_pBodyQueueHead, &tr);
      if (tr.start_solid) continue;
      entvars_t *through = nullptr;
      if (tr.fraction != 1.0f) {
        TraceResult back;
        UTIL_TraceLine(other.m_vecOrigin, node.m_vecOrigin, ignore_monsters, g_pBodyQueueHead, &back);
        if (!tr.hit || back.hit != tr.hit || FClassnameIs(&tr.hit->v, "worldspawn")) continue;
        through = &tr.hit->v;
      }
      if (total >= capacity) {
        ALERT(at_aiconsole, "**LinkVisibleNodes:\nTotalLinks > MAX_NODE_INITIAL_LINKS * NUMNODES");
        *badNode = i;
        return 0;
      }
      CLink &link = pool[total];
      link.m_iSrcNode = i;
      link.m_iDestNode = j;
      link.m_pLinkEnt = through;
      if (through) {
        // Four characters at most, not terminated when all four are used.
        const char *model = STRING(through->model);
        std::memset(link.m_szLinkEntModel, 0, sizeof(link.m_szLinkEntModel));
        std::memcpy(link.m_szLinkEntModel, model, strnlen(model, sizeof(link.m_szLinkEntModel)));
        through->flags |= FL_GRAPHED;
      }
      report.InitialLink(j, through);
      ++total;
      if (++count >= MAX_NODE_INITIAL_LINKS) {
        ALERT(at_aiconsole, "**LinkVisibleNodes:\nNode %d has NodeLinks > MAX_NODE_INITIAL_LINKS", i);
        report.InitialOverflow(i);
        *badNode = i;
        return 0;
      }
    }
    if (!count) report.NoInitialLinks();
    report.InitialNodeEnd();
    node.m_cNodeLinks = count;
    if (count > most) most = count;
  }
  report.InitialTotals(total, most);
  return total;
}

int CGraph::RejectInlineLinks(CLink *pool, FILE *file) {
  CGraphReport report(file);
  report.InlineRejectionBegin();
  int removed = 0;
  for (int i = 0; i < m_cNodes; ++i) {
    CNode &node = m_pNodeArray[i];
    report.InlineNode(i);
    // The horizontal reach of a link: its length and its direction.
    auto reach = [&](int index, float *dx, float *dy) {
      const Vector delta = m_pNodeArray[pool[node.m_iFirstLink + index].m_iDestNode].m_vecOrigin - node.m_vecOrigin;
      const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
      *dx = length > 0 ? delta.x / length : 0;
      *dy = length > 0 ? delta.y / length : 0;
      return length;
    };
    for (int j = 0; j < node.m_cNodeLinks; ++j) {
      float jx, jy;
      const float jLength = reach(j, &jx, &jy);
      pool[node.m_iFirstLink + j].m_flWeight = jLength;
      for (int k = 0; k < node.m_cNodeLinks; ++k) {
        if (k == j) continue;
        float kx, ky;
        const float kLength = reach(k, &kx, &ky);
        const float cosine = jx * kx + jy * ky;
        if (cosine < kInlineCosine || jLength <= kLength) continue;
        report.InlineRejected(pool[node.m_iFirstLink + j].m_iDestNode, pool[node.m_iFirstLink + k].m_iDestNode,
                              cosine);
        RemoveLink(pool, node, j);
        ++removed;
        --j;  // the link moved into this place is examined next
        break;
      }
    }
    report.InlineNodeEnd();
  }
  return removed;
}

void CGraph::SortNodes() {
  const int n = m_cNodes;
  if (n <= 0) return;
  int *renumbered = static_cast<int *>(std::malloc(sizeof(int) * static_cast<size_t>(n)));
  CNode *moved = static_cast<CNode *>(std::malloc(sizeof(CNode) * static_cast<size_t>(n)));
  if (!renumbered || !moved) {
    std::free(renumbered);
    std::free(moved);
    return;
  }
  for (int i = 0; i < n; ++i) renumbered[i] = -1;
  renumbered[0] = 0;
  int next = 1;
  for (int i = 0; i < n; ++i) {
    const CNode &node = m_pNodeArray[i];
    for (int k = 0; k < node.m_cNodeLinks; ++k) {
      const int d = m_pLinkPool[node.m_iFirstLink + k].m_iDestNode;
      if (renumbered[d] == -1) renumbered[d] = next++;
    }
  }
  for (int i = 0; i < n; ++i)
    if (renumbered[i] == -1) renumbered[i] = next++;

  for (int i = 0; i < m_cLinks; ++i) {
    m_pLinkPool[i].m_iSrcNode = renumbered[m_pLinkPool[i].m_iSrcNode];
    m_pLinkPool[i].m_iDestNode = renumbered[m_pLinkPool[i].m_iDestNode];
  }
  for (int i = 0; i < n; ++i) moved[renumbered[i]] = m_pNodeArray[i];
  std::memcpy(m_pNodeArray, moved, sizeof(CNode) * static_cast<size_t>(n));
  std::free(renumbered);
  std::free(moved);
}
