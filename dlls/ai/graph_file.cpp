// The node graph of a map kept on disk: reset, node collection, the out-of-date
// test, loading (current and older layout), saving and binding the link
// entities of a loaded graph. The file is little-endian on every machine and
// is read and written field by field.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "nodes.h"
#include "profile_hooks.h"
#include "util.h"

// Keeps the one global graph in step with its .nod file: CheckNODFile decides whether the file is
// recent enough, FLoadGraph fetches its bytes, and FLoadGraphBytes cuts them into sections, fills
// new arrays and has GraphIndexesHold vet them before the graph counts as loaded. A failed load
// ends in InitGraph, which leaves an empty graph. Loaded links carry marks instead of entity
// pointers until FSetGraphPointers binds them, and FSaveGraph refuses an unbound graph.
// BuildGraphFile writes the field order the loader reads, so the Read and Write helpers have to
// change in pairs.
CGraph WorldGraph;

namespace {

// Header sizes leave out the 4-byte version in front. The current layout has 64 bytes of flags,
// addresses and counts, 8340 of search state, 12 of address and padding, three 4-byte numbers and
// 4 of padding: 8432. The older one has 4-byte addresses and less padding: 40 + 8340 + 4 + 12 =
// 8396.
constexpr int64_t kHeaderBytes = 8432;
constexpr int64_t kHeaderBytes16 = 8396;
constexpr int64_t kNodeBytes = 88;
// The older link is 8 bytes shorter: its entity word takes 4 bytes instead of 8, and the 4 bytes
// of padding at the end are absent.
constexpr int64_t kLinkBytes = 32;
constexpr int64_t kLinkBytes16 = 24;
constexpr int64_t kNodeOrderBytes = 16;
constexpr int64_t kCacheEntryBytes = 16;
// Region tables through hash steps: the same bytes in both layouts.
constexpr int64_t kSearchStateBytes = 8340;
constexpr int kEmptyRegionStart = MAX_NODES;  // above any position of a node order

// Each byte is widened to 32 unsigned bits before its shift, so the top byte cannot overflow a
// signed int. The bytes 02 01 00 00 give 2 + 256 = 258 whatever the machine's own byte order.
int32_t GetInt(const uint8_t *p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
int16_t GetShort(const uint8_t *p) { return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8)); }
float GetFloat(const uint8_t *p) {
  const uint32_t bits = static_cast<uint32_t>(GetInt(p));
  float v;
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}
Vector GetVector(const uint8_t *p) { return Vector(GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)); }

// Hands out the file's sections in order; a section longer than what is left
// fails the load.
class CFileSections {
 public:
  CFileSections(const uint8_t *data, int64_t length) : m_next(data), m_left(length) {}
  // The size is compared with what is left before the pointer moves, so a refused request changes
  // nothing. A request for exactly the remaining bytes succeeds and leaves 0. The section points
  // into the caller's buffer and lives no longer than it.
  const uint8_t *Take(int64_t bytes) {
    if (bytes < 0 || bytes > m_left) return nullptr;
    const uint8_t *section = m_next;
    m_next += bytes;
    m_left -= bytes;
    return section;
  }
  int64_t Left() const { return m_left; }

 private:
  const uint8_t *m_next;
  int64_t m_left;
};

// Writes little-endian fields into a buffer sized beforehand.
class CFileWriter {
 public:
  // Nothing here checks for the end of the buffer: the caller's size has to cover every field
  // written, padding included.
  explicit CFileWriter(uint8_t *out) : m_out(out) {}
  void Int(int32_t v) {
    // Shifting an unsigned copy, lowest byte first, gives the same file on any machine: 258
    // becomes 02 01 00 00, which GetInt turns back into 258.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) m_out[m_at++] = static_cast<uint8_t>(u >> (8 * i));
  }
  void Short(int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    m_out[m_at++] = static_cast<uint8_t>(u);
    m_out[m_at++] = static_cast<uint8_t>(u >> 8);
  }
  void Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    Int(static_cast<int32_t>(bits));
  }
  void Vec(const Vector &v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  void Bytes(const void *data, size_t n) {
    std::memcpy(m_out + m_at, data, n);
    m_at += n;
  }
  void Zeros(size_t n) {
    std::memset(m_out + m_at, 0, n);
    m_at += n;
  }
  size_t Written() const { return m_at; }

 private:
  uint8_t *m_out;
  size_t m_at = 0;
};

