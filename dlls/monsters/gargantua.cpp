// The gargantua: a huge, nearly invulnerable alien that swipes up close,
// sweeps two flame beams from its hands at middle range and stomps a shock
// wave along the floor at anything farther. Only crushing, blasts, energy
// beams and mortars hurt it; everything else rings off its hide. Its death
// is a spiral of sparks, a chain of explosions, smoke and a burst of plates.
#include "gargantua.h"

#include <cmath>
#include <cstdio>

#include "effects.h"
#include "explode.h"
#include "gib.h"
#include "monsters.h"
#include "skilldata.h"
#include "soundent.h"
#include "weapons.h"
#include "scripted.h"
#include "profile_hooks.h"

// Runs the monster's attacks, damage rules and death, along with three helper entities that draw
// with temporary entities and sprites. Schedules lead through StartTask and RunTask into the flame
// sweep, which aims, moves its beams and burns what lies along them, while animation events
// deliver the swipe and the stomp. The attack checks are gated by m_flameTime and m_seeTime, which
// the attacks and the loss of sight push forward. The helper entities keep their own state in
// reused pev fields, so those must be filled in before their first think. Precache has to run
// before anything here is shown or heard.
int gStompSprite = 0;
int gGargGibModel = 0;

namespace {

// These numbers arrive in event->event from the model's animations, so they have to agree with the
// model; HandleAnimEvent passes any other number to the base class.
enum {
  GARG_AE_SLASH = 1,
  GARG_AE_RIGHT_FOOT = 3,
  GARG_AE_LEFT_FOOT = 4,
  GARG_AE_STOMP = 5,
  GARG_AE_BREATHE = 6,
};

// Numbering starts past the common tasks so that the switches in StartTask and RunTask can tell
// these from the tasks they hand to the base class.
enum { TASK_GARG_SOUND_ATTACK = LAST_COMMON_TASK + 1, TASK_GARG_FLAME_SWEEP };
// Pins the number of the second task: a task inserted before it, or a shift in the common ones,
// stops the build here.
static_assert(TASK_GARG_FLAME_SWEEP == TaskOfStockNumber(92));

// Only these hurt a living gargantua: crush, blast, energy beam and mortar.
constexpr int kGargHurtBits = DMG_CRUSH | DMG_BLAST | DMG_ENERGYBEAM | 0x800000;
// The border between attacks: at 80 or less the swipe is allowed, above it the flame and the
// stomp. The swipe's own trace is 90 long, a little more than this.
constexpr float kGargSwipeReach = 80;
constexpr float kGargFlameLength = 330;
constexpr float kGargFlameSweep = 4.5f;
// Larger than the 330 at which a sweep may begin, so an enemy can back off by some 70 units before
// the sweep is cut short.
constexpr float kGargFlameFarthest = 400;
constexpr float kGargFlameWidestYaw = 60;
constexpr float kGargFlameFullReach = 64;
constexpr float kGargDieBurst = 1.6f;
constexpr int kGargPlates = 10;
constexpr int kGargEyeBright = 200;
constexpr int kGargEyeStep = 26;
constexpr int kGargEyeFx = 14;
constexpr int kGargBurstFx = 18;
constexpr int kGargDecalStomp = 36;
constexpr int kGargDecalScorch = 37;
constexpr int kStompPitch = 55;
// Travel is counted in these steps while thinks come 0.1 s apart, so a think usually catches up on
// about four of them.
constexpr float kStompStep = 0.025f;
constexpr float kStompThink = 0.1f;
constexpr float kStompHitSpan = 0.015f;
const char kStompSound[] = "weapons/mine_charge.wav";
const char kGargEyeSprite[] = "sprites/gargeye1.spr";
const char kGargPlateModel[] = "models/metalplategibs.mdl";

// Whether a step of an effect's own clock has come due, which it then takes.
// At most `most` steps are caught up in one think: a clock further behind (set
// far in the past by a map, or at a time so large that a step no longer moves
// it) starts again from now instead.
bool StepDue(float &clock, float step, int &taken, int most) {
  // The clock moves by whole steps and keeps the remainder for the next think. With the clock at
  // 10, the time at 10.11 and a step of 0.025, four calls return true, the clock ends at 10.1 and
  // the fifth call returns false.
  if (gpGlobals->time - clock <= step) return false;
  // Checked after the due test, so the backlog is dropped only when steps are still owed at the
  // limit. The caller must start `taken` at zero in each think.
  if (taken >= most) {
    clock = gpGlobals->time;
    return false;
  }
  clock += step;
  ++taken;
  return true;
}

// A direction of unit length; straight up for none at all.
Vector GargDirection(const Vector &v) { return v.Length() == 0 ? Vector(0, 0, 1) : v.Normalize(); }

// An unseen point that thinks at once.
void GargEffectSpawn(CBaseEntity *effect) {
  entvars_t *pev = effect->pev;
  pev->movetype = MOVETYPE_NONE;
  effect->SetNextThink(0);
  pev->solid = SOLID_NOT;
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  // The entity itself is never drawn; what players see are the temporary entities its Think sends
  // out.
  pev->effects |= EF_NODRAW;
  pev->angles = Vector(0, 0, 0);
}

// Leaves the message open: the caller writes the fields that belong to `code` and then calls
// message_end, with no other message begun in between.
void GargTempEntity(int destination, const Vector &origin, int code) {
  g_engfuncs.message_begin(destination, SVC_TEMPENTITY, &origin.x, nullptr);
  g_engfuncs.write_byte(code);
}

const Task_t tlGargFlame[] = {
    {TASK_STOP_MOVING, 0},          {TASK_FACE_ENEMY, 0},
    {TASK_GARG_SOUND_ATTACK, 0},         {TASK_SET_ACTIVITY, ACT_MELEE_ATTACK2},
    {TASK_GARG_FLAME_SWEEP, kGargFlameSweep}, {TASK_SET_ACTIVITY, ACT_IDLE},
};
// The zero interrupt mask means no condition breaks off the sweep once it has begun; it ends by
// its own clock in FlameSweep.
const Schedule_t slGargFlame = {tlGargFlame, static_cast<int32_t>(ARRAYSIZE(tlGargFlame)), 0, 0, "GargFlame"};

// A swipe gives way to the flame.
const Task_t tlGargSwipe[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_ENEMY, 0}, {TASK_MELEE_ATTACK1, 0}};
// The flame check needs more than 80 units of distance, so this interrupt fires when the enemy
// steps out of swiping reach while the flame is ready.
const Schedule_t slGargSwipe = {tlGargSwipe, static_cast<int32_t>(ARRAYSIZE(tlGargSwipe)), COND_CAN_MELEE_ATTACK2, 0,
                                "GargSwipe"};

}  // namespace

