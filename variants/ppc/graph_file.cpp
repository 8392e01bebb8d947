// vt_ppc's node graph file: version 16, the record layout of a 32-bit build,
// every number of it little-endian on disk except the search scratch, the
// nearest-node cache and the search resume positions, which stay in the
// order of the host that wrote them. Fields are written and read in host
// order one by one, and the conversions run in place on the graph itself
// before and after (on a little-endian host there is nothing to convert).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nodes.h"
#include "util.h"

namespace {

// Known at compile time, so on a little-endian host each conversion guarded by it drops out, yet
// its code is still compiled and type-checked there.
constexpr bool kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
// These are sizes on disk, not sizeof of the structures, whose pointers are wider on a 64-bit
// host. Each must equal what the matching write and read steps add up to, since nothing checks
// them against each other.
constexpr int64_t kImageBytes = 8396;
// Two origins take 24 bytes, the regions with their pad 4, type and link numbers 12, the route
// starts 32, cost and previous node 8, the two hint shorts 4 and the yaw 4: 88.
constexpr int64_t kNodeBytes = 88;
// Six fields of 4 bytes each, the entity mark and the model name among them.
constexpr int64_t kLinkBytes = 24;
constexpr int64_t kOrderBytes = 16;

// Reversing twice gives the value back, which is what lets the graph be converted, written and
// restored. A 32-bit 16 goes from 00 00 00 10 to 10 00 00 00.
template <class T>
void Reverse(T &value) {
  // Single bytes need no reversal, and an 8-byte field has no place in this layout, so either one
  // stops the build here.
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
}
// A vector is reversed component by component; reversing it whole would also swap x with z.
void Reverse(Vector &v) {
  Reverse(v.x);
  Reverse(v.y);
  Reverse(v.z);
}

// Host-order fields into a buffer sized beforehand.
class CHostWriter {
 public:
  // There is no bounds check in the writer: the buffer must already hold everything that will be
  // put into it.
  explicit CHostWriter(uint8_t *out) : m_out(out) {}
  template <class T>
  void Put(const T &value) {
    // The value arrives by reference and is copied as raw bytes, so a float whose bytes are
    // reversed is never handled as a number on the way out.
    std::memcpy(m_out + m_at, &value, sizeof(T));
    m_at += sizeof(T);
  }
  void Put(const Vector &v) {
    Put(v.x);
    Put(v.y);
    Put(v.z);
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

// Host-order fields out of a section of the file.
class CHostReader {
 public:
  explicit CHostReader(const uint8_t *p) : m_p(p) {}
  template <class T>
  void Get(T &value) {
    // The width of the member decides how far the reader moves. Changing a member's type therefore
    // shifts every field read after it.
    std::memcpy(&value, m_p, sizeof(T));
    m_p += sizeof(T);
  }
  void Get(Vector &v) {
    Get(v.x);
    Get(v.y);
    Get(v.z);
  }
  void Skip(size_t n) { m_p += n; }

 private:
  const uint8_t *m_p;
};

// The order of these steps is the file format, and ReadImage has to mirror it step for step. The
// braces in int32_t{...} refuse a narrowing conversion, so a member that grows wider than 32 bits
// fails to compile.
void WriteImage(const CGraph &g, CHostWriter &out) {
  out.Put(int32_t{g.m_fGraphBuilt});
  out.Put(int32_t{g.m_fLinkEntitiesBound});
  out.Put(int32_t{g.m_fStaticRoutes});
  // Three 4-byte pointers stood here in the 32-bit layout. An address means nothing in a file, so
  // zeros keep the place.
  out.Zeros(12);  // node, link and route array references
  out.Put(int32_t{g.m_cNodes});
  out.Put(int32_t{g.m_cLinks});
  out.Put(int32_t{g.m_nRouteBytes});
  out.Zeros(4);  // node order array reference
  for (const auto &axis : g.m_RegionStart)
    for (int start : axis) out.Put(int32_t{start});
  for (const auto &axis : g.m_RegionEnd)
    for (int end : axis) out.Put(int32_t{end});
  out.Put(g.m_flBestDist);
  out.Put(int32_t{g.m_iBestNode});
  for (const int *bounds : {g.m_iWindowLow, g.m_iWindowHigh, g.m_iSphereLow, g.m_iSphereHigh})
    for (int a = 0; a < 3; ++a) out.Put(int32_t{bounds[a]});
  out.Put(int32_t{g.m_iCheckSerial});
  out.Put(g.m_vecRegionMin);
  out.Put(g.m_vecRegionMax);
  for (const NearestCacheEntry &entry : g.m_NearestCache) {
    out.Put(entry.m_vecQuery);
    out.Put(int16_t{entry.m_iNode});
    // Pads the 12-byte query and 2-byte node to a 16-byte entry.
    out.Zeros(2);
  }
  for (int step : g.m_iHashSteps) out.Put(int32_t{step});
  out.Zeros(4);  // hash link array reference
  out.Put(int32_t{g.m_nHashLinks});
  out.Put(int32_t{g.m_iNextHintSearch});
  out.Put(int32_t{g.m_iNextCoverSearch});
}

// The reader is passed by value, so the caller's position does not move. The caller must have made
// sure that the whole image is present, as nothing here checks for the end.
void ReadImage(CGraph &g, CHostReader in) {
  in.Get(g.m_fGraphBuilt);
  in.Get(g.m_fLinkEntitiesBound);
  in.Get(g.m_fStaticRoutes);
  // The graph's own array pointers are left as they are; the loader sets them once it has
  // allocated each array.
  in.Skip(12);
  in.Get(g.m_cNodes);
  in.Get(g.m_cLinks);
  in.Get(g.m_nRouteBytes);
  in.Skip(4);
  for (auto &axis : g.m_RegionStart)
    for (int &start : axis) in.Get(start);
  for (auto &axis : g.m_RegionEnd)
    for (int &end : axis) in.Get(end);
  in.Get(g.m_flBestDist);
  in.Get(g.m_iBestNode);
  for (int *bounds : {g.m_iWindowLow, g.m_iWindowHigh, g.m_iSphereLow, g.m_iSphereHigh})
    for (int a = 0; a < 3; ++a) in.Get(bounds[a]);
  in.Get(g.m_iCheckSerial);
  in.Get(g.m_vecRegionMin);
  in.Get(g.m_vecRegionMax);
  for (NearestCacheEntry &entry : g.m_NearestCache) {
    in.Get(entry.m_vecQuery);
    in.Get(entry.m_iNode);
    in.Skip(2);
  }
  for (int &step : g.m_iHashSteps) in.Get(step);
  in.Skip(4);
  in.Get(g.m_nHashLinks);
  in.Get(g.m_iNextHintSearch);
  in.Get(g.m_iNextCoverSearch);
}

void WriteNode(const CNode &node, CHostWriter &out) {
  out.Put(node.m_vecOrigin);
  out.Put(node.m_vecRaisedOrigin);
  out.Bytes(node.m_Region, 3);
  // Fills the three region bytes up to four, so that the next integer is aligned.
  out.Zeros(1);
  out.Put(int32_t{node.m_afNodeType});
  out.Put(int32_t{node.m_cNodeLinks});
  out.Put(int32_t{node.m_iFirstLink});
  for (const auto &hull : node.m_iRouteStart)
    for (int start : hull) out.Put(int32_t{start});
  out.Put(node.m_flPathCost);
  out.Put(int32_t{node.m_iPrevNode});
  out.Put(int16_t{node.m_sHintType});
  out.Put(int16_t{node.m_sHintActivity});
  out.Put(node.m_flHintYaw);
}

void ReadNode(CNode &node, CHostReader in) {
  in.Get(node.m_vecOrigin);
  in.Get(node.m_vecRaisedOrigin);
  for (uint8_t &region : node.m_Region) in.Get(region);
  in.Skip(1);
  in.Get(node.m_afNodeType);
  in.Get(node.m_cNodeLinks);
  in.Get(node.m_iFirstLink);
  for (auto &hull : node.m_iRouteStart)
    for (int &start : hull) in.Get(start);
  in.Get(node.m_flPathCost);
  in.Get(node.m_iPrevNode);
  in.Get(node.m_sHintType);
  in.Get(node.m_sHintActivity);
  in.Get(node.m_flHintYaw);
}

template <class T>
T *AllocRecords(int64_t count) {
  // An empty array still gets one record, so a null result can only mean that memory ran out. The
  // zeroed memory also leaves fields the file does not carry, such as a link's entity pointer,
  // empty.
  return static_cast<T *>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(T)));
}

}  // namespace

