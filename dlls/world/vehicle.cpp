// The driveable vehicle and its controls. The vehicle finds its place on a
// track once, then drives freely: it feels the ground and its surroundings
// with probes around its body every frame.
#include "vehicle.h"

#include <cmath>
#include <cstdlib>

#include "library_data.h"
#include "movers.h"
#include "player.h"
#include "sentences.h"
#include "trains.h"
#include "util.h"

namespace {

constexpr float kDefaultVehicleSpeed = 165;
constexpr int kDefaultVehicleSound = 3;
constexpr int kDefaultAccelLevel = 5;
constexpr float kFirstVehicleThink = 0.1f;
constexpr float kVehicleStep = 0.1f;
constexpr float kDriverHeadroom = 72;  // the driver stands on it
constexpr float kProbeHeight = 16;
constexpr float kProbeReach = 16;
constexpr float kGroundReach = 48;

constexpr int kMaxTurnSteps = 8;
constexpr float kSteerInterval = 0.05f;
constexpr float kSteerHold = 0.075f;
constexpr float kSteerDecayInterval = 0.1f;
constexpr float kThrottleHold = 0.25f;
constexpr float kCoastInterval = 0.1f;
constexpr float kCoastStep = 20;
constexpr float kMaxSteerRate = 10;  // degrees of difference turned per frame at most

constexpr float kBrakeSilenceSpeed = 145;
// Throttle holds the speed between these shares of m_speed: with a top speed of 200, from -70 to
// 200.
constexpr double kMinRatio = -0.35;
constexpr double kMaxRatio = 1;

constexpr float kFirstFallBoost = 1.5f;
constexpr float kFallGain = -35;
constexpr float kMaxFall = -400;

constexpr float kBlockedLift = 300;
constexpr float kBlockedSlowdown = 0.85f;
constexpr float kCrushDamage = 150;

constexpr int kSteerUp = 20;
constexpr int kSteerDown = 30;
constexpr int kUpdateEventFlags = 8;
constexpr int kStopEventFlags = 10;

const char *const kVehicleSounds[] = {"plats/vehicle1.wav", "plats/vehicle2.wav", "plats/vehicle3.wav",
                                      "plats/vehicle4.wav", "plats/vehicle6.wav", "plats/vehicle7.wav"};
const char *const kVehicleBrake = "plats/vehicle_brake1.wav";
const char *const kVehicleStart = "plats/vehicle_start1.wav";

// The throttle's step of the speed ratio, by the speed it starts from:
// level x a + b.
struct AccelStep {
  float below;
  double a;
  double b;
};
// Rows rise by speed and the first whose `below` exceeds the speed is taken, so keep them sorted.
// A reversing vehicle uses the first row; one at rest fails 0 < 0 and uses the second.
const AccelStep kAccelSteps[] = {
    {0, 0.0005, 0.005},
    {10, 0.0006, 0.002142857142857143},
    {20, 0.0007, 0.003333333333333334},
    {30, 0.0007, 0.004166666666666667},
    {45, 0.0007, 0.004},
    {60, 0.0008, 0.0038},
    {80, 0.0008, 0.0045},
    {100, 0.0009, 0.00425},
    {150, 0.0008, 0.002666666666666667},
    {225, 0.0007, 0.002285714285714286},
    {300, 0.0006, 0.001875},
    {400, 0.0005, 0.001444444444444444},
    {550, 0.0005, 0.0012},
    {800, 0.0005, 0.000916666666666666},
};

// The brake's step, by the ratio it starts from: above `above` the ratio
// drops by `step`.
struct BrakeStep {
  double above;
  double step;
};
// Rows fall by ratio and the first that the ratio exceeds wins; at -0.3 and lower none matches and
// kBrakeBeyond is used. At a standstill, ratio 0, the row for -0.05 applies and takes off 0.0075,
// which starts the vehicle backwards.
const BrakeStep kBrakeSteps[] = {
    {0, 0.0125}, {-0.05, 0.0075}, {-0.1, 0.01}, {-0.15, 0.0125}, {-0.22, 0.01375}, {-0.3, 0.0175},
};
constexpr double kBrakeBeyond = 0.0125;

int TowardZero(int value) { return value > 0 ? value - 1 : value < 0 ? value + 1 : 0; }

float Clamp(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

bool Hit(const Vector &from, const Vector &to, IGNORE_MONSTERS monsters, edict_t *self, TraceResult *tr) {
  UTIL_TraceLine(from, to, monsters, dont_ignore_glass, self, tr);
  return tr->fraction != 1.0f;
}

}  // namespace

int VehicleClass() { return g_LibraryData.vehicle_class ? g_LibraryData.vehicle_class : CLASS_VEHICLE; }

LINK_ENTITY_TO_CLASS(func_vehicle, CFuncVehicle)

TYPEDESCRIPTION CFuncVehicle::m_SaveData[] = {
    DEFINE_FIELD(CFuncVehicle, m_ppath, ftHandle),
    DEFINE_FIELD(CFuncVehicle, m_length, ftFloat),
    DEFINE_FIELD(CFuncVehicle, m_height, ftFloat),
    DEFINE_FIELD(CFuncVehicle, m_speed, ftFloat),
    DEFINE_FIELD(CFuncVehicle, m_dir, ftFloat),
    DEFINE_FIELD(CFuncVehicle, m_startSpeed, ftFloat),
    DEFINE_FIELD(CFuncVehicle, m_controlMins, ftVector),
    DEFINE_FIELD(CFuncVehicle, m_controlMaxs, ftVector),
    DEFINE_FIELD(CFuncVehicle, m_sounds, ftInteger),
    DEFINE_FIELD(CFuncVehicle, m_flVolume, ftFloat),
    DEFINE_FIELD(CFuncVehicle, m_flBank, ftFloat),
    DEFINE_FIELD(CFuncVehicle, m_oldSpeed, ftFloat),
};

IMPLEMENT_SAVERESTORE(CFuncVehicle, CBaseEntity)

CFuncVehicle *CFuncVehicle::Instance(edict_t *e) {
  if (e && FClassnameIs(VARS(e), "func_vehicle")) return static_cast<CFuncVehicle *>(ObjectOf(e));
  return nullptr;
}

CBasePlayer *CFuncVehicle::Driver() {
  CBaseEntity *driver = m_driver;
  if (!driver || !driver->IsPlayer()) return nullptr;
  CBasePlayer *player = static_cast<CBasePlayer *>(driver);
  return (player->m_afPhysicsFlags & PFLAG_ONTRAIN) ? player : nullptr;
}

void CFuncVehicle::KeyValue(KeyValueData *kvd) {
  struct FloatKey {
    const char *key;
    float CFuncVehicle::*field;
  };
  static const FloatKey kFloats[] = {{"length", &CFuncVehicle::m_length},
                                     {"width", &CFuncVehicle::m_vehicleWidth},
                                     {"height", &CFuncVehicle::m_height},
                                     {"startspeed", &CFuncVehicle::m_startSpeed},
                                     {"bank", &CFuncVehicle::m_flBank}};
  kvd->fHandled = 1;
  for (const FloatKey &f : kFloats) {
    if (FStrEq(kvd->szKeyName, f.key)) {
      this->*f.field = UTIL_TextToFloat(kvd->szValue);
      return;
    }
  }
  if (FStrEq(kvd->szKeyName, "sounds")) {
    m_sounds = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "volume")) {
    // The key counts in tenths: 10 becomes 1.0. Zero counts as unset, and Precache turns it into
    // full volume.
    m_flVolume = static_cast<float>(UTIL_TextToInt(kvd->szValue)) * 0.1f;
  } else if (FStrEq(kvd->szKeyName, "acceleration")) {
    const int level = UTIL_TextToInt(kvd->szValue);
    m_accelLevel = level < 1 ? 1 : level > 10 ? 10 : level;
  } else {
    kvd->fHandled = 0;
    CBaseEntity::KeyValue(kvd);
  }
}