bool InNodes(int64_t index, int nodes) { return index >= 0 && index < nodes; }

// "<folder>/<rest>" into out; false when it does not fit.
bool JoinPath(char *out, size_t size, const char *folder, const char *rest) {
  // snprintf returns the length the whole text needs, without its terminator. With a size of 512,
  // a result of 511 fits and 512 means the text was cut.
  const int n = std::snprintf(out, size, "%s%s", folder, rest);
  return n >= 0 && static_cast<size_t>(n) < size;
}

enum { PATH_BYTES = 512 };

// The game folder as the engine names it, into PATH_BYTES bytes.
void GameDirectory(char *out) {
  // The buffer starts as an empty string and its last byte is forced to zero, so the callers get a
  // terminated string even if the engine leaves it untouched or fills it.
  out[0] = '\0';
  g_engfuncs.game_directory(out);
  out[PATH_BYTES - 1] = '\0';
}

// Makes "<game folder>/maps" and "<game folder>/maps/graphs"; failures are
// left for the file functions to find.
void MakeGraphFolders(const char *gameDir) {
  char path[PATH_BYTES];
  // The outer folder comes first, since mkdir makes one level at a time. A folder that already
  // exists makes mkdir fail too, which is harmless here.
  if (JoinPath(path, sizeof(path), gameDir, "/maps")) mkdir(path, 0777);
  if (JoinPath(path, sizeof(path), gameDir, "/maps/graphs")) mkdir(path, 0777);
}

// An empty prefix gives the relative path passed to the engine's file calls; GameGraphPath passes
// the game folder for fopen and remove. A null map is refused here, so callers need no test of
// their own.
bool GraphPath(char *out, size_t size, const char *prefix, const char *map, const char *suffix) {
  if (!map) return false;
  const int n = std::snprintf(out, size, "%smaps/graphs/%s%s", prefix, map, suffix);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// "<game folder>/maps/graphs/<map><suffix>" into PATH_BYTES bytes, with the
// folders made for it; false when it does not fit.
bool GameGraphPath(char *out, const char *map, const char *suffix) {
  char gameDir[PATH_BYTES];
  GameDirectory(gameDir);
  MakeGraphFolders(gameDir);
  char prefix[PATH_BYTES];
  return JoinPath(prefix, sizeof(prefix), gameDir, "/") && GraphPath(out, PATH_BYTES, prefix, map, suffix);
}

}  // namespace

// --- reset and node collection -------------------------------------------------

void CGraph::InitGraph() {
  // The graph owns these six arrays through malloc and calloc, so each pointer must be null or a
  // live allocation on entry. Nulling them after the free makes a second call harmless. The region
  // tables, nearest-node cache and hash steps keep their old values; a load overwrites them from
  // the file.
  m_fGraphBuilt = 0;
  m_fLinkEntitiesBound = 0;
  m_fStaticRoutes = 0;
  std::free(m_pLinkPool);
  std::free(m_pNodeArray);
  std::free(m_pNodeOrder);
  std::free(m_pRouteBytes);
  std::free(m_pHashLinks);
  std::free(m_pUnboundLinkEnts);
  m_pLinkPool = nullptr;
  m_pNodeArray = nullptr;
  m_pNodeOrder = nullptr;
  m_pRouteBytes = nullptr;
  m_pHashLinks = nullptr;
  m_pUnboundLinkEnts = nullptr;
  m_cNodes = 0;
  m_cLinks = 0;
  m_nRouteBytes = 0;
  m_nHashLinks = 0;
  m_iNextHintSearch = 0;
  m_iNextCoverSearch = 0;
}

// Allocates room for MAX_NODES because the count is unknown until the node entities spawn: each
// CNodeEnt::Spawn fills the entry at m_cNodes and then raises it. The count is not reset here, so
// InitGraph has to come first when a new collection starts. After a failure the array is null and
// spawning nodes just remove themselves.
int CGraph::AllocNodes() {
  std::free(m_pNodeArray);
  m_pNodeArray = static_cast<CNode *>(std::calloc(MAX_NODES, sizeof(CNode)));
  if (!m_pNodeArray) {
    ALERT(at_aiconsole, "**ERROR**\nCouldn't malloc %d nodes!\n", m_cNodes);
    return 0;
  }
  return 1;
}

