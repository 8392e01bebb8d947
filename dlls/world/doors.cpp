// Sliding, rotating and lever-driven doors, and water that moves like one.
// On the framework a door also moves with a parent and keeps its stops
// relative to it, may fire its targets when it starts rather than when it
// arrives, obeys on and off uses, may be made touchable or usable only when
// aimed at, and a lever's door reports its state and its place.
#include <algorithm>
#include <cstdlib>

#include "doors.h"
#include "profile_hooks.h"

namespace {

constexpr float kDefaultDoorSpeed = 100;
constexpr float kMomentaryArrival = 0.1f;  // a lever's door reaches each new place this soon

uint8_t ByteKey(const char *text) { return static_cast<uint8_t>(UTIL_TextToInt(text)); }

}  // namespace

LINK_ENTITY_TO_CLASS(func_door, CBaseDoor)
#ifdef VT_QUILLARY
LINK_ENTITY_TO_CLASS(func_mist, CBaseDoor)  // Quillary's mist is a door
#endif
LINK_ENTITY_TO_CLASS(func_water, CBaseDoor)

TYPEDESCRIPTION CBaseDoor::m_SaveData[] = {
    DEFINE_FIELD(CBaseDoor, m_bHealthValue, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bMoveSnd, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bStopSnd, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bLockedSound, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bLockedSentence, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bUnlockedSound, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bUnlockedSentence, ftCharacter),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CBaseDoor, m_iOnOffMode, ftBoolean),
    DEFINE_FIELD(CBaseDoor, m_iImmediateMode, ftBoolean),
    DEFINE_FIELD(CBaseDoor, m_iDirectUse, ftBoolean),
#endif
};

IMPLEMENT_SAVERESTORE(CBaseDoor, CBaseToggle)

void CBaseDoor::KeyValue(KeyValueData *kvd) {
  if (KeyValueLockNumbers(kvd, &m_bLockedSound, &m_bLockedSentence, &m_bUnlockedSound, &m_bUnlockedSentence)) return;
  const struct {
    const char *key;
    uint8_t *number;
  } kBytes[] = {{"movesnd", &m_bMoveSnd}, {"stopsnd", &m_bStopSnd}, {"healthvalue", &m_bHealthValue}};
  for (const auto &field : kBytes) {
    if (FStrEq(kvd->szKeyName, field.key)) {
      *field.number = ByteKey(kvd->szValue);
      kvd->fHandled = 1;
      return;
    }
  }
  if (TakeModeKey(kvd)) return;
  if (FStrEq(kvd->szKeyName, "skin")) {
    pev->skin = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "WaveHeight")) {
    pev->scale = UTIL_TextToFloat(kvd->szValue) * (1.0f / 8.0f);
    kvd->fHandled = 1;
  } else {
    CBaseToggle::KeyValue(kvd);
  }
}

void CBaseDoor::Precache() {
  pev->noise1 = kDoorMoveTable.Precache(m_bMoveSnd);
  pev->noise2 = kDoorStopTable.Precache(m_bStopSnd);
  LockSoundsFromNumbers(&m_lockSounds, m_bLockedSound, m_bLockedSentence, m_bUnlockedSound, m_bUnlockedSentence);
}

void CBaseDoor::Spawn() {
  Precache();
  SetMovedir(pev);
  if (pev->skin != 0) {
    // Water: its contents move, nothing stands on it.
    pev->solid = SOLID_NOT;
    pev->spawnflags |= SF_DOOR_SILENT;
  } else {
    pev->solid = (pev->spawnflags & SF_DOOR_PASSABLE) ? SOLID_NOT : SOLID_BSP;
  }
  pev->movetype = MOVETYPE_PUSH;
  UTIL_SetOrigin(pev, pev->origin);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (pev->speed == 0) pev->speed = kDefaultDoorSpeed;

  PlaceStopsAtSpawn();
  m_toggle_state = TS_AT_BOTTOM;
  SetDoorTouch();
}

// A door neither goes across a level change nor is used unless it is used
// only; on the framework, maybe only when aimed at.
int CBaseDoor::ObjectCaps() {
  const int inherited = CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION;
  if (!(pev->spawnflags & SF_DOOR_USE_ONLY)) return inherited;
  return inherited | FCAP_IMPULSE_USE | (DirectUse() ? FCAP_ONLYDIRECT_USE : 0);
}

