// The hornet in flight: how it picks a target, steers, stings and vanishes.
#include "hornet.h"

#include "library_data.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"
#include "weapons.h"

// A new hornet flies for a tenth of a second, then either homes on enemies or, if launched as a
// dart, goes straight until it hits or times out. While homing, each think picks or keeps an
// enemy, turns the flight towards it and sets the next think. Touches decide whether it passes
// through, bounces or stings, and a sting leaves it hidden until it is removed. The type drawn at
// spawn governs speed, trail colour and steering throughout.
LINK_ENTITY_TO_CLASS(hornet, CHornet)

int iHornetTrail;
int iHornetPuff;

namespace {

enum { HORNET_TYPE_RED = 0, HORNET_TYPE_ORANGE = 1 };

constexpr float kRedHornetSpeed = 600;
constexpr float kOrangeHornetSpeed = 800;
constexpr float kHornetLifeMultiplayer = 3.5f;
constexpr float kHornetLifeSingle = 5;
constexpr float kHornetDartLife = 4;
constexpr int kHornetSight = 512;
constexpr float kHornetDiveRange = 300;
constexpr float kHornetWobble = 0.1f;

// The random picks from these three tables use RANDOM_LONG(0, 2), which includes both ends, so
// each table must keep at least three entries.
const char *const kHornetBuzz[] = {"hornet/ag_buzz1.wav", "hornet/ag_buzz2.wav", "hornet/ag_buzz3.wav"};
const char *const kHornetHits[] = {"hornet/ag_hornethit1.wav", "hornet/ag_hornethit2.wav",
                                   "hornet/ag_hornethit3.wav"};
const char *const kHornetLaunch[] = {"agrunt/ag_fire1.wav", "agrunt/ag_fire2.wav", "agrunt/ag_fire3.wav"};
#ifdef VT_QUILLARY
const char *RandomLaunchSound() { return kHornetLaunch[RANDOM_LONG(0, 2)]; }
#endif

struct HornetColour {
  int r, g, b;
};
// Indexed by hornet type: red first, then orange.
const HornetColour kHornetTrailColours[] = {{179, 39, 14}, {255, 128, 0}};

}  // namespace

// The stop time is an absolute game time, so it is saved as ftTime to be adjusted to the clock on
// restore.
TYPEDESCRIPTION CHornet::m_SaveData[] = {
    DEFINE_FIELD(CHornet, m_flStopAttack, ftTime),
    DEFINE_FIELD(CHornet, m_iHornetType, ftInteger),
    DEFINE_FIELD(CHornet, m_flFlySpeed, ftFloat),
};

int CHornet::Save(CSave &save) {
  if (!CBaseMonster::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), "CHornet", this, m_SaveData, ARRAYSIZE(m_SaveData));
}

// The handle is not saved: the restored owner field names the launcher.
int CHornet::Restore(CRestore &restore) {
  if (!CBaseMonster::Restore(restore)) return 0;
  if (!restore.ReadFields("CHornet", this, m_SaveData, ARRAYSIZE(m_SaveData))) return 0;
  m_hLauncher.Set(pev->owner);
  return 1;
}

// May answer null, so callers check it before use.
edict_t *CHornet::Launcher() { return LiveOwner(pev, m_hLauncher); }

void CHornet::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  pev->takedamage = DAMAGE_YES;
  pev->flags |= FL_MONSTER;
  pev->health = 1;
  g_engfuncs.set_model(edict(), "models/hornet.mdl");
  UTIL_SetSize(pev, Vector(-4, -4, -4), Vector(4, 4, 4));

  m_flStopAttack = gpGlobals->time + (WeaponsInMultiplayer() ? kHornetLifeMultiplayer : kHornetLifeSingle);
  // A cosine: about 26 degrees to either side of straight ahead.
  m_flFieldOfView = 0.9f;
  // Two draws in five make a red hornet, the other three an orange one.
  if (RANDOM_LONG(1, 5) <= 2) {
    m_iHornetType = HORNET_TYPE_RED;
    m_flFlySpeed = kRedHornetSpeed;
  } else {
    m_iHornetType = HORNET_TYPE_ORANGE;
    m_flFlySpeed = kOrangeHornetSpeed;
  }
  // Until StartTrack takes over, whatever it touches ends it, the launcher included.
  SetTouch(&CHornet::DieTouch);
  SetThink(&CHornet::StartTrack);