// --- effects ------------------------------------------------------------------------------

void StreakSplash(const Vector &origin, const Vector &direction, int color, int count, int speed, int velocityRange) {
  // The client reads these fields by position, so their order and their byte or short widths must
  // stay as they are.
  GargTempEntity(MSG_PVS, origin, TE_STREAK_SPLASH);
  WriteCoords(origin);
  WriteCoords(direction);
  g_engfuncs.write_byte(color);
  g_engfuncs.write_short(count);
  g_engfuncs.write_short(speed);
  g_engfuncs.write_short(velocityRange);
  g_engfuncs.message_end();
}

void SpawnExplosion(Vector center, float randomRange, float delay, int magnitude) {
  center.x += RANDOM_FLOAT(-randomRange, randomRange);
  center.y += RANDOM_FLOAT(-randomRange, randomRange);
  CBaseEntity *explosion = CBaseEntity::Create("env_explosion", center, Vector(0, 0, 0), nullptr);
  if (!explosion) return;
  char text[16];
  // KeyValue takes text, so the number is printed first. It has to be handed over before Spawn,
  // which sets the explosion up from its key values.
  std::snprintf(text, sizeof(text), "%3d", magnitude);
  KeyValueData kvd{"env_explosion", "iMagnitude", text, 0};
  explosion->KeyValue(&kvd);
  explosion->pev->spawnflags |= SF_ENVEXPLOSION_NODAMAGE;
  explosion->Spawn();
  // Set after Spawn so that this think is the one that stands: once `delay` has passed the
  // explosion is toggled as if something had used it. The no-damage flag above leaves it a visual
  // effect.
  explosion->SetThink(&CBaseEntity::SUB_CallUseToggle);
  explosion->SetNextThink(delay);
}

LINK_ENTITY_TO_CLASS(garg_stomp, CStomp)
LINK_ENTITY_TO_CLASS(streak_spiral, CSpiral)
LINK_ENTITY_TO_CLASS(env_smoker, CSmoker)

CStomp *CStomp::StompCreate(const Vector &origin, const Vector &end, float speed) {
  // The null pointer asks GetClassPtr for a new entity. Afterwards pev->scale holds the distance
  // left to travel, not a size, and Think counts it down to zero.
  CStomp *stomp = GetClassPtr(static_cast<CStomp *>(nullptr));
  if (!stomp) return nullptr;
  stomp->pev->origin = origin;
  const Vector travel = end - origin;
  stomp->pev->scale = travel.Length();
  stomp->pev->movedir = GargDirection(travel);
  stomp->pev->speed = speed;
  // Comes after the origin is set because Spawn starts the sound at that place. Spawn leaves
  // scale, movedir and speed alone, so the values above survive it.
  stomp->Spawn();
  return stomp;
}

void CStomp::Spawn() {
  SetNextThink(0);
  pev->classname = MAKE_STRING("garg_stomp");
  // The wave reuses two fields: dmgtime is the clock that StepDue advances, and framerate is the
  // acceleration, which itself grows in every think.
  pev->dmgtime = gpGlobals->time;
  pev->framerate = 30;
  // The model is named, never set: nothing of the wave itself is drawn.
  pev->model = MAKE_STRING(kGargEyeSprite);
  pev->rendermode = 2;
  pev->renderamt = 0;
  EMIT_SOUND_DYN(edict(), CHAN_BODY, kStompSound, 1, ATTN_NORM, 0, kStompPitch);
}

// The first thing the wave's hull meets this think, unless it is the owner.
void CStomp::Hit() {
  const Vector start = pev->origin + Vector(0, 0, 30);
  // Looks ahead by 0.015 s of travel, 15 units at a speed of 1000. A wave that has not started
  // moving tests just the place where it stands.
  const Vector end = start + pev->movedir * (pev->speed * kStompHitSpan);
  TraceResult tr;
  UTIL_TraceHull(start, end, dont_ignore_monsters, head_hull, edict(), &tr);
  if (!tr.hit || tr.hit == pev->owner) return;
  CBaseEntity *victim = ObjectOf(tr.hit);
  if (!victim) return;
  // Without an owner the wave is named as its own attacker, so TakeDamage gets valid entvars
  // either way.
  entvars_t *attacker = pev->owner ? VARS(pev->owner) : pev;
  victim->TakeDamage(pev, attacker, gSkillData.sk_gargantua_dmg_stomp, DMG_SONIC);
}

// A glowing sprite thrown up from the floor under the wave.
void CStomp::ShedSprite() {
  CSprite *sprite = CSprite::SpriteCreate(kGargEyeSprite, pev->origin, 1);
  if (!sprite) return;
  TraceResult tr;
  // The wave can run well above the ground, so the sprite is dropped to the floor first. With no
  // floor within 500 units it starts at the end of the trace.
  UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, 500), ignore_monsters, edict(), &tr);
  sprite->pev->origin = tr.end_position;
  sprite->pev->velocity = Vector{RANDOM_FLOAT(-200, 200), RANDOM_FLOAT(-200, 200), 175};
  sprite->SetThink(&CBaseEntity::SUB_Remove);
  sprite->SetNextThink(0.3f);
  sprite->pev->rendermode = 5;
  sprite->pev->rendercolor = Vector(255, 255, 255);
  sprite->pev->renderamt = 255;
  sprite->pev->renderfx = 6;
}