void CBaseDoor::SetToggleState(int state) { PlaceAtStop(state == TS_AT_TOP ? m_vecPosition2 : m_vecPosition1); }

VT_REPLACEABLE void CBaseDoor::PlaceAtStop(const Vector &stop) { UTIL_SetOrigin(pev, stop); }

void CBaseDoor::DoorTouch(CBaseEntity *other) {
  if (!other->IsPlayer()) return;
  if (!FStringNull(m_sMaster) && !UTIL_IsMasterTriggered(m_sMaster, other))
    PlayLockSounds(pev, &m_lockSounds, 1, 0);
  // A door somebody targets opens only when it is fired, unless it is made
  // touchable.
  if (!FStringNull(pev->targetname) && !ForceTouchable()) {
    PlayLockSounds(pev, &m_lockSounds, 1, 0);
    return;
  }
  m_hActivator = other;
  if (DoorActivate()) SetTouch(nullptr);
}

void CBaseDoor::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  m_hActivator = activator;
  if (LockedFor(activator)) return;
  if (OnOffMode() && type == USE_OFF) {
    if (m_toggle_state == TS_AT_TOP) DoorGoDown();
    return;
  }
  if (OnOffMode() && type == USE_ON) {
    if (m_toggle_state != TS_AT_BOTTOM) return;
    PlayLockSounds(pev, &m_lockSounds, 0, 0);
    DoorGoUp();
    return;
  }
  if (m_toggle_state == TS_AT_BOTTOM || ((pev->spawnflags & SF_DOOR_NO_AUTO_RETURN) && m_toggle_state == TS_AT_TOP))
    DoorActivate();
}

int CBaseDoor::DoorActivate() {
  if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator)) return 0;
  if ((pev->spawnflags & SF_DOOR_NO_AUTO_RETURN) && m_toggle_state == TS_AT_TOP) {
    DoorGoDown();
  } else {
    CBaseEntity *activator = m_hActivator;
    if (activator && activator->IsPlayer()) activator->TakeHealth(m_bHealthValue, 0);
    PlayLockSounds(pev, &m_lockSounds, 0, 0);
    DoorGoUp();
  }
  return 1;
}

// A rotating door swings away from whoever opens it, unless it opens one way
// only or does not turn about the vertical.
float CBaseDoor::SwingSign() {
  CBaseEntity *activator = m_hActivator;
  if (!activator || (pev->spawnflags & SF_DOOR_ONEWAY) || pev->movedir.y == 0) return 1;
  UTIL_MakeVectors(activator->pev->angles);
  const Vector v = activator->pev->origin - pev->origin;
  const Vector w = activator->pev->origin + gpGlobals->forward * 10 - pev->origin;
  return v.x * w.y - v.y * w.x < 0 ? -1.0f : 1.0f;
}

void CBaseDoor::DoorGoUp() {
  StartMoveSound();
  m_toggle_state = TS_GOING_UP;
  SetMoveDone(&CBaseDoor::DoorHitTop);
  if (Rotating())
    AngularMove(m_vecAngle2 * SwingSign(), pev->speed);
  else
    LinearMove(m_vecPosition2, pev->speed);
  if (ImmediateMode()) SUB_UseTargets(m_hActivator, OnOffMode() ? USE_ON : USE_TOGGLE, 0);
}

void CBaseDoor::DoorGoDown() {
  StartMoveSound();
  m_toggle_state = TS_GOING_DOWN;
  SetMoveDone(&CBaseDoor::DoorHitBottom);
  if (Rotating())
    AngularMove(m_vecAngle1, pev->speed);
  else
    LinearMove(m_vecPosition1, pev->speed);
  if (ImmediateMode()) SUB_UseTargets(m_hActivator, (!Rotating() || OnOffMode()) ? USE_OFF : USE_TOGGLE, 0);
}

void CBaseDoor::DoorHitTop() {
  Arrive();
  m_toggle_state = TS_AT_TOP;
  if (pev->spawnflags & SF_DOOR_NO_AUTO_RETURN) {
    SetDoorTouch();
  } else {
    SetThink(&CBaseDoor::DoorGoDown);
    if (m_flWait == -1)
      WaitForGood();
    else
      SetNextThink(m_flWait);
  }
  FireNamed((pev->spawnflags & SF_DOOR_START_OPEN) ? pev->netname : ArrivalName());
  if (!ImmediateMode()) SUB_UseTargets(m_hActivator, OnOffMode() ? USE_OFF : USE_TOGGLE, 0);
}

