// Routes of a monster walking over the host's box world: building them
// straight, round an obstacle or through the node graph, simplifying and
// following them, waiting, doors, turning, and the cover and hint searches.
#include "ai_fixture.h"
#include "nodes.h"
#include "support/test_graph.h"

namespace {

// A monster on a wide floor, its graph reset before and after.
class RouteTest : public AiFixture {
 protected:
  // WorldGraph is shared by all tests, so nodes from an earlier one would offer routes where a
  // test expects none. The floor goes in after the base setup, and its top face at z 0 is the
  // height at which the walkers stand.
  void SetUp() override {
    AiFixture::SetUp();
    WorldGraph.InitGraph();
    host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0)});
  }
  void TearDown() override {
    WorldGraph.InitGraph();
    AiFixture::TearDown();
  }

  // The monster counts as standing on the ground and covers 100 units a second at framerate 1. The
  // values are set by hand because no activity is played that would supply them.
  CTestMonster *Walker(const Vector &origin) {
    CTestMonster *m = Monster(origin);
    m->pev->flags |= FL_ONGROUND;
    m->pev->framerate = 1;
    m->m_flGroundSpeed = 100;
    return m;
  }

  void Wall(const Vector &mins, const Vector &maxs) { host.worldBoxes.push_back({mins, maxs}); }

  // Nodes on the floor in a line along +x, linked both ways to their neighbours.
  static void NodeLine(int count, float spacing, const Vector &from = Vector(0, 0, 0)) {
    std::vector<Vector> origins;
    std::vector<TestLink> links;
    for (int i = 0; i < count; ++i) {
      origins.push_back(from + Vector(i * spacing, 0, 0));
      // The condition keeps the last node from linking past the end: three nodes give {0, 1} and
      // {1, 2}, and BothWays then adds the way back.
      if (i + 1 < count) links.push_back({i, i + 1});
    }
    MakeTestGraph(WorldGraph, origins, BothWays(links));
  }

  // Waypoints up to the end marker or the goal.
  int RouteLength(const CBaseMonster *m) const {
    int n = 0;
    while (n < ROUTE_SIZE && m->m_Route[n].iType) {
      // The count goes up before the goal bit is tested, so the goal itself is included and slots
      // behind it are ignored. A full route without a goal gives ROUTE_SIZE.
      if (m->m_Route[n++].iType & WAYPOINT_GOAL) break;
    }
    return n;
  }
};

// A door of a test class: using it starts a two-second move on its own clock.
class CRouteTestDoor : public CBaseEntity {
 public:
  void Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) override {
    ++m_uses;
    // Only the difference counts: 12 - 10 is 2 seconds of travel on the door's own clock, whatever
    // the game time is. At game time 5 the wait must therefore end at 7, not at 12.
    pev->ltime = 10;
    pev->nextthink = 12;
  }
  int m_uses;
};

TEST_F(RouteTest, AClearLineIsOneGoalWaypoint) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  ASSERT_TRUE(m->MoveToLocation(ACT_WALK, 2, Vector(300, 40, 0)));
  EXPECT_EQ(RouteLength(m), 1);
  // The graph is empty here, so the route can come only from the straight check. Plain equality
  // also rules out a detour or node bit.
  EXPECT_EQ(m->m_Route[0].iType, WAYPOINT_LOCATION | WAYPOINT_GOAL);
  EXPECT_EQ(m->m_Route[0].vecLocation, Vector(300, 40, 0));
  EXPECT_EQ(m->m_movementGoal, GOAL_LOCATION);
  EXPECT_EQ(m->pev->origin, Vector(0, 0, 0)) << "the checks walk without moving for good";
}

