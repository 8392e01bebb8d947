#pragma once
// The host's world services: traces, point contents, entity searches by
// place, the visibility answer and the engine's vector operations.

#include "engine_funcs.h"

namespace vt::host {

// Fills the engine slots of the world services.
void InstallWorldServices(enginefuncs_t &engine);

// The forward, right and up vectors of angles in degrees (pitch, yaw, roll);
// any output may be null.
void AngleVectors(const float *angles, float *forward, float *right, float *up);

}  // namespace vt::host
