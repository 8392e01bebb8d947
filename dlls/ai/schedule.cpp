// The schedule loop and the common tasks: a schedule runs its tasks in order
// until it is done, interrupted, failed or overtaken by a change of state.
#include "basemonster.h"
#include "scripted.h"
#include "soundent.h"
#include "util.h"

namespace {

// Memory bits travel as a task's float argument; the highest is 2^31, which
// an int cannot hold, so the bits are taken through an unsigned value.
int MemoryBitsOf(float argument) {
  // A float holds 2147483648 exactly, and the 64-bit step keeps the conversion in range; the
  // result is the int whose top bit alone is set. A float carries only 24 significant bits, so one
  // argument cannot join bits far apart: 2^31 + 1 arrives as 2^31.
  return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(argument)));
}

// Bounds the loop in MaintainSchedule, so a chain of tasks that complete at once cannot hold up
// the frame; the rest of the chain waits for the next call.
constexpr int kMaxTaskPasses = 10;
constexpr float kFacingTurnLimit = 45;
constexpr float kCarcassVolume = 384;
constexpr float kCarcassSeconds = 30;
constexpr float kFinalFrame = 255;
constexpr float kCorpseBackOff = 64;
// From 190 up to 270 units TASK_MOVE_TO_TARGET_RANGE leaves the gait as it is, so a monster near
// one limit does not flicker between walking and running.
constexpr float kTargetRangeWalk = 190;
constexpr float kTargetRangeRun = 270;

}  // namespace

// With no schedule FScheduleValid returns 0, so the next pass of MaintainSchedule picks a new one.
// Conditions and the fail schedule are left as they were.
void CBaseMonster::ClearSchedule() {
  m_iTaskStatus = TS_NEW;
  m_pSchedule = nullptr;
  m_iScheduleIndex = 0;
}

// The index runs one past the last task: with cTasks 3 the tasks are 0 to 2 and the schedule is
// done at 3. No schedule at all does not count as done.
int CBaseMonster::FScheduleDone() const { return m_pSchedule && m_iScheduleIndex == m_pSchedule->cTasks; }

// A schedule that does not exist (a type nothing serves) is refused: the
// monster lets go of any script and stands idle instead.
void CBaseMonster::ChangeSchedule(const Schedule_t *newSchedule) {
  if (!newSchedule) {
    ALERT(at_aiconsole, "%s: no schedule to change to\n", STRING(pev->classname));
    // The script is let go before the idle schedule is looked up, and only if the monster holds
    // one.
    if (m_pCine) CineCleanup();
    newSchedule = GetScheduleOfType(SCHEDULE_IDLE_STAND);
    // The qualified call goes straight to the base class's table, for a monster whose own lookup
    // has no idle schedule.
    if (!newSchedule) newSchedule = CBaseMonster::GetScheduleOfType(SCHEDULE_IDLE_STAND);
  }
  m_pSchedule = newSchedule;
  m_iScheduleIndex = 0;
  m_iTaskStatus = TS_NEW;
  // Whatever ended the old schedule, done and failed bits included, must go here, or
  // FScheduleValid would reject the new schedule on the next pass.
  m_afConditions = 0;
  // A fail schedule lasts only as long as the schedule that set it, so each schedule that wants
  // one names it through its own TASK_SET_FAIL_SCHEDULE.
  m_failSchedule = SCHEDULE_NONE;
  // The interrupt mask and the sound mask have to agree: hearing needs sounds to listen for, and
  // the other way round. A mismatch is only logged; the schedule is already installed.
  const bool hears = (newSchedule->iInterruptMask & COND_HEAR_SOUND) != 0;
  if (hears && newSchedule->iSoundMask == 0) {
    ALERT(at_aiconsole, "COND_HEAR_SOUND with no sound mask!\n");
  } else if (!hears && newSchedule->iSoundMask != 0) {
    ALERT(at_aiconsole, "Sound mask without COND_HEAR_SOUND!\n");
  }
}

// Stepping past the last task raises COND_SCHEDULE_DONE, which is what makes MaintainSchedule
// replace the schedule.
void CBaseMonster::NextScheduledTask() {
  m_iTaskStatus = TS_NEW;
  ++m_iScheduleIndex;
  if (FScheduleDone()) SetConditions(COND_SCHEDULE_DONE);
}

int CBaseMonster::IScheduleFlags() const { return m_pSchedule ? m_afConditions & m_pSchedule->iInterruptMask : 0; }

// The done and failed bits are added to the schedule's own mask, so either one ends a schedule
// even if its mask does not list it.
int CBaseMonster::FScheduleValid() const {
  if (!m_pSchedule) return 0;
  return !HasConditions(m_pSchedule->iInterruptMask | COND_SCHEDULE_DONE | COND_TASK_FAILED);
}

// Null covers both no schedule and an index at cTasks, so callers must test the result before they
// start or run a task.
const Task_t *CBaseMonster::GetTask() const {
  if (!m_pSchedule || m_iScheduleIndex < 0 || m_iScheduleIndex >= m_pSchedule->cTasks) return nullptr;
  return &m_pSchedule->pTasklist[m_iScheduleIndex];
}

