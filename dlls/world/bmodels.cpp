// The simplest brush entities: walls, conveyors, illusions, monster clips,
// rotating brushes and pendulums.
#include <cmath>
#include <cstdlib>

#include "basemonster.h"
#include "bmodels.h"
#include "movers.h"
#include "profile_hooks.h"
#include "saturating_int.h"
#include "util.h"

namespace {

// Brush models that a map places as entities, from still walls to turning fans and swinging
// pendulums. The toggled wall, conveyor and monster clip run the plain wall's Spawn first and then
// change solidity, effects or flags, so their own settings must come after it. The fan and the
// pendulum are driven by thinks: a use picks the think, and the think alters the speed and sets
// its own next run until the brush is at full speed or at rest. Most state sits in the engine's
// entvars (frame, solid, speed, avelocity), and small helpers hide what differs with the
// framework.
enum { SF_WALL_START_OFF = 1 };
enum { SF_CONVEYOR_VISUAL = 1, SF_CONVEYOR_NOTSOLID = 2 };
enum { SF_PENDULUM_SWING = 1, SF_PENDULUM_ROPE = 2, SF_PENDULUM_PASSABLE = 8, SF_PENDULUM_AUTO_RETURN = 0x10 };

constexpr float kPendulumRestSpeed = 30;  // a damped pendulum below this limit stops in the middle

const char *const kFanSounds[] = {"fans/fan1.wav", "fans/fan2.wav", "fans/fan3.wav", "fans/fan4.wav",
                                  "fans/fan5.wav"};
const CNumberedSounds kFanSoundTable{1, kFanSounds, 5, kNullSound};

// Away from a brush's centre; straight up when standing on it.
Vector AwayFromBrush(entvars_t *brush, const Vector &point) {
  const Vector away = point - VecBModelOrigin(brush);
  // Only an exact match with the centre takes the upward fallback; other offsets are scaled to
  // length 1, so the caller's factor alone sets the speed.
  return away == Vector(0, 0, 0) ? Vector(0, 0, 1) : away.Normalize();
}

// The damage doubles as the speed of the throw: 20 points push at 20 units a second. The velocity
// is replaced, not added to, and set last, so it overrides any push that taking the damage gave.
void ThrowClear(entvars_t *brush, CBaseEntity *other, float damage) {
  other->TakeDamage(brush, brush, damage, DMG_CRUSH);
  other->pev->velocity = AwayFromBrush(brush, other->pev->origin) * damage;
}

}  // namespace

// --- func_wall ----------------------------------------------------------------------

class CFuncWall : public CBaseEntity {
 public:
  void Spawn() override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
#ifdef VT_FRAMEWORK
  STATE GetState() override { return pev->frame != 0 ? STATE_ON : STATE_OFF; }

 protected:
  // A light style switched with the texture frame: 32 and up lit ("a") at
  // frame 0, -32 and down the other way round.
  void SwitchStyle() { SwitchTextureStyle(m_iStyle, pev->frame != 0); }
  // A wall carried by a parent is no world brush.
  bool WorldBrush() const { return FStringNull(m_MoveWith); }
#else
 protected:
  void SwitchStyle() {}
  // With no parents to carry it, a wall here counts as a world brush in every case.
  static bool WorldBrush() { return true; }
#endif
};

LINK_ENTITY_TO_CLASS(func_wall, CFuncWall)

void CFuncWall::Spawn() {
  pev->angles = Vector(0, 0, 0);
  // The engine expects push movement of a SOLID_BSP entity, so even a still wall gets it.
  pev->movetype = MOVETYPE_PUSH;
  pev->solid = SOLID_BSP;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (WorldBrush()) pev->flags |= FL_WORLDBRUSH;
  // The map may set a starting frame, so the light is matched to it before the first use.
  SwitchStyle();
}

// Switches the wall's texture frame, and its light style with it.
void CFuncWall::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // The frame doubles as the on/off state, zero being off, so a request for the state the wall
  // already has changes nothing.
  if (!ShouldToggle(type, SaturatingInt(pev->frame))) return;
  pev->frame = 1 - pev->frame;
  SwitchStyle();
}

