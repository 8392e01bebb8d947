// Ground and air movement: friction, acceleration, the walk move with stair
// stepping, the sliding sweep, gravity, noclip, spectators and tossed players.
#include <cstring>

#include "pm_local.h"

namespace {
// Moves the player for one frame by reading and writing the shared pmove state. The walk and air
// moves take a wish direction from the view, accelerate along it, add the base velocity, and leave
// obstacles to PM_FlyMove, which sweeps the hull and clips the velocity against each surface it
// meets. Gravity comes either in two halves or whole, the whole form serving tossed entities,
// which make a single push and may rebound. Noclip and spectator movement set the origin without a
// trace.
constexpr int kMaxClipPlanes = 5;
constexpr int kMaxSweeps = 4;
constexpr float kEdgeProbeAhead = 16.0f;
constexpr float kEdgeProbeDepth = 34.0f;
constexpr float kAirWishSpeedCap = 30.0f;
constexpr float kStopClipEpsilon = 0.1f;
constexpr float kRestSpeedSquared = 900.0f;  // a bouncing player rests below 30 units per second

// The wish velocity of the walk and air moves: flattened view vectors, capped
// at the maximum speed. Returns the wish speed; wishdir is the unit direction.
float FlatWish(float *wishdir) {
  const float fmove = pmove->cmd.forward_move;
  const float smove = pmove->cmd.side_move;
  // Flattening and then renormalizing keeps walking speed independent of pitch: a forward of (0.6,
  // 0, -0.8) becomes (1, 0, 0) instead of a vector 0.6 long. The change is made in pmove itself,
  // so later readers see the flat vectors.
  pmove->forward[2] = 0.0f;
  pmove->right[2] = 0.0f;
  VectorNormalize(pmove->forward);
  VectorNormalize(pmove->right);

  float wishvel[3];
  for (int i = 0; i < 2; ++i) wishvel[i] = pmove->forward[i] * fmove + pmove->right[i] * smove;
  wishvel[2] = 0.0f;

  _VectorCopy(wishvel, wishdir);
  float wishspeed = VectorNormalize(wishdir);
  // With forward and side both 300 the length is about 424; a maximum speed of 320 cuts it to 320,
  // so a diagonal cannot exceed the limit.
  if (wishspeed > pmove->max_speed) wishspeed = pmove->max_speed;
  return wishspeed;
}

// Height is left out so that PM_WalkMove compares its two slides by ground covered. Squared values
// order the same way without a square root.
float HorizontalDistanceSquared(const float *a, const float *b) {
  const float dx = a[0] - b[0];
  const float dy = a[1] - b[1];
  return dx * dx + dy * dy;
}

bool TraceLeftSolid(const pmtrace_s &tr) { return !tr.start_solid && !tr.all_solid; }

// Keeps the direction and changes the length. The speed passed in must be the current length and
// not zero; both callers deal with very small speeds first.
void ScaleVelocityToSpeed(float speed, float newspeed) {
  VectorScale(pmove->velocity, newspeed / speed, pmove->velocity);
}

// Clips the reference velocity against the kept planes; false when every
// choice would point into another plane and no crease remains.
bool ClipAgainstPlanes(const float (*planes)[3], int numplanes, const float *reference) {
  int i;
  for (i = 0; i < numplanes; ++i) {
    // Each attempt starts from the reference, not from the previous result, so one clip does not
    // distort the next.
    PM_ClipVelocity(reference, planes[i], pmove->velocity, 1.0f);
    int j;
    for (j = 0; j < numplanes; ++j)
      if (j != i && _DotProduct(pmove->velocity, planes[j]) < 0.0f) break;
    if (j == numplanes) return true;
  }
  // One plane always succeeds in the loop above, and two leave their crease to slide along. With
  // three or more the caller stops the player.
  if (numplanes != 2) return false;
  float crease[3];
  CrossProduct(planes[0], planes[1], crease);
  const float d = _DotProduct(crease, pmove->velocity);
  VectorScale(crease, d, pmove->velocity);
  return true;
}

// Clearing the velocity leaves no old motion to carry on when following ends. If no entity has the
// target's number, nothing changes.
void SpectatorFollowTarget() {
  if (pmove->observer_target <= 0) return;
  const int count = PM_PhysEntCount();
  for (int i = 0; i < count; ++i) {
    const physent_s &pe = pmove->physics_entities[i];
    if (pe.entity_number != pmove->observer_target) continue;
    _VectorCopy(pe.angles, pmove->angles);
    _VectorCopy(pe.origin, pmove->origin);
    VectorClear(pmove->velocity);
    return;
  }
}

void SpectatorRoam() {
  const movevars_s &mv = *pmove->move_vars;
  const float speed = Length(pmove->velocity);
  if (speed < 1.0f) {
    VectorClear(pmove->velocity);
  } else {
    const float friction = mv.friction * 1.5f;
    // Below stopspeed the loss is reckoned as if moving at stopspeed, so a slow drift ends instead
    // of fading ever more slowly.
    const float control = speed < mv.stopspeed ? mv.stopspeed : speed;
    float newspeed = speed - control * friction * pmove->frametime;
    if (newspeed < 0.0f) newspeed = 0.0f;
    ScaleVelocityToSpeed(speed, newspeed);
  }

  // Unlike FlatWish, the vectors keep their vertical part, so looking up and pressing forward
  // climbs.
  VectorNormalize(pmove->forward);
  VectorNormalize(pmove->right);
  float wishvel[3];
  for (int i = 0; i < 3; ++i)
    wishvel[i] = pmove->forward[i] * pmove->cmd.forward_move + pmove->right[i] * pmove->cmd.side_move;
  wishvel[2] += pmove->cmd.up_move;

  float wishdir[3];
  _VectorCopy(wishvel, wishdir);
  float wishspeed = VectorNormalize(wishdir);
  if (wishspeed > mv.spectatormaxspeed) wishspeed = mv.spectatormaxspeed;

  const float addspeed = wishspeed - _DotProduct(pmove->velocity, wishdir);
  if (addspeed <= 0.0f) return;
  float accelspeed = mv.accelerate * pmove->frametime * wishspeed;
  if (accelspeed > addspeed) accelspeed = addspeed;
  VectorMA(pmove->velocity, accelspeed, wishdir, pmove->velocity);
  VectorMA(pmove->origin, pmove->frametime, pmove->velocity, pmove->origin);
}
}  // namespace