void CFuncVehicle::Spawn() {
  // The map's speed is the top speed. It moves to m_speed, and pev->speed is zeroed below to serve
  // as the current, signed speed from then on.
  m_speed = pev->speed != 0 ? pev->speed : kDefaultVehicleSpeed;
  if (m_sounds == 0) m_sounds = kDefaultVehicleSound;
  ALERT(at_console, "M_speed = %f\n", m_speed);
  pev->speed = 0;
  pev->velocity = Vector(0, 0, 0);
  pev->avelocity = Vector(0, 0, 0);
  pev->impulse = UTIL_WholeNumber(m_speed);
  // A map's own acceleration stands; the rest start at the middle level.
  if (m_accelLevel == 0) m_accelLevel = kDefaultAccelLevel;
  m_dir = 1;
  m_turnHoldStart = -1;
  if (FStringNull(pev->target)) ALERT(at_console, "Vehicle with no target\n");

  pev->solid = (pev->spawnflags & SF_VEHICLE_PASSABLE) ? SOLID_NOT : SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  UTIL_SetOrigin(pev, pev->origin);

  pev->oldorigin = pev->origin;
  m_controlMins = pev->mins;
  m_controlMaxs = pev->maxs;
  m_controlMaxs.z += kDriverHeadroom;

  pev->flags &= ~FL_ALWAYSTHINK;
  // A MOVETYPE_PUSH entity thinks by its own ltime, not by the level's time. The delay lets the
  // track's entities spawn before Find looks them up by name.
  pev->nextthink = pev->ltime + kFirstVehicleThink;
  SetThink(&CFuncVehicle::Find);
  Precache();
}

