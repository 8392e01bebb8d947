// Test and display entities for model and sprite work: model cyclers that
// step through a model's sequences when shot, sprite cyclers, a weapon that
// shows any model, and wreckage that smokes until its time is up.
#include <cmath>

#include "animation.h"
#include "basemonster.h"
#include "movers.h"
#include "player.h"
#include "util.h"
#include "weapons.h"

namespace {

// Lets models, sprites and view models be looked at inside the game. The two model cyclers hand a
// model and a box to GenericCyclerSpawn, which runs the common CCycler::Spawn; after that Think
// plays the sequence, Use pauses it and damage steps it. The sprite cycler follows the same
// pattern but counts frames itself. The weapon cycler is driven by the player's two attacks, and
// the wreckage only thinks, sending smoke until its dmgtime has passed.
constexpr float kCyclerInterval = 0.1f;
constexpr float kWreckageInterval = 0.2f;
constexpr int kWeaponCyclerSequences = 8;
constexpr float kWeaponCyclerRefire = 0.3f;

}  // namespace

// --- model cyclers -------------------------------------------------------------------

class CCycler : public CBaseMonster {
 public:
  // Non-zero while the sequence plays. It is in the save table, so a paused cycler is still paused
  // after a restore.
  int m_animate;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  // Builds on the caps of CBaseEntity and passes over those of CBaseMonster; the added flag lets a
  // player's use key reach the cycler.
  int ObjectCaps() override { return CBaseEntity::ObjectCaps() | FCAP_IMPULSE_USE; }
  // Answers no whatever the health, which Spawn sets to 80000.
  int IsAlive() override { return 0; }
  int IsAllowedToSpeak() override { return 1; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;

  void GenericCyclerSpawn(const char *model, const Vector &mins, const Vector &maxs);
};

TYPEDESCRIPTION CCycler::m_SaveData[] = {
    DEFINE_FIELD(CCycler, m_animate, ftInteger),
};

IMPLEMENT_SAVERESTORE(CCycler, CBaseMonster)

void CCycler::GenericCyclerSpawn(const char *model, const Vector &mins, const Vector &maxs) {
  // Covers both a null and an empty name. The Spawn overrides that call this do nothing
  // afterwards, and must stay that way, because the entity may be gone on return.
  if (!model || !*model) {
    ALERT(at_error, "cycler at %.0f %.0f %0.f missing modelname\n", pev->origin.x, pev->origin.y, pev->origin.z);
    g_engfuncs.remove_entity(edict());  // nothing of this object may be touched after it
    return;
  }
  pev->classname = ALLOC_STRING("cycler");
  g_engfuncs.precache_model(model);
  g_engfuncs.set_model(edict(), model);
  // The qualified name is needed: a plain Spawn() would reach the derived override, which calls
  // this function again without end.
  CCycler::Spawn();
  // The size comes last, so that the caller's box is the one that remains.
  UTIL_SetSize(pev, mins, maxs);
}

void CCycler::Spawn() {
  InitBoneControllers();
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_NONE;
  pev->takedamage = DAMAGE_YES;
  pev->effects = 0;
  // TakeDamage below does not subtract from this, so shots step the cycler and do not kill it.
  pev->health = 80000;
  pev->yaw_speed = 5;
  pev->ideal_yaw = pev->angles.y;
  ChangeYaw(360);
  // Only a starting value: ResetSequenceInfo below sets the rate from the model's sequence, which
  // is what TakeDamage tests.
  m_flFrameRate = 75;
  m_flGroundSpeed = 0;
  AbsoluteNextThink(ScheduledThink() + 1.0f);
  ResetSequenceInfo();
  // A cycler placed on a chosen sequence or frame holds it.
  if (pev->sequence != 0 || pev->frame != 0) {
    m_animate = 0;
    // Has to follow ResetSequenceInfo, which sets the sequence running.
    pev->framerate = 0;
  } else {
    m_animate = 1;
  }
}

void CCycler::Think() {
  SetNextThink(kCyclerInterval);
  if (m_animate) StudioFrameAdvance();
  // A looping sequence wraps by itself, so only one that stops at its end is restarted here.
  if (m_fSequenceFinished && !m_fSequenceLoops) {
    // A sequence that does not loop starts over.
    pev->animtime = gpGlobals->time;
    pev->framerate = 1.0f;
    m_fSequenceFinished = 0;
    // Moves the event check to the restart, so that animation events are counted from the new run
    // and not from the old one.
    m_flLastEventCheck = gpGlobals->time;
    pev->frame = 0;
    // The restart has just set the rate to 1; a paused cycler goes back to 0.
    if (!m_animate) pev->framerate = 0;
  }
}

void CCycler::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  m_animate = !m_animate;
  pev->framerate = m_animate ? 1.0f : 0.0f;
}

