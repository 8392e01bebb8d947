#pragma once
// Positions, velocities and ratios given in a key as a literal or as the name
// of an entity that calculates them for a locus (as a rule the activator of
// the firing that asks).

#include "cbase.h"

// The longest value text read; the rest is ignored.
constexpr int kMaxLocusText = 127;

Vector CalcLocus_Position(CBaseEntity *asker, CBaseEntity *locus, const char *text);
Vector CalcLocus_Velocity(CBaseEntity *asker, CBaseEntity *locus, const char *text);
float CalcLocus_Ratio(CBaseEntity *locus, const char *text);
// "x y z", or "x y z .. x y z" for a vector drawn at random between the two.
void UTIL_StringToRandomVector(float *out, const char *text);

// A plain point entity that stands for a place and a direction when an
// entity fires a target (a hit, a shot): the activator locus entities read.
CBaseEntity *CreateLocusProxy();
