// The engine records keep their layout on every architecture we build for;
// the compile-time checks live in layout_checks.h, this pins the run-time
// byte order assumptions the records rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "layout_checks.h"

TEST(EngineLayout, EdictStrideAndBlockPlacement) {
  edict_t slots[2] = {};
  EXPECT_EQ(reinterpret_cast<char *>(&slots[1]) - reinterpret_cast<char *>(&slots[0]),
            static_cast<std::ptrdiff_t>(sizeof(edict_t)));
  EXPECT_EQ(reinterpret_cast<char *>(&slots[0].v) - reinterpret_cast<char *>(&slots[0]),
            static_cast<std::ptrdiff_t>(offsetof(edict_t, v)));
}

TEST(EngineLayout, VectorIsThreeConsecutiveFloats) {
  Vector v(1, 2, 3);
  float raw[3];
  std::memcpy(raw, &v, sizeof(raw));
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[1], 2);
  EXPECT_EQ(raw[2], 3);
}

TEST(EngineLayout, TablesHoldOnePointerPerSlot) {
  EXPECT_EQ(sizeof(enginefuncs_t) / sizeof(void *), 159u);
  EXPECT_EQ(sizeof(DLL_FUNCTIONS) / sizeof(void *), 50u);
}
