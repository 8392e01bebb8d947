#pragma once
// The alien soldier: an armoured squad monster that fires tracking hornets
// and punches.
#include "sentences.h"
#include "soundent.h"
#include "squadmonster.h"

class CAGrunt : public CSquadMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void SetObjectCollisionBox() override;
  int Classify() override { return CreatureClass(CLASS_ALIEN_MILITARY); }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int IRelationship(CBaseEntity *target) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckMeleeAttack1(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetYawSpeed() override;
  int FCanCheckAttacks() override { return !HasConditions(COND_ENEMY_TOO_FAR); }
  int ISoundMask() override { return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_DANGER; }
  void PrescheduleThink() override;
  void DeathSound() override;
  void AlertSound() override;
  void PainSound() override;
#ifdef VT_FRAMEWORK
  void Killed(entvars_t *attacker, int gib) override;
#endif

  void StopTalking();
  int ShouldSpeak();
  // The melee cry; Gnawfield's creatures on the alien grunt replace it, so
  // in its layout it is virtual.
#ifdef VT_GNAWFIELD
  virtual void AttackSound();
#else
  void AttackSound();
#endif
  // The voice's precache and the pain cry: Gnawfield's read a sound set.
  void PrecacheVoice();
  const char *PainCry();

  int m_fCanHornetAttack;
  float m_flNextHornetAttackCheck;
  float m_flNextPainTime;
  float m_flNextSpeakTime;
  float m_flNextWordTime;
  int m_iLastWord;

  static TYPEDESCRIPTION m_SaveData[6];
  static const char *const pAttackHitSounds[3];
  static const char *const pAttackMissSounds[2];
  static const char *const pAttackSounds[3];
  static const char *const pDieSounds[3];
  static const char *const pPainSounds[5];
  static const char *const pIdleSounds[4];
  static const char *const pAlertSounds[4];
  static const Schedule_t *const m_scheduleList[9];

#ifdef VT_GNAWFIELD
  // The voice lists of its sound set (`message`), built by the precache.
  string_t m_ownAttack[3] = {};
  string_t m_ownIdle[4] = {};
  string_t m_ownAlert[4] = {};
  string_t m_ownPain[5] = {};
  string_t m_ownDie[3] = {};
#endif

 protected:
  // A hornet from the arm at the enemy (or straight ahead), shown with the
  // muzzle-flash sprite of that index; a hornet that could not be made is
  // left out.
  void FireHornet(int muzzleFlash);
  // A punch that lands kicks the victim's view by `yaw` and pushes a player
  // along the puncher's forward and right vectors.
  void Punch(float yaw, float forwardPush, float rightPush);

 private:
  // What a hornet he fires takes of his side.
  void EnlistHornet(CBaseMonster *hornet);
  void Voice(const char *sample);
  void SetupHideAttack();
};

extern int iAgruntMuzzleFlash;

// The sound of a step of the foot (0 left, 1 right).
const char *AGruntStep(int foot);
#ifdef VT_GNAWFIELD
// Gnawfield's grunt's steps: two of the left foot, two of the right.
extern const char *const kZorkSteps[4];
#endif
