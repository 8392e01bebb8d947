/*
 * Declares a squad monster with its own save pair, schedules, sounds and one ranged attack, since
 * the second is refused outright. Its beams are held in a fixed array beside a count. The
 * protected methods let a subclass reuse spawning, precaching and sound playing with its own eye
 * height and voice tables, while clawing and beam making stay private.
 */
#pragma once
// The alien slave: a squad monster that claws and throws arm lightning.
#include "monsters.h"
#include "sentences.h"
#include "soundent.h"
#include "squadmonster.h"

class CBeam;

class CISlave : public CSquadMonster {
 public:
  static constexpr int kMaxBeams = 8;

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override;
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void UpdateOnRemove() override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int IRelationship(CBaseEntity *target) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckRangeAttack2(float, float) override { return 0; }
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetYawSpeed() override;
  int ISoundMask() override { return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_DANGER; }
  void DeathSound() override { Play(RandomSound(pDeathSounds)); }
  void AlertSound() override;
  void IdleSound() override;
  void PainSound() override;

  void CallForHelp(const char *classname, float distance, CBaseEntity *enemy, const Vector &location);
  void ClearBeams();
  void ArmBeam(int side);
  void BeamGlow();
  void ZapBeam(int side);
  void WackBeam(int side, CBaseEntity *entity);

  int m_iBravery;
  // Handles rather than raw pointers: one whose entity has been removed reads as null, so a slot
  // can be tested before use.
  EHANDLE m_pBeam[kMaxBeams];
  int m_iBeams;
  float m_flNextAttack;
  int m_voicePitch;
  EHANDLE m_hDead;

  // The bound is fixed here, so a definition with more than six entries does not compile; another
  // saved field needs it raised.
  static TYPEDESCRIPTION m_SaveData[6];
  static const char *const pAttackHitSounds[3];
  static const char *const pAttackMissSounds[2];
  static const char *const pPainSounds[2];
  static const char *const pDeathSounds[2];
  static const Schedule_t *const m_scheduleList[1];

 protected:
  // The model it wears and precaches.
  const char *Model();
  // Its spawn and precache for a slave of another height and voice.
  void SpawnWithEyes(float eyeHeight);
  // Both tables are taken by reference with their length, so a list of any size but two is
  // rejected when compiling.
  void PrecacheWithVoice(const char *const (&pain)[2], const char *const (&death)[2]);
  void Play(const char *sample);
  void Say(const char *group);

 private:
  void Claw(float damage);
  CBeam *NewBeam(const Vector &end, int width, int side);
};
