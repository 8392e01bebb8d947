// Buttons pressed by use, touch or a shot, levers that turn, wheels that turn
// while held, and sparks.
#include <cmath>
#include <cstdlib>

#include "buttons.h"
#include "movers.h"
#include "profile_hooks.h"
#include "sentences.h"
#include "util.h"

namespace {

constexpr float kDefaultButtonSpeed = 40;
constexpr float kDefaultButtonLip = 4;

}  // namespace

LINK_ENTITY_TO_CLASS(func_button, CBaseButton)

// Used by the use key while it cannot be shot; on the framework maybe only
// when aimed at.
int CBaseButton::ObjectCaps() { return (pev->takedamage ? 0 : FCAP_IMPULSE_USE) | DirectUseCaps(); }

TYPEDESCRIPTION CBaseButton::m_SaveData[] = {
    DEFINE_FIELD(CBaseButton, m_fStayPushed, ftBoolean),
    DEFINE_FIELD(CBaseButton, m_fRotating, ftBoolean),
    DEFINE_FIELD(CBaseButton, m_sounds, ftInteger),
    DEFINE_FIELD(CBaseButton, m_bLockedSound, ftCharacter),
    DEFINE_FIELD(CBaseButton, m_bLockedSentence, ftCharacter),
    DEFINE_FIELD(CBaseButton, m_bUnlockedSound, ftCharacter),
    DEFINE_FIELD(CBaseButton, m_bUnlockedSentence, ftCharacter),
    DEFINE_FIELD(CBaseButton, m_strChangeTarget, ftString),
};

IMPLEMENT_SAVERESTORE(CBaseButton, CBaseToggle)

void CBaseButton::KeyValue(KeyValueData *kvd) {
  if (KeyValueLockNumbers(kvd, &m_bLockedSound, &m_bLockedSentence, &m_bUnlockedSound, &m_bUnlockedSentence)) return;
  if (FStrEq(kvd->szKeyName, "changetarget")) {
    m_strChangeTarget = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "sounds")) {
    m_sounds = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseToggle::KeyValue(kvd);
  }
}

void CBaseButton::Precache() {
  if (pev->spawnflags & SF_BUTTON_SPARK_IF_OFF) PrecacheSparkSounds();
  LockSoundsFromNumbers(&m_lockSounds, m_bLockedSound, m_bLockedSentence, m_bUnlockedSound, m_bUnlockedSentence);
}

void CBaseButton::Spawn() {
  PrecachePressSound();
  Precache();
  if (pev->spawnflags & SF_BUTTON_SPARK_IF_OFF) {
    SetThink(&CBaseButton::ButtonSpark);
    SparkLater();
  }
  SetMovedir(pev);
  pev->movetype = MOVETYPE_PUSH;
  SetSolid();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  SwitchStyle(false);

  if (pev->speed == 0) pev->speed = kDefaultButtonSpeed;
  if (pev->health > 0) pev->takedamage = DAMAGE_YES;
  if (m_flWait == 0) m_flWait = 1;
  if (m_flLip == 0) m_flLip = kDefaultButtonLip;

  m_toggle_state = TS_AT_BOTTOM;
  SetStops(pev->origin);

  m_fStayPushed = m_flWait == -1;
  m_fRotating = 0;
  SetPressHandlers();
}

BUTTON_CODE CBaseButton::ButtonResponseToTouch() {
  switch (m_toggle_state) {
    case TS_AT_BOTTOM:
      return BUTTON_ACTIVATE;
    case TS_AT_TOP:
      return (pev->spawnflags & SF_BUTTON_TOGGLE) && !m_fStayPushed ? BUTTON_RETURN : BUTTON_NOTHING;
    default:
      return BUTTON_NOTHING;
  }
}

void CBaseButton::ButtonTouch(CBaseEntity *other) {
  if (!other->IsPlayer()) return;
  m_hActivator = other;
  const BUTTON_CODE code = ButtonResponseToTouch();
  if (code == BUTTON_NOTHING) return;
  if (!UTIL_IsMasterTriggered(m_sMaster, other)) {
    PlayLockSounds(pev, &m_lockSounds, 1, 1);
    return;
  }
  SetTouch(nullptr);
  if (code == BUTTON_RETURN) {
    PlayPressSound();
    SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
    ButtonReturn();
  } else {
    ButtonActivate();
  }
}

