// Debug drawing: collision boxes shown as particle lines. Nothing in the
// movement step calls these.
#include "pm_local.h"
#include "saturating_int.h"

namespace {
// The six faces of a box, as corner numbers (bit 0 picks the first box
// vector's x instead of the second's, bit 1 its y, bit 2 its z).
const int PM_boxpnt[6][4] = {
    {0, 4, 6, 2}, {0, 1, 5, 4}, {0, 2, 3, 1}, {7, 5, 1, 3}, {7, 3, 2, 6}, {7, 6, 4, 5},
};

constexpr float kParticleSpacing = 2.0f;
// Particle steps whose count still fits an int (the largest float below 2^31).
constexpr float kMostParticleSteps = 2147483520.0f;
constexpr float kViewEntityReach = 256.0f;
constexpr int kViewEntityColour = 111;
constexpr float kViewEntityLife = 0.3f;

void BuildCorners(const float *first, const float *second, float (*corners)[3]) {
  for (int j = 0; j < 8; ++j) {
    corners[j][0] = (j & 1) ? first[0] : second[0];
    corners[j][1] = (j & 2) ? first[1] : second[1];
    corners[j][2] = (j & 4) ? first[2] : second[2];
  }
}

void OffsetCorners(const float *origin, float (*corners)[3]) {
  for (int j = 0; j < 8; ++j) _VectorAdd(corners[j], origin, corners[j]);
}

void DrawFaces(const float (*corners)[3], int colour, float life) {
  for (const auto &face : PM_boxpnt)
    PM_DrawRectangle(corners[face[1]], corners[face[0]], corners[face[2]], corners[face[3]], colour, life);
}

void RotateCorners(const float *angles, float (*corners)[3]) {
  float forward[3];
  float right[3];
  float up[3];
  AngleVectorsTranspose(angles, forward, right, up);
  for (int j = 0; j < 8; ++j) {
    const float p[3] = {corners[j][0], corners[j][1], corners[j][2]};
    corners[j][0] = _DotProduct(p, forward);
    corners[j][1] = _DotProduct(p, right);
    corners[j][2] = _DotProduct(p, up);
  }
}

}  // namespace

void PM_ParticleLine(const float *start, const float *end, int colour, float life, float vertical_speed) {
  float direction[3];
  _VectorSubtract(end, start, direction);
  const float steps = VectorNormalize(direction) / kParticleSpacing;
  // Only a line of no finite length, or one of more particles than can be
  // counted, is left undrawn.
  if (!(steps <= kMostParticleSteps)) return;
  const int z_velocity = SaturatingInt(vertical_speed);
  const int count = static_cast<int>(steps);
  for (int i = 0; i <= count; ++i) {
    float point[3];
    VectorMA(start, i * kParticleSpacing, direction, point);
    pmove->particle(point, colour, life, 0, z_velocity);
  }
}

void PM_DrawRectangle(const float *a, const float *b, const float *c, const float *d, int colour, float life) {
  PM_ParticleLine(a, b, colour, life, 0);
  PM_ParticleLine(b, d, colour, life, 0);
  PM_ParticleLine(d, c, colour, life, 0);
  PM_ParticleLine(c, a, colour, life, 0);
}

void PM_DrawBBox(const float *first, const float *second, const float *origin, int colour, float life) {
  float corners[8][3];
  BuildCorners(first, second, corners);
  OffsetCorners(origin, corners);
  DrawFaces(corners, colour, life);
}

void PM_DrawPhysEntBBox(int index, int colour, float life) {
  if (index <= 0 || index >= PM_PhysEntCount()) return;
  physent_s *pe = &pmove->physics_entities[index];

  float corners[8][3];
  if (pe->model) {
    float mins[3];
    float maxs[3];
    pmove->model_bounds(pe->model, mins, maxs);
    BuildCorners(mins, maxs, corners);
    const float zero[3] = {0, 0, 0};
    if (!VectorCompare(pe->angles, zero)) RotateCorners(pe->angles, corners);
  } else {
    BuildCorners(pe->mins, pe->maxs, corners);
  }
  OffsetCorners(pe->origin, corners);
  DrawFaces(corners, colour, life);
}

void PM_ViewEntity(void) {
  float forward[3];
  AngleVectors(pmove->angles, forward, nullptr, nullptr);
  float end[3];
  VectorMA(pmove->origin, kViewEntityReach, forward, end);
  const pmtrace_s tr = pmove->player_trace(pmove->origin, end, PM_TRACE_STUDIO_BOX, -1);
  if (tr.entity >= 1) PM_DrawPhysEntBBox(tr.entity, kViewEntityColour, kViewEntityLife);
}

void PM_ShowClipBox(void) {}
