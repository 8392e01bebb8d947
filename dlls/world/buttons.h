#pragma once
// The momentary rotating button, declared here because a library gives one of
// its functions a version of its own.
#include "cbase.h"

// A wheel or lever that turns while a player holds the use key on it; its
// position from 0 (start) to 1 (end) drives its targets.
class CMomentaryRotButton : public CBaseToggle {
 public:
  int m_lastUsed;
  int m_direction;
  float m_returnSpeed;
  Vector m_start;
  Vector m_end;
  int m_sounds;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void Off();
  VT_EXPORT void Return();

  void UpdateAllButtons(float value, int start);
  void UpdateSelf(float value);
  void UpdateSelfReturn(float value);
  void UpdateTarget(float value);
  void PlaySound();
  // The return speed that the key "returnspeed" gives.
  float ReturnSpeedFromKey(float given);

 private:
  // Where `angles` lie between the start (0) and the end (1).
  float Position(const Vector &angles) const;
};
