// The derived framework's movement, a layer over the stock movement: its deep
// contents, ladders and frozen players (PM_DerivedMovement), and the
// footsteps a map chooses per player through the physics keys "ssnd",
// "psnd", "wsnd", "lsnd" and "stype".
#include <cstring>

#include "pm_local.h"

namespace {

enum { STEP_CONCRETE = 0, STEP_SLOSH = 6, STEP_WADE = 7, STEP_LADDER = 8 };

// A sound name with its "?" replaced; longer names do not fit and are skipped.
char g_groupSound[128];

// A sound key counts when its value has two characters at least: "0" clears it.
const char *SoundKey(const char *key) {
  if (!pmove->info_value_for_key) return nullptr;
  const char *value = pmove->info_value_for_key(pmove->physics_info, key);
  return value && value[0] && value[1] ? value : nullptr;
}

const char *SoundKeyOfStep(int step) {
  switch (step) {
    case STEP_SLOSH: return "psnd";
    case STEP_WADE: return "wsnd";
    case STEP_LADDER: return "lsnd";
    default: return "ssnd";
  }
}

}  // namespace

int PM_DerivedMovement(void) { return 1; }

// Plays `name`, its first "?" replaced by the sample digit of step number
// `step` (0..3 give 1, 3, 2, 4, as the stock samples run; others "#").
void PM_PlayGroupSound(const char *name, int step, float volume) {
  const char *mark = std::strchr(name, '?');
  if (mark) {
    const size_t length = std::strlen(name);
    if (length >= sizeof(g_groupSound)) return;
    std::memcpy(g_groupSound, name, length + 1);
    static const char kDigits[] = "1324";
    g_groupSound[mark - name] = step >= 0 && step < 4 ? kDigits[step] : '#';
    name = g_groupSound;
  }
  pmove->play_sound(CHAN_BODY, name, volume, ATTN_PLAYER_STEP, 0, PITCH_NORM);
}

int PM_MapStepSound(int step, int index, float volume) {
  if (const char *sound = SoundKey(SoundKeyOfStep(step))) {
    if (step == STEP_WADE && PM_SkipWadeStep()) return -1;
    PM_PlayGroupSound(sound, index, volume);
    return -1;
  }
  if (step >= STEP_SLOSH) return step;
  // "stype" names the floor's step type: 1 to 8 that type, 0 or none the
  // floor's own, anything else concrete.
  const int type = PM_PhysicsKeyInt("stype");
  if (type == 0) return step;
  return type >= 1 && type <= STEP_LADDER ? type : STEP_CONCRETE;
}
