// Least forms of the monster operations whose full versions belong to
// scripts. Each answers what its callers need today and is
// deleted here when its area lands with the real one.
#include "basemonster.h"
#include "scripted.h"
#include "util.h"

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
