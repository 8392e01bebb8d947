/*
 * Declares a monster that plugs into the base monster's AI by overriding its hooks: the attack
 * checks judge what is possible, the schedule methods pick a plan, and StartTask and RunTask carry
 * out its steps. The timers, velocities and counters are members, so they outlive a single call.
 */
#pragma once
// The female assassin: a silent human enemy who leaps, fades and throws
// grenades once she is frustrated.
#include "basemonster.h"
#include "sentences.h"
#include "soundent.h"

class CHAssassin : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_HUMAN_MILITARY); }
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void RunAI() override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckRangeAttack2(float dot, float distance) override;
  int CheckMeleeAttack1(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetYawSpeed() override { pev->yaw_speed = 360; }
  int ISoundMask() override { return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_DANGER; }
  // She is silent.
  void DeathSound() override {}
  void IdleSound() override {}

  void Shoot();

  float m_flLastShot;
  float m_flDiviation;
  float m_flNextJump;
  Vector m_vecJumpVelocity;
  float m_flNextGrenadeCheck;
  Vector m_vecTossVelocity;
  int m_fThrowGrenade;
  int m_iTargetRanderamt;
  int m_iFrustration;
  int m_iShell;

  // The fixed bounds here must agree with the definitions of both tables, so adding a saved field
  // or a schedule means raising the count here too.
  static TYPEDESCRIPTION m_SaveData[9];
  static const Schedule_t *const m_scheduleList[10];

 private:
  bool StandsStill() const;
  void Fade();
  const Schedule_t *CombatSchedule();
};
