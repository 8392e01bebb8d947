// Lifts and turning lifts with the trigger volume a rider steps into.
#include <cstdlib>

#include "movers.h"
#include "plats.h"
#include "util.h"

namespace {

// Moves a lift between its map position, which is the top, and a lower one, and optionally turns
// it on the way. A use or a player in the trigger volume leads to GoUp or GoDown, which start the
// sound and the move; the move's end leads to HitTop or HitBottom. m_toggle_state links these
// steps, and Use, Touch and Blocked decide by it. A lift that is not a toggle lift also arms its
// own descent at the top. CFuncPlatRot wraps the same four steps and adds the turn.
const char *const kPlatMoveSounds[] = {
    "plats/bigmove1.wav",     "plats/bigmove2.wav",     "plats/elevmove1.wav",   "plats/elevmove2.wav",
    "plats/elevmove3.wav",    "plats/freightmove1.wav", "plats/freightmove2.wav", "plats/heavymove1.wav",
    "plats/rackmove1.wav",    "plats/railmove1.wav",    "plats/squeekmove1.wav", "plats/talkmove1.wav",
    "plats/talkmove2.wav",
};
const char *const kPlatStopSounds[] = {
    "plats/bigstop1.wav",  "plats/bigstop2.wav",   "plats/freightstop1.wav", "plats/heavystop2.wav",
    "plats/rackstop1.wav", "plats/railstop1.wav", "plats/squeekstop1.wav",  "plats/talkstop1.wav",
};
const CNumberedSounds kPlatMoveTable{1, kPlatMoveSounds, ARRAYSIZE(kPlatMoveSounds), kNullSound};
const CNumberedSounds kPlatStopTable{1, kPlatStopSounds, ARRAYSIZE(kPlatStopSounds), kNullSound};

constexpr float kDefaultPlatSpeed = 150;
constexpr float kDefaultPlatVolume = 0.85f;
constexpr float kPlatReturnDelay = 3;
constexpr float kTriggerInset = 25;
constexpr float kNarrowPlat = 50;  // narrower lifts get a trigger one unit thick on their centre line

}  // namespace

// --- CBasePlatTrain -----------------------------------------------------------------

TYPEDESCRIPTION CBasePlatTrain::m_SaveData[] = {
    DEFINE_FIELD(CBasePlatTrain, m_bMoveSnd, ftCharacter),
    DEFINE_FIELD(CBasePlatTrain, m_bStopSnd, ftCharacter),
    DEFINE_FIELD(CBasePlatTrain, m_volume, ftFloat),
};

IMPLEMENT_SAVERESTORE(CBasePlatTrain, CBaseToggle)

void CBasePlatTrain::KeyValue(KeyValueData *kvd) {
  struct FloatField {
    const char *key;
    float *value;
  };
  // The table points into this object, so it is built anew on each call and must not be made
  // static. The "rotation" key lands in m_vecFinalAngle.x, where SetupRotation reads it as the
  // whole turn in degrees.
  const FloatField floats[] = {
      {"lip", &m_flLip},
      {"wait", &m_flWait},
      {"height", &m_flHeight},
      {"rotation", &m_vecFinalAngle.x},
      {"volume", &m_volume},
  };
  for (const FloatField &field : floats) {
    if (FStrEq(kvd->szKeyName, field.key)) {
      *field.value = UTIL_TextToFloat(kvd->szValue);
      kvd->fHandled = 1;
      return;
    }
  }
  if (FStrEq(kvd->szKeyName, "movesnd")) {
    m_bMoveSnd = static_cast<uint8_t>(UTIL_TextToInt(kvd->szValue));
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "stopsnd")) {
    m_bStopSnd = static_cast<uint8_t>(UTIL_TextToInt(kvd->szValue));
    kvd->fHandled = 1;
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "custommovesnd")) {
    pev->noise = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "customstopsnd")) {
    pev->noise1 = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
#endif
  } else {
    CBaseToggle::KeyValue(kvd);
  }
}