// A task still marked TS_NEW counts as running here; only a completed one, or one that waits for
// movement to begin, is kept from RunTask.
int CBaseMonster::TaskIsRunning() const {
  return m_iTaskStatus != TS_AWAITING_MOVEMENT && m_iTaskStatus != TS_COMPLETE;
}

// Each pass steps past a completed task, replaces a schedule that no longer holds, and starts the
// task that is new. The loop ends once a started task needs time, or after ten passes; then the
// current task is run once.
void CBaseMonster::MaintainSchedule() {
  for (int pass = 0; pass < kMaxTaskPasses; ++pass) {
    // Comes before the validity test, so that finishing the last task raises the done condition
    // and the schedule is replaced in this same pass.
    if (m_pSchedule && m_iTaskStatus == TS_COMPLETE) NextScheduledTask();

    if (!FScheduleValid() || m_MonsterState != m_IdealMonsterState) {
      ScheduleChange();
      // A monster bound for death, or about to enter a script, keeps that ideal state:
      // GetIdealState is not asked, so it cannot turn the monster away from it.
      const bool settling = m_IdealMonsterState == MS_DEAD ||
                            (m_IdealMonsterState == MS_SCRIPT && m_MonsterState != MS_SCRIPT);
      if (!settling) {
        // The ideal state is worked out afresh on new conditions, when the schedule's mask asks
        // for it on completion, or when a fighting monster has no enemy. A schedule that merely
        // ran out keeps the state it had.
        const bool news = m_afConditions != 0 && !HasConditions(COND_SCHEDULE_DONE);
        const bool asksWhenDone = m_pSchedule && (m_pSchedule->iInterruptMask & COND_SCHEDULE_DONE);
        const bool lostEnemy = m_MonsterState == MS_COMBAT && !m_hEnemy;
        if (news || asksWhenDone || lostEnemy) GetIdealState();
      }
      const Schedule_t *next;
      // The fail schedule serves only a monster whose state is not changing. If the state changes
      // too, the failure is dropped and a schedule for the new state is chosen instead.
      if (HasConditions(COND_TASK_FAILED) && m_MonsterState == m_IdealMonsterState) {
        next = GetScheduleOfType(m_failSchedule != SCHEDULE_NONE ? m_failSchedule : SCHEDULE_FAIL);
        // Logged before ChangeSchedule sets the index back to 0, so the number is that of the
        // failed task.
        ALERT(at_aiconsole, "Schedule Failed at %d!\n", m_iScheduleIndex);
      } else {
        // The state is set first because the next line reads m_MonsterState to choose: scripted
        // and dead monsters take the base selection, others GetSchedule.
        SetState(m_IdealMonsterState);
        next = (m_MonsterState == MS_SCRIPT || m_MonsterState == MS_DEAD) ? BaseGetSchedule() : GetSchedule();
      }
      ChangeSchedule(next);
    }

    if (m_iTaskStatus == TS_NEW) {
      const Task_t *task = GetTask();
      // Comes before StartTask, which may complete the task or change the schedule at once; the
      // status it leaves must be the one the loop reads below.
      TaskBegin();
      if (task) StartTask(task);
    }
    // Applied inside the loop so that an activity asked for by a task that completes at once is
    // set before the next task can ask for another.
    if (m_Activity != m_IdealActivity) SetActivity(m_IdealActivity);
    // Two cases go round again: a completed task, and a status of TS_NEW, which TASK_SET_SCHEDULE
    // leaves when it swaps the schedule. Otherwise the task needs time and RunTask takes over.
    if (m_iTaskStatus != TS_NEW && m_iTaskStatus != TS_COMPLETE) break;
  }

  if (TaskIsRunning()) {
    const Task_t *task = GetTask();
    if (task) RunTask(task);
  }
  // Checked again because RunTask can part the two: a finished attack sets m_Activity to
  // ACT_RESET, and the difference makes the activity be set anew here.
  if (m_Activity != m_IdealActivity) SetActivity(m_IdealActivity);
}

// A negative difference is a turn to the right. Exactly -45 starts the right turn, while exactly
// 45 does not start the left one. Smaller turns, and models without the sequence, keep the
// activity they have and still turn in RunTask.
void CBaseMonster::SetTurnActivity() {
  const float difference = FlYawDiff();
  if (difference <= -kFacingTurnLimit && LookupActivity(ACT_TURN_RIGHT) != ACTIVITY_NOT_AVAILABLE) {
    m_IdealActivity = ACT_TURN_RIGHT;
  } else if (difference > kFacingTurnLimit && LookupActivity(ACT_TURN_LEFT) != ACTIVITY_NOT_AVAILABLE) {
    m_IdealActivity = ACT_TURN_LEFT;
  }
}

