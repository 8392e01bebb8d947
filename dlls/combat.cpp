// The damage model of monsters: taking damage and health, dying, bursting
// into gibs or fading away, and the death and flinch animations.
#include "basemonster.h"
#include "gib.h"
#include "monsters.h"
#include "util.h"
#include "gamerules.h"
#include "library_data.h"
#include "world.h"

namespace {

constexpr float kGibHealth = -30;       // killed below this with a normal gib mode: gibbed
constexpr float kHeavyDamage = 20;
constexpr float kCorpseGibbedHealth = -50;
constexpr float kHealthFloor = -99;     // lower health is shown as 0
constexpr float kDirectionalDeath = 0.3f;
constexpr float kDeathRoom = 64;        // clear space a body needs to fall forward or back

bool CvarOn(const char *name) { return g_engfuncs.cvar_float(name) != 0; }

// From the victim's centre toward the inflictor's, a little below it; it
// becomes the last attack's direction. Zero, and the last direction kept,
// without an inflictor that is a game object other than the world.
Vector AttackDirection(CBaseEntity *victim, entvars_t *inflictor) {
  CBaseEntity *source = FNullEnt(inflictor) ? nullptr : ObjectOf(ENT(inflictor));
  if (!source) return Vector(0, 0, 0);
  g_vecAttackDir = (source->Center() - Vector(0, 0, 10) - victim->Center()).Normalize();
  return g_vecAttackDir;
}

}  // namespace

// What each line's creatures do of their own on a hit and a gibbing: the
// stock line's ignore a player's hit, throw no gibs of their own and tell
// human from alien gibs by class.
VT_REPLACEABLE void CBaseMonster::ReactToPlayerHit(entvars_t *) {}
VT_REPLACEABLE bool CBaseMonster::ThrowsOwnGibs() { return false; }

VT_REPLACEABLE int CBaseMonster::HasHumanGibs() {
  const int c = Classify();
  return c == CLASS_PLAYER || c == CLASS_HUMAN_PASSIVE || c == CLASS_HUMAN_MILITARY || c == CLASS_PLAYER_ALLY;
}

VT_REPLACEABLE int CBaseMonster::HasAlienGibs() {
  const int c = Classify();
  return c >= CLASS_ALIEN_MILITARY && c <= CLASS_INSECT;
}

// Where the library asks for it (the zombie modification), a kill in a
// multiplayer game scores for the player who made it, or for the player who
// owns what made it.
void CBaseMonster::ScoreKill(entvars_t *attacker) {
  if (!g_LibraryData.creature_kills_score || !g_pGameRules || !g_pGameRules->IsMultiplayer() || !attacker) return;
  CBaseEntity *killer = ObjectOf(ENT(attacker));
  if (killer && killer->IsPlayer()) {
    killer->AddPoints(1, 0);
    return;
  }
  CBaseEntity *owner = FNullEnt(attacker->owner) ? nullptr : ObjectOf(attacker->owner);
  if (owner && owner->IsPlayer()) owner->AddPoints(1, 0);
}

int CBaseMonster::TakeHealth(float amount, int damage_bits) {
  if (!pev->takedamage) return 0;
  m_bitsDamageType &= ~(damage_bits & DMG_INSTANT_MASK);
  return CBaseToggle::TakeHealth(amount, damage_bits);
}

float CBaseMonster::DamageForce(float damage) {
  return DamagePushForce(damage, pev->size.x * pev->size.y * pev->size.z);
}