// --- the out-of-date test ----------------------------------------------------------

int CGraph::CheckNODFile(const char *map) {
  char bsp[PATH_BYTES];
  char nod[PATH_BYTES];
  // The null test comes after this call, hence the empty string standing in for a null map.
  // Returning 0 asks for a rebuild, and every doubt ends there: no map, a path too long or a
  // failed comparison.
  const int n = std::snprintf(bsp, sizeof(bsp), "maps/%s.bsp", map ? map : "");
  if (!map || n < 0 || static_cast<size_t>(n) >= sizeof(bsp) || !GraphPath(nod, sizeof(nod), "", map, ".nod"))
    return 0;
  int comparison = 0;
  if (!g_engfuncs.compare_file_time(bsp, nod, &comparison)) return 0;
  // A positive result means the map is newer than its graph. Equal times count as up to date.
  if (comparison >= 1) {
    ALERT(at_aiconsole, ".NOD File will be updated\n\n");
    return 0;
  }
  return 1;
}

// --- loading ------------------------------------------------------------------------

int CGraph::FLoadGraph(const char *map) {
  // A graph already in memory is lost whatever the outcome: a missing file resets it here, and
  // FLoadGraphBytes resets it before reading. The engine's buffer can be freed straight after the
  // load because the arrays hold copies.
  char gameDir[PATH_BYTES];
  GameDirectory(gameDir);
  MakeGraphFolders(gameDir);
  char path[PATH_BYTES];
  int length = 0;
  uint8_t *file = GraphPath(path, sizeof(path), "", map, ".nod") ? g_engfuncs.load_file(path, &length) : nullptr;
  if (!file) {
    InitGraph();
    return 0;
  }
  const int loaded = FLoadGraphBytes(file, length);
  g_engfuncs.free_file(file);
  return loaded;
}

