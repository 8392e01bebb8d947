// The framework's doors: placed relative to a parent and carrying their
// children, and a lever's door that reports whether it
// moves and where it was sent.
#include <utility>

#include "doors.h"
#include "profile_hooks.h"

namespace {

// On the framework a lever's door without a speed reaches each new place in 10 seconds.
constexpr float kMomentaryFreeSpeedFactor = 0.1f;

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

}  // namespace

void CBaseDoor::PostSpawn() { PlaceLinearStops(this, (pev->spawnflags & SF_DOOR_START_OPEN) != 0); }

void CBaseDoor::PlaceAtStop(const Vector &stop) { UTIL_AssignOrigin(this, stop + ParentOrigin(this)); }

// Each door turned back stops its own sound.
CBaseDoor *CBaseDoor::LinkSounding(CBaseDoor *linked) { return linked; }

bool CBaseDoor::NamesFirstAtBottom() const { return true; }

// As any byte key.
uint8_t CMomentaryDoor::StopSoundFromKey(const char *text) { return static_cast<uint8_t>(UTIL_TextToInt(text)); }

void CMomentaryDoor::PostSpawn() {
  m_vecPosition1 = m_vecPosition1 - ParentOrigin(this);
  m_vecPosition2 = m_vecPosition2 - ParentOrigin(this);
}

void CMomentaryDoor::ReportArrived() { m_iState = STATE_OFF; }

// Its think time is the framework's to keep.
void CMomentaryDoor::AfterStopSound() {}

// The door starts at rest; it keeps no default speed (without one it takes
// the same time to any place).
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
