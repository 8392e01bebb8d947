// Quaternion and matrix helpers of the studio renderer. Matrices are 3 rows by
// 4 floats, the fourth column the translation; products treat them as 4 by 4
// with a last row of 0, 0, 0, 1.
#include <cmath>
#include <cstring>

#include "studio_model_renderer.h"

// Angles are in radians and turn about x, then y, then z. The result is a unit quaternion stored
// as x, y, z, w: angles {0, 0, pi/2} give about {0, 0, 0.707, 0.707}.
void AngleQuaternion(const float *angles, float *q) {
  const float yaw = angles[2] * 0.5f;
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float pitch = angles[1] * 0.5f;
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  const float roll = angles[0] * 0.5f;
  const float sr = std::sin(roll), cr = std::cos(roll);
  q[0] = sr * cp * cy - cr * sp * sy;
  q[1] = cr * sp * cy + sr * cp * sy;
  q[2] = cr * cp * sy - sr * sp * cy;
  q[3] = cr * cp * cy + sr * sp * sy;
}

// Expects a unit quaternion and fills the 3 by 3 part; the translation column is left for the
// caller to set.
void QuaternionMatrix(const float *q, float (*m)[4]) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  m[1][0] = 2.0f * x * y + 2.0f * w * z;
  m[2][0] = 2.0f * x * z - 2.0f * w * y;
  m[0][1] = 2.0f * x * y - 2.0f * w * z;
  m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  m[2][1] = 2.0f * y * z + 2.0f * w * x;
  m[0][2] = 2.0f * x * z + 2.0f * w * y;
  m[1][2] = 2.0f * y * z - 2.0f * w * x;
  m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

// A t of 0 gives p and 1 gives q or its negative, which is the same rotation. The flip is written
// back into the caller's q.
void QuaternionSlerp(const float *p, float *q, float t, float *out) {
  // Take the shorter arc: flip q when it lies nearer to -p.
  float apart = 0, together = 0;
  for (int i = 0; i < 4; ++i) {
    apart += (p[i] - q[i]) * (p[i] - q[i]);
    together += (p[i] + q[i]) * (p[i] + q[i]);
  }
  if (apart > together)
    for (int i = 0; i < 4; ++i) q[i] = -q[i];

  const float cosom = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3];
  float result[4];
  if (1.0f + cosom > 0.000001f) {
    float sclp, sclq;
    // Nearly equal inputs bring sin(omega) close to 0, so a linear blend replaces the division.
    // This also keeps a cosom rounded above 1 away from acos.
    if (1.0f - cosom > 0.000001f) {
      const float omega = std::acos(cosom);
      const float sinom = std::sin(omega);
      sclp = std::sin((1.0f - t) * omega) / sinom;
      sclq = std::sin(t * omega) / sinom;
    } else {
      sclp = 1.0f - t;
      sclq = t;
    }
    for (int i = 0; i < 4; ++i) result[i] = sclp * p[i] + sclq * q[i];
  } else {
    // Opposite rotations: go a quarter turn round a perpendicular.
    const float h[4] = {-q[1], q[0], -q[3], q[2]};
    const float sclp = std::sin((1.0f - t) * static_cast<float>(M_PI / 2));
    const float sclq = std::sin(t * static_cast<float>(M_PI / 2));
    for (int i = 0; i < 3; ++i) result[i] = sclp * p[i] + sclq * h[i];
    result[3] = h[3];
  }
  // Built in a local first, so out may be the same array as p or q.
  std::memcpy(out, result, sizeof(result));
}

void QuaternionSlerpX4(const vec4_t *p, vec4_t *q, float t, vec4_t *out) {
  for (int i = 0; i < 4; ++i) QuaternionSlerp(p[i], q[i], t, out[i]);
}

// Computes a times b, so a point goes through b first and then a. The local result lets out be a
// or b itself.
void ConcatTransforms(const float (*a)[4], const float (*b)[4], float (*out)[4]) {
  float result[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j)
      result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    // The implied last row of b adds a's translation to the fourth column alone.
    result[i][3] += a[i][3];
  }
  std::memcpy(out, result, sizeof(result));
}

void MatrixCopy(const float (*in)[4], float (*out)[4]) { std::memmove(out, in, sizeof(float) * 12); }
