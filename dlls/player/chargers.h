#pragma once
// The health and suit chargers on walls, and the air tank. Both chargers keep
// the same state; what differs (capacity, sounds, what one point is) is a
// table per kind.

#include "cbase.h"
#include "grenade.h"
#include "skilldata.h"

class CBasePlayer;
class CGameRules;
class CWallCharger;

struct ChargerKind {
  const char *saveName;
  float skilldata_t::*capacity;
  float (CGameRules::*refillDelay)();
  const char *startSound;
  const char *loopSound;
  const char *refusalSound;
  const char *refillSound;  // null: none
  float volume;
  // Gives one point; 1 when it counted.
  int (*givePoint)(CWallCharger &charger, CBasePlayer *player);
  // The player needs nothing (refused with "chargerfix" on).
  bool (*full)(CBasePlayer *player);
};

class CWallCharger : public CBaseToggle {
 public:
  float m_flNextCharge;
  int m_iReactivate;
  int m_iJuice;
  int m_iOn;  // 0 idle, 1 start sound played, 2 charging loop playing
  float m_flSoundTime;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void Off();
  VT_EXPORT void Recharge();
#ifdef VT_FRAMEWORK
  STATE GetState() override;
#endif

 protected:
  virtual const ChargerKind &Kind() const = 0;

 private:
  int Capacity() const;
  void Sound(int channel, const char *sample, float volume, int flags);
  void StopLoop();
  void Refuse();
  void ScheduleRefill();
  void ShowCharge(bool charged);
};

class CWallHealth : public CWallCharger {
 protected:
  const ChargerKind &Kind() const override;
};

class CRecharge : public CWallCharger {
 protected:
  const ChargerKind &Kind() const override;
};

// Gives a player twelve seconds of air, refills half a minute later and
// explodes when destroyed.
class CAirtank : public CGrenade {
 public:
  int m_state;  // 1 full, 0 empty

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Killed(entvars_t *attacker, int gib) override;
  int BloodColor() override { return DONT_BLEED; }

  VT_EXPORT void TankThink();
  VT_EXPORT void TankTouch(CBaseEntity *other);
};
