// Sliding, rotating and lever-driven doors, and water that moves like one.
// On the framework a door also moves with a parent and keeps its stops
// relative to it, may fire its targets when it starts rather than when it
// arrives, obeys on and off uses, may be made touchable or usable only when
// aimed at, and a lever's door reports its state and its place.
#include <algorithm>
#include <cstdlib>

#include "movers.h"
#include "util.h"

namespace {

enum {
  SF_DOOR_START_OPEN = 1,
  SF_DOOR_ROTATE_BACKWARDS = 2,
  SF_DOOR_PASSABLE = 8,
  SF_DOOR_ONEWAY = 0x10,
  SF_DOOR_NO_AUTO_RETURN = 0x20,
  SF_DOOR_USE_ONLY = 0x100,
  SF_DOOR_FORCETOUCHABLE = 0x400,  // the framework's: touchable though used only
  SF_DOOR_SILENT = static_cast<int>(0x80000000)
};

constexpr float kDefaultDoorSpeed = 100;
constexpr float kMomentaryArrival = 0.1f;  // a lever's door reaches each new place this soon
// On the framework a lever's door without a speed reaches each new place in 10 seconds.
constexpr float kMomentaryFreeSpeedFactor = 0.1f;

uint8_t ByteKey(const char *text) { return static_cast<uint8_t>(UTIL_TextToInt(text)); }

}  // namespace

// Where the framework's doors differ in how they are placed: relative to a
// parent, carrying their children; the stock line's stand in the world.
#ifdef VT_FRAMEWORK
#include "framework_calls.h"

namespace {

Vector ParentOrigin(const CBaseEntity *entity) {
  return entity->m_pMoveWith ? entity->m_pMoveWith->pev->origin : Vector(0, 0, 0);
}

// The two stops of a sliding door relative to its parent; one that starts
// open is moved there (and children that attach later with it), and its
// stops swap.
void PlaceLinearStops(CBaseToggle *door, bool startOpen) {
  entvars_t *pev = door->pev;
  const Vector parent = ParentOrigin(door);
  door->m_vecPosition1 = pev->origin - parent;
  door->m_vecPosition2 = door->m_vecPosition1 + (LinearMoverStop(pev, door->m_flLip) - pev->origin);
  if (!startOpen) return;
  door->m_vecSpawnDisplacement = door->m_vecSpawnDisplacement + (door->m_vecPosition2 + parent - pev->origin);
  UTIL_AssignOrigin(door, door->m_vecPosition2 + parent);
  std::swap(door->m_vecPosition1, door->m_vecPosition2);
}

void PlaceAtStop(CBaseEntity *door, const Vector &stop) { UTIL_AssignOrigin(door, stop + ParentOrigin(door)); }

// A lever's door's stop sound number: as any byte key.
uint8_t StopSoundNumber(const char *text) { return ByteKey(text); }

}  // namespace
#else
namespace {

void PlaceAtStop(CBaseEntity *door, const Vector &stop) { UTIL_SetOrigin(door->pev, stop); }

// A lever's door's stop sound number: a number out of a byte's range is none.
uint8_t StopSoundNumber(const char *text) {
  const float number = UTIL_TextToFloat(text);
  return number >= 0 && number < 256 ? static_cast<uint8_t>(number) : 0;
}

}  // namespace
#endif

class CBaseDoor : public CBaseToggle {
 public:
  uint8_t m_bHealthValue;
  uint8_t m_bMoveSnd;
  uint8_t m_bStopSnd;
  locksounds m_lockSounds;
  uint8_t m_bLockedSound;
  uint8_t m_bLockedSentence;
  uint8_t m_bUnlockedSound;
  uint8_t m_bUnlockedSentence;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override;
  void SetToggleState(int state) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Blocked(CBaseEntity *other) override;

  VT_EXPORT void DoorTouch(CBaseEntity *other);
  int DoorActivate();
  VT_EXPORT void DoorGoDown();
  VT_EXPORT void DoorHitTop();
  VT_EXPORT void DoorHitBottom();

  // The framework's modes and placing; the stock line has none of them.
#ifdef VT_FRAMEWORK
  int m_iOnOffMode;      // on and off uses open and close it
  int m_iImmediateMode;  // fires its targets when it starts moving
  int m_iDirectUse;      // used only when aimed at