// Shooting an animating cycler moves it to the next sequence; shooting a
// paused one steps it a frame.
int CCycler::TakeDamage(entvars_t *, entvars_t *, float, int) {
  if (m_animate) {
    ++pev->sequence;
    ResetSequenceInfo();
    // With sequences 0 to 4, a shot during 4 asks for 5, the lookup leaves the rate at 0, and the
    // cycler returns to 0. The second reset is needed to load the data of that sequence.
    if (m_flFrameRate == 0) {  // past the last sequence
      pev->sequence = 0;
      ResetSequenceInfo();
    }
    pev->frame = 0;
  } else {
    // StudioFrameAdvance scales its step by this rate, so it is raised for a single step of a
    // tenth of a second and then dropped to 0 again.
    pev->framerate = 1.0f;
    StudioFrameAdvance(0.1f);
    pev->framerate = 0;
    ALERT(at_console, "sequence: %d, frame %.0f\n", pev->sequence, pev->frame);
  }
  return 0;
}

class CGenericCycler : public CCycler {
 public:
  void Spawn() override { GenericCyclerSpawn(STRING(pev->model), Vector(-16, -16, 0), Vector(16, 16, 72)); }
};

class CCyclerProbe : public CCycler {
 public:
  void Spawn() override {
    // This box reaches 16 units below the origin, so the lift puts its bottom at the height where
    // the entity was placed.
    pev->origin.z += 16;
    GenericCyclerSpawn("models/prdroid.mdl", Vector(-16, -16, -16), Vector(16, 16, 16));
  }
};

LINK_ENTITY_TO_CLASS(cycler, CGenericCycler)
LINK_ENTITY_TO_CLASS(cycler_prdroid, CCyclerProbe)

// --- cycler_sprite -------------------------------------------------------------------

class CCyclerSprite : public CBaseEntity {
 public:
  int m_animate;
  float m_lastTime;
  // Index of the last frame, not the count: ten frames give 9.
  float m_maxFrame;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return (CBaseEntity::ObjectCaps() | FCAP_DONT_SAVE) | FCAP_IMPULSE_USE; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;

  void Animate(float frames);
};

LINK_ENTITY_TO_CLASS(cycler_sprite, CCyclerSprite)

TYPEDESCRIPTION CCyclerSprite::m_SaveData[] = {
    DEFINE_FIELD(CCyclerSprite, m_animate, ftInteger),
    DEFINE_FIELD(CCyclerSprite, m_lastTime, ftTime),
    DEFINE_FIELD(CCyclerSprite, m_maxFrame, ftFloat),
};

IMPLEMENT_SAVERESTORE(CCyclerSprite, CBaseEntity)

void CCyclerSprite::Spawn() {
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_NONE;
  pev->takedamage = DAMAGE_YES;
  pev->effects = 0;
  pev->frame = 0;
  SetNextThink(kCyclerInterval);
  m_animate = 1;
  m_lastTime = gpGlobals->time;
  g_engfuncs.precache_model(STRING(pev->model));
  g_engfuncs.set_model(edict(), STRING(pev->model));
  // Read after set_model, because that call sets modelindex.
  m_maxFrame = static_cast<float>(g_engfuncs.model_frame_count(pev->modelindex) - 1);
}

void CCyclerSprite::Think() {
  // Scales by the time really passed, so the speed does not depend on exact think spacing: a rate
  // of 10 over 0.1 seconds is one frame. A single-frame sprite has nothing to play.
  if (m_animate && m_maxFrame > 1) Animate(pev->framerate * (gpGlobals->time - m_lastTime));
  SetNextThink(kCyclerInterval);
  // Updated while paused too, so that resuming does not jump ahead by the length of the pause.
  m_lastTime = gpGlobals->time;
}

void CCyclerSprite::Animate(float frames) {
  pev->frame += frames;
  // Keeps the remainder when wrapping: with m_maxFrame 9, frame 8.5 plus 1 becomes 0.5. The test
  // avoids fmod with a zero divisor, which gives NaN.
  if (m_maxFrame > 0) pev->frame = std::fmod(pev->frame, m_maxFrame);
}

void CCyclerSprite::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  m_animate = !m_animate;
  ALERT(at_console, "Sprite: %s\n", STRING(pev->model));
}

int CCyclerSprite::TakeDamage(entvars_t *, entvars_t *, float, int) {
  // Steps one whole frame whether the sprite is playing or paused.
  if (m_maxFrame > 1) Animate(1);
  return 1;
}

// --- cycler_weapon -------------------------------------------------------------------

class CWeaponCycler : public CBasePlayerWeapon {
 public:
  int m_iszModel;
  int m_iModel;

  void Spawn() override;
  int iItemSlot() override { return 1; }
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  void PrimaryAttack() override;
  void SecondaryAttack() override;
};

LINK_ENTITY_TO_CLASS(cycler_weapon, CWeaponCycler)

