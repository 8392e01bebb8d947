// Creatures that fly or swim.
#include "flyingmonster.h"

#include <cmath>

#include "sentences.h"
#include "util.h"

namespace {

// Moves monsters through air or water on top of the base monster's movement. A wing-beat animation
// event sets the fly speed, Move copies it into the ground speed, and MoveExecute steps along a
// heading blended with the last travel direction while letting the fly speed decay. Flight
// behaviour depends on the movetype being MOVETYPE_FLY; otherwise movement falls back to the base
// class. Separate probes find the ceiling, the floor and the point where the creature's element
// ends.
enum { FLYING_AE_FLAP = 8, FLYING_AE_FLAPSOUND = 9 };

constexpr int kMoveStrafe = 1;  // move_to_origin keeps the facing
constexpr float kHullRaise = 32;
constexpr float kRestartSpeed = 200;
constexpr float kCruiseSpeed = 20;
constexpr float kCruiseDecay = 300;
constexpr float kSlowSpeed = 100;
constexpr float kSlowDecay = 75;
constexpr float kWingBeatSpeed = 400;
constexpr float kWaypointSlack = 64;
constexpr float kBankAngle = 90;
constexpr float kBankThreshold = 20;
constexpr float kBankRate = 220;
constexpr float kBankLongPause = 0.25f;
// Equals 220 * 0.25, so the step stops growing at the long pause without a jump.
constexpr float kBankLongPauseStep = 55;
constexpr float kCeilingSearch = 4096;
constexpr float kFloorSearch = 2048;
// A bisection of a finite line ends long before this; an infinite or
// undefined one ends here.
constexpr int kMaxBisections = 64;

}  // namespace

int CFlyingMonster::CheckLocalMove(const Vector &start, const Vector &end, CBaseEntity *target, float *distance) {
  // A swimmer never leaves the water.
  if (Swims() && UTIL_PointContents(end) != CONTENTS_WATER) return MOVECHECK_BLOCKED;
  const Vector raise(0, 0, kHullRaise);
  TraceResult tr;
  UTIL_TraceHull(start + raise, end + raise, dont_ignore_monsters, 2, edict(), &tr);
  // Written even when the move is blocked, giving the length covered before the hit; a swimmer
  // refused above leaves it untouched.
  if (distance) *distance = ((tr.end_position - raise) - start).Length();
  if (!tr.start_solid && tr.fraction >= 1.0f) return MOVECHECK_CLEAR;
  // Running into the target itself counts as clear, otherwise a creature could never close in on
  // its enemy.
  if (target && target->edict() == gpGlobals->trace_entity) return MOVECHECK_CLEAR;
  return MOVECHECK_BLOCKED;
}

void CFlyingMonster::Move(float interval) {
  if (FliesHere()) m_flGroundSpeed = m_flFlySpeed;
  CBaseMonster::Move(interval);
}

void CFlyingMonster::MoveExecute(CBaseEntity *target, const Vector &direction, float interval) {
  if (!FliesHere()) {
    CBaseMonster::MoveExecute(target, direction, interval);
    return;
  }
  // Started again after a rest: off at a good pace.
  if (gpGlobals->time - m_flStopTime > 1.0f && m_IdealActivity != m_movementActivity) {
    m_IdealActivity = m_movementActivity;
    m_flGroundSpeed = m_flFlySpeed = kRestartSpeed;
  }
  // The last travel direction, weighted by momentum, smooths the turn; if the two cancel out, the
  // heading falls back to straight up.
  Vector heading = direction + m_vecTravelDir * m_flMomentum;
  heading = heading.Length() > 0 ? heading.Normalize() : Vector(0, 0, 1);
  const Vector point = pev->origin + heading * (m_flGroundSpeed * interval);

  if (m_IdealActivity == m_movementActivity) {
    // The step above already used the ground speed, so this decay is felt at the next Move. From a
    // wing beat's 400, reaching 20 takes about 1.3 seconds.
    m_flFlySpeed = UTIL_Approach(kCruiseSpeed, m_flFlySpeed, kCruiseDecay * gpGlobals->frame_time);
  } else {
    m_flFlySpeed = UTIL_Approach(kSlowSpeed, m_flFlySpeed, kSlowDecay * gpGlobals->frame_time);
    // While the speed is still climbing to 100 the stop time stays current, which holds off the
    // restart above.
    if (m_flFlySpeed < kSlowSpeed) m_flStopTime = gpGlobals->time;
  }

  if (CheckLocalMove(pev->origin, point, target, nullptr) == MOVECHECK_CLEAR) {
    m_vecTravelDir = (point - pev->origin).Normalize();
    UTIL_MoveToOrigin(edict(), point, interval * m_flGroundSpeed, kMoveStrafe);
  } else {
    // Blocked: the position stays put, and clearing the travel direction keeps old momentum out of
    // the next heading.
    m_IdealActivity = GetStoppedActivity();
    m_flStopTime = gpGlobals->time;
    m_vecTravelDir = Vector(0, 0, 0);
  }
}

