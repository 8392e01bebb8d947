// The terrorist and the human sentry: soldiers in squads with the soldier's
// voice, cover and reloads. A shot in the arm disarms a terrorist; unarmed,
// he takes cover instead of shooting, and his gun lies on the ground for the
// player. A sentry holds his post: he faces the enemy instead of running for
// cover, and his arms take hits as any monster's do.
#include "terrorist.h"

#include "monsters.h"
#include "skilldata.h"
#include "talkmonster.h"
#include "weapons.h"

LINK_ENTITY_TO_CLASS(monster_terrorist, CTerrorist)
LINK_ENTITY_TO_CLASS(monster_human_sentry, CTerrorist)
LINK_ENTITY_TO_CLASS(monster_terrorist_dead, CDeadTerrorist)

namespace {

// Weapon bits of the entity variable `weapons`, as the soldier's.
enum { TERROR_RIFLE = 1, TERROR_GRENADE_LAUNCHER = 4, TERROR_SHOTGUN = 8 };
enum { GUN_GROUP = 1, GUN_RIFLE = 0, GUN_SHOTGUN = 1, GUN_NONE = 2 };
enum { TERROR_AE_BURST1 = 4, TERROR_AE_BURST2 = 5, TERROR_AE_BURST3 = 6, TERROR_AE_DROP_GUN = 11 };
enum { SCHED_ESTABLISH_LINE_OF_FIRE = 44, SCHED_COVER_AND_RELOAD = 45 };
constexpr int kHelmetHitGroup = 11;
constexpr int kSkillHard = 3;
constexpr float kArmHitLoss = 20;
constexpr float kArmHitFloor = 10;
const Vector kBurstCone(0.08716f, 0.08716f, 0.08716f);
const char *const kModel = "models/terrorist.mdl";

}  // namespace

TYPEDESCRIPTION CTerrorist::m_SaveData[] = {
    DEFINE_FIELD(CTerrorist, m_iTerrorFlags, ftInteger),
    DEFINE_FIELD(CTerrorist, m_bHasWeapon, ftBoolean),
};
IMPLEMENT_SAVERESTORE(CTerrorist, CHGrunt)

const char *const CTerrorist::pPainSounds[] = {"hgrunt/gr_pain1.wav", "hgrunt/gr_pain2.wav", "hgrunt/gr_pain3.wav",
                                               "hgrunt/gr_pain4.wav", "hgrunt/gr_pain5.wav"};
const char *const CTerrorist::pDeathSounds[] = {"hgrunt/gr_die1.wav", "hgrunt/gr_die2.wav", "hgrunt/gr_die3.wav"};
const char *const CTerrorist::pBurstSounds[] = {"hgrunt/gr_mgun1.wav", "hgrunt/gr_mgun2.wav"};

void CTerrorist::Spawn() {
  SpawnSoldier(kModel);
  m_bHasWeapon = 1;

  // A terrorist has no launcher, and none but the rifle unless the map says.
  if (pev->weapons == 0) {
    pev->weapons = TERROR_RIFLE;
  } else {
    pev->weapons &= ~TERROR_GRENADE_LAUNCHER;
  }
  if (pev->weapons & TERROR_SHOTGUN) {
    SetBodygroup(GUN_GROUP, GUN_SHOTGUN);
    m_cClipSize = 2;
  } else {
    m_cClipSize = 36;
  }
  if (pev->body == -1) pev->body = RANDOM_LONG(0, 3);
  m_cAmmoLoaded = m_cClipSize;
  m_iTerrorFlags = FClassnameIs(pev, "monster_human_sentry") ? kHumanSentry : 0;
  CTalkMonster::g_talkWaitTime = 0;
  MonsterInit();
}

void CTerrorist::Precache() {
  g_engfuncs.precache_model(kModel);
  PrecacheSoundList(pPainSounds);
  PrecacheSoundList(pDeathSounds);
  PrecacheSoundList(pBurstSounds);
  g_engfuncs.precache_sound("hgrunt/gr_reload1.wav");
  g_engfuncs.precache_sound("weapons/sbarrel1.wav");
  g_engfuncs.precache_sound("zombie/claw_miss2.wav");
  // A restored terrorist precaches again after his saved fields are read: he
  // keeps the voice he had.
  if (m_voicePitch == 0) m_voicePitch = RANDOM_LONG(0, 1) ? 100 + RANDOM_LONG(0, 7) : 100;
  m_iBrassShell = g_engfuncs.precache_model("models/shell.mdl");
  m_iShotgunShell = g_engfuncs.precache_model("models/shotgunshell.mdl");
}

void CTerrorist::Shoot(const Vector &spread, int bulletType) {
  if (m_hEnemy.Get()) FireGun(spread, 1, bulletType, m_iBrassShell, TE_BOUNCE_SHELL);
}

void CTerrorist::ShootAK47(const Vector &spread) {
  Shoot(spread, BULLET_MONSTER_MP5);
  BurstSound();
}

void CTerrorist::BurstSound() {
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RandomSound(pBurstSounds), 1, ATTN_NORM, 0, 100);
}

