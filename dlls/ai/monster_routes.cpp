// How a monster gets somewhere: its short route of waypoints (straight, round
// an obstacle, or through the node graph), the per-think step along it with
// its blocking, waiting and doors, turning, and the searches for cover and
// hint nodes that choose where to go.
#include <cmath>
#include <initializer_list>

#include "basemonster.h"
#include "game_entry.h"
#include "nodes.h"
#include "util.h"

namespace {

// Probes, triangulation checks and real movement all advance in pieces of at most this length, so
// a route is tested at the same stride it is later walked.
constexpr float kLocalMoveStep = 16;
constexpr float kNoDetourHeight = 64;  // a goal further up or down than this is left to the graph
constexpr float kMoveCheckReach = 200;
constexpr float kBlockerWaitGap = 3;   // a blocker is waited for again only this long after the last wait
constexpr float kRepeatedBlock = 0.2f;
constexpr int kTriangulateRounds = 8;
constexpr float kLateralStep = 48;
constexpr int kLateralRounds = 5;
constexpr int kSimplifyRoom = 16;

// The bits a waypoint keeps when it gives its kind to a new one.
int WaypointKind(int type) { return type & ~(WAYPOINT_GOAL | WAYPOINT_NO_SIMPLIFY); }

// Keeps a zero-length vector from being normalized, which happens when a monster already stands
// exactly on its waypoint.
Vector DirectionOr(const Vector &v, const Vector &fallback) { return v.Length() == 0 ? fallback : v.Normalize(); }

}  // namespace

// Path corners were placed by the map and must be visited as they stand, so they are never cut.
// The goal bit is masked off first, so that a final corner still compares equal.
int ShouldSimplify(int type) {
  type &= ~WAYPOINT_GOAL;
  return !(type & WAYPOINT_NO_SIMPLIFY) && type != WAYPOINT_PATH_CORNER;
}

// --- route state ----------------------------------------------------------------------------

void CBaseMonster::RouteNew() {
  // A type of 0 ends a route, so clearing the first slot is enough to empty it; the later slots
  // are not wiped.
  m_Route[0].iType = 0;
  m_iRouteIndex = 0;
}

// Unlike RouteNew, this also drops the purpose of the move and the memory of a failed one, so the
// next move may again retry once it is blocked.
void CBaseMonster::RouteClear() {
  RouteNew();
  m_movementGoal = GOAL_NONE;
  m_movementActivity = ACT_IDLE;
  Forget(MEM_MOVE_FAILED);
}

int CBaseMonster::FRouteClear() { return m_Route[m_iRouteIndex].iType == 0 || m_movementGoal == GOAL_NONE; }

// The order of the tests is the priority when several bits are set: a target outranks an enemy,
// and a plain location comes last. Extra bits such as the goal mark do not matter.
int CBaseMonster::RouteClassify(int moveFlags) {
  if (moveFlags & WAYPOINT_TO_TARGET) return GOAL_TARGET;
  if (moveFlags & WAYPOINT_TO_ENEMY) return GOAL_ENEMY;
  if (moveFlags & WAYPOINT_PATH_CORNER) return GOAL_PATH_CORNER;
  if (moveFlags & WAYPOINT_NODE) return GOAL_NODE;
  if (moveFlags & WAYPOINT_LOCATION) return GOAL_LOCATION;
  return GOAL_NONE;
}

// --- starting a move ------------------------------------------------------------------------

namespace {

// The goal kind has to be stored before the refresh, because FRefreshRoute chooses how to build
// the route from it. Returns 0 when no route was built.
int StartMove(CBaseMonster &monster, Activity activity, float waitTime, int goal) {
  monster.m_movementActivity = activity;
  monster.m_moveWaitTime = waitTime;
  monster.m_movementGoal = goal;
  return monster.FRefreshRoute();
}

}  // namespace

int CBaseMonster::MoveToTarget(Activity activity, float waitTime) {
  return StartMove(*this, activity, waitTime, GOAL_TARGET);
}

int CBaseMonster::MoveToEnemy(Activity activity, float waitTime) {
  return StartMove(*this, activity, waitTime, GOAL_ENEMY);
}

// The goal is kept in m_vecMoveGoal rather than just passed on, so that Move can rebuild the route
// later from wherever the monster then stands.
int CBaseMonster::MoveToLocation(Activity activity, float waitTime, const Vector &goal) {
  m_vecMoveGoal = goal;
  return StartMove(*this, activity, waitTime, GOAL_LOCATION);
}

