// Swimming and the jump out of water at a ledge.
#include "pm_local.h"

namespace {
constexpr float kSinkSpeed = 60.0f;
constexpr float kSwimWishFactor = 0.8f;
constexpr float kPlungeSpeed = -180.0f;
constexpr float kWaterJumpProbeHeight = 8.0f;
constexpr float kWaterJumpProbeReach = 24.0f;
constexpr float kWaterJumpTime = 2000.0f;  // milliseconds
constexpr float kWaterJumpTimeCap = 10000.0f;
constexpr float kWaterJumpSpeed = 225.0f;
constexpr float kWaterJumpPush = -50.0f;
}  // namespace

void PM_WaterMove(void) {
  const usercmd_s &cmd = pmove->cmd;
  float wishvel[3];
  // The vertical parts of forward and right count too, so swimming follows the view up and down.
  for (int i = 0; i < 3; ++i) wishvel[i] = pmove->forward[i] * cmd.forward_move + pmove->right[i] * cmd.side_move;
  if (cmd.forward_move == 0.0f && cmd.side_move == 0.0f && cmd.up_move == 0.0f) {
    if (pmove->watertype != CONTENTS_FLOAT) wishvel[2] -= kSinkSpeed;  // one floats, idle
  } else
    wishvel[2] += cmd.up_move;

  float wishdir[3];
  _VectorCopy(wishvel, wishdir);
  float wishspeed = VectorNormalize(wishdir);
  // Only the speed is limited; wishdir keeps its direction. With max_speed 320 a wish of 400
  // becomes 320, then 256 after the swim factor.
  if (wishspeed > pmove->max_speed) wishspeed = pmove->max_speed;
  wishspeed *= kSwimWishFactor;

  _VectorAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);

  // Water friction.
  const float speed = Length(pmove->velocity);
  float newspeed = 0.0f;
  if (speed != 0.0f) {
    newspeed = speed - pmove->frametime * speed * pmove->move_vars->friction * pmove->friction;
    // A long frame could take off more than the whole speed; stopping at zero keeps the scaling
    // below from reversing the motion.
    if (newspeed < 0.0f) newspeed = 0.0f;
    VectorScale(pmove->velocity, newspeed / speed, pmove->velocity);
  }

  if (wishspeed < 0.1f) return;

  // Compares with the whole remaining speed, not the part along wishdir, so fast sideways drift
  // also holds back acceleration.
  const float addspeed = wishspeed - newspeed;
  if (addspeed > 0.0f) {
    float accelspeed = pmove->move_vars->accelerate * wishspeed * pmove->frametime * pmove->friction;
    if (accelspeed > addspeed) accelspeed = addspeed;
    VectorMA(pmove->velocity, accelspeed, wishdir, pmove->velocity);
  }

  // Glide up steps and slopes: drop onto the destination from a step above it.
  float dest[3];
  VectorMA(pmove->origin, pmove->frametime, pmove->velocity, dest);
  float start[3];
  _VectorCopy(dest, start);
  start[2] += pmove->move_vars->stepsize + 1.0f;
  const pmtrace_s tr = PM_TraceHull(start, dest);
  // If the raised start is inside something solid, the origin is still untouched and PM_FlyMove
  // makes the move instead.
  if (!tr.start_solid && !tr.all_solid) {
    _VectorCopy(tr.end_position, pmove->origin);
    return;
  }
  PM_FlyMove();
}

// Starts a water jump when a low probe ahead meets a steep wall and a second probe at the height
// of the hull's top finds free space. PM_WaterJump then carries it on.
void PM_CheckWaterJump(void) {
  if (pmove->water_jump_time != 0.0f) return;
  if (pmove->velocity[2] < kPlungeSpeed) return;

  float flat_velocity[3] = {pmove->velocity[0], pmove->velocity[1], 0.0f};
  const float speed = VectorNormalize(flat_velocity);
  float flat_forward[3] = {pmove->forward[0], pmove->forward[1], 0.0f};
  VectorNormalize(flat_forward);
  // Backing into the water is no attempt to climb out.
  if (speed != 0.0f && _DotProduct(flat_velocity, flat_forward) < 0.0f) return;

  const int saved_hull = pmove->hull;
  // Must be read before the switch to the point hull, since PM_HullMaxs answers for the hull in
  // use.
  const float saved_top = PM_HullMaxs()[2];
  float start[3];
  float end[3];
  _VectorCopy(pmove->origin, start);
  start[2] += kWaterJumpProbeHeight;
  VectorMA(start, kWaterJumpProbeReach, flat_forward, end);

  pmove->hull = PM_HULL_POINT;
  pmtrace_s tr = PM_TraceHull(start, end);
  if (tr.fraction < 1.0f && std::fabs(tr.plane_normal[2]) < 0.1f) {
    // The 8 units added before are taken off again: with a top of 36 the probe starts 36 above the
    // origin.
    start[2] += saved_top - kWaterJumpProbeHeight;
    VectorMA(start, kWaterJumpProbeReach, flat_forward, end);
    // The normal faces the player, so the negative factor pushes toward the wall: (-1, 0, 0) gives
    // (50, 0, 0). This has to precede the second trace, which overwrites tr.
    VectorScale(tr.plane_normal, kWaterJumpPush, pmove->movedir);
    tr = PM_TraceHull(start, end);
    if (tr.fraction == 1.0f) {
      pmove->water_jump_time = kWaterJumpTime;
      pmove->velocity[2] = kWaterJumpSpeed;
      pmove->old_buttons |= IN_JUMP;
      pmove->flags |= FL_WATERJUMP;
    }
  }
  pmove->hull = saved_hull;
}

// Counts the jump down by the command's milliseconds and ends it early once out of the water.
// Horizontal velocity is replaced by movedir on each call, while the vertical speed is left alone.
void PM_WaterJump(void) {
  if (pmove->water_jump_time > kWaterJumpTimeCap) pmove->water_jump_time = kWaterJumpTimeCap;
  pmove->water_jump_time -= pmove->cmd.msec;
  if (pmove->water_jump_time < 0.0f || pmove->waterlevel == 0) {
    pmove->water_jump_time = 0.0f;
    pmove->flags &= ~FL_WATERJUMP;
  }
  pmove->velocity[0] = pmove->movedir[0];
  pmove->velocity[1] = pmove->movedir[1];
}