#ifdef VT_QUILLARY  // every hornet announces itself, whoever launches it
  EMIT_SOUND_DYN(pev->owner ? pev->owner : edict(), CHAN_WEAPON, RandomLaunchSound(), 1, ATTN_NORM, 0, PITCH_NORM);
#endif

  // The owner must be set before Spawn runs: the launcher is taken from it here, and the launcher
  // decides between the player's and the monsters' damage.
  m_hLauncher.Set(pev->owner);
  edict_t *owner = Launcher();
  pev->dmg = !FNullEnt(owner) && (owner->v.flags & FL_CLIENT) ? gSkillData.sk_plr_hornet : gSkillData.sk_hornet_dmg;
  SetNextThink(0.1f);
  ResetSequenceInfo();
}

void CHornet::Precache() {
  g_engfuncs.precache_model("models/hornet.mdl");
  for (const char *sound : kHornetLaunch) g_engfuncs.precache_sound(sound);
  for (const char *sound : kHornetBuzz) g_engfuncs.precache_sound(sound);
  for (const char *sound : kHornetHits) g_engfuncs.precache_sound(sound);
  iHornetPuff = g_engfuncs.precache_model("sprites/muz1.spr");
  iHornetTrail = g_engfuncs.precache_model("sprites/laserbeam.spr");
}

int CHornet::Classify() {
  edict_t *owner = Launcher();
  return CreatureClass(owner && (owner->v.flags & FL_CLIENT) ? CLASS_PLAYER_BIOWEAPON : CLASS_ALIEN_BIOWEAPON);
}

int CHornet::IRelationship(CBaseEntity *target) {
  // Hornets ignore each other, so a swarm does not hunt itself.
  if (target->pev->modelindex == pev->modelindex) return R_NONE;
  return CBaseMonster::IRelationship(target);
}

// Whatever hits it kills it, and never into gibs.
int CHornet::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  damage_bits = (damage_bits & ~(DMG_ALWAYSGIB | DMG_NEVERGIB)) | DMG_NEVERGIB;
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

void CHornet::IgniteTrail() {
  // Anything but red counts as orange, which keeps the index within both colour tables.
  const int type = m_iHornetType == HORNET_TYPE_RED ? 0 : 1;
  HornetColour colour = kHornetTrailColours[type];
  const auto *own = g_LibraryData.hornet_trails;
  if (own) colour = HornetColour{own[type][0], own[type][1], own[type][2]};
  // The client reads these fields by position, so their order is fixed. Life is in tenths of a
  // second: 10 is one second.
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMFOLLOW);
  g_engfuncs.write_short(entindex());
  g_engfuncs.write_short(iHornetTrail);
  g_engfuncs.write_byte(10);  // life
  g_engfuncs.write_byte(2);   // width
  g_engfuncs.write_byte(colour.r);
  g_engfuncs.write_byte(colour.g);
  g_engfuncs.write_byte(colour.b);
  g_engfuncs.write_byte(128);  // brightness
  g_engfuncs.message_end();
}

void CHornet::StartTrack() {
  IgniteTrail();
  SetTouch(&CHornet::TrackTouch);
  SetThink(&CHornet::TrackTarget);
  SetNextThink(0.1f);
}

// Call it after Spawn, whose think would otherwise start the homing. No later think steers, so the
// only timed event left is removal after four seconds.
void CHornet::StartDart() {
  IgniteTrail();
  SetTouch(&CHornet::DartTouch);
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kHornetDartLife);
}

void CHornet::Buzz() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, kHornetBuzz[RANDOM_LONG(0, 2)], 0.8f, ATTN_NORM, 0, PITCH_NORM);
}

