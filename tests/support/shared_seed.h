#pragma once
// Seeds for a test that wants a shared random draw on one side of a line.
#include "shared_random.h"

// The first shared random seed whose draw from 0 to 1 lies above
// `threshold`, or with `above` false at or below it.
inline int SeedDrawing(float threshold, bool above) {
  int seed = 0;
  while ((UTIL_SharedRandomFloat(seed, 0, 1) > threshold) != above) ++seed;
  return seed;
}