namespace {

// The region tables, the nearest-node search state and cache and the hash
// steps: one run of bytes in both layouts.
void ReadSearchState(CGraph &g, const uint8_t *p) {
  // The file holds all three axes of region starts and then all the ends, 3072 bytes further on.
  // After these 6144 bytes come 84 bytes of search fields, then the cache and the hash steps;
  // WriteSearchState has to follow the same offsets.
  for (int a = 0; a < 3; ++a)
    for (int r = 0; r < CGraph::REGIONS; ++r) {
      g.m_RegionStart[a][r] = GetInt(p + 4 * (a * CGraph::REGIONS + r));
      g.m_RegionEnd[a][r] = GetInt(p + 3072 + 4 * (a * CGraph::REGIONS + r));
    }
  p += 6144;
  g.m_flBestDist = GetFloat(p);
  g.m_iBestNode = GetInt(p + 4);
  for (int a = 0; a < 3; ++a) {
    g.m_iWindowLow[a] = GetInt(p + 8 + 4 * a);
    g.m_iWindowHigh[a] = GetInt(p + 20 + 4 * a);
    g.m_iSphereLow[a] = GetInt(p + 32 + 4 * a);
    g.m_iSphereHigh[a] = GetInt(p + 44 + 4 * a);
  }
  g.m_iCheckSerial = GetInt(p + 56);
  g.m_vecRegionMin = GetVector(p + 60);
  g.m_vecRegionMax = GetVector(p + 72);
  p += 84;
  for (int i = 0; i < CGraph::NEAREST_CACHE_SIZE; ++i) {
    g.m_NearestCache[i].m_vecQuery = GetVector(p + kCacheEntryBytes * i);
    g.m_NearestCache[i].m_iNode = GetShort(p + kCacheEntryBytes * i + 12);
  }
  p += kCacheEntryBytes * CGraph::NEAREST_CACHE_SIZE;
  for (int i = 0; i < CGraph::HASH_STEPS; ++i) g.m_iHashSteps[i] = GetInt(p + 4 * i);
}

void WriteSearchState(const CGraph &g, CFileWriter &out) {
  for (int a = 0; a < 3; ++a)
    for (int r = 0; r < CGraph::REGIONS; ++r) out.Int(g.m_RegionStart[a][r]);
  for (int a = 0; a < 3; ++a)
    for (int r = 0; r < CGraph::REGIONS; ++r) out.Int(g.m_RegionEnd[a][r]);
  out.Float(g.m_flBestDist);
  out.Int(g.m_iBestNode);
  // The order of this list is the file order: the reader expects the four triples at offsets 8,
  // 20, 32 and 44 after the region tables.
  for (const int *bounds : {g.m_iWindowLow, g.m_iWindowHigh, g.m_iSphereLow, g.m_iSphereHigh})
    for (int a = 0; a < 3; ++a) out.Int(bounds[a]);
  out.Int(0);  // the check serial starts again with every load
  out.Vec(g.m_vecRegionMin);
  out.Vec(g.m_vecRegionMax);
  for (const NearestCacheEntry &entry : g.m_NearestCache) {
    out.Vec(entry.m_vecQuery);
    out.Short(entry.m_iNode);
    out.Zeros(2);
  }
  for (int step : g.m_iHashSteps) out.Int(step);
}

void ReadNode(CNode &node, const uint8_t *p) {
  node.m_vecOrigin = GetVector(p);
  node.m_vecRaisedOrigin = GetVector(p + 12);
  // Three region bytes are followed by one of padding, which is why the node type starts at 28 and
  // not 27.
  std::memcpy(node.m_Region, p + 24, 3);
  node.m_afNodeType = GetInt(p + 28);
  node.m_cNodeLinks = GetInt(p + 32);
  node.m_iFirstLink = GetInt(p + 36);
  for (int h = 0; h < MAX_NODE_HULLS; ++h)
    for (int c = 0; c < NODE_ROUTE_CLASSES; ++c) node.m_iRouteStart[h][c] = GetInt(p + 40 + 4 * (h * 2 + c));
  node.m_flPathCost = GetFloat(p + 72);
  node.m_iPrevNode = GetInt(p + 76);
  node.m_sHintType = GetShort(p + 80);
  node.m_sHintActivity = GetShort(p + 82);
  node.m_flHintYaw = GetFloat(p + 84);
}

void WriteNode(const CNode &node, CFileWriter &out) {
  out.Vec(node.m_vecOrigin);
  out.Vec(node.m_vecRaisedOrigin);
  out.Bytes(node.m_Region, 3);
  out.Zeros(1);
  out.Int(node.m_afNodeType);
  out.Int(node.m_cNodeLinks);
  out.Int(node.m_iFirstLink);
  for (int h = 0; h < MAX_NODE_HULLS; ++h)
    for (int c = 0; c < NODE_ROUTE_CLASSES; ++c) out.Int(node.m_iRouteStart[h][c]);
  // These 8 bytes are the path cost and previous node that ReadNode takes from offsets 72 and 76.
  // They are zeroed so that leftovers of a search do not reach the file.
  out.Zeros(8);  // search scratch
  out.Short(node.m_sHintType);
  out.Short(node.m_sHintActivity);
  out.Float(node.m_flHintYaw);
}

// The finite test turns away NaN and infinity; a weight of 0 is allowed.
bool ValidWeight(float w) { return std::isfinite(w) && w >= 0; }

}  // namespace

