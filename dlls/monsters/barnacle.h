#pragma once
// The barnacle: hangs from a ceiling, lets its tongue down to the floor and
// pulls up, chews and kills what walks into it.
#include "basemonster.h"

class CBarnacle : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;

  VT_EXPORT void BarnacleThink();
  VT_EXPORT void WaitTillDead();

  // The living creature in the tongue's column, or null; writes the free
  // length below the barnacle.
  CBaseEntity *TongueTouchEnt(float *length);

  float m_flAltitude;
  float m_flKillVictimTime;
  int m_cGibs;
  int m_fTongueExtended;
  int m_fLiftingPrey;
  float m_flTongueAdj;
  float m_flCachedLength;

  static TYPEDESCRIPTION m_SaveData[7];

 private:
  void LiftVictim(CBaseEntity *victim);
  // False when the held victim was killed this think.
  bool HoldVictim(CBaseEntity *victim);
  void Fidget();
  void Catch(CBaseEntity *prey);
  void ChewSound();
};