TEST_F(RouteTest, ABlockedLineIsTriangulatedAndFollowedRoundTheWall) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  Wall(Vector(100, -60, 0), Vector(140, 60, 100));
  // The start value is one the check would not produce, so an untouched distance can be told from
  // a real one.
  float distance = -1;
  EXPECT_EQ(m->CheckLocalMove(m->pev->origin, Vector(300, 0, 0), nullptr, &distance), MOVECHECK_BLOCKED);
  // The walk goes in steps of 16 with a hull reaching 16 ahead. At 80 the front is at 96, still
  // short of the wall at 100; the next step would put it at 112.
  EXPECT_EQ(distance, 80) << "where the step into the wall began";

  ASSERT_TRUE(m->MoveToLocation(ACT_WALK, 2, Vector(300, 0, 0)));
  const int n = RouteLength(m);
  ASSERT_GE(n, 2);
  EXPECT_TRUE(m->m_Route[0].iType & WAYPOINT_DETOUR);
  EXPECT_EQ(m->m_Route[n - 1].iType & WAYPOINT_GOAL, WAYPOINT_GOAL);
  EXPECT_EQ(m->m_Route[n - 1].vecLocation, Vector(300, 0, 0));

  // Arriving completes the task only if it is waiting for movement, and the last check reads that
  // result.
  m->m_iTaskStatus = TS_AWAITING_MOVEMENT;
  // The limit keeps a monster that gets stuck from hanging the test. A hundred thinks of 0.1
  // seconds are 10 seconds, ample at 100 units a second for a target 300 away.
  for (int think = 0; think < 100 && m->m_movementGoal != GOAL_NONE; ++think) m->Move(0.1f);
  EXPECT_EQ(m->m_movementGoal, GOAL_NONE);
  EXPECT_LT((m->pev->origin - Vector(300, 0, 0)).Length2D(), 21) << "went round, never through";
  EXPECT_EQ(m->m_iTaskStatus, TS_COMPLETE);
}

TEST_F(RouteTest, ALedgeTooHighIsLeftToTheGraph) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  Wall(Vector(200, -512, 0), Vector(1024, 512, 100));  // a shelf 100 up
  EXPECT_EQ(m->CheckLocalMove(m->pev->origin, Vector(300, 0, 100), nullptr, nullptr), MOVECHECK_BLOCKED);
  const Vector top(150, 0, 100);  // reachable underneath, but far above the walker
  // The flag lifts the height rule for this one call and is removed again before the same end
  // point is tried on foot.
  m->pev->flags |= FL_FLY;
  EXPECT_EQ(m->CheckLocalMove(m->pev->origin, top, nullptr, nullptr), MOVECHECK_CLEAR) << "flyers go anywhere";
  m->pev->flags &= ~FL_FLY;
  // Nothing stands in the way at x 150, as the shelf starts at 200. The walker gets below the
  // point but stays 100 units under it, and no way round would change that, hence a result of its
  // own.
  EXPECT_EQ(m->CheckLocalMove(m->pev->origin, Vector(150, 0, 100), nullptr, nullptr), MOVECHECK_BLOCKED_NO_DETOUR);

  EXPECT_FALSE(m->MoveToLocation(ACT_WALK, 2, top)) << "no graph to ask";
  NodeLine(2, 150);
  // The node is lifted after the link was made, so the graph claims a way up that the local check
  // refuses. The route must trust the graph here.
  WorldGraph.Node(1).m_vecOrigin = top;
  ASSERT_TRUE(m->MoveToLocation(ACT_WALK, 2, top));
  EXPECT_EQ(m->m_Route[RouteLength(m) - 1].iType & WAYPOINT_GOAL, WAYPOINT_GOAL);
  EXPECT_TRUE(m->m_Route[0].iType & WAYPOINT_NODE);
}