// A file that names anything outside its own arrays is refused as a whole,
// as a truncated one is: nothing read from it may index past an array later.
bool GraphIndexesHold(CGraph &g, int version) {
  // Runs once all arrays are loaded, as the checks cross from one array into another. It relies on
  // the counts having been range-checked and on each array having as many entries as its count
  // says.
  const int nodes = g.m_cNodes;
  for (int i = 0; i < nodes; ++i) {
    const CNode &node = g.m_pNodeArray[i];
    // The sum is taken in 64 bits because two large values from the file could overflow an int and
    // slip past the test. A node without links may start at m_cLinks itself: with 20 links, start
    // 20 and count 0 pass, while start 20 and count 1 fail.
    if (node.m_cNodeLinks < 0 || node.m_iFirstLink < 0 ||
        int64_t{node.m_iFirstLink} + node.m_cNodeLinks > g.m_cLinks)
      return false;
    for (const auto &starts : node.m_iRouteStart)
      for (int start : starts)
        if (start < 0 || start >= g.m_nRouteBytes) return false;
    for (int a = 0; a < 3; ++a)
      if (!InNodes(g.m_pNodeOrder[i].m_iSortedBy[a], nodes)) return false;
  }
  for (int i = 0; i < g.m_cLinks; ++i) {
    const CLink &link = g.m_pLinkPool[i];
    if (!InNodes(link.m_iSrcNode, nodes) || !InNodes(link.m_iDestNode, nodes) || !ValidWeight(link.m_flWeight))
      return false;
  }
  // A slot of -1 is an empty one.
  for (int i = 0; i < g.m_nHashLinks; ++i)
    if (g.m_pHashLinks[i] != -1 && !InNodes(g.m_pHashLinks[i], g.m_cLinks)) return false;
  // A table of one slot has no step between 1 and its size less one, so the steps are checked only
  // from two slots up.
  if (g.m_nHashLinks > 1)
    for (int step : g.m_iHashSteps)
      if (step < 1 || step >= g.m_nHashLinks) return false;
  // A start above its end marks an empty region, whose values are not checked as positions.
  for (int a = 0; a < 3; ++a)
    for (int r = 0; r < CGraph::REGIONS; ++r)
      if (g.m_RegionStart[a][r] <= g.m_RegionEnd[a][r] &&
          (!InNodes(g.m_RegionStart[a][r], nodes) || !InNodes(g.m_RegionEnd[a][r], nodes)))
        return false;
  if (nodes > 0)
    for (int a = 0; a < 3; ++a)
      if (!std::isfinite(g.m_vecRegionMin[a]) || !std::isfinite(g.m_vecRegionMax[a]) ||
          g.m_vecRegionMin[a] > g.m_vecRegionMax[a])
        return false;
  // The cache and the round-robin starts are hints: the older layout's are
  // made sane, the current layout's must be.
  const bool sanitise = version == GRAPH_VERSION_16;
  for (NearestCacheEntry &entry : g.m_NearestCache)
    if (entry.m_iNode != -1 && !InNodes(entry.m_iNode, nodes)) {
      if (!sanitise) return false;
      entry = NoNearestNode();
    }
  for (int *resume : {&g.m_iNextHintSearch, &g.m_iNextCoverSearch})
    if (*resume != 0 && !InNodes(*resume, nodes)) {
      if (!sanitise) return false;
      *resume = 0;
    }
  return true;
}

namespace {

// Because calloc is never asked for zero records, a null result means that memory ran out and not
// that the array is empty. InitGraph releases what is allocated here.
template <class T>
T *AllocZeroed(int64_t count) {
  // One record at least, so an empty array is still an array.
  return static_cast<T *>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(T)));
}

}  // namespace