  void PostSpawn() override { PlaceLinearStops(this, (pev->spawnflags & SF_DOOR_START_OPEN) != 0); }
  VT_EXPORT void DoorGoUp();

 protected:
  bool OnOffMode() const { return m_iOnOffMode != 0; }
  bool ImmediateMode() const { return m_iImmediateMode != 0; }
  bool DirectUse() const { return m_iDirectUse != 0; }
  bool ForceTouchable() const { return (pev->spawnflags & SF_DOOR_FORCETOUCHABLE) != 0; }
  // The stops come at activation, once the parent is known.
  void PlaceStopsAtSpawn() {}
  // The target fired on arrival where the start-open name is not.
  string_t ArrivalName() const { return pev->message; }
  void WaitForGood() { DontThink(); }
  bool LockedFor(CBaseEntity *activator) const { return !UTIL_IsMasterTriggered(m_sMaster, activator); }
  bool TakeModeKey(KeyValueData *kvd) {
    const struct {
      const char *key;
      int *flag;
    } kFlags[] = {{"onoffmode", &m_iOnOffMode}, {"immediatemode", &m_iImmediateMode}, {"directuse", &m_iDirectUse}};
    for (const auto &field : kFlags) {
      if (FStrEq(kvd->szKeyName, field.key)) {
        *field.flag = UTIL_TextToInt(kvd->szValue) != 0;
        kvd->fHandled = 1;
        return true;
      }
    }
    return false;
  }
#else
  void DoorGoUp();

 protected:
  static bool OnOffMode() { return false; }
  static bool ImmediateMode() { return false; }
  static bool DirectUse() { return false; }
  static bool ForceTouchable() { return false; }
  void PlaceStopsAtSpawn() {
    SetLinearStops(pev, m_flLip, pev->spawnflags & SF_DOOR_START_OPEN, &m_vecPosition1, &m_vecPosition2);
  }
  static string_t ArrivalName() { return 0; }
  void WaitForGood() { pev->nextthink = -1; }
  // The stock line checks the master only when the door activates.
  static bool LockedFor(CBaseEntity *) { return false; }
  static bool TakeModeKey(KeyValueData *) { return false; }
#endif
  bool Silent() const { return (pev->spawnflags & SF_DOOR_SILENT) != 0; }
  bool Rotating() const { return FClassnameIs(pev, "func_door_rotating"); }
  bool Touchable() const { return !(pev->spawnflags & SF_DOOR_USE_ONLY) || ForceTouchable(); }
  void SetDoorTouch() {
    if (Touchable()) SetTouch(&CBaseDoor::DoorTouch);
  }
  // Back the other way: a closing door opens again, anything else closes.
  void Reverse() {
    if (m_toggle_state == TS_GOING_DOWN)
      DoorGoUp();
    else
      DoorGoDown();
  }
  void StartMoveSound() {
    if (!Silent() && m_toggle_state != TS_GOING_UP && m_toggle_state != TS_GOING_DOWN)
      PlayMoverSound(edict(), pev->noise1);
  }
  void Arrive() {
    if (Silent()) return;
    StopMoverSound(edict(), pev->noise1);
    PlayMoverSound(edict(), pev->noise2);
  }
  void FireNamed(string_t name) {
    if (!FStringNull(name)) FireTargets(STRING(name), m_hActivator, this, USE_TOGGLE, 0);
  }
  float SwingSign();
};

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

void CBaseDoor::SetToggleState(int state) { PlaceAtStop(this, state == TS_AT_TOP ? m_vecPosition2 : m_vecPosition1); }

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
#ifdef VT_FRAMEWORK
  FireNamed((pev->spawnflags & SF_DOOR_START_OPEN) ? ArrivalName() : pev->netname);
  if (!ImmediateMode()) SUB_UseTargets(m_hActivator, OnOffMode() ? USE_ON : USE_TOGGLE, 0);
#else
  SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
  if (!(pev->spawnflags & SF_DOOR_START_OPEN)) FireNamed(pev->netname);
#endif
}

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
#ifdef VT_FRAMEWORK
  // The name may be an alias's; each door stops its own sound, and children
  // come along.
  const char *name = STRING(pev->targetname);
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e; e = UTIL_FindEntityByTargetname(e, name)) {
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
    if (!door->Silent()) StopMoverSound(door->edict(), door->pev->noise1);
    door->Reverse();
  }
