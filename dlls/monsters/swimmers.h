/*
 * Two swimmers are built in different ways here. The ichthyosaur is a flying monster run by the
 * schedule system: it brings its own schedules and tasks and replaces parts of the base's movement
 * and turning. The leech sits directly on the base monster, overrides none of the schedule or task
 * hooks, and has think functions of its own. Both carry state across a saved game through a field
 * table.
 */
#pragma once
// Creatures of the water: the ichthyosaur, which circles and bites, and the
// leech, which roams a band of water and nips at swimmers.
#include "flyingmonster.h"
#include "monsters.h"

class CIchthyosaur : public CFlyingMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
  void Killed(entvars_t *attacker, int gib) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  float ChangeYaw(int speed) override;
  void MonsterThink() override;
  void BecomeDead() override;
  // An override does not inherit a default argument, so 0.1 is repeated for callers that hold a
  // CIchthyosaur and leave the interval out.
  void Move(float interval = 0.1f) override { CFlyingMonster::Move(interval); }
  void MoveExecute(CBaseEntity *target, const Vector &direction, float interval) override;
  Activity GetStoppedActivity() override;
  void Stop() override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckMeleeAttack1(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  // A flat rate: no activity turns faster or slower through this hook.
  void SetYawSpeed() override { pev->yaw_speed = 100; }
  void DeathSound() override { Voice(RandomSound(pDieSounds)); }
  void AlertSound() override { Voice(RandomSound(pAlertSounds)); }
  void IdleSound() override { Voice(RandomSound(pIdleSounds)); }
  void PainSound() override { Voice(RandomSound(pPainSounds)); }

  void BiteSound();
  void AttackSound() { Voice(RandomSound(pAttackSounds)); }
  void Swim();
  Vector DoProbe(const Vector &probe);

  // Handlers like these are installed as function pointers, which the engine saves by exported
  // name; without the export a restored game could not find them again.
  VT_EXPORT void BiteTouch(CBaseEntity *other);
  VT_EXPORT void CombatUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

  Vector m_SaveVelocity;
  float m_idealDist;
  float m_flBlink;
  float m_flEnemyTouched;
  int m_bOnAttack;
  float m_flMaxSpeed;
  float m_flMinSpeed;
  float m_flMaxDist;
  float m_flNextAlert;
  float m_flLastZYawTime;

  // The head's turn smoothing, shared by every ichthyosaur.
  static float s_yawAdj;

  static const char *const pIdleSounds[4];
  static const char *const pAlertSounds[2];
  static const char *const pAttackSounds[2];
  static const char *const pBiteSounds[2];
  static const char *const pPainSounds[3];
  static const char *const pDieSounds[2];
  static const Schedule_t *const m_scheduleList[4];
  // Entries describe fields by their offset in the object, so the static s_yawAdj cannot be among
  // them.
  static TYPEDESCRIPTION m_SaveData[9];

 private:
  void Voice(const char *sample);
  void SwimAnimation();
  void TurnBody(const Vector &target);
  void CircleEnemy();
  void Float();
};

class CLeech : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Activate() override {
    // Activation comes after the map's entities have spawned, so water that is itself an entity
    // can be found by now; during Spawn it might not exist yet.
    RecalculateWaterlevel();
    CBaseMonster::Activate();
  }
  void SetObjectCollisionBox() override;
  // Returned directly, not through CreatureClass as the ichthyosaur does.
  int Classify() override { return CLASS_INSECT; }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  int BloodColor() override { return DONT_BLEED; }
  void Touch(CBaseEntity *other) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int IRelationship(CBaseEntity *target) override;
  void AlertSound() override;

  VT_EXPORT void SwimThink();
  VT_EXPORT void DeadThink();

  void RecalculateWaterlevel();
  void SwitchLeechState();
  void AttackSound();
  void MakeVectors();
  float ObstacleDistance(CBaseEntity *target);
  void UpdateMotion();

  float m_flTurning;
  int m_fPathBlocked;
  float m_flAccelerate;
  float m_obstacle;
  float m_top;
  float m_bottom;
  float m_height;
  float m_waterTime;
  float m_sideTime;
  float m_zTime;
  float m_stateTime;
  float m_attackSoundTime;

  static const char *const pAttackSounds[3];
  static const char *const pAlertSounds[2];
  // Twelve entries, as many as the instance fields above; a new field that must outlast a saved
  // game needs an entry and a larger bound.
  static TYPEDESCRIPTION m_SaveData[12];

 private:
  // Has two ways to give results, the yaw through the pointer and a float returned; Wander has
  // only the pointer.
  float ChaseEnemy(float *targetYaw);
  void Wander(float *targetYaw);
  void SwimClear(float targetSpeed);
  void SwimBlocked();
  float TraceFraction(const Vector &end);
};
