#pragma once
// Scripts that take a monster over: they bring it to a mark, loop an idle
// animation, play one animation when triggered and hand the monster back to
// its AI. Scripted sentences make a chosen speaker say a sentence.

#include "basemonster.h"

// Script states of the possessed monster (CBaseMonster::m_scriptState).
enum { SCRIPT_PLAYING = 0, SCRIPT_WAIT = 1, SCRIPT_CLEANUP = 2, SCRIPT_WALK_TO_MARK = 3, SCRIPT_RUN_TO_MARK = 4 };

// Spawn flags of a script.
enum {
  SF_SCRIPT_REPEATABLE = 0x4,
  SF_SCRIPT_LEAVECORPSE = 0x8,
  SF_SCRIPT_NOINTERRUPT = 0x20,
  SF_SCRIPT_OVERRIDESTATE = 0x40,
  SF_SCRIPT_NORESET = 0x80,
};

// The monster's own spawn flag that a script's end clears.
enum { SF_MONSTER_WAIT_FOR_SCRIPT = 0x80 };

// How hard a script may pull a monster out of what it is doing.
enum { SS_INTERRUPT_IDLE = 0, SS_INTERRUPT_BY_NAME = 1, SS_INTERRUPT_AI = 2 };

// How a monster reaches the script's mark (m_fMoveTo).
enum { SCRIPT_MOVE_NO = 0, SCRIPT_MOVE_WALK = 1, SCRIPT_MOVE_RUN = 2, SCRIPT_MOVE_INSTANT = 4, SCRIPT_MOVE_FACE = 5,
       SCRIPT_MOVE_TURN_IN_PLACE = 6 };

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

  static TYPEDESCRIPTION m_SaveData[13];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }  // scripts never cross a level change
  void Activate() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Touch(CBaseEntity *) override {}
  void Blocked(CBaseEntity *) override {}
  int IgnoreConditions() override;

  virtual void PossessEntity();
  virtual int StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty);
  virtual int FCanOverrideState();
  virtual void FixScriptMonsterSchedule(CBaseMonster *monster);

  VT_EXPORT void CineThink();
  void Die();
  void Pain() {}

  int FindEntity();
  void AllowInterrupt(int allow);
  int CanInterrupt();
  void SequenceDone(CBaseMonster *monster);
  void DelayStart(int raise);
  void CancelScript();
  // The monster the script holds, or null.
  CBaseMonster *HeldMonster() const;
  // Where the script sends its monster: the script's own place.
  CBaseEntity *MoveTarget() { return this; }

 protected:
  // Takes the held monster over: goal, script, saved state, the mark.
  void TakeOver(CBaseMonster *monster);
  int PlaySequence(CBaseMonster *target, string_t sequenceName, const char *unknownFormat);
};

class CCineAI : public CCineMonster {
 public:
  void PossessEntity() override;
  int StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty) override;
  int FCanOverrideState() override { return 1; }
  void FixScriptMonsterSchedule(CBaseMonster *monster) override;
};

// Cancels the script in one entity slot, when it is a "scripted_sequence"
// holding a scripted monster.
void ScriptEntityCancel(edict_t *e);