// --- conversions in place -------------------------------------------------------------

void CGraph::ByteswapGraph() {
  // The counts themselves are reversed here, so no loop may run on them until they are back in
  // host order. The three flags at the head of the image are not converted; the loader sets them
  // itself.
  Reverse(m_cNodes);
  Reverse(m_cLinks);
  Reverse(m_nRouteBytes);
  for (int a = 0; a < 3; ++a) {
    for (int r = 0; r < REGIONS; ++r) {
      Reverse(m_RegionStart[a][r]);
      Reverse(m_RegionEnd[a][r]);
    }
    Reverse(m_vecRegionMin[a]);
    Reverse(m_vecRegionMax[a]);
  }
  Reverse(m_nHashLinks);
  for (int &step : m_iHashSteps) Reverse(step);
}

void CGraph::ByteswapNodes() {
  // Needs m_cNodes in host order, so it must not run between the two ByteswapGraph calls of a
  // save.
  for (int i = 0; i < m_cNodes; ++i) {
    CNode &node = m_pNodeArray[i];
    Reverse(node.m_vecOrigin);
    Reverse(node.m_vecRaisedOrigin);
    Reverse(node.m_afNodeType);
    Reverse(node.m_cNodeLinks);
    Reverse(node.m_iFirstLink);
    for (auto &hull : node.m_iRouteStart)
      for (int &start : hull) Reverse(start);
    Reverse(node.m_flPathCost);
    Reverse(node.m_iPrevNode);
    Reverse(node.m_sHintType);
    Reverse(node.m_sHintActivity);
    Reverse(node.m_flHintYaw);
  }
}