// The wave speeds up every think and moves in fixed steps of game time, so
// its course is the same whatever the frame rate: a second's worth at most.
constexpr int kMostStompStepsAThink = 40;

void CStomp::Think() {
  SetNextThink(kStompThink);
  Hit();
  pev->speed += kStompHitSpan * pev->framerate;
  pev->framerate += 22.5f;
  int steps = 0;
  while (StepDue(pev->dmgtime, kStompStep, steps, kMostStompStepsAThink)) {
    pev->origin = pev->origin + pev->movedir * (pev->speed * kStompStep);
    ShedSprite();
    ShedSprite();
    pev->scale -= pev->speed * kStompStep;
    // The distance is used up, so the wave goes. Its sound is stopped explicitly, with the same
    // channel and sample that Spawn used, since SND_STOP finds a sound by those.
    if (pev->scale <= 0) {
      UTIL_Remove(this);
      EMIT_SOUND_DYN(edict(), CHAN_BODY, kStompSound, 0, 0, SND_STOP, PITCH_NORM);
    }
  }
}

CSpiral *CSpiral::Create(const Vector &origin, float height, float radius, float duration) {
  // Think divides by the duration, so one of zero or less makes no spiral and the caller gets
  // null.
  if (duration <= 0) return nullptr;
  CSpiral *spiral = GetClassPtr(static_cast<CSpiral *>(nullptr));
  if (!spiral) return nullptr;
  spiral->Spawn();
  // Has to follow Spawn, which schedules the first think: the splash clock starts from that
  // moment. Below, scale is the radius, dmg the height, speed the duration and health the time
  // climbed so far.
  spiral->pev->dmgtime = spiral->ScheduledThink();
  spiral->pev->origin = origin;
  spiral->pev->scale = radius;
  spiral->pev->dmg = height;
  spiral->pev->speed = duration;
  spiral->pev->health = 0;
  spiral->pev->angles = Vector(0, 0, 0);
  return spiral;
}

void CSpiral::Spawn() { GargEffectSpawn(this); }

// One splash per tenth of a second of game time, however long the frames:
// eight turns up the whole height, the radius growing to its full size.
// Ten seconds' worth: more than any frame of a running game leaves behind.
constexpr int kMostSplashesAThink = 100;

void CSpiral::Think() {
  // Only a spiral made with a duration can climb; one a map placed without
  // it has nothing to show.
  if (pev->speed <= 0) {
    UTIL_Remove(this);
    return;
  }
  int splashes = 0;
  while (StepDue(pev->dmgtime, 0.1f, splashes, kMostSplashesAThink)) {
    // Time climbed times this is the share of the climb done. For a height of 120, a radius of 125
    // and 1.5 s, the splash at 0.75 s sits 60 up and 62.5 out, after four full turns.
    const float fraction = 1.0f / pev->speed;
    Vector position = pev->origin;
    position.z += pev->health * pev->dmg * fraction;
    pev->angles.y = pev->health * 360 * 8 * fraction;
    UTIL_MakeVectors(pev->angles);
    position = position + gpGlobals->forward * (pev->scale * pev->health * fraction);
    const int colour = RANDOM_LONG(8, 11);
    StreakSplash(position, Vector(0, 0, 1), colour, 20, RANDOM_LONG(50, 150), 400);
    // Must match the step given to StepDue, or the climb would run faster or slower than game
    // time.
    pev->health += 0.1f;
  }
  // Thinks again at once so that the clock is looked at every frame; StepDue decides whether a
  // splash is owed.
  SetNextThink(0);
  if (pev->health >= pev->speed) UTIL_Remove(this);
}

void CSmoker::Spawn() { GargEffectSpawn(this); }

void CSmoker::Think() {
  // Here dmg is the sideways spread, scale the size of a puff and health the number of puffs left.
  // Health is lowered after the puff, so a smoker with health 1 gives exactly one and is removed.
  const Vector puff{pev->origin.x + RANDOM_FLOAT(-pev->dmg, pev->dmg),
                    pev->origin.y + RANDOM_FLOAT(-pev->dmg, pev->dmg), pev->origin.z};
  const int size = UTIL_WholeNumber(pev->scale);
  const int scale = RANDOM_LONG(size, UTIL_WholeNumber(pev->scale * 1.1f));
  UTIL_TempSmoke(MSG_PVS, puff, g_sModelIndexSmoke, scale, RANDOM_LONG(8, 14));
  pev->health -= 1;
  if (pev->health > 0)
    SetNextThink(RANDOM_FLOAT(0.1f, 0.2f));
  else
    UTIL_Remove(this);
}

// --- the gargantua ------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(monster_gargantua, CGargantua)

TYPEDESCRIPTION CGargantua::m_SaveData[] = {
    DEFINE_FIELD(CGargantua, m_pEyeGlow, ftClassPointer),
    DEFINE_FIELD(CGargantua, m_eyeBrightness, ftInteger),
    DEFINE_FIELD(CGargantua, m_seeTime, ftTime),
    DEFINE_FIELD(CGargantua, m_flameTime, ftTime),
    DEFINE_FIELD(CGargantua, m_streakTime, ftTime),
    DEFINE_FIELD(CGargantua, m_painSoundTime, ftTime),
    DEFINE_ARRAY(CGargantua, m_pFlame, ftHandle, CGargantua::kFlameBeams),
    DEFINE_FIELD(CGargantua, m_flameX, ftFloat),
    DEFINE_FIELD(CGargantua, m_flameY, ftFloat),
};

// Saves the base class's fields and then the table above, so a new member that must outlast a load
// needs an entry there.
IMPLEMENT_SAVERESTORE(CGargantua, CBaseMonster)

const char *const CGargantua::pAttackHitSounds[] = {"zombie/claw_strike1.wav", "zombie/claw_strike2.wav",
                                                    "zombie/claw_strike3.wav"};