void PM_Friction(void) {
  if (pmove->water_jump_time != 0.0f) return;
  const float speed = Length(pmove->velocity);
  // Also guards the divisions by speed further down.
  if (speed < 0.1f) return;

  // In the air this stays zero, and the scaling at the end leaves the velocity as it was.
  float drop = 0.0f;
  if (PM_OnGround()) {
    // Probe ahead for a ledge: friction is higher where the floor ends.
    float start[3];
    float stop[3];
    // Dividing by speed gives the unit direction, so in level motion the probe stands 16 units
    // ahead however fast the player moves.
    start[0] = stop[0] = pmove->origin[0] + pmove->velocity[0] / speed * kEdgeProbeAhead;
    start[1] = stop[1] = pmove->origin[1] + pmove->velocity[1] / speed * kEdgeProbeAhead;
    start[2] = pmove->origin[2] + PM_HullMins()[2];
    stop[2] = start[2] - kEdgeProbeDepth;
    const pmtrace_s tr = PM_TraceHull(start, stop);

    const movevars_s &mv = *pmove->move_vars;
    float friction = mv.friction;
    if (tr.fraction == 1.0f) friction *= mv.edgefriction;
    friction *= pmove->friction;
    // With speed 50, stopspeed 100, a friction of 4 and a frame of 0.01 seconds, the drop is 4
    // rather than 2.
    const float control = speed < mv.stopspeed ? mv.stopspeed : speed;
    drop = control * friction * pmove->frametime;
  }

  float newspeed = speed - drop;
  if (newspeed < 0.0f) newspeed = 0.0f;
  ScaleVelocityToSpeed(speed, newspeed);
}

