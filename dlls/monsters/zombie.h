#pragma once
// The zombie: walks up to its enemy and claws it with one hand or both,
// shrugs off bullets, and for a while after a flinch keeps attacking
// whatever hits it.
#include "basemonster.h"
#include "monsters.h"
#include "skilldata.h"

class CZombie : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float, float) override { return 0; }
  int CheckRangeAttack2(float, float) override { return 0; }
  void SetYawSpeed() override { pev->yaw_speed = 120; }
  int IgnoreConditions() override;
#ifdef VT_GNAWFIELD
  void AlertSound() override { Voice(SoundSetEntry(pev, pAlertSounds, m_ownAlert, RANDOM_LONG(0, 2))); }
  void IdleSound() override { Voice(SoundSetEntry(pev, pIdleSounds, m_ownIdle, RANDOM_LONG(0, 3))); }
  virtual void AttackSound() {
    const int pitch = 100 + RANDOM_LONG(-5, 5);
    const char *sample = SoundSetEntry(pev, pAttackSounds, m_ownAttack, RANDOM_LONG(0, 1));
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, 1, ATTN_NORM, 0, pitch);
  }
  void RunAI() override;

  // The voice lists of its sound set (`message`), built by the precache.
  string_t m_ownAttack[2] = {};
  string_t m_ownIdle[4] = {};
  string_t m_ownAlert[3] = {};
  string_t m_ownPain[2] = {};
#else
  void AlertSound() override { Voice(RandomSound(pAlertSounds)); }
  void IdleSound() override { Voice(RandomSound(pIdleSounds)); }
  virtual void AttackSound() { Voice(RandomSound(pAttackSounds)); }
#endif
  void PainSound() override;

  static const char *const pAttackHitSounds[3];
  static const char *const pAttackMissSounds[2];
  static const char *const pAttackSounds[2];
  static const char *const pIdleSounds[4];
  static const char *const pAlertSounds[3];
  static const char *const pPainSounds[2];

  float m_flNoFlinchUntil = 0;

  // What sets a zombie of one make apart from another: its model, its
  // health and claws (skill values) and its blood.
  struct Make {
    const char *model;
    float skilldata_t::*health;
    float skilldata_t::*oneSlash;
    float skilldata_t::*bothSlash;
    int (*blood)();
  };

 protected:
  virtual const Make &OwnMake() const;

 private:
  void Voice(const char *sample) {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, 1, ATTN_NORM, 0, 95 + RANDOM_LONG(0, 9));
  }
  // A claw strike of the model's events 1 to 3; false for another event.
  bool Claw(int event);
};