void CBaseButton::ButtonUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_toggle_state == TS_GOING_UP || m_toggle_state == TS_GOING_DOWN) return;
  m_hActivator = activator;
  if (m_toggle_state == TS_AT_TOP) {
    if (!m_fStayPushed && (pev->spawnflags & SF_BUTTON_TOGGLE)) {
      PlayPressSound();
      ButtonReturn();
    }
  } else {
    ButtonActivate();
  }
}

int CBaseButton::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  const BUTTON_CODE code = ButtonResponseToTouch();
  if (code == BUTTON_NOTHING) return 0;
  SetTouch(nullptr);
  m_hActivator = Instance(attacker ? attacker->containing_edict : nullptr);
  if (!m_hActivator) return 0;
  if (code == BUTTON_RETURN) {
    PlayPressSound();
    ButtonReturn();
  } else {
    ButtonActivate();
  }
  return 0;
}

void CBaseButton::ButtonActivate() {
  PlayPressSound();
  if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator)) {
    PlayLockSounds(pev, &m_lockSounds, 1, 1);
    return;
  }
  PlayLockSounds(pev, &m_lockSounds, 0, 1);
  m_toggle_state = TS_GOING_UP;
  if (MovesNot()) {
    TriggerAndWait();
    return;
  }
  SetMoveDone(&CBaseButton::TriggerAndWait);
  if (m_fRotating)
    AngularMove(m_vecAngle2, pev->speed);
  else
    LinearMove(m_vecPosition2, pev->speed);
}

void CBaseButton::TriggerAndWait() {
  if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator)) return;
  m_toggle_state = TS_AT_TOP;
  // Pressed: the style switches and the targets fire, on the framework before
  // the return is set off. With no wait (which only a change after its spawn
  // gives) it returns at once.
  const bool firesFirst = ButtonFiresBeforeReturn();
  if (firesFirst) ShowPressed();
  if (m_fStayPushed || (pev->spawnflags & SF_BUTTON_TOGGLE)) {
    RestoreTouch();
  } else if (m_flWait == 0) {
    ButtonReturn();
  } else {
    SetThink(&CBaseButton::ButtonReturn);
    SetNextThink(m_flWait);
  }
  if (!firesFirst) ShowPressed();
}

// The stock button sets off its return first.
VT_REPLACEABLE bool ButtonFiresBeforeReturn() { return false; }

void CBaseButton::ButtonReturn() {
  m_toggle_state = TS_GOING_DOWN;
  if (MovesNot()) {
    pev->frame = 0;
    SwitchStyle(false);
    ButtonBackHome();
    return;
  }
  SetMoveDone(&CBaseButton::ButtonBackHome);
  if (m_fRotating)
    AngularMove(m_vecAngle1, pev->speed);
  else
    LinearMove(m_vecPosition1, pev->speed);
  pev->frame = 0;
  SwitchStyle(false);
}

// The stock line has no name that stands for the activator.
VT_REPLACEABLE CBaseEntity *MoverFindNamedFor(CBaseEntity *after, const char *name, CBaseEntity *) {
  return MoverFindNamed(after, name);
}

void CBaseButton::ButtonBackHome() {
  m_toggle_state = TS_AT_BOTTOM;
  if (pev->spawnflags & SF_BUTTON_TOGGLE) SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);

  // Coming out switches this button's input to its masters back off (on the
  // framework the name may be an alias's, resolved with the activator).
  if (!FStringNull(pev->target)) {
    const char *target = STRING(pev->target);
    CBaseEntity *activator = m_hActivator;
    for (CBaseEntity *found = MoverFindNamedFor(nullptr, target, activator); found;
         found = MoverFindNamedFor(found, target, activator)) {
      if (FClassnameIs(found->pev, "multisource")) found->Use(activator, this, USE_TOGGLE, 0);
    }
  }
  RestoreTouch();
  if (pev->spawnflags & SF_BUTTON_SPARK_IF_OFF) {
    SetThink(&CBaseButton::ButtonSpark);
    SparkLater();
  } else {
    StopThinking();
  }
}

