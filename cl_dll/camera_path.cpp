// One segment of a director's camera path between two waypoints.
#include "hud.h"
#include "pm_math.h"

namespace {

// A direction of no length points up, so coinciding waypoints still give the
// curve a bend to work with.
Vector Direction(const Vector &v) {
  const float length = v.Length();
  if (length == 0) return Vector(0, 0, 1);
  return v / length;
}

// The bend point beside one end of the segment when only that end has a
// neighbour: off the end, away from the neighbour, half the segment long.
Vector BendBeside(const Vector &end, const Vector &other, const Vector &neighbour) {
  const Vector along = Direction(other - end);
  const Vector back = Direction(neighbour - end);
  return end + Direction(along - back) * ((other - end).Length() / 2);
}

// A turn the long way round becomes the short one.
float ShortTurn(float degrees) {
  if (degrees > 180) return degrees - 360;
  if (degrees < -180) return degrees + 360;
  return degrees;
}

}  // namespace

bool GetPointBetweenLines(Vector &result, const Vector &p1, const Vector &d1, const Vector &p2, const Vector &d2) {
  const Vector n = CrossProduct(d1, d2);
  const float n2 = DotProduct(n, n);
  if (n2 == 0) return false;
  const Vector d = p2 - p1;
  const float s = DotProduct(CrossProduct(d, d2), n) / n2;
  const float t = DotProduct(CrossProduct(d, d1), n) / n2;
  result = ((p1 + d1 * s) + (p2 + d2 * t)) * 0.5f;
  return true;
}

CInterpolation::~CInterpolation() = default;

void CInterpolation::SetViewAngles(const Vector &start, const Vector &end) {
  m_fromAngles = start;
  m_toAngles = end;
  NormalizeAngles(m_fromAngles);
  NormalizeAngles(m_toAngles);
}

void CInterpolation::SetFOVs(float start, float end) {
  m_fromFov = start;
  m_toFov = end;
}

void CInterpolation::SetSmoothing(bool start, bool end) {
  m_easeIn = start;
  m_easeOut = end;
}

void CInterpolation::SetWaypoints(const Vector *previous, const Vector &start, const Vector &end,
                                  const Vector *next) {
  m_fromPoint = start;
  m_toPoint = end;
  if (!previous && !next) {
    m_bendPoint = (start + end) * 0.5f;
  } else if (!next) {
    m_bendPoint = BendBeside(start, end, *previous);
  } else if (!previous) {
    m_bendPoint = BendBeside(end, start, *next);
  } else {
    const Vector startTangent = Direction(end - start) - Direction(*previous - start);
    const Vector endTangent = Direction(start - end) - Direction(*next - end);
    // Parallel tangents meet nowhere: the bend stays where it was.
    GetPointBetweenLines(m_bendPoint, start, startTangent, end, endTangent);
  }
}

void CInterpolation::BezierInterpolatePoint(float f, Vector &position) const {
  const float rest = 1 - f;
  position = m_fromPoint * (rest * rest) + m_bendPoint * (2 * f * rest) + m_toPoint * (f * f);
}

void CInterpolation::InterpolateAngle(float f, Vector &angles) const {
  for (int i = 0; i < 3; ++i) angles[i] = m_fromAngles[i] + ShortTurn(m_toAngles[i] - m_fromAngles[i]) * f;
  NormalizeAngles(angles);
}

void CInterpolation::Interpolate(float f, Vector *position, Vector *angles, float *fov) const {
  float u = f;
  if (m_easeIn && m_easeOut)
    u = (1 - (f - 1) * (f - 1)) * f + f * f * (1 - f);
  else if (m_easeIn)
    u = f * f;
  else if (m_easeOut)
    u = 1 - (f - 1) * (f - 1);
  if (position) BezierInterpolatePoint(u, *position);
  if (angles) InterpolateAngle(u, *angles);
  if (fov) *fov = m_fromFov + u * (m_toFov - m_fromFov);
}
