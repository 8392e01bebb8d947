// Least forms of the monster operations whose full versions belong to
// movement and routes, scripts and the rules. Each answers what its callers
// need today and is deleted here when its area lands with the real one.
#include <cmath>

#include "basemonster.h"
#include "scripted.h"
#include "util.h"

// --- rules ------------------------------------------------------------------------------

// Until rules exist every server allows monsters.
int RulesAllowMonsters() { return 1; }

// --- scripts ----------------------------------------------------------------------------

void CBaseMonster::CineCleanup() {
  m_pCine = nullptr;
  m_hTargetEnt = nullptr;
  m_pGoalEnt = nullptr;
}

// A dying monster waits for death; any other leaves its script.
int CBaseMonster::ExitScriptedSequence() {
  if (pev->deadflag == DEAD_DYING) {
    m_IdealMonsterState = MS_DEAD;
    return 0;
  }
  if (m_pCine) {
    m_scriptState = SCRIPT_CLEANUP;
    CineCleanup();
  }
  return 1;
}

int CCineMonster::IgnoreConditions() { return CanInterrupt() ? 0 : COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE; }
void CCineMonster::PossessEntity() {}
int CCineMonster::StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty) {
  if (FStringNull(sequenceName) && completeOnEmpty) {
    SequenceDone(target);
    return 0;
  }
  target->pev->sequence = target->LookupSequence(STRING(sequenceName));
  if (target->pev->sequence == ACTIVITY_NOT_AVAILABLE) target->pev->sequence = 0;
  target->pev->frame = 0;
  target->ResetSequenceInfo();
  return 1;
}
int CCineMonster::FCanOverrideState() { return 0; }
void CCineMonster::FixScriptMonsterSchedule(CBaseMonster *) {}
void CCineMonster::AllowInterrupt(int allow) {
  if (!(pev->spawnflags & SF_SCRIPT_NOINTERRUPT)) m_interruptable = allow;
}
int CCineMonster::CanInterrupt() { return m_interruptable; }
void CCineMonster::SequenceDone(CBaseMonster *monster) { monster->CineCleanup(); }
void CCineMonster::DelayStart(int raise) {
  m_iDelay += raise ? 1 : -1;
  if (m_iDelay <= 0) m_startTime = gpGlobals->time + 0.05f;
}

// --- movement and routes ----------------------------------------------------------------

void CBaseMonster::RouteNew() {
  m_Route[0].iType = 0;
  m_iRouteIndex = 0;
}

void CBaseMonster::RouteClear() {
  RouteNew();
  m_movementGoal = GOAL_NONE;
  m_movementActivity = ACT_IDLE;
  Forget(MEM_MOVE_FAILED);
}

int CBaseMonster::FRouteClear() { return m_Route[m_iRouteIndex].iType == 0 || m_movementGoal == GOAL_NONE; }

// A straight line to the goal, when it is clear.
int CBaseMonster::BuildRoute(const Vector &goal, int moveFlags, CBaseEntity *target) {
  RouteNew();
  m_movementGoal = (moveFlags & WAYPOINT_TO_TARGET)        ? GOAL_TARGET
                   : (moveFlags & WAYPOINT_TO_ENEMY)       ? GOAL_ENEMY
                   : (moveFlags & WAYPOINT_PATH_CORNER)    ? GOAL_PATH_CORNER
                   : (moveFlags & WAYPOINT_NODE)           ? GOAL_NODE
                   : (moveFlags & WAYPOINT_LOCATION)       ? GOAL_LOCATION
                                                           : GOAL_NONE;
  m_Route[0].vecLocation = goal;
  m_Route[0].iType = moveFlags | WAYPOINT_GOAL;
  if (CheckLocalMove(pev->origin, goal, target, nullptr) == MOVECHECK_CLEAR) return 1;
  RouteNew();
  return 0;
}

int CBaseMonster::FRefreshRoute() {
  RouteNew();
  switch (m_movementGoal) {
    case GOAL_TARGET:
      if (!m_hTargetEnt) return 0;
      return BuildRoute(m_hTargetEnt->pev->origin, WAYPOINT_TO_TARGET, m_hTargetEnt);
    case GOAL_ENEMY:
      return BuildRoute(m_vecEnemyLKP, WAYPOINT_TO_ENEMY, m_hEnemy);
    case GOAL_LOCATION:
      return BuildRoute(m_vecMoveGoal, WAYPOINT_LOCATION, nullptr);
    case GOAL_PATH_CORNER: {
      CBaseEntity *corner = m_pGoalEnt;
      for (int i = 0; corner && i < ROUTE_SIZE; ++i) {
        m_Route[i].vecLocation = corner->pev->origin;
        m_Route[i].iType = WAYPOINT_PATH_CORNER;
        corner = corner->GetNextTarget();
        if (!corner) {
          m_Route[i].iType |= WAYPOINT_GOAL;
        } else if (i + 1 < ROUTE_SIZE) {
          m_Route[i + 1].iType = 0;
        }
      }
      return 1;
    }
    default:
      return 0;
  }
}