// --- func_wall_toggle ---------------------------------------------------------------

class CFuncWallToggle : public CFuncWall {
 public:
  void Spawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
#ifdef VT_FRAMEWORK
  STATE GetState() override { return IsOn() ? STATE_ON : STATE_OFF; }
#endif

 private:
  // Solidity is the only record of on and off, so TurnOff and TurnOn must change it together with
  // the visibility.
  bool IsOn() const { return pev->solid != SOLID_NOT; }
  void TurnOff();
  void TurnOn();
};

LINK_ENTITY_TO_CLASS(func_wall_toggle, CFuncWallToggle)

void CFuncWallToggle::Spawn() {
  CFuncWall::Spawn();
  // Has to follow the base Spawn, which would make the wall solid again.
  if (pev->spawnflags & SF_WALL_START_OFF) TurnOff();
}

void CFuncWallToggle::TurnOff() {
  pev->solid = SOLID_NOT;
  pev->effects |= EF_NODRAW;
  // The wall does not move: setting the same origin relinks it, so the engine's collision lists
  // take up the new solidity.
  UTIL_SetOrigin(pev, pev->origin);
}

void CFuncWallToggle::TurnOn() {
  pev->solid = SOLID_BSP;
  pev->effects &= ~EF_NODRAW;
  UTIL_SetOrigin(pev, pev->origin);
}

void CFuncWallToggle::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const bool on = IsOn();
  if (!ShouldToggle(type, on)) return;
  if (on)
    TurnOff();
  else
    TurnOn();
}

// --- func_conveyor ------------------------------------------------------------------

class CFuncConveyor : public CFuncWall {
 public:
  void Spawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  void UpdateSpeed(float speed);
};

LINK_ENTITY_TO_CLASS(func_conveyor, CFuncConveyor)

void CFuncConveyor::Spawn() {
  // Has to come before the base Spawn, which zeroes the angles that the belt's direction is read
  // from.
  SetMovedir(pev);
  CFuncWall::Spawn();
  // This flag makes the engine carry what stands on the belt. A visual belt goes without it but
  // still gets its speed packed below, so its texture scrolls.
  if (!(pev->spawnflags & SF_CONVEYOR_VISUAL)) pev->flags |= FL_CONVEYOR;
  if (pev->spawnflags & SF_CONVEYOR_NOTSOLID) {
    pev->solid = SOLID_NOT;
    // On a brush that is not solid the engine reads skin as contents; zero is none of the negative
    // contents codes, such as water.
    pev->skin = 0;
  }
  if (pev->speed == 0) pev->speed = 100;
  UpdateSpeed(pev->speed);
}

// The clients scroll the belt's texture from the speed packed into the render
// colour: the sign in x, sixteenths of a unit in y (high byte) and z (low).
void CFuncConveyor::UpdateSpeed(float speed) {
  // Speed 100 gives 1600 sixteenths, so y is 6 and z is 64 (6 * 256 + 64); -100 differs only in x.
  // The cap keeps the cast to int in range for huge speeds. From speed 4096 on, y no longer fits
  // in a byte.
  const float sixteenths = std::fmin(std::fabs(speed) * 16, static_cast<float>(INT32_MAX / 2));
  const int code = std::isnan(sixteenths) ? 0 : static_cast<int>(sixteenths);
  pev->rendercolor.x = speed < 0 ? 1 : 0;
  pev->rendercolor.y = static_cast<float>(code >> 8);
  pev->rendercolor.z = static_cast<float>(code & 0xFF);
}

// Reverses the belt whatever the use type asks. The direction vector stays as it was; the sign of
// the speed alone carries the change to the engine and the clients.
void CFuncConveyor::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  pev->speed = -pev->speed;
  UpdateSpeed(pev->speed);
}

// --- func_illusionary ---------------------------------------------------------------

class CFuncIllusionary : public CBaseToggle {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int ObjectCaps() override { return 0; }
};

LINK_ENTITY_TO_CLASS(func_illusionary, CFuncIllusionary)

void CFuncIllusionary::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "skin")) {
    pev->skin = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseToggle::KeyValue(kvd);
  }
}