// Used by index, not at random: 0 is played when the flame goes out, 1 when it lights and 2 while
// it burns. Reordering the list would swap those sounds.
const char *const CGargantua::pBeamAttackSounds[] = {"garg/gar_flameoff1.wav", "garg/gar_flameon1.wav",
                                                     "garg/gar_flamerun1.wav"};
const char *const CGargantua::pAttackMissSounds[] = {"zombie/claw_miss1.wav", "zombie/claw_miss2.wav"};
const char *const CGargantua::pRicSounds[] = {"debris/metal4.wav", "debris/metal6.wav", "weapons/ric4.wav",
                                              "weapons/ric5.wav"};
const char *const CGargantua::pFootSounds[] = {"garg/gar_step1.wav", "garg/gar_step2.wav"};
const char *const CGargantua::pIdleSounds[] = {"garg/gar_idle1.wav", "garg/gar_idle2.wav", "garg/gar_idle3.wav",
                                               "garg/gar_idle4.wav", "garg/gar_idle5.wav"};
const char *const CGargantua::pAttackSounds[] = {"garg/gar_attack1.wav", "garg/gar_attack2.wav",
                                                 "garg/gar_attack3.wav"};
const char *const CGargantua::pAlertSounds[] = {"garg/gar_alert1.wav", "garg/gar_alert2.wav", "garg/gar_alert3.wav"};
const char *const CGargantua::pPainSounds[] = {"garg/gar_pain1.wav", "garg/gar_pain2.wav", "garg/gar_pain3.wav"};
const char *const CGargantua::pStompSounds[] = {"garg/gar_stomp1.wav"};
const char *const CGargantua::pBreatheSounds[] = {"garg/gar_breathe1.wav", "garg/gar_breathe2.wav",
                                                  "garg/gar_breathe3.wav"};
const Schedule_t *const CGargantua::m_scheduleList[] = {&slGargFlame, &slGargSwipe};

void CGargantua::Spawn() {
  // Comes first because the engine refuses a model that has not been precached.
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/garg.mdl"));
  UTIL_SetSize(pev, Vector(-32, -32, 0), Vector(32, 32, 64));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = LargeAlienBlood(this);
  pev->health = CreatureHealth(gSkillData.sk_gargantua_health);
  // The cosine of half the viewing angle: -0.2 is about 101 degrees to either side, so it sees
  // slightly behind its shoulders.
  m_flFieldOfView = -0.2f;
  m_MonsterState = MS_NONE;
  MonsterInit();

  m_pEyeGlow = CSprite::SpriteCreate(kGargEyeSprite, pev->origin, 0);
  if (m_pEyeGlow) {
    entvars_t *eye = m_pEyeGlow->pev;
    eye->rendermode = kRenderGlow;
    eye->rendercolor = Vector(255, 255, 255);
    eye->renderamt = 0;
    eye->renderfx = kGargEyeFx;
    // The glow follows the model's first hand-free attachment.
    eye->aiment = edict();
    eye->skin = entindex();
    eye->body = 1;
    eye->movetype = MOVETYPE_FOLLOW;
  }
  EyeOff();
  // No stomp in the first five seconds and no flame in the first two; the attack checks compare
  // these with the current time.
  m_seeTime = gpGlobals->time + 5;
  m_flameTime = gpGlobals->time + 2;
}

void CGargantua::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/garg.mdl"));
  g_engfuncs.precache_model(kGargEyeSprite);
  g_engfuncs.precache_model("sprites/xbeam3.spr");
  gStompSprite = g_engfuncs.precache_model(kGargEyeSprite);
  // The index is kept because the break-model message in BurstIntoPlates names its model by
  // number, not by path.
  gGargGibModel = g_engfuncs.precache_model(kGargPlateModel);
  g_engfuncs.precache_sound(kStompSound);
  PrecacheSoundList(pAttackHitSounds);
  PrecacheSoundList(pBeamAttackSounds);
  PrecacheSoundList(pAttackMissSounds);
  PrecacheSoundList(pRicSounds);
  PrecacheSoundList(pFootSounds);
  PrecacheSoundList(pIdleSounds);
  PrecacheSoundList(pAttackSounds);
  PrecacheSoundList(pAlertSounds);
  PrecacheSoundList(pPainSounds);
  PrecacheSoundList(pStompSounds);
  PrecacheSoundList(pBreatheSounds);
}

// Its bulk reaches far beyond the box it walks with.
void CGargantua::SetObjectCollisionBox() {
  // The engine passes over an entity whose absolute box a trace misses, so with the walking box
  // alone, 64 high, shots at the upper body would not register. DeathEffect also takes the height
  // of its spiral from this box.
  pev->absmin = pev->origin + Vector(-80, -80, 0);
  pev->absmax = pev->origin + Vector(80, 80, 214);
}

void CGargantua::SetYawSpeed() {
  pev->yaw_speed = (m_Activity == ACT_TURN_LEFT || m_Activity == ACT_TURN_RIGHT) ? 180 : 60;
}

// --- eye ----------------------------------------------------------------------------------

void CGargantua::PrescheduleThink() {
  if (HasConditions(COND_SEE_ENEMY)) {
    EyeOn(kGargEyeBright);
  } else {
    // Pushed ahead in every think without a visible enemy, so a stomp needs five unbroken seconds
    // of sight. It also replaces the longer wait after a stomp: one at 100 sets 112, but if sight
    // returns at 102 the next may come at about 107.
    m_seeTime = gpGlobals->time + 5;
    EyeOff();
  }
  EyeUpdate();
}

void CGargantua::EyeUpdate() {
  if (!m_pEyeGlow) return;
  entvars_t *eye = m_pEyeGlow->pev;
  // Moves by at most 26 a think and stops exactly on the target, which is why the test for zero
  // below works. From dark to 200 takes eight thinks.
  eye->renderamt = UTIL_Approach(static_cast<float>(m_eyeBrightness), eye->renderamt, kGargEyeStep);
  if (eye->renderamt == 0)
    eye->effects |= EF_NODRAW;
  else
    eye->effects &= ~EF_NODRAW;
  UTIL_SetOrigin(eye, pev->origin);
}

