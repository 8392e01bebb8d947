// Footsteps: which sample, how loud and how often, by material, water,
// ladder, speed and crouching.
#include "pm_local.h"

// Runs through 0 to 3 and is shared by the stock wading steps and the map's "wsnd" steps.
int g_iSkipStep = 0;

namespace {
// The values are row numbers of kStepSamples, so the order here and the order of the rows must
// change together.
enum StepType {
  STEP_CONCRETE = 0,
  STEP_METAL = 1,
  STEP_DIRT = 2,
  STEP_VENT = 3,
  STEP_GRATE = 4,
  STEP_TILE = 5,
  STEP_SLOSH = 6,
  STEP_WADE = 7,
  STEP_LADDER = 8,
  STEP_TYPE_COUNT = 9,
};

// Only the tile row has a fifth sample; the other rows hold null there, so this index must not be
// used with them.
constexpr int kTileExtraSample = 4;
constexpr int kWadeSkipCycle = 3;  // the counter restarts after this value
constexpr float kMultiplayerStepSpeed = 220.0f;

// Samples by step type; the random index 0..3 picks them in this order.
const char *const kStepSamples[STEP_TYPE_COUNT][5] = {
    {"player/pl_step1.wav", "player/pl_step3.wav", "player/pl_step2.wav", "player/pl_step4.wav", nullptr},
    {"player/pl_metal1.wav", "player/pl_metal3.wav", "player/pl_metal2.wav", "player/pl_metal4.wav", nullptr},
    {"player/pl_dirt1.wav", "player/pl_dirt3.wav", "player/pl_dirt2.wav", "player/pl_dirt4.wav", nullptr},
    {"player/pl_duct1.wav", "player/pl_duct3.wav", "player/pl_duct2.wav", "player/pl_duct4.wav", nullptr},
    {"player/pl_grate1.wav", "player/pl_grate3.wav", "player/pl_grate2.wav", "player/pl_grate4.wav", nullptr},
    {"player/pl_tile1.wav", "player/pl_tile3.wav", "player/pl_tile2.wav", "player/pl_tile4.wav",
     "player/pl_tile5.wav"},
    {"player/pl_slosh1.wav", "player/pl_slosh3.wav", "player/pl_slosh2.wav", "player/pl_slosh4.wav", nullptr},
    {"player/pl_wade1.wav", "player/pl_wade2.wav", "player/pl_wade3.wav", "player/pl_wade4.wav", nullptr},
    {"player/pl_ladder1.wav", "player/pl_ladder3.wav", "player/pl_ladder2.wav", "player/pl_ladder4.wav",
     nullptr},
};

struct MaterialStep {
  char letter;
  int step;
};
const MaterialStep kMaterialSteps[] = {
    {'C', STEP_CONCRETE}, {'M', STEP_METAL}, {'D', STEP_DIRT}, {'V', STEP_VENT},
    {'G', STEP_GRATE},    {'T', STEP_TILE},  {'S', STEP_SLOSH},
};

// Volume and interval (milliseconds) of a step, walking and running.
struct StepRhythm {
  float volume_walk, volume_run;
  int interval_walk, interval_run;
};
constexpr StepRhythm kLadderRhythm = {0.35f, 0.35f, 350, 350};
constexpr StepRhythm kKneeDeepRhythm = {0.65f, 0.65f, 600, 600};
constexpr StepRhythm kPlainRhythm = {0.2f, 0.5f, 400, 300};
constexpr StepRhythm kDirtRhythm = {0.25f, 0.55f, 400, 300};
constexpr StepRhythm kVentRhythm = {0.4f, 0.7f, 400, 300};

// Speeds below run take the walking volume and interval, the rest the running ones. extra_interval
// is added to either, so a slow ducked step on plain floor comes every 400 + 100 = 500 ms.
struct SpeedThresholds {
  float walk, run;
  int extra_interval;
};
constexpr SpeedThresholds kSlowThresholds = {60.0f, 80.0f, 100};  // ducking or on a ladder
constexpr SpeedThresholds kNormalThresholds = {120.0f, 210.0f, 0};
constexpr float kDuckVolumeFactor = 0.35f;

const StepRhythm &RhythmOfStep(int step) {
  if (step == STEP_DIRT) return kDirtRhythm;
  if (step == STEP_VENT) return kVentRhythm;
  return kPlainRhythm;
}

// The situation under the player decides the step type and its rhythm.
int ChooseStep(bool on_ladder, const StepRhythm **rhythm) {
  if (on_ladder) {
    *rhythm = &kLadderRhythm;
    return STEP_LADDER;
  }
  // With a hull 72 units high the knee point lies 21.6 below the origin and the feet point 36
  // below. The knee is tested first, since deep water would usually satisfy the feet test too and
  // turn wading into sloshing.
  const float height = PM_HullMaxs()[2] - PM_HullMins()[2];
  float knee[3] = {pmove->origin[0], pmove->origin[1], pmove->origin[2] - 0.3f * height};
  float feet[3] = {pmove->origin[0], pmove->origin[1], pmove->origin[2] - 0.5f * height};
  if (pmove->point_contents(knee, nullptr) == CONTENTS_WATER) {
    *rhythm = &kKneeDeepRhythm;
    return STEP_WADE;
  }
  if (pmove->point_contents(feet, nullptr) == CONTENTS_WATER) {
    *rhythm = &kPlainRhythm;
    return STEP_SLOSH;
  }
  const int step = PM_MapTextureTypeStepType(pmove->texture_type);
  *rhythm = &RhythmOfStep(step);
  return step;
}

// Ladder steps are heard at any speed. Otherwise the horizontal speed must exceed 220, so falling
// or rising fast does not make a step audible.
bool AudibleInMultiplayer() {
  if (pmove->move_vars->footsteps == 0) return false;
  const float horizontal[3] = {pmove->velocity[0], pmove->velocity[1], 0.0f};
  return g_onladder || Length(horizontal) > kMultiplayerStepSpeed;
}
}  // namespace