// The chosen names end up in noise and noise1, which the moving and arrival code reads; a null
// string there means no sound is played.
void CBasePlatTrain::Precache() {
  pev->noise = ChosenSound(kPlatMoveTable, m_bMoveSnd, pev->noise);
  pev->noise1 = ChosenSound(kPlatStopTable, m_bStopSnd, pev->noise1);
}

// The stock line knows only the numbers.
VT_REPLACEABLE string_t CBasePlatTrain::ChosenSound(const CNumberedSounds &table, int number, string_t) {
  return table.Precache(number);
}

// --- the trigger volume -------------------------------------------------------------

class CPlatTrigger : public CBaseEntity {
 public:
  // A handle, so that a platform which has been removed reads as null and Touch can remove the
  // trigger too.
  EHANDLE m_hPlatform;

  // Rebuilt by the platform's precache when a game is loaded.
  int ObjectCaps() override { return FCAP_DONT_SAVE; }
  void Touch(CBaseEntity *other) override;

  void SpawnInsideTrigger(CFuncPlat *platform);
};

void CPlatTrigger::SpawnInsideTrigger(CFuncPlat *platform) {
  m_hPlatform = platform;
  pev->solid = SOLID_TRIGGER;
  pev->movetype = MOVETYPE_NONE;
  pev->origin = platform->pev->origin;

  const entvars_t *plat = platform->pev;
  Vector mins = plat->mins + Vector(kTriggerInset, kTriggerInset, 0);
  Vector maxs = plat->maxs + Vector(kTriggerInset, kTriggerInset, 8);
  // The volume reaches from the lift's surface when lowered to 8 units above its surface when
  // raised. With the surface at 16 and a travel of 100, maxs.z is 24 and mins.z is 24 - 108 = -84,
  // which is where the surface is at the bottom.
  mins.z = maxs.z - (platform->m_vecPosition1.z - platform->m_vecPosition2.z + 8);
  // A lift from -20 to 20 gets a trigger from 0 to 1 on this axis. The two axes are tested
  // separately, so a long narrow lift is thinned on one of them.
  if (plat->size.x <= kNarrowPlat) {
    mins.x = (plat->mins.x + plat->maxs.x) / 2;
    maxs.x = mins.x + 1;
  }
  if (plat->size.y <= kNarrowPlat) {
    mins.y = (plat->mins.y + plat->maxs.y) / 2;
    maxs.y = mins.y + 1;
  }
  UTIL_SetSize(pev, mins, maxs);
}

void CPlatTrigger::Touch(CBaseEntity *other) {
  if (!other->IsPlayer()) return;
  CFuncPlat *platform = static_cast<CFuncPlat *>(static_cast<CBaseEntity *>(m_hPlatform));
  if (!platform) {
    UTIL_Remove(this);
    return;
  }
  if (!other->IsAlive()) return;
  // A lift on its way matches neither case, so stepping in does not turn it round. At the top each
  // touch sets the think to one second from now, replacing the longer delay set by HitTop, so the
  // lift leaves about a second after the last touch.
  if (platform->m_toggle_state == TS_AT_BOTTOM)
    platform->GoUp();
  else if (platform->m_toggle_state == TS_AT_TOP)
    platform->SetNextThink(1);  // a rider in the volume keeps it up
}

// --- func_plat ----------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_plat, CFuncPlat)

void CFuncPlat::Setup() {
  if (m_flTLength == 0) m_flTLength = 80;
  if (m_flTWidth == 0) m_flTWidth = 10;
  pev->angles = Vector(0, 0, 0);
  pev->solid = SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  UTIL_SetOrigin(pev, pev->origin);
  UTIL_SetSize(pev, pev->mins, pev->maxs);
  // Setting the model gives a brush entity its real size, so this must come before size.z is used
  // for the travel below.
  g_engfuncs.set_model(edict(), STRING(pev->model));

  m_vecPosition1 = pev->origin;
  m_vecPosition2 = pev->origin;
  // Without a height the lift sinks by its own height less 8 units: one 72 units tall goes down 64
  // and leaves 8 standing out.
  m_vecPosition2.z = m_flHeight != 0 ? pev->origin.z - m_flHeight : pev->origin.z - pev->size.z + 8;
  if (pev->speed == 0) pev->speed = kDefaultPlatSpeed;
  if (m_volume == 0) m_volume = kDefaultPlatVolume;
}

