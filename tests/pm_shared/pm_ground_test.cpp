// Ground and air movement: acceleration and friction against their
// formulas, stairs, slopes, creases, clipping, noclip, spectators and
// tossed players.
#include "pm_fixture.h"

namespace {
class PmGroundTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    Bind();
    s.frametime = 0.01f;
  }
  void SetVelocity(float x, float y, float z) {
    s.velocity[0] = x;
    s.velocity[1] = y;
    s.velocity[2] = z;
  }
};

const float kAlongX[3] = {1, 0, 0};
const float kAlongY[3] = {0, 1, 0};

TEST_F(PmGroundTest, AccelerationFollowsTheFormula) {
  const struct {
    float start_speed, friction;
    int dead;
    float water_jump, expected;
  } cases[] = {
      {0, 1, 0, 0, 32},       // 10 * 0.01 * 320
      {310, 1, 0, 0, 320},    // only the missing 10
      {320, 1, 0, 0, 320},    // nothing missing
      {0, 0.5f, 0, 0, 16},    // the player's friction scales the gain
      {0, 1, 1, 0, 0},        // dead
      {0, 1, 0, 500, 0},      // during a water jump
  };
  for (const auto &c : cases) {
    SetVelocity(c.start_speed, 0, 0);
    s.friction = c.friction;
    s.dead = c.dead;
    s.water_jump_time = c.water_jump;
    PM_Accelerate(kAlongX, 320, 10);
    EXPECT_FLOAT_EQ(s.velocity[0], c.expected);
  }
}

TEST_F(PmGroundTest, AirAccelerationGainsAtMostThirtyAlongTheWish) {
  for (int i = 0; i < 20; ++i) PM_AirAccelerate(kAlongX, 320, 10);
  EXPECT_FLOAT_EQ(s.velocity[0], 30.0f);

  SetVelocity(0, 0, 0);
  PM_AirAccelerate(kAlongX, 20, 10);  // below the cap: gain 10 * 20 * 0.01
  EXPECT_FLOAT_EQ(s.velocity[0], 2.0f);

  // Strafing: the wish is across the motion, so speed still grows.
  SetVelocity(300, 0, 0);
  PM_AirAccelerate(kAlongY, 320, 10);
  EXPECT_FLOAT_EQ(s.velocity[1], 30.0f);
  EXPECT_GT(Length(s.velocity), 300.0f);
}

TEST_F(PmGroundTest, FrictionFollowsTheFormulaAndGrowsAtALedge) {
  world.AddBox(-4096, -4096, -64, -1, 4096, 0);  // the floor ends just behind the origin
  world.PlaceStanding(0, 0, 0);
  const struct {
    float vx, expected;
  } cases[] = {
      {-200, -192},  // moving back over the floor: 200 * 4 * 0.01
      {200, 184},    // toward the ledge: edge friction doubles it
      {-50, -46},    // slow: the stop speed 100 counts
      {-0.05f, -0.05f},  // below 0.1 nothing happens
  };
  for (const auto &c : cases) {
    SetVelocity(c.vx, 0, 0);
    PM_Friction();
    EXPECT_FLOAT_EQ(s.velocity[0], c.expected) << c.vx;
  }
}

TEST_F(PmGroundTest, StairUpToTheStepSizeIsClimbed) {
  const struct {
    float height;
    bool climbed;
  } cases[] = {{18, true}, {12, true}, {19, false}, {30, false}};
  for (const auto &c : cases) {
    world.m_brushes.clear();
    world.AddFloor();
    world.AddBox(32, -512, 0, 512, 512, c.height);
    world.PlaceStanding(0, 0, 0);
    SetVelocity(0, 0, 0);
    for (int i = 0; i < 40; ++i) world.Run(10, 320);
    if (c.climbed) {
      EXPECT_GT(s.origin[0], 40.0f) << c.height;
      EXPECT_NEAR(s.origin[2], c.height + 36.0f, 0.1f) << c.height;
    } else {
      EXPECT_LT(s.origin[0], 16.1f) << c.height;
      // Against the step the stepped slide gets as far as the plain one and
      // is kept: it stands where its trace down stopped, 1/32 over the floor.
      EXPECT_FLOAT_EQ(s.origin[2], 36.0f + 1.0f / 32) << c.height;
    }
  }
}