void CWeaponCycler::Spawn() {
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_NONE;
  g_engfuncs.precache_model(STRING(pev->model));
  g_engfuncs.set_model(edict(), STRING(pev->model));
  m_iszModel = pev->model;
  // Kept because SecondaryAttack zeroes pev->modelindex and needs this value for its next lookup.
  m_iModel = pev->modelindex;
  UTIL_SetOrigin(pev, pev->origin);
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 16));
  SetTouch(&CBasePlayerItem::DefaultTouch);
}

int CWeaponCycler::Deploy() {
  // Whatever model the map gave the entity becomes the player's view model.
  m_pPlayer->pev->viewmodel = m_iszModel;
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 1.0f;
  SendWeaponAnim(0);
  m_iClip = 0;
  return 1;
}

void CWeaponCycler::Holster(int) { m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f; }

void CWeaponCycler::PrimaryAttack() {
  // Replays the sequence last chosen by SecondaryAttack.
  SendWeaponAnim(pev->sequence);
  m_flNextPrimaryAttack = gpGlobals->time + kWeaponCyclerRefire;
}

// The next of the model's first eight sequences; one it does not have (frame
// rate 0) wraps to the first.
void CWeaponCycler::SecondaryAttack() {
  // The remainder keeps the number within 0 to 7, so 7 is followed by 0.
  pev->sequence = (pev->sequence + 1) % kWeaponCyclerSequences;
  // The model header is found through the entity, so the index is put back just for this lookup
  // and cleared again after it.
  pev->modelindex = m_iModel;
  // Starts at 0, so a lookup that writes nothing also counts as a missing sequence.
  float frameRate = 0;
  float groundSpeed = 0;
  GetSequenceInfo(g_engfuncs.model_header(edict()), pev, &frameRate, &groundSpeed);
  pev->modelindex = 0;
  if (frameRate == 0) pev->sequence = 0;
  SendWeaponAnim(pev->sequence);
  m_flNextSecondaryAttack = gpGlobals->time + kWeaponCyclerRefire;
}

// --- cycler_wreckage -----------------------------------------------------------------

class CWreckage : public CBaseMonster {
 public:
  // With pev->dmgtime this gives the full life of the wreck, against which Think thins the smoke.
  float m_flStartTime;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Think() override;
};

LINK_ENTITY_TO_CLASS(cycler_wreckage, CWreckage)

TYPEDESCRIPTION CWreckage::m_SaveData[] = {
    DEFINE_FIELD(CWreckage, m_flStartTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CWreckage, CBaseMonster)

void CWreckage::Spawn() {
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  pev->takedamage = DAMAGE_NO;
  pev->effects = 0;
  pev->frame = 0;
  SetNextThink(kCyclerInterval);
  // The model is optional; without one the entity only gives off smoke.
  if (!FStringNull(pev->model)) {
    g_engfuncs.precache_model(STRING(pev->model));
    g_engfuncs.set_model(edict(), STRING(pev->model));
  }
  m_flStartTime = gpGlobals->time;
}

void CWreckage::Precache() {
  if (!FStringNull(pev->model)) g_engfuncs.precache_model(STRING(pev->model));
}

// Smokes from a random point of its box; toward its removal time the smoke
// thins out.
void CWreckage::Think() {
  StudioFrameAdvance();
  SetNextThink(kWreckageInterval);
  // A dmgtime of 0 means no end: the wreck is not removed and smokes at each think.
  if (pev->dmgtime != 0) {
    if (pev->dmgtime < gpGlobals->time) {
      UTIL_Remove(this);
      return;
    }
    // The chance of smoke is the share of life left. For a wreck started at 0 that ends at 100, at
    // time 75 the draw from 0 to 100 exceeds the remaining 25 three times in four, so one think in
    // four smokes.
    if (RANDOM_FLOAT(0, pev->dmgtime - m_flStartTime) > pev->dmgtime - gpGlobals->time) return;
  }
  Vector source;
  source.x = RANDOM_FLOAT(pev->absmin.x, pev->absmax.x);
  source.y = RANDOM_FLOAT(pev->absmin.y, pev->absmax.y);
  source.z = RANDOM_FLOAT(pev->absmin.z, pev->absmax.z);
  // Sent only to clients that could see the point. The message wants a pointer to three floats in
  // a row, which &source.x gives.
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &source.x, nullptr);
  g_engfuncs.write_byte(TE_SMOKE);
  WriteCoords(source);
  g_engfuncs.write_short(g_sModelIndexSmoke);
  // Scale in tenths, from 5.0 to 9.9, followed by a frame rate of 8 to 11. The client reads these
  // fields in the order they are written.
  g_engfuncs.write_byte(RANDOM_LONG(0, 49) + 50);
  g_engfuncs.write_byte(RANDOM_LONG(0, 3) + 8);
  g_engfuncs.message_end();
}
