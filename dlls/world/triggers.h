#pragma once
// Brush trigger volumes, the level change that moves the player between
// maps, and the part of the target changer that both code lines share.

#include <cstdint>

#include "cbase.h"

// ObjectCaps bit: the entity travels with a level change wherever it stands.
enum { FCAP_FORCE_TRANSITION = 0x00000080 };

// Spawn flags of trigger_multiple and trigger_once.
enum { SF_TRIGGER_ALLOWMONSTERS = 1, SF_TRIGGER_NOCLIENTS = 2, SF_TRIGGER_PUSHABLES = 4 };
// Spawn flags of trigger_counter.
enum { SF_TRIGGER_NOMESSAGE = 1 };
// Spawn flags of trigger_hurt.
enum {
  SF_TRIGGER_HURT_TARGETONCE = 1,
  SF_TRIGGER_HURT_START_OFF = 2,
  SF_TRIGGER_HURT_NO_CLIENTS = 8,
  SF_TRIGGER_HURT_CLIENTONLYFIRE = 16,
  SF_TRIGGER_HURT_CLIENTONLYTOUCH = 32
};
// Spawn flags of trigger_changelevel.
enum { SF_CHANGELEVEL_USEONLY = 2 };

// An invisible brush volume that reacts to what touches it.
class CBaseTrigger : public CBaseToggle {
 public:
  void KeyValue(KeyValueData *kvd) override;
  int ObjectCaps() override { return 0; }

  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void CounterUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void MultiTouch(CBaseEntity *other);
  VT_EXPORT void HurtTouch(CBaseEntity *other);
  VT_EXPORT void MultiWaitOver();
  VT_EXPORT void TeleportTouch(CBaseEntity *other);

  void InitTrigger();
  void ActivateMultiTrigger(CBaseEntity *activator);
  // Takes the keys every volume knows; answers whether kvd's was one. A line
  // that reads them otherwise replaces this, never KeyValue: the class's
  // table of operations is made where KeyValue is defined, which must be once.
  bool TakeKey(KeyValueData *kvd);
#ifdef VT_FRAMEWORK
  // Whether the toucher may set the volume off: a name filter, else by kind.
  int CanTouch(entvars_t *toucher);
  // The keys only trigger_hurt takes ("damage", "damagetype", "cangib") and
  // only trigger_counter takes ("count"); answer whether kvd's was one.
  bool TakeHurtKey(KeyValueData *kvd);
  bool TakeCountKey(KeyValueData *kvd);
  // A volume's own keys (`own`) first, then every volume's.
  void TakeOwnKey(KeyValueData *kvd, bool (CBaseTrigger::*own)(KeyValueData *));
#endif

  // Clients hurt in the current half-second beyond the 32 that `impulse`
  // holds, one bit each from client 33 on. Not saved: the window is short.
  enum { kHurtWordsAbove32 = 7 };
  uint32_t m_hurtClientsAbove32[kHurtWordsAbove32];

 private:
  // Whether a client may be hurt in the current window; marks it hurt.
  bool TakeHurtTurn(int clientIndex);
  void ClearHurtTurns();
};

// Carries the player to the next map through a landmark of the same name in
// both maps.
class CChangeLevel : public CBaseTrigger {
 public:
  enum { kNameSize = 32 };
  char m_szMapName[kNameSize];
  char m_szLandmarkName[kNameSize];
  string_t m_changeTarget;
  float m_changeTargetDelay;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  VT_EXPORT void UseChangeLevel(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void TouchChangeLevel(CBaseEntity *other);
  VT_EXPORT void ExecuteChangeLevel();

  void ChangeLevelNow(CBaseEntity *activator);

  static int ChangeList(LEVELLIST *levels, int maxLevels);
  static int AddTransitionToList(LEVELLIST *levels, int count, const char *mapName, const char *landmarkName,
                                 edict_t *landmark);
  static edict_t *FindLandmark(const char *landmarkName);
  static int InTransitionVolume(CBaseEntity *entity, const char *volumeName);
};

// Made by a level change: travels into the next map with the player and
// fires its target there after its delay.
class CFireAndDie : public CBaseDelay {
 public:
  void Spawn() override;
  // Runs when the entity is restored in the next map.
  void Precache() override;
#ifdef VT_FRAMEWORK
  int ObjectCaps() override;  // also across with its parent
#else
  int ObjectCaps() override { return FCAP_ACROSS_TRANSITION | FCAP_FORCE_TRANSITION; }
#endif
  void Think() override;
};

// Ends the game and moves on to the next map.
void NextLevel();

// Points another entity at a new target. Both code lines read and keep the
// new target alike; how it is handed over is each line's own.
class CTriggerChangeTarget : public CBaseDelay {
 public:
  string_t m_iszNewTarget;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};