void CTerrorist::DropWeapon(const Vector &velocity, const Vector &angularVelocity) {
  Vector at, angles;
  GetAttachment(0, at, angles);
  SetBodygroup(GUN_GROUP, GUN_NONE);
  const char *gun = (pev->weapons & TERROR_SHOTGUN) ? "weapon_shotgun" : "weapon_9mmAR";
  // A gun that could not be made is simply not there to fling.
  if (CBaseEntity *item = DropItem(gun, at, angles)) {
    item->pev->velocity = velocity;
    item->pev->avelocity = angularVelocity;
  }
  m_bHasWeapon = 0;
}

void CTerrorist::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case TERROR_AE_BURST1:
      if (pev->weapons & TERROR_RIFLE) {
        Shoot(kBurstCone, BULLET_MONSTER_MP5);
        BurstSound();
      } else {
        Shotgun();
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "weapons/sbarrel1.wav", 1, ATTN_NORM, 0, 100);
      }
      CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 384, 0.3f);
      break;
    case TERROR_AE_BURST2:
    case TERROR_AE_BURST3:
      Shoot(kBurstCone, BULLET_MONSTER_MP5);
      BurstSound();
      break;
    case TERROR_AE_DROP_GUN:
      if (m_bHasWeapon) DropWeapon(Vector(0, 0, 0), Vector(0, 0, 0));
      break;
    default:
      CHGrunt::HandleAnimEvent(event);
      break;
  }
}

// Clubs hurt twice, the head five times; a shot in the right arm costs less
// but knocks the gun out of his hand. A sentry's hits count as they land.
void CTerrorist::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                             int damage_bits) {
  if (pev->takedamage != DAMAGE_NO && !IsHumanSentry()) {
    if (damage_bits & DMG_CLUB) damage *= 2;
    if (tr->hit_group == kHelmetHitGroup) {
      tr->hit_group = HITGROUP_HEAD;
      damage *= 5;
    } else if (tr->hit_group == HITGROUP_RIGHTARM) {
      damage -= kArmHitLoss;
      if (damage <= 0) damage = kArmHitFloor;
      if (m_bHasWeapon) {
        // Braces: the draws are taken x, y, z in this order.
        DropWeapon(Vector{RANDOM_FLOAT(-5, 5), RANDOM_FLOAT(-5, 5), RANDOM_FLOAT(-5, 5)},
                   Vector(0, RANDOM_FLOAT(1, 10), 0));
        m_afCapability &= ~CAP_RANGE_ATTACK1;
      }
    }
  }
  CBaseMonster::TraceAttack(attacker, damage, direction, tr, damage_bits);
}

void CTerrorist::Killed(entvars_t *attacker, int gib) {
  SetBodygroup(GUN_GROUP, GUN_NONE);
  CSquadMonster::Killed(attacker, gib);
}

void CTerrorist::GibMonster() {
  if (m_bHasWeapon)
    DropWeapon(Vector{RANDOM_FLOAT(-100, 100), RANDOM_FLOAT(-100, 100), RANDOM_FLOAT(200, 300)},
               Vector(0, RANDOM_FLOAT(200, 400), 0));
  CBaseMonster::GibMonster();
}

void CTerrorist::PainSound() {
  if (gpGlobals->time <= m_flNextPainTime) return;
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(pPainSounds), 1, ATTN_NORM, 0, 100);
  m_flNextPainTime = gpGlobals->time + 1;
}

void CTerrorist::DeathSound() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(pDeathSounds), 1, ATTN_IDLE, 0, 100);
}

const Schedule_t *CTerrorist::GetScheduleOfType(int type) {
  const bool sentry = IsHumanSentry();
  switch (type) {
    case SCHEDULE_TAKE_COVER_FROM_ENEMY:
      if (sentry) return CSquadMonster::GetScheduleOfType(SCHEDULE_COMBAT_FACE);
      // Unarmed and alone he only runs for cover; otherwise as the soldier.
      if (!InSquad() && !m_bHasWeapon) return ScheduleFromName("TakeCover");
      return CHGrunt::GetScheduleOfType(type);
    case SCHEDULE_TAKE_COVER_FROM_BEST_SOUND:
      return sentry ? CSquadMonster::GetScheduleOfType(SCHEDULE_COWER) : CHGrunt::GetScheduleOfType(type);
    case SCHEDULE_RANGE_ATTACK1:
      if (!m_bHasWeapon) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
      return CHGrunt::GetScheduleOfType(type);
    case SCHED_ESTABLISH_LINE_OF_FIRE:
      return sentry ? ScheduleFromName("Grunt Combat Fail") : CHGrunt::GetScheduleOfType(type);
    case SCHED_COVER_AND_RELOAD:
      return sentry ? CSquadMonster::GetScheduleOfType(SCHEDULE_RELOAD) : CHGrunt::GetScheduleOfType(type);
    default:
      return CHGrunt::GetScheduleOfType(type);
  }
}

void CDeadTerrorist::Spawn() {
  g_engfuncs.precache_model(kModel);
  g_engfuncs.set_model(edict(), kModel);
  pev->effects = 0;
  pev->yaw_speed = 8;
  pev->sequence = 0;
  m_bloodColor = kHumanBlood;
  SetCorpsePose(this, m_szPoses, m_iPose, "Dead terrorist with bad pose\n");
  pev->health = 8;
  const int body = pev->body;
  if (body >= 0 && body <= 3) {
    pev->skin = 0;
    pev->body = 0;
    SetBodygroup(GUN_GROUP, body <= 1 ? GUN_RIFLE : GUN_NONE);
  }
  MonsterInitDead();
}