namespace {

// The activity of each attack task, with or without turning toward the enemy.
Activity AttackActivity(int task) {
  switch (task) {
    case TASK_RANGE_ATTACK1: case TASK_RANGE_ATTACK1_NO_TURN: return ACT_RANGE_ATTACK1;
    case TASK_RANGE_ATTACK2: case TASK_RANGE_ATTACK2_NO_TURN: return ACT_RANGE_ATTACK2;
    case TASK_MELEE_ATTACK1: case TASK_MELEE_ATTACK1_NO_TURN: return ACT_MELEE_ATTACK1;
    case TASK_MELEE_ATTACK2: case TASK_MELEE_ATTACK2_NO_TURN: return ACT_MELEE_ATTACK2;
    case TASK_RELOAD: case TASK_RELOAD_NO_TURN: return ACT_RELOAD;
    case TASK_SPECIAL_ATTACK1: return ACT_SPECIAL_ATTACK1;
    case TASK_SPECIAL_ATTACK2: return ACT_SPECIAL_ATTACK2;
    default: return ACT_RESET;
  }
}

}  // namespace

// The script tasks each line starts its own way (the rest of StartTask serves
// both); false for a task that is none of them. FaceScript sets the yaw a
// scripted monster turns to before it plays. The framework's own are in its
// layer: this is the stock line's.
VT_REPLACEABLE void CBaseMonster::FaceScript() {
  // Without a target the ideal yaw stays as it was.
  if (m_hTargetEnt) pev->ideal_yaw = UTIL_AngleMod(m_hTargetEnt->pev->angles.y);
}

VT_REPLACEABLE bool CBaseMonster::StartScriptTask(const Task_t *task) {
  // As in the other Start functions, the result says whether the task was recognised, not whether
  // it succeeded: a task that fails here still returns true, so StartTask does not log it as
  // unknown.
  switch (task->iTask) {
    case TASK_RUN_TO_TARGET:
    case TASK_WALK_TO_TARGET: {
      CBaseEntity *target = m_hTargetEnt;
      // Less than one unit away counts as having arrived, so no route is built.
      if (target && (target->pev->origin - pev->origin).Length() < 1) {
        TaskComplete();
        break;
      }
      const Activity activity = task->iTask == TASK_WALK_TO_TARGET ? ACT_WALK : ACT_RUN;
      // A model that cannot walk or run completes the task where it stands, so its schedule goes
      // on instead of failing.
      if (target && LookupActivity(activity) == ACTIVITY_NOT_AVAILABLE) {
        TaskComplete();
        break;
      }
      if (!target || !MoveToTarget(activity, 2)) {
        TaskFail();
        ALERT(at_aiconsole, "%s Failed to reach target!!!\n", STRING(pev->classname));
        RouteClear();
      }
      TaskComplete();
      break;
    }
    case TASK_WAIT_FOR_SCRIPT:
      if (!m_pCine) {
        ScriptGone();
      } else if (!FStringNull(m_pCine->m_iszIdle)) {
        // The idle sequence fills the wait. RunTask watches for the script's start time and then
        // plays the main sequence through ScriptWaitOver.
        m_pCine->StartSequence(this, m_pCine->m_iszIdle, 0);
        // When the idle and the main sequence are the same, the monster is held still on it, so
        // the action does not play early; ScriptWaitOver sets the frame rate back to 1.
        if (FStrEq(STRING(m_pCine->m_iszIdle), STRING(m_pCine->m_iszPlay))) pev->framerate = 0;
      } else {
        m_IdealActivity = ACT_IDLE;
      }
      break;
    case TASK_PLAY_SCRIPT:
      if (!m_pCine) {
        ScriptGone();
        break;
      }
      // Flying and off the ground, the monster is not pulled down by gravity while the script's
      // sequence plays.
      pev->movetype = MOVETYPE_FLY;
      pev->flags &= ~FL_ONGROUND;
      m_scriptState = SCRIPT_PLAYING;
      break;
    case TASK_PLANT_ON_SCRIPT:
      if (m_hTargetEnt) pev->origin = m_hTargetEnt->pev->origin;  // assigned, not relinked
      TaskComplete();
      break;
    default:
      return false;
  }
  return true;
}

