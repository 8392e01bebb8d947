// Crouching: the smooth eye-height change, the hull swap and standing up.
#include "pm_local.h"

namespace {
// duck_time starts here on a new press and PM_ReduceTimers counts it down by the command's
// milliseconds.
constexpr float kDuckTime = 1000.0f;          // milliseconds on a new press
constexpr float kDuckCompleteFraction = 0.6f;  // 400 ms have passed
constexpr float kDuckSplineScale = 2.5f;
constexpr float kEyeStanding = 28.0f;
constexpr float kEyeDucked = 12.0f;
constexpr float kEyeDuckTransitionLow = -6.0f;
constexpr float kDuckMoveFactor = 0.333f;
constexpr int kMaxUnstickSteps = 36;

// How far the origin moves when the hull changes with the feet kept in place.
void HullLift(float *lift) {
  _VectorSubtract(pmove->hull_mins[PM_HULL_DUCKED], pmove->hull_mins[PM_HULL_STANDING], lift);
}

// On the ground the origin drops by the hull lift, so the feet stay put: with hull bottoms at -36
// and -18 it drops 18 units. In the air the origin stays and the feet rise instead. The hull is
// switched first because PM_CatagorizePosition reads its bounds.
void CompleteDuck() {
  pmove->hull = PM_HULL_DUCKED;
  pmove->view_ofs[2] = kEyeDucked;
  pmove->flags |= FL_DUCKING;
  pmove->in_duck = 0;
  if (PM_OnGround()) {
    float lift[3];
    HullLift(lift);
    _VectorSubtract(pmove->origin, lift, pmove->origin);
    PM_FixPlayerCrouchStuck(1);
    PM_CatagorizePosition();
  }
}

// A fraction of 1.0 gives s = 0 and an eye height of 28; 0.8 gives v = 0.5, s = 0.5 and height 11;
// 0.6 gives s = 1 and height -6. That low end is measured from the origin not yet lowered by
// CompleteDuck.
void DuckTransition(float fraction) {
  float remaining = 1.0f - fraction;
  if (remaining < 0.0f) remaining = 0.0f;
  const float s = PM_SplineFraction(remaining, kDuckSplineScale);
  pmove->view_ofs[2] = kEyeStanding * (1.0f - s) + kEyeDuckTransitionLow * s;
}
}  // namespace

float PM_SplineFraction(float value, float scale) {
  const float v = value * scale;
  return 3.0f * v * v - 2.0f * v * v * v;
}

// Tries up to 36 one-unit steps along z, keeping the first free spot (-1 means nothing is hit). If
// none is free, the origin goes back to where it was.
void PM_FixPlayerCrouchStuck(int direction) {
  if (pmove->test_player_position(pmove->origin, nullptr) == -1) return;
  float saved[3];
  _VectorCopy(pmove->origin, saved);
  for (int i = 0; i < kMaxUnstickSteps; ++i) {
    pmove->origin[2] += direction;
    if (pmove->test_player_position(pmove->origin, nullptr) == -1) return;
  }
  _VectorCopy(saved, pmove->origin);
}

void PM_UnDuck(void) {
  float new_origin[3];
  _VectorCopy(pmove->origin, new_origin);
  if (PM_OnGround()) {
    float lift[3];
    HullLift(lift);
    _VectorAdd(new_origin, lift, new_origin);
  }

  pmtrace_s tr = PM_TraceHull(new_origin, new_origin);
  // FL_DUCKING is left set, so PM_Duck tries to stand again on later commands with the key up.
  if (tr.start_solid) return;

  pmove->hull = PM_HULL_STANDING;
  tr = PM_TraceHull(new_origin, new_origin);
  if (tr.start_solid) {
    // No room to stand: stay ducked.
    pmove->hull = PM_HULL_DUCKED;
    return;
  }

  pmove->flags &= ~FL_DUCKING;
  pmove->in_duck = 0;
  pmove->view_ofs[2] = kEyeStanding;
  pmove->duck_time = 0.0f;
  _VectorCopy(new_origin, pmove->origin);
  PM_CatagorizePosition();
}

void PM_Duck(void) {
  const int held_before = pmove->old_buttons & IN_DUCK;
  const int held_now = pmove->cmd.buttons & IN_DUCK;
  // Recorded before any return, so a press during no_duck or death does not count as new later.
  pmove->old_buttons = (pmove->old_buttons & ~IN_DUCK) | held_now;

  const bool ducked = (pmove->flags & FL_DUCKING) != 0;
  if (pmove->no_duck || pmove->dead) {
    if (ducked) PM_UnDuck();
    return;
  }

  if (ducked) {
    pmove->cmd.forward_move *= kDuckMoveFactor;
    pmove->cmd.side_move *= kDuckMoveFactor;
    pmove->cmd.up_move *= kDuckMoveFactor;
  }

  if (!held_now) {
    if (pmove->in_duck || ducked) PM_UnDuck();
    return;
  }

  if (!held_before && !ducked) {
    pmove->duck_time = kDuckTime;
    pmove->in_duck = 1;
  }
  if (!pmove->in_duck) return;

  const float fraction = pmove->duck_time / 1000.0f;
  // 400 ms after the press duck_time is 600, the fraction is 0.6 and the duck completes. Off the
  // ground it completes at once.
  if (fraction <= kDuckCompleteFraction || !PM_OnGround())
    CompleteDuck();
  else
    DuckTransition(fraction);
}
