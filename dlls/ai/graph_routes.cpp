// Questions monsters ask the node graph: their hull and node type, the nearest
// visible node, the shortest path between nodes (from the static route rows or
// by a live search), route lengths, link look-ups and whether a door or
// breakable on a link lets them through.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "basemonster.h"
#include "nodes.h"
#include "profile_hooks.h"
#include "util.h"

namespace {

// The integer part of a coordinate, without an out-of-range conversion.
int64_t IntegerPart(float v) {
  // NaN fails both comparisons below and would reach the cast, where the conversion is undefined.
  if (std::isnan(v)) return 0;
  // The limit is written as 2 to the power 31 because a float cannot hold 2147483647 exactly.
  // Results stay within 32 bits, which leaves RegionOf room to multiply by 256 in 64 bits.
  if (v >= 2147483648.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int64_t>(v);
}

bool IsDoor(const entvars_t *pev) {
  const char *name = STRING(pev->classname);
  return FStrEq(name, "func_door") || FStrEq(name, "func_door_rotating");
}

// The route-row read of a node graph: the next node from `current` towards
// `destination`, or `current` when the row says none or does not hold.
int ReadRouteRow(const uint8_t *bytes, int nBytes, int start, int current, int destination, int nodes) {
  // The row is run-length coded in destination order, and count is how many entries are left up to
  // the wanted one. With current 10, destination 3 and bytes FE 02 05, count starts at 4; FE
  // covers 2 entries and leaves 2; 02 covers 3 entries with offset 5, so the next node is 15,
  // given more than 15 nodes.
  int count = destination + 1;
  for (int at = start; at < nBytes;) {
    const uint8_t b = bytes[at++];
    // A byte with the high bit set stands alone and covers 1 to 128 destinations that are reached
    // directly, so the next node is the destination itself.
    if (b & 0x80) {
      const int run = 256 - b;
      if (count <= run) return destination;
      count -= run;
      continue;
    }
    // A run without the high bit needs a second byte for its offset. A row that ends here gives no
    // step rather than a read past the buffer.
    if (at >= nBytes) break;
    const int offset = static_cast<int8_t>(bytes[at++]);
    const int run = b + 1;
    if (count > run) {
      count -= run;
      continue;
    }
    // The offset is a signed byte relative to the current node and wraps round the node count:
    // from node 95 of 100, an offset of 10 gives 105 and then 5. In a very small graph one wrap
    // may not be enough, hence the final range test.
    int next = current + offset;
    if (next >= nodes)
      next -= nodes;
    else if (next < 0)
      next += nodes;
    return next >= 0 && next < nodes ? next : current;
  }
  return current;
}

}  // namespace

// --- classification ------------------------------------------------------------------------

int CGraph::IsReady(ALERT_TYPE level) const {
  if (m_fGraphBuilt && m_fLinkEntitiesBound) return 1;
  ALERT(level, "Graph not ready!\n");
  return 0;
}

int CGraph::HullIndex(const CBaseEntity *entity) const {
  // Movement decides before size, so a flier gets the fly hull whatever its bounds are. The others
  // are matched by exact mins only, and an unlisted size falls back to the human hull.
  if (entity->pev->movetype == MOVETYPE_FLY) return NODE_FLY_HULL;
  const Vector &mins = entity->pev->mins;
  if (mins == Vector(-12, -12, 0)) return NODE_SMALL_HULL;
  if (mins == Vector(-16, -16, 0)) return NODE_HUMAN_HULL;
  if (mins == Vector(-32, -32, 0)) return NODE_LARGE_HULL;
  return NODE_HUMAN_HULL;
}

// Every deep contents holds water to the stock line.
VT_REPLACEABLE bool ContentsHoldWater(int) { return true; }

int CGraph::NodeType(const CBaseEntity *entity) const {
  // Anything that does not fly counts as land even when it stands in water; the water level
  // matters to fliers only.
  if (entity->pev->movetype != MOVETYPE_FLY) return NODE_TYPE_LAND;
  const bool inWater = entity->pev->waterlevel != 0 && ContentsHoldWater(entity->pev->watertype);
  return inWater ? NODE_TYPE_WATER : NODE_TYPE_AIR;
}

// An index out of range gives 0. SearchRoutes would exclude no link with a zero mask, so its
// callers must pass a real hull.
int CGraph::RequiredLinkHulls(int hull) {
  static const int kBits[MAX_NODE_HULLS] = {LINK_HULL_SMALL, LINK_HULL_HUMAN, LINK_HULL_LARGE, LINK_HULL_FLY};
  return hull >= 0 && hull < MAX_NODE_HULLS ? kBits[hull] : 0;
}

// What monsters read of a node they chose as a hint.
bool NodeHint(int node, Activity *activity, float *yaw) {
  // On failure the outputs are left untouched, so callers must test the result before reading
  // them.
  if (!WorldGraph.m_fGraphBuilt || !WorldGraph.m_pNodeArray || node < 0 || node >= WorldGraph.m_cNodes) return false;
  *activity = static_cast<Activity>(WorldGraph.Node(node).m_sHintActivity);
  *yaw = WorldGraph.Node(node).m_flHintYaw;
  return true;
}

bool NodeOrigin(int node, Vector *origin) {
  if (!WorldGraph.m_fGraphBuilt || !WorldGraph.m_pNodeArray || node < 0 || node >= WorldGraph.m_cNodes) return false;
  *origin = WorldGraph.Node(node).m_vecOrigin;
  return true;
}

// --- nearest node ----------------------------------------------------------------------------

int CGraph::RegionOf(int axis, float coordinate) const {
  // Maps a coordinate to one of 256 slices of the graph's extent. With bounds -1000 to 1047 the
  // span is 2048, and coordinate 24 gives 1024 * 256 / 2048 = 128. Points outside the bounds can
  // give values below 0 or above 255, so the result must not be used as an array index unclamped.
  const int64_t low = IntegerPart(m_vecRegionMin[axis]);
  const int64_t span = IntegerPart(m_vecRegionMax[axis]) - low + 1;
  if (span <= 0) return 0;
  const int64_t region = (IntegerPart(coordinate) - low) * 256 / span;
  if (region > INT32_MAX) return INT32_MAX;
  if (region < INT32_MIN) return INT32_MIN;
  return static_cast<int>(region);
}

void CGraph::ClearNearestCache() {
  // Must run when the nodes change: a cached answer is checked only for being in range, not for
  // still being the nearest.
  for (NearestCacheEntry &entry : m_NearestCache) entry = NoNearestNode();
}

int CGraph::FindNearestNode(const Vector &point, CBaseEntity *entity) {
  return FindNearestNode(point, NodeType(entity));
}

// Returns -1 when the graph is not ready or no suitable node is found in clear view. The search
// keeps its best node and bounds in members, which CheckNode tightens while the walks below are
// still running.
int CGraph::FindNearestNode(const Vector &point, int nodeTypes) {
  if (!IsReady()) return -1;

  uint8_t key[12];
  for (int i = 0; i < 3; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &point[i], sizeof(bits));
    // The bytes are laid out low byte first by shifting, so the checksum does not depend on the
    // machine's byte order.
    for (int b = 0; b < 4; ++b) key[4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  uint32_t crc;
  g_engfuncs.crc32_init(&crc);
  g_engfuncs.crc32_process_buffer(&crc, key, sizeof(key));
  // Masking with the size minus one picks a slot only if the cache size is a power of two.
  NearestCacheEntry &cached = m_NearestCache[g_engfuncs.crc32_final(crc) & (NEAREST_CACHE_SIZE - 1)];
  if (cached.m_vecQuery == point && (cached.m_iNode == -1 || (cached.m_iNode >= 0 && cached.m_iNode < m_cNodes)))
    return cached.m_iNode;

  // A new serial marks all nodes as unchecked without touching them. The addition is unsigned
  // because signed overflow is undefined. When the serial wraps to 0 the old stamps are cleared,
  // or a stamp from long ago could match and hide a node.
  m_iCheckSerial = static_cast<int>(static_cast<unsigned>(m_iCheckSerial) + 1u);
  if (m_iCheckSerial == 0) {
    for (int i = 0; i < m_cNodes; ++i) m_pNodeOrder[i].m_iCheckSerial = 0;
    m_iCheckSerial = 1;
  }
  // Also the search's outer limit: a node this far away or farther is not accepted.
  m_flBestDist = 999999;
  m_iBestNode = -1;
  for (int a = 0; a < 3; ++a) {
    // The window is the range of regions still worth walking on an axis, and the sphere is the
    // range the best distance so far reaches. Both start with everything, since no node has been
    // found yet.
    m_iWindowLow[a] = 0;
    m_iWindowHigh[a] = 255;
    m_iSphereLow[a] = 0;
    m_iSphereHigh[a] = 255;
  }

  // Walks the nodes of one region in one axis's order. They are ordered by
  // the next axis within the region, so the walk ends past the sphere there.
  auto walkRegion = [&](int a, int r) {
    const int b = (a + 1) % 3;
    const int c = (a + 2) % 3;
    // Both ends are inclusive, so an empty region needs an end below its start.
    for (int at = m_RegionStart[a][r]; at <= m_RegionEnd[a][r]; ++at) {
      const int n = m_pNodeOrder[at].m_iSortedBy[a];
      const CNode &node = m_pNodeArray[n];
      if (!(node.m_afNodeType & nodeTypes)) continue;
      if (node.m_Region[b] > m_iSphereHigh[b]) break;
      if (node.m_Region[b] >= m_iSphereLow[b] && node.m_Region[c] >= m_iSphereLow[c] &&
          node.m_Region[c] <= m_iSphereHigh[c])
        CheckNode(point, n);
    }
  };
  // Six passes: each axis's lower half of regions walked downwards and its
  // upper half upwards, the bounds read again before every region.
  for (int r = std::min(127, m_iWindowHigh[0]); r >= m_iWindowLow[0]; --r) walkRegion(0, r);
  // If the window has moved wholly into one half, the passes over the other half do nothing. With
  // a window of 140 to 200, a downward pass would start at 127, already below 140.
  for (int r = std::max(128, m_iWindowLow[1]); r <= m_iWindowHigh[1]; ++r) walkRegion(1, r);
  for (int r = std::min(127, m_iWindowHigh[2]); r >= m_iWindowLow[2]; --r) walkRegion(2, r);
  for (int r = std::max(128, m_iWindowLow[0]); r <= m_iWindowHigh[0]; ++r) walkRegion(0, r);
  for (int r = std::min(127, m_iWindowHigh[1]); r >= m_iWindowLow[1]; --r) walkRegion(1, r);
  for (int r = std::max(128, m_iWindowLow[2]); r <= m_iWindowHigh[2]; ++r) walkRegion(2, r);

  cached.m_vecQuery = point;
  // A failed search is stored as well, so the same hopeless point is not traced again. Node
  // numbers have to fit in a short.
  cached.m_iNode = static_cast<short>(m_iBestNode);
  return m_iBestNode;
}

void CGraph::CheckNode(const Vector &point, int n) {
  // The order array serves two purposes: here it is indexed by node number for the stamp, while
  // the walk reads its sorted lists by position.
  DistInfo &order = m_pNodeOrder[n];
  // The same node can turn up in the walks of several axes; the stamp keeps it from being measured
  // and traced twice.
  if (order.m_iCheckSerial == m_iCheckSerial) return;
  order.m_iCheckSerial = m_iCheckSerial;

  const CNode &node = m_pNodeArray[n];
  const float dist = (point - node.m_vecRaisedOrigin).Length();
  // The distance test comes before the trace so that farther nodes cost no trace. Written as a
  // negation, it also rejects a NaN distance.
  if (!(dist < m_flBestDist)) return;
  TraceResult tr;
  UTIL_TraceLine(point, node.m_vecRaisedOrigin, ignore_monsters, nullptr, &tr);
  // A fraction below 1 means the world blocks the line. Such a node must leave the bounds alone,
  // since a farther but visible one may still be the answer.
  if (tr.fraction != 1.0f) return;

  m_iBestNode = n;
  m_flBestDist = dist;
  for (int a = 0; a < 3; ++a) {
    const int64_t q = RegionOf(a, point[a]);
    const int64_t r = node.m_Region[a];
    // Mirrors the node's region about the query's: query 100 and node 110 give a window of 90 to
    // 110. A nearer node must be closer on at least one axis, though not on each, which is why all
    // three axes are walked. The window indexes the region tables, so it is held to 0 to 255; 64
    // bits keep the doubling from overflowing.
    const int64_t low = q < r ? std::max<int64_t>(0, 2 * q - r) : r;
    const int64_t high = q < r ? r : std::min<int64_t>(255, 2 * q - r);
    if (low > m_iWindowLow[a]) m_iWindowLow[a] = static_cast<int>(low);
    if (high < m_iWindowHigh[a]) m_iWindowHigh[a] = static_cast<int>(high);
    // Simply replaced, as each accepted distance is smaller than the last. Values outside 0 to 255
    // do no harm here because they are only compared with node regions.
    m_iSphereLow[a] = RegionOf(a, point[a] - dist);
    m_iSphereHigh[a] = RegionOf(a, point[a] + dist);
  }
}

// --- paths -------------------------------------------------------------------------------

int CGraph::NextNodeInRoute(int current, int destination, int hull, int capabilityClass) const {
  // Returning the current node is the signal for no step, used for bad arguments and missing rows
  // alike. Callers must test for it or they would loop in place.
  if (current < 0 || current >= m_cNodes || destination < 0 || destination >= m_cNodes || hull < 0 ||
      hull >= MAX_NODE_HULLS || capabilityClass < 0 || capabilityClass >= NODE_ROUTE_CLASSES || !m_pRouteBytes)
    return current;
  const int start = m_pNodeArray[current].m_iRouteStart[hull][capabilityClass];
  if (start < 0) return current;
  return ReadRouteRow(m_pRouteBytes, m_nRouteBytes, start, current, destination, m_cNodes);
}

// Returns how many nodes were written, both ends included, or 0 for no path. A capacity of 0 means
// the caller's array holds PathCapacity() entries.
int CGraph::FindShortestPath(int *path, int start, int destination, int hull, int capabilities, int capacity) {
  if (!IsReady()) return 0;
  if (capacity == 0) capacity = PathCapacity();
  if (capacity < 2) return 0;
  if (start < 0 || start >= m_cNodes) {
    ALERT(at_aiconsole, "Can't build a path, iStart is %d!\n", start);
    return 0;
  }
  if (destination < 0 || destination >= m_cNodes) {
    ALERT(at_aiconsole, "Can't build a path, iDest is %d!\n", destination);
    return 0;
  }
  // The node is written twice so that a successful path has at least two entries; the capacity
  // test above makes room for them.
  if (start == destination) {
    path[0] = start;
    path[1] = start;
    return 2;
  }
  if (!m_fStaticRoutes) return FindDynamicPath(path, start, destination, hull, capabilities, capacity);
  const int longest = capacity < MAX_STATIC_PATH ? capacity : MAX_STATIC_PATH;

  const int capabilityClass = CapabilityClass(capabilities);
  int count = 0;
  int current = start;
  path[count++] = start;
  for (;;) {
    const int next = NextNodeInRoute(current, destination, hull, capabilityClass);
    // No route from here. Entries already written to path are meaningless when 0 is returned.
    if (next == current) return 0;
    // A full array returns the first part of the route, so its last entry need not be the
    // destination. This also ends the loop if the rows run in a circle.
    if (count == longest) return count;
    path[count++] = next;
    if (next == destination) return count;
    current = next;
  }
}

int CGraph::FindDynamicPath(int *path, int start, int destination, int hull, int capabilities, int capacity) {
  // The search leaves costs and predecessors in the nodes themselves and SearchedPath reads them
  // back, so no other search may run between the two calls.
  SearchRoutes(start, hull, capabilities, destination);
  return SearchedPath(path, start, destination, capacity);
}

void CGraph::SearchRoutes(int start, int hull, int capabilities, int destination) {
  // A cost of -1 marks a node not reached yet. The start becomes its own predecessor, which gives
  // the walk back a fixed end.
  for (int i = 0; i < m_cNodes; ++i) m_pNodeArray[i].m_flPathCost = -1;
  m_pNodeArray[start].m_flPathCost = 0;
  m_pNodeArray[start].m_iPrevNode = start;

  const int required = RequiredLinkHulls(hull);
  CQueuePriority queue;
  queue.Insert(start, 0);
  while (!queue.Empty()) {
    float cost;
    const int current = queue.Remove(cost);
    // Stops when the destination leaves the queue, not when it is first reached, because a cheaper
    // way may still be waiting. A destination that matches no node makes the search cover
    // everything reachable.
    if (current == destination) break;
    const CNode &node = m_pNodeArray[current];
    for (int i = 0; i < node.m_cNodeLinks; ++i) {
      const CLink &link = m_pLinkPool[node.m_iFirstLink + i];
      if ((link.m_afLinkHulls & required) != required) continue;
      // Asks as a plan, so a breakable or a door that is shut for the moment can still be part of
      // the route.
      if (link.m_pLinkEnt && !HandleLinkEnt(current, link.m_pLinkEnt, capabilities, NODEQUERY_PLAN)) continue;
      const float newCost = cost + link.m_flWeight;
      CNode &to = m_pNodeArray[link.m_iDestNode];
      // The -0.5 test separates the -1 mark from a real cost, and the 0.001 margin ignores gains
      // that are only rounding noise. A node may be queued again at a lower cost; its older entry
      // comes out later with a higher cost and improves nothing.
      if (to.m_flPathCost < -0.5f || newCost < to.m_flPathCost - 0.001f) {
        to.m_flPathCost = newCost;
        to.m_iPrevNode = current;
        queue.Insert(link.m_iDestNode, newCost);
      }
    }
  }
}

int CGraph::SearchedPath(int *path, int start, int destination, int capacity) const {
  if (m_pNodeArray[destination].m_flPathCost < -0.5f) return 0;
  int count = 1;
  for (int n = destination; n != start; n = m_pNodeArray[n].m_iPrevNode)
    if (++count > m_cNodes) return 0;  // the predecessors run in a circle
  // Fills the array from the back because predecessors lead from destination to start. With 5
  // nodes and a capacity of 3, entries 4 and 3 are skipped, so the caller gets the 3 nodes nearest
  // the start.
  for (int i = count - 1, n = destination; i >= 0; --i, n = m_pNodeArray[n].m_iPrevNode)
    if (i < capacity) path[i] = n;
  return count < capacity ? count : capacity;
}

// Sums link weights along the static rows, whatever m_fStaticRoutes says. A result of 0 can mean
// the same node, no route or a graph that is not ready, so it does not prove that the two are
// close.
float CGraph::PathLength(int start, int destination, int hull, int capabilities) {
  if (!IsReady()) return 0;
  if (start == destination) return 0;
  const int capabilityClass = CapabilityClass(capabilities);
  float distance = 0;
  int current = start;
  // A route without repeats has fewer hops than there are nodes, so reaching this limit means the
  // rows go round in a circle.
  for (int hops = 0; hops < m_cNodes; ++hops) {
    const int next = NextNodeInRoute(current, destination, hull, capabilityClass);
    if (next == current) return 0;
    int link;
    HashSearch(current, next, link);
    if (link < 0) {
      ALERT(at_console, "HashLinks is broken from %d to %d.\n", current, destination);
      return 0;
    }
    distance += m_pLinkPool[link].m_flWeight;
    current = next;
    if (current == destination) return distance;
  }
  ALERT(at_console, "Route Failure\n");
  return 0;
}

// --- links -------------------------------------------------------------------------------

namespace {

uint32_t LinkKey(int srcNode, int destNode) {
  // The order of the two nodes matters, so 3 to 7 and 7 to 3 get separate keys. Only the low 16
  // bits of each go in; HashSearch compares the full numbers afterwards.
  const uint8_t bytes[4] = {static_cast<uint8_t>(srcNode), static_cast<uint8_t>(srcNode >> 8),
                            static_cast<uint8_t>(destNode), static_cast<uint8_t>(destNode >> 8)};
  uint32_t crc;
  g_engfuncs.crc32_init(&crc);
  g_engfuncs.crc32_process_buffer(&crc, bytes, sizeof(bytes));
  return g_engfuncs.crc32_final(crc);
}

}  // namespace

int CGraph::HashSearch(int srcNode, int destNode, int &link) const {
  link = -1;
  if (!m_pHashLinks || m_nHashLinks <= 0) return -1;
  const uint32_t key = LinkKey(srcNode, destNode);
  // The low bits of the key choose the step and the remaining bits the first slot, so links that
  // start at the same slot can still probe along different paths. HashInsert must compute both in
  // the same way or its links will not be found.
  int slot = static_cast<int>((key >> 4) % static_cast<uint32_t>(m_nHashLinks));
  const int step = m_iHashSteps[key & (HASH_STEPS - 1)];
  for (int probes = 0; probes < m_nHashLinks; ++probes) {
    const int candidate = m_pHashLinks[slot];
    // An empty slot ends the search, since HashInsert would have used it. Emptying a single slot
    // later would therefore cut off links stored beyond it.
    if (candidate == -1 || candidate < 0 || candidate >= m_cLinks) return -1;
    const CLink &l = m_pLinkPool[candidate];
    if (l.m_iSrcNode == srcNode && l.m_iDestNode == destNode) {
      link = candidate;
      return link;
    }
    slot += step;
    if (slot >= m_nHashLinks) slot -= m_nHashLinks;
    if (slot < 0 || slot >= m_nHashLinks) return -1;
  }
  return -1;
}

// Expects unused slots to hold -1. Duplicates are not looked for: a second link with the same ends
// takes a later slot, and searches keep finding the first. If no free slot turns up, the link is
// left out without a message.
void CGraph::HashInsert(int srcNode, int destNode, int link) {
  if (!m_pHashLinks || m_nHashLinks <= 0) return;
  const uint32_t key = LinkKey(srcNode, destNode);
  int slot = static_cast<int>((key >> 4) % static_cast<uint32_t>(m_nHashLinks));
  const int step = m_iHashSteps[key & (HASH_STEPS - 1)];
  for (int probes = 0; probes < m_nHashLinks; ++probes) {
    if (m_pHashLinks[slot] == -1) {
      m_pHashLinks[slot] = static_cast<short>(link);
      return;
    }
    slot += step;
    if (slot >= m_nHashLinks) slot -= m_nHashLinks;
  }
}

int CGraph::HandleLinkEnt(int node, entvars_t *linkEnt, int capabilities, NODEQUERY query) {
  if (!IsReady()) return 0;
  // A link whose entity is gone counts as passable. The null test must come first because ENT is
  // applied to the pointer.
  if (!linkEnt || OFFSET(ENT(linkEnt)) == 0) {
    ALERT(at_aiconsole, "dead path ent!\n");
    return 1;
  }
  if (IsDoor(linkEnt)) {
    CBaseEntity *door = CBaseEntity::Instance(linkEnt);
    const bool open = door && door->GetToggleState() == TS_AT_TOP;
    const int flags = linkEnt->spawnflags;
    const bool staysOpen = open && (flags & SF_NODE_DOOR_STAYS_OPEN);
    // A use-only door is settled here, so the not-now flag has no effect on it: the monster needs
    // the door capability, or the door must be open and set to stay open.
    if (flags & SF_NODE_DOOR_USE_ONLY) return (capabilities & bits_NODE_CAP_OPEN_DOORS) || staysOpen ? 1 : 0;
    if (staysOpen) return 1;
    // A door flagged not-now can be planned through by a monster able to open doors, but is
    // refused when the question is about passing now.
    if (capabilities & bits_NODE_CAP_OPEN_DOORS)
      return (flags & SF_NODE_DOOR_NOT_NOW) && query == NODEQUERY_NOW ? 0 : 1;
    return 0;
  }
  if (FClassnameIs(linkEnt, "func_breakable") && query == NODEQUERY_PLAN) return 1;
  ALERT(at_aiconsole, "Unhandled Ent in Path %s\n", STRING(linkEnt->classname));
  return 0;
}

// The engine's search finds what targets a door.
VT_REPLACEABLE edict_t *NextDoorOpener(edict_t *after, const char *name) {
  return g_engfuncs.find_entity_by_string(after, "target", name);
}

// Picks what a monster at this node should operate to get through: the door itself or a button
// that targets it. Null means the link has no entity or one that is not a door.
entvars_t *CGraph::LinkEntForLink(CLink *link, CNode *node) {
  entvars_t *linkEnt = link->m_pLinkEnt;
  if (!linkEnt) return nullptr;
  if (!IsDoor(linkEnt)) {
    ALERT(at_aiconsole, "Unsupported PathEnt:\n'%s'\n", STRING(linkEnt->classname));
    return nullptr;
  }
  if (linkEnt->spawnflags & SF_NODE_DOOR_USE_ONLY) return linkEnt;
  if (FStringNull(linkEnt->targetname)) return linkEnt;

  const char *name = STRING(linkEnt->targetname);
  for (edict_t *e = NextDoorOpener(nullptr, name); !FNullEnt(e); e = NextDoorOpener(e, name)) {
    if (!FClassnameIs(VARS(e), "func_button") && !FClassnameIs(VARS(e), "func_rot_button")) continue;
    TraceResult tr;
    UTIL_TraceLine(node->m_vecOrigin, VecBModelOrigin(VARS(e)), ignore_monsters, g_pBodyQueueHead, &tr);
    // The test is on what was hit, not on the fraction, because a solid button stops the trace
    // itself. The first button in plain view of the node wins; if there is none, the door is
    // returned.
    if (tr.hit == e) return VARS(e);
  }
  return linkEnt;
}

// --- debugging aids ---------------------------------------------------------------------

namespace {

const Vector kLineLift(0, 0, 8);

}  // namespace

void CGraph::ShowNodeConnections(int node) {
  if (!IsReady()) return;
  if (node < 0 || node >= m_cNodes) {
    ALERT(at_aiconsole, "Can't show connections for node %d\n", node);
    return;
  }
  const CNode &from = m_pNodeArray[node];
  UTIL_ParticleEffect(from.m_vecOrigin, Vector(0, 0, 0), 255, 20);
  if (from.m_cNodeLinks == 0) ALERT(at_aiconsole, "**No Connections!\n");
  for (int i = 0; i < from.m_cNodeLinks; ++i) ShowLine(node, m_pLinkPool[from.m_iFirstLink + i].m_iDestNode);
}

void CGraph::ShowLine(int from, int to) const {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_SHOWLINE);
  WriteCoords(m_pNodeArray[from].m_vecOrigin + kLineLift);
  WriteCoords(m_pNodeArray[to].m_vecOrigin + kLineLift);
  g_engfuncs.message_end();
}

// Compares the static and live routes for each hull, class and ordered pair of nodes, and stops at
// the first mismatch. The cost grows with the square of the node count, with a full search for
// each pair.
void CGraph::TestRoutingTables() {
  if (!IsReady() || !m_fStaticRoutes || m_cNodes <= 0) return;
  int *dynamicPath = static_cast<int *>(std::calloc(static_cast<size_t>(PathCapacity()), sizeof(int)));
  int staticPath[MAX_STATIC_PATH];
  if (!dynamicPath) return;

  auto weightOf = [this](const int *path, int count) {
    float sum = 0;
    for (int i = 0; i + 1 < count; ++i) {
      int link;
      HashSearch(path[i], path[i + 1], link);
      if (link < 0)
        ALERT(at_aiconsole, "No link.\n");
      else
        sum += m_pLinkPool[link].m_flWeight;
    }
    return sum;
  };

  for (int hull = 0; hull < MAX_NODE_HULLS; ++hull)
    for (int capabilityClass = 0; capabilityClass < NODE_ROUTE_CLASSES; ++capabilityClass) {
      const int capabilities = capabilityClass ? bits_NODE_CAP_ROUTE_CLASS : 0;
      for (int from = 0; from < m_cNodes; ++from)
        for (int to = 0; to < m_cNodes; ++to) {
          if (from == to) continue;
          // Clearing the flag forces FindShortestPath into the live search. It must be set again
          // before the static call, or the test would compare the live search with itself.
          m_fStaticRoutes = 0;
          const int dynamicCount = FindShortestPath(dynamicPath, from, to, hull, capabilities);
          m_fStaticRoutes = 1;
          const int staticCount = FindShortestPath(staticPath, from, to, hull, capabilities);
          // A path that fills the array may have been cut short, so its weight cannot be compared.
          if (staticCount == MAX_STATIC_PATH) continue;
          // Weights are compared instead of node lists, as two different routes can be equally
          // short. The 0.1 allows for rounding in the sums.
          if (std::fabs(weightOf(dynamicPath, dynamicCount) - weightOf(staticPath, staticCount)) <= 0.1f) continue;

          ALERT(at_aiconsole, "Routing is inconsistent!!!\n");
          ALERT(at_aiconsole, "(%d to %d |%d/%d)1:", from, to, hull, capabilityClass);
          for (int i = 0; i < dynamicCount; ++i) ALERT(at_aiconsole, "%d ", dynamicPath[i]);
          ALERT(at_aiconsole, "\n(%d to %d |%d/%d)2:", from, to, hull, capabilityClass);
          for (int i = 0; i < staticCount; ++i) ALERT(at_aiconsole, "%d ", staticPath[i]);
          ALERT(at_aiconsole, "\n");
          std::free(dynamicPath);
          return;
        }
    }
  std::free(dynamicPath);
}

// --- containers ---------------------------------------------------------------------------

void CQueuePriority::Insert(int id, float priority) {
  if (Full()) {
    std::printf("Queue is full!\n");
    return;
  }
  // The new entry goes at the end and rises to its place, which keeps the lowest priority value at
  // index 0.
  m_heap[m_cSize] = {id, priority};
  ++m_cSize;
  Heap_SiftUp();
}

// Does not check for an empty queue, so callers test Empty() first, as SearchRoutes does. The last
// entry fills the hole at the root and then sinks to its place.
int CQueuePriority::Remove(float &priority) {
  const int id = m_heap[0].id;
  priority = m_heap[0].priority;
  --m_cSize;
  m_heap[0] = m_heap[m_cSize];
  Heap_SiftDown(0);
  return id;
}

void CQueuePriority::Heap_SiftUp() {
  int child = m_cSize - 1;
  while (child > 0) {
    const int parent = (child - 1) / 2;
    if (!(m_heap[child].priority < m_heap[parent].priority)) break;
    std::swap(m_heap[child], m_heap[parent]);
    child = parent;
  }
}

void CQueuePriority::Heap_SiftDown(int index) {
  for (;;) {
    int child = 2 * index + 1;
    if (child >= m_cSize) return;
    // Takes the smaller of the two children. Swapping with the larger would put it above its
    // smaller sibling and break the heap order.
    if (child + 1 < m_cSize && m_heap[child].priority > m_heap[child + 1].priority) ++child;
    if (!(m_heap[index].priority > m_heap[child].priority)) return;
    std::swap(m_heap[index], m_heap[child]);
    index = child;
  }
}

void CQueue::Insert(int id, float priority) {
  if (Full()) {
    std::printf("Queue is full!\n");
    return;
  }
  // A ring buffer: the tail is the newest entry, so it moves before the write, while Remove reads
  // the head before moving it. An empty queue therefore needs its tail one slot behind its head.
  m_tail = (m_tail + 1) % MAX_SIZE;
  m_queue[m_tail] = {id, priority};
  ++m_cSize;
}

int CQueue::Remove(float &priority) {
  const NodeQueueEntry &entry = m_queue[m_head];
  priority = entry.priority;
  m_head = (m_head + 1) % MAX_SIZE;
  --m_cSize;
  return entry.id;
}

void CStack::Push(int value) {
  if (m_level >= MAX_SIZE) {
    std::printf("Error!\n");
    return;
  }
  m_stack[m_level++] = value;
}

// An empty stack gives -1, which cannot be told from a pushed -1.
int CStack::Pop() { return m_level > 0 ? m_stack[--m_level] : -1; }

// Copies in the order pushed, oldest first, and leaves the stack as it is. The array must have
// room for m_level values.
void CStack::CopyToArray(int *out) const {
  for (int i = 0; i < m_level; ++i) out[i] = m_stack[i];
}