// Goes through the node graph at once, without first trying a straight walk or a detour as
// MoveToLocation does.
int CBaseMonster::MoveToNode(Activity activity, float waitTime, const Vector &goal) {
  m_vecMoveGoal = goal;
  return StartMove(*this, activity, waitTime, GOAL_NODE);
}

// --- building routes ------------------------------------------------------------------------

int CBaseMonster::FRefreshRoute() {
  // Rebuilds from the monster's present position, using only the stored goal kind and its data, so
  // it can be called again in the middle of a move.
  RouteNew();
  switch (m_movementGoal) {
    case GOAL_TARGET: {
      CBaseEntity *target = m_hTargetEnt;
      return target ? BuildRoute(target->pev->origin, WAYPOINT_TO_TARGET, target) : 0;
    }
    case GOAL_ENEMY:
      // The route leads to where the enemy was last known to be, while the enemy itself is passed
      // along so that bumping into it counts as arriving.
      return BuildRoute(m_vecEnemyLKP, WAYPOINT_TO_ENEMY, m_hEnemy);
    case GOAL_PATH_CORNER: {
      CBaseEntity *corner = m_pGoalEnt;
      for (int i = 0; corner && i < ROUTE_SIZE; ++i) {
        m_Route[i].vecLocation = corner->pev->origin;
        m_Route[i].iType = WAYPOINT_PATH_CORNER;
        corner = corner->GetNextTarget();
        // Only the end of the chain gets the goal mark. A chain longer than the route, or one that
        // loops, fills each slot without a mark, and AdvanceRoute refreshes when it reaches the
        // last slot.
        if (!corner) {
          m_Route[i].iType |= WAYPOINT_GOAL;
          if (i + 1 < ROUTE_SIZE) m_Route[i + 1].iType = 0;
        }
      }
      return 1;
    }
    case GOAL_NODE:
      return FGetNodeRoute(m_vecMoveGoal);
    case GOAL_LOCATION:
      return BuildRoute(m_vecMoveGoal, WAYPOINT_LOCATION, nullptr);
    default:
      return 0;
  }
}

// Tries the cheapest way first: a straight walk, then one detour point round an obstacle, then the
// node graph. A move blocked only by height skips the detour, since stepping aside would not
// change the height.
int CBaseMonster::BuildRoute(const Vector &goal, int moveFlags, CBaseEntity *target) {
  RouteNew();
  m_movementGoal = RouteClassify(moveFlags);
  // Must be set before FTriangulate runs, which reads the current waypoint as the far side its
  // detour has to reach.
  m_Route[0].vecLocation = goal;
  m_Route[0].iType = moveFlags | WAYPOINT_GOAL;

  float distance = 0;
  const int check = CheckLocalMove(pev->origin, goal, target, &distance);
  if (check == MOVECHECK_CLEAR) return 1;
  Vector apex;
  if (check == MOVECHECK_BLOCKED && FTriangulate(pev->origin, goal, distance, target, &apex)) {
    m_Route[0].vecLocation = apex;
    m_Route[0].iType = moveFlags | WAYPOINT_DETOUR;
    m_Route[1].vecLocation = goal;
    m_Route[1].iType = moveFlags | WAYPOINT_GOAL;
    RouteSimplify(target);
    return 1;
  }
  if (FGetNodeRoute(goal)) {
    // The node waypoints replaced the goal in the route, so it is kept here for later refreshes.
    m_vecMoveGoal = goal;
    RouteSimplify(target);
    return 1;
  }
  return 0;
}

int CBaseMonster::FGetNodeRoute(const Vector &destination) {
  const int source = WorldGraph.FindNearestNode(pev->origin, this);
  const int goal = WorldGraph.FindNearestNode(destination, this);
  if (source == -1 || goal == -1) return 0;

  // A path longer than the route is followed a route at a time, so the
  // search need not write more than that.
  int path[MAX_STATIC_PATH];
  const int count =
      WorldGraph.FindShortestPath(path, source, goal, WorldGraph.HullIndex(this), m_afCapability, MAX_STATIC_PATH);
  if (!count) {
    ALERT(at_aiconsole, "No Path from %d to %d!\n", source, goal);
    return 0;
  }
  // When the path fills the route, the destination is not appended and no slot is marked as the
  // goal. The monster walks this stretch and AdvanceRoute asks for the next one at the last slot.
  const int used = count < ROUTE_SIZE ? count : ROUTE_SIZE;
  for (int i = 0; i < used; ++i) {
    m_Route[i].vecLocation = WorldGraph.Node(path[i]).m_vecOrigin;
    m_Route[i].iType = WAYPOINT_NODE;
  }
  if (count < ROUTE_SIZE) {
    m_Route[count].vecLocation = destination;
    m_Route[count].iType |= WAYPOINT_GOAL;
  }
  return 1;
}