void CFuncVehicle::Precache() {
  if (m_flVolume == 0) m_flVolume = 1;
  if (m_sounds >= 1 && m_sounds <= static_cast<int>(ARRAYSIZE(kVehicleSounds))) {
    const char *sample = kVehicleSounds[m_sounds - 1];
    g_engfuncs.precache_sound(sample);
    pev->noise = MAKE_STRING(sample);
  }
  g_engfuncs.precache_sound(kVehicleBrake);
  g_engfuncs.precache_sound(kVehicleStart);
  m_usVehicleEvent = g_engfuncs.precache_event(1, "events/vehicle.sc");
}

// Puts the vehicle back at pev->oldorigin, where Spawn first set it, and starts over from Find, so
// it is placed on its track again. The driver's handle is dropped too.
void CFuncVehicle::Restart() {
  ALERT(at_console, "M_speed = %f\n", m_speed);
  pev->speed = 0;
  pev->velocity = Vector(0, 0, 0);
  pev->avelocity = Vector(0, 0, 0);
  pev->impulse = UTIL_WholeNumber(m_speed);
  m_turnHoldStart = -1;
  m_nextSoundUpdate = -1;
  m_dir = 1;
  m_driver = nullptr;
  if (FStringNull(pev->target)) ALERT(at_console, "Vehicle with no target\n");
  UTIL_SetOrigin(pev, pev->oldorigin);
  if (!FStringNull(pev->noise)) EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
  pev->flags &= ~FL_ALWAYSTHINK;
  pev->nextthink = pev->ltime + kFirstVehicleThink;
  SetThink(&CFuncVehicle::Find);
}

void CFuncVehicle::SetControls(entvars_t *pevControls) {
  ControlsBox(pev, pevControls, &m_controlMins, &m_controlMaxs);
}

int CFuncVehicle::OnControls(entvars_t *pevTest) {
  if (pev->spawnflags & SF_VEHICLE_NOCONTROL) return 0;
  return InControlsBox(pev, pevTest, m_controlMins, m_controlMaxs);
}

void CFuncVehicle::Find() {
  // Either return here leaves no new think scheduled, so a vehicle whose target is missing, or
  // that cannot be placed on the track, stays put until something else starts it.
  if (FNullEnt(g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(pev->target)))) return;
  m_ppath = PlaceAtTrackStart(this, m_length, m_height, (pev->spawnflags & SF_VEHICLE_NOPITCH) != 0);
  if (!m_ppath) return;
  pev->flags &= ~FL_ALWAYSTHINK;
  pev->nextthink = pev->ltime + kFirstVehicleThink;
  SetThink(&CFuncVehicle::Next);
  pev->speed = m_startSpeed;
  UpdateSound();
}

void CFuncVehicle::NearestPath() {
  CPathTrack *node = NearestTrackNode(this);
  if (!node) {
    SetThink(nullptr);
    return;
  }
  m_ppath = node;
  if (pev->speed != 0) {
    pev->flags &= ~FL_ALWAYSTHINK;
    pev->nextthink = pev->ltime + kFirstVehicleThink;
    SetThink(&CFuncVehicle::Next);
  }
}

void CFuncVehicle::OverrideReset() {
  pev->flags &= ~FL_ALWAYSTHINK;
  pev->nextthink = pev->ltime + kFirstVehicleThink;
  SetThink(&CFuncVehicle::NearestPath);
}

// --- sound --------------------------------------------------------------------------------