void CFuncIllusionary::Spawn() {
  pev->angles = Vector(0, 0, 0);
  // An illusion is not SOLID_BSP, so it has no need of the push movement that the walls use.
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  g_engfuncs.set_model(edict(), STRING(pev->model));
}

// --- func_monsterclip ---------------------------------------------------------------

class CFuncMonsterClip : public CFuncWall {
 public:
  void Spawn() override;
  // Replaces the wall's switching, so a trigger that names the clip cannot change its frame.
  void Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) override {}
};

LINK_ENTITY_TO_CLASS(func_monsterclip, CFuncMonsterClip)

void CFuncMonsterClip::Spawn() {
  CFuncWall::Spawn();
  // A plain assignment, so other effects from the map are dropped as well. With showtriggers set,
  // the brush stays visible for debugging.
  if (g_engfuncs.cvar_float("showtriggers") == 0) pev->effects = EF_NODRAW;
  pev->flags |= FL_MONSTERCLIP;
}

// --- func_rotating ------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_rotating, CFuncRotating)

TYPEDESCRIPTION CFuncRotating::m_SaveData[] = {
    DEFINE_FIELD(CFuncRotating, m_flFanFriction, ftFloat),
    DEFINE_FIELD(CFuncRotating, m_flAttenuation, ftFloat),
    DEFINE_FIELD(CFuncRotating, m_flVolume, ftFloat),
    DEFINE_FIELD(CFuncRotating, m_pitch, ftFloat),
    DEFINE_FIELD(CFuncRotating, m_sounds, ftInteger),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CFuncRotating, m_fCurSpeed, ftFloat),
#endif
};

// Generates Save and Restore from the table above; a new member needs a row there to survive a
// load.
IMPLEMENT_SAVERESTORE(CFuncRotating, CBaseEntity)