int CBaseMonster::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (!pev->takedamage) return 0;
  if (!IsAlive()) return DeadTakeDamage(inflictor, attacker, damage, damage_bits);

  if (pev->deadflag == DEAD_NO) PainSound();
  m_bitsDamageType |= damage_bits;

  const Vector direction = AttackDirection(this, inflictor);

  if (IsPlayer()) {
    if (inflictor) pev->dmg_inflictor = ENT(inflictor);
    pev->dmg_take += damage;
    if (pev->flags & FL_GODMODE) return 0;
  }

  if (!FNullEnt(inflictor) && pev->movetype == MOVETYPE_WALK && (!attacker || attacker->solid != SOLID_TRIGGER))
    pev->velocity = pev->velocity - direction * DamageForce(damage);

  pev->health -= damage;

  if (m_MonsterState == MS_SCRIPT) {
    SetConditions(COND_LIGHT_DAMAGE);
    return 0;
  }

  if (pev->health <= 0) {
    g_pevLastInflictor = inflictor;
    if (damage_bits & DMG_ALWAYSGIB) {
      Killed(attacker, GIB_ALWAYS);
    } else if (damage_bits & DMG_NEVERGIB) {
      Killed(attacker, GIB_NEVER);
    } else {
      Killed(attacker, GIB_NORMAL);
    }
    g_pevLastInflictor = nullptr;
    return 0;
  }

  if ((pev->flags & FL_MONSTER) && !FNullEnt(attacker)) ReactToPlayerHit(attacker);
  if ((pev->flags & FL_MONSTER) && !FNullEnt(attacker) && (attacker->flags & (FL_MONSTER | FL_CLIENT))) {
    if (inflictor) {
      // A seen enemy stays where it is seen; any other attacker is looked for where its blow came from.
      const bool keep = m_hEnemy && inflictor != m_hEnemy->pev && HasConditions(COND_SEE_ENEMY);
      if (!keep) m_vecEnemyLKP = inflictor->origin;
    } else {
      m_vecEnemyLKP = pev->origin + g_vecAttackDir * 64;
    }
    MakeIdealYaw(m_vecEnemyLKP);
    if (damage > 0) SetConditions(COND_LIGHT_DAMAGE);
    if (damage >= kHeavyDamage) SetConditions(COND_HEAVY_DAMAGE);
  }
  return 1;
}

// A body only wears down, unless enough crushing or blasting bursts it.
int CBaseMonster::DeadTakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  AttackDirection(this, inflictor);  // the body itself is not moved
  if (damage_bits & DMG_GIB_CORPSE) {
    if (pev->health <= damage) {
      pev->health = kCorpseGibbedHealth;
      Killed(attacker, GIB_ALWAYS);
      return 0;
    }
    pev->health -= damage * 0.1f;
  }
  return 1;
}

int CBaseMonster::ShouldGibMonster(int gib) {
  return (gib == GIB_NORMAL && pev->health < kGibHealth) || gib == GIB_ALWAYS;
}

