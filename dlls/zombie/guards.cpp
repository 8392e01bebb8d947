// The suited guards: the guard in a suit, Barniel and Kate. Each is the
// security guard with a model, health, voice and pistol report of its own;
// Barniel and Kate speak the BN sentences, and the suited guard's shots light
// his muzzle. Each has a posed corpse.
#include <utility>

#include "monsters.h"
#include "skilldata.h"
#include "zazezu.h"

namespace {

// What sets one suited guard apart from another.
struct GuardMake {
  const char *model;
  float skilldata_t::*health;
  const char *const *sounds;  // precached, with the pain and death sounds among them
  int soundCount;
  const char *const *pains;
  int painCount;
  const char *const *deaths;
  int deathCount;
  const char *shot;  // the 9 mm pistol's report
  const char *set;   // the sentence set: "BA" or "BN"
  bool muzzleLight;
  const Schedule_t *enemyDraw;
};

const char *const kSuitSounds[] = {"zazezu/ba_attack1.wav", "zazezu/ba_attack2.wav", "zazezu/ba_pain1.wav",
                                   "zazezu/ba_pain2.wav",   "zazezu/ba_pain3.wav",   "zazezu/ba_die1.wav",
                                   "zazezu/ba_die2.wav",    "zazezu/ba_die3.wav"};
const char *const kBarnielSounds[] = {"barniel/bn_attack1.wav", "barniel/bn_attack2.wav", "barniel/ka_pain1.wav",
                                      "barniel/ka_pain2.wav", "barniel/bn_die1.wav"};

// The guard's draw under a name of each one's own.
Schedule_t EnemyDraw(const char *name) {
  Schedule_t schedule = *CZazezu::m_scheduleList[1];
  schedule.pName = name;
  return schedule;
}

const Schedule_t slBarnielEnemyDraw = EnemyDraw("Barniel Enemy Draw");
const Schedule_t slKateEnemyDraw = EnemyDraw("Kate Enemy Draw");

const GuardMake kSuited = {"models/zazezu_suit.mdl", &skilldata_t::sk_zazezu_suit_health,
                           kSuitSounds, 8, kSuitSounds + 2, 3, kSuitSounds + 5, 3,
                           "zazezu/ba_attack2.wav", "BA", true, CZazezu::m_scheduleList[1]};
const GuardMake kBarniel = {"models/barniel.mdl", &skilldata_t::sk_barniel_health,
                            kBarnielSounds, 5, kBarnielSounds + 2, 2, kBarnielSounds + 4, 1,
                            "barniel/bn_attack2.wav", "BN", false, &slBarnielEnemyDraw};
const GuardMake kKate = {"models/kate.mdl", &skilldata_t::sk_kate_health,
                         kBarnielSounds, 5, kBarnielSounds + 2, 2, kBarnielSounds + 4, 1,
                         "barniel/bn_attack2.wav", "BN", false, &slKateEnemyDraw};

// The BN sentence groups, by group; the follow, wait and decline groups
// have pre-disaster forms.
const std::pair<int, const char *> kBnGroups[] = {
    {SG_ANSWER, "BN_ANSWER"},   {SG_QUESTION, "BN_QUESTION"}, {SG_IDLE, "BN_IDLE"},     {SG_STARE, "BN_STARE"},
    {SG_STOP, "BN_STOP"},       {SG_SCARED, "BN_SCARED"},     {SG_HELLO, "BN_HELLO"},   {SG_PHELLO, "BN_PHELLO"},
    {SG_PIDLE, "BN_PIDLE"},     {SG_PQUEST, "BN_PQUEST"},     {SG_CUREA, "!BN_CUREA"},  {SG_CUREB, "!BN_CUREB"},
    {SG_CUREC, "!BN_CUREC"},    {SG_SMELL, "BN_SMELL"},       {SG_WOUND, "BN_WOUND"},   {SG_MORTAL, "BN_MORTAL"},
};

}  // namespace

// What the three share beyond the guard.
class CSuitedGuard : public CZazezu {
 public:
  void Spawn() override { SpawnAs(CreatureModel(Make().model), CreatureHealth(gSkillData.*Make().health)); }
  void Precache() override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  const Schedule_t *ScheduleFromName(const char *name) override;
  const Schedule_t *GetScheduleOfType(int type) override;
  void PainSound() override;
  void DeathSound() override;

  void FireGuardPistol();

 protected:
  virtual const GuardMake &Make() const = 0;

 private:
  void TalkInitBn();
};

void CSuitedGuard::Precache() {
  const GuardMake &make = Make();
  g_engfuncs.precache_model(CreatureModel(make.model));
  for (int i = 0; i < make.soundCount; ++i) g_engfuncs.precache_sound(make.sounds[i]);
  if (FStrEq(make.set, "BN")) {
    TalkInitBn();
  } else {
    TalkInit();
  }
  CTalkMonster::Precache();
}

