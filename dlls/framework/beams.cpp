// What the framework adds to beams and sprites: trip wires that fire once per
// crossing, beam ends looked up again each time they are switched on, strikes
// that trip too, what counts as a point, and sprites that ride on an entity
// of the map's choice and fire their targets as they are switched.
#include <utility>

#include "effects.h"
#include "lightning.h"
#include "movewith.h"
#include "util.h"

namespace {

enum { SF_BEAM_TRIPPED = 0x80000 };
constexpr float kTripInterval = 0.1f;

}  // namespace

// No model, or a beam itself.
bool IsPointEntity(entvars_t *pev) { return !pev->modelindex || (pev->flags & FL_CUSTOMENTITY); }

// What crosses a trip beam: with a filter in netname, only entities of that
// class or name; without, players and monsters.
CBaseEntity *CBeam::GetTripEntity(TraceResult *tr) {
  if (tr->fraction == 1.0f || FNullEnt(tr->hit)) return nullptr;
  CBaseEntity *hit = ObjectOf(tr->hit);
  if (!hit) return nullptr;
  if (!FStringNull(pev->netname))
    return FStrEq(STRING(pev->netname), STRING(hit->pev->classname)) ||
                   FStrEq(STRING(pev->netname), STRING(hit->pev->targetname))
               ? hit
               : nullptr;
  return (hit->pev->flags & (FL_CLIENT | FL_MONSTER)) ? hit : nullptr;
}

// Fires the target once per crossing: again only after the beam was clear.
void CBeam::BeamTrip(const Vector &start, const Vector &end) {
  gpGlobals->trace_flags = 1;
  TraceResult tr;
  UTIL_TraceLine(start, end, dont_ignore_monsters, nullptr, &tr);
  CBaseEntity *tripper = GetTripEntity(&tr);
  if (!tripper) {
    pev->spawnflags &= ~SF_BEAM_TRIPPED;
  } else if (!(pev->spawnflags & SF_BEAM_TRIPPED)) {
    FireTargets(STRING(pev->target), tripper, this, USE_TOGGLE, 0);
    pev->spawnflags |= SF_BEAM_TRIPPED;
  }
}

// --- env_beam, env_lightning -------------------------------------------------------

// Ends that match nothing leave the beam where it was.
void CLightning::BeamUpdatePoints() {
  CBaseEntity *start = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszStartEntity));
  CBaseEntity *end = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszEndEntity));
  if (!start || !end) return;
  const bool startPoint = IsPointEntity(start);
  const bool endPoint = IsPointEntity(end);
  if (startPoint && endPoint) {
    SetType(BEAM_POINTS);
    SetStartPos(start->pev->origin);
    SetEndPos(end->pev->origin);
  } else if (startPoint || endPoint) {
    SetType(BEAM_ENTPOINT);
    SetStartPos((startPoint ? start : end)->pev->origin);
    SetEndEntity((startPoint ? end : start)->entindex());
  } else {
    SetType(BEAM_ENTS);
    SetStartEntity(start->entindex());
    SetEndEntity(end->entindex());
  }
  RelinkBeam();
}

// A strike hurts (or heals) what it meets, and every strike that meets what
// may trip the beam fires its target.
void CLightning::StrikeHits(const Vector &from, const Vector &to) {
  if (pev->dmg == 0 && FStringNull(pev->target)) return;
  TraceResult tr;
  UTIL_TraceLine(from, to, dont_ignore_monsters, nullptr, &tr);
  if (pev->dmg != 0) {
    pev->dmgtime = gpGlobals->time - 1;
    BeamDamage(&tr);
  }
  if (FStringNull(pev->target)) return;
  if (CBaseEntity *tripper = GetTripEntity(&tr)) FireTargets(STRING(pev->target), tripper, this, USE_TOGGLE, 0);
}

void CLightning::TripThink() {
  SetNextThink(kTripInterval);
  if (pev->dmg != 0) {
    TraceResult tr;
    UTIL_TraceLine(GetStartPos(), GetEndPos(), dont_ignore_monsters, nullptr, &tr);
    BeamDamage(&tr);
  }
  if (!FStringNull(pev->target)) BeamTrip(GetStartPos(), GetEndPos());
}

bool CSprite::TakeAttachment() {
  if (FStringNull(pev->message)) return true;
  CBaseEntity *followed = UTIL_FindEntityByTargetname(nullptr, STRING(pev->message));
  if (!followed) {
    pev->effects = EF_NODRAW;
    return false;
  }
  SetAttachment(followed->edict(), UTIL_WholeNumber(pev->frags));
  return true;
}

void CSprite::Switching(USE_TYPE type) { SUB_UseTargets(this, type, 0); }
