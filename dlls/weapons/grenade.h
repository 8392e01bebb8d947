#pragma once
// The exploding projectile: contact and timed grenades and remotely fired
// charges, and the explosion every explosive projectile shares.

#include "basemonster.h"

class CGrenade : public CBaseMonster {
 public:
  int m_fDangerSoundPosted;  // a resting grenade has warned the monsters around it
  // Who launched it, as pev->owner named him then: a newcomer in a departed
  // launcher's slot is not credited with what it does. Not saved: a restored
  // save names the owner itself.
  EHANDLE m_hLaunchedBy;

  enum SATCHELCODE { SATCHEL_DETONATE = 0, SATCHEL_RELEASE };

  void Spawn() override;
  int Restore(CRestore &restore) override {
    const int status = CBaseMonster::Restore(restore);
    KeepLauncher();
    return status;
  }
  // Takes pev->owner as the launcher; every maker calls it once the owner is set.
  void KeepLauncher() { m_hLaunchedBy.Set(pev->owner); }
  // The owner, unless he is the launcher's slot with someone else in it now.
  edict_t *LiveLauncher();
  void Killed(entvars_t *attacker, int gib) override;
  int BloodColor() override { return DONT_BLEED; }
  virtual void Explode(TraceResult *tr, int bitsDamageType);
  virtual void BounceSound();

  void Explode(Vector, Vector);

  VT_EXPORT void Smoke();
  VT_EXPORT void Detonate();
  VT_EXPORT void DetonateUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void PreDetonate();
  VT_EXPORT void ExplodeTouch(CBaseEntity *other);
  VT_EXPORT void DangerSoundThink();
  VT_EXPORT void BounceTouch(CBaseEntity *other);
  VT_EXPORT void SlideTouch(CBaseEntity *other);
  VT_EXPORT void TumbleThink();

  static CGrenade *ShootContact(entvars_t *pevOwner, Vector start, Vector velocity);
  static CGrenade *ShootTimed(entvars_t *pevOwner, Vector start, Vector velocity, float time);
  static CGrenade *ShootSatchelCharge(entvars_t *pevOwner, Vector start, Vector velocity);
  static void UseSatchelCharges(entvars_t *pevOwner, SATCHELCODE code);
};
