// The troop transport. It counts the level's soldiers once, then flies its
// path; at a point of speed 0 it hovers and drops soldiers on ropes into the
// places of dead or vanished ones, each sent to where its predecessor was
// last seen. Points slower than 400 are visited only while a soldier needs
// replacing. Each engine has its own damage reserve and smokes when hurt.
#include "osprey.h"

#include <cmath>
#include <initializer_list>

#include "effects.h"
#include "hgrunt.h"
#include "monsters.h"
#include "saverestore.h"
#include "sentences.h"
#include "soundent.h"
#include "weapons.h"

LINK_ENTITY_TO_CLASS(monster_osprey, COsprey)

namespace {

constexpr float kOspreyThink = 0.1f;
constexpr float kOspreyCruise = 400;  // points slower than this are stops
constexpr float kOspreyEngineReserve = 200;
constexpr float kOspreyEngineOffset = 340;
constexpr float kOspreyRotorVolume = 1;
constexpr float kOspreyRotorAttenuation = 0.15f;
constexpr int kOspreyBreakMetal = 2;
constexpr float kOspreyFall = 4;
const char *const kOspreyRotor = "apache/ap_rotor4.wav";

enum { kOspreyEngineLeft = 2, kOspreyEngineRight = 3 };

// Where the four ropes hang: forward and right of the aircraft's origin.
const struct {
  float forward;
  float right;
} kOspreyRopes[COsprey::kRopes] = {{32, 100}, {-64, 100}, {32, -100}, {-64, -100}};

// A break-model shower to the clients of `destination` around `where`.
void OspreyBreakModel(int destination, const Vector &where, const Vector &at, const Vector &size,
                      const Vector &velocity, int randomVelocity, int model, int count) {
  g_engfuncs.message_begin(destination, SVC_TEMPENTITY, &where.x, nullptr);
  g_engfuncs.write_byte(TE_BREAKMODEL);
  WriteCoords(at);
  WriteCoords(size);
  WriteCoords(velocity);
  g_engfuncs.write_byte(randomVelocity);
  g_engfuncs.write_short(model);
  g_engfuncs.write_byte(count);
  g_engfuncs.write_byte(200);  // life, tenths of a second
  g_engfuncs.write_byte(kOspreyBreakMetal);
  g_engfuncs.message_end();
}

Vector OspreyScatter(const Vector &spot) {
  Vector at;
  at.x = spot.x + RANDOM_FLOAT(-150, 150);
  at.y = spot.y + RANDOM_FLOAT(-150, 150);
  at.z = spot.z + RANDOM_FLOAT(-150, -50);
  return at;
}

}  // namespace

TYPEDESCRIPTION COsprey::m_SaveData[] = {
    DEFINE_FIELD_SAVED_AS(COsprey, m_hGoalEnt, "m_pGoalEnt", ftHandle),
    DEFINE_FIELD(COsprey, m_vel1, ftVector),
    DEFINE_FIELD(COsprey, m_vel2, ftVector),
    DEFINE_FIELD(COsprey, m_pos1, ftPosition),
    DEFINE_FIELD(COsprey, m_pos2, ftPosition),
    DEFINE_FIELD(COsprey, m_ang1, ftVector),
    DEFINE_FIELD(COsprey, m_ang2, ftVector),
    DEFINE_FIELD(COsprey, m_startTime, ftTime),
    DEFINE_FIELD(COsprey, m_dTime, ftFloat),
    DEFINE_FIELD(COsprey, m_velocity, ftVector),
    DEFINE_FIELD(COsprey, m_flIdealtilt, ftFloat),
    DEFINE_FIELD(COsprey, m_flRotortilt, ftFloat),
    DEFINE_FIELD(COsprey, m_flRightHealth, ftFloat),
    DEFINE_FIELD(COsprey, m_flLeftHealth, ftFloat),
    DEFINE_FIELD(COsprey, m_iUnits, ftInteger),
    DEFINE_ARRAY(COsprey, m_hGrunt, ftHandle, COsprey::kMaxUnits),
    DEFINE_ARRAY(COsprey, m_vecOrigin, ftPosition, COsprey::kMaxUnits),
    DEFINE_ARRAY(COsprey, m_hRepel, ftHandle, COsprey::kRopes),
    DEFINE_FIELD(COsprey, m_iDoLeftSmokePuff, ftInteger),
    DEFINE_FIELD(COsprey, m_iDoRightSmokePuff, ftInteger),
};