int CFlyingMonster::ShouldAdvanceRoute(float waypointDistance) {
  const WayPoint &waypoint = m_Route[m_iRouteIndex];
  // The goal is judged by its straight 3D distance, height included, instead of the distance
  // passed in.
  if (waypoint.iType & WAYPOINT_GOAL) waypointDistance = (waypoint.vecLocation - pev->origin).Length();
  // At speed 200 and a 0.1 second frame, the route advances within 20 + 64 = 84 units.
  return m_flGroundSpeed * gpGlobals->frame_time + kWaypointSlack >= waypointDistance;
}

Activity CFlyingMonster::GetStoppedActivity() { return FliesHere() ? ACT_HOVER : ACT_IDLE; }

void CFlyingMonster::Stop() {
  const Activity stopped = GetStoppedActivity();
  if (m_IdealActivity != stopped) {
    m_flFlySpeed = 0;
    m_IdealActivity = stopped;
  }
  pev->angles.z = 0;
  pev->angles.x = 0;
  m_vecTravelDir = Vector(0, 0, 0);
}

// How far the bank may move this time.
float CFlyingMonster::BankStep() {
  if (g_engfuncs.cvar_float("monsteryawspeedfix") == 0) return kBankRate * gpGlobals->frame_time;
  // Zero means no earlier call, so one frame's time stands in for the elapsed time.
  const float last = m_flLastRollTime != 0 ? m_flLastRollTime : gpGlobals->time - gpGlobals->frame_time;
  const float elapsed = gpGlobals->time - last;
  m_flLastRollTime = gpGlobals->time;
  return elapsed < kBankLongPause ? kBankRate * elapsed : kBankLongPauseStep;
}

float CFlyingMonster::ChangeYaw(int speed) {
  if (FliesHere()) {
    // Read before the base class turns the monster. A difference of 30 while moving aims for a
    // roll of -90; when stopped, the roll returns to level.
    const float diff = FlYawDiff();
    float target = 0;
    if (m_IdealActivity != GetStoppedActivity()) {
      if (diff < -kBankThreshold) {
        target = kBankAngle;
      } else if (diff > kBankThreshold) {
        target = -kBankAngle;
      }
    }
    pev->angles.z = UTIL_Approach(target, pev->angles.z, BankStep());
  }
  return CBaseMonster::ChangeYaw(speed);
}

void CFlyingMonster::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case FLYING_AE_FLAP:
      m_flFlySpeed = kWingBeatSpeed;
      break;
    case FLYING_AE_FLAPSOUND:
      if (m_pszWingSound) EMIT_SOUND_DYN(edict(), CHAN_BODY, m_pszWingSound, 1, ATTN_NORM, 0, PITCH_NORM);
      break;
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}

// A dead flyer falls as a walker does.
void CFlyingMonster::Killed(entvars_t *attacker, int gib) {
  // Leaving MOVETYPE_FLY before the base call makes FliesHere false, so later movement takes the
  // walker's path.
  pev->movetype = MOVETYPE_STEP;
  pev->flags &= ~FL_ONGROUND;
  pev->angles.z = 0;
  pev->angles.x = 0;
  CBaseMonster::Killed(attacker, gib);
}

float CFlyingMonster::CeilingZ(const Vector &position) {
  const Vector top = position + Vector(0, 0, kCeilingSearch);
  TraceResult tr;
  UTIL_TraceLine(position, top, ignore_monsters, nullptr, &tr);
  const float ceiling = tr.fraction != 1.0f ? tr.end_position.z : top.z;
  // For a swimmer the water's surface below that ceiling is the limit.
  return Swims() ? UTIL_WaterLevel(position, position.z, ceiling) : ceiling;
}

float CFlyingMonster::FloorZ(const Vector &position) {
  const Vector bottom = position - Vector(0, 0, kFloorSearch);
  TraceResult tr;
  UTIL_TraceLine(position, bottom, ignore_monsters, nullptr, &tr);
  return tr.fraction != 1.0f ? tr.end_position.z : bottom.z;
}

int CFlyingMonster::ProbeZ(const Vector &position, const Vector &probe, float *fraction) {
  const int element = UTIL_PointContents(position);
  // Already outside its own element, so no part of the line is usable.
  if ((element == CONTENTS_WATER) != Swims()) {
    *fraction = 0;
    return 1;
  }
  // Only the two ends are compared; the stretch between them is not sampled.
  if (UTIL_PointContents(probe) == element) {
    *fraction = 1;
    return 0;
  }
  const Vector line = probe - position;
  const float length = line.Length();
  const Vector direction = length > 0 ? line / length : Vector(0, 0, 1);
  float nearEnd = 0;
  float farEnd = length;
  // The near end stays inside the element and the far end outside, until they are within one unit.
  // With length 100 and the edge at 30, the near end goes 25, 28.1, 29.7, giving a fraction of
  // about 0.297, just short of the edge.
  for (int i = 0; i < kMaxBisections && farEnd - nearEnd > 1; ++i) {
    const float middle = (nearEnd + farEnd) * 0.5f;
    if (UTIL_PointContents(position + direction * middle) == element) {
      nearEnd = middle;
    } else {
      farEnd = middle;
    }
  }
  *fraction = length > 0 ? nearEnd / length : 0;
  return 1;
}
