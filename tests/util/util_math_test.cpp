// Angle and vector helpers, the engine vectors behind them and the plane.
#include <cmath>

#include "util_fixture.h"

namespace {

// Sines and cosines in floats leave tiny remainders where the exact answer is 0, so vectors are
// compared with this absolute tolerance.
constexpr float kEps = 1e-5f;

void ExpectVectorNear(const Vector &actual, const Vector &expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

TEST(UtilAngleTest, WrapsAndDifferences) {
  const struct {
    float a, expected;
  } mods[] = {{370, 10}, {-10, 350}, {720, 0}, {-360, 0}, {359.5f, 359.5f}, {-725, 355}};
  // -725 gains three full turns: -725 + 1080 = 355. Whole turns come out as 0, not 360.
  for (const auto &c : mods) EXPECT_FLOAT_EQ(UTIL_AngleMod(c.a), c.expected) << c.a;

  // Both functions take the short way round: 10 - 350 = -340 becomes 20. They part at exactly half
  // a turn: a raw difference of 180 stays 180 in the distance but becomes -180 in the diff, and
  // -180 does the reverse.
  const struct {
    float dest, src, diff, distance;
  } pairs[] = {
      {10, 350, 20, 20},     {350, 10, -20, -20}, {180, 0, -180, 180},
      {0, 180, 180, -180},   {190, 0, -170, -170}, {0, 190, 170, 170},
      {45, 30, 15, 15},
  };
  for (const auto &c : pairs) {
    EXPECT_FLOAT_EQ(UTIL_AngleDiff(c.dest, c.src), c.diff) << c.dest << " " << c.src;
    EXPECT_FLOAT_EQ(UTIL_AngleDistance(c.dest, c.src), c.distance) << c.dest << " " << c.src;
  }
}

TEST(UtilAngleTest, ApproachStepsNoFurtherThanSpeed) {
  EXPECT_FLOAT_EQ(UTIL_Approach(10, 0, 3), 3);
  EXPECT_FLOAT_EQ(UTIL_Approach(-10, 0, 3), -3);
  EXPECT_FLOAT_EQ(UTIL_Approach(1, 0, 3), 1);

  // From 10 to 350 the short way is -20, so a speed of 5 gives 10 - 5 = 5. The target 370 counts
  // as 10, which lies within a speed of 100 and is reached at once.
  const struct {
    float target, value, speed, expected;
  } angles[] = {
      {10, 350, 5, 355},   // the short way round crosses 0
      {350, 10, 5, 5},
      {350, 10, -5, 5},    // the speed's sign does not matter
      {12, 10, 5, 12},
      {10, 358, 5, 363},   // the result is not wrapped again
      {370, 0, 100, 10},
  };
  for (const auto &c : angles)
    EXPECT_FLOAT_EQ(UTIL_ApproachAngle(c.target, c.value, c.speed), c.expected) << c.target << " " << c.value;

  EXPECT_FLOAT_EQ(UTIL_SplineFraction(0.5f, 1), 0.5f);
  // The value is scaled before the curve is applied: 0.25 * 2 = 0.5, which the curve leaves at
  // 0.5.
  EXPECT_FLOAT_EQ(UTIL_SplineFraction(0.25f, 2), 0.5f);
  EXPECT_FLOAT_EQ(UTIL_SplineFraction(1, 1), 1);
  EXPECT_FLOAT_EQ(UTIL_WeaponTimeBase(), 0);
}

TEST(UtilVectorTest, ClampToBoxAndFlatDot) {
  // Each axis keeps just the part that sticks out of the box, and the rest is normalized: (-14, 3,
  // 13) leaves (-4, 0, 3), of length 5. Inside the box nothing is left, and the answer falls back
  // to straight up.
  ExpectVectorNear(UTIL_ClampVectorToBox({5, -5, 9}, {10, 10, 10}), {0, 0, 1});  // inside
  ExpectVectorNear(UTIL_ClampVectorToBox({20, 0, 0}, {10, 10, 10}), {1, 0, 0});
  ExpectVectorNear(UTIL_ClampVectorToBox({-14, 3, 13}, {10, 10, 10}), Vector(-4, 0, 3) / 5);

  // Heights are dropped before normalizing: (10, 0, 50) becomes (1, 0), and the 7 in the direction
  // adds nothing.
  EXPECT_FLOAT_EQ(UTIL_DotPoints({0, 0, 0}, {10, 0, 50}, {1, 0, 7}), 1);
  EXPECT_FLOAT_EQ(UTIL_DotPoints({0, 0, 0}, {0, 10, 0}, {1, 0, 0}), 0);
  EXPECT_FLOAT_EQ(UTIL_DotPoints({3, 3, 0}, {3, 3, 100}, {1, 1, 0}), 0);  // zero stays zero
}

CPlane MakePlane() {
  CPlane plane;
  // The distance is the normal dotted with the point: 0 * 5 + 0 * 5 + 1 * 10 = 10.
  plane.InitializePlane({0, 0, 1}, {5, 5, 10});
  return plane;
}

TEST(UtilVectorTest, PlaneSides) {
  const CPlane never_set;
  for (const Vector &p : {Vector(0, 0, 0), Vector(0, 0, 100), Vector(0, 0, -100)})
    EXPECT_FALSE(never_set.PointInFront(p));
  const CPlane plane = MakePlane();
  EXPECT_FLOAT_EQ(plane.m_distance, 10);
  EXPECT_TRUE(plane.PointInFront({-50, 7, 10}));  // on the plane counts as in front
  EXPECT_TRUE(plane.PointInFront({0, 0, 11}));
  EXPECT_FALSE(plane.PointInFront({0, 0, 9.5f}));
}

using UtilEngineVectorTest = UtilTest;

TEST_F(UtilEngineVectorTest, MakeVectorsFillTheGlobals) {
  UTIL_MakeVectors({0, 90, 0});
  ExpectVectorNear(gpGlobals->forward, {0, 1, 0});
  ExpectVectorNear(gpGlobals->right, {1, 0, 0});
  ExpectVectorNear(gpGlobals->up, {0, 0, 1});

  UTIL_MakeVectors({30, 0, 0});
  // Saved now because the next call overwrites the same globals. The two calls read pitch with
  // opposite signs: 30 degrees looks down here and up for aiming.
  const float down = gpGlobals->forward.z;
  UTIL_MakeAimVectors({30, 0, 0});
  EXPECT_NEAR(gpGlobals->forward.z, -down, kEps);
  EXPECT_LT(down, 0);

  EXPECT_NEAR(UTIL_VecToYaw({0, -1, 0}), 270, 1e-4f);
  EXPECT_FLOAT_EQ(UTIL_VecToYaw({0, 0, 5}), 0);
  ExpectVectorNear(UTIL_VecToAngles({1, 0, 1}), {45, 0, 0}, 1e-4f);
}

TEST_F(UtilEngineVectorTest, InverseVectorsAreTheTranspose) {
  const Vector angles(20, 30, 10);
  UTIL_MakeVectors(angles);
  // Copied first, since the inverse is written over these same globals.
  const Vector f = gpGlobals->forward, r = gpGlobals->right, u = gpGlobals->up;
  UTIL_MakeInvVectors(angles, gpGlobals);
  ExpectVectorNear(gpGlobals->forward, {f.x, -r.x, u.x});
  ExpectVectorNear(gpGlobals->right, {f.y, -r.y, u.y});
  ExpectVectorNear(gpGlobals->up, {f.z, -r.z, u.z});
  // Into the entity's frame (forward, left, up) and back again.
  const Vector w(1, 2, 3);
  // A rotation's transpose is its inverse, so dotting the local vector with the new rows must give
  // w back.
  const Vector local(DotProduct(f, w), -DotProduct(r, w), DotProduct(u, w));
  ExpectVectorNear(Vector(DotProduct(gpGlobals->forward, local), DotProduct(gpGlobals->right, local),
                          DotProduct(gpGlobals->up, local)),
                   w);
}

TEST_F(UtilEngineVectorTest, ParametricRocketTimesItsImpact) {
  Wall({1000, -500, -500}, {1100, 500, 500});
  CBaseEntity *owner = Spawn("owner", {10, 0, 0});
  CBaseEntity *rocket = Spawn("rocket", {0, 0, 0});
  rocket->pev->velocity = Vector(500, 0, 0);
  const float now = gpGlobals->time;

  UTIL_ParametricRocket(rocket->pev, {0, 0, 0}, {0, 0, 0}, owner->edict());
  ExpectVectorNear(rocket->pev->start_position, {0, 0, 0});
  ExpectVectorNear(rocket->pev->end_position, {1000, 0, 0}, 1e-3f);  // the owner is skipped
  EXPECT_FLOAT_EQ(rocket->pev->start_time, now);
  // 1000 units at 500 units a second take 2 seconds.
  EXPECT_FLOAT_EQ(rocket->pev->impact_time, now + 2);

  // With no speed there is no travel time to divide out, so impact falls at the start time.
  rocket->pev->velocity = Vector(0, 0, 0);
  UTIL_ParametricRocket(rocket->pev, {0, 0, 0}, {0, 0, 0}, owner->edict());
  EXPECT_FLOAT_EQ(rocket->pev->impact_time, now);
}

TEST_F(UtilEngineVectorTest, WaterLevelFindsTheSurface) {
  Wall({-100, -100, -200}, {100, 100, 50}, CONTENTS_WATER);
  EXPECT_EQ(UTIL_PointContents({0, 0, 0}), CONTENTS_WATER);
  EXPECT_EQ(UTIL_PointContents({0, 0, 60}), CONTENTS_EMPTY);

  const float level = UTIL_WaterLevel({0, 0, 0}, -150, 300);
  EXPECT_NEAR(level, 50, 1.0f);
  EXPECT_FLOAT_EQ(UTIL_WaterLevel({0, 0, 0}, 60, 300), 60);    // minz in air
  EXPECT_FLOAT_EQ(UTIL_WaterLevel({0, 0, 0}, -150, 20), 20);   // maxz under water
  // Far out a float cannot halve the interval below one unit; it still ends.
  Wall({-100, -100, -1e9f}, {100, 100, 3e8f}, CONTENTS_WATER);
  // Near 3e8 neighbouring floats lie 32 apart, so the tolerance allows two such steps.
  EXPECT_NEAR(UTIL_WaterLevel({0, 0, 0}, -1e9f, 1e9f), 3e8f, 64.0f);
}

}  // namespace
