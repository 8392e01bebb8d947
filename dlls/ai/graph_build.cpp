// The look-up structures a finished set of nodes and links gets before it is
// saved: the link hash, the region orders of the nearest-node search and the
// compressed static routing tables.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "nodes.h"
#include "util.h"

namespace {

// 1, every prime from 2 to 1039, then 0.
constexpr int kPrimeCount = 177;
constexpr std::array<int, kPrimeCount> MakePrimes() {
  std::array<int, kPrimeCount> primes{};
  int n = 0;
  primes[n++] = 1;
  for (int candidate = 2; candidate <= 1039; ++candidate) {
    bool prime = true;
    for (int d = 2; d * d <= candidate && prime; ++d) prime = candidate % d != 0;
    if (prime) primes[n++] = candidate;
  }
  primes[n++] = 0;
  return primes;
}
constexpr std::array<int, kPrimeCount> Primes = MakePrimes();

// A node and its region key on one axis's order.
struct SortedNode {
  int node;
  int key;
};
static_assert(Primes[kPrimeCount - 2] == 1039 && Primes[kPrimeCount - 1] == 0);

}  // namespace

// --- link hash ------------------------------------------------------------------------------

void CGraph::HashChoosePrimes(int tableSize) {
  const int largest = std::min(tableSize / 2, 1039);
  const int spacing = largest / HASH_STEPS;
  for (int i = 0; i < HASH_STEPS; ++i) {
    const int target = 1 + i * spacing;
    int lower = -1;
    int upper = -1;
    for (int k = 0; Primes[k] != 0; ++k) {
      if (k > 0 && tableSize % Primes[k] == 0) continue;  // a step must not divide the table
      if (Primes[k] >= target) {
        upper = Primes[k];
        break;
      }
      lower = Primes[k];
    }
    if (upper < 0)
      m_iHashSteps[i] = lower;
    else if (lower < 0 || upper - target < target - lower)
      m_iHashSteps[i] = upper;
    else
      m_iHashSteps[i] = lower;
  }
  for (int i = 0; i < HASH_STEPS; i += 2) m_iHashSteps[i] = tableSize - m_iHashSteps[i];
  for (int n = HASH_STEPS - 1; n > 0; --n) {
    const int r = RANDOM_LONG(0, n);
    std::swap(m_iHashSteps[n], m_iHashSteps[r]);
  }
}

void CGraph::BuildLinkLookups() {
  std::free(m_pHashLinks);
  m_pHashLinks = nullptr;
  m_nHashLinks = m_cLinks * 3 / 2 + 3;
  HashChoosePrimes(m_nHashLinks);
  // Slots hold link numbers as 16-bit values.
  if (m_cLinks <= MAX_GRAPH_LINKS)
    m_pHashLinks = static_cast<short *>(std::malloc(sizeof(short) * static_cast<size_t>(m_nHashLinks)));
  if (!m_pHashLinks) {
    ALERT(at_aiconsole, "Couldn't allocated Link Lookup Table.\n");
    m_nHashLinks = 0;
    return;
  }
  for (int i = 0; i < m_nHashLinks; ++i) m_pHashLinks[i] = -1;
  for (int i = 0; i < m_cLinks; ++i) HashInsert(m_pLinkPool[i].m_iSrcNode, m_pLinkPool[i].m_iDestNode, i);
}

// --- region orders ----------------------------------------------------------------------------

