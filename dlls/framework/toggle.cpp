// Two-state movers of the framework: a move starts and ends in the desired
// pass, its destination is taken relative to the parent, its velocity is set
// so that children follow, and it stops exactly where it is due.
#include "movewith.h"
#include "util.h"

// Its record is the stock one (toggle.cpp), with the move's speeds.

STATE CBaseToggle::GetState() {
  static const STATE kStates[] = {STATE_ON, STATE_OFF, STATE_TURN_ON, STATE_TURN_OFF};
  return m_toggle_state >= 0 && m_toggle_state < 4 ? kStates[m_toggle_state] : STATE_OFF;
}

// --- moves --------------------------------------------------------------------------

namespace {

// What a linear and an angular move are made of: the place they change, the
// destination and speed they keep, and how rates and places are set so that
// children follow.
struct MoveKind {
  Vector entvars_t::*place;
  Vector CBaseToggle::*destination;
  float CBaseToggle::*speed;
  void (*setRate)(CBaseEntity *, const Vector &);
  void (*assign)(CBaseEntity *, const Vector &, int);
  BASEPTR done;
  BASEPTR doneNow;
};

const MoveKind kLinear = {&entvars_t::origin, &CBaseToggle::m_vecFinalDest, &CBaseToggle::m_flLinearMoveSpeed,
                          UTIL_SetVelocity, UTIL_AssignOrigin,
                          static_cast<BASEPTR>(&CBaseToggle::LinearMoveDone),
                          static_cast<BASEPTR>(&CBaseToggle::LinearMoveDoneNow)};
const MoveKind kAngular = {&entvars_t::angles, &CBaseToggle::m_vecFinalAngle, &CBaseToggle::m_flAngularMoveSpeed,
                           UTIL_SetAvelocity, UTIL_SetAngles,
                           static_cast<BASEPTR>(&CBaseToggle::AngularMoveDone),
                           static_cast<BASEPTR>(&CBaseToggle::AngularMoveDoneNow)};

// The destination in the world: relative to the parent when there is one.
Vector Destination(CBaseToggle *mover, const MoveKind &kind) {
  const Vector &given = mover->*kind.destination;
  return mover->m_pMoveWith ? given + mover->m_pMoveWith->pev->*kind.place : given;
}

void ThinkInDesiredPass(CBaseToggle *mover, BASEPTR think) {
  mover->m_pfnThink = think;
  UTIL_DesiredThink(mover);
}

// A speed of 0 (a map may say so) would take for ever: the mover keeps its
// place and no arrival comes due, without dividing by zero.
void MoveNow(CBaseToggle *mover, const MoveKind &kind) {
  const Vector target = Destination(mover, kind);
  const Vector &place = mover->pev->*kind.place;
  const float speed = mover->*kind.speed;
  // A negative speed arrives at once, as in the stock line: moving at it
  // would head away with an arrival time already past.
  if (target == place || speed < 0) return ThinkInDesiredPass(mover, kind.doneNow);
  if (speed == 0) {
    kind.setRate(mover, Vector(0, 0, 0));
    mover->DontThink();
    return;
  }
  const Vector delta = target - place;
  const float travelTime = delta.Length() / speed;
  mover->SetNextThink(travelTime, 1);
  mover->m_pfnThink = kind.done;
  kind.setRate(mover, delta / travelTime);
}

void MoveDoneNow(CBaseToggle *mover, const MoveKind &kind) {
  kind.setRate(mover, Vector(0, 0, 0));
  kind.assign(mover, Destination(mover, kind), 1);
  mover->DontThink();
  CBaseEntity *entity = mover;
  if (const BASEPTR callback = mover->m_pfnCallWhenMoveDone) (entity->*callback)();
}

}  // namespace

void CBaseToggle::LinearMove(const Vector &destination, float speed) {
  m_flLinearMoveSpeed = speed;
  m_vecFinalDest = destination;
  ThinkInDesiredPass(this, static_cast<BASEPTR>(&CBaseToggle::LinearMoveNow));
}
void CBaseToggle::LinearMoveNow() { MoveNow(this, kLinear); }
void CBaseToggle::LinearMoveDone() { ThinkInDesiredPass(this, kLinear.doneNow); }
void CBaseToggle::LinearMoveDoneNow() { MoveDoneNow(this, kLinear); }

void CBaseToggle::AngularMove(const Vector &destinationAngles, float speed) {
  m_flAngularMoveSpeed = speed;
  m_vecFinalAngle = destinationAngles;
  ThinkInDesiredPass(this, static_cast<BASEPTR>(&CBaseToggle::AngularMoveNow));
}
void CBaseToggle::AngularMoveNow() { MoveNow(this, kAngular); }
void CBaseToggle::AngularMoveDone() { ThinkInDesiredPass(this, kAngular.doneNow); }
void CBaseToggle::AngularMoveDoneNow() { MoveDoneNow(this, kAngular); }

// As MoveNow will start it: a speed of 0 or less takes no time.
bool CBaseToggle::PendingMove(Vector *velocity, Vector *avelocity, float *time) {
  const bool linear = m_pfnThink == static_cast<BASEPTR>(&CBaseToggle::LinearMoveNow);
  if (!linear && m_pfnThink != static_cast<BASEPTR>(&CBaseToggle::AngularMoveNow)) return false;
  const MoveKind &kind = linear ? kLinear : kAngular;
  const Vector delta = Destination(this, kind) - pev->*kind.place;
  const float speed = this->*kind.speed;
  *time = speed > 0 ? delta.Length() / speed : 0;
  *(linear ? velocity : avelocity) = *time > 0 ? delta / *time : Vector(0, 0, 0);
  return true;
}

// --- directions --------------------------------------------------------------------

// A direction a key already gave stays.
void CBaseToggle::AxisDir(entvars_t *pev) {
  if (pev->movedir != Vector(0, 0, 0)) return;
  if (pev->spawnflags & SF_DOOR_ROTATE_Z)
    pev->movedir = Vector(0, 0, 1);
  else if (pev->spawnflags & SF_DOOR_ROTATE_X)
    pev->movedir = Vector(1, 0, 0);
  else
    pev->movedir = Vector(0, 1, 0);
}
