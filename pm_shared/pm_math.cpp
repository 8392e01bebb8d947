// Vector and angle helpers of the movement code.
#include "pm_math.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979323846f;

struct SinCos {
  float sp, cp, sy, cy, sr, cr;
};

// Reads pitch, yaw and roll from angles[0], [1] and [2]; the angle functions below rely on that
// order.
SinCos SinCosOfAngles(const float *angles) {
  SinCos s;
  float a = angles[1] * kDegreesToRadians;
  s.sy = std::sin(a);
  s.cy = std::cos(a);
  a = angles[0] * kDegreesToRadians;
  s.sp = std::sin(a);
  s.cp = std::cos(a);
  a = angles[2] * kDegreesToRadians;
  s.sr = std::sin(a);
  s.cr = std::cos(a);
  return s;
}

void Set(float *v, float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// Corrects by one turn at most: 190 becomes -170, but 600 becomes 240 and is still out of range.
// Both 180 and -180 stay as they are.
float NormalizeAngle(float a) {
  if (a > 180.0f) return a - 360.0f;
  if (a < -180.0f) return a + 360.0f;
  return a;
}
}  // namespace

// A null output is skipped. Positive pitch looks down: pitch 90 gives forward (0, 0, -1). With all
// angles zero, right is (0, -1, 0), so the y axis points left.
void AngleVectors(const float *angles, float *forward, float *right, float *up) {
  const SinCos s = SinCosOfAngles(angles);
  if (forward) Set(forward, s.cp * s.cy, s.cp * s.sy, -s.sp);
  if (right)
    Set(right, -s.sr * s.sp * s.cy + s.cr * s.sy, -s.sr * s.sp * s.sy - s.cr * s.cy, -s.sr * s.cp);
  if (up) Set(up, s.cr * s.sp * s.cy + s.sr * s.sy, s.cr * s.sp * s.sy - s.sr * s.cy, s.cr * s.cp);
}

// The outputs are the rows of AngleMatrix, which makes them the axes of the inverse rotation. At
// yaw 90 forward is (0, -1, 0), where AngleVectors gives (0, 1, 0).
void AngleVectorsTranspose(const float *angles, float *forward, float *right, float *up) {
  const SinCos s = SinCosOfAngles(angles);
  if (forward)
    Set(forward, s.cp * s.cy, s.sr * s.sp * s.cy - s.cr * s.sy, s.cr * s.sp * s.cy + s.sr * s.sy);
  if (right)
    Set(right, s.cp * s.sy, s.sr * s.sp * s.sy + s.cr * s.cy, s.cr * s.sp * s.sy - s.sr * s.cy);
  if (up) Set(up, -s.sp, s.sr * s.cp, s.cr * s.cp);
}

// The columns are forward, left (right negated) and up. The fourth column is the offset
// VectorTransform adds; it is zeroed here, so an offset must be written after this call.
void AngleMatrix(const float *angles, float (*matrix)[4]) {
  const SinCos s = SinCosOfAngles(angles);
  const float rows[3][4] = {
      {s.cp * s.cy, s.sr * s.sp * s.cy - s.cr * s.sy, s.cr * s.sp * s.cy + s.sr * s.sy, 0.0f},
      {s.cp * s.sy, s.sr * s.sp * s.sy + s.cr * s.cy, s.cr * s.sp * s.sy - s.sr * s.cy, 0.0f},
      {-s.sp, s.sr * s.cp, s.cr * s.cp, 0.0f},
  };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = rows[i][j];
}

void AngleIMatrix(const float *angles, float (*matrix)[4]) {
  float m[3][4];
  AngleMatrix(angles, m);
  for (int i = 0; i < 3; ++i) {
    // The transpose of a rotation is its inverse, so swapping the indices is enough.
    for (int j = 0; j < 3; ++j) matrix[i][j] = m[j][i];
    matrix[i][3] = 0.0f;
  }
}

void VectorTransform(const float *in, const float (*matrix)[4], float *out) {
  // in[0] is read again after out[0] is written, so in and out must be different arrays.
  for (int i = 0; i < 3; ++i) out[i] = _DotProduct(in, matrix[i]) + matrix[i][3];
}

// Pitch is positive upward here, the reverse of AngleVectors: (1, 0, 1) gives pitch 45 and (1, 0,
// -1) gives 315. A zero vector takes the vertical branch and gets pitch 270.
void VectorAngles(const float *forward, float *angles) {
  float yaw;
  float pitch;
  if (forward[1] == 0.0f && forward[0] == 0.0f) {
    yaw = 0.0f;
    pitch = forward[2] > 0.0f ? 90.0f : 270.0f;
  } else {
    yaw = std::atan2(forward[1], forward[0]) * kRadiansToDegrees;
    if (yaw < 0.0f) yaw += 360.0f;
    const float flat = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1]);
    pitch = std::atan2(forward[2], flat) * kRadiansToDegrees;
    if (pitch < 0.0f) pitch += 360.0f;
  }
  Set(angles, pitch, yaw, 0.0f);
}