TEST_F(RouteTest, ALongNodePathIsFollowedEightWaypointsAtATime) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  NodeLine(12, 100);
  ASSERT_TRUE(m->MoveToNode(ACT_WALK, 2, Vector(1100, 0, 0)));
  // Twelve nodes do not fit in eight slots. The route holds nodes 0 to 7 and no goal bit, which is
  // how following it later shows that more is to come.
  ASSERT_EQ(RouteLength(m), ROUTE_SIZE);
  for (int i = 0; i < ROUTE_SIZE; ++i) {
    EXPECT_EQ(m->m_Route[i].iType, WAYPOINT_NODE) << i << ": no goal among the first eight";
    EXPECT_EQ(m->m_Route[i].vecLocation, Vector(100.0f * i, 0, 0));
  }
  m->m_iRouteIndex = ROUTE_SIZE - 1;
  UTIL_SetOrigin(m->pev, Vector(700, 0, 0));
  m->AdvanceRoute(0);
  EXPECT_EQ(m->m_iRouteIndex, 0) << "refreshed from the seventh";
  EXPECT_EQ(m->m_Route[0].vecLocation, Vector(700, 0, 0));
  const int n = RouteLength(m);
  // The five nodes from 700 to 1100 are followed by one extra slot for the goal itself, which
  // repeats the position 1100. That slot still held WAYPOINT_NODE from the first filling, which
  // explains the combined type below.
  EXPECT_EQ(n, 6);
  EXPECT_EQ(m->m_Route[n - 1].iType, WAYPOINT_NODE | WAYPOINT_GOAL) << "the goal bit joins what the slot held";
  EXPECT_EQ(m->m_Route[n - 1].vecLocation, Vector(1100, 0, 0));
}

TEST_F(RouteTest, SimplifyCutsClearCornersAndKeepsPathCorners) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  // The entry at 999 lies behind the goal, so it must not be carried into the simplified route.
  const WayPoint route[] = {{Vector(100, 0, 0), WAYPOINT_NODE},
                            {Vector(200, 50, 0), WAYPOINT_NODE},
                            {Vector(300, 0, 0), WAYPOINT_PATH_CORNER},
                            {Vector(400, 0, 0), WAYPOINT_NODE | WAYPOINT_GOAL},
                            {Vector(999, 0, 0), WAYPOINT_NODE}};
  for (int i = 0; i < 5; ++i) m->m_Route[i] = route[i];
  m->m_Route[5].iType = 0;
  m->RouteSimplify(nullptr);
  ASSERT_EQ(RouteLength(m), 2) << "open floor: only the path corner stays before the goal";
  EXPECT_EQ(m->m_Route[0].vecLocation, Vector(300, 0, 0));
  EXPECT_EQ(m->m_Route[1].iType, WAYPOINT_NODE | WAYPOINT_GOAL);

  // A path corner is kept when it stands alone or with just the goal bit; with a detour bit it may
  // be cut like any other waypoint. A node is kept only through WAYPOINT_NO_SIMPLIFY.
  struct Case {
    int type;
    int simplify;
  } const cases[] = {{WAYPOINT_NODE, 1},
                     {WAYPOINT_PATH_CORNER, 0},
                     {WAYPOINT_PATH_CORNER | WAYPOINT_GOAL, 0},
                     {WAYPOINT_NODE | WAYPOINT_NO_SIMPLIFY, 0},
                     {WAYPOINT_PATH_CORNER | WAYPOINT_DETOUR, 1}};
  for (const Case &c : cases) EXPECT_EQ(ShouldSimplify(c.type), c.simplify) << c.type;
}

