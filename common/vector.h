#pragma once
// Three floats with the usual arithmetic. The layout (12 bytes, no padding) is
// part of every engine record that holds a position or a direction.

#include <cmath>
#include <type_traits>

class Vector2D {
 public:
  float x, y;
  Vector2D() = default;
  constexpr Vector2D(float X, float Y) : x(X), y(Y) {}
  constexpr Vector2D operator+(const Vector2D &v) const { return {x + v.x, y + v.y}; }
  constexpr Vector2D operator-(const Vector2D &v) const { return {x - v.x, y - v.y}; }
  constexpr Vector2D operator*(float f) const { return {x * f, y * f}; }
  constexpr Vector2D operator/(float f) const { return {x / f, y / f}; }
  float Length() const { return std::sqrt(x * x + y * y); }
  Vector2D Normalize() const {
    const float len = Length();
    if (len == 0) return {0, 0};
    return {x / len, y / len};
  }
};

inline float DotProduct(const Vector2D &a, const Vector2D &b) { return a.x * b.x + a.y * b.y; }

class Vector {
 public:
  float x, y, z;

  // Trivial, so the records that hold vectors stay plain bytes (engine
  // memory is zero-filled; locals must be set before use).
  Vector() = default;
  constexpr Vector(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
  explicit Vector(const float *v) : x(v[0]), y(v[1]), z(v[2]) {}

  constexpr bool operator==(const Vector &v) const { return x == v.x && y == v.y && z == v.z; }
  constexpr bool operator!=(const Vector &v) const { return !(*this == v); }
  constexpr Vector operator-() const { return {-x, -y, -z}; }
  constexpr Vector operator+(const Vector &v) const { return {x + v.x, y + v.y, z + v.z}; }
  constexpr Vector operator-(const Vector &v) const { return {x - v.x, y - v.y, z - v.z}; }
  constexpr Vector operator*(float f) const { return {x * f, y * f, z * f}; }
  constexpr Vector operator/(float f) const { return {x / f, y / f, z / f}; }
  Vector &operator+=(const Vector &v) { x += v.x; y += v.y; z += v.z; return *this; }
  Vector &operator-=(const Vector &v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  Vector &operator*=(float f) { x *= f; y *= f; z *= f; return *this; }

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  float Length2D() const { return std::sqrt(x * x + y * y); }
  Vector2D Make2D() const { return {x, y}; }
  // The unit vector, or the zero vector for a zero length.
  Vector Normalize() const {
    const float len = Length();
    if (len == 0) return {0, 0, 0};
    const float inv = 1.0f / len;
    return {x * inv, y * inv, z * inv};
  }

  // Engine calls take plain float arrays.
  operator float *() { return &x; }
  operator const float *() const { return &x; }
};

inline constexpr Vector operator*(float f, const Vector &v) { return v * f; }
inline constexpr float DotProduct(const Vector &a, const Vector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vector CrossProduct(const Vector &a, const Vector &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static_assert(sizeof(Vector) == 12, "Vector is three packed floats");
static_assert(std::is_trivial_v<Vector>, "records holding vectors stay trivial");