int COsprey::Save(CSave &save) {
  if (!CBaseMonster::Save(save)) return 0;
  return save.WriteFields(SaveOwnerName(pev), "COsprey", this, m_SaveData, ARRAYSIZE(m_SaveData));
}

// A count of soldiers from a save beyond the table's size keeps to the
// table; a leg duration that is no positive number ends the leg at once.
int COsprey::Restore(CRestore &restore) {
  if (!CBaseMonster::Restore(restore)) return 0;
  const int read = restore.ReadFields("COsprey", this, m_SaveData, ARRAYSIZE(m_SaveData));
  if (m_iUnits < 0) m_iUnits = 0;
  if (m_iUnits > kMaxUnits) m_iUnits = kMaxUnits;
  if (!(std::isfinite(m_dTime) && m_dTime > 0)) m_dTime = 0;
  return read;
}

// It starts at the speed the map gives it.
VT_REPLACEABLE float COsprey::StartSpeed(float mapSpeed) { return mapSpeed; }

void COsprey::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_FLY;
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), CreatureModel("models/osprey.mdl"));
  UTIL_SetSize(pev, Vector(-400, -400, -100), Vector(400, 400, 32));
  UTIL_SetOrigin(pev, pev->origin);
  pev->flags |= FL_MONSTER;
  pev->takedamage = DAMAGE_YES;
  m_flRightHealth = kOspreyEngineReserve;
  m_flLeftHealth = kOspreyEngineReserve;
  pev->health = 400;
  pev->speed = StartSpeed(pev->speed);
  m_flFieldOfView = 0;
  m_bloodColor = DONT_BLEED;
  pev->sequence = 0;
  ResetSequenceInfo();
  pev->frame = static_cast<float>(RANDOM_LONG(0, 255));
  InitBoneControllers();

  SetThink(&COsprey::FindAllThink);
  SetUse(&COsprey::CommandUse);
  if (!(pev->spawnflags & kWaitForUse)) SetNextThink(1);
  m_pos2 = pev->origin;
  m_ang2 = pev->angles;
  m_vel2 = pev->velocity;
}

void COsprey::Precache() {
  UTIL_PrecacheOther("monster_human_grunt");
  g_engfuncs.precache_model(CreatureModel("models/osprey.mdl"));
  g_engfuncs.precache_model("models/HVR.mdl");
  g_engfuncs.precache_sound(kOspreyRotor);
  g_engfuncs.precache_sound("weapons/mortarhit.wav");
  m_iSpriteTexture = g_engfuncs.precache_model("sprites/rope.spr");
  m_iExplode = g_engfuncs.precache_model("sprites/fexplo.spr");
  m_iTailGibs = g_engfuncs.precache_model("models/osprey_tailgibs.mdl");
  m_iBodyGibs = g_engfuncs.precache_model("models/osprey_bodygibs.mdl");
  m_iEngineGibs = g_engfuncs.precache_model("models/osprey_enginegibs.mdl");
}

void COsprey::CommandUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetNextThink(kOspreyThink);
}

// The census: the living soldiers it will keep up.
void COsprey::FindAllThink() {
  m_iUnits = 0;
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "monster_human_grunt"); e && m_iUnits < kMaxUnits;
       e = UTIL_FindEntityByClassname(e, "monster_human_grunt")) {
    if (!e->IsAlive()) continue;
    m_hGrunt[m_iUnits] = e;
    m_vecOrigin[m_iUnits] = e->pev->origin;
    ++m_iUnits;
  }
  if (m_iUnits == 0) {
    if (kOspreyEmptySquad == 0) {
      ALERT(at_console, "osprey error: no grunts to resupply\n");
      UTIL_Remove(this);
      return;
    }
    // Nobody to keep up: empty places, filled at its first stop.
    m_iUnits = kOspreyEmptySquad;
  }
  SetThink(&COsprey::FlyThink);
  SetNextThink(kOspreyThink);
  m_startTime = gpGlobals->time;
}

// A soldier is missing when its slot is empty or it no longer lives; the
// living ones' places are remembered on the way.
bool COsprey::HasDead() {
  for (int i = 0; i < m_iUnits; ++i) {
    CBaseEntity *grunt = m_hGrunt[i];
    if (!grunt || !grunt->IsAlive()) return true;
    m_vecOrigin[i] = grunt->pev->origin;
  }
  return false;
}

