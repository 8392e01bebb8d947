// Utilities the framework adds: the muzzle light, turning the x axis about
// another axis, whether an entity faces a point, and a sight line stopped by
// its target that sees it.
#include <cmath>

#include "framework_util.h"
#include "library_data.h"
#include "profile_hooks.h"
#include "util.h"
#include "world.h"

namespace {

constexpr float kDegreesToRadians = 0.0174533f;
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr float kFacingCosine = 0.96f;  // about 16 degrees

// A value as a message byte, cut to a whole number.
int MessageByte(float value) { return static_cast<int>(value); }

struct AxisTurn {
  float s, c, t;
};

AxisTurn TurnAbout(const Vector &axis, float angle) {
  const float radians = angle * kDegreesToRadians;
  const float c = std::cos(radians);
  return {std::sin(radians), c, (1 - c) * axis.x};
}

}  // namespace

void UTIL_MuzzleLight(const Vector &origin, float radius, unsigned char red, unsigned char green,
                      unsigned char blue, float time, float decay) {
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &origin.x, nullptr);
  g_engfuncs.write_byte(TE_DLIGHT);
  WriteCoords(origin);
  g_engfuncs.write_byte(MessageByte(radius * 0.1f));
  g_engfuncs.write_byte(red);
  g_engfuncs.write_byte(green);
  g_engfuncs.write_byte(blue);
  g_engfuncs.write_byte(MessageByte(time * 10));
  g_engfuncs.write_byte(MessageByte(decay * 0.1f));
  g_engfuncs.message_end();
}

void UTIL_CreatureMuzzleLight(const Vector &origin, float radius, unsigned char red, unsigned char green,
                              unsigned char blue, float time, float decay) {
  if (g_LibraryData.creature_muzzle_lights) UTIL_MuzzleLight(origin, radius, red, green, blue, time, decay);
}

float UTIL_AngleDistance(float next, float cur) {
  // Reduced first: adding 360 to a huge difference leaves it as it was.
  float delta = std::fmod(next - cur, 360.0f);
  while (delta < -180) delta += 360;
  while (delta > 180) delta -= 360;
  return delta;
}

Vector UTIL_AxisRotationToVec(const Vector &axis, float angle) {
  const AxisTurn turn = TurnAbout(axis, angle);
  return Vector(axis.x * turn.t + turn.c, axis.y * turn.t + turn.s * axis.z, axis.z * turn.t - turn.s * axis.y);
}

Vector UTIL_AxisRotationToAngles(const Vector &axis, float angle) {
  const AxisTurn turn = TurnAbout(axis, angle);
  // Rounding may carry a cosine a hair past 1: keep it inside the domain.
  auto unit = [](float v) { return std::fmax(-1.0f, std::fmin(1.0f, v)); };
  const float pitch = -std::asin(unit(turn.t * axis.z - turn.s * axis.y)) * kRadiansToDegrees;
  float yaw = std::acos(unit(axis.x * turn.t + turn.c)) * kRadiansToDegrees;
  if (turn.t * axis.y + turn.s * axis.z < 0) yaw = -yaw;
  return Vector(pitch, yaw, 0);
}

bool UTIL_IsFacing(entvars_t *looker, const Vector &point) {
  Vector direction = point - looker->origin;
  direction.z = 0;
  direction = direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction.Normalize();
  Vector view = looker->v_angle;
  view.x = 0;
  UTIL_MakeVectors(view);
  return DotProduct(direction, gpGlobals->forward) > kFacingCosine;
}

// A trace that stops on the target itself has reached it.
bool SightStoppedByTargetSees() { return true; }
