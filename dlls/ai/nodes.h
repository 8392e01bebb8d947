#pragma once
// The node graph: the nodes the level designer placed, the links between them
// that hulls of each size can walk or fly, the compressed routing tables and
// the look-ups (link hash, region orders, nearest-node cache) that make route
// queries cheap at run time. One graph, WorldGraph, serves the whole library.

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "cbase.h"

// The corpse ring's next entity (traces of the graph pass through it).
extern edict_t *g_pBodyQueueHead;

enum {
  MAX_NODES = 1024,             // node capacity while building
  MAX_NODE_INITIAL_LINKS = 128  // link slots per node while linking
};
// The most links a graph may have: the hash table holds link numbers as 16-bit values.
enum { MAX_GRAPH_LINKS = 32767 };
enum { GRAPH_VERSION = 160, GRAPH_VERSION_16 = 16 };

enum { NODE_SMALL_HULL = 0, NODE_HUMAN_HULL = 1, NODE_LARGE_HULL = 2, NODE_FLY_HULL = 3, MAX_NODE_HULLS = 4 };
enum { LINK_HULL_SMALL = 1, LINK_HULL_HUMAN = 2, LINK_HULL_LARGE = 4, LINK_HULL_FLY = 8 };
enum { NODE_TYPE_LAND = 1, NODE_TYPE_AIR = 2, NODE_TYPE_WATER = 4 };

// Capability bits of a monster that change its routes: anyone with one of
// them gets the routes of capability class 1.
enum {
  bits_NODE_CAP_ROUTE_CLASS = 0x340,
  bits_NODE_CAP_OPEN_DOORS = 0x200  // may open doors that open only by use
};
enum { NODE_ROUTE_CLASSES = 2 };

// How far a route found from the static tables may run before the caller asks again.
enum { MAX_STATIC_PATH = 10 };

// Door spawn flags the link test reads.
enum {
  SF_NODE_DOOR_STAYS_OPEN = 0x20,  // does not close again by itself
  SF_NODE_DOOR_USE_ONLY = 0x100,   // opens only when used
  SF_NODE_DOOR_NOT_NOW = 0x200     // refused to a monster about to walk through
};


class CNode {
 public:
  Vector m_vecOrigin;        // a land node's origin lies on the floor
  Vector m_vecRaisedOrigin;  // where sight lines and fly tests start (8 above the floor on land)
  uint8_t m_Region[3];       // region number of the origin on x, y, z
  int m_afNodeType;
  int m_cNodeLinks;
  int m_iFirstLink;          // a node's links are contiguous in the link pool
  int m_iRouteStart[MAX_NODE_HULLS][NODE_ROUTE_CLASSES];  // offsets of its route rows
  float m_flPathCost;        // scratch of the shortest-path search
  int m_iPrevNode;           // scratch of the shortest-path search
  short m_sHintType;
  short m_sHintActivity;
  float m_flHintYaw;
};

class CLink {
 public:
  int m_iSrcNode;
  int m_iDestNode;
  entvars_t *m_pLinkEnt;     // the brush entity the link passes through, or none
  char m_szLinkEntModel[4];  // the first 4 characters of its model name, not terminated when all are used
  int m_afLinkHulls;         // LINK_HULL_ bits: which hull classes may walk or fly this link
  float m_flWeight;          // horizontal distance between the two nodes
};

struct DistInfo {
  int m_iSortedBy[3];  // at position k: the node standing k-th in each axis's order
  int m_iCheckSerial;  // scratch of the nearest-node search
};

struct NearestCacheEntry {
  Vector m_vecQuery;
  short m_iNode;  // -1 for none
};

// An entry that holds no node: its query is not a number, so no query
// equals it.
inline NearestCacheEntry NoNearestNode() { return {Vector(NAN, NAN, NAN), -1}; }

struct NodeQueueEntry {
  int id;
  float priority;
};

// A binary min-heap of at most 100 (id, priority) entries.
class CQueuePriority {
 public:
  enum { MAX_SIZE = 100 };
  bool Empty() const { return m_cSize == 0; }
  bool Full() const { return m_cSize >= MAX_SIZE; }
  int Size() const { return m_cSize; }
  void Insert(int id, float priority);
  int Remove(float &priority);  // the caller never removes from an empty queue
  void Heap_SiftUp();
  void Heap_SiftDown(int index);

 private:
  int m_cSize = 0;
  NodeQueueEntry m_heap[MAX_SIZE];
};

// A ring of at most 100 (id, priority) entries, first in first out.
class CQueue {
 public:
  enum { MAX_SIZE = 100 };
  bool Empty() const { return m_cSize == 0; }
  bool Full() const { return m_cSize >= MAX_SIZE; }
  int Size() const { return m_cSize; }
  void Insert(int id, float priority);
  int Remove(float &priority);  // the caller never removes from an empty queue