void CBaseMonster::Killed(entvars_t *attacker, int gib) {
  if (HasMemory(MEM_KILLED)) {
    // A second killing blow can still burst the body.
    if (ShouldGibMonster(gib)) CallGibMonster();
    return;
  }
  Remember(MEM_KILLED);
  g_engfuncs.emit_sound(edict(), CHAN_WEAPON, "common/null.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
  m_IdealMonsterState = MS_DEAD;
  SetConditions(COND_LIGHT_DAMAGE);

  if (pev->owner) {
    if (CBaseEntity *owner = ObjectOf(pev->owner)) owner->DeathNotice(pev);
  }

  if (ShouldGibMonster(gib)) {
    CallGibMonster();
    return;
  }
  if (pev->flags & FL_MONSTER) {
    SetTouch(nullptr);
    BecomeDead();
  }
  if (pev->health < kHealthFloor) pev->health = 0;
  m_IdealMonsterState = MS_DEAD;
  ScoreKill(attacker);
}

void CBaseMonster::CallGibMonster() {
  bool fade = false;
  if (HasHumanGibs()) {
    fade = !CvarOn("violence_hgibs");
  } else if (HasAlienGibs()) {
    fade = !CvarOn("violence_agibs");
  }
  pev->takedamage = DAMAGE_NO;
  pev->solid = SOLID_NOT;
  if (fade) {
    FadeMonster();
  } else {
    pev->effects = EF_NODRAW;
    GibMonster();
  }
  pev->deadflag = DEAD_DEAD;
  FCheckAITrigger();
  if (pev->health < kHealthFloor) pev->health = 0;
  if (ShouldFadeOnDeath() && !fade) UTIL_Remove(this);
}

void CBaseMonster::GibMonster() {
  g_engfuncs.emit_sound(edict(), CHAN_WEAPON, "common/bodysplat.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
  bool gibbed = false;
  if (ThrowsOwnGibs()) {
    gibbed = true;
  } else if (HasHumanGibs()) {
    if (CvarOn("violence_hgibs")) {
      CGib::SpawnHeadGib(pev);
      CGib::SpawnRandomGibs(pev, 4, 1);
    }
    gibbed = true;
  } else if (HasAlienGibs()) {
    if (CvarOn("violence_agibs")) CGib::SpawnRandomGibs(pev, 4, 0);
    gibbed = true;
  }
  if (IsPlayer()) return;
  if (gibbed) {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0);
  } else {
    FadeMonster();
  }
}

// The code line's blood and classes serve every creature.
VT_REPLACEABLE int SmallAlienBlood() { return kAlienBlood; }
VT_REPLACEABLE int LargeAlienBlood(CBaseEntity *) { return kAlienBlood; }
VT_REPLACEABLE int SlaveBlood() { return kAlienBlood; }
VT_REPLACEABLE int SoldierClass(CBaseEntity *) { return CLASS_HUMAN_MILITARY; }
VT_REPLACEABLE int GuardClass(CBaseEntity *) { return CLASS_PLAYER_ALLY; }
VT_REPLACEABLE const char *KeptModel(CBaseEntity *, const char *own) { return own; }

float KeptHealth(const CBaseMonster &creature, float own) {
  if (kMapHealthKept && creature.pev->health != 0) return creature.pev->health;
  return creature.CreatureHealth(own);
}

void CBaseMonster::FadeMonster() {
  pev->framerate = 0;
  pev->velocity = Vector(0, 0, 0);
  pev->avelocity = Vector(0, 0, 0);
  pev->movetype = MOVETYPE_NONE;
  pev->animtime = gpGlobals->time;
  pev->effects |= 32;  // no interpolation
  SUB_StartFadeOut();
}

void CBaseMonster::BecomeDead() {
  pev->takedamage = DAMAGE_YES;
  pev->health = pev->max_health / 2;
  pev->max_health = 5;  // the body's budget of blood decals
  pev->movetype = MOVETYPE_TOSS;
  if (CvarOn("corpsephysics") && m_IdealMonsterState == MS_DEAD) {
    // Thrown away from the attacker.
    pev->flags &= ~FL_ONGROUND;
    pev->origin.z += 2;
    pev->velocity = g_vecAttackDir * -1 * RANDOM_FLOAT(300, 400);
  }
}

// --- death and flinch animations ----------------------------------------------------------

Activity CBaseMonster::GetDeathActivity() {
  if (pev->deadflag != DEAD_NO) return m_IdealActivity;

  UTIL_MakeVectors(pev->angles);
  const Vector forward = gpGlobals->forward;
  const float dot = DotProduct(forward, g_vecAttackDir * -1);  // > 0: the blow came from behind
  auto byDirection = [dot](Activity otherwise) {
    if (dot > kDirectionalDeath) return ACT_DIEFORWARD;
    if (dot <= -kDirectionalDeath) return ACT_DIEBACKWARD;
    return otherwise;
  };

  Activity activity;
  bool triedDirection = false;
  switch (m_LastHitGroup) {
    case HITGROUP_HEAD:
      activity = ACT_DIE_HEADSHOT;
      break;
    case HITGROUP_STOMACH:
      activity = ACT_DIE_GUTSHOT;
      break;
    default:
      triedDirection = true;
      activity = byDirection(ACT_DIESIMPLE);
      break;
  }
  if (LookupActivity(activity) == ACTIVITY_NOT_AVAILABLE)
    activity = triedDirection ? ACT_DIESIMPLE : byDirection(activity);
  if (LookupActivity(activity) == ACTIVITY_NOT_AVAILABLE) activity = ACT_DIESIMPLE;

  // Falling forward or back needs room.
  if (activity == ACT_DIEFORWARD || activity == ACT_DIEBACKWARD) {
    const Vector reach = forward * (activity == ACT_DIEFORWARD ? kDeathRoom : -kDeathRoom);
    TraceResult tr;
    UTIL_TraceHull(Center(), Center() + reach, dont_ignore_monsters, head_hull, edict(), &tr);
    if (tr.fraction != 1.0f) activity = ACT_DIESIMPLE;
  }
  return activity;
}

Activity CBaseMonster::GetSmallFlinchActivity() {
  Activity activity;
  switch (m_LastHitGroup) {
    case HITGROUP_HEAD: activity = ACT_FLINCH_HEAD; break;
    case HITGROUP_STOMACH: activity = ACT_FLINCH_STOMACH; break;
    case HITGROUP_LEFTARM: activity = ACT_FLINCH_LEFTARM; break;
    case HITGROUP_RIGHTARM: activity = ACT_FLINCH_RIGHTARM; break;
    case HITGROUP_LEFTLEG: activity = ACT_FLINCH_LEFTLEG; break;
    case HITGROUP_RIGHTLEG: activity = ACT_FLINCH_RIGHTLEG; break;
    default: activity = ACT_SMALL_FLINCH; break;
  }
  if (LookupActivity(activity) == ACTIVITY_NOT_AVAILABLE) activity = ACT_SMALL_FLINCH;
  return activity;
}
