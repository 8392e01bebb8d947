#pragma once
// The controller: a floating alien with glowing orbs in its hands that
// throws volleys of energy balls with lead and a homing head ball.
#include "squadmonster.h"

class CController : public CSquadMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MILITARY); }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void UpdateOnRemove() override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void RunAI() override;
  int CheckLocalMove(const Vector &start, const Vector &end, CBaseEntity *target, float *distance) override;
  void Move(float interval) override;
  void MoveExecute(CBaseEntity *target, const Vector &direction, float interval) override;
  int ShouldAdvanceRoute(float waypointDistance) override { return waypointDistance <= 32; }
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckRangeAttack2(float dot, float distance) override;
  int CheckMeleeAttack1(float, float) override { return 0; }
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override { return BaseGetSchedule(); }
  void SetActivity(Activity activity) override;
  void SetYawSpeed() override { pev->yaw_speed = 120; }
  void GibMonster() override;
  void DeathSound() override;
  void AlertSound() override;
  void IdleSound() override;
  void PainSound() override;
  void AttackSound();
  // The flight sequence that matches the drift.
  int LookupFloat();

  // The hand orbs, by handle: one that is gone is made again.
  EHANDLE m_pBall[2];
  int m_iBall[2];
  float m_iBallTime[2];
  int m_iBallCurrent[2];
  Vector m_vecEstVelocity;
  float m_zapTime;
  float m_zapEndTime;
  Vector m_flightVelocity;
  int m_attackAnimPlaying;

  static TYPEDESCRIPTION m_SaveData[5];
  static const Schedule_t *const m_scheduleList[4];
  static const char *const pAttackSounds[3];
  static const char *const pIdleSounds[5];
  static const char *const pAlertSounds[3];
  static const char *const pPainSounds[3];
  static const char *const pDeathSounds[2];

 private:
  void PowerOrbs(int brightness, float deadline);
  void RemoveOrbs();
  void UpdateOrb(int hand);
  void FireVolley();
  void StartAttackOrFloat();
  void PathToEnemy(const Vector &goal, const Vector &viewOffset, float least, const char *failure);
  // False when the move stops here.
  bool AvoidObstacle(const Vector &waypoint, CBaseEntity *target, float blockedDistance);
};

// The head ball: homes in on the launcher's enemy and zaps it when close.
class CControllerHeadBall : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;

  VT_EXPORT void HuntThink();
  VT_EXPORT void DieThink();
  VT_EXPORT void BounceTouch(CBaseEntity *other);
  void MovetoTarget(const Vector &target);

  Vector m_steerVelocity;
  EHANDLE m_hLauncher;

 private:
  void Zap(CBaseEntity *enemy);
};

// The energy ball of a volley: hurts what it touches and is gone.
class CControllerZapBall : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;

  VT_EXPORT void AnimateThink();
  VT_EXPORT void ExplodeTouch(CBaseEntity *other);

  EHANDLE m_hLauncher;
};

// The velocity at `speed` from start that meets a target moving at
// `targetVelocity`, timed between 0.1 and 10 s; straight at the target's
// place when nothing that fast can catch it.
Vector Intersect(const Vector &start, const Vector &target, const Vector &targetVelocity, float speed);
