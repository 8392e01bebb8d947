// The zombie: walks up to its enemy and claws it with one hand or both,
// shrugs off bullets, and for a while after a flinch keeps attacking
// whatever hits it.
#include "zombie.h"

#include "util.h"

namespace {

enum { ZOMBIE_AE_ATTACK_RIGHT = 1, ZOMBIE_AE_ATTACK_LEFT = 2, ZOMBIE_AE_ATTACK_BOTH = 3 };

constexpr float kClawReach = 70;
constexpr float kBulletShare = 0.3f;
constexpr float kNoFlinchSeconds = 2;
#ifdef VT_GNAWFIELD
constexpr int kFastWalker = 1024;
#endif

// What a claw does to a creature or player it hits: the view kick (pitch,
// roll; roll left alone when absent) and the shove along the aim vectors.
struct ClawStrike {
  int event;
  bool both;  // both hands: the heavier damage
  float punchRoll;
  bool setsRoll;
  float shoveRight;
  float shoveForward;
};

const ClawStrike kClawStrikes[] = {
    {ZOMBIE_AE_ATTACK_RIGHT, false, -18, true, -100, 0},
    {ZOMBIE_AE_ATTACK_LEFT, false, 18, true, 100, 0},
    {ZOMBIE_AE_ATTACK_BOTH, true, 0, false, 0, -100},
};

const CZombie::Make kStockZombie = {"models/zombie.mdl", &skilldata_t::sk_zombie_health,
                                    &skilldata_t::sk_zombie_dmg_one_slash, &skilldata_t::sk_zombie_dmg_both_slash,
                                    SmallAlienBlood};

}  // namespace

LINK_ENTITY_TO_CLASS(monster_zombie, CZombie)

const char *const CZombie::pAttackHitSounds[] = {"zombie/claw_strike1.wav", "zombie/claw_strike2.wav",
                                                 "zombie/claw_strike3.wav"};
const char *const CZombie::pAttackMissSounds[] = {"zombie/claw_miss1.wav", "zombie/claw_miss2.wav"};
const char *const CZombie::pAttackSounds[] = {"zombie/zo_attack1.wav", "zombie/zo_attack2.wav"};
const char *const CZombie::pIdleSounds[] = {"zombie/zo_idle1.wav", "zombie/zo_idle2.wav", "zombie/zo_idle3.wav",
                                            "zombie/zo_idle4.wav"};
const char *const CZombie::pAlertSounds[] = {"zombie/zo_alert10.wav", "zombie/zo_alert20.wav",
                                             "zombie/zo_alert30.wav"};
const char *const CZombie::pPainSounds[] = {"zombie/zo_pain1.wav", "zombie/zo_pain2.wav"};

const CZombie::Make &CZombie::OwnMake() const { return kStockZombie; }

// Gnawfield's zombie and the framework's wear the map's model and keep the
// map's health.
static const char *ZombieModel(CZombie *zombie, const char *own) {
#ifdef VT_GNAWFIELD
  return KeptModel(zombie, own);
#else
  return zombie->CreatureModel(own);
#endif
}

void CZombie::Spawn() {
  const Make &make = OwnMake();
  Precache();
  g_engfuncs.set_model(edict(), ZombieModel(this, make.model));
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = make.blood();
  pev->health = KeptHealth(*this, gSkillData.*make.health);
  pev->view_ofs = Vector(0, 0, 28);
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  m_afCapability = 0x40 | 0x100 | 0x200;  // use, automatic doors, open doors
  MonsterInit();
}

void CZombie::Precache() {
  g_engfuncs.precache_model(ZombieModel(this, OwnMake().model));
  PrecacheSoundList(pAttackHitSounds);
  PrecacheSoundList(pAttackMissSounds);
#ifdef VT_GNAWFIELD
  if (HasSoundSet(pev)) {
    PrecacheSoundSet(pev, pAttackSounds, m_ownAttack);
    PrecacheSoundSet(pev, pIdleSounds, m_ownIdle);
    PrecacheSoundSet(pev, pAlertSounds, m_ownAlert);
    PrecacheSoundSet(pev, pPainSounds, m_ownPain);
    return;
  }
#endif
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pIdleSounds);
  PrecacheSoundList(pAlertSounds);
  PrecacheSoundList(pPainSounds);
}

void CZombie::PainSound() {
#ifdef VT_GNAWFIELD
  const int pain = RANDOM_LONG(0, 5);
  if (pain < 2) Voice(SoundSetEntry(pev, pPainSounds, m_ownPain, pain));
#else
  if (RANDOM_LONG(0, 5) < 2) Voice(RandomSound(pPainSounds));
#endif
}

#ifdef VT_GNAWFIELD
// Spawn flag 1024: a zombie that walks fast.
void CZombie::RunAI() {
  CBaseMonster::RunAI();
  if ((pev->spawnflags & kFastWalker) && m_Activity == ACT_WALK) pev->framerate = 1.5f;
}
#endif

// Bullets alone barely hurt, but they shove the body back.
int CZombie::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (damage_bits == DMG_BULLET) {
    Vector away = pev->origin - (inflictor->absmin + inflictor->absmax) * 0.5f;
    away = away.Length() > 0 ? away.Normalize() : Vector(0, 0, 1);
    pev->velocity = pev->velocity + away * DamageForce(damage);
    damage *= kBulletShare;
  }
  if (IsAlive()) PainSound();
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CZombie::HandleAnimEvent(MonsterEvent_t *event) {
  if (!Claw(event->event)) CBaseMonster::HandleAnimEvent(event);
}

bool CZombie::Claw(int event) {
  const ClawStrike *strike = nullptr;
  for (const ClawStrike &each : kClawStrikes)
    if (each.event == event) strike = &each;
  if (!strike) return false;
  const Make &make = OwnMake();
  const float damage = gSkillData.*(strike->both ? make.bothSlash : make.oneSlash);
  CBaseEntity *hurt = CheckTraceHullAttack(kClawReach, static_cast<int>(damage), DMG_SLASH);
  if (hurt && (hurt->pev->flags & (FL_MONSTER | FL_CLIENT))) {
    // The trace left the aim vectors in the globals.
    if (strike->setsRoll) hurt->pev->punchangle.z = strike->punchRoll;
    hurt->pev->punchangle.x = 5;
    hurt->pev->velocity =
        hurt->pev->velocity + gpGlobals->right * strike->shoveRight + gpGlobals->forward * strike->shoveForward;
  }
  const char *sample = hurt ? RandomSound(pAttackHitSounds) : RandomSound(pAttackMissSounds);
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, sample, 1, ATTN_NORM, 0, 100 + RANDOM_LONG(-5, 5));
  if (RANDOM_LONG(0, 1)) AttackSound();
  return true;
}

int CZombie::IgnoreConditions() {
  int ignored = CBaseMonster::IgnoreConditions();
  if (m_Activity == ACT_MELEE_ATTACK1) {
    if (gpGlobals->time <= m_flNoFlinchUntil) ignored |= COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
  } else if (m_Activity == ACT_SMALL_FLINCH || m_Activity == ACT_BIG_FLINCH) {
    if (gpGlobals->time > m_flNoFlinchUntil) m_flNoFlinchUntil = gpGlobals->time + kNoFlinchSeconds;
  }
  return ignored;
}