void PM_Accelerate(const float *wishdir, float wishspeed, float accel) {
  if (pmove->dead || pmove->water_jump_time != 0.0f) return;
  // Only the speed along wishdir counts, so wishdir must be a unit vector. At 250 along it with a
  // wish speed of 320, the shortfall is 70; an accel of 10 over 0.01 seconds at friction 1 adds
  // 32, giving 282.
  const float addspeed = wishspeed - _DotProduct(pmove->velocity, wishdir);
  if (addspeed <= 0.0f) return;
  float accelspeed = accel * pmove->frametime * wishspeed * pmove->friction;
  if (accelspeed > addspeed) accelspeed = addspeed;
  VectorMA(pmove->velocity, accelspeed, wishdir, pmove->velocity);
}

void PM_AirAccelerate(const float *wishdir, float wishspeed, float accel) {
  if (pmove->dead || pmove->water_jump_time != 0.0f) return;
  // Only the speed compared against is capped, so the player steers in the
  // air without gaining more than the cap along the wish direction.
  const float capped = wishspeed > kAirWishSpeedCap ? kAirWishSpeedCap : wishspeed;
  // Moving at 300 along the wish direction leaves no room under the cap of 30, but moving square
  // across it leaves all 30, which is what turns the path.
  const float addspeed = capped - _DotProduct(pmove->velocity, wishdir);
  if (addspeed <= 0.0f) return;
  // The step uses the uncapped wish speed, so the cap limits how much is gained but not how
  // quickly.
  float accelspeed = accel * wishspeed * pmove->frametime * pmove->friction;
  if (accelspeed > addspeed) accelspeed = addspeed;
  VectorMA(pmove->velocity, accelspeed, wishdir, pmove->velocity);
}

// Tries the whole move as one straight trace. If that is blocked, it slides once at floor height
// and once raised by a step, and keeps whichever got further.
void PM_WalkMove(void) {
  const int ground_at_start = pmove->ground_entity;
  float wishdir[3];
  const float wishspeed = FlatWish(wishdir);

  pmove->velocity[2] = 0.0f;
  PM_Accelerate(wishdir, wishspeed, pmove->move_vars->accelerate);
  _VectorAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);

  if (Length(pmove->velocity) < 1.0f) {
    VectorClear(pmove->velocity);
    return;
  }

  float dest[3] = {pmove->origin[0] + pmove->velocity[0] * pmove->frametime,
                   pmove->origin[1] + pmove->velocity[1] * pmove->frametime, pmove->origin[2]};
  pmtrace_s tr = PM_TraceHull(pmove->origin, dest);
  if (tr.fraction == 1.0f) {
    _VectorCopy(tr.end_position, pmove->origin);
    return;
  }

  // Off the ground on land, or in the walk content, the player steps up nothing.
  if (ground_at_start == -1 && (pmove->waterlevel == 0 || pmove->watertype == CONTENTS_WALK)) return;
  if (pmove->water_jump_time != 0.0f) return;

  float original[3];
  float original_velocity[3];
  // Both slides must start from the same position and velocity, so these are saved here and put
  // back before the second.
  _VectorCopy(pmove->origin, original);
  _VectorCopy(pmove->velocity, original_velocity);

  // Plain slide.
  PM_FlyMove();
  float down[3];
  float down_velocity[3];
  _VectorCopy(pmove->origin, down);
  _VectorCopy(pmove->velocity, down_velocity);
  _VectorCopy(original, pmove->origin);
  _VectorCopy(original_velocity, pmove->velocity);

  // Stepped slide: up by the step size, across, back down.
  const float stepsize = pmove->move_vars->stepsize;
  _VectorCopy(pmove->origin, dest);
  dest[2] += stepsize;
  tr = PM_TraceHull(pmove->origin, dest);
  // A low ceiling shortens the rise, yet the drop below is still a full step: with a step of 18
  // and 10 units of headroom, the trace down may end 8 below the start.
  if (TraceLeftSolid(tr)) _VectorCopy(tr.end_position, pmove->origin);
  PM_FlyMove();
  _VectorCopy(pmove->origin, dest);
  dest[2] -= stepsize;
  tr = PM_TraceHull(pmove->origin, dest);

  // If the drop finds no floor, the raised path did not end on a stair, and the plain slide is
  // used whole.
  if (!PM_IsFloor(tr.plane_normal[2])) {
    _VectorCopy(down, pmove->origin);
    _VectorCopy(down_velocity, pmove->velocity);
    return;
  }
  if (TraceLeftSolid(tr)) _VectorCopy(tr.end_position, pmove->origin);

  if (HorizontalDistanceSquared(down, original) > HorizontalDistanceSquared(pmove->origin, original)) {
    _VectorCopy(down, pmove->origin);
    _VectorCopy(down_velocity, pmove->velocity);
  } else {
    // Takes the vertical speed of the plain slide, so that climbing a stair gives no lift of its
    // own. A tie in distance also comes here.
    pmove->velocity[2] = down_velocity[2];
  }
}