// Shortens what is left of the route, from the current waypoint to the goal. Each waypoint is
// dropped, kept, or replaced by one or two points nearer the inside of the bend. The result is
// written back from slot 0, so the index restarts there.
void CBaseMonster::RouteSimplify(CBaseEntity *target) {
  int count = 0;
  for (int i = m_iRouteIndex; i < ROUTE_SIZE; ++i) {
    if (!m_Route[i].iType) break;
    ++count;
    if (m_Route[i].iType & WAYPOINT_GOAL) break;
  }
  if (count < 2) return;

  WayPoint out[kSimplifyRoom];
  int written = 0;
  Vector start = pev->origin;
  const int last = m_iRouteIndex + count - 1;
  for (int i = m_iRouteIndex; i < last; ++i) {
    const WayPoint &here = m_Route[i];
    const WayPoint &next = m_Route[i + 1];
    if (!ShouldSimplify(here.iType)) {
      out[written++] = here;
    } else if (CheckLocalMove(start, next.vecLocation, target, nullptr) == MOVECHECK_CLEAR) {
      // The start point stays where it was, so the next waypoint is tested from the same place and
      // several corners in a row can be cut.
      continue;  // the corner can be cut
    } else {
      // When the corner cannot be cut whole, the bend is rounded. With start (0,0), here (100,0)
      // and next (100,100), test is (100,50) and split is (50,0): first start to test is tried,
      // then split to test.
      const Vector test = (here.vecLocation + next.vecLocation) * 0.5f;
      const Vector split = (here.vecLocation + start) * 0.5f;
      const int type = (here.iType & ~(WAYPOINT_GOAL | WAYPOINT_NO_SIMPLIFY | WAYPOINT_DETOUR)) | WAYPOINT_DETOUR;
      if (CheckLocalMove(start, test, target, nullptr) == MOVECHECK_CLEAR) {
        out[written++] = {test, type};
      } else if (CheckLocalMove(split, test, target, nullptr) == MOVECHECK_CLEAR) {
        out[written++] = {split, type};
        out[written++] = {test, type};
      } else {
        out[written++] = here;
      }
    }
    start = out[written - 1].vecLocation;
  }
  // The last waypoint is copied unconditionally, because the loop stops before it and the goal
  // mark it may carry has to survive.
  out[written++] = m_Route[last];

  // Rounded bends can make the list longer than the route; what does not fit is cut from the end.
  const int kept = written < ROUTE_SIZE ? written : ROUTE_SIZE;
  for (int i = 0; i < kept; ++i) m_Route[i] = out[i];
  if (kept < ROUTE_SIZE) m_Route[kept].iType = 0;
  m_iRouteIndex = 0;
}

void CBaseMonster::InsertWaypoint(const Vector &location, int moveFlags) {
  // Taken before the shift, which drops the last slot: the current waypoint
  // may stand there.
  const int oldType = m_Route[m_iRouteIndex].iType;
  // Shifts the slots up by one, so the current waypoint moves to the slot after the index and the
  // new one takes its place. The new point inherits the old one's kind but not its goal mark,
  // which stays with the real goal.
  for (int i = ROUTE_SIZE - 1; i > 0; --i) m_Route[i] = m_Route[i - 1];
  m_Route[m_iRouteIndex].vecLocation = location;
  m_Route[m_iRouteIndex].iType = moveFlags | WaypointKind(oldType);
}

// --- local moves ----------------------------------------------------------------------------

