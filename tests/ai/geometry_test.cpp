// Seeing part of a box, lobs and throws over obstacles, and the ideal yaw.
#include <cmath>

#include "ai_fixture.h"
#include "game.h"

namespace {

class GeometryTest : public AiFixture {
 protected:
  void SetUp() override {
    AiFixture::SetUp();
    RegisterGameCvars();  // registers sv_gravity
    thrower = Monster(Vector(0, 0, 0));
  }
  bool IsZero(const Vector &v) { return v == Vector(0, 0, 0); }
  CTestMonster *thrower = nullptr;
};

TEST_F(GeometryTest, ALobComesDownAtItsEnd) {
  host.scriptedFloats = {0, 0, 0, 0};  // no scatter
  const Vector start(0, 0, 0), end(400, 0, 0);
  const Vector velocity = VecCheckToss(thrower->pev, start, end);
  ASSERT_FALSE(IsZero(velocity));
  // Apex 485 above (the probe's 500 less 15): up for t1, down for t2.
  const float g = 800;
  const float t1 = std::sqrt(485 / (0.5f * g));
  EXPECT_NEAR(velocity.z, g * t1, 1e-2);
  EXPECT_NEAR(velocity.x, 400 / (2 * t1), 1e-2);
  EXPECT_NEAR(velocity.y, 0, 1e-4);
}

// Each way a lob or a throw has no solution gives the zero vector, never a NaN.
TEST_F(GeometryTest, LobsAndThrowsWithoutASolutionAreRefused) {
  const Vector start(0, 0, 0);
  host.scriptedFloats = {0, 0, 0, 0};
  EXPECT_TRUE(IsZero(VecCheckToss(thrower->pev, start, Vector(100, 0, 501))));  // too high
  host.worldBoxes.push_back({Vector(-1000, -1000, 70), Vector(1000, 1000, 90)});  // a ceiling below the apex
  host.scriptedFloats = {0, 0, 0, 0};
  EXPECT_TRUE(IsZero(VecCheckToss(thrower->pev, start, Vector(300, 0, 60))));
  host.worldBoxes.clear();
  host.worldBoxes.push_back({Vector(-1000, -1000, 16), Vector(1000, 1000, 60)});  // apex 1 unit up: too close
  host.scriptedFloats = {0, 0, 0, 0};
  EXPECT_TRUE(IsZero(VecCheckToss(thrower->pev, start, Vector(300, 0, 0))));
  host.worldBoxes.clear();
  host.scriptedFloats = {0, 0, 0, 0};
  EXPECT_TRUE(IsZero(VecCheckToss(thrower->pev, start, Vector(300, 0, 0), 0)));  // no gravity
  host.scriptedFloats = {0, 0, 0, 0};
  EXPECT_TRUE(IsZero(VecCheckToss(thrower->pev, start, Vector(300, 0, 0), -1)));

  EXPECT_TRUE(IsZero(VecCheckThrow(thrower->pev, start, start, 500)));
  EXPECT_TRUE(IsZero(VecCheckThrow(thrower->pev, start, Vector(300, 0, 0), 0)));
  EXPECT_TRUE(IsZero(VecCheckThrow(thrower->pev, start, Vector(300, 0, 0), -5)));
  EXPECT_TRUE(IsZero(VecCheckThrow(thrower->pev, start, Vector(300, 0, 0), 500, 0)));

  const Vector thrown = VecCheckThrow(thrower->pev, start, Vector(300, 0, 0), 600);
  EXPECT_NEAR(thrown.x, 600, 1e-3);
  EXPECT_NEAR(thrown.z, 800 * 0.5f * 0.5f, 1e-3);
  host.worldBoxes.push_back({Vector(140, -50, 0), Vector(160, 50, 200)});  // a wall in the way
  EXPECT_TRUE(IsZero(VecCheckThrow(thrower->pev, start, Vector(300, 0, 0), 600)));
}

TEST_F(GeometryTest, BoxVisibilityStopsAtTheWaterSurface) {
  CTestMonster *target = Monster(Vector(200, 0, 0));
  Vector point;
  thrower->pev->view_ofs = Vector(0, 0, 64);
  thrower->pev->waterlevel = 3;
  EXPECT_EQ(FBoxVisible(thrower->pev, target->pev, point), 0);
  thrower->pev->waterlevel = 0;
  host.scriptedFloats = {0, 0, 36};
  ASSERT_EQ(FBoxVisible(thrower->pev, target->pev, point), 1);
  EXPECT_EQ(point, Vector(200, 0, 36));
  target->pev->waterlevel = 3;
  EXPECT_EQ(FBoxVisible(thrower->pev, target->pev, point), 0);
}

TEST_F(GeometryTest, IdealYawAndHowFarIsLeftToTurn) {
  thrower->MakeIdealYaw(Vector(0, 100, 0));
  EXPECT_NEAR(thrower->pev->ideal_yaw, 90, 1e-3);
  thrower->pev->angles.y = 450;  // the same heading, unwrapped
  thrower->pev->ideal_yaw = 90;
  EXPECT_EQ(thrower->FlYawDiff(), 0);
  EXPECT_TRUE(thrower->FacingIdeal());
  thrower->pev->ideal_yaw = 90.007f;
  EXPECT_FALSE(thrower->FacingIdeal());
  thrower->pev->ideal_yaw = 80;
  EXPECT_NEAR(thrower->FlYawDiff(), -10, 1e-3);  // turn right
  EXPECT_EQ(thrower->VecToYaw(Vector(0, 0, 0)), 450);

  thrower->m_movementActivity = ACT_STRAFE_LEFT;
  UTIL_SetOrigin(thrower->pev, Vector(10, 20, 0));
  thrower->MakeIdealYaw(Vector(5, 7, 0));
  EXPECT_NEAR(thrower->pev->ideal_yaw, UTIL_VecToYaw(Vector(-17, -15, 0)), 1e-3);
}

}  // namespace
