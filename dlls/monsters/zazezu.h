#pragma once
// The security guard: a friend of the player who follows him on use, talks,
// draws his pistol against the player's enemies and turns on a player who
// shoots him on purpose.
#include "monsters.h"
#include "profile_values.h"
#include "talkmonster.h"
#include "weapons.h"

class CZazezu : public CTalkMonster {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return CTalkMonster::ObjectCaps() | FCAP_IMPULSE_USE; }
  int Classify() override { return CreatureClass(GuardClass(this)); }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  int CheckRangeAttack1(float dot, float distance) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  void RunTask(const Task_t *task) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  const Schedule_t *GetSchedule() override;
  void SetYawSpeed() override { pev->yaw_speed = m_Activity == ACT_RUN ? 90 : 70; }
  int ISoundMask() override;
  void DeathSound() override;
  void AlertSound() override;
  void PainSound() override;
  void DeclineFollowing() override;

  void ZazezuFirePistol();
  void TalkInit();

#ifdef VT_FRAMEWORK
  int m_iBaseBody;  // the map's body: the gun's bodies count from it
#endif
  int m_fGunDrawn;
  float m_painTime;
  float m_checkAttackTime;
  int m_lastAttackCheck;
  float m_flPlayerDamage;

  static TYPEDESCRIPTION m_SaveData[kGuardSavedFields];
  static const Schedule_t *const m_scheduleList[4];

 protected:
  // A sentence he speaks by name: the map's voice prefix on the framework,
  // or `own`.
  const char *OwnSentence(char (&name)[32], const char *suffix, const char *own = "BA") const;
  // Whether he keeps his gun when he dies (a flag only the framework has).
  int KeepsGun() const { return (pev->spawnflags & kKeepsGunFlag) != 0; }
  // The framework's guard may carry a magnum (a map's "frags") and wear a
  // body of the map's, from which the gun's bodies count.
#ifdef VT_FRAMEWORK
  int CarriesMagnum() const { return pev->frags != 0; }
  int BaseBody() const { return m_iBaseBody; }
  void KeepBaseBody() { m_iBaseBody = pev->body; }
#else
  static int CarriesMagnum() { return 0; }
  static int BaseBody() { return 0; }
  static void KeepBaseBody() {}
#endif
  // What a guard-built character (Atonwick's Roy) shares with the guard, with
  // its own model, health, gun sound and sentences.
  void SpawnAs(const char *model, float health);
  // Without a sound: the magnum's report.
  void FirePistol(const char *sound, int bulletType = BULLET_MONSTER_9MM);
  // The guard's reaction to damage: "shot" warns, "mad" is spoken provoked.
  int TakeDamageSaying(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits, const char *shot,
                       const char *mad);
  // The guard's choice of schedule, speaking "kill" when his enemy died.
  const Schedule_t *ScheduleSaying(const char *kill);

 private:
  // Whether a player's hit looks meant: he was already suspected, or he
  // faces the guard.
  bool ShotOnPurpose(entvars_t *player);
  void ReactToPlayerDamage(entvars_t *attacker, float damage, const char *shot, const char *mad);
  const Schedule_t *FollowSchedule();
  // The body showing the gun holstered (0), drawn (1) or gone (2).
  int GunBody(int state) const;
};

// A posed corpse of a guard.
class CDeadZazezu : public CBaseMonster {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Classify() override { return CLASS_PLAYER_ALLY; }

  int m_iPose;
  static const char *const m_szPoses[3];

 protected:
  // What every guard's corpse shares, with its own model, alert and health.
  void SpawnAs(const char *model, const char *badPoseAlert, float health);
};
