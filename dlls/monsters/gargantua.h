#pragma once
// The gargantua and the effects it leaves behind: the stomp's shock wave, the
// spark spiral of its death and the smoke that rises after it.
#include "basemonster.h"

class CSprite;

// Splashes of streaks from a point (the clients draw them).
void StreakSplash(const Vector &origin, const Vector &direction, int color, int count, int speed, int velocityRange);
// An explosion that only shows, moved at random within `randomRange` of the
// centre and set off after `delay`.
void SpawnExplosion(Vector center, float randomRange, float delay, int magnitude);

class CStomp : public CBaseEntity {
 public:
  void Spawn() override;
  void Think() override;

  static CStomp *StompCreate(const Vector &origin, const Vector &end, float speed);

 private:
  void Hit();
  void ShedSprite();
};

class CSpiral : public CBaseEntity {
 public:
  void Spawn() override;
  void Think() override;
  int ObjectCaps() override { return FCAP_DONT_SAVE; }

  static CSpiral *Create(const Vector &origin, float height, float radius, float duration);
};

class CSmoker : public CBaseEntity {
 public:
  void Spawn() override;
  void Think() override;
};

class CGargantua : public CBaseMonster {
 public:
  static constexpr int kFlameBeams = 4;

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void SetObjectCollisionBox() override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void UpdateOnRemove() override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckMeleeAttack1(float dot, float distance) override;
  int CheckMeleeAttack2(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  void SetYawSpeed() override;
  void PrescheduleThink() override;

  void EyeOn(int level) { m_eyeBrightness = level; }
  void EyeOff() { m_eyeBrightness = 0; }
  void EyeUpdate();
  void StompAttack();
  void FlameCreate();
  void FlameControls(float angleX, float angleY);
  void FlameUpdate();
  void FlameSweep();
  // A sweep's start, burning at most `seconds`, and its end: the flames out
  // and the head straight.
  void StartFlame(float seconds);
  void EndFlame();
  // A script's flame attack (the framework's scripted action 3): its start
  // and a step of it, each whether it took the script's task.
  bool StartScriptedFlame();
  bool RunScriptedFlame();
  void FlameDamage(Vector start, Vector end, entvars_t *inflictor, entvars_t *attacker, float damage,
                   int classIgnore, int damage_bits);
  void FlameDestroy();
  void DeathEffect();
  CBaseEntity *GargantuaCheckTraceHullAttack(float distance, int damage, int damage_bits);

  CSprite *m_pEyeGlow;
  int m_eyeBrightness;
  float m_seeTime;
  float m_flameTime;
  float m_painSoundTime;
  float m_streakTime;
  float m_flameX;
  float m_flameY;
  // Held by handle: a beam removed by other means is never touched again.
  EHANDLE m_pFlame[kFlameBeams];

  static TYPEDESCRIPTION m_SaveData[9];
  static const char *const pAttackHitSounds[3];
  static const char *const pBeamAttackSounds[3];
  static const char *const pAttackMissSounds[2];
  static const char *const pRicSounds[4];
  static const char *const pFootSounds[2];
  static const char *const pIdleSounds[5];
  static const char *const pAttackSounds[3];
  static const char *const pAlertSounds[3];
  static const char *const pPainSounds[3];
  static const char *const pStompSounds[1];
  static const char *const pBreatheSounds[3];
  static const Schedule_t *const m_scheduleList[2];

 private:
  void Swipe();
  void BurstIntoPlates();
  void RemoveEye();
};

extern int gStompSprite;
extern int gGargGibModel;