TEST_F(RouteTest, InsertWaypointShiftsTheRouteAndKeepsTheKind) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  for (int i = 0; i < ROUTE_SIZE; ++i) m->m_Route[i] = {Vector(10.0f * i, 0, 0), WAYPOINT_TO_ENEMY | WAYPOINT_NO_SIMPLIFY};
  m->m_iRouteIndex = 2;
  m->InsertWaypoint(Vector(5, 5, 0), WAYPOINT_DETOUR);
  EXPECT_EQ(m->m_Route[2].vecLocation, Vector(5, 5, 0));
  // The new waypoint takes over where the current one was leading, here WAYPOINT_TO_ENEMY, but not
  // its WAYPOINT_NO_SIMPLIFY bit.
  EXPECT_EQ(m->m_Route[2].iType, WAYPOINT_DETOUR | WAYPOINT_TO_ENEMY);
  EXPECT_EQ(m->m_Route[3].vecLocation, Vector(20, 0, 0));
  // The shift runs over the whole array and not just from the current index, so slot 1 now holds
  // what slot 0 held.
  EXPECT_EQ(m->m_Route[1].vecLocation, Vector(0, 0, 0)) << "waypoints before the current one move too";

  // In the last slot the current waypoint is shifted out; its kind still counts.
  m->m_Route[6].iType = WAYPOINT_LOCATION;
  m->m_Route[7].iType = WAYPOINT_NODE | WAYPOINT_GOAL;
  m->m_iRouteIndex = ROUTE_SIZE - 1;
  m->InsertWaypoint(Vector(6, 6, 0), WAYPOINT_DETOUR);
  EXPECT_EQ(m->m_Route[7].vecLocation, Vector(6, 6, 0));
  EXPECT_EQ(m->m_Route[7].iType, WAYPOINT_DETOUR | WAYPOINT_NODE);
}

TEST_F(RouteTest, AnEndWithinAUnitIsReachedWithoutStepping) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  Wall(Vector(-100, -100, 0), Vector(-16, 100, 100));  // right behind the monster
  for (float d : {0.0f, 0.5f, 1.0f}) {
    EXPECT_EQ(m->CheckLocalMove(m->pev->origin, Vector(d, 0, 0), nullptr, nullptr), MOVECHECK_CLEAR) << d;
  }
  // A full step of 16 leaves 1.5 units, more than the one unit that counts as arrived, so here the
  // walk does take steps.
  EXPECT_EQ(m->CheckLocalMove(m->pev->origin, Vector(17.5f, 0, 0), nullptr, nullptr), MOVECHECK_CLEAR);
}

// The last piece, however short, is walked too: a wall a quarter unit past
// the first full step blocks a move whose last half unit runs into it, and
// only that move.
TEST_F(RouteTest, AWallInTheLastShortPieceBlocksTheMove) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  Wall(Vector(32.25f, -100, 0), Vector(100, 100, 100));
  // After one step of 16 the front of the hull is at 32, a quarter unit short of the wall. An end
  // at 17.5 leaves 1.5 units to walk and runs into it. An end at 16.5 leaves only 0.5, which
  // counts as arrived and is not walked.
  const struct {
    float end;
    int result;
    float blockedAt;  // where the step into the wall began
  } moves[] = {{17.5f, MOVECHECK_BLOCKED, 16}, {16.5f, MOVECHECK_CLEAR, -1}};
  for (const auto &move : moves) {
    float distance = -1;
    EXPECT_EQ(m->CheckLocalMove(m->pev->origin, Vector(move.end, 0, 0), nullptr, &distance), move.result) << move.end;
    // A clear move leaves the distance alone, so the -1 set before the call is expected back.
    EXPECT_EQ(distance, move.blockedAt) << move.end;
    EXPECT_EQ(m->pev->origin, Vector(0, 0, 0));
  }
}

