#pragma once
// The entities that build a map's node graph when it has no current graph
// file: the nodes the level designer placed, and the test hull that links
// them by walking hulls of each size between them.

#include "basemonster.h"
#include "nodes.h"

// Set while the graph is built: entity dispatch delivers no touches then.
extern int gTouchDisabled;

class CNodeEnt : public CBaseEntity {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int ObjectCaps() override { return 0; }

  short m_sHintType;
  short m_sHintActivity;
};

// The steps the test hull has walked from one node, shared by its links (see
// graph_builder.cpp).
class CWalkTrails;

class CTestHull : public CBaseMonster {
 public:
  void Spawn() override;
  int ObjectCaps() override { return 0; }
  VT_EXPORT void DropDelay();
  VT_EXPORT void CallBuildNodeGraph();
  VT_EXPORT void ShowBadNode();
  void BuildNodeGraph();
  // Shows the way from node 0 to node 19 for the smallest hull: a check of
  // the routes a builder can run by hand.
  void PathFind();

 private:
  // Walks the hull as it is sized (walking hull `hull`) from node `from` to
  // node `to`; false when it is refused or ends too far from the
  // destination, with the distance covered. The full steps come from the
  // trails of the walks from the same node in the same direction when they
  // went that far.
  bool WalkLink(const CNode &from, const CNode &to, int hull, CWalkTrails &trails, int *covered);
  bool FlyLink(const CNode &from, const CNode &to);
  void WalkTests(CLink *pool, CGraphReport &report, int *totalLinks);
};
