#pragma once
// The host's world services: traces, point contents, entity searches by
// place, the visibility answer and the engine's vector operations.

#include <vector>

#include "engine_funcs.h"
#include "host.h"

namespace vt::host {

// Fills the engine slots of the world services.
void InstallWorldServices(enginefuncs_t &engine);

// The forward, right and up vectors of angles in degrees (pitch, yaw, roll);
// any output may be null.
void AngleVectors(const float *angles, float *forward, float *right, float *up);

// The world of boxes alone, for the client host's traces and contents: the
// contents at a point (solid wins, then the first liquid listed), and a sweep
// of a hull (0 a point, 1 to 3 the movement hulls) against the solid boxes.
int ContentsOfBoxes(const std::vector<WorldBox> &boxes, const Vector &point);
struct BoxSweep {
  float fraction = 1;
  Vector normal{0, 0, 0};
  bool start_solid = false;
  bool all_solid = false;
};
// The nearest solid box of an entity (0 the world) that the line from start
// to end enters, when it has a texture; null otherwise.
const WorldBox *TexturedBoxOnLine(const std::vector<WorldBox> &boxes, int entity, const Vector &start,
                                  const Vector &end);
BoxSweep SweepSolidBoxes(const std::vector<WorldBox> &boxes, const Vector &start, const Vector &end, int hull);

}  // namespace vt::host