// The file's layout is the library's: the PowerPC build reads and writes the
// 32-bit layout of version 16 in functions of its own.
VT_REPLACEABLE int CGraph::FLoadGraphBytes(const uint8_t *data, int64_t length) {
  InitGraph();
  CFileSections file(data, length);
  // Every exit after this point that reports failure goes through here, so a half-filled graph
  // with counts but missing arrays is never left behind.
  auto fail = [this]() {
    InitGraph();
    return 0;
  };

  const uint8_t *p = file.Take(4);
  if (!p) return fail();
  const int version = GetInt(p);
  if (version != GRAPH_VERSION && version != GRAPH_VERSION_16) {
    ALERT(at_aiconsole, "**ERROR** Graph version is %d, expected %d\n", version, GRAPH_VERSION);
    return fail();
  }
  const bool old = version == GRAPH_VERSION_16;

  if (old) ALERT(at_aiconsole, "Loading CGraph in GRAPH_VERSION 16 compatibility mode\n");
  p = file.Take(old ? kHeaderBytes16 : kHeaderBytes);
  if (!p) return fail();
  // These three flags are only provisional: the load sets each of them itself further down,
  // whatever the file says.
  m_fGraphBuilt = GetInt(p);
  m_fLinkEntitiesBound = GetInt(p + 4);
  m_fStaticRoutes = GetInt(p + 8);
  // Three flags take 12 bytes. Three 4-byte addresses put the counts at 24; 8-byte ones need 4
  // bytes of padding first, which gives 40. Another address, with padding in the current layout,
  // separates the counts from the search state at 40 or 64.
  const uint8_t *counts = p + (old ? 24 : 40);
  m_cNodes = GetInt(counts);
  m_cLinks = GetInt(counts + 4);
  m_nRouteBytes = GetInt(counts + 8);
  ReadSearchState(*this, p + (old ? 40 : 64));
  const uint8_t *tail = p + (old ? 8384 : 8416);
  m_nHashLinks = GetInt(tail);
  m_iNextHintSearch = GetInt(tail + 4);
  m_iNextCoverSearch = GetInt(tail + 8);
  // The counts are checked before they are used in a size or a loop. The link limit matters to the
  // hash table too, whose entries are 16-bit link numbers.
  if (m_cNodes < 0 || m_cNodes > MAX_NODES || m_cLinks < 0 || m_cLinks > MAX_GRAPH_LINKS || m_nRouteBytes < 0 ||
      m_nHashLinks < 0)
    return fail();

  // Nodes.
  if (file.Left() < kNodeBytes * m_cNodes) return fail();
  // Testing the bytes left before allocating keeps a false count from asking for memory the file
  // cannot fill, and means the Take below cannot fail. The array has exactly m_cNodes entries,
  // unlike that of AllocNodes, so no nodes may be appended to a loaded graph.
  m_pNodeArray = AllocZeroed<CNode>(m_cNodes);
  if (!m_pNodeArray) {
    ALERT(at_aiconsole, "**ERROR**\nCouldn't malloc %d nodes!\n", m_cNodes);
    return fail();
  }
  p = file.Take(kNodeBytes * m_cNodes);
  for (int i = 0; i < m_cNodes; ++i) ReadNode(m_pNodeArray[i], p + kNodeBytes * i);

  // Links.
  const int64_t linkBytes = old ? kLinkBytes16 : kLinkBytes;
  if (old) ALERT(at_aiconsole, "Loading CLink array in GRAPH_VERSION 16 compatibility mode\n");
  if (file.Left() < linkBytes * m_cLinks) return fail();
  m_pLinkPool = AllocZeroed<CLink>(m_cLinks);
  // One byte per link records that the file named an entity. The pointer itself stays null until
  // FSetGraphPointers looks the entity up by its model.
  m_pUnboundLinkEnts = AllocZeroed<uint8_t>(m_cLinks);
  if (!m_pLinkPool || !m_pUnboundLinkEnts) {
    ALERT(at_aiconsole, "**ERROR**\nCouldn't malloc %d link!\n", m_cLinks);
    return fail();
  }
  p = file.Take(linkBytes * m_cLinks);
  for (int i = 0; i < m_cLinks; ++i, p += linkBytes) {
    CLink &link = m_pLinkPool[i];
    link.m_iSrcNode = GetInt(p);
    link.m_iDestNode = GetInt(p + 4);
    // The older layout's link-entity word is dropped: its links carry no entity.
    m_pUnboundLinkEnts[i] = !old && (GetInt(p + 8) != 0 || GetInt(p + 12) != 0);
    const uint8_t *rest = p + (old ? 12 : 16);
    std::memcpy(link.m_szLinkEntModel, rest, 4);
    link.m_afLinkHulls = GetInt(rest + 4);
    link.m_flWeight = GetFloat(rest + 8);
  }

  // Node ordering.
  if (file.Left() < kNodeOrderBytes * m_cNodes) return fail();
  m_pNodeOrder = AllocZeroed<DistInfo>(m_cNodes);
  if (!m_pNodeOrder) {
    ALERT(at_aiconsole, "***ERROR**\nCouldn't malloc %d entries sorting nodes!\n", m_cNodes);
    return fail();
  }
  p = file.Take(kNodeOrderBytes * m_cNodes);
  for (int i = 0; i < m_cNodes; ++i)
    for (int a = 0; a < 3; ++a) m_pNodeOrder[i].m_iSortedBy[a] = GetInt(p + kNodeOrderBytes * i + 4 * a);

  // Route bytes.
  m_fStaticRoutes = 0;
  if (file.Left() < m_nRouteBytes) return fail();
  m_pRouteBytes = AllocZeroed<uint8_t>(m_nRouteBytes);
  if (!m_pRouteBytes) {
    ALERT(at_aiconsole, "***ERROR**\nCouldn't malloc %d route bytes!\n", m_nRouteBytes);
    return fail();
  }
  m_iCheckSerial = 0;
  p = file.Take(m_nRouteBytes);
  std::memcpy(m_pRouteBytes, p, static_cast<size_t>(m_nRouteBytes));
  m_fStaticRoutes = 1;

  // Hash table.
  if (file.Left() < 2 * int64_t{m_nHashLinks}) return fail();
  m_pHashLinks = AllocZeroed<short>(m_nHashLinks);
  if (!m_pHashLinks) {
    ALERT(at_aiconsole, "***ERROR**\nCouldn't malloc %d hash link bytes!\n", m_nHashLinks);
    return fail();
  }
  p = file.Take(2 * int64_t{m_nHashLinks});
  for (int i = 0; i < m_nHashLinks; ++i) m_pHashLinks[i] = GetShort(p + 2 * i);

  // The last gate: the built flag may be set only after this passes.
  if (!GraphIndexesHold(*this, version)) return fail();

  m_fGraphBuilt = 1;
  // Until FSetGraphPointers has run, FSaveGraph turns this graph away.
  m_fLinkEntitiesBound = 0;
  if (file.Left() > 0)
    ALERT(at_aiconsole, "***WARNING***:Node graph was longer than expected by %d bytes.!\n",
          static_cast<int>(file.Left()));
  return 1;
}