void CGraph::ByteswapLinks() {
  for (int i = 0; i < m_cLinks; ++i) {
    CLink &link = m_pLinkPool[i];
    Reverse(link.m_iSrcNode);
    Reverse(link.m_iDestNode);
    Reverse(link.m_afLinkHulls);
    Reverse(link.m_flWeight);
  }
}

void CGraph::ByteswapDistInfo() {
  for (int i = 0; i < m_cNodes; ++i) {
    // The node order array holds one entry per node, hence the node count as its limit.
    for (int &sorted : m_pNodeOrder[i].m_iSortedBy) Reverse(sorted);
    Reverse(m_pNodeOrder[i].m_iCheckSerial);
  }
}

void CGraph::ByteswapHashLinks() {
  for (int i = 0; i < m_nHashLinks; ++i) Reverse(m_pHashLinks[i]);
}

// --- the file --------------------------------------------------------------------------

uint8_t *CGraph::BuildGraphFile(int64_t *length) const {
  // The conversions are undone before this returns: the graph is in host
  // order again, as it was.
  CGraph &g = const_cast<CGraph &>(*this);
  // Both answers and the size are worked out before anything is reversed, while the counts can
  // still be read.
  const bool routes = m_pRouteBytes && m_nRouteBytes > 0;
  const bool hash = m_pHashLinks && m_nHashLinks > 0;
  // With 2 nodes, 1 link and neither routes nor hash links this is 4 + 8396 + 2 * 104 + 24 = 8632
  // bytes.
  const int64_t size = 4 + kImageBytes + (kNodeBytes + kOrderBytes) * m_cNodes + kLinkBytes * m_cLinks +
                       (routes ? m_nRouteBytes : 0) + (hash ? 2 * int64_t{m_nHashLinks} : 0);
  // The caller owns the buffer and releases it with free. On failure the graph has not been
  // touched yet, and length is left unset.
  auto *file = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
  if (!file) return nullptr;
  CHostWriter out(file);
  int32_t version = GRAPH_VERSION_16;
  if (kBigEndian) Reverse(version);
  out.Put(version);

  if (kBigEndian) g.ByteswapGraph();
  WriteImage(g, out);
  // Must come before the node loop, which counts with m_cNodes.
  if (kBigEndian) g.ByteswapGraph();

  if (kBigEndian) g.ByteswapNodes();
  for (int i = 0; i < m_cNodes; ++i) WriteNode(m_pNodeArray[i], out);
  if (kBigEndian) g.ByteswapNodes();

  if (kBigEndian) g.ByteswapLinks();
  for (int i = 0; i < m_cLinks; ++i) {
    const CLink &link = m_pLinkPool[i];
    out.Put(link.m_iSrcNode);
    out.Put(link.m_iDestNode);
    // A link loaded from a file but not yet bound has no entity pointer, only its mark. Testing
    // both keeps the mark when such a graph is saved again.
    const bool hasEntity = link.m_pLinkEnt || (m_pUnboundLinkEnts && m_pUnboundLinkEnts[i]);
    out.Put(int32_t{hasEntity ? 1 : 0});
    out.Bytes(link.m_szLinkEntModel, 4);
    out.Put(link.m_afLinkHulls);
    out.Put(link.m_flWeight);
  }
  if (kBigEndian) g.ByteswapLinks();

  if (kBigEndian) g.ByteswapDistInfo();
  for (int i = 0; i < m_cNodes; ++i) {
    for (int sorted : m_pNodeOrder[i].m_iSortedBy) out.Put(int32_t{sorted});
    out.Put(int32_t{m_pNodeOrder[i].m_iCheckSerial});
  }
  if (kBigEndian) g.ByteswapDistInfo();

  // Single bytes have no byte order, so the routes are copied as they stand.
  if (routes) out.Bytes(m_pRouteBytes, static_cast<size_t>(m_nRouteBytes));
  if (hash) {
    if (kBigEndian) g.ByteswapHashLinks();
    for (int i = 0; i < m_nHashLinks; ++i) out.Put(int16_t{m_pHashLinks[i]});
    if (kBigEndian) g.ByteswapHashLinks();
  }

  *length = static_cast<int64_t>(out.Written());
  return file;
}