// Turning and facing: a turn by an angle, or toward a hint node's yaw, the last
// position, the target, the enemy, the route or the script.
bool CBaseMonster::StartFacingTask(const Task_t *task) {
  // Apart from TASK_FACE_SCRIPT, these tasks only set the yaw to reach and perhaps a turning
  // activity; RunTask makes the turn and completes them.
  switch (task->iTask) {
    case TASK_TURN_RIGHT:
    case TASK_TURN_LEFT: {
      // Yaw grows to the left, so a right turn is negated. From a yaw of 350, a left turn of 90
      // gives 440, which wraps to about 80.
      const float turn = task->iTask == TASK_TURN_LEFT ? task->flData : -task->flData;
      pev->ideal_yaw = UTIL_AngleMod(UTIL_AngleMod(pev->angles.y) + turn);
      SetTurnActivity();
      break;
    }
    case TASK_FACE_HINT_NODE: {
      Activity activity;
      float yaw;
      // The yaw and activity are uninitialised until NodeHint succeeds, so they are used only in
      // that branch.
      if (NodeHint(m_iHintNode, &activity, &yaw)) {
        pev->ideal_yaw = yaw;
        SetTurnActivity();
      } else {
        TaskFail();
      }
      break;
    }
    case TASK_FACE_LAST_POSITION:
      MakeIdealYaw(m_vecLastPosition);
      SetTurnActivity();
      break;
    case TASK_FACE_TARGET:
      if (m_hTargetEnt) {
        MakeIdealYaw(m_hTargetEnt->pev->origin);
        SetTurnActivity();
      } else {
        TaskFail();
      }
      break;
    case TASK_FACE_ENEMY:
      // Faces where the enemy was last known to be, so the task needs no live enemy handle.
      MakeIdealYaw(m_vecEnemyLKP);
      SetTurnActivity();
      break;
    case TASK_FACE_IDEAL:
      // Uses the ideal yaw that something earlier left in place; the task sets none itself.
      SetTurnActivity();
      break;
    case TASK_FACE_ROUTE:
      // The route index is read only once a route is known to exist.
      if (FRouteClear()) {
        ALERT(at_aiconsole, "No route to face!\n");
        TaskFail();
      } else {
        MakeIdealYaw(m_Route[m_iRouteIndex].vecLocation);
        SetTurnActivity();
      }
      break;
    case TASK_FACE_SCRIPT:
      FaceScript();
      // Completes at once, without waiting for the turn; RunTask has no case for this task.
      TaskComplete();
      m_IdealActivity = ACT_IDLE;
      RouteClear();
      break;
    default:
      return false;
  }
  return true;
}

// Finding cover from the enemy, from where the monster stands or from the best
// sound it hears.
bool CBaseMonster::StartCoverTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_FIND_NEAR_COVER_FROM_ENEMY:
    case TASK_FIND_FAR_COVER_FROM_ENEMY:
    case TASK_FIND_COVER_FROM_ENEMY: {
      CBaseEntity *enemy = m_hEnemy;
      if (!enemy) {
        TaskFail();
        break;
      }
      // The argument is the least distance for far cover and the greatest for near cover. With
      // 300, far cover is sought from 300 to CoverRadius(), near cover from 0 to 300; the plain
      // task takes 0 to CoverRadius().
      const float least = task->iTask == TASK_FIND_FAR_COVER_FROM_ENEMY ? task->flData : 0;
      const float greatest = task->iTask == TASK_FIND_NEAR_COVER_FROM_ENEMY ? task->flData : CoverRadius();
      if (FindCover(enemy->pev->origin, enemy->pev->view_ofs, least, greatest)) {
        TaskComplete();
      } else {
        TaskFail();
      }
      break;
    }
    case TASK_FIND_COVER_FROM_ORIGIN:
      // The monster's own position and eyes stand in for the threat, so this needs no enemy.
      if (FindCover(pev->origin, pev->view_ofs, 0, CoverRadius())) {
        // Here the argument is a time in seconds, not a distance: at time 100 with an argument of
        // 2 the move wait ends at 102. TASK_CLEAR_MOVE_WAIT cuts it short.
        m_flMoveWaitFinished = gpGlobals->time + task->flData;
        TaskComplete();
      } else {
        TaskFail();
      }
      break;
    case TASK_FIND_LATERAL_COVER_FROM_ENEMY: {
      CBaseEntity *threat = m_hEnemy;
      // With no enemy the monster seeks cover from the spot it stands on.
      if (!threat) threat = this;
      // A sidestep is tried first; the wider search runs only if that finds nothing.
      if (FindLateralCover(threat->pev->origin, threat->pev->view_ofs) ||
          FindCover(threat->pev->origin, threat->pev->view_ofs, 0, CoverRadius())) {
        m_flMoveWaitFinished = gpGlobals->time + task->flData;
        TaskComplete();
      } else {
        TaskFail();
      }
      break;
    }
    case TASK_FIND_COVER_FROM_BEST_SOUND: {
      CSound *sound = PBestSound();
      // The loudness serves as the least distance, so a louder sound sends the monster further
      // off. A sound has no eyes, hence the zero view offset.
      if (sound && FindCover(sound->m_vecPosition, Vector(0, 0, 0), static_cast<float>(sound->m_iLoudness),
                             CoverRadius())) {
        m_flMoveWaitFinished = gpGlobals->time + task->flData;
        TaskComplete();
      } else {
        TaskFail();
      }
      break;
    }
    default:
      return false;
  }
  return true;
}

