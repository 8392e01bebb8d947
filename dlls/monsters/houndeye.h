#pragma once
// The houndeye: a pack hunter with a sonic blast centred on itself.
#include "sentences.h"
#include "soundent.h"
#include "squadmonster.h"

// The cries every houndeye precaches.
extern const char *const kHoundVoice[16];

class CHoundeye : public CSquadMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MONSTER); }
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetActivity(Activity activity) override;
  void SetYawSpeed() override;
  int FValidateHintType(short hintType) override;
  int FCanActiveIdle() override;
  void PrescheduleThink() override;
  void DeathSound() override;
  void AlertSound() override;
  void IdleSound() override;
  void PainSound() override;

  void WarnSound();
  void WarmUpSound();
  void SonicAttack();
  void WriteBeamColor();

  int m_iSpriteTexture;
  int m_fAsleep;
  int m_fDontBlink;
  Vector m_vecPackCenter;

  static TYPEDESCRIPTION m_SaveData[4];
  static const Schedule_t *const m_scheduleList[11];

 private:
  // The attack's sounds precached, and the warm-up's bite (Gnawfield's
  // biting houndeye bites instead of crying out, and says so).
  void PrecacheSounds();
  bool WarmUpBites();
  void Voice(const char *sample);
  void BlastRing(float axisHeight);
  float BlastDamage(CBaseEntity *victim);
  void RunSpecialAttack();
  const Schedule_t *WakeSchedule();
  bool PlayerInView();
};