void CBaseButton::ButtonSpark() {
  SetThink(&CBaseButton::ButtonSpark);
  SetNextThink(0.1f + RANDOM_FLOAT(0, 1.5f));
  DoSpark(pev, pev->absmin);
}

// --- func_rot_button ----------------------------------------------------------------

class CRotButton : public CBaseButton {
 public:
  void Spawn() override;
#ifdef VT_FRAMEWORK
  // "axes" gives the axis; its stops are angles, set at spawn.
  void KeyValue(KeyValueData *kvd) override {
    if (!FStrEq(kvd->szKeyName, "axes")) return CBaseButton::KeyValue(kvd);
    UTIL_StringToVector(&pev->movedir.x, kvd->szValue);
    kvd->fHandled = 1;
  }
  void PostSpawn() override {}
#endif
};

LINK_ENTITY_TO_CLASS(func_rot_button, CRotButton)

void CRotButton::Spawn() {
  PrecachePressSound();
  // The z-axis bit is also the button's spark bit: such a lever sparks when
  // it comes back out, so its sparks must be ready.
  if (pev->spawnflags & SF_BUTTON_SPARK_IF_OFF) PrecacheSparkSounds();
  AxisDir(pev);
  if (pev->spawnflags & SF_ROTBUTTON_BACKWARDS) pev->movedir = pev->movedir * -1;
  pev->movetype = MOVETYPE_PUSH;
  pev->solid = (pev->spawnflags & SF_ROTBUTTON_NOTSOLID) ? SOLID_NOT : SOLID_BSP;
  g_engfuncs.set_model(edict(), STRING(pev->model));

  if (pev->speed == 0) pev->speed = kDefaultButtonSpeed;
  if (m_flWait == 0) m_flWait = 1;
  if (pev->health > 0) pev->takedamage = DAMAGE_YES;

  m_toggle_state = TS_AT_BOTTOM;
  m_vecAngle1 = pev->angles;
  m_vecAngle2 = AngularMoverStop(pev, m_flMoveDistance);
  m_fStayPushed = m_flWait == -1;
  m_fRotating = 1;
  SetPressHandlers();
}

// --- momentary_rot_button -------------------------------------------------------------

namespace {
enum { SF_MOMENTARY_DOOR = 1, SF_MOMENTARY_AUTO_RETURN = 0x10 };
constexpr float kDefaultWheelSpeed = 100;
constexpr float kWheelStep = 0.1f;
}  // namespace

int CMomentaryRotButton::ObjectCaps() { return (pev->spawnflags & SF_MOMENTARY_DOOR) ? 0 : FCAP_CONTINUOUS_USE; }

void CMomentaryRotButton::PlaySound() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, STRING(pev->noise), 1, kMoverAttenuation, 0, PITCH_NORM);
}

float CMomentaryRotButton::Position(const Vector &angles) const {
  return AxisDelta(pev->spawnflags, angles, m_start) / m_flMoveDistance;
}

// The stock wheel returns as fast as its key says.
VT_REPLACEABLE float CMomentaryRotButton::ReturnSpeedFromKey(float given) { return given; }

LINK_ENTITY_TO_CLASS(momentary_rot_button, CMomentaryRotButton)

TYPEDESCRIPTION CMomentaryRotButton::m_SaveData[] = {
    DEFINE_FIELD(CMomentaryRotButton, m_lastUsed, ftInteger),
    DEFINE_FIELD(CMomentaryRotButton, m_direction, ftInteger),
    DEFINE_FIELD(CMomentaryRotButton, m_returnSpeed, ftFloat),
    DEFINE_FIELD(CMomentaryRotButton, m_start, ftVector),
    DEFINE_FIELD(CMomentaryRotButton, m_end, ftVector),
    DEFINE_FIELD(CMomentaryRotButton, m_sounds, ftInteger),
};

IMPLEMENT_SAVERESTORE(CMomentaryRotButton, CBaseToggle)