int CBaseMonster::CheckLocalMove(const Vector &start, const Vector &end, CBaseEntity *target, float *distance) {
  // The test really walks the monster's own entity along the line, so its origin has to be put
  // back on each way out, blocked or clear.
  const Vector saved = pev->origin;
  const float yaw = UTIL_VecToYaw(end - start);
  const float length = (end - start).Length2D();
  // Routes are also tested from points where the monster is not standing, so it is placed at the
  // start first. Walkers are then dropped to the floor; fliers and swimmers keep their height.
  UTIL_SetOrigin(pev, start);
  const bool floats = (pev->flags & (FL_FLY | FL_SWIM)) != 0;
  if (!floats) g_engfuncs.drop_to_floor(edict());

  for (float covered = 0; covered < length; covered += kLocalMoveStep) {
    // For a length of 40 the steps are 16, 16 and 7, ending one unit short. For 33 they are 16 and
    // 16, and the third would be 0, so the loop ends.
    const float step = covered + kLocalMoveStep >= length - 1 ? length - covered - 1 : kLocalMoveStep;
    // The last piece stops a unit short: one that would be empty or go
    // backwards means the end is already reached.
    if (step <= 0) break;
    if (!g_engfuncs.walk_move(edict(), yaw, step, WALKMOVE_CHECKONLY)) {
      // Written only when a step fails, as the length walked up to that step; callers must set
      // their own starting value.
      if (distance) *distance = covered;
      if (target && gpGlobals->trace_entity == target->edict()) break;  // walking into the target reaches it
      UTIL_SetOrigin(pev, saved);
      return MOVECHECK_BLOCKED;
    }
  }

  int result = MOVECHECK_CLEAR;
  // A walker may cover the flat distance and still end on another floor, so the height it reached
  // is compared with the goal's. Fliers and swimmers are exempt, and so is a target that is off
  // the ground, whose height says little about where it can be met.
  if (!floats && !(target && !(target->pev->flags & FL_ONGROUND)) &&
      std::fabs(end.z - pev->origin.z) > kNoDetourHeight)
    result = MOVECHECK_BLOCKED_NO_DETOUR;
  UTIL_SetOrigin(pev, saved);
  return result;
}

int CBaseMonster::FTriangulate(const Vector &start, const Vector &end, float distance, CBaseEntity *target,
                               Vector *apex) {
  // The width sets how far aside the detours lie, so it is held between 24 and 48 to keep very
  // thin or very wide monsters to useful offsets.
  float sizeX = pev->size.x;
  if (sizeX < 24) sizeX = 24;
  if (sizeX > 48) sizeX = 48;
  const float sizeZ = pev->size.z;
  const Vector forward = DirectionOr(end - start, Vector(0, 0, 1));
  const Vector right = CrossProduct(forward, Vector(0, 0, 1));

  // The first points lie three widths to each side, a little beyond the obstacle. A monster 32
  // wide tries 96 units right and left, then 160, and so on up to 544 in the eighth round.
  Vector rightPoint = pev->origin + forward * (distance + sizeX) + right * (sizeX * 3);
  Vector leftPoint = rightPoint - right * (sizeX * 6);
  const bool flies = pev->movetype == MOVETYPE_FLY;
  Vector top = pev->origin + forward * distance + Vector(0, 0, sizeZ * 3);
  Vector bottom = top - Vector(0, 0, sizeZ * 6);
  const Vector farSide = m_Route[m_iRouteIndex].vecLocation;

  // A detour is good only if the monster can walk to it and from there on to the current waypoint.
  auto clearBothWays = [&](const Vector &point) {
    return CheckLocalMove(pev->origin, point, target, nullptr) == MOVECHECK_CLEAR &&
           CheckLocalMove(point, farSide, target, nullptr) == MOVECHECK_CLEAR;
  };
  for (int round = 0; round < kTriangulateRounds; ++round) {
    const Vector *candidates[4] = {&rightPoint, &leftPoint, &top, &bottom};
    // Points above and below are tried only for monsters that move by flying.
    const int tried = flies ? 4 : 2;
    for (int c = 0; c < tried; ++c)
      if (clearBothWays(*candidates[c])) {
        if (apex) *apex = *candidates[c];
        return 1;
      }
    rightPoint = rightPoint + right * (sizeX * 2);
    leftPoint = leftPoint - right * (sizeX * 2);
    top = top + Vector(0, 0, sizeZ * 2);
    bottom = bottom - Vector(0, 0, sizeZ * 2);
  }
  return 0;
}

// --- following the route --------------------------------------------------------------------