void VectorMatrix(const float *forward, float *right, float *up) {
  if (forward[0] == 0.0f && forward[1] == 0.0f) {
    Set(right, 1.0f, 0.0f, 0.0f);
    Set(up, -forward[2], 0.0f, 0.0f);
    return;
  }
  const float world_up[3] = {0.0f, 0.0f, 1.0f};
  // The product is shorter than 1 when a unit forward is slanted, hence the normalising. Forward
  // (1, 0, 0) gives right (0, -1, 0) and up (0, 0, 1), as AngleVectors does.
  CrossProduct(forward, world_up, right);
  VectorNormalize(right);
  CrossProduct(right, forward, up);
  VectorNormalize(up);
}

float AngleBetweenVectors(const float *a, const float *b) {
  const float la = Length(a);
  const float lb = Length(b);
  if (la == 0.0f || lb == 0.0f) return 0.0f;
  // Rounding can push the cosine of parallel vectors just past 1.
  float c = _DotProduct(a, b) / (la * lb);
  // acos gives NaN outside -1 to 1, so both ends are clamped.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  return std::acos(c) * kRadiansToDegrees;
}

void NormalizeAngles(float *angles) {
  for (int i = 0; i < 3; ++i) angles[i] = NormalizeAngle(angles[i]);
}

// Turns along the shorter arc: from 170 to -170 the difference of -340 becomes 20, so a fraction
// of 0.75 gives 185, normalised to -175. The caller's start and end are normalised in place too.
void InterpolateAngles(float *start, float *end, float *out, float fraction) {
  NormalizeAngles(start);
  NormalizeAngles(end);
  for (int i = 0; i < 3; ++i) {
    float d = end[i] - start[i];
    if (d > 180.0f)
      d -= 360.0f;
    else if (d < -180.0f)
      d += 360.0f;
    out[i] = start[i] + d * fraction;
  }
  NormalizeAngles(out);
}

// Cuts the angle to one of 65536 steps per turn, from 0 to just under 360. For -90 the -16384
// units are masked to 49152, which is 270.
float anglemod(float a) {
  double units = static_cast<double>(a) * (65536.0 / 360.0);
  // Only the low 16 bits of the integer part count; reduce first so that no
  // angle, however large, overflows the conversion.
  if (!std::isfinite(units)) return 0.0f;
  units = std::fmod(units, 65536.0);
  const int whole = static_cast<int>(units);
  return static_cast<float>((360.0 / 65536.0) * (whole & 65535));
}

// Returns the length from before the scaling. A zero vector is left as it is and returns 0.
float VectorNormalize(float *v) {
  const float length = Length(v);
  if (length != 0.0f) {
    for (int i = 0; i < 3; ++i) v[i] /= length;
  }
  return length;
}

float Length(const float *v) { return std::sqrt(_DotProduct(v, v)); }

float Distance(const float *a, const float *b) {
  float d[3];
  _VectorSubtract(a, b, d);
  return Length(d);
}

float _DotProduct(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void CrossProduct(const float *a, const float *b, float *out) {
  // Locals hold the result until both inputs are read, so out may be a or b.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  Set(out, x, y, z);
}

void _VectorAdd(const float *a, const float *b, float *out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void _VectorSubtract(const float *a, const float *b, float *out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void _VectorCopy(const float *in, float *out) {
  for (int i = 0; i < 3; ++i) out[i] = in[i];
}

void VectorScale(const float *in, float scale, float *out) {
  for (int i = 0; i < 3; ++i) out[i] = in[i] * scale;
}

void VectorMA(const float *start, float scale, const float *direction, float *out) {
  for (int i = 0; i < 3; ++i) out[i] = start[i] + scale * direction[i];
}

void VectorInverse(float *v) {
  for (int i = 0; i < 3; ++i) v[i] = -v[i];
}

int VectorCompare(const float *a, const float *b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] ? 1 : 0;
}

// Base 2 logarithm rounded down: 9 goes to 4, 2, 1 and gives 3. Both 0 and 1 give 0. n must not be
// negative, because the loop ends only at zero.
int Q_log2(int n) {
  int halvings = 0;
  while (n >>= 1) ++halvings;
  return halvings;
}