void CGargantua::RemoveEye() {
  // Both Killed and UpdateOnRemove come here; clearing the pointer makes the second call do
  // nothing.
  if (m_pEyeGlow) UTIL_Remove(m_pEyeGlow);
  m_pEyeGlow = nullptr;
}

// --- damage -------------------------------------------------------------------------------

void CGargantua::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                             int damage_bits) {
  ALERT(at_aiconsole, "CGargantua::TraceAttack\n");
  if (!IsAlive()) {
    CBaseMonster::TraceAttack(attacker, damage, direction, tr, damage_bits);
    return;
  }
  // Keeps just the harmful kinds, so a hit that is both bullet and blast goes on as blast with its
  // full damage. If nothing is left, the damage becomes zero but the base class still handles the
  // hit.
  damage_bits &= kGargHurtBits;
  if (damage_bits) {
    if (gpGlobals->time > m_painSoundTime) {
      EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(pPainSounds), 1, ATTN_NORM, 0, PITCH_NORM);
      m_painSoundTime = gpGlobals->time + RANDOM_FLOAT(2.5f, 4);
    }
  } else {
    damage = 0;
    // One ricochet a frame, and now and then another.
    if (pev->dmgtime != gpGlobals->time || RANDOM_LONG(0, 100) < 20) {
      UTIL_Ricochet(tr->end_position, RANDOM_FLOAT(0.5f, 1.5f));
      // For a living gargantua dmgtime is the time of the last ricochet, which limits the sparks
      // when many pellets land in one frame.
      pev->dmgtime = gpGlobals->time;
    }
  }
  CBaseMonster::TraceAttack(attacker, damage, direction, tr, damage_bits);
}

int CGargantua::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  ALERT(at_aiconsole, "CGargantua::TakeDamage\n");
  if (IsAlive()) {
    // Damage that does not come through TraceAttack is cut to a hundredth here instead of to
    // nothing: 100 points of a harmless kind become 1.
    if (!(damage_bits & kGargHurtBits)) damage *= 0.01f;
    // Any blast counts as light damage, however weak. The flame and swipe schedules do not list
    // that condition, so it does not interrupt them.
    if (damage_bits & DMG_BLAST) SetConditions(COND_LIGHT_DAMAGE);
  }
  return CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

// The body is left to the death task, which bursts it into plates.
void CGargantua::Killed(entvars_t *attacker, int) {
  EyeOff();
  RemoveEye();
  CBaseMonster::Killed(attacker, GIB_NEVER);
}

void CGargantua::UpdateOnRemove() {
  CBaseMonster::UpdateOnRemove();
  RemoveEye();
  // The beams are entities of their own and would stay in the world after their owner.
  FlameDestroy();
}

// --- attacks ------------------------------------------------------------------------------

int CGargantua::CheckMeleeAttack1(float dot, float distance) {
  return dot >= 0.7f && distance <= kGargSwipeReach;
}

int CGargantua::CheckMeleeAttack2(float dot, float distance) {
  // The narrowest cone of the three checks, about 37 degrees to either side, and the only one with
  // both a near and a far limit besides its wait.
  return gpGlobals->time > m_flameTime && dot >= 0.8f && distance > kGargSwipeReach &&
         distance <= kGargFlameLength;
}

int CGargantua::CheckRangeAttack1(float dot, float distance) {
  // Sets no upper limit on distance, so between 80 and 330 units it can hold together with the
  // flame check; choosing between them is left to schedule selection.
  return gpGlobals->time > m_seeTime && dot >= 0.7f && distance > kGargSwipeReach;
}

CBaseEntity *CGargantua::GargantuaCheckTraceHullAttack(float distance, int damage, int damage_bits) {
  UTIL_MakeVectors(pev->angles);
  const Vector start = pev->origin + Vector(0, 0, 64);
  // The trace slopes down by 0.3 of its length: at 90 units it falls 27, from 64 above the ground
  // to 37, so that it meets creatures much smaller than itself.
  const Vector end = start + gpGlobals->forward * distance - gpGlobals->up * (distance * 0.3f);
  TraceResult tr;
  UTIL_TraceHull(start, end, dont_ignore_monsters, head_hull, edict(), &tr);
  CBaseEntity *hit = tr.hit ? ObjectOf(tr.hit) : nullptr;
  if (!hit) return nullptr;
  if (damage > 0) hit->TakeDamage(pev, pev, static_cast<float>(damage), damage_bits);
  return hit;
}

void CGargantua::Swipe() {
  CBaseEntity *hurt =
      GargantuaCheckTraceHullAttack(90, UTIL_WholeNumber(gSkillData.sk_gargantua_dmg_slash), DMG_SLASH);
  const int pitch = 50 + RANDOM_LONG(0, 15);
  if (!hurt) {
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RandomSound(pAttackMissSounds), 1, ATTN_NORM, 0, pitch);
    return;
  }
  if (hurt->pev->flags & (FL_MONSTER | FL_CLIENT)) {
    hurt->pev->punchangle = Vector(-30, -30, 30);
    // The right vector comes from UTIL_MakeVectors in the trace helper above; subtracting it
    // throws the victim to the gargantua's left. Anything that is neither monster nor player gets
    // the damage and the sound but no push.
    hurt->pev->velocity = hurt->pev->velocity - gpGlobals->right * 100;
  }
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RandomSound(pAttackHitSounds), 1, ATTN_NORM, 0, pitch);
}