void CBaseMonster::Move(float interval) {
  // An empty route is given one chance to be rebuilt from the stored goal before the task fails.
  if (m_movementGoal == GOAL_NONE || (m_Route[m_iRouteIndex].iType == 0 && !FRefreshRoute())) {
    ALERT(at_aiconsole, "Tried to move with no route!\n");
    TaskFail();
    return;
  }
  if (m_flMoveWaitFinished > gpGlobals->time) return;

  const Vector waypoint = m_Route[m_iRouteIndex].vecLocation;
  const Vector direction = DirectionOr(waypoint - pev->origin, Vector(0, 0, 1));
  MakeIdealYaw(waypoint);
  ChangeYaw(UTIL_WholeNumber(pev->yaw_speed));

  const float waypointDistance = (waypoint - pev->origin).Length2D();
  // Looks ahead no further than 200 units: for a waypoint 700 away only the first 200 are tested
  // in this think.
  const float checkDistance = waypointDistance < kMoveCheckReach ? waypointDistance : kMoveCheckReach;
  CBaseEntity *target = nullptr;
  // The comparison is exact, so a detour waypoint on the way to an enemy has no target, and
  // running into the enemy there counts as being blocked.
  const int kind = WaypointKind(m_Route[m_iRouteIndex].iType);
  if (kind == WAYPOINT_TO_TARGET) target = m_hTargetEnt;
  else if (kind == WAYPOINT_TO_ENEMY) target = m_hEnemy;

  float blockedDistance = 0;
  if (CheckLocalMove(pev->origin, pev->origin + direction * checkDistance, target, &blockedDistance) !=
      MOVECHECK_CLEAR) {
    Stop();
    // With no entity reported by the trace, the world is taken as the blocker.
    edict_t *blockerEdict = gpGlobals->trace_entity ? gpGlobals->trace_entity : INDEXENT(0);
    CBaseEntity *blocker = CBaseEntity::Instance(blockerEdict);
    if (blocker) DispatchBlocked(edict(), blockerEdict);

    Vector apex;
    // A moving blocker that is not a player may clear the way by itself, so it is worth waiting
    // for, but only if the last wait ended more than three seconds ago. Otherwise the monster goes
    // on to look for a detour.
    if (blocker && m_moveWaitTime > 0 && blocker->IsMoving() && !blocker->IsPlayer() &&
        gpGlobals->time - m_flMoveWaitFinished > kBlockerWaitGap) {
      // Waits only when the blocker is less than one second's travel away; if it is further off,
      // the monster keeps walking.
      if (m_flGroundSpeed > blockedDistance) {
        m_flMoveWaitFinished = gpGlobals->time + m_moveWaitTime;
        return;
      }
    } else if (FTriangulate(pev->origin, waypoint, blockedDistance, target, &apex)) {
      InsertWaypoint(apex, WAYPOINT_DETOUR);
      RouteSimplify(target);
    } else {
      Stop();
      if (m_moveWaitTime > 0 && !HasMemory(MEM_MOVE_FAILED)) {
        FRefreshRoute();
        if (!FRouteClear()) {
          // A block within 0.2 seconds of the last wait's end means the retry did not help. It is
          // remembered, so the next time no detour is found the task fails instead of retrying
          // without end.
          if (gpGlobals->time - m_flMoveWaitFinished < kRepeatedBlock) Remember(MEM_MOVE_FAILED);
          m_flMoveWaitFinished = gpGlobals->time + 0.1f;
        } else {
          TaskFail();
        }
      } else {
        TaskFail();
        ALERT(at_aiconsole, "%s Failed to move (%d)!\n", STRING(pev->classname), HasMemory(MEM_MOVE_FAILED) ? 1 : 0);
      }
      return;
    }
  }

  if (ShouldAdvanceRoute(waypointDistance)) AdvanceRoute(waypointDistance);
  // AdvanceRoute may just have opened a door and set a wait, so this is tested again before any
  // step is taken.
  if (m_flMoveWaitFinished > gpGlobals->time) {
    Stop();
    return;
  }
  // Shortens the step so that it does not pass the tested distance: at speed 200 and interval 0.1
  // the step is 20, and with only 10 tested the interval becomes 0.05.
  if (m_flGroundSpeed * interval > checkDistance) interval = checkDistance / m_flGroundSpeed;
  MoveExecute(target, direction, interval);
  // MovementComplete clears the goal kind when the goal is reached. The route is cleared only now,
  // after MoveExecute, which still reads the current waypoint.
  if (m_movementGoal == GOAL_NONE) {
    Stop();
    RouteClear();
  }
}

int CBaseMonster::ShouldAdvanceRoute(float waypointDistance) { return waypointDistance <= 8; }