TEST_F(RouteTest, TurningFollowsTheChosenFormula) {
  RegisterGameCvars();
  CTestMonster *m = Walker(Vector(0, 0, 0));
  struct Case {
    const char *fix;
    float frameTime;
    float lastYaw;  // the monster's last turn time, 0 for none
    float turn;
  } const cases[] = {
      {"0", 0.05f, 0, 20},    // speed 40 x frame time x 10
      {"0", 0.1f, 9.0f, 40},  // the time since the last turn does not matter
      {"1", 0.05f, 0, 4},     // a new monster counts one frame: 40 x 0.05 x 2
      {"1", 0.05f, 9.9f, 8},  // 0.1 s since the last turn
      {"1", 0.05f, 5.0f, 20}, // at most 0.25 s
  };
  for (const Case &c : cases) {
    console.set("monsteryawspeedfix", c.fix);
    host.globals().time = 10;
    host.globals().frame_time = c.frameTime;
    m->pev->angles.y = 0;
    // The target is 90 degrees away while the largest turn in the table is 40, so no row is cut
    // short by reaching the ideal yaw.
    m->pev->ideal_yaw = 90;
    m->m_flLastYawTime = c.lastYaw;
    EXPECT_NEAR(m->ChangeYaw(40), c.turn, 1e-3) << c.fix << " " << c.frameTime << " " << c.lastYaw;
    EXPECT_NEAR(m->pev->angles.y, c.turn, 1e-3);
    // Only the time-based formula records when it last turned. With the setting at "0" the field
    // must keep the value the row gave it.
    EXPECT_EQ(m->m_flLastYawTime, c.fix[0] == '1' ? 10.0f : c.lastYaw);
  }
  m->pev->angles.y = 350;
  m->pev->ideal_yaw = 10;
  console.set("monsteryawspeedfix", "0");
  // The frame time is still 0.05 from the last row, so speed 1000 would allow 500 degrees. The
  // turn stops at the ideal yaw after crossing 360, and the angle is stored as 10 and not 370.
  EXPECT_FLOAT_EQ(m->ChangeYaw(1000), 20) << "the short way round";
  EXPECT_FLOAT_EQ(m->pev->angles.y, 10);
}

TEST_F(RouteTest, AMovingBlockerIsWaitedForAStaticOneFailsTheMove) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  CBaseEntity *crate = Make<CBaseEntity>("func_crate");
  crate->pev->solid = SOLID_BBOX;
  UTIL_SetSize(crate->pev, Vector(-8, -200, 0), Vector(8, 200, 100));
  UTIL_SetOrigin(crate->pev, Vector(60, 0, 0));
  // The velocity is what makes the crate count as moving. It is not advanced during the test, so
  // the path stays blocked and only the decision to wait is tested.
  crate->pev->velocity = Vector(0, 10, 0);
  host.globals().time = 20;
  m->m_vecMoveGoal = Vector(300, 0, 0);
  m->m_movementGoal = GOAL_LOCATION;
  m->m_moveWaitTime = 2;
  // The route is written by hand, as MoveToLocation would meet the crate while building it and
  // choose another way.
  m->m_Route[0] = {Vector(300, 0, 0), WAYPOINT_LOCATION | WAYPOINT_GOAL};
  m->m_Route[1].iType = 0;
  m->Move(0.1f);
  EXPECT_FLOAT_EQ(m->m_flMoveWaitFinished, 22) << "waits for the moving crate";
  EXPECT_FALSE(m->HasConditions(COND_TASK_FAILED));
  EXPECT_EQ(m->pev->origin, Vector(0, 0, 0));

  // A wall too long to go round: no wait, no detour, and the move fails
  // once refreshing no longer helps.
  crate->pev->velocity = Vector(0, 0, 0);
  // The crate now spans 4000 of the floor's 4096 units. With its velocity at zero and a wait time
  // of 0, neither waiting nor a detour is left.
  UTIL_SetSize(crate->pev, Vector(-8, -2000, 0), Vector(8, 2000, 100));
  host.globals().time = 30;
  m->m_flMoveWaitFinished = 0;
  m->m_moveWaitTime = 0;
  m->Move(0.1f);
  EXPECT_TRUE(m->HasConditions(COND_TASK_FAILED));
  EXPECT_EQ(AlertCount("monster_test Failed to move (0)!\n"), 1);
}