void PM_AirMove(void) {
  float wishdir[3];
  const float wishspeed = FlatWish(wishdir);
  PM_AirAccelerate(wishdir, wishspeed, pmove->move_vars->airaccelerate);
  // Added after the acceleration, so that this frame's push is not taken for the player's own
  // speed in the cap test.
  _VectorAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);
  PM_FlyMove();
}

// Returns bit 1 if a floor was hit and bit 2 for an upright wall, or 4 alone when a sweep is
// entirely inside solid. A steep slope sets neither bit.
int PM_FlyMove(void) {
  float planes[kMaxClipPlanes][3];
  int numplanes = 0;
  int blocked = 0;
  float primal_velocity[3];
  float reference[3];
  _VectorCopy(pmove->velocity, primal_velocity);
  _VectorCopy(pmove->velocity, reference);
  float time_left = pmove->frametime;
  float all_fraction = 0.0f;
  const float zero[3] = {0, 0, 0};

  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    if (VectorCompare(pmove->velocity, zero)) break;

    float end[3];
    VectorMA(pmove->origin, time_left, pmove->velocity, end);
    const pmtrace_s tr = PM_TraceHull(pmove->origin, end);
    all_fraction += tr.fraction;

    if (tr.all_solid) {
      VectorClear(pmove->velocity);
      return 4;
    }
    // Having moved, the hull has left the planes it met before, so the list starts again and the
    // current velocity becomes the reference for clipping.
    if (tr.fraction > 0.0f) {
      _VectorCopy(tr.end_position, pmove->origin);
      _VectorCopy(pmove->velocity, reference);
      numplanes = 0;
    }
    if (tr.fraction == 1.0f) break;

    PM_AddToTouched(tr, pmove->velocity);
    if (PM_IsFloor(tr.plane_normal[2])) blocked |= 1;
    if (tr.plane_normal[2] == 0.0f) blocked |= 2;

    if (numplanes >= kMaxClipPlanes) {
      VectorClear(pmove->velocity);
      break;
    }
    // The fraction applies to the time still left: a 0.01 second frame hit at 0.25 leaves 0.0075,
    // and a second hit at 0.5 leaves 0.00375.
    time_left -= time_left * tr.fraction;
    _VectorCopy(tr.plane_normal, planes[numplanes]);
    ++numplanes;

    const bool walking_first_impact = numplanes == 1 && pmove->movetype == MOVETYPE_WALK &&
                                      (pmove->ground_entity == -1 || pmove->friction != 1.0f);
    if (walking_first_impact) {
      // Floors never bounce a walker here. On other surfaces a friction below 1 adds rebound: with
      // bounce 1 and friction 0.5 the factor is 1.5, and with friction 1 it is a plain slide.
      const float overbounce = PM_IsFloor(planes[0][2])
                                   ? 1.0f
                                   : 1.0f + pmove->move_vars->bounce * (1.0f - pmove->friction);
      float clipped[3];
      PM_ClipVelocity(reference, planes[0], clipped, overbounce);
      _VectorCopy(clipped, pmove->velocity);
      _VectorCopy(clipped, reference);
      continue;
    }

    if (!ClipAgainstPlanes(planes, numplanes, reference)) {
      VectorClear(pmove->velocity);
      break;
    }
    // Never bounce back against the original direction: that would jitter in corners.
    if (_DotProduct(pmove->velocity, primal_velocity) <= 0.0f) {
      VectorClear(pmove->velocity);
      break;
    }
  }

  // No sweep made any progress, so the speed is dropped rather than kept against the obstacle.
  if (all_fraction == 0.0f) VectorClear(pmove->velocity);
  return blocked;
}