void CBaseMonster::AdvanceRoute(float distance) {
  // No slot follows the last one to step on to, so a fresh route is built from here instead.
  if (m_iRouteIndex == ROUTE_SIZE - 1) {
    if (!FRefreshRoute()) ALERT(at_aiconsole, "Can't Refresh Route!!\n");
    return;
  }
  const WayPoint &here = m_Route[m_iRouteIndex];
  if (here.iType & WAYPOINT_GOAL) {
    // The goal must be closer than a fifth of a second's travel, on top of the 8 units Move asks
    // for: at speed 30 that is 6 units.
    if (distance < m_flGroundSpeed * 0.2f) MovementComplete();
    return;
  }
  // Keeps the goal entity in step with the route, so a refresh starts from the corner still ahead
  // and not from one already passed.
  if ((here.iType & ~WAYPOINT_NO_SIMPLIFY) == WAYPOINT_PATH_CORNER && m_pGoalEnt)
    m_pGoalEnt = m_pGoalEnt->GetNextTarget();
  const WayPoint &next = m_Route[m_iRouteIndex + 1];
  // Waypoints hold positions, not node numbers, so both nodes are looked up again to find the link
  // between them and any door on it.
  if ((here.iType & WAYPOINT_NODE) && (next.iType & WAYPOINT_NODE)) {
    const int from = WorldGraph.FindNearestNode(here.vecLocation, this);
    const int to = WorldGraph.FindNearestNode(next.vecLocation, this);
    int link = -1;
    if (from != -1 && to != -1) WorldGraph.HashSearch(from, to, link);
    if (link >= 0) {
      entvars_t *door = WorldGraph.Link(link).m_pLinkEnt;
      if (door && WorldGraph.HandleLinkEnt(from, door, m_afCapability, CGraph::NODEQUERY_NOW) &&
          !FNullEnt(door->containing_edict) && !door->containing_edict->free)
        m_flMoveWaitFinished = OpenDoorAndWait(door);
    }
  }
  // Done after the door is used, so the monster waits at this node with the one beyond the door as
  // its current waypoint.
  ++m_iRouteIndex;
}

void CBaseMonster::MovementComplete() {
  // A task that also has to finish moving ends in two halves, in either order. If the task is
  // still running, it is left waiting for its own half; if only the movement was missing, the task
  // completes here.
  switch (m_iTaskStatus) {
    case TS_NEW:
    case TS_RUNNING:
      m_iTaskStatus = TS_AWAITING_TASK;
      break;
    case TS_AWAITING_MOVEMENT:
      TaskComplete();
      break;
    case TS_AWAITING_TASK:
      ALERT(at_error, "Movement completed twice!\n");
      break;
  }
  m_movementGoal = GOAL_NONE;
}

float CBaseMonster::OpenDoorAndWait(entvars_t *door) {
  CBaseEntity *doorEntity = door ? CBaseEntity::Instance(door) : nullptr;
  if (!doorEntity) return gpGlobals->time;
  doorEntity->Use(this, this, USE_ON, 0);
  // Has to be read after Use, which gives the door its new think time. Both values are on the
  // door's own clock: a think at 12 with ltime 10 gives 2 seconds, which are then added to the
  // game time.
  const float travel = doorEntity->ScheduledThink() - door->ltime;
  // Doors linked by name open together.
  if (door->targetname) {
    CBaseEntity *other = nullptr;
    while ((other = UTIL_FindEntityByTargetname(other, STRING(door->targetname))) != nullptr)
      if (other != doorEntity && FStrEq(STRING(other->pev->classname), STRING(door->classname)))
        other->Use(this, this, USE_ON, 0);
  }
  return gpGlobals->time + travel;
}

void CBaseMonster::MoveExecute(CBaseEntity *, const Vector &, float interval) {
  if (m_IdealActivity != m_movementActivity) m_IdealActivity = m_movementActivity;
  float total = m_flGroundSpeed * pev->framerate * interval;
  // Walks in pieces of at most 16 units, so 40 becomes 16, 16 and 8. The small threshold keeps a
  // rounding remainder from causing one more step.
  while (total > 0.001f) {
    const float step = total < kLocalMoveStep ? total : kLocalMoveStep;
    UTIL_MoveToOrigin(edict(), m_Route[m_iRouteIndex].vecLocation, step, 0);
    total -= step;
  }
}

// --- turning --------------------------------------------------------------------------------