int CBaseMonster::MoveToTarget(Activity activity, float waitTime) {
  m_movementActivity = activity;
  m_moveWaitTime = waitTime;
  m_movementGoal = GOAL_TARGET;
  return FRefreshRoute();
}

int CBaseMonster::MoveToLocation(Activity activity, float waitTime, const Vector &goal) {
  m_movementActivity = activity;
  m_moveWaitTime = waitTime;
  m_movementGoal = GOAL_LOCATION;
  m_vecMoveGoal = goal;
  return FRefreshRoute();
}

// A straight walk of the hull along the ground without moving for good.
int CBaseMonster::CheckLocalMove(const Vector &start, const Vector &end, CBaseEntity *target, float *distance) {
  const Vector saved = pev->origin;
  const float yaw = UTIL_VecToYaw(end - start);
  const float length = (end - start).Length2D();
  UTIL_SetOrigin(pev, start);
  if (!(pev->flags & (FL_FLY | FL_SWIM))) g_engfuncs.drop_to_floor(edict());
  int result = MOVECHECK_CLEAR;
  for (float step = 0; step < length; step += 16) {
    const float stepLength = step + 16 >= length - 1 ? length - step - 1 : 16;
    if (!g_engfuncs.walk_move(edict(), yaw, stepLength, WALKMOVE_CHECKONLY)) {
      if (distance) *distance = step;
      if (target && gpGlobals->trace_entity == target->edict()) break;
      result = MOVECHECK_BLOCKED;
      break;
    }
  }
  UTIL_SetOrigin(pev, saved);
  return result;
}

int CBaseMonster::FTriangulate(const Vector &, const Vector &, float, CBaseEntity *, Vector *) { return 0; }

int CBaseMonster::BuildNearestRoute(Vector, Vector, float, float) { return 0; }

int CBaseMonster::FindCover(Vector, Vector, float, float) { return 0; }

int CBaseMonster::FindLateralCover(const Vector &, const Vector &) { return 0; }

int CBaseMonster::ShouldAdvanceRoute(float waypointDistance) { return waypointDistance <= 8; }

void CBaseMonster::MovementComplete() {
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

// Straight toward the current waypoint, reaching it ends the move.
void CBaseMonster::Move(float interval) {
  if (m_movementGoal == GOAL_NONE || (m_Route[m_iRouteIndex].iType == 0 && !FRefreshRoute())) {
    ALERT(at_aiconsole, "Tried to move with no route!\n");
    TaskFail();
    return;
  }
  if (m_flMoveWaitFinished > gpGlobals->time) return;
  const Vector waypoint = m_Route[m_iRouteIndex].vecLocation;
  MakeIdealYaw(waypoint);
  ChangeYaw(static_cast<int>(pev->yaw_speed));
  const float distance = (waypoint - pev->origin).Length2D();
  if (ShouldAdvanceRoute(distance)) {
    if (m_Route[m_iRouteIndex].iType & WAYPOINT_GOAL) {
      MovementComplete();
    } else if (m_iRouteIndex + 1 < ROUTE_SIZE) {
      ++m_iRouteIndex;
    }
  }
  if (m_movementGoal == GOAL_NONE) {
    Stop();
    RouteClear();
    return;
  }
  MoveExecute(nullptr, (waypoint - pev->origin).Normalize(), interval);
}

void CBaseMonster::MoveExecute(CBaseEntity *, const Vector &, float interval) {
  if (m_IdealActivity != m_movementActivity) m_IdealActivity = m_movementActivity;
  float total = m_flGroundSpeed * pev->framerate * interval;
  while (total > 0.001f) {
    const float step = total < 16 ? total : 16;
    UTIL_MoveToOrigin(edict(), m_Route[m_iRouteIndex].vecLocation, step, 0);
    total -= step;
  }
}

float CBaseMonster::ChangeYaw(int speed) {
  const float current = UTIL_AngleMod(pev->angles.y);
  if (current == pev->ideal_yaw) return 0;
  float limit;
  if (g_engfuncs.cvar_float("monsteryawspeedfix") != 0) {
    const float last = m_flLastYawTime != 0 ? m_flLastYawTime : gpGlobals->time - gpGlobals->frame_time;
    const float elapsed = gpGlobals->time - last;
    m_flLastYawTime = gpGlobals->time;
    limit = speed * (elapsed < 0.25f ? elapsed : 0.25f) * 2;
  } else {
    limit = speed * gpGlobals->frame_time * 10;
  }
  float move = pev->ideal_yaw - current;
  if (pev->ideal_yaw > current) {
    if (move >= 180) move -= 360;
  } else if (move <= -180) {
    move += 360;
  }
  if (move > limit) move = limit;
  if (move < -limit) move = -limit;
  pev->angles.y = UTIL_AngleMod(current + move);
  if (m_afCapability & CAP_TURN_HEAD) {
    float head = pev->ideal_yaw - pev->angles.y;
    if (head > 180) head -= 360;
    if (head < -180) head += 360;
    SetBoneController(0, head);
  }
  return move;
}
