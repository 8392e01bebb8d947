#pragma once
// Quillary's armed humans: the terrorist, who can be disarmed by a shot in
// the arm, the human sentry who holds his post, and the terrorist's corpse.

#include "hgrunt.h"

class CTerrorist : public CHGrunt {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  void GibMonster() override;
  void DeathSound() override;
  void PainSound() override;

  void Shoot(const Vector &spread, int bulletType);
  void ShootAK47(const Vector &spread);
  void DropWeapon(const Vector &velocity, const Vector &angularVelocity);
  int HasWeapon() const { return m_bHasWeapon; }
  int IsHumanSentry() const { return m_iTerrorFlags & kHumanSentry; }

  enum { kHumanSentry = 1 };
  int m_iTerrorFlags;
  int m_bHasWeapon;

  static TYPEDESCRIPTION m_SaveData[2];
  static const char *const pPainSounds[5];
  static const char *const pDeathSounds[3];
  static const char *const pBurstSounds[2];

 private:
  void BurstSound();
};

class CDeadTerrorist : public CDeadHGrunt {
 public:
  void Spawn() override;
};