float CBaseMonster::ChangeYaw(int speed) {
  const float current = UTIL_AngleMod(pev->angles.y);
  if (current == pev->ideal_yaw) return 0;
  float limit;
  if (g_engfuncs.cvar_float("monsteryawspeedfix") != 0) {
    // Turning by the time since the last turn keeps the speed independent of
    // the server's frame rate; the first turn of a new or restored monster
    // counts one frame.
    const float last = m_flLastYawTime != 0 ? m_flLastYawTime : gpGlobals->time - gpGlobals->frame_time;
    // No time is recorded while the monster already faces its ideal yaw, so the gap can be long;
    // the cap of a quarter second keeps the next turn from being a sudden snap. At speed 90 and
    // 0.1 seconds the limit is 18 degrees.
    const float elapsed = gpGlobals->time - last;
    m_flLastYawTime = gpGlobals->time;
    limit = speed * (elapsed < 0.25f ? elapsed : 0.25f) * 2;
  } else {
    limit = speed * gpGlobals->frame_time * 10;
  }
  float move = pev->ideal_yaw - current;
  // Picks the shorter way round: from 10 to 350 the difference of 340 becomes -20, and from 350 to
  // 10 it becomes 20.
  if (pev->ideal_yaw > current) {
    if (move >= 180) move -= 360;
  } else if (move <= -180) {
    move += 360;
  }
  if (move > limit) move = limit;
  if (move < -limit) move = -limit;
  pev->angles.y = UTIL_AngleMod(current + move);
  if (m_afCapability & CAP_TURN_HEAD) {
    // The head takes up what the body has not yet turned: with 90 degrees to go and a limit of 20,
    // the body turns 20 and the head gets 70.
    float head = pev->ideal_yaw - pev->angles.y;
    if (head > 180) head -= 360;
    if (head < -180) head += 360;
    SetBoneController(0, head);
  }
  return move;
}

// --- cover and hints ------------------------------------------------------------------------

namespace {

bool LineBlocked(const Vector &from, const Vector &to, IGNORE_GLASS glass, edict_t *skip) {
  TraceResult tr;
  UTIL_TraceLine(from, to, ignore_monsters, glass, skip, &tr);
  return tr.fraction != 1.0f;
}

// The node a spot search starts from, with its limits settled (no greatest
// means 784, and the least never above half of it); -1, with the search's
// alert, when the graph cannot be searched.
int SearchStart(CBaseMonster &monster, const char *shortName, const char *name, float &least, float &greatest) {
  if (greatest == 0) greatest = 784;
  if (!WorldGraph.m_fGraphBuilt || !WorldGraph.m_fLinkEntitiesBound) {
    ALERT(at_aiconsole, "Graph not ready for %s!\n", shortName);
    return -1;
  }
  const int node = WorldGraph.FindNearestNode(monster.pev->origin, &monster);
  if (node == -1) {
    ALERT(at_aiconsole, "%s() - %s has no nearest node!\n", name, STRING(monster.pev->classname));
    return -1;
  }
  // Both limits are references, so the caller's loop uses the settled values. With the greatest at
  // 784 the least is held to 392, which leaves a band of distances to search.
  if (least > greatest * 0.5f) least = greatest * 0.5f;
  return node;
}

// Spot searches go round the nodes from where the last one stopped, so that
// successive searchers spread over the map.
int NextCoverNode() {
  // The counter is shared by FindCover and BuildNearestRoute. It may be left one past the end, and
  // is wrapped on the next call: with 100 nodes, 99 is followed by 0.
  if (WorldGraph.m_iNextCoverSearch < 0 || WorldGraph.m_iNextCoverSearch >= WorldGraph.m_cNodes)
    WorldGraph.m_iNextCoverSearch = 0;
  return WorldGraph.m_iNextCoverSearch++;
}

}  // namespace

// Visits each node at most once and takes the first that fits, not the best. The distance test
// comes first because it is far cheaper than the traces and path lookups after it. Attempts that
// fail in MoveToLocation have already changed the movement goal, even when the result is 0.
int CBaseMonster::FindCover(Vector threat, Vector viewOffset, float least, float greatest) {
  const int myNode = SearchStart(*this, "findcover", "FindCover", least, greatest);
  if (myNode == -1) return 0;
  int threatNode = WorldGraph.FindNearestNode(threat, this);
  if (threatNode == -1) threatNode = myNode;

  const int hull = WorldGraph.HullIndex(this);
  const Vector lookFrom = threat + viewOffset;
  for (int visited = 0; visited < WorldGraph.m_cNodes; ++visited) {
    const int node = NextCoverNode();
    const Vector spot = WorldGraph.Node(node).m_vecOrigin;
    const float distance = (spot - pev->origin).Length();
    if (distance < least || distance >= greatest) continue;
    // Glass is ignored by the trace, so a spot seen through a window is not cover.
    if (!LineBlocked(spot + viewOffset, lookFrom, ignore_glass, nullptr)) continue;
    // Skips a node the threat could reach by a shorter path than the monster; a tie is kept. When
    // both share a nearest node the comparison says nothing and is left out.
    if (myNode != threatNode && WorldGraph.PathLength(threatNode, node, hull, m_afCapability) <
                                    WorldGraph.PathLength(myNode, node, hull, m_afCapability))
      continue;
    if (!FValidateCover(spot)) continue;
    if (MoveToLocation(ACT_RUN, 0, spot)) return 1;
  }
  return 0;
}