// The BN set, unless the map gave him a voice of his own.
void CSuitedGuard::TalkInitBn() {
  CTalkMonster::TalkInit();
  m_voicePitch = PITCH_NORM;
  if (HasMapVoice()) return;
  const bool preDisaster = (pev->spawnflags & MONSTER_SF_PRE_DISASTER) != 0;
  for (const auto &[group, name] : kBnGroups) m_szGroup[group] = name;
  m_szGroup[SG_OK] = preDisaster ? "BN_PFOLLOW" : "BN_OK";
  m_szGroup[SG_WAIT] = preDisaster ? "BN_PWAIT" : "BN_WAIT";
  m_szGroup[SG_DECLINE] = preDisaster ? "BN_POK" : "BN_NOTOK";
}

int CSuitedGuard::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  char shot[32];
  char mad[32];
  return TakeDamageSaying(inflictor, attacker, damage, damage_bits, OwnSentence(shot, "SHOT", Make().set),
                          OwnSentence(mad, "MAD", Make().set));
}

void CSuitedGuard::PainSound() {
  if (gpGlobals->time < m_painTime) return;
  m_painTime = gpGlobals->time + RANDOM_FLOAT(0.5f, 0.75f);
  const GuardMake &make = Make();
  const int pitch = GetVoicePitch();
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, make.pains[RANDOM_LONG(0, make.painCount - 1)], 1, ATTN_NORM, 0, pitch);
}

void CSuitedGuard::DeathSound() {
  const GuardMake &make = Make();
  const int pitch = GetVoicePitch();
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, make.deaths[RANDOM_LONG(0, make.deathCount - 1)], 1, ATTN_NORM, 0, pitch);
}

// A magnum when the map gives him frags, else the 9 mm pistol with his own
// report; the suited guard's shot lights his muzzle.
void CSuitedGuard::FireGuardPistol() {
  const GuardMake &make = Make();
  FirePistol(CarriesMagnum() ? nullptr : make.shot, CarriesMagnum() ? BULLET_PLAYER_357 : BULLET_MONSTER_9MM);
  if (!make.muzzleLight) return;
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_DLIGHT);
  WriteCoords(pev->origin + Vector(0, 0, 55));
  const int light[] = {16, 255, 255, 128, 5, 32};  // radius, colour, life, decay
  for (int value : light) g_engfuncs.write_byte(value);
  g_engfuncs.message_end();
}

void CSuitedGuard::HandleAnimEvent(MonsterEvent_t *event) {
  constexpr int kShoot = 3;
  if (event->event == kShoot) {
    FireGuardPistol();
    return;
  }
  CZazezu::HandleAnimEvent(event);
}

const Schedule_t *CSuitedGuard::ScheduleFromName(const char *name) {
  const Schedule_t *own[] = {CZazezu::m_scheduleList[0], Make().enemyDraw, CZazezu::m_scheduleList[2],
                             CZazezu::m_scheduleList[3]};
  const Schedule_t *schedule = ScheduleInList(name, own, ARRAYSIZE(own), STRING(pev->classname));
  return schedule ? schedule : CTalkMonster::ScheduleFromName(name);
}

const Schedule_t *CSuitedGuard::GetScheduleOfType(int type) {
  if (type == SCHEDULE_ARM_WEAPON && m_hEnemy.Get()) return Make().enemyDraw;
  return CZazezu::GetScheduleOfType(type);
}

class CZazezu_suit : public CSuitedGuard {
 public:
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

 protected:
  const GuardMake &Make() const override { return kSuited; }
};

class CBarniel : public CSuitedGuard {
 public:
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

 protected:
  const GuardMake &Make() const override { return kBarniel; }
};

class CKate : public CSuitedGuard {
 public:
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

 protected:
  const GuardMake &Make() const override { return kKate; }
};

// Each saves the guard's fields under its own record.
IMPLEMENT_SAVERESTORE(CZazezu_suit, CTalkMonster)
IMPLEMENT_SAVERESTORE(CBarniel, CTalkMonster)
IMPLEMENT_SAVERESTORE(CKate, CTalkMonster)

// --- the corpses ---------------------------------------------------------------------

class CDeadZazezu_suit : public CDeadZazezu {
 public:
  void Spawn() override {
    SpawnAs("models/zazezu_suit.mdl", "Dead zazezu with bad pose\n", gSkillData.sk_zazezu_suit_health);
  }
};

class CDeadBarniel : public CDeadZazezu {
 public:
  void Spawn() override { SpawnAs("models/barniel.mdl", "Dead Barniel with bad pose\n", 8); }
};

class CDeadKate : public CDeadZazezu {
 public:
  void Spawn() override { SpawnAs("models/kate.mdl", "Dead Kate with bad pose\n", 8); }
};

LINK_ENTITY_TO_CLASS(monster_zazezu_suit, CZazezu_suit)
LINK_ENTITY_TO_CLASS(monster_barniel, CBarniel)
LINK_ENTITY_TO_CLASS(monster_kate, CKate)
LINK_ENTITY_TO_CLASS(monster_zazezu_dead_suit, CDeadZazezu_suit)
LINK_ENTITY_TO_CLASS(monster_barniel_dead, CDeadBarniel)
LINK_ENTITY_TO_CLASS(monster_kate_dead, CDeadKate)
