#pragma once
// Gun turrets on floors and ceilings and the sentry gun on its tripod: machines
// with a monster's senses but a think chain of their own instead of schedules.
#include "basemonster.h"

// Sequences of every turret model, by number.
enum {
  TURRET_ANIM_NONE = 0,
  TURRET_ANIM_FIRE = 1,
  TURRET_ANIM_SPIN = 2,
  TURRET_ANIM_DEPLOY = 3,
  TURRET_ANIM_RETIRE = 4,
  TURRET_ANIM_DIE = 5,
};

enum { SF_MONSTER_TURRET_AUTOACTIVATE = 32, SF_MONSTER_TURRET_STARTINACTIVE = 64 };

class CBaseTurret : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override;
#ifdef VT_FRAMEWORK
  // On while active, deploying and retracting included.
  STATE GetState() override { return m_iOn ? STATE_ON : STATE_OFF; }
#endif
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int BloodColor() override { return DONT_BLEED; }
  void UpdateOnRemove() override;
  void GibMonster() override {}  // a turret falls apart in smoke, never in pieces

  virtual void SpinDownCall() { m_iSpin = 0; }
  virtual void SpinUpCall() { m_iSpin = 1; }
  virtual void Ping();
  virtual void EyeOn();
  virtual void EyeOff();
  virtual void Shoot(const Vector &source, const Vector &direction) {}

  VT_EXPORT void TurretUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void Initialize();
  VT_EXPORT void AutoSearchThink();
  VT_EXPORT void Deploy();
  VT_EXPORT void SearchThink();
  VT_EXPORT void ActiveThink();
  VT_EXPORT void Retire();
  VT_EXPORT void TurretDeath();

  // 1 while the gun still turns toward its goal angles.
  int MoveTurret();
  void SetTurretAnim(int sequence);
  // The gun's goal toward what it sees, held within what its mount reaches.
  void AimAtSight(const Vector &angles);

  float m_flMaxSpin;
  int m_iSpin;
  EHANDLE m_pEyeGlow;
  int m_eyeBrightness;
  int m_iDeployHeight;
  int m_iRetractHeight;
  int m_iMinPitch;
  int m_iBaseTurnRate;
  float m_fTurnRate;
  int m_iOrientation;
  int m_iOn;
  int m_fBeserk;
  int m_iAutoStart;
  Vector m_vecLastSight;
  float m_flLastSight;
  float m_flMaxWait;
  int m_iSearchSpeed;
  float m_flStartYaw;
  Vector m_vecCurAngles;
  Vector m_vecGoalAngles;
  float m_flPingTime;
  float m_flSpinUpTime;

  static TYPEDESCRIPTION m_SaveData[22];

 protected:
  // What every turret's spawn shares, once the class has set its model,
  // health, gun and eyes.
  void SpawnCommon();
  // Grows or shrinks the hull to the half-height, keeping its width.
  void SetHullHeight(int halfHeight);
  void FireRandomHks(const Vector &source, const Vector &direction, int bulletType);
  void LoseEnemy();
  void PlayDeathSounds();
  // Health gone: no more damage or use, the death think, and the targets fire.
  int StartDying(BASEPTR deathThink);
};

class CTurret : public CBaseTurret {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void SpinDownCall() override;
  void SpinUpCall() override;
  void Shoot(const Vector &source, const Vector &direction) override;

  int m_iStartSpin;

  static TYPEDESCRIPTION m_SaveData[1];
};

class CMiniTurret : public CBaseTurret {
 public:
  void Spawn() override;
  void Precache() override;
  void Shoot(const Vector &source, const Vector &direction) override;
};

class CSentry : public CBaseTurret {
 public:
  void Spawn() override;
  void Precache() override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Shoot(const Vector &source, const Vector &direction) override;

  VT_EXPORT void SentryTouch(CBaseEntity *other);
  VT_EXPORT void SentryDeath();
};