// Routes: to the enemy (or where it was last seen, or its corpse), a spot, the
// target, a hint node, the last position, the best sound or scent.
bool CBaseMonster::StartRouteTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_PATH_TO_ENEMY: {
      CBaseEntity *enemy = m_hEnemy;
      if (!enemy) {
        TaskFail();
        break;
      }
      // A route to the enemy itself is tried first, then one to a place near it, searched no
      // further out than the enemy's present distance.
      if (BuildRoute(enemy->pev->origin, WAYPOINT_TO_ENEMY, enemy) ||
          BuildNearestRoute(enemy->pev->origin, enemy->pev->view_ofs, 0,
                            (enemy->pev->origin - pev->origin).Length())) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToEnemy failed!!\n");
        TaskFail();
      }
      break;
    }
    case TASK_PATH_TO_ENEMY_LKP:
      // The fallback uses the monster's own view offset, since there may be no enemy to take one
      // from.
      if (BuildRoute(m_vecEnemyLKP, WAYPOINT_LOCATION, nullptr) ||
          BuildNearestRoute(m_vecEnemyLKP, pev->view_ofs, 0, (m_vecEnemyLKP - pev->origin).Length())) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToEnemyLKP failed!!\n");
        TaskFail();
      }
      break;
    case TASK_PATH_TO_ENEMY_CORPSE:
      // Fills gpGlobals->forward, which the goal below needs. The back-off follows the monster's
      // own facing: looking along +x at a corpse at x = 500, it aims for x = 436.
      UTIL_MakeVectors(pev->angles);
      if (BuildRoute(m_vecEnemyLKP - gpGlobals->forward * kCorpseBackOff, WAYPOINT_LOCATION, nullptr)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToEnemyCorpse failed!!\n");
        TaskFail();
      }
      break;
    case TASK_PATH_TO_SPOT: {
      CBaseEntity *player = UTIL_FirstPlayer();
      if (BuildRoute(m_vecMoveGoal, WAYPOINT_LOCATION, player)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToSpot failed!!\n");
        TaskFail();
      }
      break;
    }
    case TASK_PATH_TO_TARGET:
      // The old route goes first, so a failure does not leave the monster following it.
      RouteClear();
      if (m_hTargetEnt && MoveToTarget(m_movementActivity, 1)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToSpot failed!!\n");
        TaskFail();
      }
      break;
    case TASK_PATH_TO_HINT_NODE: {
      Vector origin;
      if (NodeOrigin(m_iHintNode, &origin) && MoveToLocation(m_movementActivity, 2, origin)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToHintNode failed!!\n");
        TaskFail();
      }
      break;
    }
    case TASK_PATH_TO_LAST_POSITION:
      m_vecMoveGoal = m_vecLastPosition;
      if (MoveToLocation(m_movementActivity, 2, m_vecMoveGoal)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToLastPosition failed!!\n");
        TaskFail();
      }
      break;
    case TASK_PATH_TO_BEST_SOUND:
    case TASK_PATH_TO_BEST_SCENT: {
      const bool sound = task->iTask == TASK_PATH_TO_BEST_SOUND;
      CSound *best = sound ? PBestSound() : PBestScent();
      if (best && MoveToLocation(m_movementActivity, 2, best->m_vecPosition)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, sound ? "GetPathToBestSound failed!!\n" : "GetPathToBestScent failed!!\n");
        TaskFail();
      }
      break;
    }
    default:
      return false;
  }
  return true;
}

// Movement along a route: stopping, closing on the target, the wait before
// moving, and whether the route is run, walked or strafed.
bool CBaseMonster::StartMovementTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_STOP_MOVING:
      // Only a monster whose ideal activity is its movement is told to stop; one playing something
      // else keeps that activity.
      if (m_IdealActivity == m_movementActivity) m_IdealActivity = GetStoppedActivity();
      RouteClear();
      TaskComplete();
      break;
    case TASK_MOVE_TO_TARGET_RANGE: {
      CBaseEntity *target = m_hTargetEnt;
      if (!target) {  // nothing to measure to
        TaskFail();
        break;
      }
      if ((target->pev->origin - pev->origin).Length() < 1) {
        TaskComplete();
        break;
      }
      m_vecMoveGoal = target->pev->origin;
      // Success leaves the task open: RunTask follows the target, picks the gait and completes the
      // task once within range.
      if (!MoveToTarget(ACT_WALK, 2)) TaskFail();
      break;
    }
    case TASK_CLEAR_MOVE_WAIT:
      m_flMoveWaitFinished = gpGlobals->time;
      TaskComplete();
      break;
    case TASK_RUN_PATH:
      // The gait falls back to walking when the model cannot run, and TASK_WALK_PATH does the
      // reverse. The fallback itself is not looked up.
      m_movementActivity = LookupActivity(ACT_RUN) != ACTIVITY_NOT_AVAILABLE ? ACT_RUN : ACT_WALK;
      TaskComplete();
      break;
    case TASK_WALK_PATH:
      m_movementActivity = LookupActivity(ACT_WALK) != ACTIVITY_NOT_AVAILABLE ? ACT_WALK : ACT_RUN;
      TaskComplete();
      break;
    case TASK_STRAFE_PATH: {
      const Vector2D toRoute = (m_Route[0].vecLocation - pev->origin).Make2D().Normalize();
      // Must run before gpGlobals->right is read below. Facing +x, right is -y, so a route point
      // towards +y gives a dot product of -1 and a strafe to the left; a product of 0 goes left
      // too.
      UTIL_MakeVectors(pev->angles);
      const Vector2D right = Vector(gpGlobals->right).Make2D().Normalize();
      m_movementActivity = DotProduct(toRoute, right) > 0 ? ACT_STRAFE_RIGHT : ACT_STRAFE_LEFT;
      TaskComplete();
      break;
    }
    default:
      return false;
  }
  return true;
}

