#pragma once
// What the creature families share beyond the monster framework.
#include <cstddef>

#include "util.h"

// Precaches every sample of a creature's sound table.
template <size_t N>
void PrecacheSoundList(const char *const (&samples)[N]) {
  for (const char *sample : samples) g_engfuncs.precache_sound(sample);
}

// A pick from a creature's sound table by the engine's random numbers.
template <size_t N>
const char *RandomSound(const char *const (&samples)[N]) {
  return samples[RANDOM_LONG(0, static_cast<int>(N) - 1)];
}

constexpr int kHumanBlood = 247;
constexpr int kAlienBlood = 195;