int CFuncVehicle::EnginePitch() const {
  // Whole-number arithmetic: at 165 the pitch is 60 + 23100 / 1500 = 75, and at 1500 it reaches
  // the cap of 200. The speed's sign is dropped, so reversing sounds like going ahead.
  const int pitch = 60 + (std::abs(UTIL_WholeNumber(pev->speed)) * 140) / 1500;
  return pitch > 200 ? 200 : pitch;
}

void CFuncVehicle::PlayVehicleEvent(int stop, int flags) {
  // Three numbers share one event argument: the sound in bits 12 to 14, a tenth of the pitch in
  // bits 6 to 11, the volume times 40 in bits 0 to 5. Sound 3, pitch 75 and volume 1 give 12288 +
  // 448 + 40 = 12776.
  const int packed = ((m_sounds & 7) << 12) | (((EnginePitch() / 10) & 0x3F) << 6) |
                     (UTIL_WholeNumber(m_flVolume * 40) & 0x3F);
  const float zero[3] = {0, 0, 0};
  g_engfuncs.playback_event(flags, edict(), m_usVehicleEvent, 0, zero, zero, 0, 0, packed, 0, stop, 0);
}

void CFuncVehicle::UpdateSound() {
  if (FStringNull(pev->noise)) return;
  // The first call starts the sample itself; while m_soundActive is set, later calls send an event
  // with the new pitch instead. StopSound clears the mark, so the next call starts afresh.
  if (m_soundActive) {
    PlayVehicleEvent(0, kUpdateEventFlags);
    return;
  }
  if (m_sounds < 5) EMIT_SOUND_DYN(edict(), CHAN_ITEM, kVehicleBrake, m_flVolume, kMoverAttenuation, 0, PITCH_NORM);
  EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(pev->noise), m_flVolume, kMoverAttenuation, 0, EnginePitch());
  m_soundActive = 1;
}

void CFuncVehicle::StopSound() {
  if (m_soundActive && !FStringNull(pev->noise)) PlayVehicleEvent(1, kStopEventFlags);
  m_soundActive = 0;
}

// --- driving input ------------------------------------------------------------------------

void CFuncVehicle::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (type == USE_SET) {
    // One value carries both controls: 10 and above is a steering code, anything lower, negatives
    // included, is the throttle.
    if (value >= 10)
      Steer(value);
    else
      Throttle(value);
    return;
  }
  const int moving = pev->speed != 0;
  if (!ShouldToggle(type, moving)) return;
  if (!moving) {
    pev->speed = m_speed * m_dir;
    Next();
    return;
  }
  pev->speed = 0;
  pev->velocity = Vector(0, 0, 0);
  pev->avelocity = Vector(0, 0, 0);
  StopSound();
  SetThink(nullptr);
}

void CFuncVehicle::Steer(float value) {
  const float now = gpGlobals->time;
  if (now < m_nextSteerTime) return;
  const int key = UTIL_WholeNumber(value);
  if (key == kSteerUp || key == kSteerDown) {
    m_turnSteps += key == kSteerUp ? 1 : -1;
    if (m_turnSteps > kMaxTurnSteps) m_turnSteps = kMaxTurnSteps;
    if (m_turnSteps < -kMaxTurnSteps) m_turnSteps = -kMaxTurnSteps;
    // The hold outlasts the steering interval, 0.075 against 0.05 seconds, so a key held down
    // renews it before Next starts taking steps back.
    m_steerDecayTime = now + kSteerHold;
  }
  m_nextSteerTime = now + kSteerInterval;
}

void CFuncVehicle::Throttle(float value) {
  // Clearing the active sound makes the next UpdateSound take its starting branch, which plays the
  // brake sample for sounds 1 to 4.
  if (value < 0 && pev->speed > kBrakeSilenceSpeed) StopSound();
  double ratio = pev->speed / m_speed;
  if (value > 0) {
    // From the last row's speed on it gains no more.
    for (const AccelStep &step : kAccelSteps) {
      if (pev->speed < step.below) {
        // At level 5 from rest: 5 x 0.0006 + 0.002142857 = 0.005142857, or about 1 unit a second
        // for a top speed of 200.
        ratio += m_accelLevel * step.a + step.b;
        break;
      }
    }
  } else if (value < 0) {
    double step = kBrakeBeyond;
    for (const BrakeStep &s : kBrakeSteps) {
      if (ratio > s.above) {
        step = s.step;
        break;
      }
    }
    ratio -= step;
  } else {
    ratio = 0;
  }
  if (ratio < kMinRatio) ratio = kMinRatio;
  if (ratio > kMaxRatio) ratio = kMaxRatio;
  pev->speed = static_cast<float>(m_speed * ratio);
  Next();
  // Set after Next, whose coasting check therefore still sees the hold from the previous throttle
  // input. For the next 0.25 seconds Next takes nothing off the speed by coasting.
  m_accelDecayTime = gpGlobals->time + kThrottleHold;
}