void CFuncPlat::Precache() {
  CBasePlatTrain::Precache();
  // Toggle lifts move on use, so they get no trigger volume.
  if (IsTogglePlat()) return;
  CPlatTrigger *trigger = GetClassPtr(static_cast<CPlatTrigger *>(nullptr));
  if (trigger) trigger->SpawnInsideTrigger(this);
}

void CFuncPlat::Spawn() {
  // Setup must come first: the trigger made in Precache takes its place from the platform's
  // origin, still at the top here, and its height from the two positions.
  Setup();
  Precache();
  // A named lift waits at the top for its first use; one without a name waits at the bottom for a
  // rider.
  if (!FStringNull(pev->targetname)) {
    UTIL_AssignOrigin(this, m_vecPosition1);
    m_toggle_state = TS_AT_TOP;
    SetUse(&CFuncPlat::PlatUse);
  } else {
    UTIL_AssignOrigin(this, m_vecPosition2);
    m_toggle_state = TS_AT_BOTTOM;
  }
}

// The stock lift moves at once when used.
// The move just started has set the arrival.
VT_REPLACEABLE float CFuncPlat::MoveTime(const Vector &) { return pev->nextthink - pev->ltime; }

VT_REPLACEABLE void CFuncPlat::SetOff(int up) {
  if (up)
    GoUp();
  else
    GoDown();
}

void CFuncPlat::PlatUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (IsTogglePlat()) {
    if (!ShouldToggle(type, m_toggle_state == TS_AT_BOTTOM)) return;
    // While the lift is moving neither case applies and the use has no effect.
    if (m_toggle_state == TS_AT_BOTTOM)
      SetOff(1);
    else if (m_toggle_state == TS_AT_TOP)
      SetOff(0);
    return;
  }
  // A named lift is sent down once; its trigger runs it from then on.
  SetUse(nullptr);
  if (m_toggle_state == TS_AT_TOP) SetOff(0);
}

void CFuncPlat::GoDown() {
  if (!FStringNull(pev->noise))
    g_engfuncs.emit_sound(edict(), CHAN_STATIC, STRING(pev->noise), m_volume, kMoverAttenuation, 0, PITCH_NORM);
  // State and arrival handler are set before the move starts, so both are in place whenever it
  // ends.
  m_toggle_state = TS_GOING_DOWN;
  SetMoveDone(&CFuncPlat::CallHitBottom);
  LinearMove(m_vecPosition2, pev->speed);
}

void CFuncPlat::GoUp() {
  if (!FStringNull(pev->noise))
    g_engfuncs.emit_sound(edict(), CHAN_STATIC, STRING(pev->noise), m_volume, kMoverAttenuation, 0, PITCH_NORM);
  m_toggle_state = TS_GOING_UP;
  SetMoveDone(&CFuncPlat::CallHitTop);
  LinearMove(m_vecPosition1, pev->speed);
}