void CMomentaryRotButton::KeyValue(KeyValueData *kvd) {
#ifdef VT_FRAMEWORK
  if (FStrEq(kvd->szKeyName, "axes")) {
    UTIL_StringToVector(&pev->movedir.x, kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
#endif
  if (FStrEq(kvd->szKeyName, "returnspeed")) {
    m_returnSpeed = ReturnSpeedFromKey(UTIL_TextToFloat(kvd->szValue));
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "sounds")) {
    m_sounds = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseToggle::KeyValue(kvd);
  }
}

void CMomentaryRotButton::Spawn() {
  AxisDir(pev);
  if (pev->speed == 0) pev->speed = kDefaultWheelSpeed;
  // Positions are divided by the turn: a wheel without one turns a degree
  // rather than spinning on for ever without reaching its end.
  if (m_flMoveDistance == 0) m_flMoveDistance = 1;
  if (m_flMoveDistance < 0) {
    m_start = pev->angles + pev->movedir * m_flMoveDistance;
    m_end = pev->angles;
    m_direction = 1;  // the first use turns it round, toward the start
    m_flMoveDistance = -m_flMoveDistance;
  } else {
    m_start = pev->angles;
    m_end = pev->angles + pev->movedir * m_flMoveDistance;
    m_direction = -1;  // the first use turns it round, toward the end
  }
  pev->solid = (pev->spawnflags & SF_MOMENTARY_DOOR) ? SOLID_BSP : SOLID_NOT;
  pev->movetype = MOVETYPE_PUSH;
  UTIL_SetOrigin(pev, pev->origin);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->noise = MAKE_STRING(ButtonSound(m_sounds));
  g_engfuncs.precache_sound(STRING(pev->noise));
  m_lastUsed = 0;
}

void CMomentaryRotButton::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (kWheelHeedsMaster && IsLockedByMaster()) return;
  pev->ideal_yaw = Position(pev->angles);
  UpdateAllButtons(pev->ideal_yaw, 1);
  // The targets hear where the wheel will be at its next think.
  const Vector dest = pev->angles + pev->avelocity * (ScheduledThink() - pev->ltime);
  UpdateTarget(Position(dest));
}

// Wheels that share a target turn as one; a wheel without a target turns
// alone.
void CMomentaryRotButton::UpdateAllButtons(float value, int start) {
  if (FStringNull(pev->target)) {
    start ? UpdateSelf(value) : UpdateSelfReturn(value);
    return;
  }
  edict_t *found = nullptr;
  for (;;) {
    found = g_engfuncs.find_entity_by_string(found, "target", STRING(pev->target));
    if (FNullEnt(found)) break;
    if (!FClassnameIs(VARS(found), "momentary_rot_button")) continue;
    auto *wheel = static_cast<CMomentaryRotButton *>(CBaseEntity::Instance(found));
    if (!wheel) continue;
    start ? wheel->UpdateSelf(value) : wheel->UpdateSelfReturn(value);
  }
}

void CMomentaryRotButton::UpdateSelf(float value) {
  bool soundDue = false;
  if (!m_lastUsed) {
    m_direction = -m_direction;
    soundDue = true;
  }
  m_lastUsed = 1;
  SetNextThink(kWheelStep);
  if (m_direction > 0 && value >= 1) {
    pev->avelocity = Vector(0, 0, 0);
    pev->angles = m_end;
    return;
  }
  if (m_direction < 0 && value <= 0) {
    pev->avelocity = Vector(0, 0, 0);
    pev->angles = m_start;
    return;
  }
  if (soundDue) PlaySound();
  // Each use keeps it turning a little longer; Off ends the turn once the
  // uses stop.
  AbsoluteNextThink(std::fmax(pev->ltime, ScheduledThink()) + kWheelStep);
  pev->avelocity = pev->movedir * (static_cast<float>(m_direction) * pev->speed);
  SetThink(&CMomentaryRotButton::Off);
}

void CMomentaryRotButton::UpdateTarget(float value) {
  if (FStringNull(pev->target)) return;
  CFiringGuard guard(this, "turning");
  if (guard.Refused()) return;
  const char *name = STRING(pev->target);
  for (CBaseEntity *target = MoverFindNamed(nullptr, name); target; target = MoverFindNamed(target, name))
    target->Use(this, this, USE_SET, value);
}

