#pragma once
// Gnawfield's creatures on the bullsquid and the alien slave.

#include "bullsquid.h"
#include "islave.h"

// The zombie bull: a charging bullsquid that never spits. It runs its enemy
// down, sprints over the last stretch, swerves when shot from afar, whips the
// weak and gores and tosses the rest; hurt, it forgets its nose for 20 s.
class CBrennZombieBull : public CBullsquid {
 public:
  void Spawn() override;
  void Precache() override;
  int Classify() override { return CLASS_ALIEN_MONSTER; }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void RunAI() override;
  int IRelationship(CBaseEntity *target) override { return CBaseMonster::IRelationship(target); }
  int CheckRangeAttack1(float, float) override { return 0; }
  int CheckMeleeAttack1(float dot, float distance) override;
  int CheckMeleeAttack2(float dot, float distance) override;
  void StartTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetYawSpeed() override { pev->yaw_speed = 95; }
  int IgnoreConditions() override;
  void DeathSound() override;
  void AlertSound() override;
  void IdleSound() override;
  void PainSound() override;
  void AttackSound() override;
};

// The megasquid: a giant bullsquid with ten times the health that spits
// double-sized spit from afar and bites and tosses far.
class CBrennMegasquid : public CBullsquid {
 public:
  void Spawn() override;
  void Precache() override;
  int Classify() override { return CLASS_ALIEN_MONSTER; }
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckMeleeAttack1(float, float) override { return 0; }
  int CheckMeleeAttack2(float dot, float distance) override;
};

// The baby kelly: a smaller alien slave of its own look and voice, whose
// alert calls slaves and baby kellies alike.
class CBrennBabyKelly : public CISlave {
 public:
  void Spawn() override;
  void Precache() override;
  void DeathSound() override;
  void AlertSound() override;
  void IdleSound() override;
  void PainSound() override;

  static const char *const pKellyPainSounds[2];
  static const char *const pKellyDeathSounds[2];
};