void CGargantua::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case GARG_AE_SLASH:
      Swipe();
      break;
    case GARG_AE_RIGHT_FOOT:
    case GARG_AE_LEFT_FOOT: {
      UTIL_ScreenShake(pev->origin, 4, 3, 1, 750);
      const char *step = RandomSound(pFootSounds);
      EMIT_SOUND_DYN(edict(), CHAN_BODY, step, 1, ATTN_NORM, 0, 100 + RANDOM_LONG(-10, 10));
      break;
    }
    case GARG_AE_STOMP:
      StompAttack();
      // The wait starts when the foot lands, not when the attack is chosen, so a stomp broken off
      // before this event does not use it up.
      m_seeTime = gpGlobals->time + 12;
      break;
    case GARG_AE_BREATHE: {
      // Gagged, it may breathe silently until something stirs it.
      if (ScriptSoundsGagged(*this)) break;
      const char *breath = RandomSound(pBreatheSounds);
      EMIT_SOUND_DYN(edict(), CHAN_VOICE, breath, 1, ATTN_NORM, 0, 100 + RANDOM_LONG(-10, 10));
      break;
    }
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

void CGargantua::StompAttack() {
  UTIL_MakeVectors(pev->angles);
  const Vector start = pev->origin + Vector(0, 0, 60) + gpGlobals->forward * 35;
  const Vector aim = ShootAtEnemy(start);
  TraceResult tr;
  // Monsters are ignored, so the wave is sent past its enemy to the first wall within 1024 units,
  // and that distance becomes its lifetime. It starts at speed 0 and gathers speed in
  // CStomp::Think.
  UTIL_TraceLine(start, start + aim * 1024, ignore_monsters, edict(), &tr);
  CStomp::StompCreate(start, tr.end_position, 0);
  UTIL_ScreenShake(pev->origin, 12, 100, 2, 1000);
  const char *stomp = RandomSound(pStompSounds);
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, stomp, 1, ATTN_NORM, 0, 100 + RANDOM_LONG(-10, 10));
  // Reuses `tr`, so it must come after StompCreate has read the end point. No mark is left when
  // there is no floor within 20 units.
  UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, 20), ignore_monsters, edict(), &tr);
  if (tr.fraction < 1.0f) UTIL_DecalTrace(&tr, kGargDecalStomp);
}

// --- flames -------------------------------------------------------------------------------

void CGargantua::FlameCreate() {
  // A flame still burning goes out first: its beams are never left behind.
  for (const EHANDLE &flame : m_pFlame) {
    if (flame.Get()) {
      FlameDestroy();
      break;
    }
  }
  UTIL_MakeVectors(pev->angles);
  // The first two beams are the wide ones, one for each hand, and the next two are the thinner
  // inner ones in the same order: i = 3 is the inner beam of hand 1.
  for (int i = 0; i < kFlameBeams; ++i) {
    const bool main = i < 2;
    CBeam *beam = CBeam::BeamCreate("sprites/xbeam3.spr", main ? 240 : 140);
    m_pFlame[i] = beam;
    if (!beam) continue;
    const int hand = i % 2;
    Vector position, angles;
    // GetAttachment counts from 0 and the beam's end attachment from 1, so hand + 1 here and hand
    // + 2 below mean the same point on the model.
    GetAttachment(hand + 1, position, angles);
    TraceResult tr;
    UTIL_TraceLine(position, position + gpGlobals->forward * kGargFlameLength, dont_ignore_monsters, edict(), &tr);
    // The beam's start is the far point and its end is tied to the monster, which is why
    // FlameUpdate moves the flame's tip with SetStartPos.
    beam->PointEntInit(tr.end_position, entindex());
    if (main)
      beam->SetColor(255, 130, 90);
    else
      beam->SetColor(0, 120, 255);
    beam->SetBrightness(190);
    beam->SetFlags(BEAM_FSHADEIN);
    beam->SetScrollRate(20);
    beam->SetEndAttachment(hand + 2);
    CSoundEnt::InsertSound(AISOUND_COMBAT, position, 384, 0.3f);
  }
  EMIT_SOUND_DYN(edict(), CHAN_BODY, pBeamAttackSounds[1], 1, ATTN_NORM, 0, PITCH_NORM);
  // Goes on the weapon channel, where FlameDestroy later plays the flame-off sound and so cuts
  // this one short.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, pBeamAttackSounds[2], 1, ATTN_NORM, 0, PITCH_NORM);
}

void CGargantua::FlameControls(float angleX, float angleY) {
  // The yaw is a plain difference of two angles, so facing 10 with the enemy at 350 gives 340,
  // which becomes -20. Wrapping has to come before the clamp, or that case would turn to 45, the
  // wrong way.
  if (angleY < -180)
    angleY += 360;
  else if (angleY > 180)
    angleY -= 360;
  if (angleY < -45) angleY = -45;
  if (angleY > 45) angleY = 45;
  // The pose follows its aim with a lag, at most 4 degrees of pitch and 8 of yaw a call. Swinging
  // from 0 to 45 in yaw takes six calls.
  m_flameX = UTIL_ApproachAngle(angleX, m_flameX, 4);
  m_flameY = UTIL_ApproachAngle(angleY, m_flameY, 8);
  SetBoneController(0, m_flameY);
  SetBoneController(1, m_flameX);
}