TEST_F(RouteTest, ADoorOnALinkIsOpenedAndWaitedFor) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  CRouteTestDoor *door = Make<CRouteTestDoor>("func_door", "gate");
  CRouteTestDoor *twin = Make<CRouteTestDoor>("func_door", "gate");
  // All three share the name and the C++ class and differ only in their classname, so that must be
  // what keeps the button from being used.
  CRouteTestDoor *other = Make<CRouteTestDoor>("func_button", "gate");
  host.globals().time = 5;
  EXPECT_FLOAT_EQ(m->OpenDoorAndWait(door->pev), 7) << "now plus the door's travel";
  EXPECT_EQ(door->m_uses, 1);
  EXPECT_EQ(twin->m_uses, 1) << "doors linked by name open together";
  EXPECT_EQ(other->m_uses, 0);
  // Without a door there is nothing to wait for, and the current time comes back.
  EXPECT_FLOAT_EQ(m->OpenDoorAndWait(nullptr), 5);

  // Walking a linked route between two nodes the door stands between.
  NodeLine(3, 100);
  WorldGraph.Link(0).m_pLinkEnt = door->pev;
  // The link is searched by its end nodes, so the test does not depend on the order in which the
  // graph stores its links.
  for (int i = 0; i < WorldGraph.m_cLinks; ++i)
    if (WorldGraph.Link(i).m_iSrcNode == 0 && WorldGraph.Link(i).m_iDestNode == 1) WorldGraph.Link(i).m_pLinkEnt = door->pev;
  door->pev->spawnflags = 0;
  m->m_Route[0] = {Vector(0, 0, 0), WAYPOINT_NODE};
  m->m_Route[1] = {Vector(100, 0, 0), WAYPOINT_NODE};
  m->m_Route[2] = {Vector(200, 0, 0), WAYPOINT_NODE | WAYPOINT_GOAL};
  m->m_iRouteIndex = 0;
  m->m_afCapability = bits_NODE_CAP_OPEN_DOORS;
  // The step from waypoint 0 to 1 crosses the link that carries the door. It uses the door a
  // second time and sets the wait to 5 + 2 = 7.
  m->AdvanceRoute(0);
  EXPECT_EQ(m->m_iRouteIndex, 1);
  EXPECT_EQ(door->m_uses, 2);
  EXPECT_FLOAT_EQ(m->m_flMoveWaitFinished, 7);
}

TEST_F(RouteTest, CoverIsSoughtWithinLimitsBehindWalls) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  EXPECT_FALSE(m->FindCover(Vector(-300, 0, 0), Vector(0, 0, 0), 0, 0));
  EXPECT_EQ(AlertCount("Graph not ready for findcover!\n"), 1);

  // Nodes along +x; a wall at x 450 hides everything beyond it from the threat.
  NodeLine(9, 100);
  Wall(Vector(440, -40, 0), Vector(460, 40, 200));
  const Vector threat(-300, 0, 0);
  const Vector eyes(0, 0, 32);
  ASSERT_TRUE(m->FindCover(threat, eyes, 0, 0));
  EXPECT_EQ(m->m_vecMoveGoal, Vector(500, 0, 0)) << "the first hidden node within 784";
  EXPECT_EQ(m->m_movementActivity, ACT_RUN);

  // Asking for at least 700 of 784 searches from half the limit instead.
  WorldGraph.m_iNextCoverSearch = 0;
  ASSERT_TRUE(m->FindCover(threat, eyes, 700, 0));
  // Half of 784 is 392, so the node at 500 is accepted although it is nearer than the 700 asked
  // for.
  EXPECT_EQ(m->m_vecMoveGoal, Vector(500, 0, 0));
  EXPECT_EQ(WorldGraph.m_iNextCoverSearch, 6) << "the search goes on after the node it chose";
  ASSERT_TRUE(m->FindCover(threat, eyes, 700, 0));
  EXPECT_EQ(m->m_vecMoveGoal, Vector(600, 0, 0));
  // The nodes within 400 units stand on the threat's side of the wall, and the hidden ones start
  // at 500.
  EXPECT_FALSE(m->FindCover(threat, eyes, 0, 400)) << "nothing hidden within 400";
}