// Memory: its bits, the last position, the hint node and what the monster ate.
bool CBaseMonster::StartMemoryTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_REMEMBER:
      Remember(MemoryBitsOf(task->flData));
      TaskComplete();
      break;
    case TASK_FORGET:
      Forget(MemoryBitsOf(task->flData));
      TaskComplete();
      break;
    case TASK_FIND_HINT_NODE:
      m_iHintNode = FindHintNode();
      // -1 stands for no hint node, the same value TASK_CLEAR_HINT_NODE stores.
      if (m_iHintNode != -1) {
        TaskComplete();
      } else {
        TaskFail();
      }
      break;
    case TASK_STORE_LAST_POSITION:
      m_vecLastPosition = pev->origin;
      TaskComplete();
      break;
    case TASK_CLEAR_LAST_POSITION:
      m_vecLastPosition = Vector(0, 0, 0);
      TaskComplete();
      break;
    case TASK_CLEAR_HINT_NODE:
      m_iHintNode = -1;
      TaskComplete();
      break;
    case TASK_EAT:
      Eat(task->flData);
      TaskComplete();
      break;
    default:
      return false;
  }
  return true;
}

// The schedule itself: the next one, the one a failure leads to, the ideal
// state, and the start of the script the monster waits for.
bool CBaseMonster::StartScheduleTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_SET_SCHEDULE: {
      const Schedule_t *schedule = GetScheduleOfType(static_cast<int>(task->flData));
      if (schedule) {
        // There is no TaskComplete here on purpose: ChangeSchedule has already made the first task
        // of the new schedule current, and completing now would skip it.
        ChangeSchedule(schedule);
      } else {
        // An unknown type fails the present schedule, so its fail schedule gets its turn, rather
        // than dropping to the idle fallback in ChangeSchedule.
        TaskFail();
      }
      break;
    }
    case TASK_SET_FAIL_SCHEDULE:
      m_failSchedule = static_cast<int>(task->flData);
      TaskComplete();
      break;
    case TASK_CLEAR_FAIL_SCHEDULE:
      m_failSchedule = SCHEDULE_NONE;
      TaskComplete();
      break;
    case TASK_SET_IDEAL_STATE:
      // If this differs from the present state, the next pass of MaintainSchedule replaces the
      // schedule, so tasks listed after this one may not run.
      m_IdealMonsterState = static_cast<MONSTERSTATE>(static_cast<int>(task->flData));
      TaskComplete();
      break;
    case TASK_ENABLE_SCRIPT:
      if (!m_pCine) {
        ScriptGone();
        break;
      }
      m_pCine->DelayStart(0);
      TaskComplete();
      break;
    default:
      return false;
  }
  return true;
}

// Sound and waiting: the monster's own sounds, and waits for a time, for its
// movement, for a client to see it, or for ever.
bool CBaseMonster::StartSoundOrWaitTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_SOUND_NOTE:
      ALERT(at_aiconsole, "SOUND\n");
      TaskComplete();
      break;
    case TASK_SOUND_DEATH_ALT:
    case TASK_SOUND_DEATH:
      DeathSound();
      TaskComplete();
      break;
    case TASK_SOUND_IDLE:
      IdleSound();
      TaskComplete();
      break;
    case TASK_SOUND_ALERT:
      AlertSound();
      TaskComplete();
      break;
    case TASK_SOUND_PAIN:
      PainSound();
      TaskComplete();
      break;
    case TASK_WAIT_FOR_MOVEMENT:
      // With no route there is nothing to wait for; otherwise RunTask completes the task when the
      // movement goal is gone.
      if (FRouteClear()) TaskComplete();
      break;
    case TASK_WAIT_RANDOM:
      // An argument of 3 waits between 0.1 and 3 seconds. The waits store an absolute end time,
      // which RunTask compares with the clock.
      m_flWaitFinished = gpGlobals->time + RANDOM_FLOAT(0.1f, task->flData);
      break;
    case TASK_WAIT_SECONDS:
    case TASK_WAIT_FACING_ENEMY:
      m_flWaitFinished = gpGlobals->time + task->flData;
      break;
    case TASK_WAIT_FOREVER:
    // Nothing to prepare. RunTask has no case for TASK_WAIT_FOREVER, so only an interrupt or a
    // change of state or schedule ends it.
    case TASK_WAIT_FOR_CLIENT_PVS:
      break;
    default:
      return false;
  }
  return true;
}