 private:
  int m_cSize = 0;
  int m_head = 0;
  int m_tail = -1;
  NodeQueueEntry m_queue[MAX_SIZE];
};

// A stack of at most 100 ints.
class CStack {
 public:
  enum { MAX_SIZE = 100 };
  bool Empty() const { return m_level == 0; }
  int Size() const { return m_level; }
  void Push(int value);
  int Pop();  // -1 when empty
  int Top() const { return m_level > 0 ? m_stack[m_level - 1] : -1; }
  void CopyToArray(int *out) const;  // bottom first

 private:
  int m_level = 0;
  int m_stack[MAX_SIZE];
};

class CGraph {
 public:
  enum NODEQUERY { NODEQUERY_NOW = 0, NODEQUERY_PLAN = 1 };
  enum { NEAREST_CACHE_SIZE = 128, HASH_STEPS = 16, REGIONS = 256 };

  int m_fGraphBuilt;          // nodes and links are present
  int m_fLinkEntitiesBound;   // the link entities are looked up in the running map
  int m_fStaticRoutes;        // routes come from the route rows
  CNode *m_pNodeArray;
  CLink *m_pLinkPool;
  uint8_t *m_pRouteBytes;
  int m_cNodes;
  int m_cLinks;
  int m_nRouteBytes;
  DistInfo *m_pNodeOrder;
  // Per axis and region: the first and last position of the axis's order whose
  // node lies in the region (a region without nodes: start above end).
  int m_RegionStart[3][REGIONS];
  int m_RegionEnd[3][REGIONS];

  // State of the nearest-node search, rewritten by every search.
  float m_flBestDist;
  int m_iBestNode;
  int m_iWindowLow[3];
  int m_iWindowHigh[3];
  int m_iSphereLow[3];
  int m_iSphereHigh[3];
  int m_iCheckSerial;
  Vector m_vecRegionMin;  // bounding box of all node origins
  Vector m_vecRegionMax;
  NearestCacheEntry m_NearestCache[NEAREST_CACHE_SIZE];

  int m_iHashSteps[HASH_STEPS];
  short *m_pHashLinks;  // link numbers, -1 for an empty slot
  int m_nHashLinks;

  int m_iNextHintSearch;   // round-robin starts of the hint and cover searches
  int m_iNextCoverSearch;

  // Links of a graph read from a file that name a link entity still to be
  // looked up in the running map (one byte per link; null once bound).
  uint8_t *m_pUnboundLinkEnts;

  // --- the graph and its file ---
  void InitGraph();
  int AllocNodes();
  int CheckNODFile(const char *map);
  int FLoadGraph(const char *map);
  // The loading steps on a file's bytes, as FLoadGraph runs them.
  int FLoadGraphBytes(const uint8_t *data, int64_t length);
  int FSaveGraph(const char *map);
  int FSetGraphPointers();
  // The file's bytes for this graph; the caller frees them. Null when the
  // buffer cannot be had.
  uint8_t *BuildGraphFile(int64_t *length) const;
  // The 32-bit layout's conversions between host order and the file's
  // little-endian order, in place (the PowerPC library's): the counts, region
  // tables and bounds, hash count and steps of the graph itself, and each
  // record of the node, link, node order and hash arrays. Each array's count
  // is read from the graph, so the graph is in host order when they run.
  void ByteswapGraph();
  void ByteswapNodes();
  void ByteswapLinks();
  void ByteswapDistInfo();
  void ByteswapHashLinks();

  // --- building steps on collected nodes and links ---
  // Links every pair of nodes of one type that see each other into pool
  // (m_cNodes x MAX_NODE_INITIAL_LINKS records); the number of links, 0 on
  // failure with the node that failed in badNode.
  int LinkVisibleNodes(CLink *pool, FILE *report, int *badNode);
  // Drops links that run on behind a nearer linked node in the same
  // direction; the number dropped.
  int RejectInlineLinks(CLink *pool, FILE *report);
  // Renumbers the nodes so that linked nodes get nearby numbers.
  void SortNodes();
  void HashChoosePrimes(int tableSize);
  void HashInsert(int srcNode, int destNode, int link);
  void BuildLinkLookups();
  void BuildRegionTables();
  // Empties the nearest-node cache: no query matches a cleared entry, not
  // even one at the origin.
  void ClearNearestCache();
  void ComputeStaticRoutingTables();
  // Encodes one route row (the next node towards each destination) from
  // source; answers its length in bytes (never more than 2 per destination).
  int CompressRoute(const short *next, int source, uint8_t *out) const;

