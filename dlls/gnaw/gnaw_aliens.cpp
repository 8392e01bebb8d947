// Gnawfield's kin of the bullsquid and the alien slave: the zombie bull, the
// megasquid and the baby kelly. What they do not change is their ancestor's.
#include "gnaw_aliens.h"

#include "monsters.h"
#include "skilldata.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(monster_gf_zombiebull, CBrennZombieBull)
LINK_ENTITY_TO_CLASS(monster_gf_megasquid, CBrennMegasquid)
LINK_ENTITY_TO_CLASS(monster_gf_babykelly, CBrennBabyKelly)

namespace {

const char *const kBullModel = "models/zombiebull.mdl";
const char *const kMegasquidModel = "models/megasquid.mdl";
const char *const kKellyModel = "models/babykelly.mdl";

constexpr float kBullReach = 110;
constexpr float kMegasquidReach = 450;
constexpr float kBullNoSmell = 20;  // hurt, it pays no heed to smells this long
constexpr float kKellyHelpDistance = 512;

const char *const kBullAttack[] = {"bull/bu_whip1.wav", "bull/bu_whip2.wav", "bull/bu_whip3.wav"};
const char *const kBullBite[] = {"bull/bu_gore1.wav", "bull/bu_gore2.wav", "bull/bu_gore3.wav"};
const char *const kBullIdle[] = {"bull/bu_idle1.wav", "bull/bu_idle2.wav", "bull/bu_idle3.wav"};
const char *const kBullAlert[] = {"bull/bu_alert1.wav", "bull/bu_alert2.wav", "bull/bu_alert3.wav",
                                  "bull/bu_alert4.wav"};
const char *const kBullPain[] = {"bull/bu_pain1.wav", "bull/bu_pain2.wav", "bull/bu_pain3.wav"};
const char *const kBullDeath[] = {"bull/bu_die1.wav", "bull/bu_die2.wav", "bull/bu_die3.wav"};
const char *const kBullSteps[] = {"bull/bu_paw1.wav", "bull/bu_runstep1.wav", "bull/bu_runstep2.wav",
                                  "bull/bu_walkstep1.wav", "bull/bu_walkstep2.wav"};

// A bullsquid's body of another model, size and health, red-blooded and
// without the threat display; the caller ends it with MonsterInit.
void ShapeBeast(CBullsquid &beast, const char *model, const Vector &mins, const Vector &maxs, float health) {
  beast.Precache();
  g_engfuncs.set_model(beast.edict(), model);
  UTIL_SetSize(beast.pev, mins, maxs);
  beast.pev->solid = SOLID_SLIDEBOX;
  beast.pev->movetype = MOVETYPE_STEP;
  beast.m_bloodColor = kHumanBlood;
  beast.pev->effects = 0;
  beast.pev->health = health;
  beast.m_flFieldOfView = 0.2f;
  beast.m_MonsterState = MS_NONE;
  beast.m_fCanThreatDisplay = 0;
}

template <size_t N>
void BullSay(CBaseEntity &bull, const char *const (&list)[N]) {
  EMIT_SOUND_DYN(bull.edict(), CHAN_VOICE, RandomSound(list), 1, ATTN_NORM, 0, PITCH_NORM);
}

}  // namespace

// --- the zombie bull ----------------------------------------------------------------------------

void CBrennZombieBull::Spawn() {
  ShapeBeast(*this, kBullModel, Vector(-32, -32, 0), Vector(32, 32, 64), gSkillData.sk_bullsquid_health * 5);
  MonsterInit();
}

void CBrennZombieBull::Precache() {
  g_engfuncs.precache_model(kBullModel);
  g_engfuncs.precache_sound("zombie/claw_miss2.wav");
  PrecacheSoundList(kBullAttack);
  PrecacheSoundList(kBullBite);
  PrecacheSoundList(kBullIdle);
  PrecacheSoundList(kBullAlert);
  PrecacheSoundList(kBullPain);
  PrecacheSoundList(kBullDeath);
  PrecacheSoundList(kBullSteps);
}

void CBrennZombieBull::IdleSound() { BullSay(*this, kBullIdle); }
void CBrennZombieBull::AlertSound() { BullSay(*this, kBullAlert); }
void CBrennZombieBull::PainSound() { BullSay(*this, kBullPain); }
void CBrennZombieBull::DeathSound() { BullSay(*this, kBullDeath); }
void CBrennZombieBull::AttackSound() { BullSay(*this, kBullAttack); }

// Whoever hurt it, it forgets its nose for a while.
int CBrennZombieBull::IgnoreConditions() {
  if (gpGlobals->time - m_flLastHurtTime <= kBullNoSmell) return COND_SMELL | COND_SMELL_FOOD;
  return CBaseMonster::IgnoreConditions();
}

int CBrennZombieBull::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  Dodge(attacker);
  m_flLastHurtTime = gpGlobals->time;
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CBrennZombieBull::RunAI() {
  CBaseMonster::RunAI();
  Sprint();
}

// The whip is for an enemy it would finish; the gore for any other.
int CBrennZombieBull::CheckMeleeAttack1(float dot, float distance) {
  CBaseEntity *enemy = m_hEnemy;
  return distance <= kBullReach && dot >= 0.7f && enemy && enemy->pev->health <= gSkillData.sk_bullsquid_dmg_whip;
}