// --- driving ------------------------------------------------------------------------------

// The model's front lies along -forward.
void CFuncVehicle::PlaceProbes() {
  // This fills gpGlobals->forward, right and up, which CheckTurning, CollisionDetection,
  // SteerAlongGround and Fall read without setting them, so the probes have to be placed first in
  // Next.
  UTIL_MakeVectors(pev->angles);
  const Vector front = gpGlobals->forward * (-m_length * 0.5f);
  // This points along -right, hence the subtraction for the front right corner. The back names are
  // mirrored: m_probeBackLeft lies on the same side as m_probeFrontRight. At zero angles with
  // length 100 and width 60, they are at x -50 and 50, both at y -30 from the origin.
  const Vector side = gpGlobals->right * (-m_vehicleWidth * 0.5f);
  const Vector up = gpGlobals->up * kProbeHeight;
  const Vector o = pev->origin;
  m_probeFrontRight = o + front - side + up;
  m_probeFront = o + front + up;
  m_probeFrontLeft = o + front + side + up;
  m_probeBackLeft = o - front - side + up;
  m_probeBack = o - front + up;
  m_probeBackRight = o - front + side + up;
}

void CFuncVehicle::Next() {
  const float now = gpGlobals->time;
  PlaceProbes();
  // Zero stands for no ground found. The downward trace or CollisionDetection may fill it in, and
  // what stands there afterwards picks SteerAlongGround or Fall.
  m_groundNormal = Vector(0, 0, 0);
  CheckTurning();
  if (now > m_steerDecayTime) {
    m_steerDecayTime = now + kSteerDecayInterval;
    m_turnSteps = TowardZero(m_turnSteps);
  }
  if (now > m_accelDecayTime) {
    m_accelDecayTime = now + kCoastInterval;
    // Coasting takes off 20 units at a time and stops at zero: 15 becomes 0, not -5, and -15
    // becomes 0 likewise.
    pev->speed = pev->speed > 0 ? std::fmax(0.0f, pev->speed - kCoastStep) : std::fmin(0.0f, pev->speed + kCoastStep);
  }

  if (pev->speed == 0) {
    m_turnSteps = 0;
    pev->avelocity = Vector(0, 0, 0);
    pev->velocity = Vector(0, 0, 0);
  } else {
    TraceResult tr;
    // The trace goes straight down in the world, not along the vehicle's own up. When it hits
    // nothing solid, water counts as level ground.
    UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, m_height + kGroundReach), ignore_monsters,
                   dont_ignore_glass, edict(), &tr);
    if (tr.fraction != 1.0f)
      m_groundNormal = tr.plane_normal;
    else if (tr.in_water)
      m_groundNormal = Vector(0, 0, 1);
    // Comes after the ground trace because a wall or slope must override the normal found there.
    // It may also flip the sign of the speed, which the velocity below then uses.
    CollisionDetection();

    float fall = 0;
    if (m_groundNormal != Vector(0, 0, 0))
      SteerAlongGround();
    else
      Fall(&fall);

    if (now > m_nextSoundUpdate) {
      UpdateSound();
      m_nextSoundUpdate = now + 1;
    }
    if (m_groundNormal != Vector(0, 0, 0)) {
      const Vector dir = m_travelDir == Vector(0, 0, 0) ? Vector(0, 0, 1) : m_travelDir.Normalize();
      pev->velocity = dir * pev->speed;
    } else {
      pev->velocity.z += fall;
    }
  }
  SetThink(&CFuncVehicle::Next);
  // With this flag the engine calls the think each frame, whatever nextthink says. nextthink is
  // still kept ahead of ltime, since a pusher moves only up to that time.
  pev->flags |= FL_ALWAYSTHINK;
  pev->nextthink = pev->ltime + kVehicleStep;
}