void CBaseDoor::DoorHitBottom() {
  Arrive();
  m_toggle_state = TS_AT_BOTTOM;
  SetDoorTouch();
  const bool namesFirst = NamesFirstAtBottom();
  if (namesFirst) FireNamed((pev->spawnflags & SF_DOOR_START_OPEN) ? ArrivalName() : pev->netname);
  if (!ImmediateMode()) SUB_UseTargets(m_hActivator, OnOffMode() ? USE_ON : USE_TOGGLE, 0);
  if (!namesFirst) FireNamed((pev->spawnflags & SF_DOOR_START_OPEN) ? ArrivalName() : pev->netname);
}

// The stock door fires its targets first.
VT_REPLACEABLE bool CBaseDoor::NamesFirstAtBottom() const { return false; }

void CBaseDoor::Blocked(CBaseEntity *other) {
  if (pev->dmg != 0) other->TakeDamage(pev, pev, pev->dmg, DMG_CRUSH);
#ifndef VT_QUILLARY  // Quillary's doors treat a satchel charge like any blocker
  // A satchel charge caught in a door goes off rather than jam it.
  if (g_engfuncs.cvar_float("satchelfix") != 0 && FClassnameIs(other->pev, "monster_satchel"))
    other->Use(this, this, USE_ON, 0);
#endif

  if (m_flWait >= 0) {
    if (!Silent()) StopMoverSound(edict(), pev->noise1);
    Reverse();
  }

  // Doors of one name move as one: the others turn back with this one.
  if (ImmediateMode() || FStringNull(pev->targetname)) return;
  // On the framework the name may be an alias's.
  const char *name = STRING(pev->targetname);
  for (CBaseEntity *e = MoverFindNamed(nullptr, name); e; e = MoverFindNamed(e, name)) {
    if (e == this) continue;
    const bool linear = FClassnameIs(e->pev, "func_door");
    if (!linear && !FClassnameIs(e->pev, "func_door_rotating")) continue;
    CBaseDoor *door = static_cast<CBaseDoor *>(e);
    if (door->m_flWait < 0) continue;
    if (door->pev->velocity == pev->velocity && door->pev->avelocity == pev->avelocity) {
      if (linear) {
        UTIL_SetOrigin(door, pev->origin);
        UTIL_SetVelocity(door, Vector(0, 0, 0));
      } else {
        UTIL_SetAngles(door, pev->angles);
        UTIL_SetAvelocity(door, Vector(0, 0, 0));
      }
    }
    CBaseDoor *sounding = LinkSounding(door);
    if (!sounding->Silent()) StopMoverSound(sounding->edict(), sounding->pev->noise1);
    door->Reverse();
  }
}

VT_REPLACEABLE CBaseEntity *MoverFindNamed(CBaseEntity *after, const char *name) {
  for (edict_t *e = after ? after->edict() : nullptr;;) {
    e = g_engfuncs.find_entity_by_string(e, "targetname", name);
    if (FNullEnt(e)) return nullptr;
    if (CBaseEntity *found = ObjectOf(e)) return found;
  }
}

// The stock line stops the blocked door's own sound again for each door it
// turns back.
VT_REPLACEABLE CBaseDoor *CBaseDoor::LinkSounding(CBaseDoor *) { return this; }

// --- func_door_rotating -------------------------------------------------------------

class CRotDoor : public CBaseDoor {
 public:
  void Spawn() override;
  void SetToggleState(int state) override;
#ifdef VT_FRAMEWORK
  // "axes" gives the rotation axis; the axis flags then do not count.
  void KeyValue(KeyValueData *kvd) override {
    if (!FStrEq(kvd->szKeyName, "axes")) return CBaseDoor::KeyValue(kvd);
    UTIL_StringToVector(&pev->movedir.x, kvd->szValue);
    kvd->fHandled = 1;
  }
  void PostSpawn() override {}  // its stops are angles, set at spawn
#endif
};

LINK_ENTITY_TO_CLASS(func_door_rotating, CRotDoor)