void CGraph::BuildRegionTables() {
  std::free(m_pNodeOrder);
  m_pNodeOrder = static_cast<DistInfo *>(std::calloc(static_cast<size_t>(std::max(m_cNodes, 1)), sizeof(DistInfo)));
  if (!m_pNodeOrder) {
    ALERT(at_aiconsole, "Couldn't allocated node ordering array.\n");
    return;
  }
  m_vecRegionMin = Vector(1e9f, 1e9f, 1e9f);
  m_vecRegionMax = Vector(-1e9f, -1e9f, -1e9f);
  for (int i = 0; i < m_cNodes; ++i)
    for (int a = 0; a < 3; ++a) {
      m_vecRegionMin[a] = std::min(m_vecRegionMin[a], m_pNodeArray[i].m_vecOrigin[a]);
      m_vecRegionMax[a] = std::max(m_vecRegionMax[a], m_pNodeArray[i].m_vecOrigin[a]);
    }
  for (int i = 0; i < m_cNodes; ++i)
    for (int a = 0; a < 3; ++a) m_pNodeArray[i].m_Region[a] = static_cast<uint8_t>(RegionOf(a, m_pNodeArray[i].m_vecOrigin[a]));

  // A type of this file only, so the sort's code stays inside the library.
  SortedNode *order = static_cast<SortedNode *>(std::calloc(static_cast<size_t>(std::max(m_cNodes, 1)), sizeof(SortedNode)));
  if (!order) return;
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < m_cNodes; ++i) {
      const uint8_t *r = m_pNodeArray[i].m_Region;
      order[i] = {i, r[a] << 16 | r[(a + 1) % 3] << 8 | r[(a + 2) % 3]};
    }
    std::stable_sort(order, order + m_cNodes, [](const SortedNode &x, const SortedNode &y) { return x.key < y.key; });
    for (int r = 0; r < REGIONS; ++r) {
      m_RegionStart[a][r] = MAX_NODES;  // above any position: the region is empty
      m_RegionEnd[a][r] = 0;
    }
    for (int at = 0; at < m_cNodes; ++at) {
      m_pNodeOrder[at].m_iSortedBy[a] = order[at].node;
      const int r = m_pNodeArray[order[at].node].m_Region[a];
      m_RegionStart[a][r] = std::min(m_RegionStart[a][r], at);
      m_RegionEnd[a][r] = std::max(m_RegionEnd[a][r], at);
    }
  }
  std::free(order);
  ClearNearestCache();
  // The search's scratch starts afresh with its tables: a graph built on a
  // later level, and the file saved from it, carries nothing of the searches
  // made on the level before.
  m_flBestDist = 0;
  m_iBestNode = 0;
  for (int a = 0; a < 3; ++a) m_iWindowLow[a] = m_iWindowHigh[a] = m_iSphereLow[a] = m_iSphereHigh[a] = 0;
  m_iCheckSerial = 0;
}

// --- static routes ----------------------------------------------------------------------------

namespace {

// The offset byte of a repeat run; 0 (the source itself, read as "no route")
// when no signed byte reaches the node.
uint8_t RouteOffset(int next, int source, int nodes) {
  const int o = next - source;
  for (int candidate : {o, o + nodes, o - nodes})
    if (candidate >= -128 && candidate <= 127) return static_cast<uint8_t>(static_cast<int8_t>(candidate));
  ALERT(at_aiconsole, "Nodes need sorting (%d,%d)!\n", next, source);
  return 0;
}

}  // namespace

int CGraph::CompressRoute(const short *next, int source, uint8_t *out) const {
  int written = 0;
  int repeat = 0;  // pending run of one shared next node
  int self = 0;    // pending run of destinations reached directly
  int previous = -1;
  auto flushRepeat = [&]() {
    out[written++] = static_cast<uint8_t>(repeat - 1);
    out[written++] = RouteOffset(previous, source, m_cNodes);
    repeat = 0;
  };
  auto flushSelf = [&]() {
    out[written++] = static_cast<uint8_t>(256 - self);
    self = 0;
  };
  for (int m = 0; m < m_cNodes; ++m) {
    const int x = next[m];
    const bool selfEntry = x == m && self < 128;
    if (repeat == 0 && self == 0) {
      (selfEntry ? self : repeat) = 1;
    } else if (repeat == 0) {
      if (selfEntry) {
        ++self;
      } else if (self == 1 && x == previous) {
        self = 0;
        repeat = 2;
      } else {
        flushSelf();
        repeat = 1;
      }
    } else if (x == previous && repeat <= 126) {
      ++repeat;
    } else {
      flushRepeat();
      (selfEntry ? self : repeat) = 1;
    }
    previous = x;
  }
  if (repeat) flushRepeat();
  if (self) flushSelf();
  return written;
}

