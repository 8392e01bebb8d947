// The barnacle: a stationary creature on the ceiling. Its tongue lowers to
// the floor; a disliked living creature that walks into it is pulled up to
// the mouth, chewed and killed ten seconds later, and the barnacle coughs up
// what is left. It runs one think of its own instead of the monster loop.
#include "barnacle.h"

#include <cmath>

#include "gib.h"
#include "monsters.h"
#include "util.h"

namespace {

enum { BARNACLE_AE_PUKEGIB = 2 };

constexpr float kBarnaclePull = 8;     // per think, for the tongue and the victim alike
constexpr float kBarnacleBodyHeight = 44;   // a victim this close to the mouth has arrived
constexpr float kBarnacleFloorProbe = 2048;
constexpr float kBarnacleColumnHalf = 8;
constexpr int kBarnacleMostInColumn = 10;
constexpr float kBarnacleKillDelay = 10;
constexpr float kBarnacleIdleTongueAdj = -100;
constexpr float kBarnacleHoldingTongueAdj = -20;
constexpr int kBarnacleGibsAfterKill = 3;
constexpr int kBarnacleDimLight = 0x10;
constexpr float kBarnacleThinkGap = 0.1f;
constexpr float kBarnacleDegToRad = 3.14159265f / 180.0f;

void BarnacleSound(CBaseEntity *barnacle, const char *sample) {
  EMIT_SOUND_DYN(barnacle->edict(), CHAN_WEAPON, sample, 1, ATTN_NORM, 0, PITCH_NORM);
}

}  // namespace

LINK_ENTITY_TO_CLASS(monster_barnacle, CBarnacle)

TYPEDESCRIPTION CBarnacle::m_SaveData[] = {
    DEFINE_FIELD(CBarnacle, m_flAltitude, ftFloat),
    DEFINE_FIELD(CBarnacle, m_flKillVictimTime, ftTime),
    DEFINE_FIELD(CBarnacle, m_cGibs, ftInteger),
    DEFINE_FIELD(CBarnacle, m_fTongueExtended, ftBoolean),
    DEFINE_FIELD(CBarnacle, m_fLiftingPrey, ftBoolean),
    DEFINE_FIELD(CBarnacle, m_flTongueAdj, ftFloat),
    DEFINE_FIELD(CBarnacle, m_flCachedLength, ftFloat),
};

IMPLEMENT_SAVERESTORE(CBarnacle, CBaseMonster)

void CBarnacle::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/barnacle.mdl"));
  UTIL_SetSize(pev, Vector(-16, -16, -32), Vector(16, 16, 0));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_NONE;
  pev->takedamage = DAMAGE_AIM;
  m_bloodColor = kHumanBlood;
  pev->effects = kBarnacleDimLight;
  pev->health = 25;
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  m_flKillVictimTime = 0;
  m_flCachedLength = 32;
  m_cGibs = 0;
  m_fLiftingPrey = 0;
  m_flTongueAdj = kBarnacleIdleTongueAdj;
  InitBoneControllers();
  SetActivity(ACT_IDLE);
  SetThink(&CBarnacle::BarnacleThink);
  SetNextThink(0.5f);
  UTIL_SetOrigin(pev, pev->origin);
}

void CBarnacle::Precache() {
  static const char *const kSounds[] = {
      "barnacle/bcl_alert2.wav", "barnacle/bcl_bite3.wav", "barnacle/bcl_chew1.wav", "barnacle/bcl_chew2.wav",
      "barnacle/bcl_chew3.wav",  "barnacle/bcl_die1.wav",  "barnacle/bcl_die3.wav",
  };
  g_engfuncs.precache_model(CreatureModel("models/barnacle.mdl"));
  PrecacheSoundList(kSounds);
}

// A club hit of any size kills it.
int CBarnacle::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (damage_bits & DMG_CLUB) damage = pev->health;
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CBarnacle::HandleAnimEvent(MonsterEvent_t *event) {
  if (event->event == BARNACLE_AE_PUKEGIB) {
    CGib::SpawnRandomGibs(pev, 1, 1);
    return;
  }
  CBaseMonster::HandleAnimEvent(event);
}

void CBarnacle::ChewSound() {
  static const char *const kChew[] = {"barnacle/bcl_chew1.wav", "barnacle/bcl_chew2.wav", "barnacle/bcl_chew3.wav"};
  BarnacleSound(this, RandomSound(kChew));
}

CBaseEntity *CBarnacle::TongueTouchEnt(float *length) {
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, kBarnacleFloorProbe), ignore_monsters, edict(), &tr);
  const float free = std::fabs(pev->origin.z - tr.end_position.z);
  if (length) *length = free;

  const Vector mins = pev->origin - Vector(kBarnacleColumnHalf, kBarnacleColumnHalf, free);
  const Vector maxs = pev->origin + Vector(kBarnacleColumnHalf, kBarnacleColumnHalf, 0);
  CBaseEntity *list[kBarnacleMostInColumn];
  const int count = UTIL_EntitiesInBox(list, kBarnacleMostInColumn, mins, maxs, FL_CLIENT | FL_MONSTER);
  for (int i = 0; i < count; ++i) {
    CBaseEntity *e = list[i];
    if (e != this && IRelationship(e) > R_NONE && e->pev->deadflag == DEAD_NO) return e;
  }
  return nullptr;
}