// Tilts to the ground and turns by the steering, at most ten degrees of
// difference a frame.
void CFuncVehicle::SteerAlongGround() {
  const Vector n = m_groundNormal;
  // Crossing twice with the normal gives -forward laid flat on the ground's plane. For level
  // ground and forward (1, 0, 0) the inner cross product is (0, 1, 0) and the result (-1, 0, 0),
  // the way the front faces.
  m_travelDir = CrossProduct(n, CrossProduct(n, gpGlobals->forward));
  Vector target = UTIL_VecToAngles(m_travelDir);
  // The front lies opposite to forward, so the yaw of the travel direction is half a turn from
  // that of pev->angles. With a yaw of 0 and 3 steps, 180 + 180 + 3 is 363, the same as 3.
  target.y += 180 + static_cast<float>(m_turnSteps);
  Vector current = pev->angles;
  FixupAngles(target);
  FixupAngles(current);
  const float dx = Clamp(UTIL_AngleDistance(target.x, current.x), -kMaxSteerRate, kMaxSteerRate);
  const float dy = Clamp(UTIL_AngleDistance(target.y, current.y), -kMaxSteerRate, kMaxSteerRate);
  // Ten times the difference closes it in a tenth of a second if the rate lasts: 3 degrees give 30
  // a second, and the limit of 10 gives 100.
  pev->avelocity.y = static_cast<float>(UTIL_WholeNumber(dy * 10));
  pev->avelocity.x = static_cast<float>(UTIL_WholeNumber(dx * 10));
  m_airborneSince = -1;
}

// Off the ground: a jump off a ledge throws it ahead once, then it falls ever
// faster, up to a limit.
void CFuncVehicle::Fall(float *fall) {
  const float now = gpGlobals->time;
  // SteerAlongGround writes -1 whenever it runs, so this branch marks the first frame off the
  // ground. After two seconds aloft the other one gives -70, and the -400 limit is met after about
  // 11.4 seconds.
  if (m_airborneSince == -1) {
    m_airborneSince = now;
    pev->velocity = pev->velocity * kFirstFallBoost;
    *fall = 0;
  } else {
    *fall = std::fmax(kMaxFall, (now - m_airborneSince) * kFallGain);
  }
  m_travelDir = gpGlobals->forward * -1.0f;
}

// A wall at the side the steering turns to throws the wheel back; hard
// steering caps the speed.
void CFuncVehicle::CheckTurning() {
  const Vector right = gpGlobals->right * kProbeReach;
  TraceResult tr;
  // The corner tested is at the leading end, on the -right side for negative steps and the +right
  // side for positive ones. A hit swaps the steps for a single one the other way.
  if (pev->speed != 0 && m_turnSteps < 0) {
    const Vector from = pev->speed > 0 ? m_probeFrontLeft : m_probeBackRight;
    if (Hit(from, from - right, ignore_monsters, edict(), &tr)) m_turnSteps = 1;
  } else if (pev->speed != 0 && m_turnSteps > 0) {
    const Vector from = pev->speed > 0 ? m_probeFrontRight : m_probeBackLeft;
    if (Hit(from, from + right, ignore_monsters, edict(), &tr)) m_turnSteps = -1;
  }
  if (pev->speed <= 0) return;

  const int steps = std::abs(m_turnSteps);
  float cap = m_speed;
  // With a top speed of 200, three or four steps cap the speed at 180; at 195 one call takes off
  // 20 and leaves 175. Five or more steps have no lower cap on the first call, which only notes
  // the time, and 196 after that.
  if (steps < 5) {
    m_turnHoldStart = -1;
    if (steps >= 3) cap = m_speed * 0.9f;
  } else if (m_turnHoldStart == -1) {
    m_turnHoldStart = gpGlobals->time;
  } else {
    cap = m_speed * 0.98f;
  }
  if (pev->speed > cap) pev->speed -= m_speed * 0.1f;
}

