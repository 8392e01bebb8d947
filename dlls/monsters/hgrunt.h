#pragma once
// The human soldier: a squad monster with a gun, grenades and a voice.
#include "monsters.h"
#include "skilldata.h"
#include "soundent.h"
#include "squadmonster.h"

// What a kind of soldier fights by: the skill values of his health, kick,
// shotgun pellets and grenade speed, and whether his squad leader reports a
// new enemy to the AI console.
struct SoldierKind {
  float skilldata_t::*health;
  float skilldata_t::*kick;
  float skilldata_t::*pellets;
  float skilldata_t::*gspeed;
  bool leaderReports;
};
extern const SoldierKind gHumanSoldier;

class CHGrunt : public CSquadMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(SoldierClass(this)); }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int IRelationship(CBaseEntity *target) override;
  int CheckRangeAttack1(float dot, float distance) override;
  int CheckRangeAttack2(float dot, float distance) override;
  int CheckMeleeAttack1(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetActivity(Activity activity) override;
  void SetYawSpeed() override;
  int FCanCheckAttacks() override { return !HasConditions(COND_ENEMY_TOO_FAR); }
  void CheckAmmo() override {
    if (m_cAmmoLoaded <= 0) SetConditions(COND_NO_AMMO_LOADED);
  }
  int ISoundMask() override { return AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_DANGER; }
  void PrescheduleThink() override;
  void GibMonster() override;
  Vector GetGunPosition() override { return pev->origin + Vector(0, 0, m_fStanding ? 60 : 48); }
  void DeathSound() override;
  void IdleSound() override;
  void PainSound() override;
#ifdef VT_GNAWFIELD
  void Killed(entvars_t *attacker, int gib) override;
#endif

  // Speaks the sentence queued in m_iSentence, when he may.
  virtual void SpeakSentence();
  int FOkToSpeak();
  void JustSpoke();
  CBaseEntity *Kick();
  void Shoot();
  void Shotgun();

  float m_flNextGrenadeCheck;
  float m_flNextPainTime;
  Vector m_vecTossVelocity;
  int m_fThrowGrenade;
  int m_fStanding;
  int m_fFirstEncounter;
  int m_cClipSize;
  int m_voicePitch;
  int m_iSentence;
  int m_iBrassShell;
  int m_iShotgunShell;

  static TYPEDESCRIPTION m_SaveData[9];
  static const char *const pGruntSentences[7];
  static const Schedule_t *const m_scheduleList[21];

  // The kind he is; a soldier of a modification's own gives his.
  virtual const SoldierKind &Kind() const { return gHumanSoldier; }

 protected:
  // The model he wears and precaches.
  virtual const char *SoldierModel();
  // The start every soldier shares, up to his weapons.
  void SpawnSoldier(const char *model);
  // The activity taken up with its sequence (ACTIVITY_NOT_AVAILABLE: none,
  // told on the console), and the turn speed it has.
  void PlaySequence(Activity activity, int sequence);
  // Aimed rounds at the enemy from the gun, with the shell thrown aside; a
  // tracer every `tracerFrequency` rounds, by default every fourth of the
  // MP5's and none of others.
  void FireGun(const Vector &spread, int shots, int bulletType, int shell, int bounce, int tracerFrequency = -1);
  void Say(const char *group);
  // The queued sentence of `sentences` (`count` of them).
  void SpeakFrom(const char *const *sentences, int count);
  // One soldier asks, the next whose idle sound comes up answers; those who
  // share `question` talk with each other.
  void IdleChatter(int &question);
  // What comes before all else: the rope's schedules while he hangs on it,
  // cover from a danger he hears; null for neither. Clears the queued
  // sentence.
  const Schedule_t *UrgentSchedule();

 private:
  void DropGun(const Vector &at, const Vector &angles, const Vector &ammoAt, bool fling);
  bool HasSomethingToShoot();
  // A burst of his rifle, and the sound it makes.
  const char *FireBurst();
  static const char *BurstSound();
  // Whether he keeps his gun when he dies, whether an empty magazine stops a
  // shot (the aim still shows: the framework's), and a grenade he tosses or
  // launches for a script that aims him.
  bool KeepsGun() const;
  // Shots in his magazine: Hollowmere's soldiers hold fewer.
  static int SoldierClip(bool shotgun);
  bool EmptyMagazine();
  void ScriptedToss(Vector &toss);
  void ScriptedLaunch(Vector &launch);
  Vector GrenadeTarget(CBaseEntity *enemy);
  int GrenadeRefused(float retryIn);
  const Schedule_t *CombatSchedule();
  const Schedule_t *TakeCoverSchedule();
  const Schedule_t *RepelSchedule(const Schedule_t *schedule);
};

// How far below a rope reaches.
constexpr float kRepelReach = 4096;
// A soldier made at `at`, sliding down; with `rope`, down a rope that hangs
// from above him and goes half a second after he should be down, `fall` of
// the rope's reach below. Null when he could not be made. No rope when the
// entities have run out: he still comes down.
CBaseMonster *RappellingGrunt(const Vector &at, const Vector &angles, float fall, bool rope = true,
                              const char *soldier = "monster_human_grunt");

// A soldier let down on a rope when the spawner is used.
class CHGruntRepel : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  VT_EXPORT void RepelUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  int m_iSpriteTexture;  // kept, though the rope names its sprite itself

 protected:
  // The class of the soldier it lets down.
  virtual const char *RepelledClass() const { return "monster_human_grunt"; }
};

// The soldier's posed corpse.
class CDeadHGrunt : public CBaseMonster {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Classify() override { return SoldierClass(this); }

  int m_iPose;
  static const char *const m_szPoses[3];

 protected:
  // Posed, dressed by his body and weapons values, in `model`; not yet
  // settled as a dead monster.
  void LieAs(const char *model);

 private:
  void DressCorpse();
};
