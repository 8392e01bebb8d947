// Least forms of the monster operations whose full versions belong to
// scripted sequences, each marked with what it lacks; each is
// deleted here when its area lands with the real one.
#include "basemonster.h"
#include "scripted.h"
#include "util.h"

// --- scripts ----------------------------------------------------------------------------

// Stand-in: the cleanup of a script lacks putting the monster back where the
// script left it (position, angles, movement type, size and state).
void CBaseMonster::CineCleanup() {
  m_pCine = nullptr;
  m_hTargetEnt = nullptr;
  m_pGoalEnt = nullptr;
}

// Stand-in: a dying monster waits for death, any other leaves its script;
// the script is not told to end its sequence or fire its targets.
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

// Stand-in: the scripted-sequence entity's operations, as far as the AI core
// calls them; they lack possessing a monster, the sequence's keys and
// targets, overriding a monster's state and fixing its schedule.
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
