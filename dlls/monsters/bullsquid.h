#pragma once
// The bullsquid: a predator that spits acid, bites and whips, feeds on what
// it smells and hunts headcrabs.
#include "basemonster.h"

// The model's events.
enum {
  BSQUID_AE_SPIT = 1,
  BSQUID_AE_BITE = 2,
  BSQUID_AE_BLINK = 3,
  BSQUID_AE_TAILWHIP = 4,
  BSQUID_AE_HOP = 5,
  BSQUID_AE_THROW = 6,
};

// The bullsquid's own schedule types.
enum {
  SCHED_SQUID_HURTHOP = LAST_COMMON_SCHEDULE + 1,
  SCHED_SQUID_SMELLFOOD,
  SCHED_SQUID_SEECRAB,
  SCHED_SQUID_EAT,
  SCHED_SQUID_SNIFF_AND_EAT,
  SCHED_SQUID_WALLOW,
};

class CBullsquid : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_PREDATOR); }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void RunAI() override;
  int IRelationship(CBaseEntity *target) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckMeleeAttack1(float dot, float distance) override;
  int CheckMeleeAttack2(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  MONSTERSTATE GetIdealState() override;
  void SetYawSpeed() override { pev->yaw_speed = 90; }
  int IgnoreConditions() override;
  int FValidateHintType(short hintType) override;
  int ISoundMask() override;
  void DeathSound() override;
  void AlertSound() override;
  void IdleSound() override;
  void PainSound() override;
  // The spit's cry; Gnawfield's creatures on the bullsquid replace it, so in
  // its layout it is virtual.
#ifdef VT_GNAWFIELD
  virtual void AttackSound();
#else
  void AttackSound();
#endif

  int m_fCanThreatDisplay;
  float m_flLastHurtTime;
  float m_flNextSpitTime;

  static TYPEDESCRIPTION m_SaveData[3];
  static const Schedule_t *const m_scheduleList[7];
  // What its toss sounds when it catches something.
  static const char *const pTossSounds[2];

 protected:
  // What the bullsquid's kin share with it, each with its own reach, size or
  // push: the spit launched at the enemy, the spit's range check, the bite
  // (the bitten thrown back and up; returns it), the toss (a player thrown
  // forward and up), the sprint over the last stretch and the swerve when
  // shot on the run.
  void Spit(int size = 1);
  int CanSpit(float dot, float distance, float nearest, float farthest);
  CBaseEntity *Bite(float reach, float back, float up);
  void Toss(float reach, const char *const *sounds, int count, float forward, float up);
  void Sprint();
  void Dodge(entvars_t *attacker);

 private:
  const Schedule_t *FoodSchedule();
  bool HuntsHeadcrab();
};

// The ball of acid a bullsquid spits.
class CSquidSpit : public CBaseEntity {
 public:
  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Touch(CBaseEntity *other) override;

  VT_EXPORT void Animate();
  // A spit of `size` times the common one's look (Gnawfield's spit deals
  // damage by its size too).
  static void Shoot(entvars_t *owner, const Vector &start, const Vector &velocity, int size = 1);

  int m_maxFrame;

  static TYPEDESCRIPTION m_SaveData[1];
};

extern int iSquidSpitSprite;