void CGargantua::FlameUpdate() {
  // Remembered until both hands are done: setting m_streakTime inside the loop would make the time
  // test fail for the second hand in the same think.
  bool splashed = false;
  for (int i = 0; i < 2; ++i) {
    CBaseEntity *flame = m_pFlame[i];
    if (!flame) continue;
    Vector aim = pev->angles;
    aim.x += m_flameX;
    aim.y += m_flameY;
    UTIL_MakeVectors(aim);
    Vector start, angles;
    GetAttachment(i + 1, start, angles);
    TraceResult tr;
    UTIL_TraceLine(start, start + gpGlobals->forward * kGargFlameLength, dont_ignore_monsters, edict(), &tr);
    static_cast<CBeam *>(flame)->SetStartPos(tr.end_position);
    // The inner flame ends two fifths of the way along: 132 units for a beam at its full 330.
    if (CBaseEntity *inner = m_pFlame[i + 2])
      static_cast<CBeam *>(inner)->SetStartPos(start * 0.6f + tr.end_position * 0.4f);
    if (tr.fraction != 1.0f && gpGlobals->time > m_streakTime) {
      StreakSplash(tr.end_position, tr.plane_normal, 6, 20, 50, 400);
      UTIL_DecalTrace(&tr, kGargDecalScorch + RANDOM_LONG(0, 2));
      splashed = true;
    }
    // Burns along the whole length, even when the beam meets nothing, and spares entities of the
    // class named here.
    FlameDamage(start, tr.end_position, pev, pev, gSkillData.sk_gargantua_dmg_fire, CLASS_ALIEN_MONSTER, DMG_BURN);

    GargTempEntity(MSG_BROADCAST, start, TE_ELIGHT);
    // The high bits carry the attachment number, 2 or 3, as in SetEndAttachment, so each hand has
    // a light of its own that follows it.
    g_engfuncs.write_short(entindex() + 0x1000 * (i + 2));
    WriteCoords(start);
    g_engfuncs.write_coord(RANDOM_FLOAT(32, 48));
    g_engfuncs.write_byte(255);
    g_engfuncs.write_byte(255);
    g_engfuncs.write_byte(255);
    g_engfuncs.write_byte(2);
    g_engfuncs.write_coord(0);
    g_engfuncs.message_end();
  }
  if (splashed) m_streakTime = gpGlobals->time;
}

// A blast along the segment: full damage within 64 of its nearest point,
// less by 0.4 for every unit beyond.
void CGargantua::FlameDamage(Vector start, Vector end, entvars_t *inflictor, entvars_t *attacker, float damage,
                             int classIgnore, int damage_bits) {
  const Vector mid = (start + end) * 0.5f;
  // Half the length of the segment, so the sphere search reaches just to both ends. It also bounds
  // `along` below: on a segment 200 long, a target 130 past the middle is measured from the end
  // point at 100.
  const float radius = (start - mid).Length();
  const Vector aim = GargDirection(end - start);
  CBaseEntity *entity = nullptr;
  while ((entity = UTIL_FindEntityInSphere(entity, mid, radius)) != nullptr) {
    if (entity->pev->takedamage == DAMAGE_NO) continue;
    if (classIgnore != CLASS_NONE && entity->Classify() == classIgnore) continue;
    const Vector spot = entity->BodyTarget(mid);
    float along = DotProduct(aim, spot - mid);
    if (along < -radius) along = -radius;
    if (along > radius) along = radius;
    const Vector closest = mid + aim * along;
    TraceResult tr;
    UTIL_TraceLine(closest, spot, dont_ignore_monsters, edict(), &tr);
    // Something other than the target stopped the trace, so the target is shielded from the flame.
    if (tr.fraction != 1.0f && tr.hit != entity->edict()) continue;
    const float distance = (closest - tr.end_position).Length();
    float adjusted = damage;
    // With 20 damage, a target 84 units away takes 20 - 20 * 0.4 = 12, and from 114 units on
    // nothing is left.
    if (distance > kGargFlameFullReach) adjusted -= (distance - kGargFlameFullReach) * 0.4f;
    if (adjusted <= 0) continue;
    if (tr.fraction != 1.0f) {
      // TraceAttack adds its damage to a shared total, so that is emptied first and applied right
      // after, with nothing else in between.
      ClearMultiDamage();
      entity->TraceAttack(inflictor, adjusted, (tr.end_position - closest).Normalize(), &tr, damage_bits);
      ApplyMultiDamage(inflictor, attacker);
    } else {
      entity->TakeDamage(inflictor, attacker, adjusted, damage_bits);
    }
  }
}

void CGargantua::FlameDestroy() {
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, pBeamAttackSounds[0], 1, ATTN_NORM, 0, PITCH_NORM);
  for (EHANDLE &flame : m_pFlame) {
    if (CBaseEntity *beam = flame) UTIL_Remove(beam);
    // Emptied handles tell GetScheduleOfType that no flame is burning, so the flame-off sound is
    // not played again at the next schedule.
    flame = nullptr;
  }
}

// --- death --------------------------------------------------------------------------------

void CGargantua::DeathEffect() {
  UTIL_MakeVectors(pev->angles);
  const Vector position = pev->origin + gpGlobals->forward * 100;
  CSpiral::Create(position, (pev->absmax.z - pev->absmin.z) * 0.6f, 125, 1.5f);
  for (int k = 0; k < 4; ++k) {
    // Four blasts climb the body: heights of 32, 47, 62 and 77, delays of 0, 0.6, 1.2 and 1.8 s,
    // magnitudes of 60, 100, 140 and 180. They are separate entities, so the last still goes off
    // after the body has burst.
    const Vector at(pev->origin.x, pev->origin.y, pev->origin.z + 32 + 15 * k);
    SpawnExplosion(at, 70, 0.6f * k, 60 + 40 * k);
  }
  CBaseEntity *smoker = CBaseEntity::Create("env_smoker", pev->origin, Vector(0, 0, 0), nullptr);
  if (!smoker) return;
  smoker->pev->health = 1;
  smoker->pev->scale = 46;
  smoker->pev->dmg = 0;
  // Replaces the immediate think that CSmoker::Spawn asked for, which leaves time to fill in the
  // fields above. Health 1 makes it a single large puff.
  smoker->SetNextThink(2.5f);
}