// Every fourth wading step is silent.
bool PM_SkipWadeStep(void) {
  if (g_iSkipStep == 0) {
    g_iSkipStep = 1;
    return true;
  }
  // Starting from 0, the calls return true, false, false, false while the counter goes 1, 2, 3, 0.
  // The first wading step is thus the silent one.
  if (g_iSkipStep++ >= kWadeSkipCycle) g_iSkipStep = 0;
  return false;
}

// The stock version leaves the step type alone. The derived one may return another type, or -1
// once it has dealt with the sound itself.
VT_REPLACEABLE int PM_MapStepSound(int step, int, float) { return step; }

int PM_MapTextureTypeStepType(char texture_type) {
  for (const MaterialStep &m : kMaterialSteps)
    if (m.letter == texture_type) return m.step;
  // Letters outside the table sound like concrete.
  return STEP_CONCRETE;
}

void PM_UpdateStepSound(void) {
  if (pmove->step_time > 0 || (pmove->flags & FL_FROZEN)) return;

  PM_CatagorizeTextureType();
  const float speed = Length(pmove->velocity);
  const bool on_ladder = pmove->movetype == MOVETYPE_FLY;
  const bool ducking = (pmove->flags & FL_DUCKING) != 0;
  const SpeedThresholds &limits = ducking || on_ladder ? kSlowThresholds : kNormalThresholds;

  const float zero[3] = {0, 0, 0};
  const bool moving = !VectorCompare(pmove->velocity, zero);
  // A step sounds at once after landing or standing still, whatever the speed.
  const bool due = speed >= limits.walk || pmove->step_time == 0;
  if (!(on_ladder || PM_OnGround()) || !moving || !due) return;

  const bool walking = speed < limits.run;
  const StepRhythm *rhythm = nullptr;
  const int step = ChooseStep(on_ladder, &rhythm);
  float volume = walking ? rhythm->volume_walk : rhythm->volume_run;
  // Set before the sound is chosen, so a step that ends up silent still holds back the next one.
  pmove->step_time = (walking ? rhythm->interval_walk : rhythm->interval_run) + limits.extra_interval;
  if (ducking) volume *= kDuckVolumeFactor;
  PM_PlayStepSound(step, volume);
}

void PM_PlayStepSound(int step, float volume) {
  // Flipped before the early return, so the feet keep alternating on runs without effects.
  pmove->step_left = !pmove->step_left;
  if (!pmove->run_effects) return;

  // One foot draws from indices 0 and 1, the other from 2 and 3. For concrete that is samples 1
  // and 3 against 2 and 4.
  int index = PM_RandomIndex(2) + pmove->step_left * 2;
  if (pmove->is_multiplayer && !AudibleInMultiplayer()) return;

  if (step < 0 || step >= STEP_TYPE_COUNT) step = STEP_CONCRETE;
  step = PM_MapStepSound(step, index, volume);
  if (step < 0) return;  // the map's own sound played
  // The map's answer is checked again because it indexes the sample table below.
  if (step >= STEP_TYPE_COUNT) step = STEP_CONCRETE;
  // One tile step in five, on average, swaps its sample for the fifth.
  if (step == STEP_TILE && PM_RandomIndex(5) == 0) index = kTileExtraSample;
  // The map's "wsnd" path asks PM_SkipWadeStep itself and returns -1, so the counter advances once
  // per wading step, not twice.
  if (step == STEP_WADE && PM_SkipWadeStep()) return;

  pmove->play_sound(CHAN_BODY, kStepSamples[step][index], volume, ATTN_PLAYER_STEP, 0, PITCH_NORM);
}