void CFuncRotating::KeyValue(KeyValueData *kvd) {
  kvd->fHandled = 1;
  if (FStrEq(kvd->szKeyName, "fanfriction")) {
    // A percentage of full speed per ramp step: 20 becomes 0.2, so a ramp takes about five steps
    // of 0.1 s.
    m_flFanFriction = UTIL_TextToFloat(kvd->szValue) / 100;
  } else if (FStrEq(kvd->szKeyName, "Volume")) {
    // The map's scale runs to 10: 7 becomes 0.7, and 15 is cut to 1. A zero is taken by Spawn as
    // not set and plays at full volume.
    m_flVolume = UTIL_TextToFloat(kvd->szValue) / 10;
    m_flVolume = std::fmax(std::fmin(m_flVolume, 1.0f), 0.0f);
  } else if (FStrEq(kvd->szKeyName, "spawnorigin")) {
    Vector origin;
    UTIL_StringToVector(origin, kvd->szValue);
    // An all-zero value counts as not given and leaves the brush where the map put it.
    if (origin != Vector(0, 0, 0)) pev->origin = origin;
  } else if (FStrEq(kvd->szKeyName, "sounds")) {
    m_sounds = UTIL_TextToInt(kvd->szValue);
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "axes")) {
    UTIL_StringToVector(&pev->movedir.x, kvd->szValue);
#endif
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CFuncRotating::Spawn() {
  m_pitch = kStoppedPitch;
  if (m_flVolume == 0) m_flVolume = 1;

  // The radius flags are tested from small to large, so the smallest wins when several are set.
  m_flAttenuation = kMoverAttenuation;
  if (pev->spawnflags & SF_BRUSH_ROTATE_SMALLRADIUS)
    m_flAttenuation = 2.0f;
  else if (pev->spawnflags & SF_BRUSH_ROTATE_MEDIUMRADIUS)
    m_flAttenuation = 1.25f;
  else if (pev->spawnflags & SF_BRUSH_ROTATE_LARGERADIUS)
    m_flAttenuation = kMoverAttenuation;

  // Called for its side effects too: it fills in a missing friction even when it answers false. A
  // true answer means that the map gave an axis, so the axis flags are passed over.
  if (ReadySpin()) {
  } else if (pev->spawnflags & SF_BRUSH_ROTATE_Z_AXIS) {
    pev->movedir = Vector(0, 0, 1);
  } else if (pev->spawnflags & SF_BRUSH_ROTATE_X_AXIS) {
    pev->movedir = Vector(1, 0, 0);
  } else {
    // The vector scales an angular velocity of pitch, yaw and roll, so y is yaw and the default
    // brush turns about the vertical.
    pev->movedir = Vector(0, 1, 0);
  }
  // Applied after the axis is settled, so it also reverses an axis given by the map.
  if (pev->spawnflags & SF_BRUSH_ROTATE_BACKWARDS) pev->movedir = pev->movedir * -1;

  pev->movetype = MOVETYPE_PUSH;
  if (pev->spawnflags & SF_BRUSH_ROTATE_NOT_SOLID) {
    pev->solid = SOLID_NOT;
    pev->skin = CONTENTS_EMPTY;
  } else {
    pev->solid = SOLID_BSP;
  }
  UTIL_SetOrigin(pev, pev->origin);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  SetUse(&CFuncRotating::RotatingUse);

  // Direction comes from the axis and the backwards flag alone; a negative speed becomes a brush
  // that stands still.
  if (pev->speed <= 0) pev->speed = 0;
  StartOnItsOwn();
  if (pev->spawnflags & SF_BRUSH_HURT) SetTouch(&CFuncRotating::HurtTouch);
  Precache();
}

void CFuncRotating::Precache() {
  // A sound named by the map goes before the numbered ones. Both ways fill noise3, which PlayFan
  // emits, so this has to run before any fan sound is played.
  if (!FStringNull(pev->message) && STRING(pev->message)[0]) {
    g_engfuncs.precache_sound(STRING(pev->message));
    pev->noise3 = pev->message;
  } else {
    pev->noise3 = kFanSoundTable.Precache(m_sounds);
  }
  // Restored while turning: bring the sound back up.
  if (pev->avelocity != Vector(0, 0, 0)) RunFor(static_cast<BASEPTR>(&CFuncRotating::SpinUp), kRotatingStartDelay);
}

namespace {

// The first component that is not zero (x, then y, then z); zero for none:
// the stock brush reads its spin back from its angular velocity.
float FirstNonZero(const Vector &v) {
  // The sign is kept, because SpinDown reads the turning direction from it: (0, -1, 0) gives -1.
  if (v.x != 0) return v.x;
  if (v.y != 0) return v.y;
  return v.z;
}

}  // namespace

VT_REPLACEABLE void CFuncRotating::SpinUp() {
  // Set first as the default; AtFullSpeed replaces both the think and the delay once the ramp is
  // over.
  SetNextThink(kRotatingRampStep);
  pev->avelocity = pev->avelocity + pev->movedir * (pev->speed * m_flFanFriction);
  const Vector full = pev->movedir * pev->speed;
  // Magnitudes make the test work for backwards spins, and unused axes pass as 0 >= 0. With speed
  // 100 and friction 0.3 the steps are 30, 60, 90 and 120; the last passes, and AtFullSpeed trims
  // it to 100.
  if (std::fabs(pev->avelocity.x) >= std::fabs(full.x) && std::fabs(pev->avelocity.y) >= std::fabs(full.y) &&
      std::fabs(pev->avelocity.z) >= std::fabs(full.z)) {
    AtFullSpeed();
  } else {
    RampPitchVol();
  }
}

VT_REPLACEABLE void CFuncRotating::SpinDown() {
  SetNextThink(kRotatingRampStep);
  pev->avelocity = pev->avelocity - pev->movedir * (pev->speed * m_flFanFriction);
  const float d = FirstNonZero(pev->movedir);
  const Vector &av = pev->avelocity;
  // Stopped means that the spin has reached or crossed zero against its direction. From 100 with
  // friction 0.3 it goes 70, 40, 10, -20, and the last is set to zero before the brush can turn
  // backwards. A brush without an axis stops at once.
  const bool stopped = (d > 0 && av.x <= 0 && av.y <= 0 && av.z <= 0) ||
                       (d < 0 && av.x >= 0 && av.y >= 0 && av.z >= 0) || d == 0;
  if (stopped) {
    pev->avelocity = Vector(0, 0, 0);
    PlayFan(0, SND_STOP, static_cast<int>(m_pitch));
    RunFor(static_cast<BASEPTR>(&CFuncRotating::Rotate), kRotatingIdleThink);
  } else {
    RampPitchVol();
  }
}

// Pitch and volume follow the fraction of full speed. A brush with no full
// speed is silent rather than dividing by zero.
void CFuncRotating::RampPitchVol() {
  const float full = std::fabs(FirstNonZero(pev->movedir) * pev->speed);
  const float fraction = full > 0 ? std::fabs(FirstNonZero(pev->avelocity)) / full : 0;
  // At half speed the fraction is 0.5, giving pitch 65 and half the volume. The limit of 2 holds
  // the pitch to 170 when the spin is far above its full speed.
  int pitch = static_cast<int>(30 + 70 * std::fmin(fraction, 2.0f));
  // Exactly normal pitch is left to a fan at full speed; a ramp that lands on 100 uses 99.
  if (pitch == PITCH_NORM) pitch = PITCH_NORM - 1;
  PlayFan(m_flVolume * fraction, SND_CHANGE_VOL | SND_CHANGE_PITCH, pitch);
}

// A use starts a still brush and stops a turning one, at once or, with the
// acceleration flag, through its ramp. The framework's brush reports each
// step in its state, and one still slowing down goes on slowing down.
void CFuncRotating::RotatingUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!TurnedBy(type)) return;
  const bool stopped = Still();
  if (pev->spawnflags & SF_BRUSH_ACCDCC) {
    if (stopped) {
      MarkSpin(SPIN_TURN_ON);
      RunFor(static_cast<BASEPTR>(&CFuncRotating::SpinUp), kRotatingRampStep);
      // Starts the sound almost unheard at the ramp's lowest pitch, so that the later volume and
      // pitch changes have a playing sound to act on.
      PlayFan(0.01f, 0, 30);
    } else {
      MarkSpin(SPIN_TURN_OFF);
      RunFor(static_cast<BASEPTR>(&CFuncRotating::SpinDown), kRotatingRampStep);
    }
    return;
  }
  if (stopped) {
    MarkSpin(SPIN_ON);
    PlayFan(m_flVolume, 0, PITCH_NORM);
    SetSpin(pev->speed);
    RunFor(static_cast<BASEPTR>(&CFuncRotating::Rotate), kRotatingIdleThink);
  } else {
    MarkSpin(SPIN_OFF);
    // Stopping goes through SpinDown even without the acceleration flag. With the default friction
    // of 1, the SpinDown above takes off the whole speed in its first step.
    RunFor(static_cast<BASEPTR>(&CFuncRotating::SpinDown), kRotatingRampStep);
  }
}