// Activities: a sequence or a hint node's activity played, an attack, a set
// activity, a flinch, dying.
bool CBaseMonster::StartActivityTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_PLAY_SEQUENCE_FACE_ENEMY:
    case TASK_PLAY_SEQUENCE_FACE_TARGET:
    case TASK_PLAY_SEQUENCE:
      // Stays open until the sequence has finished in RunTask, whereas TASK_SET_ACTIVITY below
      // completes at once and leaves the activity playing.
      m_IdealActivity = static_cast<Activity>(static_cast<int>(task->flData));
      break;
    case TASK_PLAY_HINT_ACTIVITY: {
      Activity activity;
      float yaw;
      if (NodeHint(m_iHintNode, &activity, &yaw)) {
        m_IdealActivity = activity;
      } else {
        TaskFail();
      }
      break;
    }
    case TASK_MELEE_ATTACK1_NO_TURN:
    case TASK_MELEE_ATTACK1:
    case TASK_MELEE_ATTACK2_NO_TURN:
    case TASK_MELEE_ATTACK2:
    case TASK_RANGE_ATTACK1_NO_TURN:
    case TASK_RANGE_ATTACK1:
    case TASK_RANGE_ATTACK2_NO_TURN:
    case TASK_RANGE_ATTACK2:
    case TASK_RELOAD_NO_TURN:
    case TASK_RELOAD:
    case TASK_SPECIAL_ATTACK1:
    case TASK_SPECIAL_ATTACK2:
      m_IdealActivity = AttackActivity(task->iTask);
      break;
    case TASK_SET_ACTIVITY:
      m_IdealActivity = static_cast<Activity>(static_cast<int>(task->flData));
      TaskComplete();
      break;
    case TASK_SMALL_FLINCH:
      m_IdealActivity = GetSmallFlinchActivity();
      break;
    case TASK_DIE:
      RouteClear();
      m_IdealActivity = GetDeathActivity();
      // Dying begins here; RunTask marks the monster dead when the death sequence ends.
      pev->deadflag = DEAD_DYING;
      break;
    default:
      return false;
  }
  return true;
}

// A task starts in its family; the script tasks, which each line starts its
// own way, come last.
void CBaseMonster::StartTask(const Task_t *task) {
  // The first family that knows the task ends the chain, so a task listed in two families would be
  // started only by the earlier one.
  if (StartFacingTask(task) || StartCoverTask(task) || StartRouteTask(task) || StartMovementTask(task) ||
      StartMemoryTask(task) || StartScheduleTask(task) || StartSoundOrWaitTask(task) || StartActivityTask(task) ||
      StartScriptTask(task))
    return;
  ALERT(at_aiconsole, "No StartTask entry for %d\n", task->iTask);
}

// A script that is gone (removed under its monster) cannot be waited for or
// played: the task fails; the failed schedule stays in place until the loop
// replaces it, so that the failure is logged with the task it happened in;
// and a scripted monster leaves the script as one without a script does.
void CBaseMonster::ScriptGone() {
  TaskFail();
  // A monster neither in a script nor on its way into one only fails the task and keeps clear of
  // the script cleanup.
  if (m_MonsterState != MS_SCRIPT && m_IdealMonsterState != MS_SCRIPT) return;
  ALERT(at_aiconsole, "Script failed for %s\n", STRING(pev->classname));
  CineCleanup();
}

