#pragma once
// Quillary's triggers that take hold of the player and the world: the
// player freeze, the music track and the patrol start.

#include "triggers.h"

class CBaseMonster;

class CTriggerPlayerFreeze : public CBaseDelay {
 public:
  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  EHANDLE m_hPlayer;  // the last player it acted on
  int m_state;        // 1 while it holds him frozen
  static TYPEDESCRIPTION m_SaveData[2];
};

// Plays its "target" as a music track on the first client, or stops the
// music when the target is "stop"; once.
class CTargetFMODAudio : public CBaseTrigger {
 public:
  void Spawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

class CTriggerSetPatrol : public CBaseDelay {
 public:
  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  string_t m_iszPath;
  static TYPEDESCRIPTION m_SaveData[1];
};
