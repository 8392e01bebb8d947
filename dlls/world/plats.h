#pragma once
// Lifts, and the base they share with trains: keys, and move and stop sounds
// chosen by number.

#include "cbase.h"

struct CNumberedSounds;

class CBasePlatTrain : public CBaseToggle {
 public:
  uint8_t m_bMoveSnd;
  uint8_t m_bStopSnd;
  float m_volume;

  static TYPEDESCRIPTION m_SaveData[];

  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }

  virtual int IsTogglePlat() { return pev->spawnflags & 1; }

  // The sound of `number` in `table`, precached; on the framework a sound
  // file the map names (`mapSound`) plays where no number chooses one.
  static string_t ChosenSound(const CNumberedSounds &table, int number, string_t mapSound);
};

// A lift between a high and a low stop, ridden through a trigger volume
// around it or, as a toggle lift, moved only when used.
class CFuncPlat : public CBasePlatTrain {
 public:
  void Spawn() override;
  void Precache() override;
  void Blocked(CBaseEntity *other) override;

  virtual void GoUp();
  virtual void GoDown();
  virtual void HitTop();
  virtual void HitBottom();

  void Setup();
  // The travel time of the move to `destination` just started.
  float MoveTime(const Vector &destination);
  VT_EXPORT void PlatUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  // Sets it moving up or down (on the framework, at its next think).
  void SetOff(int up);
#ifdef VT_FRAMEWORK
  // Its stops follow its parent.
  void PostSpawn() override;
  VT_EXPORT void CallGoUp() { GoUp(); }
#endif
  VT_EXPORT void CallGoDown() { GoDown(); }
  VT_EXPORT void CallHitTop() { HitTop(); }
  VT_EXPORT void CallHitBottom() { HitBottom(); }
};

// A lift that also turns while it travels.
class CFuncPlatRot : public CFuncPlat {
 public:
  Vector m_end;
  Vector m_start;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
#ifdef VT_FRAMEWORK
  void KeyValue(KeyValueData *kvd) override;  // "axes"
#endif
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void GoUp() override;
  void GoDown() override;
  void HitTop() override;
  void HitBottom() override;

  void SetupRotation();
  void RotMove(const Vector &destAngle, float time);
};