void CBaseMonster::RunTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_TURN_RIGHT:
    case TASK_TURN_LEFT:
    case TASK_FACE_IDEAL:
    case TASK_FACE_ROUTE:
    case TASK_FACE_HINT_NODE:
    case TASK_FACE_TARGET:
    case TASK_FACE_LAST_POSITION:
      // Turns toward the yaw fixed when the task started, so TASK_FACE_TARGET does not follow a
      // target that moves. TASK_FACE_ENEMY below works its yaw out again each time.
      ChangeYaw(UTIL_WholeNumber(pev->yaw_speed));
      if (FacingIdeal()) TaskComplete();
      break;
    case TASK_FACE_ENEMY:
      MakeIdealYaw(m_vecEnemyLKP);
      ChangeYaw(UTIL_WholeNumber(pev->yaw_speed));
      if (FacingIdeal()) TaskComplete();
      break;
    case TASK_PLAY_SEQUENCE_FACE_ENEMY:
    case TASK_PLAY_SEQUENCE_FACE_TARGET: {
      CBaseEntity *facing = task->iTask == TASK_PLAY_SEQUENCE_FACE_ENEMY ? static_cast<CBaseEntity *>(m_hEnemy)
                                                                         : static_cast<CBaseEntity *>(m_hTargetEnt);
      // If the entity is gone the monster stops turning, but the sequence still plays out and
      // completes the task.
      if (facing) {
        pev->ideal_yaw = UTIL_VecToYaw(facing->pev->origin - pev->origin);
        ChangeYaw(UTIL_WholeNumber(pev->yaw_speed));
      }
      if (m_fSequenceFinished) TaskComplete();
      break;
    }
    case TASK_WAIT_FOR_CLIENT_PVS:
      if (FClientInPVS(edict())) TaskComplete();
      break;
    case TASK_WAIT_FACING_ENEMY:
      MakeIdealYaw(m_vecEnemyLKP);
      ChangeYaw(UTIL_WholeNumber(pev->yaw_speed));
      [[fallthrough]];
    case TASK_WAIT_SECONDS:
    case TASK_WAIT_RANDOM:
      if (gpGlobals->time >= m_flWaitFinished) TaskComplete();
      break;
    case TASK_MOVE_TO_TARGET_RANGE: {
      CBaseEntity *target = m_hTargetEnt;
      if (!target) {
        TaskFail();
        break;
      }
      float distance = (m_vecMoveGoal - pev->origin).Length2D();
      // The goal is refreshed when the monster seems to have arrived, or when the target has
      // strayed from it by over half the range. With a range of 100 that means nearer than 100 to
      // the old goal, or a target over 50 from it. Measuring again keeps the monster from stopping
      // at a place the target has left.
      if (distance < task->flData || (m_vecMoveGoal - target->pev->origin).Length() > task->flData * 0.5f) {
        m_vecMoveGoal = target->pev->origin;
        distance = (m_vecMoveGoal - pev->origin).Length2D();
        FRefreshRoute();
      }
      if (distance < task->flData) {
        TaskComplete();
        RouteClear();
      } else if (distance < kTargetRangeWalk) {
        m_movementActivity = ACT_WALK;
      } else if (distance >= kTargetRangeRun) {
        m_movementActivity = ACT_RUN;
      }
      break;
    }
    case TASK_WAIT_FOR_MOVEMENT:
      if (m_movementGoal == GOAL_NONE) {
        TaskComplete();
        RouteClear();
      }
      break;
    case TASK_DIE:
      // Both tests must hold, so the body is not settled before the last frame shows.
      if (m_fSequenceFinished && pev->frame >= kFinalFrame) {
        pev->deadflag = DEAD_DEAD;
        // Thinking is cleared before the fade-out starts; done afterwards, it would also clear any
        // think function the fade had set.
        SetThink(nullptr);
        pev->framerate = 0;
        // A body that lies flat keeps its width and is cut to one unit in height; otherwise the
        // box shrinks to 8 by 8 by 1.
        if (BBoxFlat()) {
          UTIL_SetSize(pev, pev->mins, Vector(pev->maxs.x, pev->maxs.y, pev->mins.z + 1));
        } else {
          UTIL_SetSize(pev, Vector(-4, -4, 0), Vector(4, 4, 1));
        }
        if (ShouldFadeOnDeath()) {
          SUB_StartFadeOut();
        } else {
          // Only a body that stays leaves a carcass entry in the sound list, with a volume of 384
          // for 30 seconds.
          CSoundEnt::InsertSound(AISOUND_CARCASS, pev->origin, static_cast<int>(kCarcassVolume), kCarcassSeconds);
        }
      }
      break;
    case TASK_RANGE_ATTACK1:
    case TASK_RANGE_ATTACK2:
    case TASK_MELEE_ATTACK1:
    case TASK_MELEE_ATTACK2:
    case TASK_RELOAD:
    case TASK_SPECIAL_ATTACK1:
    case TASK_SPECIAL_ATTACK2:
      // The turning attacks track the enemy's last known position, then share the completion test
      // of the fixed ones below.
      MakeIdealYaw(m_vecEnemyLKP);
      ChangeYaw(UTIL_WholeNumber(pev->yaw_speed));
      [[fallthrough]];
    case TASK_RANGE_ATTACK1_NO_TURN:
    case TASK_RANGE_ATTACK2_NO_TURN:
    case TASK_MELEE_ATTACK1_NO_TURN:
    case TASK_MELEE_ATTACK2_NO_TURN:
    case TASK_RELOAD_NO_TURN:
      if (m_fSequenceFinished) {
        // Makes m_Activity differ from the ideal, so the same attack chosen twice running plays
        // from its start instead of being taken as already set.
        m_Activity = ACT_RESET;
        TaskComplete();
      }
      break;
    case TASK_SMALL_FLINCH:
    case TASK_PLAY_SEQUENCE:
    case TASK_PLAY_HINT_ACTIVITY:
      if (m_fSequenceFinished) TaskComplete();
      break;
    case TASK_WAIT_FOR_SCRIPT:
      if (!m_pCine) {
        ScriptGone();
        break;
      }
      // Both must hold: no delay outstanding on the script, and its start time reached.
      if (m_pCine->m_iDelay <= 0 && gpGlobals->time >= m_pCine->m_startTime) {
        // Must come before ScriptWaitOver, which may clear the schedule and set the status to
        // TS_NEW; completing afterwards would overwrite that.
        TaskComplete();
        ScriptWaitOver();
      }
      break;
    case TASK_PLAY_SCRIPT:
      if (!m_pCine) {
        ScriptGone();
        break;
      }
      if (m_fSequenceFinished) ScriptSequenceFinished();
      break;
    default:
      break;
  }
}

// The wait for a script is over: the monster starts playing it.
VT_REPLACEABLE void CBaseMonster::ScriptWaitOver() {
  // The caller must have checked m_pCine, as RunTask does; it is used here without a test.
  m_pCine->StartSequence(this, m_pCine->m_iszPlay, 1);
  // If the sequence is already over as soon as it starts, there is nothing to play, and dropping
  // the schedule lets the loop choose another.
  if (m_fSequenceFinished) ClearSchedule();
  // Releases the freeze that TASK_WAIT_FOR_SCRIPT applies when the idle and main sequences are the
  // same.
  pev->framerate = 1.0f;
}

// The script's sequence has played to its end: the script is done with.
VT_REPLACEABLE void CBaseMonster::ScriptSequenceFinished() { m_pCine->SequenceDone(this); }