// The point a path point names, or MissingPoint() when none bears the name.
CBaseEntity *COsprey::NextPoint(CBaseEntity *point) {
  const char *name = STRING(point->pev->target);
  CBaseEntity *next = name[0] ? UTIL_FindEntityByTargetname(nullptr, name) : nullptr;
  return next ? next : MissingPoint();
}

// The world stands for a point the path does not find.
VT_REPLACEABLE CBaseEntity *COsprey::MissingPoint() { return CBaseEntity::Instance(static_cast<edict_t *>(nullptr)); }

void COsprey::FlyThink() {
  StudioFrameAdvance();
  SetNextThink(kOspreyThink);

  if (!m_hGoalEnt && !FStringNull(pev->target)) {
    m_hGoalEnt = NextPoint(this);
    UpdateGoal();
  }
  if (gpGlobals->time > m_startTime + m_dTime) {
    if (CBaseEntity *goal = m_hGoalEnt) {
      if (goal->pev->speed == 0) SetThink(&COsprey::DeployThink);
      // Slow points are stops for replacements only. A path of nothing but
      // slow points, all soldiers living, ends its walk after the look-ahead,
      // or one round of the level's entities where there is none.
      int steps = kOspreyLookAhead != 0 ? kOspreyLookAhead : gpGlobals->max_entities;
      do {
        goal = NextPoint(goal);
      } while (goal && goal->pev->speed < kOspreyCruise && !HasDead() && --steps > 0);
      m_hGoalEnt = goal;
    }
    UpdateGoal();
  }
  Flight();
  ShowDamage();
}

// A leg is flown at the speed of the point it leads to.
VT_REPLACEABLE float COsprey::LegSpeed(CBaseEntity *goal) { return goal->pev->speed; }

void COsprey::UpdateGoal() {
  CBaseEntity *goal = m_hGoalEnt;
  if (!goal) {
    ALERT(at_console, "osprey missing target\n");
    return;
  }
  m_pos1 = m_pos2;
  m_ang1 = m_ang2;
  m_vel1 = m_vel2;
  m_pos2 = goal->pev->origin;
  m_ang2 = goal->pev->angles;
  const float speed = LegSpeed(goal);
  UTIL_MakeVectors(Vector(0, goal->pev->angles.y, 0));
  m_vel2 = gpGlobals->forward * speed;
  m_startTime += m_dTime;
  // A leg without a speed to fly it at (between two standstills, or toward a
  // point of a negative speed) has no duration: it is over at once, the
  // aircraft at its end.
  const float closing = m_vel1.Length() + speed;
  const float duration = closing > 0 ? 2 * (m_pos1 - m_pos2).Length() / closing : 0;
  m_dTime = std::isfinite(duration) && duration > 0 ? duration : 0;
  if (m_ang1.y - m_ang2.y < -180) {
    m_ang1.y += 360;
  } else if (m_ang1.y - m_ang2.y > 180) {
    m_ang1.y -= 360;
  }
  m_flIdealtilt = goal->pev->speed < kOspreyCruise ? 0 : -90;
}

void COsprey::Flight() {
  const float t = gpGlobals->time - m_startTime;
  Vector position = m_pos2;
  Vector angles = m_ang2;
  m_velocity = m_vel2;
  if (m_dTime > 0) {
    const float f = UTIL_SplineFraction(t / m_dTime, 1);
    position = (m_pos1 + m_vel1 * t) * (1 - f) + (m_pos2 - m_vel2 * (m_dTime - t)) * f;
    angles = m_ang1 * (1 - f) + m_ang2 * f;
    m_velocity = m_vel1 * (1 - f) + m_vel2 * f;
  }
  UTIL_SetOrigin(pev, position);
  pev->angles = angles;

  // The rotors tilt forward with speed.
  UTIL_MakeAimVectors(pev->angles);
  const float tilt = (160 - DotProduct(gpGlobals->forward, m_velocity)) / 10;
  if (m_flRotortilt < tilt) m_flRotortilt = std::fmin(m_flRotortilt + 0.5f, 0.0f);
  if (m_flRotortilt > tilt) m_flRotortilt = std::fmax(m_flRotortilt - 0.5f, -90.0f);
  SetBoneController(0, m_flRotortilt);
  RotorSound();
}

