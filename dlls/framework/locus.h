#pragma once
// Positions, velocities and ratios given in a key as a literal or as the name
// of an entity that calculates them for a locus (as a rule the activator of
// the firing that asks).

#include "cbase.h"
#include "framework_calls.h"

// The longest value text read; the rest is ignored.
constexpr int kMaxLocusText = 127;

// "x y z", or "x y z .. x y z" for a vector drawn at random between the two.
void UTIL_StringToRandomVector(float *out, const char *text);
