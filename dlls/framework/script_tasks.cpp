// The script tasks of the framework's monsters. The framework walks a
// scripted monster to the script's move target, as a fixed place; waits for a
// script to start after its delay; plays a scripted_action's activity by
// number; puts the monster on the move target, or for the teleporting modes
// turns it by the turn target first (mode 6 turns it where it stands); and
// has tasks of its own that find the path to the script and end it. It turns
// to the script as its turn type says. A played sequence repeats as often as
// the script asks; the schedule's own last task ends the script.
#include "basemonster.h"
#include "framework_calls.h"
#include "util.h"
// after util.h, whose helpers its inline functions call
#include "scripted.h"

void CBaseMonster::FaceScript() {
  CCineMonster *script = m_pCine;
  if (script && script->m_fMoveTo != SCRIPT_MOVE_NO) {
    if (script->m_fTurnType == 1) {
      CBaseEntity *turn = m_hTargetEnt;
      MakeIdealYaw(turn ? turn->pev->origin : script->pev->origin);
    } else if (script->m_fTurnType == 0) {
      pev->ideal_yaw = UTIL_AngleMod(script->pev->angles.y);
    }
  }
}

bool CBaseMonster::StartScriptTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_RUN_TO_TARGET:
    case TASK_WALK_TO_TARGET: {
      CBaseEntity *goal = m_pCine ? m_pCine->MoveTarget() : nullptr;
      const Activity activity = task->iTask == TASK_WALK_TO_TARGET ? ACT_WALK : ACT_RUN;
      if (!goal || (goal->pev->origin - pev->origin).Length() < 1 ||
          LookupActivity(activity) == ACTIVITY_NOT_AVAILABLE) {
        TaskComplete();
        break;
      }
      if (!MoveToLocation(activity, 2, goal->pev->origin)) {
        TaskFail();
        ALERT(at_aiconsole, "%s Failed to reach script!!!\n", STRING(pev->classname));
        RouteClear();
      }
      TaskComplete();
      break;
    }
    case TASK_GET_PATH_TO_SCRIPT:
      RouteClear();
      if (m_pCine && MoveToLocation(m_movementActivity, 1, m_pCine->pev->origin)) {
        TaskComplete();
      } else {
        ALERT(at_aiconsole, "GetPathToSpot failed!!\n");
        TaskFail();
      }
      break;
    case TASK_END_SCRIPT:
      if (!m_pCine) {
        ScriptGone();
        break;
      }
      m_pCine->SequenceDone(this);
      TaskComplete();
      break;
    case TASK_WAIT_FOR_SCRIPT: {
      CCineMonster *script = m_pCine;
      if (!script) {
        ScriptGone();
      } else if (script->m_iDelay <= 0 && gpGlobals->time >= script->m_startTime) {
        TaskComplete();
      } else if (!script->IsAction() && !FStringNull(script->m_iszIdle)) {
        script->StartSequence(this, script->m_iszIdle, 0);
        if (FStrEq(STRING(script->m_iszIdle), STRING(script->m_iszPlay))) pev->framerate = 0;
      } else {
        m_IdealActivity = ACT_IDLE;
      }
      break;
    }
    case TASK_PLAY_SCRIPT: {
      CCineMonster *script = m_pCine;
      if (!script) {
        ScriptGone();
        break;
      }
      if (script->IsAction()) {
        // The activity a scripted_action plays, by its number.
        static const Activity kActions[] = {ACT_RANGE_ATTACK1,   ACT_RANGE_ATTACK2,   ACT_MELEE_ATTACK1,
                                            ACT_MELEE_ATTACK2,   ACT_SPECIAL_ATTACK1, ACT_SPECIAL_ATTACK2,
                                            ACT_RELOAD,          ACT_HOP};
        if (script->m_fAction >= 0 && script->m_fAction < static_cast<int>(ARRAYSIZE(kActions)))
          m_IdealActivity = kActions[script->m_fAction];
        pev->framerate = 1.0f;
        pev->movetype = MOVETYPE_FLY;
        pev->flags &= ~FL_ONGROUND;
      } else {
        script->StartSequence(this, script->m_iszPlay, 1);
        if (m_fSequenceFinished) ClearSchedule();
        pev->framerate = 1.0f;
      }
      m_scriptState = SCRIPT_PLAYING;
      break;
    }
    case TASK_PLANT_ON_SCRIPT: {
      CCineMonster *script = m_pCine;
      CBaseEntity *goal = script ? script->MoveTarget() : nullptr;
      if (script && script->m_fMoveTo != SCRIPT_MOVE_INSTANT && script->m_fMoveTo != SCRIPT_MOVE_TURN_IN_PLACE) {
        if (goal) UTIL_SetOrigin(this, goal->pev->origin);
      } else if (script) {
        CBaseEntity *turn = m_hTargetEnt;
        if (turn && script->m_fTurnType == 0) {
          pev->angles.y = turn->pev->angles.y;
        } else if (turn && script->m_fTurnType == 1) {
          pev->angles.y = UTIL_VecToYaw(turn->pev->origin - pev->origin);
        }
        pev->ideal_yaw = pev->angles.y;
        pev->avelocity = Vector(0, 0, 0);
        pev->velocity = Vector(0, 0, 0);
        pev->effects |= EF_NOINTERP;
        if (script->m_fMoveTo == SCRIPT_MOVE_INSTANT && goal) UTIL_SetOrigin(this, goal->pev->origin);
      }
      TaskComplete();
      break;
    }
    default:
      return false;
  }
  return true;
}

// The wait is over; the script task that follows plays the script.
void CBaseMonster::ScriptWaitOver() {}

void CBaseMonster::ScriptSequenceFinished() {
  ALERT(at_console, "Anim Finished\n");
  CCineMonster *script = m_pCine;
  if (script->m_iRepeatsLeft > 0) {
    --script->m_iRepeatsLeft;
    pev->frame = script->m_fRepeatFrame;
    ResetSequenceInfo();
  } else {
    TaskComplete();
  }
}
