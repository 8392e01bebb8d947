// Jumping, landing, crouching, swimming, the water jump and ladders.
#include "pm_fixture.h"

namespace {
// Checks how a player's body moves, either by running whole frames through the test world or by
// calling one movement operation directly on its state. The fixture stands the player on a floor
// and binds the state, so direct calls work at once; tests of air, water or ladders first clear
// the brushes and build their own surroundings. Inputs are the buttons, the state fields and the
// physics info string, and results are read back from the same state and from the world's list of
// sounds. Since operations leave marks in that state, such as the held jump button, loops reset
// what they depend on before each case.
constexpr float kJumpSpeed = 268.32816f;
// With gravity at 800, which gives the 4 per half step of 0.01 s seen below, this is sqrt(2 * 800
// * 56), and the plain jump speed is sqrt(2 * 800 * 45).
constexpr float kLongJumpSpeed = 299.33259f;

class PmBodyTest : public PmTest {
 protected:
  // The base set-up has to come first, as it initialises the world the floor is added to. The
  // frame time is set by hand because a direct PM_Jump has no frame to set it, and its half step
  // of gravity depends on it: 800 * 0.01 / 2 = 4.
  void SetUp() override {
    PmTest::SetUp();
    world.AddFloor();
    world.PlaceStanding(0, 0, 0);
    Bind();
    s.frametime = 0.01f;
  }
  void SetVelocity(float x, float y, float z) {
    s.velocity[0] = x;
    s.velocity[1] = y;
    s.velocity[2] = z;
  }
};

// A ground entity of -1 means airborne, and 0 is the floor. The jump button must also be
// remembered, as the next frame uses it to tell a held button from a new press.
TEST_F(PmBodyTest, JumpLeavesTheGroundWithTheJumpSpeed) {
  world.Run(10, 0, 0, 0, IN_JUMP);
  // Two half steps of gravity (4 each) after the jump speed is set.
  EXPECT_NEAR(s.velocity[2], kJumpSpeed - 8.0f, 1e-3);
  EXPECT_EQ(s.ground_entity, -1);
  EXPECT_TRUE(s.old_buttons & IN_JUMP);
  EXPECT_EQ(world.sounds.size(), 1u);  // the take-off step
}

TEST_F(PmBodyTest, HeldJumpButtonDoesNotJumpAgain) {
  s.old_buttons = IN_JUMP;  // still held from the last jump
  world.Run(10, 0, 0, 0, IN_JUMP);
  EXPECT_EQ(s.velocity[2], 0.0f);
  EXPECT_EQ(s.ground_entity, 0);
  // A frame without the button is what clears the remembered press; without it the next jump would
  // be refused as well.
  world.Run(10);  // released
  EXPECT_FALSE(s.old_buttons & IN_JUMP);
  world.Run(10, 0, 0, 0, IN_JUMP);
  EXPECT_GT(s.velocity[2], 250.0f);
}

// A dead player's jump does nothing but mark the button as held. Death state 5 blocks jumping only
// together with the "bst" setting.
TEST_F(PmBodyTest, DyingSetsTheJumpGuardAndDeathStateFiveMayForbidJumping) {
  s.dead = 1;
  PM_Jump();
  EXPECT_TRUE(s.old_buttons & IN_JUMP);

  s.dead = 0;
  s.old_buttons = 0;
  s.deadflag = 5;
  world.SetPhysicsInfo("\\bst\\1");
  PM_Jump();
  EXPECT_EQ(s.velocity[2], 0.0f);
  // The old buttons are not reset here, so this jump also relies on the refused one not having
  // marked the button as held.
  world.SetPhysicsInfo("");
  PM_Jump();
  EXPECT_GT(s.velocity[2], 250.0f);
}

// A speed of exactly 544 is kept, and 600 drops to 353.6, well below the cap and not just to it.
// The "bj" setting lifts the cap in multiplayer and has no effect in single player.
TEST_F(PmBodyTest, JumpSpeedCap) {
  // max_speed 320: the cap is 544; above it the speed becomes 0.65 * 544.
  const struct {
    float speed;
    int multiplayer;
    const char *info;
    float expected;
  } cases[] = {
      {544, 0, "", 544},      {600, 0, "", 353.6f},           {1000, 0, "", 353.6f},
      {600, 1, "", 353.6f},   {600, 1, "\\bj\\1", 600},       {600, 0, "\\bj\\1", 353.6f},
  };
  for (const auto &c : cases) {
    // The previous jump left the player airborne with the button marked as held, and either would
    // stop the next one.
    world.PlaceStanding(0, 0, 0);
    s.old_buttons = 0;
    s.is_multiplayer = c.multiplayer;
    world.SetPhysicsInfo(c.info);
    SetVelocity(c.speed, 0, 0);
    PM_Jump();
    EXPECT_NEAR(s.velocity[0], c.expected, 1e-2) << c.speed << " " << c.info;
  }

  // The cap is 1.7 x the maximum speed as the numbers read: at 101 it is
  // 171.7, so the first float above it is over the cap (though not above
  // the float product of 1.7f and 101).
  world.PlaceStanding(0, 0, 0);
  s.old_buttons = 0;
  s.is_multiplayer = 0;
  world.SetPhysicsInfo("");
  s.max_speed = 101;
  // The sideways speed is the smallest that must be cut, which pins the comparison to the exact
  // edge; the result is about 111.6.
  SetVelocity(std::nextafter(171.7f, 200.0f), 0, 0);
  PM_Jump();
  EXPECT_NEAR(s.velocity[0], 0.65f * 171.7f, 1e-3);

  // However small the maximum speed, the cap holds; only none leaves the speed be.
  for (const float max_speed : {0.5f, 0.0f}) {
    world.PlaceStanding(0, 0, 0);
    s.old_buttons = 0;
    s.max_speed = max_speed;
    SetVelocity(100, 0, 0);
    PM_Jump();
    // At 0.5 the cap is 0.85 and the speed becomes 0.5525. At 0 there is no cap and all 100
    // remain.
    EXPECT_NEAR(s.velocity[0], max_speed > 0 ? 0.65f * 1.7f * max_speed : 100, 1e-4) << max_speed;
  }
}

// The first case meets every condition and each later one breaks a single condition: the setting,
// the duck button, the running duck time, or the speed, where 50 is not yet enough. A failed
// condition still gives an ordinary jump.
TEST_F(PmBodyTest, LongJumpConditions) {
  const struct {
    const char *info;
    int buttons;
    float duck_time, speed;
    bool long_jump;
  } cases[] = {
      {"\\slj\\1", IN_DUCK, 500, 100, true},   {"\\slj\\0", IN_DUCK, 500, 100, false},
      {"\\slj\\1", 0, 500, 100, false},        {"\\slj\\1", IN_DUCK, 0, 100, false},
      {"\\slj\\1", IN_DUCK, 500, 50, false},
  };
  for (const auto &c : cases) {
    world.PlaceStanding(0, 0, 0);
    s.old_buttons = 0;
    // The jump is made as a ducking player in all cases, so the ducking flag is not what tells
    // them apart.
    s.flags |= FL_DUCKING;
    s.punchangle[0] = 0;
    s.forward[0] = 1;
    s.forward[1] = 0;
    s.cmd.buttons = static_cast<unsigned short>(c.buttons);
    s.duck_time = c.duck_time;
    world.SetPhysicsInfo(c.info);
    SetVelocity(c.speed, 0, 0);
    PM_Jump();
    if (c.long_jump) {
      EXPECT_FLOAT_EQ(s.velocity[0], 560.0f);
      // Called outside a frame, the jump applies one half step of gravity, so 4 is taken off here
      // and not the 8 of a full frame.
      EXPECT_NEAR(s.velocity[2], kLongJumpSpeed - 4.0f, 1e-3);
      EXPECT_EQ(s.punchangle[0], -5.0f);
    } else {
      EXPECT_FLOAT_EQ(s.velocity[0], c.speed);
      EXPECT_NEAR(s.velocity[2], kJumpSpeed - 4.0f, 1e-3);
    }
  }
}

// A fall below 350 leaves no trace. From 350 there is a step, a roll and a kick, and above 580
// also pain, which the "bst" setting brings in earlier. Standing in water softens the step to 0.5.
TEST_F(PmBodyTest, LandingSoundsDamageKickAndRoll) {
  const struct {
    float fall;
    int waterlevel;
    const char *info;
    bool pain;
    float step_volume;  // 0: no landing step
  } cases[] = {
      {349, 0, "", false, 0},          {350, 0, "", false, 0.85f}, {350, 1, "", false, 0.5f},
      {350, 0, "\\bst\\1", true, 0.85f}, {580, 0, "", false, 0.85f}, {581, 0, "", true, 1.0f},
  };
  for (const auto &c : cases) {
    world.sounds.clear();
    s.fall_velocity = c.fall;
    s.waterlevel = c.waterlevel;
    // Starts above the limit so that the landing has something to cut: the pitch comes down to 8,
    // while a fall too short to count leaves it at 10.
    s.punchangle[0] = 10;
    s.punchangle[2] = 0;
    world.SetPhysicsInfo(c.info);
    PM_CheckFalling();
    EXPECT_EQ(SoundCount("player/pl_fallpain3.wav"), c.pain ? 1 : 0) << c.fall;
    const size_t steps = world.sounds.size() - (c.pain ? 1 : 0);
    if (c.step_volume == 0.0f) {
      EXPECT_EQ(steps, 0u);
      EXPECT_EQ(s.punchangle[2], 0.0f);
      EXPECT_EQ(s.punchangle[0], 10.0f);
    } else {
      ASSERT_EQ(steps, 1u) << c.fall;
      // The last sound is read as the landing step, so the pain sound has to be played before it.
      EXPECT_FLOAT_EQ(world.sounds.back().volume, c.step_volume);
      // The roll grows with the fall: 350 gives 4.55.
      EXPECT_FLOAT_EQ(s.punchangle[2], c.fall * 0.013f);
      EXPECT_EQ(s.punchangle[0], 8.0f);
    }
    // Cleared in every case, even without a landing sound, so one fall is not judged twice.
    EXPECT_EQ(s.fall_velocity, 0.0f);
  }
  EXPECT_NEAR(581 * 0.013f, 7.553f, 1e-4);
  // The list holds just the sounds of the last case, so this check depends on that case being one
  // with pain.
  for (const PmSound &sound : world.sounds) {
    if (sound.sample == "player/pl_fallpain3.wav") {
      EXPECT_EQ(sound.channel, CHAN_VOICE);
    }
  }
}

// The eye follows 28 - 34 * f with f = 3v^2 - 2v^3, where v is the time since the first frame over
// 400 ms. After 100 ms v is 0.25, f is 0.15625 and the eye is at 22.6875. At the end the origin
// drops by 18 as the hull changes, so the offset jumps from about -6 to 12 while the eye stays at
// 30 above the floor.
TEST_F(PmBodyTest, DuckLowersTheEyeSmoothlyThenSwapsTheHull) {
  const struct {
    int msec;
    float eye;
    int hull;
  } steps[] = {{10, 28.0f, 0}, {100, 22.6875f, 0}, {100, 11.0f, 0}, {100, -0.6875f, 0}, {100, 12.0f, 1}};
  for (const auto &step : steps) {
    world.Run(step.msec, 0, 0, 0, IN_DUCK);
    EXPECT_NEAR(s.view_ofs[2], step.eye, 1e-3);
    EXPECT_EQ(s.hull, step.hull);
  }
  EXPECT_TRUE(s.flags & FL_DUCKING);
  EXPECT_EQ(s.in_duck, 0);
  EXPECT_NEAR(s.origin[2], 18.0f, 0.05f);  // the feet stay on the floor
  EXPECT_EQ(s.ground_entity, 0);
}

// On the ground the origin drops by 18 to keep the feet in place; in the air there is no floor to
// keep to, so the origin stays. The 0.04 is half a step of gravity, 4, over 0.01 s.
TEST_F(PmBodyTest, DuckInTheAirCompletesAtOnceWithoutMovingTheOrigin) {
  world.m_brushes.clear();
  s.ground_entity = -1;
  s.origin[2] = 500;
  world.Run(10, 0, 0, 0, IN_DUCK);
  EXPECT_EQ(s.hull, 1);
  EXPECT_EQ(s.view_ofs[2], 12.0f);
  EXPECT_NEAR(s.origin[2], 500.0f - 0.04f, 1e-3);  // only the fall
}

// The ceiling starts at 40, which clears a ducking player but not a standing one of 72. Without
// room the release of the duck button changes nothing, and the player stays ducked.
TEST_F(PmBodyTest, StandingUpNeedsRoom) {
  for (const bool low_ceiling : {true, false}) {
    world.m_brushes.clear();
    world.AddFloor();
    if (low_ceiling) world.AddBox(-512, -512, 40, 512, 512, 100);
    // The ducked state is set by hand, and its parts must agree: small hull, flag, eye at 12 and
    // the origin 18 above the floor.
    s.hull = 1;
    s.flags = FL_DUCKING | FL_ONGROUND;
    s.view_ofs[2] = 12;
    s.origin[2] = 18;
    s.ground_entity = 0;
    world.Run(10);
    if (low_ceiling) {
      EXPECT_EQ(s.hull, 1);
      EXPECT_TRUE(s.flags & FL_DUCKING);
      EXPECT_EQ(s.view_ofs[2], 12.0f);
      EXPECT_NEAR(s.origin[2], 18.0f, 0.05f);
    } else {
      EXPECT_EQ(s.hull, 0);
      EXPECT_FALSE(s.flags & FL_DUCKING);
      EXPECT_EQ(s.view_ofs[2], 28.0f);
      EXPECT_NEAR(s.origin[2], 36.0f, 0.05f);
    }
  }
}

// The speed comes from swimming alone. Ordinary gravity would have added 8 more downwards in this
// frame.
TEST_F(PmBodyTest, IdleSwimmerSinksAtAWishSpeedOf48) {
  world.m_brushes.clear();
  world.AddBox(-512, -512, -1000, 512, 512, 1000, CONTENTS_WATER);
  s.ground_entity = -1;
  s.origin[2] = 500;
  world.Run(10);
  EXPECT_EQ(s.waterlevel, 3);
  EXPECT_FLOAT_EQ(s.velocity[2], -4.8f);  // 10 * 48 * 0.01
  EXPECT_NEAR(s.origin[2], 500.0f - 0.048f, 1e-3);
}

// Under water the jump button swims up, with a stroke's sound, through the
// whole frame.
TEST_F(PmBodyTest, SwimmerHoldingJumpRises) {
  world.m_brushes.clear();
  world.AddBox(-512, -512, -1000, 512, 512, 1000, CONTENTS_WATER);
  s.ground_entity = -1;
  s.origin[2] = 500;
  world.Run(10, 0, 0, 0, IN_JUMP);
  EXPECT_EQ(s.waterlevel, 3);
  EXPECT_GT(s.velocity[2], 90.0f);
  // A rise of more than 0.9 in 0.01 s needs over 90 of speed during the move itself, so the stroke
  // must be in effect before the player is moved.
  EXPECT_GT(s.origin[2], 500.9f);
  EXPECT_EQ(world.sounds.size(), 1u) << "a wade sound for the stroke";
}

// The thicker the liquid, the weaker the stroke. Swim time is cleared for each case, since a sound
// still waiting would silence the next liquid.
TEST_F(PmBodyTest, SwimUpByLiquid) {
  const struct {
    int watertype;
    float speed;
  } cases[] = {{CONTENTS_WATER, 100}, {CONTENTS_SLIME, 80}, {CONTENTS_LAVA, 50}};
  for (const auto &c : cases) {
    world.sounds.clear();
    s.waterlevel = 2;
    s.watertype = c.watertype;
    s.swim_time = 0;
    PM_Jump();
    EXPECT_EQ(s.velocity[2], c.speed);
    EXPECT_EQ(s.ground_entity, -1);
    EXPECT_EQ(s.swim_time, 1000.0f);
    PM_Jump();  // the swim sound waits a second
    EXPECT_EQ(world.sounds.size(), 1u);
  }
}

TEST_F(PmBodyTest, WaterJumpAtALedge) {
  world.m_brushes.clear();
  world.AddBox(-1000, -1000, -1000, 1000, 1000, 40, CONTENTS_WATER);
  world.AddBox(20, -1000, -1000, 200, 1000, 50);  // the ledge, its top at 50
  // With the surface at 40, the waist at 30 is under water and the eyes at 58 are above it, which
  // gives the level 2 asserted below.
  s.origin[2] = 30;
  s.forward[0] = 1;
  s.ground_entity = -1;
  PM_CheckWater();
  ASSERT_EQ(s.waterlevel, 2);

  SetVelocity(-100, 0, 0);  // backing away: no attempt
  PM_CheckWaterJump();
  EXPECT_EQ(s.water_jump_time, 0.0f);

  // Standing still is enough to try: the ledge ahead is found from the forward vector, and it
  // stops the player at waist height with free space above 50.
  SetVelocity(0, 0, 0);
  PM_CheckWaterJump();
  EXPECT_EQ(s.water_jump_time, 2000.0f);
  EXPECT_EQ(s.velocity[2], 225.0f);
  // The push points into the ledge, against its face normal of -1, so the player ends up on top
  // and does not fall back.
  EXPECT_FLOAT_EQ(s.movedir[0], 50.0f);
  EXPECT_TRUE(s.flags & FL_WATERJUMP);
  EXPECT_TRUE(s.old_buttons & IN_JUMP);
  // The check must leave the hull as it found it.
  EXPECT_EQ(s.hull, 0);

  s.water_jump_time = 20000;  // capped before it runs down
  s.cmd.msec = 10;
  // The time is cut to 10000 and then loses the 10 ms of the command. The stored direction
  // replaces the sideways speed.
  PM_WaterJump();
  EXPECT_EQ(s.water_jump_time, 9990.0f);
  EXPECT_EQ(s.velocity[0], 50.0f);
  // Leaving the water ends the jump at once, however much time is left.
  s.waterlevel = 0;
  PM_WaterJump();
  EXPECT_EQ(s.water_jump_time, 0.0f);
  EXPECT_FALSE(s.flags & FL_WATERJUMP);
}

// Forward and back give 200 up or down, a third of that when ducked, and cancel out together. Jump
// pushes off along the face normal at 270 and returns the player to walking.
TEST_F(PmBodyTest, LadderClimbByButtons) {
  world.m_brushes.clear();
  world.AddLadder(20, -32, 0, 24, 32, 400);
  const struct {
    int buttons;
    float forward_move;
    int flags;
    float vx, vz;
    int movetype;
  } cases[] = {
      {IN_FORWARD, 0, 0, 0, 200, MOVETYPE_FLY},
      {IN_FORWARD | IN_DUCK, 0, FL_DUCKING, 0, 200 * 0.333f, MOVETYPE_FLY},
      {IN_BACK, 0, 0, 0, -200, MOVETYPE_FLY},
      {IN_FORWARD | IN_BACK, 0, 0, 0, 0, MOVETYPE_FLY},
      {0, 400, 0, 0, 0, MOVETYPE_FLY},  // analogue movement alone does not climb
      {IN_JUMP, 0, 0, -270, 0, MOVETYPE_WALK},
  };
  for (const auto &c : cases) {
    s.origin[0] = 10;
    s.origin[2] = 100;
    s.ground_entity = -1;
    s.movetype = MOVETYPE_WALK;
    s.flags = c.flags;
    s.old_buttons = c.buttons & IN_DUCK;  // a held duck, not a new press
    s.hull = 0;
    // Climbing sets the gravity to 0 and the movement type to flying, so both are restored before
    // each case.
    s.gravity = 1;
    SetVelocity(0, 0, 0);
    world.Run(10, c.forward_move, 0, 0, c.buttons);
    EXPECT_EQ(g_onladder, 1);
    EXPECT_EQ(s.movetype, c.movetype) << c.buttons;
    EXPECT_NEAR(s.velocity[0], c.vx, 1e-3) << c.buttons;
    if (c.movetype == MOVETYPE_FLY) {
      EXPECT_NEAR(s.velocity[2], c.vz, 1e-3) << c.buttons;
      EXPECT_EQ(s.gravity, 0.0f);
    }
  }
  // The engine's trace against the ladder, as the climb asks it: where the
  // line from the player meets the ladder's face, and the face's normal.
  physent_s *ladder = &s.move_entities[s.move_entity_count - 1];
  // The face at x = 20 is halfway from 10 to 30, hence the fraction of 0.5.
  const float from[3] = {10, 8, 100};
  const float to[3] = {30, 8, 100};
  pmtrace_s tr{};
  tr.fraction = 1;
  s.trace_model(ladder, from, to, &tr);
  EXPECT_NEAR(tr.fraction, 0.5f, 0.01f);  // just short of the face
  EXPECT_NEAR(tr.end_position[0], 20, 0.05f);
  EXPECT_NEAR(tr.end_position[1], 8, 1e-3);
  EXPECT_NEAR(tr.end_position[2], 100, 1e-3);
  EXPECT_EQ(tr.plane_normal[0], -1);
}
}  // namespace