void CMomentaryRotButton::Off() {
  pev->avelocity = Vector(0, 0, 0);
  m_lastUsed = 0;
  if ((pev->spawnflags & SF_MOMENTARY_AUTO_RETURN) && m_returnSpeed > 0) {
    SetThink(&CMomentaryRotButton::Return);
    SetNextThink(kWheelStep);
    m_direction = -1;
  } else {
    SetThink(nullptr);
  }
}

void CMomentaryRotButton::Return() {
  const float value = Position(pev->angles);
  UpdateAllButtons(value, 0);
  if (value > 0) UpdateTarget(value);
}

void CMomentaryRotButton::UpdateSelfReturn(float value) {
  if (value <= 0) {
    pev->avelocity = Vector(0, 0, 0);
    pev->angles = m_start;
    DontThink();
    SetThink(nullptr);
    return;
  }
  pev->avelocity = pev->movedir * -m_returnSpeed;
  SetNextThink(kWheelStep);
}

// --- env_spark ----------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(env_spark, CEnvSpark)
LINK_ENTITY_TO_CLASS(env_debris, CEnvSpark)

TYPEDESCRIPTION CEnvSpark::m_SaveData[] = {
    DEFINE_FIELD(CEnvSpark, m_flDelay, ftFloat),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CEnvSpark, m_iState, ftInteger),
#endif
};

IMPLEMENT_SAVERESTORE(CEnvSpark, CBaseEntity)

void CEnvSpark::KeyValue(KeyValueData *kvd) {
  static const char *const kIgnored[] = {"style", "height", "killtarget", "value1", "value2", "value3"};
  if (FStrEq(kvd->szKeyName, "MaxDelay")) {
    m_flDelay = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  for (const char *key : kIgnored) {
    if (FStrEq(kvd->szKeyName, key)) {
      kvd->fHandled = 1;
      return;
    }
  }
  CBaseEntity::KeyValue(kvd);
}

// A spark's next one comes after a pause of 0.1 s and up to its delay more;
// SparkToggled marks a toggled spark's start and stop.
void CEnvSpark::Spawn() {
  ChooseHandlers();
  StartSparking();
  Precache();
}

// Its think and use by its flags; none for a spark that only waits.
void CEnvSpark::ChooseHandlers() {
  SetThink(nullptr);
  SetUse(nullptr);
  if (UsedCyclically()) return;
  if (!(pev->spawnflags & SF_SPARK_TOGGLE)) {
    SetThink(&CEnvSpark::SparkThink);
  } else if (pev->spawnflags & SF_SPARK_START_ON) {
    SetThink(&CEnvSpark::SparkThink);
    SetUse(&CEnvSpark::SparkStop);
  } else {
    SetUse(&CEnvSpark::SparkStart);
  }
}

// The stock line's spark: none sparks once per use, and its first think
// comes within 1.6 s of its spawn.
VT_REPLACEABLE bool CEnvSpark::UsedCyclically() { return false; }

VT_REPLACEABLE void CEnvSpark::StartSparking() {
  pev->nextthink = gpGlobals->time + 0.1f + RANDOM_FLOAT(0, 1.5f);
  if (m_flDelay <= 0) m_flDelay = 1.5f;
}

VT_REPLACEABLE void CEnvSpark::SparkThink() {
  NextSpark();
  DoSpark(pev, pev->origin);
}

// Summed from the server's time in this order, as the stock spark's times
// always were.
VT_REPLACEABLE void CEnvSpark::NextSpark() { pev->nextthink = gpGlobals->time + 0.1f + RANDOM_FLOAT(0, m_flDelay); }

VT_REPLACEABLE void CEnvSpark::SparkToggled(bool) {}

void CEnvSpark::SparkStart(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetUse(&CEnvSpark::SparkStop);
  SetThink(&CEnvSpark::SparkThink);
  SparkToggled(true);
  NextSpark();
}

void CEnvSpark::SparkStop(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetUse(&CEnvSpark::SparkStart);
  SetThink(nullptr);
  SparkToggled(false);
}
