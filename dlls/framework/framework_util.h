#pragma once
// Utilities the framework adds to the stock set.

#include "cbase.h"

// A short dynamic light, sent to the clients that can see `origin`.
void UTIL_MuzzleLight(const Vector &origin, float radius, unsigned char red, unsigned char green,
                      unsigned char blue, float time, float decay);
// The x axis turned by `angle` degrees about `axis`, and angles for it.
Vector UTIL_AxisRotationToVec(const Vector &axis, float angle);
Vector UTIL_AxisRotationToAngles(const Vector &axis, float angle);
// Whether the looker's view faces `point` within about 16 degrees across.
bool UTIL_IsFacing(entvars_t *looker, const Vector &point);