void CBarnacle::BarnacleThink() {
  SetNextThink(kBarnacleThinkGap);
  CBaseEntity *victim = m_hEnemy;
  if (victim) {
    if (!victim->IsAlive()) {
      m_fLiftingPrey = 0;
      m_hEnemy = nullptr;
      return;
    }
    if (m_fLiftingPrey) {
      if (victim->pev->deadflag != DEAD_NO) {
        m_hEnemy = nullptr;
        m_fLiftingPrey = 0;
        return;
      }
      LiftVictim(victim);
    } else if (!HoldVictim(victim)) {
      return;
    }
  } else {
    // A victim removed or gibbed while it rose reads as none: it is let go.
    m_fLiftingPrey = 0;
    if (FNullEnt(g_engfuncs.find_client_in_pvs(edict())))
      SetNextThink(RANDOM_FLOAT(1, 1.5f));
    Fidget();
    float length = 0;
    CBaseEntity *prey = TongueTouchEnt(&length);
    if (prey && m_fTongueExtended) {
      if (prey->FBecomeProne()) Catch(prey);
    } else if (length > m_flAltitude) {
      m_flAltitude += kBarnaclePull;
      m_fTongueExtended = 0;
    } else {
      m_flAltitude = length;
      m_fTongueExtended = 1;
    }
  }
  SetBoneController(0, -(m_flAltitude + m_flTongueAdj));
  StudioFrameAdvance(kBarnacleThinkGap);
}

// The victim rises by the pull each think, a little behind the tongue; at the
// mouth it is bitten and its ten seconds start.
void CBarnacle::LiftVictim(CBaseEntity *victim) {
  // Float trigonometry: the PowerPC emulator the tests run under has no
  // double sine and cosine.
  const float yaw = victim->pev->angles.y * kBarnacleDegToRad;
  Vector position;
  position.x = pev->origin.x - 6 * std::cos(yaw);
  position.y = pev->origin.y - 6 * std::sin(yaw);
  position.z = victim->pev->origin.z + kBarnaclePull;
  m_flAltitude -= kBarnaclePull;
  if (std::fabs(pev->origin.z - (position.z + victim->pev->view_ofs.z - 8)) < kBarnacleBodyHeight) {
    m_fLiftingPrey = 0;
    BarnacleSound(this, "barnacle/bcl_bite3.wav");
    m_flKillVictimTime = gpGlobals->time + kBarnacleKillDelay;
    CBaseMonster *monster = victim->MyMonsterPointer();
    if (monster) {
      monster->BarnacleVictimBitten(pev);
      SetActivity(ACT_EAT);
    }
  }
  UTIL_SetOrigin(victim->pev, position);
}

bool CBarnacle::HoldVictim(CBaseEntity *victim) {
  CBaseMonster *monster = victim->MyMonsterPointer();
  if (m_flKillVictimTime != -1 && gpGlobals->time > m_flKillVictimTime) {
    if (monster) {
      monster->TakeDamage(pev, pev, monster->pev->health, DMG_SLASH | DMG_ALWAYSGIB);
      m_cGibs = kBarnacleGibsAfterKill;
    }
    return false;
  }
  if (monster && RANDOM_LONG(0, 49) == 0) {
    ChewSound();
    monster->BarnacleVictimBitten(pev);
  }
  return true;
}

// Between meals it fidgets and coughs up what is left of the last.
void CBarnacle::Fidget() {
  if (m_fSequenceFinished) {
    SetActivity(ACT_IDLE);
    m_flTongueAdj = kBarnacleIdleTongueAdj;
  }
  if (m_cGibs && RANDOM_LONG(0, 99) == 1) {
    CGib::SpawnRandomGibs(pev, 1, 1);
    --m_cGibs;
    ChewSound();
  }
}

void CBarnacle::Catch(CBaseEntity *prey) {
  BarnacleSound(this, "barnacle/bcl_alert2.wav");
  SetSequenceByName("attack1");
  m_flTongueAdj = kBarnacleHoldingTongueAdj;
  m_hEnemy = prey;
  prey->pev->movetype = MOVETYPE_FLY;
  prey->pev->velocity = Vector(0, 0, 0);
  prey->pev->basevelocity = Vector(0, 0, 0);
  prey->pev->origin.x = pev->origin.x;
  prey->pev->origin.y = pev->origin.y;
  m_fLiftingPrey = 1;
  m_flKillVictimTime = -1;
  m_flAltitude = pev->origin.z - prey->EyePosition().z;
}

void CBarnacle::Killed(entvars_t *, int) {
  pev->solid = SOLID_NOT;
  pev->takedamage = DAMAGE_NO;
  CBaseEntity *victim = m_hEnemy;
  CBaseMonster *monster = victim ? victim->MyMonsterPointer() : nullptr;
  if (monster) monster->BarnacleVictimReleased();
  static const char *const kDie[] = {"barnacle/bcl_die1.wav", "barnacle/bcl_die3.wav"};
  BarnacleSound(this, RandomSound(kDie));
  SetActivity(ACT_DIESIMPLE);
  SetBoneController(0, 0);
  StudioFrameAdvance(kBarnacleThinkGap);
  SetNextThink(kBarnacleThinkGap);
  SetThink(&CBarnacle::WaitTillDead);
}

// The corpse plays its death once and stays on the ceiling.
void CBarnacle::WaitTillDead() {
  SetNextThink(kBarnacleThinkGap);
  StudioFrameAdvance(kBarnacleThinkGap);
  DispatchAnimEvents(kBarnacleThinkGap);
  if (!m_fSequenceFinished) return;
  pev->framerate = 0;
  SetThink(nullptr);
}