// Spun up: the full speed and the fan's full sound, then only the idle think.
void CFuncRotating::AtFullSpeed() {
  MarkSpin(SPIN_ON);
  SetSpin(pev->speed);
  PlayFan(m_flVolume, SND_CHANGE_VOL | SND_CHANGE_PITCH, PITCH_NORM);
  RunFor(static_cast<BASEPTR>(&CFuncRotating::Rotate), kRotatingIdleThink);
}

// What touches a hurting brush takes a tenth of its spin.
void CFuncRotating::HurtTouch(CBaseEntity *other) {
  if (other->pev->takedamage == 0) return;
  // The value is kept in pev->dmg, which Blocked also deals, so the map's own damage lasts only
  // until the first such touch. A spin of 200 deals 20.
  pev->dmg = SpinSpeed() / 10;
  ThrowClear(pev, other, pev->dmg);
}

// Only renews itself: the engine moves a pusher only while it has a think ahead, so without this a
// turning brush would halt when its think ran out.
void CFuncRotating::Rotate() { SetNextThink(kRotatingIdleThink); }

void CFuncRotating::Blocked(CBaseEntity *other) { other->TakeDamage(pev, pev, pev->dmg, DMG_CRUSH); }

// --- func_pendulum ------------------------------------------------------------------

// The framework's saves name the pendulum's thinks SwingThink and StopThink.
#ifdef VT_FRAMEWORK
#define PENDULUM_SWING SwingThink
#define PENDULUM_STOP StopThink
#else
#define PENDULUM_SWING Swing
#define PENDULUM_STOP Stop
#endif