void CRotDoor::Spawn() {
  Precache();
  AxisDir(pev);
  if (pev->spawnflags & SF_DOOR_ROTATE_BACKWARDS) pev->movedir = pev->movedir * -1;
  m_vecAngle1 = pev->angles;
  m_vecAngle2 = AngularMoverStop(pev, m_flMoveDistance);
  pev->solid = (pev->spawnflags & SF_DOOR_PASSABLE) ? SOLID_NOT : SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  UTIL_SetOrigin(pev, pev->origin);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (pev->speed == 0) pev->speed = kDefaultDoorSpeed;
  if (pev->spawnflags & SF_DOOR_START_OPEN) {
    pev->angles = m_vecAngle2;
    std::swap(m_vecAngle1, m_vecAngle2);
    pev->movedir = pev->movedir * -1;
  }
  m_toggle_state = TS_AT_BOTTOM;
  SetDoorTouch();
}

void CRotDoor::SetToggleState(int state) {
  pev->angles = state == TS_AT_TOP ? m_vecAngle2 : m_vecAngle1;
  UTIL_SetOrigin(pev, pev->origin);
}

// --- momentary_door -----------------------------------------------------------------

LINK_ENTITY_TO_CLASS(momentary_door, CMomentaryDoor)

TYPEDESCRIPTION CMomentaryDoor::m_SaveData[] = {
    DEFINE_FIELD(CMomentaryDoor, m_bMoveSnd, ftCharacter),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CMomentaryDoor, m_iState, ftInteger),
    DEFINE_FIELD(CMomentaryDoor, m_fLastPos, ftFloat),
    DEFINE_FIELD(CMomentaryDoor, m_bStopSnd, ftCharacter),
#endif
};

IMPLEMENT_SAVERESTORE(CMomentaryDoor, CBaseToggle)

void CMomentaryDoor::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "movesnd")) {
    m_bMoveSnd = ByteKey(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "stopsnd")) {
    m_bStopSnd = StopSoundFromKey(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "healthvalue")) {
    kvd->fHandled = 1;
  } else {
    CBaseToggle::KeyValue(kvd);
  }
}

void CMomentaryDoor::Precache() {
  pev->noise1 = kMomentaryMoveTable.Precache(m_bMoveSnd);
  pev->noise2 = kDoorStopTable.Precache(m_bStopSnd);
}

void CMomentaryDoor::Spawn() {
  SetMovedir(pev);
  pev->solid = SOLID_BSP;
  pev->movetype = MOVETYPE_PUSH;
  UTIL_SetOrigin(pev, pev->origin);
  g_engfuncs.set_model(edict(), STRING(pev->model));
  if (pev->dmg == 0) pev->dmg = 2;
  PlaceStops();
  SetTouch(nullptr);
  Precache();
}

// A number out of a byte's range is none.
VT_REPLACEABLE uint8_t CMomentaryDoor::StopSoundFromKey(const char *text) {
  const float number = UTIL_TextToFloat(text);
  return number >= 0 && number < 256 ? static_cast<uint8_t>(number) : 0;
}

VT_REPLACEABLE void CMomentaryDoor::PlaceStops() {
  if (pev->speed == 0) pev->speed = kDefaultDoorSpeed;
  SetLinearStops(pev, m_flLip, pev->spawnflags & SF_DOOR_START_OPEN, &m_vecPosition1, &m_vecPosition2);
}

// Each use sends the door to its place between the stops, which it reaches
// in a tenth of a second.
VT_REPLACEABLE void CMomentaryDoor::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (type != USE_SET) return;
  value = std::clamp(value, 0.0f, 1.0f);
  const Vector target = m_vecPosition1 + (m_vecPosition2 - m_vecPosition1) * value;
  const float speed = (target - pev->origin).Length() / kMomentaryArrival;
  if (speed == 0) return;
  const bool moving = !(pev->nextthink < pev->ltime || pev->nextthink == 0);
  if (!moving)
    PlayMoverSound(edict(), pev->noise1);
  else if (target == m_vecFinalDest)
    return;
  SetMoveDone(&CMomentaryDoor::MomentaryMoveDone);
  LinearMove(target, speed);
}

void CMomentaryDoor::MomentaryMoveDone() {
  ReportArrived();
  SetThink(&CMomentaryDoor::StopMoveSound);
  pev->nextthink = pev->ltime + 0.1f;
}

void CMomentaryDoor::StopMoveSound() {
  StopMoverSound(edict(), pev->noise1);
  PlayMoverSound(edict(), pev->noise2);
  AfterStopSound();
  SetThink(nullptr);
}

VT_REPLACEABLE void CMomentaryDoor::ReportArrived() {}
VT_REPLACEABLE void CMomentaryDoor::AfterStopSound() { pev->nextthink = -1; }