void CGargantua::BurstIntoPlates() {
  pev->renderfx = kGargBurstFx;
  pev->rendercolor = Vector(255, 0, 0);
  pev->framerate = 0;
  // Takes over the monster's think, so RunTask does not come round again and the burst happens
  // once. The short delay lets clients show the burst effect before the body goes.
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0.15f);
  for (int i = 0; i < kGargPlates; ++i) {
    CGib *gib = GetClassPtr(static_cast<CGib *>(nullptr));
    if (!gib) break;
    gib->Spawn(kGargPlateModel);
    // Read after Spawn has set the model. Body numbers run from 0 to one less than this count, and
    // a model with fewer than two keeps body 0.
    const int bodies = g_engfuncs.model_frame_count(gib->pev->modelindex);
    gib->pev->body = bodies >= 2 ? RANDOM_LONG(0, bodies - 1) : 0;
    gib->m_gibBloodColor = kAlienBlood;
    gib->m_gibMaterial = GIB_MATERIAL_NONE;
    UTIL_SetOrigin(gib->pev, pev->origin);
    const Vector direction = UTIL_RandomBloodVector();
    gib->pev->velocity = direction * RANDOM_FLOAT(300, 500);
    // Set after the gib's own Spawn so that this think replaces it: the plates start to fade after
    // 1.25 s.
    gib->SetThink(&CBaseEntity::SUB_FadeOut);
    gib->SetNextThink(1.25f);
  }
  UTIL_TempBreakModel(pev->origin, Vector(200, 200, 128), Vector(0, 0, 0), 200, gGargGibModel, 50, 20, 4);
}

// --- schedules ----------------------------------------------------------------------------

const Schedule_t *CGargantua::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CBaseMonster::ScheduleFromName(name);
}

// Any change of schedule puts the flames out.
const Schedule_t *CGargantua::GetScheduleOfType(int type) {
  // A sweep that is replaced midway never reaches EndFlame, so its beams are removed here.
  // FlameDestroy makes its sound even with no beams, hence the test first.
  if (m_pFlame[0].Get()) FlameDestroy();
  switch (type) {
    case SCHEDULE_MELEE_ATTACK2:
      return &slGargFlame;
    case SCHEDULE_MELEE_ATTACK1:
      return &slGargSwipe;
    // The stomp lands here: it has no schedule of its own, and its effect comes from the stomp
    // event in the attack animation.
    default:
      return CBaseMonster::GetScheduleOfType(type);
  }
}

// The stock line's scripts play the gargantua's animations only.
VT_REPLACEABLE bool CGargantua::StartScriptedFlame() { return false; }
// True would mean that the scripted task is fully handled, and StartTask or RunTask would then
// return at once; false lets them go on to the base class.
VT_REPLACEABLE bool CGargantua::RunScriptedFlame() { return false; }

void CGargantua::StartTask(const Task_t *task) {
  if (task->iTask == TASK_PLAY_SCRIPT && StartScriptedFlame()) return;
  switch (task->iTask) {
    case TASK_GARG_SOUND_ATTACK:
      if (RANDOM_LONG(0, 100) < 30)
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, RandomSound(pAttackSounds), 1, ATTN_NORM, 0, PITCH_NORM);
      // Completed whether or not the roar was played, so the chance of about 30 in 100 never holds
      // up the attack.
      TaskComplete();
      break;
    case TASK_GARG_FLAME_SWEEP:
      StartFlame(task->flData);
      break;
    case TASK_DIE:
      // The same timer that bounds the flame sweep now counts down to the burst in RunTask.
      m_flWaitFinished = gpGlobals->time + kGargDieBurst;
      DeathEffect();
      CBaseMonster::StartTask(task);
      break;
    default:
      CBaseMonster::StartTask(task);
      break;
  }
}

void CGargantua::RunTask(const Task_t *task) {
  if (task->iTask == TASK_PLAY_SCRIPT && RunScriptedFlame()) return;
  switch (task->iTask) {
    case TASK_DIE:
      if (gpGlobals->time > m_flWaitFinished) {
        BurstIntoPlates();
        // Returns without the base class's death task, because the body is now just waiting to be
        // removed.
        return;
      }
      CBaseMonster::RunTask(task);
      break;
    case TASK_GARG_FLAME_SWEEP:
      FlameSweep();
      break;
    default:
      CBaseMonster::RunTask(task);
      break;
  }
}

void CGargantua::StartFlame(float seconds) {
  FlameCreate();
  m_flWaitFinished = gpGlobals->time + seconds;
  // Counted from the start of the sweep: after a full 4.5 s sweep, 1.5 s remain before the flame
  // may be used again.
  m_flameTime = gpGlobals->time + 6;
  m_flameX = 0;
  m_flameY = 0;
}

void CGargantua::EndFlame() {
  FlameDestroy();
  FlameControls(0, 0);
  // FlameControls moves just a few degrees a call, so the bones are set straight directly. The
  // stored angles are cleared by the next StartFlame.
  SetBoneController(0, 0);
  SetBoneController(1, 0);
}

// One step of the sweep, towards its enemy (a script's target while a
// script aims it); the sweep's time up ends it and its task.
void CGargantua::FlameSweep() {
  if (gpGlobals->time > m_flWaitFinished) {
    EndFlame();
    TaskComplete();
    return;
  }
  // Runs before the new aim is worked out, so the beams use the angles of the previous step and
  // the first step fires straight ahead.
  FlameUpdate();
  float pitch = 0;
  float yaw = 0;
  CBaseEntity *aimAt = m_hEnemy;
  if (ScriptAimsAttacks(*this)) aimAt = m_hTargetEnt;
  // With nobody to aim at, pitch and yaw stay 0 and the arms swing back to the middle while the
  // flame burns on.
  if (aimAt) {
    const Vector eye = pev->origin + Vector(0, 0, 64);
    const Vector direction = aimAt->BodyTarget(eye) - eye;
    const Vector angles = UTIL_VecToAngles(direction);
    // UTIL_VecToAngles counts pitch upwards and UTIL_MakeVectors downwards, so the sign is turned
    // for FlameUpdate.
    pitch = -angles.x;
    yaw = angles.y - pev->angles.y;
    // Out of reach the sweep ends sooner, and the next one comes sooner.
    if (direction.Length() > kGargFlameFarthest || std::fabs(yaw) > kGargFlameWidestYaw) {
      // Taken off in every step that finds the enemy out of reach, so four such steps cost two
      // seconds. Both clocks move together, which keeps the pause between sweeps the same.
      m_flWaitFinished -= 0.5f;
      m_flameTime -= 0.5f;
    }
  }
  FlameControls(pitch, yaw);
}