// --- saving ------------------------------------------------------------------------------

VT_REPLACEABLE uint8_t *CGraph::BuildGraphFile(int64_t *length) const {
  // The caller frees the returned buffer; when memory runs out the result is null and *length is
  // left alone.
  const bool routes = m_pRouteBytes && m_nRouteBytes > 0;
  const bool hash = m_pHashLinks && m_nHashLinks > 0;
  // This sum must match the writes below byte for byte, as the writer has no limit of its own.
  // With 10 nodes, 20 links and neither routes nor hash table it is 4 + 8432 + 880 + 640 + 160 =
  // 10116.
  const int64_t size = 4 + kHeaderBytes + kNodeBytes * m_cNodes + kLinkBytes * m_cLinks +
                       kNodeOrderBytes * m_cNodes + (routes ? m_nRouteBytes : 0) +
                       (hash ? 2 * int64_t{m_nHashLinks} : 0);
  auto *bytes = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
  if (!bytes) return nullptr;
  CFileWriter out(bytes);

  out.Int(GRAPH_VERSION);
  // Header image; array addresses and padding are written as zero.
  out.Int(m_fGraphBuilt);
  out.Int(m_fLinkEntitiesBound);
  out.Int(m_fStaticRoutes);
  out.Zeros(4 + 3 * 8);
  out.Int(m_cNodes);
  out.Int(m_cLinks);
  out.Int(m_nRouteBytes);
  out.Zeros(4 + 8);
  WriteSearchState(*this, out);
  out.Zeros(4 + 8);
  out.Int(m_nHashLinks);
  out.Int(m_iNextHintSearch);
  out.Int(m_iNextCoverSearch);
  out.Zeros(4);

  for (int i = 0; i < m_cNodes; ++i) WriteNode(m_pNodeArray[i], out);
  for (int i = 0; i < m_cLinks; ++i) {
    const CLink &link = m_pLinkPool[i];
    out.Int(link.m_iSrcNode);
    out.Int(link.m_iDestNode);
    // A link counts as having an entity when it is bound or still carries its mark from a load.
    // Only 1 or 0 is written in place of the address, and the loader tests just for non-zero.
    const bool hasEntity = link.m_pLinkEnt || (m_pUnboundLinkEnts && m_pUnboundLinkEnts[i]);
    out.Int(hasEntity ? 1 : 0);
    out.Int(0);
    out.Bytes(link.m_szLinkEntModel, 4);
    out.Int(link.m_afLinkHulls);
    out.Float(link.m_flWeight);
    out.Zeros(4);
  }
  for (int i = 0; i < m_cNodes; ++i) {
    for (int a = 0; a < 3; ++a) out.Int(m_pNodeOrder[i].m_iSortedBy[a]);
    out.Int(0);  // search scratch
  }
  if (routes) out.Bytes(m_pRouteBytes, static_cast<size_t>(m_nRouteBytes));
  if (hash)
    for (int i = 0; i < m_nHashLinks; ++i) out.Short(m_pHashLinks[i]);
  *length = static_cast<int64_t>(out.Written());
  return bytes;
}

