#pragma once
// The script entity that takes a monster over, as far as the monster side of
// the protocol needs it.

#include "basemonster.h"

// Script states of the possessed monster (CBaseMonster::m_scriptState).
enum { SCRIPT_PLAYING = 0, SCRIPT_WAIT = 1, SCRIPT_CLEANUP = 2, SCRIPT_WALK_TO_MARK = 3, SCRIPT_RUN_TO_MARK = 4 };

// Spawn flags of a script.
enum { SF_SCRIPT_NOINTERRUPT = 0x20 };

class CCineMonster : public CBaseMonster {
 public:
  string_t m_iszIdle;
  string_t m_iszPlay;
  string_t m_iszEntity;
  int m_fMoveTo;
  int m_iFinishSchedule;
  float m_flRadius;
  float m_flRepeat;
  int m_iDelay;
  float m_startTime;
  int m_saved_movetype;
  int m_saved_solid;
  int m_saved_effects;
  int m_interruptable;

  int IgnoreConditions() override;

  virtual void PossessEntity();
  virtual int StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty);
  virtual int FCanOverrideState();
  virtual void FixScriptMonsterSchedule(CBaseMonster *monster);

  void AllowInterrupt(int allow);
  int CanInterrupt();
  void SequenceDone(CBaseMonster *monster);
  void DelayStart(int raise);
};