TEST_F(RouteTest, LateralCoverIsASideStepOutOfSight) {
  CTestMonster *m = Walker(Vector(0, 0, 0));
  const Vector threat(300, 0, 0);
  EXPECT_FALSE(m->FindLateralCover(threat, Vector(0, 0, 0))) << "the open floor hides nothing";
  Wall(Vector(100, 80, 0), Vector(120, 400, 200));  // shields the left side (+y when facing +x)
  ASSERT_TRUE(m->FindLateralCover(threat, Vector(0, 0, 0)));
  // Seen from x 300, the line to (0, 144, 0) passes the wall's depth at y 86 to 96, beyond its
  // edge at 80. A side step of less than 120 would still leave the line clear of the wall.
  EXPECT_EQ(m->m_vecMoveGoal, Vector(0, 144, 0)) << "the first step whose view is blocked";
  EXPECT_EQ(m->m_movementGoal, GOAL_LOCATION);
}

// A monster that takes hints of type 3.
class CHintMonster : public CTestMonster {
 public:
  int FValidateHintType(short type) override { return type == 3; }
};

TEST_F(RouteTest, HintNodesAreFoundRoundRobinAndHintTasksNeedAGraph) {
  CHintMonster *m = Make<CHintMonster>("monster_hint");
  // This monster is made directly and not through Walker, so the hull and eye height that the
  // search relies on are given here.
  UTIL_SetSize(m->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  m->pev->view_ofs = Vector(0, 0, 32);
  EXPECT_EQ(m->FindHintNode(), -1);
  EXPECT_EQ(AlertCount("find_hintnode: graph not ready!\n"), 1);
  Activity activity;
  float yaw;
  Vector origin;
  NodeLine(6, 50);
  // The nodes exist, but the graph is marked as unfinished. The flag alone must be enough to
  // refuse both lookups.
  WorldGraph.m_fGraphBuilt = 0;
  EXPECT_FALSE(NodeHint(0, &activity, &yaw)) << "a graph still being built has no hints";
  EXPECT_FALSE(NodeOrigin(0, &origin));
  WorldGraph.m_fGraphBuilt = 1;
  for (int bad : {-1, 6, 1000}) EXPECT_FALSE(NodeHint(bad, &activity, &yaw)) << bad;

  for (int node : {1, 4, 5}) WorldGraph.Node(node).m_sHintType = 3;
  // Node 2 has a hint of a kind the monster rejects, so the search must go from 1 straight to 4.
  WorldGraph.Node(2).m_sHintType = 7;
  EXPECT_EQ(m->FindHintNode(), 1);
  EXPECT_EQ(m->FindHintNode(), 4);
  EXPECT_EQ(m->FindHintNode(), 5);
  EXPECT_EQ(m->FindHintNode(), 1) << "round robin from the start again";
  Wall(Vector(-1000, -1000, 1), Vector(1000, 1000, 200));  // buries every node's view
  EXPECT_EQ(m->FindHintNode(), -1);
  // The last success was node 1, so a search that merely carried on would not start at 0. A failed
  // one sets the start back.
  EXPECT_EQ(WorldGraph.m_iNextHintSearch, 0);
}

TEST_F(RouteTest, ARouteBufferTakesOnlyWhatFits) {
  NodeLine(30, 50);
  WorldGraph.m_fStaticRoutes = 0;  // the search runs over the whole graph
  int path[5] = {-1, -1, -1, -1, -1};
  int guard = 12345;
  // The array has five entries but the call is told four. A path of 30 nodes is cut to its first
  // four, 0 to 3, and the fifth entry keeps its -1 as proof that nothing was written past the
  // limit.
  ASSERT_EQ(WorldGraph.FindShortestPath(path, 0, 29, NODE_HUMAN_HULL, 0, 4), 4);
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(path[3], 3);
  EXPECT_EQ(path[4], -1);
  EXPECT_EQ(guard, 12345);
  // A single entry cannot hold both a start and a next node, so no route is returned at all.
  EXPECT_EQ(WorldGraph.FindShortestPath(path, 0, 29, NODE_HUMAN_HULL, 0, 1), 0);
}

}  // namespace
