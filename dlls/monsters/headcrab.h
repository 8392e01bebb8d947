#pragma once
// The headcrab and the baby crab: small leapers that jump at the enemy's eyes
// and bite whatever they land on while still in the air.
#include "basemonster.h"
#include "monsters.h"
#include "skilldata.h"

class CHeadCrab : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_PREY); }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  Vector Center() override { return pev->origin + Vector(0, 0, 6); }
  Vector BodyTarget(const Vector &) override { return Center(); }
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckRangeAttack2(float, float) override { return 0; }
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  void SetYawSpeed() override;
  void PrescheduleThink() override;
  void DeathSound() override { Play(CHAN_VOICE, RandomSound(pDeathSounds)); }
  void AlertSound() override { Play(CHAN_VOICE, RandomSound(pAlertSounds)); }
  void IdleSound() override { Play(CHAN_VOICE, RandomSound(pIdleSounds)); }
  void PainSound() override { Play(CHAN_VOICE, RandomSound(pPainSounds)); }

  // The leap's cry, the attack's first cry and the bite. Gnawfield's own
  // leapers (the hand and the chicken) replace them, so in its layout they
  // are virtual, ahead of the three below.
#ifdef VT_GNAWFIELD
  virtual void AttackSound();
  virtual void StartAttackSound();
  virtual void BiteSound();
#else
  void AttackSound();
  void StartAttackSound();
  void BiteSound();
#endif
  virtual float GetDamageAmount() { return gSkillData.sk_headcrab_dmg_bite; }
  virtual int GetVoicePitch() { return 100; }
  virtual float GetSoundVolue() { return 1.0f; }

  VT_EXPORT void LeapTouch(CBaseEntity *other);

  static const char *const pIdleSounds[3];
  static const char *const pAlertSounds[1];
  static const char *const pPainSounds[3];
  static const char *const pAttackSounds[3];
  static const char *const pDeathSounds[2];
  static const char *const pBiteSounds[1];
  static const Schedule_t *const m_scheduleList[2];

 protected:
  void Play(int channel, const char *sample) {
    EMIT_SOUND_DYN(edict(), channel, sample, GetSoundVolue(), ATTN_IDLE, 0, GetVoicePitch());
  }
  Vector LeapVelocity();
};

class CBabyCrab : public CHeadCrab {
 public:
  void Spawn() override;
  void Precache() override;
  int CheckRangeAttack1(float dot, float distance) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  void SetYawSpeed() override { pev->yaw_speed = 120; }
  float GetDamageAmount() override { return gSkillData.sk_headcrab_dmg_bite * 0.3f; }
  int GetVoicePitch() override { return 100 + RANDOM_LONG(40, 50); }
  float GetSoundVolue() override { return 0.8f; }
};

