// The jump button's effect, the jump speed cap and landing after a fall.
#include "pm_local.h"

namespace {
// Turns a jump press into upward speed and a landing into sound and view kick. PM_Jump tries its
// cases in order, with death, a running water jump, swimming and being airborne each ending the
// call before a ground jump is reached. The IN_JUMP bit in old_buttons carries the press from one
// call to the next. PM_CheckFalling consumes fall_velocity and clears it once the player is on the
// ground.
constexpr float kJumpSpeed = 268.32816f;      // sqrt(2 * 800 * 45)
constexpr float kLongJumpSpeed = 299.33259f;  // sqrt(2 * 800 * 56)
constexpr float kLongJumpForward = 350.0f * 1.6f;
constexpr float kLongJumpMinSpeed = 50.0f;
constexpr float kLongJumpPitchKick = -5.0f;
// In double, so the cap is 1.7 times the maximum speed as the numbers read.
constexpr double kBunnyJumpMaxSpeedFactor = 1.7;
constexpr double kBunnyJumpSlowdown = 0.65;
constexpr float kSwimTime = 1000.0f;  // milliseconds between swim sounds

constexpr float kLandingSpeed = 350.0f;     // landing step and view kick from here
constexpr float kFallPainSpeed = 580.0f;    // pain sound above this
constexpr float kFallRollFactor = 0.013f;
constexpr float kFallMaxPitchKick = 8.0f;

const char kJumpSound[] = "player/plyrjmp8.wav";
const char kFallPainSound[] = "player/pl_fallpain3.wav";

float SwimUpSpeed(int watertype) {
  if (watertype == CONTENTS_WATER) return 100.0f;
  if (watertype == CONTENTS_SLIME) return 80.0f;
  return 50.0f;
}

bool BstVariant() { return PM_PhysicsKeyInt("bst") == 1; }

// The held-button test comes later in PM_Jump, so holding jump keeps the player rising; swim_time
// only spaces out the sounds.
void SwimUp() {
  pmove->ground_entity = -1;
  pmove->velocity[2] = SwimUpSpeed(pmove->watertype);
  if (pmove->swim_time <= 0.0f) {
    pmove->swim_time = kSwimTime;
    pmove->play_sound(CHAN_BODY, g_szWadeSounds[PM_RandomIndex(4)], 1.0f, ATTN_PLAYER_STEP, 0, PITCH_NORM);
  }
}

bool WantsLongJump() {
  const bool ducking = pmove->in_duck || (pmove->flags & FL_DUCKING);
  return ducking && PM_PhysicsKeyInt("slj") == 1 && (pmove->cmd.buttons & IN_DUCK) && pmove->duck_time > 0.0f &&
         Length(pmove->velocity) > kLongJumpMinSpeed;
}

void PlayFallPain() { pmove->play_sound(CHAN_VOICE, kFallPainSound, 1.0f, ATTN_PLAYER_STEP, 0, PITCH_NORM); }
}  // namespace

void PM_Jump(void) {
  if (pmove->dead) {
    pmove->old_buttons |= IN_JUMP;  // the button must be released after respawning
    return;
  }
  if (pmove->deadflag == DEAD_STATE_NO_JUMP && BstVariant()) return;

  if (pmove->water_jump_time != 0.0f) {
    // Counted in milliseconds, as the command's duration is, and held at zero because other code
    // tests for exactly zero.
    pmove->water_jump_time -= pmove->cmd.msec;
    if (pmove->water_jump_time < 0.0f) pmove->water_jump_time = 0.0f;
    return;
  }
  if (PM_InWater()) {
    SwimUp();
    return;
  }
  if (!PM_OnGround()) {
    // Pressing jump in mid-air marks the button as held, so keeping it down through the landing
    // gives no new jump.
    pmove->old_buttons |= IN_JUMP;
    return;
  }
  // No pogo: the button must be released between jumps.
  if (pmove->old_buttons & IN_JUMP) return;

  pmove->ground_entity = -1;
  // Only multiplayer with a nonzero "bj" key escapes the speed cap.
  if (!(pmove->is_multiplayer && PM_PhysicsKeyInt("bj") != 0)) PM_PreventMegaBunnyJumping();

  if (!(pmove->flags & FL_FROZEN)) {
    if (BstVariant())
      pmove->play_sound(CHAN_BODY, kJumpSound, 0.5f, ATTN_PLAYER_STEP, 0, PITCH_NORM);
    else
      PM_PlayStepSound(PM_MapTextureTypeStepType(pmove->texture_type), 1.0f);
  }

  // Tested after the cap, so the minimum speed is compared with the speed that may just have been
  // reduced.
  if (WantsLongJump()) {
    pmove->punchangle[PITCH] = kLongJumpPitchKick;
    // Replaces the horizontal velocity rather than adding to it, so the run-up speed does not
    // matter beyond the minimum.
    for (int i = 0; i < 2; ++i) pmove->velocity[i] = pmove->forward[i] * kLongJumpForward;
    pmove->velocity[2] = kLongJumpSpeed;
  } else {
    pmove->velocity[2] = kJumpSpeed;
  }

  // Takes half a frame of gravity from the new speed at once: at 800 and 0.01 seconds, 268.3
  // becomes 264.3.
  PM_FixupGravityVelocity();
  pmove->old_buttons |= IN_JUMP;
}

void PM_PreventMegaBunnyJumping(void) {
  const double cap = kBunnyJumpMaxSpeedFactor * pmove->max_speed;
  if (cap <= 0.0) return;
  const float speed = Length(pmove->velocity);
  if (speed <= cap) return;
  // Going over the cap costs more than the excess. With a maximum speed of 320 the cap is 544, and
  // a speed of 600 falls to 353.6, which is 0.65 of the cap.
  VectorScale(pmove->velocity, static_cast<float>((cap / speed) * kBunnyJumpSlowdown), pmove->velocity);
}

void PM_CheckFalling(void) {
  if (PM_OnGround() && !pmove->dead && pmove->fall_velocity >= kLandingSpeed) {
    float volume = 0.5f;
    if (pmove->waterlevel > 0) {
      // Water breaks the fall: a soft step and no pain.
    } else if (pmove->fall_velocity > kFallPainSpeed) {
      PlayFallPain();
      volume = 1.0f;
    } else {
      volume = 0.85f;
      if (BstVariant()) PlayFallPain();
    }

    pmove->step_time = 0;
    PM_UpdateStepSound();
    PM_PlayStepSound(PM_MapTextureTypeStepType(pmove->texture_type), volume);

    // A fall at 500 rolls the view by 6.5.
    pmove->punchangle[ROLL] = pmove->fall_velocity * kFallRollFactor;
    if (pmove->punchangle[PITCH] > kFallMaxPitchKick) pmove->punchangle[PITCH] = kFallMaxPitchKick;
  }
  // Also reached by the dead and by soft landings, so an old fall cannot count towards the next
  // one.
  if (PM_OnGround()) pmove->fall_velocity = 0.0f;
}