  // --- route queries ---
  int IsReady(ALERT_TYPE level = at_aiconsole) const;
  int HullIndex(const CBaseEntity *entity) const;
  int NodeType(const CBaseEntity *entity) const;
  static int RequiredLinkHulls(int hull);
  static int CapabilityClass(int capabilities) { return (capabilities & bits_NODE_CAP_ROUTE_CLASS) ? 1 : 0; }
  int FindNearestNode(const Vector &point, CBaseEntity *entity);
  int FindNearestNode(const Vector &point, int nodeTypes);
  void CheckNode(const Vector &point, int node);
  // Writes the nodes from start to destination into path and answers their
  // number; 0 for no path. At most `capacity` nodes are written (0: the
  // graph's PathCapacity()), the first ones of a longer path, as the static
  // routes never give more than MAX_STATIC_PATH; a start equal to the
  // destination writes it twice. A capacity below 2 finds no path.
  int FindShortestPath(int *path, int start, int destination, int hull, int capabilities, int capacity = 0);
  int PathCapacity() const { return m_cNodes > MAX_STATIC_PATH ? m_cNodes : MAX_STATIC_PATH; }
  int NextNodeInRoute(int current, int destination, int hull, int capabilityClass) const;
  float PathLength(int start, int destination, int hull, int capabilities);
  int HashSearch(int srcNode, int destNode, int &link) const;
  int HandleLinkEnt(int node, entvars_t *linkEnt, int capabilities, NODEQUERY query);
  entvars_t *LinkEntForLink(CLink *link, CNode *node);
  void ShowNodeConnections(int node);
  // A line of particles from one node to another, for everyone to see.
  void ShowLine(int from, int to) const;
  void TestRoutingTables();
  // Links through an entity that is going away forget it.
  void ClearLinkEntity(const entvars_t *pev);

  // The graph's own records; the caller keeps the index inside the arrays.
  CNode &Node(int i) { return m_pNodeArray[i]; }
  CLink &Link(int i) { return m_pLinkPool[i]; }

 private:
  int RegionOf(int axis, float coordinate) const;
  int FindDynamicPath(int *path, int start, int destination, int hull, int capabilities, int capacity);
  // The live search from `start` over the links the hull fits, cheapest
  // first, leaving each reached node's cost and predecessor in its scratch
  // fields; it stops when `destination` is taken from the queue (-1: never).
  // A node's predecessor is settled when the node is first taken, so a search
  // that goes on past a destination leaves the same path to it.
  void SearchRoutes(int start, int hull, int capabilities, int destination);
  // The path to `destination` that the last search left, as FindShortestPath
  // writes it.
  int SearchedPath(int *path, int start, int destination, int capacity) const;
};

extern CGraph WorldGraph;

// The text report a rebuild writes beside the graph file, section by section
// as the build goes. Every writer does nothing without a file, so a build
// whose report could not be opened goes on without one.
class CGraphReport {
 public:
  explicit CGraphReport(FILE *file) : m_pFile(file) {}
  // Makes the graph folders and opens "<game folder>/maps/graphs/<map>.nrp"
  // afresh; null (with an alert) when it cannot be created.
  static FILE *Open(const char *map);

  // The head and the listing of the nodes as the map placed them.
  void Head(const char *map, const CNode *nodes, int count);

  // Links between nodes that see each other.
  void InitialConnectionsBegin();
  void InitialNode(int node);
  void InitialLink(int destNode, const entvars_t *entity);  // entity: the one the link passes through, or null
  void NoInitialLinks();
  void InitialNodeEnd();
  void InitialTotals(int totalLinks, int mostLinks);
  void InitialOverflow(int node);  // ends the report

  // Links no hull could walk.
  void WalkRejectionBegin();
  void WalkNode(int node);
  void WalkFailed(int hull, int distance);
  void WalkUnreachable(int destNode);
  void WalkRejectionEnd();

  // Links that run on behind a nearer node in the same direction.
  void InlineRejectionBegin();
  void InlineNode(int node);
  void InlineRejected(int destNode, int nearerNode, float dot);
  void InlineNodeEnd();

  // Links without a link back (looked up in the graph's link hash), then the pool's totals.
  void Pairings(const CGraph &graph);
  void Totals(int links);

 private:
  void Dashes(int count);
  FILE *m_pFile;
};

// Shows the routes from nearby nodes to the nearest node of the viewer's
// position as beams, for level designers.
class CNodeViewer : public CBaseEntity {
 public:
  void Spawn() override;
  VT_EXPORT void DrawThink();
  void FindNodeConnections(int node);
  void AddNode(int from, int to);

  enum { MAX_PAIRS = 128 };
  int m_iBaseNode;
  int m_iDraw;
  int m_nVisited;
  int m_aFrom[MAX_PAIRS];
  int m_aTo[MAX_PAIRS];
  int m_iHull;
  int m_afNodeType;
  Vector m_vecColor;
};

// Whether a loaded graph names nothing outside its own arrays (for `version`
// 16 the hints are made sane instead); a graph that fails is not used.
bool GraphIndexesHold(CGraph &g, int version);