int CGraph::FLoadGraphBytes(const uint8_t *data, int64_t length) {
  InitGraph();
  int64_t left = length;
  const uint8_t *next = data;
  // The next `bytes` of the file, or null when the file is shorter.
  auto take = [&](int64_t bytes) -> const uint8_t * {
    // A section of zero bytes succeeds and returns a non-null pointer, so an empty array is not
    // mistaken for a short file.
    if (bytes < 0 || bytes > left) return nullptr;
    const uint8_t *section = next;
    next += bytes;
    left -= bytes;
    return section;
  };
  // Every failed exit passes through here, so a partly read graph is put through InitGraph again
  // before 0 is returned.
  auto fail = [this]() {
    InitGraph();
    return 0;
  };

  const uint8_t *p = take(4);
  if (!p) return fail();
  // Built from single bytes, lowest first, so it reads the same on either kind of host and needs
  // no reversal.
  const int version = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                           uint32_t{p[3]} << 24);
  if (version != GRAPH_VERSION_16) {
    ALERT(at_aiconsole, "**ERROR** Graph version is %d, expected %d\n", version, static_cast<int>(GRAPH_VERSION_16));
    return fail();
  }

  p = take(kImageBytes);
  if (!p) return fail();
  ReadImage(*this, CHostReader(p));
  if (kBigEndian) ByteswapGraph();
  // The counts come from the file and are checked before they size or index anything. Route bytes
  // and hash links have no upper limit here; the length of the file bounds them when their
  // sections are taken.
  if (m_cNodes < 0 || m_cNodes > MAX_NODES || m_cLinks < 0 || m_cLinks > MAX_GRAPH_LINKS || m_nRouteBytes < 0 ||
      m_nHashLinks < 0)
    return fail();

  p = take(kNodeBytes * m_cNodes);
  if (!p) return fail();
  m_pNodeArray = AllocRecords<CNode>(m_cNodes);
  if (!m_pNodeArray) {
    ALERT(at_aiconsole, "**ERROR**\nCouldn't malloc %d nodes!\n", m_cNodes);
    return fail();
  }
  for (int i = 0; i < m_cNodes; ++i) ReadNode(m_pNodeArray[i], CHostReader(p + kNodeBytes * i));
  if (kBigEndian) ByteswapNodes();

  p = take(kLinkBytes * m_cLinks);
  if (!p) return fail();
  m_pLinkPool = AllocRecords<CLink>(m_cLinks);
  m_pUnboundLinkEnts = AllocRecords<uint8_t>(m_cLinks);
  if (!m_pLinkPool || !m_pUnboundLinkEnts) {
    ALERT(at_aiconsole, "**ERROR**\nCouldn't malloc %d link!\n", m_cLinks);
    return fail();
  }
  for (int i = 0; i < m_cLinks; ++i) {
    CHostReader in(p + kLinkBytes * i);
    CLink &link = m_pLinkPool[i];
    in.Get(link.m_iSrcNode);
    in.Get(link.m_iDestNode);
    int32_t entity = 0;
    // The mark is written in host order, which does no harm because it is only compared with zero.
    in.Get(entity);
    // Only whether there was one counts: it is bound again by its model name.
    m_pUnboundLinkEnts[i] = entity != 0;
    in.Get(link.m_szLinkEntModel);
    in.Get(link.m_afLinkHulls);
    in.Get(link.m_flWeight);
  }
  if (kBigEndian) ByteswapLinks();

  p = take(kOrderBytes * m_cNodes);
  if (!p) return fail();
  m_pNodeOrder = AllocRecords<DistInfo>(m_cNodes);
  if (!m_pNodeOrder) {
    ALERT(at_aiconsole, "***ERROR**\nCouldn't malloc %d entries sorting nodes!\n", m_cNodes);
    return fail();
  }
  for (int i = 0; i < m_cNodes; ++i) {
    CHostReader in(p + kOrderBytes * i);
    for (int &sorted : m_pNodeOrder[i].m_iSortedBy) in.Get(sorted);
    in.Get(m_pNodeOrder[i].m_iCheckSerial);
  }
  if (kBigEndian) ByteswapDistInfo();

  // The image brought in the flag as it was saved; it is cleared until the routes are really in
  // memory.
  m_fStaticRoutes = 0;
  p = take(m_nRouteBytes);
  if (!p) return fail();
  m_pRouteBytes = AllocRecords<uint8_t>(m_nRouteBytes);
  if (!m_pRouteBytes) {
    ALERT(at_aiconsole, "***ERROR**\nCouldn't malloc %d route bytes!\n", m_nRouteBytes);
    return fail();
  }
  // The graph's serial is not converted between byte orders while those of the nodes are, so both
  // start again from zero together.
  m_iCheckSerial = 0;
  for (int i = 0; i < m_cNodes; ++i) m_pNodeOrder[i].m_iCheckSerial = 0;
  std::memcpy(m_pRouteBytes, p, static_cast<size_t>(m_nRouteBytes));
  m_fStaticRoutes = 1;

  // Widened before doubling, so a huge count cannot overflow and slip past the length check.
  p = take(2 * int64_t{m_nHashLinks});
  if (!p) return fail();
  m_pHashLinks = AllocRecords<short>(m_nHashLinks);
  if (!m_pHashLinks) {
    ALERT(at_aiconsole, "***ERROR**\nCouldn't malloc %d hash link bytes!\n", m_nHashLinks);
    return fail();
  }
  std::memcpy(m_pHashLinks, p, 2 * static_cast<size_t>(m_nHashLinks));
  if (kBigEndian) ByteswapHashLinks();

  // A file from a host of the other byte order brings its hints reversed;
  // they are made sane, as is everything it names checked.
  if (!GraphIndexesHold(*this, GRAPH_VERSION_16)) return fail();

  // Set last, once all sections are read and the indexes checked, replacing the flags that came
  // with the image.
  m_fGraphBuilt = 1;
  m_fLinkEntitiesBound = 0;
  // Bytes left over only bring a warning; the graph is still accepted.
  if (left > 0)
    ALERT(at_aiconsole, "***WARNING***:Node graph was longer than expected by %d bytes.!\n", static_cast<int>(left));
  return 1;
}