int CBrennZombieBull::CheckMeleeAttack2(float dot, float distance) {
  return distance <= kBullReach && dot >= 0.7f && !HasConditions(COND_CAN_MELEE_ATTACK1);
}

void CBrennZombieBull::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case BSQUID_AE_TAILWHIP: {
      CBaseEntity *hurt = CheckTraceHullAttack(kBullReach, static_cast<int>(gSkillData.sk_bullsquid_dmg_whip),
                                               DMG_CLUB | DMG_ALWAYSGIB);
      if (hurt) hurt->pev->velocity = hurt->pev->velocity + gpGlobals->forward * 500 + gpGlobals->up * 30;
      break;
    }
    case BSQUID_AE_BITE:
      Bite(kBullReach, 50, 30);
      break;
    case BSQUID_AE_THROW:
      Toss(kBullReach, kBullBite, static_cast<int>(ARRAYSIZE(kBullBite)), 500, 30);
      break;
    default:
      CBullsquid::HandleAnimEvent(event);
      break;
  }
}

// In a fight it only wakes angry, whips, gores or chases.
const Schedule_t *CBrennZombieBull::GetSchedule() {
  if (m_MonsterState != MS_COMBAT || HasConditions(COND_ENEMY_DEAD)) return CBaseMonster::GetSchedule();
  if (HasConditions(COND_NEW_ENEMY)) return GetScheduleOfType(SCHEDULE_WAKE_ANGRY);
  if (HasConditions(COND_CAN_MELEE_ATTACK1)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
  if (HasConditions(COND_CAN_MELEE_ATTACK2)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK2);
  return GetScheduleOfType(SCHEDULE_CHASE_ENEMY);
}

// Neither the bullsquid's spit nor its sniffing out of food.
const Schedule_t *CBrennZombieBull::GetScheduleOfType(int type) {
  if (type == SCHEDULE_RANGE_ATTACK1 || type == SCHED_SQUID_SNIFF_AND_EAT)
    return CBaseMonster::GetScheduleOfType(type);
  return CBullsquid::GetScheduleOfType(type);
}

// It bellows its own attack cry as it gores.
void CBrennZombieBull::StartTask(const Task_t *task) {
  m_iTaskStatus = TS_RUNNING;
  if (task->iTask != TASK_MELEE_ATTACK2) {
    CBullsquid::StartTask(task);
    return;
  }
  AttackSound();
  CBaseMonster::StartTask(task);
}

// --- the megasquid ------------------------------------------------------------------------------

void CBrennMegasquid::Spawn() {
  ShapeBeast(*this, kMegasquidModel, Vector(-160, -160, 0), Vector(160, 160, 256),
             gSkillData.sk_bullsquid_health * 10);
  pev->spawnflags |= MONSTER_SF_FADE_CORPSE;
  m_flNextSpitTime = gpGlobals->time;
  pev->view_ofs = Vector(0, 0, 128);
  MonsterInit();
}

void CBrennMegasquid::Precache() {
  CBullsquid::Precache();
  g_engfuncs.precache_model(kMegasquidModel);
}

// Bites and tosses reach 330 units; its spit flies from beyond 450 out to 1256.
int CBrennMegasquid::CheckMeleeAttack2(float dot, float distance) { return distance <= 330 && dot >= 0.7f; }

int CBrennMegasquid::CheckRangeAttack1(float dot, float distance) { return CanSpit(dot, distance, 450, 1256); }

void CBrennMegasquid::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case BSQUID_AE_SPIT:
      Spit(2);
      break;
    case BSQUID_AE_BITE:
      Bite(kMegasquidReach, 200, 200);
      break;
    case BSQUID_AE_THROW:
      Toss(kMegasquidReach, pTossSounds, static_cast<int>(ARRAYSIZE(pTossSounds)), 900, 900);
      break;
    default:
      CBullsquid::HandleAnimEvent(event);
      break;
  }
}

// --- the baby kelly -----------------------------------------------------------------------------

const char *const CBrennBabyKelly::pKellyPainSounds[] = {"babykelly/slv_pain1.wav", "babykelly/slv_pain2.wav"};
const char *const CBrennBabyKelly::pKellyDeathSounds[] = {"babykelly/slv_die1.wav", "babykelly/slv_die2.wav"};

// The slave's body at half its eye height, in the map's model or its own.
void CBrennBabyKelly::Spawn() {
  KeptModel(this, kKellyModel);
  SpawnWithEyes(32);
}

void CBrennBabyKelly::Precache() {
  KeptModel(this, kKellyModel);
  PrecacheWithVoice(pKellyPainSounds, pKellyDeathSounds);
}

void CBrennBabyKelly::DeathSound() { Play(RandomSound(pKellyDeathSounds)); }

void CBrennBabyKelly::PainSound() {
  if (RANDOM_LONG(0, 2) == 0) Play(RandomSound(pKellyPainSounds));
}

void CBrennBabyKelly::IdleSound() {
  if (RANDOM_LONG(0, 2) == 0) Say("BKL_IDLE");
}

// Slaves and baby kellies alike are called to help.
void CBrennBabyKelly::AlertSound() {
  CBaseEntity *enemy = m_hEnemy;
  if (!enemy) return;
  Say("BKL_ALERT");
  CallForHelp("monster_alien_slave", kKellyHelpDistance, enemy, m_vecEnemyLKP);
  CallForHelp("monster_gf_babykelly", kKellyHelpDistance, enemy, m_vecEnemyLKP);
}