TEST_F(PmGroundTest, SteepSlopeSlidesAndGentleSlopeHolds) {
  const struct {
    float nx, nz;
    bool slides;
  } cases[] = {{0.8f, 0.6f, true}, {0.6f, 0.8f, false}};
  for (const auto &c : cases) {
    world.m_brushes.clear();
    const float normal[3] = {c.nx, 0, c.nz};
    const float point[3] = {0, 0, 0};
    world.AddSlope(-1024, -1024, -1024, 1024, 1024, 1024, normal, point);
    s.origin[0] = 0;
    s.origin[1] = 0;
    s.origin[2] = 36.0f + 16.0f * c.nx / c.nz + 0.5f;  // just above the surface
    s.ground_entity = -1;
    SetVelocity(0, 0, 0);
    for (int i = 0; i < 30; ++i) world.Run(10);
    if (c.slides) {
      EXPECT_EQ(s.ground_entity, -1);
      EXPECT_GT(s.origin[0], 1.0f);
    } else {
      EXPECT_EQ(s.ground_entity, 0);
      EXPECT_NEAR(s.origin[0], 0.0f, 0.01f);
    }
  }
}

TEST_F(PmGroundTest, CornerOfTwoWallsSlidesAlongTheCrease) {
  world.AddBox(100, -500, -500, 200, 500, 500);  // wall at x = 100
  world.AddBox(-500, 100, -500, 500, 200, 500);  // wall at y = 100
  s.movetype = MOVETYPE_FLY;
  s.origin[0] = 50;
  s.origin[1] = 50;
  s.frametime = 0.25f;
  SetVelocity(400, 400, 100);
  const int blocked = PM_FlyMove();
  EXPECT_EQ(blocked & 2, 2);
  EXPECT_NEAR(s.velocity[0], 0.0f, 1e-3);
  EXPECT_NEAR(s.velocity[1], 0.0f, 1e-3);
  EXPECT_NEAR(s.velocity[2], 100.0f, 1e-3);
  EXPECT_GT(s.origin[2], 10.0f);
  EXPECT_LT(s.origin[0], 84.0f + 0.01f);
  EXPECT_LT(s.origin[1], 84.0f + 0.01f);
}

TEST_F(PmGroundTest, CornerOfThreeWallsStops) {
  world.AddBox(66, -500, -500, 200, 500, 500);  // touching at x
  world.AddBox(-500, 66, -500, 500, 200, 500);  // touching at y
  world.AddBox(-500, -500, 36, 500, 500, 200);  // touching ceiling
  s.movetype = MOVETYPE_FLY;
  s.origin[0] = 50;
  s.origin[1] = 50;
  SetVelocity(400, 400, 100);
  PM_FlyMove();
  EXPECT_EQ(s.velocity[0], 0.0f);
  EXPECT_EQ(s.velocity[1], 0.0f);
  EXPECT_EQ(s.velocity[2], 0.0f);
  EXPECT_FLOAT_EQ(s.origin[0], 50.0f);
  EXPECT_FLOAT_EQ(s.origin[1], 50.0f);
}

TEST_F(PmGroundTest, ClipVelocity) {
  const struct {
    float in[3], normal[3], overbounce, out[3];
    int blocked;
  } cases[] = {
      {{100, 0, -50}, {0, 0, 1}, 1, {100, 0, 0}, 1},
      {{10, 0.05f, -3}, {0, 0, 1}, 1, {10, 0, 0}, 1},  // tiny components become 0
      {{100, 0, 0}, {-1, 0, 0}, 1.5f, {-50, 0, 0}, 2},  // a wall: blocked bit 2
      {{0, 0, 10}, {0, 0, -1}, 1, {0, 0, 0}, 0},       // a ceiling
  };
  for (const auto &c : cases) {
    float v[3] = {c.in[0], c.in[1], c.in[2]};
    EXPECT_EQ(PM_ClipVelocity(v, c.normal, v, c.overbounce), c.blocked);  // in place
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], c.out[i]);
  }
}