// Both flags must be set first, as BuildNodeGraph does before it calls this. Opening the file
// empties an existing one, so a failure from there on loses the previous graph file as well.
int CGraph::FSaveGraph(const char *map) {
  if (!m_fGraphBuilt || !m_fLinkEntitiesBound) {
    ALERT(at_aiconsole, "Graph not ready!\n");
    return 0;
  }
  char path[PATH_BYTES];
  if (!GameGraphPath(path, map, ".nod")) {
    ALERT(at_aiconsole, "Couldn't Create: %s\n", map ? map : "");
    return 0;
  }
  FILE *file = std::fopen(path, "wb");
  if (!file) {
    ALERT(at_aiconsole, "Couldn't Create: %s\n", path);
    return 0;
  }
  ALERT(at_aiconsole, "Created: %s\n", path);

  int64_t length = 0;
  uint8_t *bytes = BuildGraphFile(&length);
  bool written = bytes && std::fwrite(bytes, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
  std::free(bytes);
  // Closing can fail when the last buffered bytes do not reach the disk, so its result counts. It
  // stands first in the expression so that the file is closed even after a failed write.
  written = (std::fclose(file) == 0) && written;
  if (!written) {
    // A partial file would pass for a current one at the next start.
    std::remove(path);
    ALERT(at_aiconsole, "Couldn't Create: %s\n", path);
    return 0;
  }
  return 1;
}

// The caller owns the open file and closes it. BuildNodeGraph gives up the whole build when this
// returns null.
FILE *CGraphReport::Open(const char *map) {
  char path[PATH_BYTES];
  if (!GameGraphPath(path, map, ".nrp")) {
    ALERT(at_aiconsole, "Couldn't create %s!\n", map ? map : "");
    return nullptr;
  }
  FILE *file = std::fopen(path, "w+");
  if (!file) ALERT(at_aiconsole, "Couldn't create %s!\n", path);
  return file;
}

// --- link entities ---------------------------------------------------------------------------

// The engine's search finds the entity of a link's brush model.
VT_REPLACEABLE edict_t *GraphLinkEntity(const char *model) {
  return g_engfuncs.find_entity_by_string(nullptr, "model", model);
}

// Returns 1 even when some entities are not found; those links stay in the graph without one.
// Links with neither a pointer nor a mark are skipped.
int CGraph::FSetGraphPointers() {
  for (int i = 0; i < m_cLinks; ++i) {
    CLink &link = m_pLinkPool[i];
    const bool named = link.m_pLinkEnt || (m_pUnboundLinkEnts && m_pUnboundLinkEnts[i]);
    if (!named) continue;
    // The stored name has no terminator when all four characters are used, as in "*123", so it is
    // copied into five bytes before the search.
    char model[5];
    std::memcpy(model, link.m_szLinkEntModel, 4);
    model[4] = '\0';
    edict_t *e = GraphLinkEntity(model);
    // Offset 0 is the world entity, which stands for no match and must not be bound to a link.
    if (e && OFFSET(e) != 0) {
      link.m_pLinkEnt = VARS(e);
      link.m_pLinkEnt->flags |= FL_GRAPHED;
    } else {
      ALERT(at_aiconsole, "**Could not find model %s\n", model);
      link.m_pLinkEnt = nullptr;
    }
  }
  // The marks have done their work once the pointers are set. With them gone, a later call looks
  // up only the links that still hold an entity.
  std::free(m_pUnboundLinkEnts);
  m_pUnboundLinkEnts = nullptr;
  m_fLinkEntitiesBound = 1;
  return 1;
}

void CGraph::ClearLinkEntity(const entvars_t *pev) {
  if (!m_pLinkPool) return;
  // The loop runs to the end because several links can pass through the same entity. A cleared
  // link keeps its nodes, hulls and weight.
  for (int i = 0; i < m_cLinks; ++i)
    if (m_pLinkPool[i].m_pLinkEnt == pev) m_pLinkPool[i].m_pLinkEnt = nullptr;
}