// The rotor's pitch follows the speed at which it closes on the player, never
// the unchanged 100.
void COsprey::RotorSound() {
  if (m_iSoundState == 0) {
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, kOspreyRotor, kOspreyRotorVolume, kOspreyRotorAttenuation, 0, 110);
    m_iSoundState = SND_CHANGE_PITCH;
    return;
  }
  CBaseEntity *player = UTIL_FirstPlayer();
  if (!player) return;
  const Vector toward = (player->pev->origin - pev->origin).Normalize();
  int pitch = UTIL_WholeNumber(100 + DotProduct(m_velocity - player->pev->velocity, toward) / 75);
  if (pitch > 250) pitch = 250;
  if (pitch < 50) pitch = 50;
  if (pitch == 100) pitch = 101;
  if (pitch == m_iPitch) return;
  m_iPitch = pitch;
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, kOspreyRotor, kOspreyRotorVolume, kOspreyRotorAttenuation,
                 SND_CHANGE_PITCH | SND_CHANGE_VOL, pitch);
}

void COsprey::EngineSmoke(int *puffs, float reserve, float side) {
  if (*puffs <= 0 && !(RANDOM_LONG(0, 99) > reserve)) return;
  const Vector at = pev->origin + gpGlobals->right * side;
  UTIL_TempSmoke(MSG_PVS, at, g_sModelIndexSmoke, RANDOM_LONG(0, 9) + 20, 12);
  if (*puffs > 0) --*puffs;
}

void COsprey::ShowDamage() {
  EngineSmoke(&m_iDoLeftSmokePuff, m_flLeftHealth, -kOspreyEngineOffset);
  EngineSmoke(&m_iDoRightSmokePuff, m_flRightHealth, kOspreyEngineOffset);
}

void COsprey::DeployThink() {
  UTIL_MakeAimVectors(pev->angles);
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  const Vector up = gpGlobals->up;
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin + Vector(0, 0, -kRepelReach), ignore_monsters, edict(), &tr);
  CSoundEnt::InsertSound(AISOUND_DANGER, tr.end_position, 400, 0.3f);
  for (int i = 0; i < kRopes; ++i)
    m_hRepel[i] = MakeGrunt(pev->origin + forward * kOspreyRopes[i].forward + right * kOspreyRopes[i].right - up * 96);
  SetThink(&COsprey::HoverThink);
  SetNextThink(kOspreyThink);
}

// One soldier down a rope into the place of the first missing one; none
// when something living stands below or nobody needs replacing.
CBaseMonster *COsprey::MakeGrunt(const Vector &at) {
  TraceResult tr;
  UTIL_TraceLine(at, at + Vector(0, 0, -kRepelReach), dont_ignore_monsters, edict(), &tr);
  if (tr.hit && tr.hit->v.solid != SOLID_BSP) return nullptr;

  for (int i = 0; i < m_iUnits; ++i) {
    CBaseEntity *old = m_hGrunt[i];
    if (old && old->IsAlive()) continue;
    if (old && old->pev->rendermode == 0) old->SUB_StartFadeOut();

    CBaseMonster *grunt = RappellingGrunt(at, pev->angles, tr.fraction);
    if (!grunt) return nullptr;
    grunt->m_vecLastPosition = m_vecOrigin[i];
    m_hGrunt[i] = grunt;
    return grunt;
  }
  return nullptr;
}

// It waits, still, until every soldier it dropped is down or dead.
void COsprey::HoverThink() {
  bool sliding = false;
  for (const EHANDLE &repel : m_hRepel) {
    CBaseEntity *grunt = repel;
    if (grunt && grunt->pev->health > 0 && !(grunt->pev->flags & FL_ONGROUND)) sliding = true;
  }
  if (!sliding) {
    m_startTime = gpGlobals->time;
    SetThink(&COsprey::FlyThink);
  }
  SetNextThink(kOspreyThink);
  UTIL_MakeAimVectors(pev->angles);
  ShowDamage();
}

// A hit engine loses reserve and smokes; a spent one takes no more. Light
// hits elsewhere glance off.
void COsprey::TraceAttack(entvars_t *attacker, float damage, Vector, TraceResult *tr, int damage_bits) {
  const int group = tr->hit_group;
  if (group == kOspreyEngineRight) {
    if (m_flRightHealth < 0) return;
    m_flRightHealth -= damage;
    m_iDoRightSmokePuff = UTIL_WholeNumber(3 + damage / 5);
  }
  if (group == kOspreyEngineLeft) {
    if (m_flLeftHealth < 0) return;
    m_flLeftHealth -= damage;
    m_iDoLeftSmokePuff = UTIL_WholeNumber(3 + damage / 5);
  }
  if (damage > 50 || group == 1 || group == kOspreyEngineLeft || group == kOspreyEngineRight) {
    AddMultiDamage(attacker, this, damage, damage_bits);
  } else {
    UTIL_Sparks(tr->end_position);
  }
}