// Removes the motion into the plane. For (100, 0, -50) on a level floor, an overbounce of 1 gives
// (100, 0, 0) and 2 gives (100, 0, 50). Passing the same array as in and out works, since backoff
// is computed before the first write.
int PM_ClipVelocity(const float *in, const float *normal, float *out, float overbounce) {
  int blocked = 0;
  // Any upward-facing plane sets this bit, even one too steep for PM_IsFloor.
  if (normal[2] > 0.0f) blocked |= 1;
  if (normal[2] == 0.0f) blocked |= 2;
  const float backoff = _DotProduct(in, normal) * overbounce;
  for (int i = 0; i < 3; ++i) {
    out[i] = in[i] - normal[i] * backoff;
    if (out[i] > -kStopClipEpsilon && out[i] < kStopClipEpsilon) out[i] = 0.0f;
  }
  return blocked;
}

// Takes half of the frame's gravity; PM_FixupGravityVelocity takes the other half, so a move made
// between them runs at the mid-frame speed. At 800 gravity and 0.01 seconds, each takes 4.
void PM_AddCorrectGravity(void) {
  if (pmove->water_jump_time != 0.0f) return;
  const float g = PM_EntityGravity() * pmove->move_vars->gravity;
  pmove->velocity[2] -= g * 0.5f * pmove->frametime;
  // The vertical base velocity acts as an acceleration here, and is then zeroed so that it is not
  // added again as a speed.
  pmove->velocity[2] += pmove->basevelocity[2] * pmove->frametime;
  pmove->basevelocity[2] = 0.0f;
  PM_CheckVelocity();
}

void PM_FixupGravityVelocity(void) {
  if (pmove->water_jump_time != 0.0f) return;
  const float g = PM_EntityGravity() * pmove->move_vars->gravity;
  pmove->velocity[2] -= g * 0.5f * pmove->frametime;
  PM_CheckVelocity();
}

// Takes the full frame's gravity at once and, unlike the two halves, does not stop for a water
// jump.
void PM_AddGravity(void) {
  const float g = PM_EntityGravity() * pmove->move_vars->gravity;
  pmove->velocity[2] -= g * pmove->frametime;
  pmove->velocity[2] += pmove->basevelocity[2] * pmove->frametime;
  pmove->basevelocity[2] = 0.0f;
  PM_CheckVelocity();
}

void PM_NoClip(void) {
  VectorNormalize(pmove->forward);
  VectorNormalize(pmove->right);
  float wishvel[3];
  for (int i = 0; i < 3; ++i)
    wishvel[i] = pmove->forward[i] * pmove->cmd.forward_move + pmove->right[i] * pmove->cmd.side_move;
  wishvel[2] += pmove->cmd.up_move;
  VectorMA(pmove->origin, pmove->frametime, wishvel, pmove->origin);
  // No speed is kept, so the player halts as soon as the keys are released.
  VectorClear(pmove->velocity);
}

