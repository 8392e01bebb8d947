#pragma once
// Helpers shared by the movement sources and by layers that replace some of
// their operations.

#include <cmath>

#include "pm_consts.h"
#include "pm_math.h"
#include "pm_movement.h"
#include "vt_export.h"

constexpr int PITCH = 0;
constexpr int YAW = 1;
constexpr int ROLL = 2;

inline void VectorClear(float *v) { v[0] = v[1] = v[2] = 0.0f; }
inline bool PM_OnGround() { return pmove->ground_entity != -1; }
// A surface is a floor when its normal's z is at least 0.7 as the decimal
// reads: the float nearest 0.7 lies just below it and is not a floor. No
// float equals 0.7, so "above 0.7" and "at least 0.7" agree.
inline bool PM_IsFloor(float normal_z) { return static_cast<double>(normal_z) >= 0.7; }
inline bool PM_IsLiquid(int contents) { return contents <= CONTENTS_WATER && contents >= CONTENTS_CURRENT_DOWN; }
// The player's gravity factor; 0 means normal gravity.
inline float PM_EntityGravity() { return pmove->gravity != 0.0f ? pmove->gravity : 1.0f; }

inline pmtrace_s PM_TraceHull(const float *start, const float *end) {
  return pmove->player_trace(start, end, PM_TRACE_NORMAL, -1);
}

// Whether this library moves its player the derived framework's way: the
// float, swim and walk contents count in the water level, a ladder is climbed
// where its entity stands, a frozen player's buttons are dropped, and the
// map's footstep keys choose the steps (PM_MapStepSound). The stock movement
// answers 0; the derived movement's layer replaces it.
int PM_DerivedMovement(void);
// The map's own step for a step of `step` type and sample `index` (0..3):
// plays the map's sound and answers -1, or answers the step type whose stock
// samples play. The stock movement answers `step`.
int PM_MapStepSound(int step, int index, float volume);
// Wading's skip counter: true for the silent step of every four.
bool PM_SkipWadeStep(void);

// Sample names of the enter/leave and swim-up sounds.
extern const char *const g_szWadeSounds[4];
