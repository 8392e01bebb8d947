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

// Sample names of the enter/leave and swim-up sounds.
extern const char *const g_szWadeSounds[4];
