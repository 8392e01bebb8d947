// Ladders: brush entities whose volume carries the ladder contents.
#include <cstring>

#include "pm_local.h"

namespace {
// Finds the ladder volume the player is in and turns movement keys into a velocity along its face.
// PM_Ladder returns the first matching entity, or null, and PM_LadderMove needs a valid one. The
// move sets velocity, gravity and movetype but leaves the origin alone, so the actual displacement
// has to follow it.
constexpr int kBrushModel = 0;
constexpr float kMaxClimbSpeed = 200.0f;
constexpr float kDuckClimbFactor = 0.333f;
constexpr float kJumpOffSpeed = 270.0f;
constexpr float kFloorPushAway = 200.0f;

bool ContainsPlayer(physent_s *pe) {
  float offset[3] = {0, 0, 0};
  hull_s *hull = pmove->hull_for_brush_model(pe, offset);
  if (!hull) return false;
  float test[3];
  // The hull is in the model's own space, so the origin is shifted by the offset before the test.
  _VectorSubtract(pmove->origin, offset, test);
  return pmove->hull_point_contents(hull, hull->first_clip_node, test) != CONTENTS_EMPTY;
}

// Movement keys, not the analogue move values, decide the climb.
void ClimbInputs(float speed, float *forward, float *right) {
  const int buttons = pmove->cmd.buttons;
  *forward = 0.0f;
  *right = 0.0f;
  // Opposite keys cancel out, which PM_LadderMove treats like no key at all.
  if (buttons & IN_BACK) *forward -= speed;
  if (buttons & IN_FORWARD) *forward += speed;
  if (buttons & IN_MOVELEFT) *right -= speed;
  if (buttons & IN_MOVERIGHT) *right += speed;
}
}  // namespace

physent_s *PM_Ladder(void) {
  const int count = PM_MoveEntCount();
  for (int i = 0; i < count; ++i) {
    physent_s *pe = &pmove->move_entities[i];
    if (!pe->model || pmove->model_type(pe->model) != kBrushModel || pe->skin != CONTENTS_LADDER) continue;
    if (ContainsPlayer(pe)) return pe;
  }
  return nullptr;
}

void PM_LadderMove(physent_s *ladder) {
  if (pmove->movetype == MOVETYPE_NOCLIP) return;

  float mins[3];
  float maxs[3];
  pmove->model_bounds(ladder->model, mins, maxs);
  float centre[3];
  _VectorAdd(mins, maxs, centre);
  VectorScale(centre, 0.5f, centre);
  // The derived movement climbs a ladder where its entity stands.
  if (PM_DerivedMovement()) _VectorAdd(centre, ladder->origin, centre);

  pmove->movetype = MOVETYPE_FLY;

  float floor[3];
  _VectorCopy(pmove->origin, floor);
  // One unit below the feet, to find out whether the player is standing on solid floor.
  floor[2] += PM_HullMins()[2] - 1.0f;
  const bool on_floor = pmove->point_contents(floor, nullptr) == CONTENTS_SOLID;

  pmove->gravity = 0.0f;

  pmtrace_s trace;
  std::memset(&trace, 0, sizeof(trace));
  // Preset as a miss, so a trace that reports no hit leaves through the fraction test below
  // without a normal being used.
  trace.all_solid = 1;
  trace.fraction = 1.0f;
  _VectorCopy(centre, trace.end_position);
  pmove->trace_model(ladder, pmove->origin, centre, &trace);
  if (trace.fraction == 1.0f) return;

  float climb_speed = pmove->max_speed < kMaxClimbSpeed ? pmove->max_speed : kMaxClimbSpeed;
  if (pmove->flags & FL_DUCKING) climb_speed *= kDuckClimbFactor;
  float forward;
  float right;
  ClimbInputs(climb_speed, &forward, &right);

  const float *normal = trace.plane_normal;
  if (pmove->cmd.buttons & IN_JUMP) {
    pmove->movetype = MOVETYPE_WALK;
    // Throws the player straight out from the face, discarding the climbing velocity.
    VectorScale(normal, kJumpOffSpeed, pmove->velocity);
    return;
  }
  if (forward == 0.0f && right == 0.0f) {
    // With gravity off and no speed, the player hangs in place.
    VectorClear(pmove->velocity);
    return;
  }

  float view_forward[3];
  float view_right[3];
  AngleVectors(pmove->angles, view_forward, view_right, nullptr);
  float wish[3];
  VectorScale(view_forward, forward, wish);
  VectorMA(wish, right, view_right, wish);

  const float world_up[3] = {0, 0, 1};
  float perp[3];
  CrossProduct(world_up, normal, perp);
  VectorNormalize(perp);

  // Motion into the ladder face becomes motion up along it; the view's pitch
  // still adds its own vertical part through the lateral share.
  const float into = _DotProduct(wish, normal);
  // For a face normal of (1, 0, 0) and a wish of (-200, 0, 0), into is -200, lateral is zero and
  // along is (0, 0, 1), so the velocity becomes (0, 0, 200), straight up.
  float lateral[3];
  VectorMA(wish, -into, normal, lateral);
  float along[3];
  CrossProduct(normal, perp, along);
  VectorMA(lateral, -into, along, pmove->velocity);

  // Backing away turns into downward motion, which the floor would block; the extra push along the
  // normal lets the player step off.
  if (on_floor && into > 0.0f) VectorMA(pmove->velocity, kFloorPushAway, normal, pmove->velocity);
}
