// The toolbox of the weapon event handlers: whose event it is, where the
// muzzle and the ejected shell are, and the small effects every gun shares.
#include <cmath>

#include "cl_services.h"
#include "ev_hldm.h"

namespace {

// Works out whose event is being played, and from that the eye height at which bullets and shells
// start. The local player's height comes from the engine, another player's from the ducking flag,
// and an entity that is no player gets the standing height. The remaining helpers wrap single
// engine effects or do simple line geometry.
constexpr float kEyeHeight = 28;
constexpr float kDuckedEyeHeight = 12;
constexpr float kShellLife = 2.5f;
enum { EF_MUZZLEFLASH_BIT = 2 };

Vector LocalViewHeight() {
  Vector height(0, 0, 0);
  gEngfuncs.events->local_player_view_height(&height.x);
  return height;
}

Vector DuckedOrStanding(const event_args_s *args) {
  return Vector(0, 0, args->ducking == 1 ? kDuckedEyeHeight : kEyeHeight);
}

}  // namespace

// Mode 4 is enough by itself; any other nonzero mode also needs the inset set to 2, and a missing
// cvar counts as no.
bool ViewInsideWatchedPlayer() {
  enum { OBS_IN_EYE = 4, PIP_IN_EYE = 2 };
  if (g_iUser1 == OBS_IN_EYE) return true;
  const cvar_t *pip = gEngfuncs.get_cvar_pointer("spec_pip");
  return g_iUser1 && pip && pip->value == PIP_IN_EYE;
}

bool EV_IsPlayer(int index) { return index >= 1 && index <= gEngfuncs.get_max_clients(); }

bool EV_IsLocal(int index) {
  // Inside a watched player's view, that player counts as the local one.
  if (ViewInsideWatchedPlayer()) return index == g_iUser2;
  // Event indices start at 1 but is_local counts from 0.
  return gEngfuncs.events->is_local(index - 1) != 0;
}

void EV_GetGunPosition(const event_args_s *args, float *position, const float *origin) {
  Vector offset(0, 0, kEyeHeight);
  if (EV_IsPlayer(args->entindex)) {
    if (EV_IsLocal(args->entindex) && !ViewInsideWatchedPlayer())
      offset = LocalViewHeight();
    else
      offset = DuckedOrStanding(args);
  }
  // The sum is complete before position is written, so both pointers may name the same array. With
  // origin z 100, another player's gun is at 128 standing and 112 ducked.
  const Vector gun = Vector(origin) + offset;
  for (int i = 0; i < 3; ++i) position[i] = gun[i];
}

void EV_GetDefaultShellInfo(const event_args_s *args, const float *origin, const float *velocity,
                            float *shellVelocity, float *shellOrigin, const float *forward, const float *right,
                            const float *up, float forwardScale, float upScale, float rightScale) {
  Vector offset(0, 0, kEyeHeight);
  if (EV_IsPlayer(args->entindex)) offset = EV_IsLocal(args->entindex) ? LocalViewHeight() : DuckedOrStanding(args);
  const float fR = gEngfuncs.random_float(50, 70);
  const float fU = gEngfuncs.random_float(100, 150);
  const Vector f(forward), r(right), u(up);
  // The shooter's own velocity is included, so the shell keeps pace with a running player.
  const Vector v = Vector(velocity) + r * fR + u * fU + f * 25;
  const Vector o = Vector(origin) + offset + u * upScale + f * forwardScale + r * rightScale;
  for (int i = 0; i < 3; ++i) {
    shellVelocity[i] = v[i];
    shellOrigin[i] = o[i];
  }
}

void EV_EjectBrass(const float *origin, const float *velocity, float rotation, int model, int soundType) {
  const Vector angles(0, rotation, 0);
  gEngfuncs.effects->temp_model(origin, velocity, &angles.x, kShellLife, model, soundType);
}

void EV_MuzzleFlash() {
  cl_entity_s *view = GetViewEntity();
  if (view) view->curstate.effects |= EF_MUZZLEFLASH_BIT;
}

void EV_CreateTracer(const float *start, const float *end) { gEngfuncs.effects->tracer(start, end); }

bool EV_PointLineIntersect(const Vector &start, const Vector &end, const Vector &point, float radius,
                           Vector *nearest) {
  const Vector path = end - start;
  const float length = path.Length();
  // A path of zero length gets a zero direction instead of a division by zero; nearest is then
  // start and the result false. From (0,0,0) to (100,0,0), point (40,3,0) with radius 5 gives
  // nearest (40,0,0) and true.
  const Vector d = length > 0 ? path * (1 / length) : Vector(0, 0, 0);
  *nearest = start + d * DotProduct(point - start, d);
  return (*nearest - point).Length() < radius && (*nearest - start).Length() < length;
}

cl_entity_s *GetEntity(int index) { return gEngfuncs.get_entity_by_index(index); }
cl_entity_s *GetViewEntity() { return gEngfuncs.get_view_model(); }