// Walls ahead (behind, reversing): a glancing one is slid along, a steep one
// throws the vehicle back, a slope is climbed.
void CFuncVehicle::CollisionDetection() {
  if (pev->speed == 0) return;
  const bool reversing = pev->speed < 0;
  const Vector reach = gpGlobals->forward * kProbeReach;
  struct Probe {
    const Vector *from;
    IGNORE_MONSTERS monsters;
  };
  const Probe back[] = {{&m_probeBackLeft, ignore_monsters},
                        {&m_probeBackRight, ignore_monsters},
                        {&m_probeBack, ignore_monsters}};
  // The order matters, since the loop stops at the first hit and only that trace is acted on. Of
  // the six probes, the front right one alone also stops at monsters.
  const Probe front[] = {{&m_probeFrontRight, dont_ignore_monsters},
                         {&m_probeFrontLeft, ignore_monsters},
                         {&m_probeFront, ignore_monsters}};
  const Probe *probes = reversing ? back : front;
  TraceResult tr;
  int hit = -1;
  for (int i = 0; i < 3 && hit < 0; ++i) {
    const Vector from = *probes[i].from;
    if (Hit(from, reversing ? from + reach : from - reach, probes[i].monsters, edict(), &tr)) hit = i;
  }
  if (hit < 0) return;

  const Vector n = tr.plane_normal;
  // Straight into a wall this is -1 going ahead and 1 reversing; a wall met sideways is near 0.
  // The limit of 0.7 lies at about 45 degrees.
  const float d = -DotProduct(n, gpGlobals->forward);
  if (((reversing && d < 0.7f) || (!reversing && d > -0.7f)) && n.z < 0.1f) {
    // Standing in for the ground, the wall's normal makes SteerAlongGround turn the travel
    // direction along the wall's face. Each such call also costs 1 percent of the speed.
    m_groundNormal = Vector(n.x, n.y, 0);
    pev->speed *= 0.99f;
  } else if (n.z < 0.65f || tr.start_solid) {
    // What was not slid along ends here if it is steeper than about 49 degrees from level, or if
    // the probe began inside something solid. Next then drives the other way along the same
    // ground.
    pev->speed = -pev->speed;
  } else {
    m_groundNormal = n;
  }
  if (reversing && hit == 0) {
    CBaseEntity *other = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
    if (other && other->Classify() == VehicleClass()) ALERT(at_console, "I hit another vehicle\n");
  }
}

void CFuncVehicle::Blocked(CBaseEntity *other) {
  entvars_t *blocker = other->pev;
  if ((blocker->flags & FL_ONGROUND) && blocker->groundentity && VARS(blocker->groundentity) == pev) {
    blocker->velocity = pev->velocity;
    return;
  }
  const Vector away = blocker->origin - pev->origin;
  // The push points from the vehicle's origin to the blocker's; if both coincide there is no
  // direction to normalize, so it goes straight up.
  blocker->velocity = (away == Vector(0, 0, 0) ? Vector(0, 0, 1) : away.Normalize()) * pev->dmg;
  blocker->velocity.z += kBlockedLift;
  pev->velocity = pev->velocity * kBlockedSlowdown;
  ALERT(at_aiconsole, "TRAIN(%s): Blocked by %s (dmg:%.2f)\n", STRING(pev->targetname), STRING(blocker->classname),
        pev->dmg);

  // Only what it runs into from outside its own footprint is crushed.
  UTIL_MakeVectors(pev->angles);
  const Vector front = gpGlobals->forward * (-m_length * 0.5f);
  const Vector side = gpGlobals->right * (-m_vehicleWidth * 0.5f);
  const Vector a = pev->origin + front - side;
  const Vector b = pev->origin - front + side;
  const float height = 2.0f * static_cast<float>(std::abs(UTIL_WholeNumber(pev->mins.z - pev->maxs.z)));
  const Vector lo(std::fmin(a.x, b.x), std::fmin(a.y, b.y), pev->origin.z);
  const Vector hi(std::fmax(a.x, b.x), std::fmax(a.y, b.y), pev->origin.z + height);
  const Vector &at = blocker->origin;
  const bool outside = at.x < lo.x || at.x > hi.x || at.y < lo.y || at.y > hi.y || at.z < lo.z || at.z > hi.z;
  if (outside) other->TakeDamage(pev, pev, kCrushDamage, DMG_CRUSH);
}

// --- func_vehiclecontrols ------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_vehiclecontrols, CFuncVehicleControls)

void CFuncVehicleControls::Spawn() {
  SpawnControlsBrush(this);
  SetThink(&CFuncVehicleControls::Find);
}

void CFuncVehicleControls::Find() {
  CFuncVehicle *vehicle = CFuncVehicle::Instance(FindNamedOfClass(pev->target, "func_vehicle"));
  if (!vehicle) {
    ALERT(at_console, "No vehicle %s\n", STRING(pev->target));
    return;
  }
  // The box has to be handed over before the removal below, since it is taken from this brush's
  // own pev.
  vehicle->SetControls(pev);
  UTIL_Remove(this);
}