TEST_F(PmGroundTest, NoclipMovesWithoutCollision) {
  world.AddFloor();
  s.movetype = MOVETYPE_NOCLIP;
  s.origin[2] = 10;  // inside the floor's reach: noclip ignores it
  s.cmd.view_angles[1] = 90;
  SetVelocity(50, 0, 0);
  world.Run(100, 100, 0, 50);
  EXPECT_NEAR(s.origin[0], 0.0f, 1e-4);
  EXPECT_NEAR(s.origin[1], 10.0f, 1e-4);
  EXPECT_NEAR(s.origin[2], 15.0f, 1e-4);
  EXPECT_EQ(Length(s.velocity), 0.0f);
}

TEST_F(PmGroundTest, SpectatorRoamsFreely) {
  s.spectator = 1;
  s.observer_mode = 3;
  world.Run(100, 500);  // capped at max_speed 320 by the command check
  EXPECT_FLOAT_EQ(s.velocity[0], 320.0f);
  EXPECT_FLOAT_EQ(s.origin[0], 32.0f);
  world.Run(100);  // friction: 320 - 320 * 6 * 0.1 = 128
  EXPECT_FLOAT_EQ(s.velocity[0], 128.0f);
}

TEST_F(PmGroundTest, SpectatorFollowsOnlyAKnownTarget) {
  const int target = world.AddEntity(true, false);
  physent_s &pe = s.physics_entities[target];
  pe.entity_number = 7;
  pe.origin[0] = 100;
  pe.angles[1] = 45;
  s.observer_mode = 4;
  s.origin[0] = 5;
  SetVelocity(10, 0, 0);

  for (const int t : {0, 8}) {
    s.observer_target = t;
    PM_SpectatorMove();
    EXPECT_EQ(s.origin[0], 5.0f);
    EXPECT_EQ(s.velocity[0], 10.0f);
  }
  s.observer_target = 7;
  PM_SpectatorMove();
  EXPECT_EQ(s.origin[0], 100.0f);
  EXPECT_EQ(s.angles[1], 45.0f);
  EXPECT_EQ(s.velocity[0], 0.0f);
}

TEST_F(PmGroundTest, BouncingPlayerReflectsAndComesToRest) {
  world.AddFloor();
  s.movetype = MOVETYPE_BOUNCE;
  s.friction = 0.5f;
  s.origin[2] = 40;
  SetVelocity(0, 0, -1000);
  PM_Physics_Toss();
  // -1008 after gravity, reflected with overbounce 1.5.
  EXPECT_NEAR(s.velocity[2], 504.0f, 0.01f);
  EXPECT_EQ(s.ground_entity, -1);

  s.origin[2] = 36;
  SetVelocity(0, 0, -20);
  PM_Physics_Toss();
  EXPECT_EQ(s.ground_entity, 0);
  EXPECT_EQ(Length(s.velocity), 0.0f);
}

TEST_F(PmGroundTest, GravityHalvesAddUpAndCarryTheBaseVelocity) {
  s.basevelocity[2] = 100;
  PM_AddCorrectGravity();
  EXPECT_FLOAT_EQ(s.velocity[2], -4.0f + 1.0f);
  EXPECT_EQ(s.basevelocity[2], 0.0f);
  PM_FixupGravityVelocity();
  EXPECT_FLOAT_EQ(s.velocity[2], -7.0f);

  s.gravity = 0.5f;
  SetVelocity(0, 0, 0);
  PM_AddGravity();
  EXPECT_FLOAT_EQ(s.velocity[2], -4.0f);

  s.water_jump_time = 100;
  PM_AddCorrectGravity();
  PM_FixupGravityVelocity();
  EXPECT_FLOAT_EQ(s.velocity[2], -4.0f);
}
}  // namespace