namespace {

// The working tables of one routing computation, freed whichever way it ends.
struct RoutingScratch {
  RoutingScratch(size_t nodes, size_t pathCapacity)
      : next(static_cast<short *>(std::malloc(sizeof(short) * nodes * nodes))),
        path(static_cast<int *>(std::malloc(sizeof(int) * pathCapacity))),
        row(static_cast<uint8_t *>(std::malloc(2 * nodes))),
        capacity(2 * nodes),
        routes(static_cast<uint8_t *>(std::malloc(capacity))) {}
  ~RoutingScratch() {
    std::free(next);
    std::free(path);
    std::free(row);
    std::free(routes);
  }
  bool Ready() const { return next && path && row && routes; }
  // Room for `more` route bytes after the `used` ones.
  bool Reserve(size_t used, size_t more) {
    while (used + more > capacity) {
      uint8_t *grown = static_cast<uint8_t *>(std::realloc(routes, 2 * capacity));
      if (!grown) return false;
      routes = grown;
      capacity *= 2;
    }
    return true;
  }
  short *next;
  int *path;
  uint8_t *row;
  size_t capacity;
  uint8_t *routes;
};

}  // namespace

void CGraph::ComputeStaticRoutingTables() {
  const int n = m_cNodes;
  const size_t cells = static_cast<size_t>(std::max(n, 1));
  RoutingScratch scratch(cells, static_cast<size_t>(PathCapacity()));
  if (!scratch.Ready()) {
    ALERT(at_aiconsole, "Couldn't allocate the routing tables.\n");
    return;
  }
  short *next = scratch.next;
  int *path = scratch.path;
  // The searches below stand for the live ones FindShortestPath would run.
  const bool searchOnce = m_fGraphBuilt && m_fLinkEntitiesBound && !m_fStaticRoutes;

  size_t used = 0;
  for (int hull = 0; hull < MAX_NODE_HULLS; ++hull)
    for (int capabilityClass = 0; capabilityClass < NODE_ROUTE_CLASSES; ++capabilityClass) {
      const int capabilities = capabilityClass ? bits_NODE_CAP_ROUTE_CLASS : 0;
      std::fill(next, next + cells * cells, static_cast<short>(-1));
      for (int s = 0; s < n; ++s) {
        // One search from each node serves every destination still unknown:
        // it finds the very paths a search stopping at each of them would.
        bool searched = false;
        for (int d = n - 1; d >= 0; --d) {
          if (next[s * n + d] != -1) continue;
          int count;
          if (s == d || !searchOnce) {
            count = FindShortestPath(path, s, d, hull, capabilities);
          } else {
            if (!searched) SearchRoutes(s, hull, capabilities, -1);
            searched = true;
            count = SearchedPath(path, s, d, PathCapacity());
          }
          if (count < 2) {
            next[s * n + d] = static_cast<short>(s);
            next[d * n + s] = static_cast<short>(d);
            continue;
          }
          for (int i = 0; i + 1 < count; ++i)
            for (int t = i + 1; t < count; ++t) next[path[i] * n + path[t]] = static_cast<short>(path[i + 1]);
        }
      }
      for (int s = 0; s < n; ++s) {
        const size_t length = static_cast<size_t>(CompressRoute(next + s * n, s, scratch.row));
        const void *found = used ? memmem(scratch.routes, used, scratch.row, length) : nullptr;
        if (found) {
          m_pNodeArray[s].m_iRouteStart[hull][capabilityClass] =
              static_cast<int>(static_cast<const uint8_t *>(found) - scratch.routes);
          continue;
        }
        if (!scratch.Reserve(used, length)) {
          ALERT(at_aiconsole, "Couldn't allocate the routing tables.\n");
          return;
        }
        std::memcpy(scratch.routes + used, scratch.row, length);
        m_pNodeArray[s].m_iRouteStart[hull][capabilityClass] = static_cast<int>(used);
        used += length;
      }
    }

  std::free(m_pRouteBytes);
  m_pRouteBytes = scratch.routes;
  scratch.routes = nullptr;
  m_nRouteBytes = static_cast<int>(used);
  ALERT(at_aiconsole, "Size of Routes = %d\n", m_nRouteBytes);
  m_fStaticRoutes = 1;
}