void PM_SpectatorStockMove(void) {
  if (pmove->observer_mode == 3)
    SpectatorRoam();
  else
    SpectatorFollowTarget();
}

// A layer that replaces this operation can still reach the stock behaviour through
// PM_SpectatorStockMove.
VT_REPLACEABLE void PM_SpectatorMove(void) { PM_SpectatorStockMove(); }

// The push is a displacement, not a velocity. It makes one trace with no sliding, and the returned
// trace tells the caller what stopped it.
pmtrace_s PM_PushEntity(const float *push) {
  float end[3];
  _VectorAdd(pmove->origin, push, end);
  const pmtrace_s tr = PM_TraceHull(pmove->origin, end);
  _VectorCopy(tr.end_position, pmove->origin);
  if (tr.fraction < 1.0f && !tr.all_solid) PM_AddToTouched(tr, pmove->velocity);
  return tr;
}

void PM_Physics_Toss(void) {
  PM_CheckWater();
  if (pmove->velocity[2] > 0.0f) pmove->ground_entity = -1;

  const float zero[3] = {0, 0, 0};
  // At rest on the ground with nothing pushing, the entity skips gravity and tracing altogether.
  if (PM_OnGround() && VectorCompare(pmove->basevelocity, zero) && VectorCompare(pmove->velocity, zero))
    return;

  PM_CheckVelocity();
  const int type = pmove->movetype;
  if (type != MOVETYPE_FLY && type != MOVETYPE_FLYMISSILE && type != MOVETYPE_BOUNCEMISSILE) PM_AddGravity();

  _VectorAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);
  PM_CheckVelocity();
  float move[3];
  VectorScale(pmove->velocity, pmove->frametime, move);
  // The base velocity counts for the displacement only; taking it out again keeps it from building
  // up frame after frame.
  _VectorSubtract(pmove->velocity, pmove->basevelocity, pmove->velocity);

  pmtrace_s tr = PM_PushEntity(move);
  PM_CheckVelocity();

  if (tr.all_solid) {
    pmove->ground_entity = tr.entity;
    VectorClear(pmove->velocity);
    return;
  }
  if (tr.fraction == 1.0f) {
    PM_CheckWater();
    return;
  }

  float overbounce = 1.0f;
  // With friction 0.5 the factor is 1.5, so a fall at 200 rebounds at 100.
  if (type == MOVETYPE_BOUNCE)
    overbounce = 2.0f - pmove->friction;
  else if (type == MOVETYPE_BOUNCEMISSILE)
    overbounce = 2.0f;
  PM_ClipVelocity(pmove->velocity, tr.plane_normal, pmove->velocity, overbounce);

  if (PM_IsFloor(tr.plane_normal[2])) {
    // A rebound slower than one frame of gravity could not leave the floor: at 800 and 0.01
    // seconds that is anything below 8.
    if (pmove->velocity[2] < pmove->move_vars->gravity * pmove->frametime) {
      pmove->ground_entity = tr.entity;
      pmove->velocity[2] = 0.0f;
    }
    const bool bouncing = type == MOVETYPE_BOUNCE || type == MOVETYPE_BOUNCEMISSILE;
    if (_DotProduct(pmove->velocity, pmove->velocity) < kRestSpeedSquared || !bouncing) {
      pmove->ground_entity = tr.entity;
      VectorClear(pmove->velocity);
    } else {
      // Spends what is left of the frame on the rebound, shortened to nine tenths.
      VectorScale(pmove->velocity, (1.0f - tr.fraction) * pmove->frametime * 0.9f, move);
      tr = PM_PushEntity(move);
    }
  }
  PM_CheckWater();
}