// Swings about m_center, half of m_distance away from m_start. The sign of pev->speed gives the
// present direction, and zero marks a pendulum at rest; m_maxSpeed keeps the map's speed, and
// m_dampSpeed is a limit that shrinks as damping eats it.
class CPendulum : public CBaseEntity {
 public:
  float m_accel;
  float m_distance;
  float m_time;
  float m_damp;
  float m_maxSpeed;
  float m_dampSpeed;
  Vector m_center;
  Vector m_start;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Touch(CBaseEntity *other) override;
  // Moves the clock on while something is in the way, so the next swing step does not count the
  // blocked time as acceleration.
  void Blocked(CBaseEntity *other) override { m_time = gpGlobals->time; }

  VT_EXPORT void PendulumUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
#ifdef VT_FRAMEWORK
  STATE GetState() override { return pev->speed != 0 ? STATE_ON : STATE_OFF; }
#endif
  VT_EXPORT void PENDULUM_SWING();
  VT_EXPORT void PENDULUM_STOP();
  VT_EXPORT void RopeTouch(CBaseEntity *other);
};

LINK_ENTITY_TO_CLASS(func_pendulum, CPendulum)

TYPEDESCRIPTION CPendulum::m_SaveData[] = {
    DEFINE_FIELD(CPendulum, m_accel, ftFloat),       DEFINE_FIELD(CPendulum, m_distance, ftFloat),
    DEFINE_FIELD(CPendulum, m_time, ftTime),         DEFINE_FIELD(CPendulum, m_damp, ftFloat),
    DEFINE_FIELD(CPendulum, m_maxSpeed, ftFloat),    DEFINE_FIELD(CPendulum, m_dampSpeed, ftFloat),
    DEFINE_FIELD(CPendulum, m_center, ftVector),     DEFINE_FIELD(CPendulum, m_start, ftVector),
};

IMPLEMENT_SAVERESTORE(CPendulum, CBaseEntity)

void CPendulum::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "distance")) {
    m_distance = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "damp")) {
    // Given in thousandths: 200 becomes 0.2, the share of the speed limit lost per second.
    m_damp = UTIL_TextToFloat(kvd->szValue) * 0.001f;
    kvd->fHandled = 1;
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "axes")) {
    UTIL_StringToVector(&pev->movedir.x, kvd->szValue);
    kvd->fHandled = 1;
#endif
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CPendulum::Spawn() {
  CBaseToggle::AxisDir(pev);
  pev->solid = (pev->spawnflags & SF_PENDULUM_PASSABLE) ? SOLID_NOT : SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  UTIL_SetOrigin(pev, pev->origin);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  // Without an arc the brush stays inert, with no use handler set, and the division by the
  // distance below is never reached.
  if (m_distance == 0) return;

  if (pev->speed == 0) pev->speed = 100;
  // From v² = 2ad, the rate that would reach full speed over the whole arc: speed 100 and distance
  // 90 give about 55.6. The distance may be negative, which puts the centre on the other side, so
  // its size is used.
  m_accel = pev->speed * pev->speed / (2 * std::fabs(m_distance));
  m_maxSpeed = pev->speed;
  m_start = pev->angles;
  m_center = pev->angles + pev->movedir * (m_distance * 0.5f);

  if (pev->spawnflags & SF_PENDULUM_SWING) {
    SetThink(&CBaseEntity::SUB_CallUseToggle);
    SchedulePendulumStart(this);
  }
  // Cleared only after m_maxSpeed has taken the map's value. PendulumUse reads a nonzero speed as
  // swinging, so the delayed first use would otherwise stop the pendulum.
  pev->speed = 0;
  SetUse(&CPendulum::PendulumUse);
  if (pev->spawnflags & SF_PENDULUM_ROPE) SetTouch(&CPendulum::RopeTouch);
}

// A tenth of a second on the server's time, though a pusher thinks on its own.
VT_REPLACEABLE void SchedulePendulumStart(CBaseEntity *pendulum) { pendulum->pev->nextthink = gpGlobals->time + 0.1f; }

void CPendulum::PendulumUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // Where kPendulumUseKeepsState is false, every use toggles, whatever its type.
  if (kPendulumUseKeepsState && !ShouldToggle(type, pev->speed != 0)) return;
  if (pev->speed != 0) {
    if (pev->spawnflags & SF_PENDULUM_AUTO_RETURN) {
      const float delta = CBaseToggle::AxisDelta(pev->spawnflags, pev->angles, m_start);
      UTIL_SetAvelocity(this, pev->movedir * m_maxSpeed);
      SetNextThink(delta / m_maxSpeed);
      SetThink(&CPendulum::PENDULUM_STOP);
    } else {
      pev->speed = 0;
      SetThink(nullptr);
      UTIL_SetAvelocity(this, Vector(0, 0, 0));
    }
    return;
  }
  SetNextThink(0.1f);
  // Without a fresh time the first swing step would count all the time since the last swing.
  m_time = gpGlobals->time;
  SetThink(&CPendulum::PENDULUM_SWING);
  // Each start gets the full speed limit back, however far damping had lowered it before.
  m_dampSpeed = m_maxSpeed;
}