namespace {

// Stopping the moving sound takes the same entity, channel and sample that started it, so noise
// must not change during a move. The arrival sound has its own channel and does not cut into the
// other.
void PlayPlatArrival(CBasePlatTrain *plat) {
  entvars_t *pev = plat->pev;
  if (!FStringNull(pev->noise))
    g_engfuncs.emit_sound(plat->edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
  if (!FStringNull(pev->noise1))
    g_engfuncs.emit_sound(plat->edict(), CHAN_WEAPON, STRING(pev->noise1), plat->m_volume, kMoverAttenuation, 0,
                          PITCH_NORM);
}

}  // namespace

void CFuncPlat::HitBottom() {
  PlayPlatArrival(this);
  m_toggle_state = TS_AT_BOTTOM;
}

void CFuncPlat::HitTop() {
  PlayPlatArrival(this);
  m_toggle_state = TS_AT_TOP;
  // A toggle lift stays up until it is used. Any other goes down after three seconds, unless a
  // touch of its trigger resets that time.
  if (!IsTogglePlat()) {
    SetThink(&CFuncPlat::CallGoDown);
    SetNextThink(kPlatReturnDelay);
  }
}

void CFuncPlat::Blocked(CBaseEntity *other) {
  ALERT(at_aiconsole, "%s Blocked by %s\n", STRING(pev->classname), STRING(other->pev->classname));
  // One point of damage for each call; the lift then turns back, so whatever blocks it is not
  // pressed further.
  other->TakeDamage(pev, pev, 1, DMG_CRUSH);
  // Stopped before the lift is sent back, because the new move starts the same sound again on the
  // same channel.
  if (!FStringNull(pev->noise))
    g_engfuncs.emit_sound(edict(), CHAN_STATIC, STRING(pev->noise), 0, 0, SND_STOP, PITCH_NORM);
  // Turned back as a use sends it: on the framework at its next think,
  // through handlers a save can name (a pusher's think due at its own time
  // now would never come).
  if (m_toggle_state == TS_GOING_DOWN)
    SetOff(1);
  else if (m_toggle_state == TS_GOING_UP)
    SetOff(0);
}

// --- func_platrot -------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(func_platrot, CFuncPlatRot)

TYPEDESCRIPTION CFuncPlatRot::m_SaveData[] = {
    DEFINE_FIELD(CFuncPlatRot, m_end, ftVector),
    DEFINE_FIELD(CFuncPlatRot, m_start, ftVector),
};

IMPLEMENT_SAVERESTORE(CFuncPlatRot, CFuncPlat)

void CFuncPlatRot::SetupRotation() {
  // With a rotation of 90 and a movedir of (0,1,0), the lift turns from (0,0,0) at the bottom to
  // (0,90,0) at the top. A rotation of zero leaves both ends equal, and the lift then moves
  // without turning.
  if (m_vecFinalAngle.x != 0) {
    AxisDir(pev);
    m_start = pev->angles;
    m_end = pev->angles + pev->movedir * m_vecFinalAngle.x;
  } else {
    m_start = Vector(0, 0, 0);
    m_end = Vector(0, 0, 0);
  }
  // Matches CFuncPlat::Spawn, which starts a named lift at the top, where the turn is complete.
  if (!FStringNull(pev->targetname)) UTIL_SetAngles(this, m_end);
}

void CFuncPlatRot::Spawn() {
  // The base spawn zeroes the angles in Setup, so the rotation has to be set up after it or the
  // starting angle would be lost.
  CFuncPlat::Spawn();
  SetupRotation();
}

// Turns in the travel time of the move just started; a move too short to
// turn in gets the whole turn at once and a late correction.
void CFuncPlatRot::RotMove(const Vector &destAngle, float time) {
  const Vector delta = destAngle - pev->angles;
  if (time >= 0.1f) {
    // Spreads the turn evenly over the move: 90 degrees in 3 seconds is 30 degrees per second.
    UTIL_SetAvelocity(this, delta / time);
  } else {
    UTIL_SetAvelocity(this, delta);
    SetNextThink(1);
  }
}

void CFuncPlatRot::GoDown() {
  // The move has to be started first, since MoveTime here reads the travel time from the think
  // that the move has just set.
  CFuncPlat::GoDown();
  RotMove(m_start, MoveTime(m_vecPosition2));
}

void CFuncPlatRot::GoUp() {
  CFuncPlat::GoUp();
  RotMove(m_end, MoveTime(m_vecPosition1));
}

void CFuncPlatRot::HitBottom() {
  CFuncPlat::HitBottom();
  // Angular velocity goes on until it is cleared, so the turn is stopped here. Setting the exact
  // angle afterwards removes the small error left by turning frame by frame.
  UTIL_SetAvelocity(this, Vector(0, 0, 0));
  UTIL_SetAngles(this, m_start);
}

void CFuncPlatRot::HitTop() {
  // The base call also arms the timed descent; stopping the turn and fixing the end angle leave
  // that think alone.
  CFuncPlat::HitTop();
  UTIL_SetAvelocity(this, Vector(0, 0, 0));
  UTIL_SetAngles(this, m_end);
}
