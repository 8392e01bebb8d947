// Geometry the AI asks about: seeing part of a box, lobbing and throwing
// over obstacles, and the monster's ideal yaw.
#include <cmath>

#include "basemonster.h"
#include "game.h"
#include "util.h"

namespace {

constexpr int kBoxTries = 5;
constexpr float kMaxTossRise = 500;
constexpr float kApexProbe = 500;
constexpr float kApexClearance = 15;
constexpr float kMinLobSeconds = 0.1f;
constexpr float kFacingTolerance = 0.006f;
constexpr int kUnderWater = 3;

// Answers 0 when the gravity cvar pointer is null, which both solvers below refuse before they
// divide by it.
float Gravity(float adjustment) { return (g_psv_gravity ? g_psv_gravity->value : 0) * adjustment; }

// Both legs of a lob or throw must be clear: the rise counting monsters, the
// fall ignoring them.
bool ArcIsClear(entvars_t *thrower, const Vector &start, const Vector &end, const Vector &apex) {
  TraceResult tr;
  UTIL_TraceLine(start, apex, dont_ignore_monsters, ENT(thrower), &tr);
  if (tr.fraction != 1.0f) return false;
  // This leg is traced from the target up to the apex; a fraction of 1 means the line met nothing.
  UTIL_TraceLine(end, apex, ignore_monsters, ENT(thrower), &tr);
  return tr.fraction == 1.0f;
}

}  // namespace

int FBoxVisible(entvars_t *looker, entvars_t *target, Vector &visiblePoint, float inset) {
  const bool lookerUnder = looker->waterlevel == kUnderWater;
  // Only the extremes across the surface are refused: a submerged looker with a dry target, or a
  // submerged target with a looker that is not. Wading levels in between go on to the traces.
  if ((lookerUnder && target->waterlevel == 0) || (!lookerUnder && target->waterlevel == kUnderWater)) return 0;
  const Vector eye = looker->origin + looker->view_ofs;
  // Five random samples, so a mostly hidden target can be missed and the answer can differ between
  // calls; visiblePoint is written only on success.
  for (int i = 0; i < kBoxTries; ++i) {
    Vector point = target->origin;
    point.x += RANDOM_FLOAT(target->mins.x + inset, target->maxs.x - inset);
    point.y += RANDOM_FLOAT(target->mins.y + inset, target->maxs.y - inset);
    point.z += RANDOM_FLOAT(target->mins.z + inset, target->maxs.z - inset);
    TraceResult tr;
    UTIL_TraceLine(eye, point, ignore_monsters, ignore_glass, ENT(looker), &tr);
    if (tr.fraction == 1.0f) {
      visiblePoint = point;
      return 1;
    }
  }
  return 0;
}

// Without gravity nothing comes down: no lob is refused as no solution.
Vector VecCheckToss(entvars_t *thrower, const Vector &start, const Vector &endIn, float gravityAdjustment) {
  const Vector none(0, 0, 0);
  if (endIn.z - start.z > kMaxTossRise) return none;
  const float gravity = Gravity(gravityAdjustment);
  // The negated test also refuses a gravity that is not a number.
  if (!(gravity > 0)) return none;
  // Fills the gpGlobals->right and forward vectors that the scatter below reads.
  UTIL_MakeVectors(thrower->angles);

  Vector end = endIn;
  // Braces fix the order of the two draws, which a plain sum would not; together they shift the
  // end by at most 24 units.
  const float right[] = {RANDOM_FLOAT(-8, 8), RANDOM_FLOAT(-16, 16)};
  end = end + gpGlobals->right * (right[0] + right[1]);
  const float forward[] = {RANDOM_FLOAT(-8, 8), RANDOM_FLOAT(-16, 16)};
  end = end + gpGlobals->forward * (forward[0] + forward[1]);

  const Vector mid = (start + end) * 0.5f;
  TraceResult tr;
  UTIL_TraceLine(mid, mid + Vector(0, 0, kApexProbe), ignore_monsters, ENT(thrower), &tr);
  const float apexHeight = tr.end_position.z - kApexClearance;
  // Keeps both square roots below from taking a negative height.
  if (apexHeight < start.z || apexHeight < end.z) return none;

  // Time to climb to the apex: 100 units under gravity 800 gives sqrt(100 / 400) = 0.5 seconds,
  // hence a launch of 400 upward.
  const float rise = std::sqrt((apexHeight - start.z) / (0.5f * gravity));
  const float fall = std::sqrt((apexHeight - end.z) / (0.5f * gravity));
  if (rise < kMinLobSeconds) return none;

  Vector velocity = (end - start) / (rise + fall);
  velocity.z = gravity * rise;
  Vector apex = start + velocity * rise;
  // Full launch speed times the rise would put z at twice the climb (200 in that example), so the
  // known height replaces it.
  apex.z = apexHeight;
  if (!ArcIsClear(thrower, start, end, apex)) return none;
  return velocity;
}

// A throw needs a distance to cover, a speed to cover it at and gravity to
// bring it down; anything else is refused as no solution.
Vector VecCheckThrow(entvars_t *thrower, const Vector &start, const Vector &end, float speed,
                     float gravityAdjustment) {
  const Vector none(0, 0, 0);
  const float gravity = Gravity(gravityAdjustment);
  const Vector delta = end - start;
  const float distance = delta.Length();
  if (!(gravity > 0) || !(speed > 0) || distance == 0) return none;
  const float time = distance / speed;
  Vector velocity = delta / time;
  // Adds what gravity takes away: 500 units at speed 1000 last 0.5 seconds, so gravity 800 adds
  // 200 upward.
  velocity.z += gravity * time * 0.5f;

  Vector apex = start + delta * 0.5f;
  // The arc's point at half time, 25 units above the straight line in that example; on a sloped
  // throw it is not the highest point.
  apex.z += 0.5f * gravity * (time * 0.5f) * (time * 0.5f);
  if (!ArcIsClear(thrower, start, end, apex)) return none;
  return velocity;
}

float CBaseMonster::VecToYaw(const Vector &direction) {
  // A zero direction has no yaw, so the current one is kept.
  if (direction == Vector(0, 0, 0)) return pev->angles.y;
  return UTIL_VecToYaw(direction);
}

void CBaseMonster::MakeIdealYaw(const Vector &target) {
  const Vector &o = pev->origin;
  Vector direction;
  if (m_movementActivity == ACT_STRAFE_RIGHT) {
    direction = Vector(target.y - o.x, target.x - o.y, -o.z);
  } else if (m_movementActivity == ACT_STRAFE_LEFT) {
    direction = Vector(-target.y - o.x, target.x - o.y, -o.z);
  } else {
    direction = target - o;
  }
  pev->ideal_yaw = UTIL_VecToYaw(direction);
}

float CBaseMonster::FlYawDiff() {
  const float current = UTIL_AngleMod(pev->angles.y);
  if (current == pev->ideal_yaw) return 0;
  return UTIL_AngleDiff(pev->ideal_yaw, current);
}

// The difference is signed, so its size is compared and either turning side counts.
int CBaseMonster::FacingIdeal() { return std::fabs(FlYawDiff()) <= kFacingTolerance; }