#else
  edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(pev->targetname));
  for (; !FNullEnt(found); found = g_engfuncs.find_entity_by_string(found, "targetname", STRING(pev->targetname))) {
    if (found == edict()) continue;
    const bool linear = FClassnameIs(VARS(found), "func_door");
    if (!linear && !FClassnameIs(VARS(found), "func_door_rotating")) continue;
    CBaseDoor *door = static_cast<CBaseDoor *>(ObjectOf(found));
    if (!door || door->m_flWait < 0) continue;
    if (door->pev->velocity == pev->velocity && door->pev->avelocity == pev->avelocity) {
      if (linear) {
        UTIL_SetOrigin(door->pev, pev->origin);
        door->pev->velocity = Vector(0, 0, 0);
      } else {
        door->pev->angles = pev->angles;
        door->pev->avelocity = Vector(0, 0, 0);
      }
    }
    if (!Silent()) StopMoverSound(edict(), pev->noise1);
    door->Reverse();
  }
#endif
}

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

class CMomentaryDoor : public CBaseToggle {
 public:
  uint8_t m_bMoveSnd;
  uint8_t m_bStopSnd;  // saved on the framework only: a stock door restored stops silently

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void MomentaryMoveDone();
  VT_EXPORT void StopMoveSound();
  // Its stops (and, on the stock line, its default speed).
  void PlaceStops();

#ifdef VT_FRAMEWORK
  // The framework's lever door reports whether it moves and where it was sent,
  // and keeps its stops relative to its parent.
  STATE m_iState;
  float m_fLastPos;

  float CalcRatio(CBaseEntity *locus) override { return m_fLastPos; }
  STATE GetState() override { return m_iState; }
  void PostSpawn() override {
    m_vecPosition1 = m_vecPosition1 - ParentOrigin(this);
    m_vecPosition2 = m_vecPosition2 - ParentOrigin(this);
  }
#endif
};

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
    m_bStopSnd = StopSoundNumber(kvd->szValue);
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

#ifdef VT_FRAMEWORK
// The framework's door starts at rest; it keeps no default speed (without one
// it takes the same time to any place).
void CMomentaryDoor::PlaceStops() {
  m_iState = STATE_OFF;
  PlaceLinearStops(this, (pev->spawnflags & SF_DOOR_START_OPEN) != 0);
}

// A value that is not a number counts as closed; without a speed the door
// takes the same time to any place.
void CMomentaryDoor::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (type != USE_VALUE || IsLockedByMaster()) return;
  if (value > 1) value = 1;
  if (!(value >= 0)) value = 0;
  const Vector target = m_vecPosition1 + (m_vecPosition2 - m_vecPosition1) * value;
  float speed = pev->speed;
  if (speed == 0) speed = kMomentaryFreeSpeedFactor * (target + ParentOrigin(this) - pev->origin).Length();
  if (speed == 0) return;
  if (m_iState == STATE_OFF) {
    m_iState = STATE_ON;
    PlayMoverSound(edict(), pev->noise1);
  }
  m_fLastPos = value;
  LinearMove(target, speed);
  SetMoveDone(&CMomentaryDoor::MomentaryMoveDone);
}

void CMomentaryDoor::MomentaryMoveDone() {
  m_iState = STATE_OFF;
  SetThink(&CMomentaryDoor::StopMoveSound);
  pev->nextthink = pev->ltime + 0.1f;
}

void CMomentaryDoor::StopMoveSound() {
  StopMoverSound(edict(), pev->noise1);
  PlayMoverSound(edict(), pev->noise2);
  SetThink(nullptr);
}
#else
void CMomentaryDoor::PlaceStops() {
  if (pev->speed == 0) pev->speed = kDefaultDoorSpeed;
  SetLinearStops(pev, m_flLip, pev->spawnflags & SF_DOOR_START_OPEN, &m_vecPosition1, &m_vecPosition2);
}

void CMomentaryDoor::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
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
  SetThink(&CMomentaryDoor::StopMoveSound);
  pev->nextthink = pev->ltime + 0.1f;
}

void CMomentaryDoor::StopMoveSound() {
  StopMoverSound(edict(), pev->noise1);
  PlayMoverSound(edict(), pev->noise2);
  pev->nextthink = -1;
  SetThink(nullptr);
}
#endif
