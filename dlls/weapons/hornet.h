#pragma once
// The hornet: the living projectile of the hornet gun and the alien
// soldier, tracking the best enemy it sees or flying straight as a dart.

#include "basemonster.h"

class CHornet : public CBaseMonster {
 public:
  float m_flStopAttack;  // a tracking hornet gives up after this
  int m_iHornetType;     // red or orange
  float m_flFlySpeed;
  EHANDLE m_hLauncher;  // the owner field names a slot; this tells whether it still holds the launcher

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int IRelationship(CBaseEntity *target) override;

  VT_EXPORT void StartTrack();
  VT_EXPORT void StartDart();
  VT_EXPORT void TrackTarget();
  VT_EXPORT void TrackTouch(CBaseEntity *other);
  VT_EXPORT void DartTouch(CBaseEntity *other);
  VT_EXPORT void DieTouch(CBaseEntity *other);
  void IgniteTrail();

 private:
  edict_t *Launcher();
  void Buzz();
};

// Model indexes of the trail and of the puff at the final dive.
extern int iHornetTrail;
extern int iHornetPuff;