void CHornet::TrackTarget() {
  StudioFrameAdvance();
  if (gpGlobals->time > m_flStopAttack) {
    SetTouch(nullptr);
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0.1f);
    return;
  }

  // An enemy once chosen is kept until its handle goes empty; there is no switching to a nearer
  // one.
  if (!m_hEnemy) {
    Look(kHornetSight);
    m_hEnemy = BestVisibleEnemy();
  }
  CBaseEntity *enemy = m_hEnemy;
  // An enemy in view refreshes the aim point; otherwise the point is pushed on along the present
  // flight.
  if (enemy && FVisible(enemy))
    m_vecEnemyLKP = enemy->BodyTarget(pev->origin);
  else
    m_vecEnemyLKP = m_vecEnemyLKP + pev->velocity * m_flFlySpeed * 0.1f;

  const Vector toEnemy = UnitOrUp(m_vecEnemyLKP - pev->origin);
  const Vector flight = pev->velocity.Length() < 0.1f ? toEnemy : UnitOrUp(pev->velocity);
  // The cosine of the angle between flight and target: 1 is dead ahead, and below 0.5 is more than
  // 60 degrees off.
  float delta = DotProduct(flight, toEnemy);
  if (delta < 0.5f) Buzz();
  // A red hornet's speed is multiplied by delta, so zero would stop it and a negative value would
  // send it backwards. The floor gives 600 * 0.25 = 150.
  if (delta <= 0 && m_iHornetType == HORNET_TYPE_RED) delta = 0.25f;

  // Adding two unit vectors halves the angle: a target 90 degrees off leaves 45 after this think.
  pev->velocity = UnitOrUp(flight + toEnemy);
  edict_t *owner = Launcher();
  // Only hornets launched by monsters waver. The wobble is added before scaling, so at 800 it is
  // worth up to 80 units per second on each axis.
  if (owner && (owner->v.flags & FL_MONSTER)) {
    pev->velocity.x += RANDOM_FLOAT(-kHornetWobble, kHornetWobble);
    pev->velocity.y += RANDOM_FLOAT(-kHornetWobble, kHornetWobble);
    pev->velocity.z += RANDOM_FLOAT(-kHornetWobble, kHornetWobble);
  }
  // Orange keeps full speed and corrects every tenth of a second; red slows in turns and corrects
  // less regularly. At 60 degrees off, red flies at 600 * 0.5 = 300.
  if (m_iHornetType == HORNET_TYPE_ORANGE) {
    pev->velocity = pev->velocity * m_flFlySpeed;
    SetNextThink(0.1f);
  } else {
    pev->velocity = pev->velocity * (m_flFlySpeed * delta);
    SetNextThink(RANDOM_FLOAT(0.1f, 0.3f));
  }
  pev->angles = UTIL_VecToAngles(pev->velocity);
  // Undoes the SOLID_NOT that TrackTouch sets to let it pass through its launcher or another
  // hornet.
  pev->solid = SOLID_BBOX;

  // The final dive, single player only.
  if (!m_hEnemy || WeaponsInMultiplayer()) return;
  if (delta < 0.4f || (pev->origin - m_vecEnemyLKP).Length() > kHornetDiveRange) return;
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, pev->origin, nullptr);
  g_engfuncs.write_byte(TE_SPRITE);
  WriteCoords(pev->origin);
  g_engfuncs.write_short(iHornetPuff);
  g_engfuncs.write_byte(2);    // scale
  g_engfuncs.write_byte(128);  // brightness
  g_engfuncs.message_end();
  Buzz();
  // An orange hornet now flies at about 1600. With no think for a second it cannot steer, and as
  // the stop time is already now, that next think retires it.
  pev->velocity = pev->velocity * 2;
  SetNextThink(1.0f);
  m_flStopAttack = gpGlobals->time;
}

void CHornet::TrackTouch(CBaseEntity *other) {
  if (other->edict() == Launcher() || other->pev->modelindex == pev->modelindex) {
    pev->solid = SOLID_NOT;  // through until the next think
    return;
  }
  // Only what it is hostile to gets stung; all else makes it bounce.
  if (IRelationship(other) > R_NONE) {
    DieTouch(other);
    return;
  }
  // Turns back horizontally but keeps its climb or fall: a heading of (0.6, 0, 0.8) becomes (-0.6,
  // 0, 0.8). The shift of 4 units moves it off the surface first.
  Vector bounce = UnitOrUp(pev->velocity);
  bounce.x = -bounce.x;
  bounce.y = -bounce.y;
  UTIL_SetOrigin(pev, pev->origin + bounce * 4);
  pev->velocity = bounce * m_flFlySpeed;
}

void CHornet::DartTouch(CBaseEntity *other) { DieTouch(other); }

void CHornet::DieTouch(CBaseEntity *other) {
  edict_t *owner = Launcher();
  // Without a live launcher to credit, or against something that takes no damage, it vanishes with
  // neither sound nor harm.
  if (other && other->pev->takedamage != DAMAGE_NO && owner) {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, kHornetHits[RANDOM_LONG(0, 2)], 1, ATTN_NORM, 0, PITCH_NORM);
    other->TakeDamage(pev, VARS(owner), pev->dmg, DMG_BULLET);
  }
  // Hidden and not solid, it cannot sting twice, yet the entity stays for a second so that the hit
  // sound it emits can play out.
  pev->modelindex = 0;
  pev->solid = SOLID_NOT;
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(1.0f);
}