void COsprey::Killed(entvars_t *, int) {
  pev->movetype = MOVETYPE_TOSS;
  pev->gravity = 0.3f;
  pev->velocity = m_velocity;
  const float pitchSpeed = RANDOM_FLOAT(-20, 20);
  const float rollSpeed = RANDOM_FLOAT(-50, 50);
  pev->avelocity = Vector(pitchSpeed, 0, rollSpeed);
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, kOspreyRotor, 0, 0, SND_STOP, PITCH_NORM);
  UTIL_SetSize(pev, Vector(-32, -32, -64), Vector(32, 32, 0));
  SetThink(&COsprey::DyingThink);
  SetTouch(&COsprey::CrashTouch);
  SetNextThink(kOspreyThink);
  pev->health = 0;
  pev->takedamage = DAMAGE_NO;
  m_startTime = gpGlobals->time + kOspreyFall;
}

// Only the level's brushes end the fall; creatures do not.
void COsprey::CrashTouch(CBaseEntity *other) {
  if (other->pev->solid != SOLID_BSP) return;
  SetTouch(nullptr);
  m_startTime = gpGlobals->time;
  SetNextThink(0);
  m_velocity = pev->velocity;
}

void COsprey::DyingThink() {
  StudioFrameAdvance();
  SetNextThink(kOspreyThink);
  pev->avelocity = pev->avelocity * 1.02f;
  if (gpGlobals->time < m_startTime) {
    Burn();
    return;
  }
  Explode();
}

// Falling: smoke from the engines, fire and pieces of the tail around it.
void COsprey::Burn() {
  UTIL_MakeAimVectors(pev->angles);
  ShowDamage();
  const Vector spot = pev->origin + pev->velocity * 0.2f;
  const Vector fire = OspreyScatter(spot);
  UTIL_TempExplosion(MSG_PVS, fire, g_sModelIndexFireball, RANDOM_LONG(0, 29) + 30, 12, 0);
  UTIL_TempSmoke(MSG_PVS, OspreyScatter(spot), g_sModelIndexSmoke, 100, 10);
  const Vector centre = pev->origin + (pev->mins + pev->maxs) * 0.5f;
  OspreyBreakModel(MSG_PVS, spot, centre, Vector(800, 800, 132), pev->velocity, 50, m_iTailGibs, 8);
  pev->flags &= ~FL_ONGROUND;
  SetNextThink(0.2f);
}

// Down: a fireball, a shock ring, the blast and a shower of the body.
void COsprey::Explode() {
  const Vector centre = pev->origin + (pev->mins + pev->maxs) * 0.5f;
  const Vector above = centre + Vector(0, 0, 512);
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &centre.x, nullptr);
  g_engfuncs.write_byte(TE_SPRITE);
  WriteCoords(above);
  g_engfuncs.write_short(m_iExplode);
  g_engfuncs.write_byte(250);  // scale
  g_engfuncs.write_byte(255);  // brightness
  g_engfuncs.message_end();

  g_engfuncs.message_begin(MSG_PAS, SVC_TEMPENTITY, &pev->origin.x, nullptr);
  g_engfuncs.write_byte(TE_BEAMCYLINDER);
  WriteCoords(pev->origin);
  WriteCoords(pev->origin + Vector(0, 0, 2000));
  g_engfuncs.write_short(m_iSpriteTexture);
  for (int b : {0, 0, 4, 32, 0, 255, 255, 192, 128, 0}) g_engfuncs.write_byte(b);
  g_engfuncs.message_end();

  EMIT_SOUND_DYN(edict(), CHAN_STATIC, "weapons/mortarhit.wav", 1, 0.3f, 0, PITCH_NORM);
  RadiusDamage(pev->origin, pev, pev, 300, CLASS_NONE, DMG_BLAST);

  const Vector velocity(m_velocity.x, m_velocity.y, std::fabs(m_velocity.z) * 0.25f);
  OspreyBreakModel(MSG_PAS, centre, centre + Vector(0, 0, 64), Vector(800, 800, 128), velocity, 40, m_iBodyGibs, 128);
  UTIL_Remove(this);
}
