// The movement frame: entry points, the per-command driver, position
// categorisation, the touch list and the velocity check.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pm_local.h"

// The record being moved. PM_Move points it at its argument on each call, and the functions here
// work on it instead of taking it as a parameter.
playermove_s *pmove = nullptr;
int pm_shared_initialized = 0;
// Set afresh in PM_PlayerMove for each command that gets past the stuck test; the jump handling
// and the multiplayer step test read it.
int g_onladder = 0;

const char *const g_szWadeSounds[4] = {
    "player/pl_wade1.wav",
    "player/pl_wade2.wav",
    "player/pl_wade3.wav",
    "player/pl_wade4.wav",
};

namespace {
// Unit directions of the water currents, from -9 (toward +x) to -14 (down).
constexpr float kCurrentDirections[6][3] = {
    {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
};

bool IsNotFinite(float value) {
  // Exponent bits all set: not a number or infinite.
  uint32_t bits;
  // Copying the bytes reads the bits without breaking the aliasing rules, and the test does not
  // depend on floating-point comparison.
  std::memcpy(&bits, &value, sizeof(bits));
  return (bits & 0x7F800000u) == 0x7F800000u;
}

// Keeps counts from the record within the fixed arrays: a negative count becomes 0, one above the
// capacity becomes the capacity.
int ClampCount(int count, int capacity) {
  if (count < 0) return 0;
  return count < capacity ? count : capacity;
}

void ZeroIfNotFinite(float &value) {
  if (IsNotFinite(value)) value = 0.0f;
}

// A command from a client must not carry a value that would turn the
// player's origin or velocity into not-a-number.
void SanitiseCommand() {
  usercmd_s &cmd = pmove->cmd;
  ZeroIfNotFinite(cmd.forward_move);
  ZeroIfNotFinite(cmd.side_move);
  ZeroIfNotFinite(cmd.up_move);
  for (float &angle : cmd.view_angles) ZeroIfNotFinite(angle);
}

void AddBaseVelocity() { _VectorAdd(pmove->velocity, pmove->basevelocity, pmove->velocity); }
void SubtractBaseVelocity() { _VectorSubtract(pmove->velocity, pmove->basevelocity, pmove->velocity); }

bool MayApplyGravity() { return !PM_InWater() && pmove->water_jump_time == 0.0f; }

// Whether a probe's contents count toward the water level. The derived
// movement adds its float, swim and walk contents at the feet and waist; of
// them only the walk content reaches over the eyes.
bool LiquidAt(int contents, bool eyes) {
  if (PM_IsLiquid(contents)) return true;
  if (!PM_DerivedMovement()) return false;
  return eyes ? contents == CONTENTS_WALK : contents <= CONTENTS_FLOAT && contents >= CONTENTS_WALK;
}

// Gravity comes in two calls around the move. MayApplyGravity is asked again for the second,
// because PM_CatagorizePosition has refreshed the water level and may have ended a water jump on
// landing.
void RunWalkBranch() {
  if (MayApplyGravity()) {
    PM_AddCorrectGravity();
    PM_CheckVelocity();
  }

  if (pmove->water_jump_time != 0.0f) {
    PM_WaterJump();
    PM_FlyMove();
    PM_CheckWater();
    // A water jump in progress skips the jump button, friction, falling and water sounds.
    return;
  }

  if (PM_InWater()) {
    if (pmove->waterlevel == 2) PM_CheckWaterJump();
    // Once the player sinks again the water jump is over, and normal swimming resumes.
    if (pmove->velocity[2] < 0.0f && pmove->water_jump_time != 0.0f) pmove->water_jump_time = 0.0f;
    PM_HandleJumpButton(0);
    PM_WaterMove();
    SubtractBaseVelocity();
    PM_CatagorizePosition();
  } else {
    PM_HandleJumpButton(g_onladder);
    if (PM_OnGround()) {
      // Cleared before PM_Friction, so leftover vertical speed does not count while standing.
      pmove->velocity[2] = 0.0f;
      PM_Friction();
    }
    PM_CheckVelocity();
    if (PM_OnGround())
      PM_WalkMove();
    else
      PM_AirMove();
    // Runs before the base velocity is taken out, so a strong upward push counts toward the 180
    // limit that makes the player airborne.
    PM_CatagorizePosition();
    SubtractBaseVelocity();
    PM_CheckVelocity();
    if (MayApplyGravity()) {
      PM_FixupGravityVelocity();
      PM_CheckVelocity();
    }
    // The second gravity call may have added downward speed; a standing player must not keep it.
    if (PM_OnGround()) pmove->velocity[2] = 0.0f;
    PM_CheckFalling();
  }
  PM_PlayWaterSounds();
}

// The base velocity is in the player's velocity only during the move, so it carries the player
// without building up from command to command.
void RunFlyBranch(bool ladder) {
  PM_CheckWater();
  PM_HandleJumpButton(ladder ? 1 : 0);
  AddBaseVelocity();
  PM_FlyMove();
  SubtractBaseVelocity();
}
}  // namespace

int PM_PhysEntCount() { return ClampCount(pmove->physics_entity_count, PM_MAX_PHYSENTS); }
int PM_MoveEntCount() { return ClampCount(pmove->move_entity_count, PM_MAX_MOVEENTS); }

physent_s *PM_PhysEntAt(int index) {
  if (index < 0 || index >= PM_PhysEntCount()) return nullptr;
  return &pmove->physics_entities[index];
}

// An out-of-range hull number falls back to the standing hull, so the bounds arrays are not read
// past their ends.
static int CurrentHull() {
  const int hull = pmove->hull;
  return hull >= 0 && hull < PM_MAX_HULLS ? hull : PM_HULL_STANDING;
}

const float *PM_HullMins() { return pmove->hull_mins[CurrentHull()]; }
const float *PM_HullMaxs() { return pmove->hull_maxs[CurrentHull()]; }

// The range asked for includes both ends, hence count - 1. The result is clamped because callers
// use it directly as an array index; count must be at least 1.
int PM_RandomIndex(int count) {
  const int n = pmove->random_long(0, count - 1);
  return n < 0 ? 0 : (n >= count ? count - 1 : n);
}

// A missing key, or a value that does not start with a number, gives 0. long can be wider than
// int, so large values are pinned to the int limits instead of wrapping.
int PM_PhysicsKeyInt(const char *key) {
  if (!pmove->info_value_for_key) return 0;
  const char *value = pmove->info_value_for_key(pmove->physics_info, key);
  if (!value) return 0;
  const long n = std::strtol(value, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

void PM_ReportContractViolation(const char *expression, const char *function) {
  std::fprintf(stderr, "%s: assertion \"%s\" failed\n", function, expression);
}

// Works once: a second call is reported and changes nothing. The flag is set last, after the
// tables PM_Move depends on are built.
void PM_Init(playermove_s *ppmove) {
  if (pm_shared_initialized) {
    PM_ReportContractViolation("!pm_shared_initialized", "PM_Init");
    return;
  }
  if (!ppmove) {
    PM_ReportContractViolation("ppmove", "PM_Init");
    return;
  }
  pmove = ppmove;
  PM_CreateStuckTable();
  PM_InitTextureTypes();
  pm_shared_initialized = 1;
}

void PM_Move(playermove_s *ppmove, int server) {
  if (!pm_shared_initialized) {
    PM_ReportContractViolation("pm_shared_initialized", "PM_Move");
    return;
  }
  if (!ppmove) {
    PM_ReportContractViolation("ppmove", "PM_Move");
    return;
  }
  pmove = ppmove;
  PM_PlayerMove(server != 0 ? 1 : 0);

  // During the move ground_entity is what counts; the flag is brought in line with it at the end.
  if (pmove->ground_entity != -1)
    pmove->flags |= FL_ONGROUND;
  else
    pmove->flags &= ~FL_ONGROUND;

  // In multiplayer a changed friction stays for later commands unless the physics key "fr" is
  // nonzero.
  const bool reset_friction = !pmove->is_multiplayer || PM_PhysicsKeyInt("fr") != 0;
  if (reset_friction && pmove->movetype == MOVETYPE_WALK) pmove->friction = 1.0f;
}

// The order matters. PM_CheckParamters settles the angles that AngleVectors turns into directions,
// the stuck test comes before anything moves, and the ladder search comes before the step sound
// and the choice of movement type.
void PM_PlayerMove(int server) {
  pmove->is_server = server;
  PM_CheckParamters();
  pmove->touch_count = 0;
  pmove->frametime = static_cast<float>(pmove->cmd.msec * 0.001);
  PM_ReduceTimers();
  AngleVectors(pmove->angles, pmove->forward, pmove->right, pmove->up);

  if (pmove->spectator || pmove->observer_mode > 0) {
    PM_SpectatorMove();
    PM_CatagorizePosition();
    return;
  }

  if (pmove->movetype != MOVETYPE_NONE && pmove->movetype != MOVETYPE_NOCLIP) {
    if (PM_CheckStuck()) {
      // Crouching may free a player whose standing box is caught.
      PM_Duck();
      // PM_Duck may have changed the hull or the origin, so the test is repeated; a player still
      // stuck does not move in this command.
      if (PM_CheckStuck()) return;
    }
  }

  PM_CatagorizePosition();
  // The float, swim and walk contents make no entering or leaving sounds.
  pmove->old_waterlevel = pmove->watertype <= CONTENTS_FLOAT ? 0 : pmove->waterlevel;
  // Downward speed, taken before the move because landing clears velocity[2] before
  // PM_CheckFalling runs. On the ground the last airborne value is left alone.
  if (pmove->ground_entity == -1) pmove->fall_velocity = -pmove->velocity[2];

  g_onladder = 0;
  physent_s *ladder = nullptr;
  const bool free_to_move = !pmove->dead && !(pmove->flags & FL_ONTRAIN);
  if (free_to_move) {
    ladder = PM_Ladder();
    if (ladder) g_onladder = 1;
  }

  // Comes before PM_Duck, so a step goes by the crouch state the player had when the command
  // began, unless the stuck handling changed it.
  PM_UpdateStepSound();
  PM_Duck();

  if (free_to_move) {
    if (ladder)
      PM_LadderMove(ladder);
    else if (pmove->movetype != MOVETYPE_WALK && pmove->movetype != MOVETYPE_NOCLIP)
      pmove->movetype = MOVETYPE_WALK;
  }

  switch (pmove->movetype) {
    case MOVETYPE_NONE:
      break;
    case MOVETYPE_NOCLIP:
      PM_NoClip();
      break;
    case MOVETYPE_TOSS:
    case MOVETYPE_BOUNCE:
      PM_Physics_Toss();
      break;
    case MOVETYPE_FLY:
      RunFlyBranch(ladder != nullptr);
      break;
    case MOVETYPE_WALK:
      RunWalkBranch();
      break;
    default:
      pmove->print_diagnostic("Bogus pmove player movetype %i on (%i) 0=cl 1=sv\n", pmove->movetype,
                              pmove->is_server);
      break;
  }
}

// Releasing the button clears its old bit even on a ladder; a blocked press leaves that bit
// untouched.
void PM_HandleJumpButton(int ladder_blocks_jump) {
  if (pmove->cmd.buttons & IN_JUMP) {
    if (!ladder_blocks_jump) PM_Jump();
  } else {
    pmove->old_buttons &= ~IN_JUMP;
  }
}

void PM_CheckParamters(void) {
  SanitiseCommand();
  usercmd_s &cmd = pmove->cmd;

  // Zero means the client sets no limit of its own, and the client's value can only lower the
  // maximum.
  if (pmove->client_max_speed != 0.0f && pmove->client_max_speed < pmove->max_speed)
    pmove->max_speed = pmove->client_max_speed;
  if (PM_OnGround() && (cmd.buttons & IN_USE)) pmove->max_speed /= 3.0f;

  const float speed = std::sqrt(cmd.forward_move * cmd.forward_move + cmd.side_move * cmd.side_move +
                                cmd.up_move * cmd.up_move);
  if (speed != 0.0f && speed > pmove->max_speed) {
    // One ratio for all three keeps the direction: 400 forward and 300 sideways make 500, so a
    // maximum of 250 halves them to 200 and 150.
    const float ratio = pmove->max_speed / speed;
    cmd.forward_move *= ratio;
    cmd.side_move *= ratio;
    cmd.up_move *= ratio;
  }

  if ((pmove->flags & (FL_FROZEN | FL_ONTRAIN)) || pmove->dead) {
    cmd.forward_move = 0.0f;
    cmd.side_move = 0.0f;
    cmd.up_move = 0.0f;
    // Clearing the buttons also stops jumping and crouching; the stock movement stops only the
    // directional input. The use key was already read above.
    if (PM_DerivedMovement()) cmd.buttons = 0;
  }

  // Runs before this command's frame time is set: the decay uses the
  // frame time the record holds on entry.
  PM_DropPunchAngle(pmove->punchangle);

  if (!pmove->dead) {
    float view[3];
    _VectorAdd(cmd.view_angles, pmove->punchangle, view);
    pmove->angles[PITCH] = view[PITCH];
    pmove->angles[YAW] = view[YAW];
    pmove->angles[ROLL] =
        PM_CalcRoll(view, pmove->velocity, pmove->move_vars->rollangle, pmove->move_vars->rollspeed) * 4.0f;
  } else {
    // A dead player's view keeps its old angles, and the eyes sink to 8 below the origin.
    _VectorCopy(pmove->old_angles, pmove->angles);
    pmove->view_ofs[2] = -8.0f;
  }

  // Takes off a single turn: 270 becomes -90.
  if (pmove->angles[YAW] > 180.0f) pmove->angles[YAW] -= 360.0f;
}

// The kick shrinks by a fixed part plus half its length per second: a length of 10 over 0.1 s
// loses (10 + 5) * 0.1 = 1.5 and becomes 8.5. The negated test also turns a not-a-number length
// into 0.
void PM_DropPunchAngle(float *punchangle) {
  float length = VectorNormalize(punchangle);
  length -= (10.0f + length * 0.5f) * pmove->frametime;
  if (!(length > 0.0f)) length = 0.0f;
  VectorScale(punchangle, length, punchangle);
}

// Roll grows with sideways speed up to rollangle: with rollangle 2 and rollspeed 200, a speed of
// 100 to the right gives 1, and the same to the left -1. A rollspeed of 0 takes the full angle and
// never reaches the division.
float PM_CalcRoll(const float *angles, const float *velocity, float rollangle, float rollspeed) {
  float right[3];
  AngleVectors(angles, nullptr, right, nullptr);
  float side = _DotProduct(velocity, right);
  const float sign = side < 0.0f ? -1.0f : 1.0f;
  side = std::fabs(side);
  side = side < rollspeed ? side * rollangle / rollspeed : rollangle;
  return side * sign;
}

// Timers stop at exactly 0, which PM_UpdateStepSound relies on when it compares step_time with 0.
void PM_ReduceTimers(void) {
  const int msec = pmove->cmd.msec;
  if (pmove->step_time > 0) pmove->step_time = std::max(pmove->step_time - msec, 0);
  if (pmove->duck_time > 0.0f) pmove->duck_time = std::max(pmove->duck_time - msec, 0.0f);
  if (pmove->swim_time > 0.0f) pmove->swim_time = std::max(pmove->swim_time - msec, 0.0f);
}

// Looks for a floor within 2 units below the feet and refreshes the water level on the way. It
// must run again after anything that moves the player or swaps the hull, or ground_entity goes
// stale.
void PM_CatagorizePosition(void) {
  PM_CheckWater();

  // Rising this fast the player is airborne, even on a lift.
  if (pmove->velocity[2] > 180.0f) {
    pmove->ground_entity = -1;
    return;
  }

  float below[3] = {pmove->origin[0], pmove->origin[1], pmove->origin[2] - 2.0f};
  const pmtrace_s tr = PM_TraceHull(pmove->origin, below);
  pmove->ground_entity = PM_IsFloor(tr.plane_normal[2]) ? tr.entity : -1;

  if (PM_OnGround()) {
    pmove->water_jump_time = 0.0f;
    // Snaps a player up to 2 units down onto the floor, but not when waist-deep, where it would
    // pull a swimmer to the bottom.
    if (pmove->waterlevel < 2 && !tr.start_solid && !tr.all_solid) _VectorCopy(tr.end_position, pmove->origin);
  }
  if (tr.entity > 0) PM_AddToTouched(tr, pmove->velocity);
}

// Probes upward and stops at the first dry point: 1 unit above the hull's bottom gives level 1,
// its middle 2, the eyes 3. watertype comes from the lowest probe alone. The result is true from
// level 2 on, also for the walk content, which PM_InWater leaves out.
int PM_CheckWater(void) {
  const float *mins = PM_HullMins();
  const float *maxs = PM_HullMaxs();
  float point[3] = {
      pmove->origin[0] + (mins[0] + maxs[0]) * 0.5f,
      pmove->origin[1] + (mins[1] + maxs[1]) * 0.5f,
      pmove->origin[2] + mins[2] + 1.0f,
  };
  pmove->waterlevel = 0;
  pmove->watertype = CONTENTS_EMPTY;

  int true_contents = CONTENTS_EMPTY;
  const int contents = pmove->point_contents(point, &true_contents);
  if (LiquidAt(contents, false)) {
    pmove->watertype = contents;
    pmove->waterlevel = 1;
    point[2] = pmove->origin[2] + (mins[2] + maxs[2]) * 0.5f;
    if (LiquidAt(pmove->point_contents(point, nullptr), false)) {
      pmove->waterlevel = 2;
      point[2] = pmove->origin[2] + pmove->view_ofs[2];
      if (LiquidAt(pmove->point_contents(point, nullptr), true)) pmove->waterlevel = 3;
    }
    if (true_contents <= CONTENTS_CURRENT_0 && true_contents >= CONTENTS_CURRENT_DOWN) {
      const float *direction = kCurrentDirections[CONTENTS_CURRENT_0 - true_contents];
      // A current of -11 picks entry -9 - (-11) = 2, toward -x, and pushes with 50, 100 or 150 by
      // depth. The push is added on every call, so one more or one fewer PM_CheckWater changes its
      // strength.
      VectorMA(pmove->basevelocity, 50.0f * pmove->waterlevel, direction, pmove->basevelocity);
    }
  }
  return pmove->waterlevel > 1;
}

// Deep enough to swim; the walk content is walked in at any depth.
int PM_InWater(void) { return pmove->waterlevel > 1 && pmove->watertype != CONTENTS_WALK; }

VT_REPLACEABLE int PM_DerivedMovement(void) { return 0; }

// Lists each entity once per command, keeping the first contact. Returns 1 only when an entry was
// added; a duplicate or a full list gives 0. The trace is passed by value, so writing the impact
// velocity leaves the caller's copy alone.
int PM_AddToTouched(pmtrace_s trace, const float *impact_velocity) {
  const int count = ClampCount(pmove->touch_count, PM_MAX_TOUCHED);
  for (int i = 0; i < count; ++i)
    if (pmove->touched[i].entity == trace.entity) return 0;
  if (count >= PM_MAX_TOUCHED) {
    pmove->print_diagnostic("Too many entities were touched!\n");
    pmove->touch_count = count;
    return 0;
  }
  _VectorCopy(impact_velocity, trace.impact_velocity);
  pmove->touched[count] = trace;
  pmove->touch_count = count + 1;
  return 1;
}

void PM_CheckVelocity(void) {
  const float max_velocity = pmove->move_vars->maxvelocity;
  for (int i = 0; i < 3; ++i) {
    // Must come before the limits: comparisons with not-a-number are false, so it would slip past
    // them. An infinite speed also becomes 0, not the maximum.
    if (IsNotFinite(pmove->velocity[i])) {
      pmove->print_message("PM  Got a NaN velocity %i\n", i);
      pmove->velocity[i] = 0.0f;
    }
    if (IsNotFinite(pmove->origin[i])) {
      pmove->print_message("PM  Got a NaN origin on %i\n", i);
      pmove->origin[i] = 0.0f;
    }
    if (pmove->velocity[i] > max_velocity) {
      pmove->print_diagnostic("PM  Got a velocity too high on %i\n", i);
      pmove->velocity[i] = max_velocity;
    } else if (pmove->velocity[i] < -max_velocity) {
      pmove->print_diagnostic("PM  Got a velocity too low on %i\n", i);
      pmove->velocity[i] = -max_velocity;
    }
  }
}

// old_waterlevel dates from before the move, so comparing it with the present level shows a
// crossing within this command. PM_PlayerMove stores 0 for the float, swim and walk contents,
// which keeps leaving them silent.
void PM_PlayWaterSounds(void) {
  const bool entered = pmove->old_waterlevel == 0 && pmove->waterlevel != 0 && pmove->watertype > CONTENTS_FLOAT;
  const bool left = pmove->old_waterlevel != 0 && pmove->waterlevel == 0;
  if (!entered && !left) return;
  pmove->play_sound(CHAN_BODY, g_szWadeSounds[PM_RandomIndex(4)], 1.0f, ATTN_PLAYER_STEP, 0, PITCH_NORM);
}

// The null test lets this be called before PM_Init has set the record; -1 stands for no such
// entity.
int PM_GetPhysEntInfo(int index) {
  if (!pmove || index < 0 || index >= PM_PhysEntCount()) return -1;
  return pmove->physics_entities[index].entity_number;
}

int PM_GetVisEntInfo(int index) {
  if (!pmove || index < 0 || index >= ClampCount(pmove->visible_entity_count, PM_MAX_PHYSENTS)) return -1;
  return pmove->visible_entities[index].entity_number;
}