// The opposite of FindCover: it wants a node with a clear line to the threat, and measures the
// distance from the threat, not from the monster. Only the route is built, so the movement
// activity and wait time are left to the caller.
int CBaseMonster::BuildNearestRoute(Vector threat, Vector viewOffset, float least, float greatest) {
  const int myNode = SearchStart(*this, "BuildNearestRoute", "BuildNearestRoute", least, greatest);
  if (myNode == -1) return 0;

  const int hull = WorldGraph.HullIndex(this);
  const Vector lookFrom = threat + viewOffset;
  for (int visited = 0; visited < WorldGraph.m_cNodes; ++visited) {
    const int node = NextCoverNode();
    if (WorldGraph.NextNodeInRoute(myNode, node, hull, 0) == myNode) continue;
    const Vector spot = WorldGraph.Node(node).m_vecOrigin;
    const float distance = (threat - spot).Length();
    if (distance <= least || distance >= greatest) continue;
    TraceResult tr;
    UTIL_TraceLine(spot + pev->view_ofs, lookFrom, ignore_monsters, edict(), &tr);
    if (tr.fraction != 1.0f) continue;
    if (BuildRoute(spot, WAYPOINT_LOCATION, nullptr)) {
      // BuildRoute stores the goal only when it goes through the graph, so it is stored here for
      // the straight and detour routes too; a later refresh needs it.
      m_vecMoveGoal = spot;
      return 1;
    }
  }
  return 0;
}

int CBaseMonster::FindLateralCover(const Vector &threat, const Vector &viewOffset) {
  UTIL_MakeVectors(pev->angles);
  Vector step = Vector(gpGlobals->right) * kLateralStep;
  // Keeps the side step level when the monster is tilted.
  step.z = 0;
  Vector left = pev->origin;
  Vector right = pev->origin;
  const Vector lookFrom = threat + viewOffset;
  for (int round = 0; round < kLateralRounds; ++round) {
    left = left - step;
    right = right + step;
    // Tries 48 units to the left, then to the right, then widens by 48 each round up to 240, so
    // the nearest cover is taken first.
    for (const Vector &point : {left, right}) {
      if (!LineBlocked(lookFrom, point + pev->view_ofs, ignore_glass, edict())) continue;
      if (!FValidateCover(point)) continue;
      if (CheckLocalMove(pev->origin, point, nullptr, nullptr) != MOVECHECK_CLEAR) continue;
      if (MoveToLocation(ACT_RUN, 0, point)) return 1;
    }
  }
  return 0;
}

int CBaseMonster::FindHintNode() {
  if (!WorldGraph.m_fGraphBuilt) {
    ALERT(at_aiconsole, "find_hintnode: graph not ready!\n");
    return -1;
  }
  if (WorldGraph.m_iNextHintSearch < 0 || WorldGraph.m_iNextHintSearch >= WorldGraph.m_cNodes)
    WorldGraph.m_iNextHintSearch = 0;
  const int first = WorldGraph.m_iNextHintSearch;
  for (int visited = 0; visited < WorldGraph.m_cNodes; ++visited) {
    // Goes once round from where the last search stopped, wrapping at the end: with 10 nodes and a
    // start at 7, the order is 7, 8, 9, 0 and on to 6.
    const int node = (first + visited) % WorldGraph.m_cNodes;
    const CNode &hint = WorldGraph.Node(node);
    if (!hint.m_sHintType || !FValidateHintType(hint.m_sHintType)) continue;
    // A hint that asks for an activity this monster's model lacks is of no use to it.
    if (hint.m_sHintActivity && LookupActivity(hint.m_sHintActivity) == ACTIVITY_NOT_AVAILABLE) continue;
    TraceResult tr;
    UTIL_TraceLine(pev->origin + pev->view_ofs, hint.m_vecOrigin + pev->view_ofs, ignore_monsters, edict(), &tr);
    if (tr.fraction != 1.0f) continue;
    // The next search starts behind this node, so another monster is offered different hints
    // first. The value may equal the node count, which the check at the top wraps to 0.
    WorldGraph.m_iNextHintSearch = node + 1;
    return node;
  }
  WorldGraph.m_iNextHintSearch = 0;
  return -1;
}
