// The framework's moving brushes: what they fire and the movers of their
// own name are found through aliases, and "*locus" for the activator; a
// pressed button fires before it sets off its return; a lift's or a train's
// sound may be a file the map names.
#include "buttons.h"
#include "movers.h"
#include "plats.h"
#include "profile_hooks.h"
#include "util.h"

CBaseEntity *MoverFindNamed(CBaseEntity *after, const char *name) { return UTIL_FindEntityByTargetname(after, name); }

CBaseEntity *MoverFindNamedFor(CBaseEntity *after, const char *name, CBaseEntity *activator) {
  return UTIL_FindEntityByTargetname(after, name, activator);
}

// A pressed button fires its targets before its return is set off.
bool ButtonFiresBeforeReturn() { return true; }

string_t CBasePlatTrain::ChosenSound(const CNumberedSounds &table, int number, string_t mapSound) {
  return table.PrecacheOr(number, mapSound);
}

// --- lifts: their stops follow a parent, and a use sets them off at the next think ---

namespace {
constexpr float kPlatMoveDelay = 0.01f;  // a lift moves this long after a use
}  // namespace

void CFuncPlat::PostSpawn() {
  if (!m_pMoveWith) return;
  m_vecPosition1 = m_vecPosition1 - m_pMoveWith->pev->origin;
  m_vecPosition2 = m_vecPosition2 - m_pMoveWith->pev->origin;
}

// Moves start in the desired pass: the time comes from the way and speed.
float CFuncPlat::MoveTime(const Vector &destination) {
  const Vector parent = m_pMoveWith ? m_pMoveWith->pev->origin : Vector(0, 0, 0);
  return pev->speed > 0 ? (destination + parent - pev->origin).Length() / pev->speed : 0;
}

// A turning lift's axes may be given as a key.
void CFuncPlatRot::KeyValue(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "axes")) return CFuncPlat::KeyValue(kvd);
  UTIL_StringToVector(&pev->movedir.x, kvd->szValue);
  kvd->fHandled = 1;
}

// The move starts at the next think, not inside the use.
void CFuncPlat::SetOff(int up) {
  if (up)
    SetThink(&CFuncPlat::CallGoUp);
  else
    SetThink(&CFuncPlat::CallGoDown);
  SetNextThink(kPlatMoveDelay);
}

// --- buttons: stops that follow a parent, and a use handler players cannot reach ---

// Its stops are taken again once it is linked to its parent, relative to it.
void CBaseButton::PostSpawn() {
  SetStops(m_pMoveWith ? pev->origin - m_pMoveWith->pev->origin : pev->origin);
}

void CBaseButton::ButtonUse_IgnorePlayer(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (caller && caller->IsPlayer()) return;
  ButtonUse(activator, caller, type, value);
}
