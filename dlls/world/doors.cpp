// Sliding, rotating and lever-driven doors, and water that moves like one.
// The derived framework has versions of its own of all of them.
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
  SF_DOOR_SILENT = static_cast<int>(0x80000000)
};

constexpr float kDefaultDoorSpeed = 100;
constexpr float kMomentaryArrival = 0.1f;  // a lever's door reaches each new place this soon

uint8_t ByteKey(const char *text) { return static_cast<uint8_t>(UTIL_TextToInt(text)); }

}  // namespace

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
  int ObjectCaps() override { return (pev->spawnflags & SF_DOOR_USE_ONLY) ? FCAP_IMPULSE_USE : 0; }
  void SetToggleState(int state) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Blocked(CBaseEntity *other) override;

  VT_EXPORT void DoorTouch(CBaseEntity *other);
  int DoorActivate();
  void DoorGoUp();
  VT_EXPORT void DoorGoDown();
  VT_EXPORT void DoorHitTop();
  VT_EXPORT void DoorHitBottom();

 protected:
  bool Silent() const { return (pev->spawnflags & SF_DOOR_SILENT) != 0; }
  bool Rotating() const { return FClassnameIs(pev, "func_door_rotating"); }
  void SetDoorTouch() {
    if (!(pev->spawnflags & SF_DOOR_USE_ONLY)) SetTouch(&CBaseDoor::DoorTouch);
  }
  // Back the other way: a closing door opens again, anything else closes.
  void Reverse() {
    if (m_toggle_state == TS_GOING_DOWN)
      DoorGoUp();
    else
      DoorGoDown();
  }
  float SwingSign();
};

LINK_ENTITY_TO_CLASS(func_door, CBaseDoor)
LINK_ENTITY_TO_CLASS(func_water, CBaseDoor)

TYPEDESCRIPTION CBaseDoor::m_SaveData[] = {
    DEFINE_FIELD(CBaseDoor, m_bHealthValue, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bMoveSnd, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bStopSnd, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bLockedSound, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bLockedSentence, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bUnlockedSound, ftCharacter),
    DEFINE_FIELD(CBaseDoor, m_bUnlockedSentence, ftCharacter),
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
  if (FStrEq(kvd->szKeyName, "skin")) {
    pev->skin = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "WaveHeight")) {
    pev->scale = static_cast<float>(std::atof(kvd->szValue)) * (1.0f / 8.0f);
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

  SetLinearStops(pev, m_flLip, pev->spawnflags & SF_DOOR_START_OPEN, &m_vecPosition1, &m_vecPosition2);
  m_toggle_state = TS_AT_BOTTOM;
  SetDoorTouch();
}

void CBaseDoor::SetToggleState(int state) {
  if (state == TS_AT_TOP)
    UTIL_SetOrigin(pev, m_vecPosition2);
  else
    UTIL_SetOrigin(pev, m_vecPosition1);
}

void CBaseDoor::DoorTouch(CBaseEntity *other) {
  if (!other->IsPlayer()) return;
  if (!FStringNull(m_sMaster) && !UTIL_IsMasterTriggered(m_sMaster, other))
    PlayLockSounds(pev, &m_lockSounds, 1, 0);
  // A door somebody targets opens only when it is fired.
  if (!FStringNull(pev->targetname)) {
    PlayLockSounds(pev, &m_lockSounds, 1, 0);
    return;
  }
  m_hActivator = other;
  if (DoorActivate()) SetTouch(nullptr);
}

void CBaseDoor::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  m_hActivator = activator;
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
  if (!Silent() && m_toggle_state != TS_GOING_UP && m_toggle_state != TS_GOING_DOWN)
    PlayMoverSound(edict(), pev->noise1);
  m_toggle_state = TS_GOING_UP;
  SetMoveDone(&CBaseDoor::DoorHitTop);
  if (Rotating())
    AngularMove(m_vecAngle2 * SwingSign(), pev->speed);
  else
    LinearMove(m_vecPosition2, pev->speed);
}

void CBaseDoor::DoorGoDown() {
  if (!Silent() && m_toggle_state != TS_GOING_UP && m_toggle_state != TS_GOING_DOWN)
    PlayMoverSound(edict(), pev->noise1);
  m_toggle_state = TS_GOING_DOWN;
  SetMoveDone(&CBaseDoor::DoorHitBottom);
  if (Rotating())
    AngularMove(m_vecAngle1, pev->speed);
  else
    LinearMove(m_vecPosition1, pev->speed);
}

void CBaseDoor::DoorHitTop() {
  if (!Silent()) {
    StopMoverSound(edict(), pev->noise1);
    PlayMoverSound(edict(), pev->noise2);
  }
  m_toggle_state = TS_AT_TOP;
  if (pev->spawnflags & SF_DOOR_NO_AUTO_RETURN) {
    SetDoorTouch();
  } else {
    SetThink(&CBaseDoor::DoorGoDown);
    pev->nextthink = m_flWait == -1 ? -1 : pev->ltime + m_flWait;
  }
  if (!FStringNull(pev->netname) && (pev->spawnflags & SF_DOOR_START_OPEN))
    FireTargets(STRING(pev->netname), m_hActivator, this, USE_TOGGLE, 0);
  SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
}

void CBaseDoor::DoorHitBottom() {
  if (!Silent()) {
    StopMoverSound(edict(), pev->noise1);
    PlayMoverSound(edict(), pev->noise2);
  }
  m_toggle_state = TS_AT_BOTTOM;
  SetDoorTouch();
  SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
  if (!FStringNull(pev->netname) && !(pev->spawnflags & SF_DOOR_START_OPEN))
    FireTargets(STRING(pev->netname), m_hActivator, this, USE_TOGGLE, 0);
}

void CBaseDoor::Blocked(CBaseEntity *other) {
  if (pev->dmg != 0) other->TakeDamage(pev, pev, pev->dmg, DMG_CRUSH);
  // A satchel charge caught in a door goes off rather than jam it.
  if (g_engfuncs.cvar_float("satchelfix") != 0 && FClassnameIs(other->pev, "monster_satchel"))
    other->Use(this, this, USE_ON, 0);

  if (m_flWait >= 0) {
    if (!Silent()) StopMoverSound(edict(), pev->noise1);
    Reverse();
  }

  // Doors of one name move as one: the others turn back with this one.
  if (FStringNull(pev->targetname)) return;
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
}

// --- func_door_rotating -------------------------------------------------------------

class CRotDoor : public CBaseDoor {
 public:
  void Spawn() override;
  void SetToggleState(int state) override;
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
  uint8_t m_bStopSnd;  // not saved: a restored door stops silently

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
};

LINK_ENTITY_TO_CLASS(momentary_door, CMomentaryDoor)

TYPEDESCRIPTION CMomentaryDoor::m_SaveData[] = {
    DEFINE_FIELD(CMomentaryDoor, m_bMoveSnd, ftCharacter),
};

IMPLEMENT_SAVERESTORE(CMomentaryDoor, CBaseToggle)

void CMomentaryDoor::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "movesnd")) {
    m_bMoveSnd = ByteKey(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "stopsnd")) {
    const float number = static_cast<float>(std::atof(kvd->szValue));
    m_bStopSnd = number >= 0 && number < 256 ? static_cast<uint8_t>(number) : 0;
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
  if (pev->speed == 0) pev->speed = kDefaultDoorSpeed;
  if (pev->dmg == 0) pev->dmg = 2;
  SetLinearStops(pev, m_flLip, pev->spawnflags & SF_DOOR_START_OPEN, &m_vecPosition1, &m_vecPosition2);
  SetTouch(nullptr);
  Precache();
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
