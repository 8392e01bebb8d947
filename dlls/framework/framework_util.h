#pragma once
// Utilities the framework adds to the stock set.

#include <cstddef>

#include "cbase.h"
#include "framework_calls.h"
#include "util.h"

// The x axis turned by `angle` degrees about `axis`, and angles for it.
Vector UTIL_AxisRotationToVec(const Vector &axis, float angle);
Vector UTIL_AxisRotationToAngles(const Vector &axis, float angle);

// One key a class reads into a member of its own: a whole number or a
// decimal (the other pointer null).
template <class T>
struct MemberKey {
  const char *key;
  int T::*whole;
  float T::*number;
};

// Reads the key into its member when the table lists it; false otherwise.
template <class T, size_t N>
bool ReadMemberKey(T *object, KeyValueData *kvd, const MemberKey<T> (&keys)[N]) {
  for (const MemberKey<T> &key : keys) {
    if (!FStrEq(kvd->szKeyName, key.key)) continue;
    if (key.whole) object->*key.whole = UTIL_TextToInt(kvd->szValue);
    if (key.number) object->*key.number = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return true;
  }
  return false;
}
