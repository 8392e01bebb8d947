#pragma once
// Whole numbers from floats that a map or a save may make as large as it
// likes: the conversion saturates at int's bounds and takes a non-number as 0,
// where a plain cast would be undefined. Every value int can hold converts as
// a plain cast does.

#include <climits>

inline int SaturatingInt(float value) {
  if (value != value) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value < -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}