void CPendulum::PENDULUM_STOP() {
  // Puts the brush exactly on its start, since a timed turn may end slightly off it.
  UTIL_SetAngles(this, m_start);
  pev->speed = 0;
  SetThink(nullptr);
  UTIL_SetAvelocity(this, Vector(0, 0, 0));
}

void CPendulum::PENDULUM_SWING() {
  const float delta = CBaseToggle::AxisDelta(pev->spawnflags, pev->angles, m_center);
  const float dt = gpGlobals->time - m_time;
  m_time = gpGlobals->time;
  // Past the centre the speed is pulled down, short of it pushed up, so the brush keeps turning
  // back toward the middle. At 55.6 a step of 0.1 s changes the speed by about 5.6.
  if (delta > 0 && m_accel > 0)
    pev->speed -= m_accel * dt;
  else
    pev->speed += m_accel * dt;
  pev->speed = std::fmax(std::fmin(pev->speed, m_maxSpeed), -m_maxSpeed);
  UTIL_SetAvelocity(this, pev->movedir * pev->speed);
  SetNextThink(0.1f);

  if (m_damp == 0) return;
  // The loss is a share of what is left: with damp 0.2, a limit of 100 falls to 98 after 0.1 s.
  // Such a decay only creeps toward zero, hence the fixed rest speed below.
  m_dampSpeed -= m_damp * m_dampSpeed * dt;
  if (m_dampSpeed < kPendulumRestSpeed) {
    UTIL_SetAngles(this, m_center);
    pev->speed = 0;
    if (kPendulumReportsRest) ALERT(at_console, "**CANCELLING pendulum think!\n");
    SetThink(nullptr);
    UTIL_SetAvelocity(this, Vector(0, 0, 0));
  } else {
    // The brush's velocity was set above, so the lowered limit takes effect at the next step.
    pev->speed = std::fmax(std::fmin(pev->speed, m_dampSpeed), -m_dampSpeed);
  }
}

void CPendulum::Touch(CBaseEntity *other) {
  if (pev->dmg <= 0 || other->pev->takedamage == 0) return;
  // The speed is negative on the way back, hence the absolute value. Damage 20 at speed 50 deals
  // 10, so a hit near a turning point, where the swing is slow, does little.
  ThrowClear(pev, other, std::fabs(pev->dmg * pev->speed * 0.01f));
}

void CPendulum::RopeTouch(CBaseEntity *other) {
  if (!other->IsPlayer()) {
    ALERT(at_console, "Not a client\n");
    return;
  }
  if (other->edict() != pev->enemy) {
    pev->enemy = other->edict();
    other->pev->velocity = Vector(0, 0, 0);
    other->pev->movetype = MOVETYPE_NONE;
  }
}

#undef PENDULUM_SWING
#undef PENDULUM_STOP
