#pragma once
// The attack helicopter and the rockets it fires in pairs.
#include "basemonster.h"
#include "grenade.h"
#include "skilldata.h"

class CApache : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void SetObjectCollisionBox() override;
  int Classify() override { return CLASS_HUMAN_MILITARY; }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  int BloodColor() override { return DONT_BLEED; }
  void GibMonster() override {}

  VT_EXPORT void HuntThink();
  VT_EXPORT void DyingThink();
  VT_EXPORT void NullThink();
  VT_EXPORT void FlyTouch(CBaseEntity *other);
  VT_EXPORT void CrashTouch(CBaseEntity *other);
  VT_EXPORT void StartupUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

  void ShowDamage();
  void Flight();
  // The gun; Gnawfield's boss gunship replaces it, so in its layout it is
  // virtual. 1 when it fired.
#ifdef VT_GNAWFIELD
  virtual int FireGun();
#else
  int FireGun();
#endif
  // Whether a call of FireGun with the gun on target (or off it) fires:
  // Gnawfield's keeps a cadence.
  bool GunFires(bool onTarget);
  void FireRocket();

  int m_iRockets;
  float m_flForce;
  float m_flNextRocket;  // after death: when the crash ends
  Vector m_vecTarget;
  Vector m_posTarget;
  Vector m_vecDesired;
  Vector m_posDesired;
  Vector m_vecGoal;
  Vector m_angGun;
  float m_flLastSeen;
  float m_flPrevSeen;
  EHANDLE m_pBeam;  // saved as the class pointer it stands for
  float m_flGoalSpeed;
  int m_iDoSmokePuff;
#ifdef VT_GNAWFIELD
  int m_iShots;  // the gun's cadence: it fires on every second call on target
#endif

  int m_iSoundState;
  int m_iSpriteTexture;
  int m_iExplode;
  int m_iBodyGibs;
  // The path node flown to. The base's goal pointer carries it through a
  // save; the flight reads it through this handle, so a node removed by the
  // map is never reached through a stale pointer.
  EHANDLE m_hGoalEnt;

  // The launcher side of the next rocket, shared by every helicopter.
  static float s_flRocketSide;
  static TYPEDESCRIPTION m_SaveData[kApacheSavedFields];

 protected:
  // The model it wears and precaches.
  const char *Model();
  // Turns the gun toward the target by at most 12 degrees a call on each
  // axis, through the gun mount's frame (Gnawfield's boss gunship has its
  // mount turned a quarter turn); the unit direction to the target, the gun's
  // place in `gun`. The aim vectors are left the helicopter's.
  Vector AimGun(bool quarterTurned, Vector *gun);
  // The unit direction of the barrel from the gun.
  Vector BarrelDirection(const Vector &gun);

 public:
  // What sets a helicopter of one make apart from another.
  struct Make {
    const char *record;  // its save record's name
    const char *model;
    float skilldata_t::*health;
    const char *gibs;
    const char *rocket;       // the class of its rockets
    float *rocketSide;        // the launcher side of the next rocket, shared by the make
    float launchSpeed;        // how much faster than the helicopter a rocket leaves
    bool smokeBeforeRocket;   // the launch smoke goes out first, and a rocket not made is spent all the same
    bool lightsLaunch;        // a muzzle light at each rocket
    bool restartsChain;       // past a corner that names no next one it flies its chain again
  };

 protected:
  virtual const Make &OwnMake() const;

 private:
  void FlyTo(CBaseEntity *node);
  void FallOver();
};

class CApacheHVR : public CGrenade {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  VT_EXPORT void IgniteThink();
  VT_EXPORT void AccelerateThink();

  Vector m_vecForward;
  int m_iTrail;

  static TYPEDESCRIPTION m_SaveData[1];
};
