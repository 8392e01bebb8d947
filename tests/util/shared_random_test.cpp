// The shared generator must give the client exactly the server's numbers:
// the expected values below were worked out by hand from the table and the
// multiply-add step, not by running this code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared_random.h"

namespace {

TEST(SharedRandomTest, SeedTableKeepsItsValues) {
  const struct {
    int index;
    uint32_t value;
  } pins[] = {{0, 28985}, {31, 315}, {56, 8402}, {128, 31925}, {142, 7448}, {194, 351}, {255, 19847}};
  for (const auto &pin : pins) EXPECT_EQ(seed_table[pin.index], pin.value) << pin.index;
  uint64_t sum = 0;
  for (uint32_t v : seed_table) sum += v;
  EXPECT_EQ(sum, 4204981u);
}

TEST(SharedRandomTest, GeneratorStepsFromTheTable) {
  // state = seed_table[0] = 28985; 28985 * 69069 = 2001964965, low byte 165
  // -> seed_table[165] = 26312; state = 2001964965 + 26312 + 1 = 2001991278,
  // low 28 bits 122943086.
  U_Srand(256);  // only the low byte of a seed counts
  EXPECT_EQ(U_Random(), 122943086u);
  EXPECT_EQ(U_Random(), 137251174u);
  EXPECT_EQ(U_Random(), 3240062u);
}

TEST(SharedRandomTest, LongMatchesHandWorkedValues) {
  // (42, 0, 100): seed_table[142] = 7448; 7448 * 69069 = 514425912, low byte
  // 56 -> 8402; state 514434315; low 28 bits 245998859; mod 101 = 27.
  const struct {
    uint32_t seed;
    int low, high, expected;
  } cases[] = {
      {42, 0, 100, 27},  {0, 0, 100, 29},   {1, 0, 100, 43},  {255, 0, 100, 42}, {1000, 0, 100, 89},
      {0, -5, 5, -3},    {1, -5, 5, 2},     {42, -5, 5, 0},   {255, -5, 5, -1},  {1000, -5, 5, 4},
      {0, 1, 6, 2},      {1, 1, 6, 6},      {42, 1, 6, 3},    {1000, 1, 6, 3},
  };
  for (const auto &c : cases)
    EXPECT_EQ(UTIL_SharedRandomLong(c.seed, c.low, c.high), c.expected) << c.seed << " " << c.low << ".." << c.high;
}

TEST(SharedRandomTest, LongEdgeBoundsNeverDivideByZero) {
  // Equal bounds answer low after seeding, without drawing.
  EXPECT_EQ(UTIL_SharedRandomLong(10, 3, 3), 3);
  EXPECT_EQ(vt_shared_random::glSeed, seed_table[16]);
  // Reversed bounds, including high = low - 1 (a zero range), answer low.
  EXPECT_EQ(UTIL_SharedRandomLong(10, 5, 4), 5);
  EXPECT_EQ(UTIL_SharedRandomLong(10, 7, -7), 7);
  EXPECT_EQ(UTIL_SharedRandomLong(10, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()),
            std::numeric_limits<int>::max());
  // The whole int range wraps the range to zero: the draw is taken as it is.
  const int full = UTIL_SharedRandomLong(0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_EQ(full, -2118846673);
}

TEST(SharedRandomTest, FloatMatchesHandWorkedValues) {
  // (7, 0.1f, 2.7f): bits 0x3dcccccd + 0x402ccccd + 7 has low byte 161 ->
  // seed_table[161] = 13467; three steps give state 1157952091, r = 62043;
  // range 2; 0.1f + (62043 / 65536) * 2.
  EXPECT_EQ(UTIL_SharedRandomFloat(7, 0.1f, 2.7f), 1.993402123451233f);
  const struct {
    uint32_t seed;
    float low, high, expected;
  } cases[] = {
      {1234, -3.0f, 5.0f, 1.1988525390625f},
      {0, -0.5f, 0.5f, -0.060577392578125f},  // r = 28798
      {1, -0.5f, 0.5f, -0.4209442138671875f},
      {42, -0.5f, 0.5f, 0.46014404296875f},
      {255, -0.5f, 0.5f, 0.3173828125f},
      {0, 0.0f, 10.0f, 4.39422607421875f},
      {1000, 0.0f, 10.0f, 8.14300537109375f},
      {1, -8.0f, 8.0f, -6.735107421875f},
      {42, -8.0f, 8.0f, 7.3623046875f},
  };
  for (const auto &c : cases)
    EXPECT_EQ(UTIL_SharedRandomFloat(c.seed, c.low, c.high), c.expected) << c.seed << " " << c.low << ".." << c.high;
}

TEST(SharedRandomTest, FloatSpansCutToWholeNumbers) {
  for (uint32_t seed = 0; seed < 512; ++seed) {
    EXPECT_EQ(UTIL_SharedRandomFloat(seed, 0.0f, 0.5f), 0.0f);
    EXPECT_EQ(UTIL_SharedRandomFloat(seed, 2.0f, 2.99f), 2.0f);
    const float v = UTIL_SharedRandomFloat(seed, -0.5f, 0.5f);
    ASSERT_GE(v, -0.5f);
    ASSERT_LT(v, 0.5f);
    const float steps = (v + 0.5f) * 65536.0f;
    ASSERT_EQ(steps, std::floor(steps)) << seed;
  }
  // Reversed and not-a-number spans have no whole part: low comes back.
  EXPECT_EQ(UTIL_SharedRandomFloat(3, 5.0f, 1.0f), 5.0f);
  EXPECT_EQ(UTIL_SharedRandomFloat(3, 0.0f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
  const float huge = UTIL_SharedRandomFloat(3, -3e38f, 3e38f);
  EXPECT_TRUE(std::isfinite(huge));
}

}  // namespace
