#pragma once
// Scripts that take a monster over: they bring it to a mark, loop an idle
// animation, play one animation when triggered and hand the monster back to
// its AI. Scripted sentences make a chosen speaker say a sentence.

#include "basemonster.h"
#include "util.h"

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

#ifdef VT_FRAMEWORK
// The framework's flags: the monster dies when the script ends. Bits of the
// flag word a script hands CanPlaySequence (m_iPriority): an alert monster
// may be taken, any state, a monster that runs another script.
enum { SF_SCRIPT_DIE_AT_END = 0x100 };
enum { SCRIPT_TAKE_ALERT = 1, SCRIPT_TAKE_ANY_STATE = 2, SCRIPT_TAKE_SCRIPTED = 4 };
#endif

// How a monster reaches the script's mark (m_fMoveTo).
enum { SCRIPT_MOVE_NO = 0, SCRIPT_MOVE_WALK = 1, SCRIPT_MOVE_RUN = 2, SCRIPT_MOVE_INSTANT = 4, SCRIPT_MOVE_FACE = 5,
       SCRIPT_MOVE_TURN_IN_PLACE = 6 };

class CCineMonster : public CBaseMonster {
 public:
  // A script looks for its monster every second; it starts a moment after
  // it is told, and a monster held for a trigger waits as good as forever.
  static constexpr float kSearchInterval = 1.0f;
  static constexpr float kStartSoon = 0.05f;
  static constexpr float kWaitForTrigger = 1.0e6f;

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
#ifdef VT_FRAMEWORK
  int m_iState;  // off, turning on while its monsters walk to their marks, on
  string_t m_iszAttack;       // the turn target
  string_t m_iszMoveTarget;   // the move target
  string_t m_iszFireOnBegin;  // fired when the play starts
  int m_fTurnType;
  int m_fAction;  // the activity a scripted_action plays
  int m_iRepeats;
  int m_iRepeatsLeft;
  float m_fRepeatFrame;
  int m_iPriority;  // the flag word handed to CanPlaySequence
  // The move target as a handle, so one removed mid-walk reads as gone; not
  // saved: found again by name the first time it is asked for.
  EHANDLE m_hMoveTarget;
  int m_moveTargetKnown;

  static TYPEDESCRIPTION m_SaveData[22];
  STATE GetState() override { return static_cast<STATE>(m_iState); }
#else
  static TYPEDESCRIPTION m_SaveData[13];
#endif

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }  // scripts never cross a level change
  void Activate() override;
  // Precaches the sequences of the monster the script will take.
  void PrecacheSequences();
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Touch(CBaseEntity *) override {}
  void Blocked(CBaseEntity *) override {}
  int IgnoreConditions() override;

  virtual void PossessEntity();
  virtual int StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty);
#ifndef VT_FRAMEWORK
  virtual int FCanOverrideState();
#endif
  virtual void FixScriptMonsterSchedule(CBaseMonster *monster);
  // The schedule the script's key chooses for the monster it lets go.
  void FinishSchedule(CBaseMonster *monster);
  // How the script starts: its first think, and what it may take.
  void PrepareStart();

  VT_EXPORT void CineThink();
  void Die();
  void Pain() {}

  int FindEntity();
  // The next entity of the name after `after` (null: the first).
  CBaseEntity *NextNamed(CBaseEntity *after, const char *name);
  // Whether the script may take the monster, found by name or near it.
  int MayPlay(CBaseMonster *monster, int byName);
  // Whether a cancel applies to the entity (a script of a class that holds
  // monsters); what a cancelled script and its released monster do then.
  static int Cancellable(entvars_t *entity);
  void Stopped();
  void Released(CBaseMonster *monster);
  void AllowInterrupt(int allow);
  int CanInterrupt();
  void SequenceDone(CBaseMonster *monster);
  // What a script sets again as its sequence ends, for its next run.
  void RearmAfterSequence();
  void DelayStart(int raise);
  void CancelScript();
  // The monster the script holds, or null.
  CBaseMonster *HeldMonster() const;
  // Whether this is a scripted_action, which plays an activity (the
  // framework's).
  int IsAction() { return FClassnameIs(pev, "scripted_action"); }
  // Where the script sends its monster: the script's own place, or in the
  // framework its move target; null once that is gone.
#ifdef VT_FRAMEWORK
  CBaseEntity *MoveTarget();
  VT_EXPORT void InitIdleThink();
#else
  CBaseEntity *MoveTarget() { return this; }
#endif

 protected:
  // Takes the held monster over: goal, script, saved state, the mark.
  void TakeOver(CBaseMonster *monster);
  int PlaySequence(CBaseMonster *target, string_t sequenceName, const char *unknownFormat);
};

#ifndef VT_FRAMEWORK
class CCineAI : public CCineMonster {
 public:
  void PossessEntity() override;
  int StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty) override;
  int FCanOverrideState() override { return 1; }
  void FixScriptMonsterSchedule(CBaseMonster *monster) override;
};
#endif

// Cancels the script in one entity slot, when it is a "scripted_sequence"
// holding a scripted monster.
void ScriptEntityCancel(edict_t *e);

class CScriptedSentence : public CBaseToggle {
 public:
  string_t m_iszSentence;
  string_t m_iszEntity;
  float m_flRadius;
  float m_flDuration;
  float m_flRepeat;
  float m_flAttenuation;
  float m_flVolume;
  int m_active;
#ifdef VT_FRAMEWORK
  int m_playing;  // the sentence is under way
#endif
  string_t m_iszListener;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }

  VT_EXPORT void FindThink();
  VT_EXPORT void DelayThink();
#ifdef VT_FRAMEWORK
  STATE GetState() override { return m_playing ? STATE_ON : STATE_OFF; }
  VT_EXPORT void DurationThink();
#endif
  // What each line does of its own: a sentence without a speaker played
  // through the player's suit (1 played, 0 not, -1 it has a speaker), the
  // mark that it plays, the wait for the next, and the next entity of a name.
  int PlayThroughSuit();
  void MarkPlaying();
  void WaitToRefire();
  CBaseEntity *NextNamed(CBaseEntity *after, const char *name);
  // What a use keeps of its activator, to find the speaker with.
  void KeepActivator(CBaseEntity *activator);
  CBaseToggle *FindEntity();
  int AcceptableSpeaker(CBaseToggle *speaker);
  int StartSentence(CBaseToggle *speaker);
};

// A monster that only stands in its model's first sequence, a solid box.
class CFurniture : public CBaseMonster {
 public:
  void Spawn() override;
  int Classify() override { return CreatureClass(CLASS_NONE); }
  int ObjectCaps() override { return 0; }
  void Die() { UTIL_Remove(this); }

 protected:
  // The furniture's start with its model, as solid as a kind of it is.
  void SpawnAs(int solid);
};
