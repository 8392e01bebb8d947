// The movement frame: entry points and their contracts, the command check,
// timers, position categorisation, water levels, the touch list and the
// velocity check.
#include <limits>

#include "pm_fixture.h"

namespace {
// Checks the movement frame as a whole and the operations it is made of. Tests of the entry points
// and timers run commands through the test world, while the others bind the state and call one
// operation directly, which keeps the rest of the frame out of the result. Every test starts from
// a fresh state in an empty world, so those needing a floor or water add it, and many put the
// player at height 500 where nothing is touched. Reports are checked where they arrive: on
// standard error for a wrong order of calls, and in the world's message and diagnostic lists for
// bad values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Stands for a setting or a velocity gone out of bounds; the negative one is used below as well.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The fixture has already initialised the module, so this call is the second. It must leave the
// module on the first state and name both the failed condition and the function.
TEST_F(PmTest, SecondInitIsReportedAndRefused) {
  auto other = std::make_unique<playermove_s>();
  testing::internal::CaptureStderr();
  PM_Init(other.get());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("!pm_shared_initialized"), std::string::npos);
  EXPECT_NE(err.find("PM_Init"), std::string::npos);
  EXPECT_EQ(pmove, &s);
  EXPECT_EQ(world.files_loaded, 0);  // the table is not loaded a second time
}

TEST_F(PmTest, MoveAndLookupBeforeInitAreReportedAndRefused) {
  // Puts the module back to its state before initialisation, though the world is set up.
  pm_shared_initialized = 0;
  // At this height a move that did run would make the player fall, so an unchanged height shows
  // the frame was refused.
  s.origin[2] = 500;
  testing::internal::CaptureStderr();
  world.Run(10, 400);
  // The lookup still has to return something usable, and 'C' is its answer when it cannot look.
  EXPECT_EQ(PM_FindTextureType("anything"), 'C');
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"pm_shared_initialized\""), std::string::npos);
  EXPECT_NE(err.find("PM_Move"), std::string::npos);
  EXPECT_NE(err.find("PM_FindTextureType"), std::string::npos);
  EXPECT_EQ(s.origin[2], 500.0f);
  EXPECT_EQ(world.trace_calls, 0);
}

// Timers count in milliseconds and stop at zero: the duck time of 5 loses 10 and becomes 0, not
// -5.
TEST_F(PmTest, FrameTimeAndTimersFollowTheCommandLength) {
  s.origin[2] = 500;  // airborne in empty space: no step, duck or swim logic interferes
  s.step_time = 25;
  s.duck_time = 5;
  s.swim_time = 100;
  world.Run(10);
  EXPECT_FLOAT_EQ(s.frametime, 0.01f);
  EXPECT_EQ(s.step_time, 15);
  EXPECT_EQ(s.duck_time, 0.0f);
  EXPECT_EQ(s.swim_time, 90.0f);
}

// No time passes, so neither gravity nor the forward move may change anything, even with a speed
// already present.
TEST_F(PmTest, ZeroLengthCommandMovesNothing) {
  s.origin[2] = 500;
  s.velocity[0] = 100;
  s.step_time = 25;
  world.Run(0, 400);
  EXPECT_EQ(s.frametime, 0.0f);
  EXPECT_EQ(s.step_time, 25);
  EXPECT_EQ(s.origin[0], 0.0f);
  EXPECT_EQ(s.origin[2], 500.0f);
  EXPECT_EQ(s.velocity[0], 100.0f);
}

// Moves are scaled down to the maximum speed, which can itself be lowered first, by the client's
// own limit or by holding use on the ground.
TEST_F(PmTest, CommandCheckLimitsMoveValues) {
  Bind();
  s.client_max_speed = 200;
  s.cmd.forward_move = 400;
  PM_CheckParamters();
  EXPECT_EQ(s.max_speed, 200.0f);
  EXPECT_FLOAT_EQ(s.cmd.forward_move, 200.0f);

  s.max_speed = 300;
  // Zero means the client sets no limit, so the 300 stands until the use button cuts it to a
  // third.
  s.client_max_speed = 0;
  s.ground_entity = 0;
  s.cmd.buttons = IN_USE;
  s.cmd.forward_move = 300;
  s.cmd.side_move = 0;
  PM_CheckParamters();
  EXPECT_FLOAT_EQ(s.max_speed, 100.0f);
  EXPECT_FLOAT_EQ(s.cmd.forward_move, 100.0f);

  // A third of the speed, rounded once: 320 gives 106.666664, not 106.666672.
  s.max_speed = 320;
  PM_CheckParamters();
  EXPECT_EQ(s.max_speed, 106.666664f);
}

// Each case has one reason to ignore the command. The moves are filled in again for each, since
// the check before has cleared them.
TEST_F(PmTest, CommandCheckClearsMovesOfFrozenRidingOrDeadPlayers) {
  struct Case {
    int flags;
    int dead;
  } const cases[] = {{FL_FROZEN, 0}, {FL_ONTRAIN, 0}, {0, 1}};
  Bind();
  for (const Case &c : cases) {
    s.flags = c.flags;
    s.dead = c.dead;
    s.cmd.forward_move = 100;
    s.cmd.side_move = -50;
    s.cmd.up_move = 20;
    PM_CheckParamters();
    EXPECT_EQ(s.cmd.forward_move, 0.0f);
    EXPECT_EQ(s.cmd.side_move, 0.0f);
    EXPECT_EQ(s.cmd.up_move, 0.0f);
  }
}

// The view is put together after the punch has decayed: the command's pitch of 5 plus the
// remaining 8.5 gives 13.5.
TEST_F(PmTest, PunchDecaysWithTheFrameTimeHeldOnEntry) {
  s.frametime = 0.1f;  // the previous command's length
  s.punchangle[0] = 10;
  s.cmd.view_angles[0] = 5;
  world.Run(50);
  // 10 - (10 + 5) * 0.1, not with this command's 0.05 s.
  EXPECT_FLOAT_EQ(s.punchangle[0], 8.5f);
  EXPECT_FLOAT_EQ(s.angles[0], 13.5f);
}

// The roll comes from the speed along the right vector, and its sign follows the side. Each block
// changes the yaw or the velocity and runs the check again on the same state.
TEST_F(PmTest, ViewAnglesRollAndDeadView) {
  Bind();
  world.MoveVars().rollangle = 2;
  world.MoveVars().rollspeed = 200;
  s.cmd.view_angles[1] = 270;
  s.velocity[1] = -100;  // at yaw 270 the right vector is (-1, 0, 0): no side speed
  PM_CheckParamters();
  // Yaw is brought into the range around zero, so 270 comes back as -90.
  EXPECT_FLOAT_EQ(s.angles[1], -90.0f);
  EXPECT_NEAR(s.angles[2], 0.0f, 1e-4);

  s.cmd.view_angles[1] = 0;  // right is (0, -1, 0)
  s.velocity[1] = -100;
  PM_CheckParamters();
  EXPECT_NEAR(s.angles[2], 4.0f, 1e-4);  // 100 * 2 / 200, times 4
  s.velocity[1] = 400;
  PM_CheckParamters();
  EXPECT_NEAR(s.angles[2], -8.0f, 1e-4);  // capped at the roll angle, times 4

  // A dead player's view is frozen: the old angles replace the roll of -8 just computed, and the
  // eye drops to 8 below the origin.
  s.dead = 1;
  s.old_angles[0] = 1;
  s.old_angles[1] = 2;
  s.old_angles[2] = 3;
  PM_CheckParamters();
  EXPECT_EQ(s.angles[0], 1.0f);
  EXPECT_EQ(s.angles[1], 2.0f);
  EXPECT_EQ(s.angles[2], 3.0f);
  EXPECT_EQ(s.view_ofs[2], -8.0f);
}

// The player stands on the floor both times, so just the rising speed decides. 180 still counts as
// standing and 181 does not, which keeps a launched player from being stuck to the ground.
TEST_F(PmTest, FastRiseCountsAsAirborneOnAFloor) {
  world.AddFloor();
  world.PlaceStanding(0, 0, 0);
  Bind();
  s.velocity[2] = 181;
  PM_CatagorizePosition();
  EXPECT_EQ(s.ground_entity, -1);
  s.velocity[2] = 180;
  PM_CatagorizePosition();
  EXPECT_EQ(s.ground_entity, 0);
}

TEST_F(PmTest, FloorNeedsANormalZOfAtLeastSevenTenths) {
  Bind();
  // Static because the trace below is a plain function pointer, and a lambda with captures would
  // not convert to one.
  static float normal_z;
  // Reports a hit halfway on whatever is asked, with the normal under test, so the slope is the
  // one thing that varies between cases.
  s.player_trace = [](const float *start, const float *end, int, int) {
    pmtrace_s tr{};
    tr.fraction = 0.5f;
    for (int i = 0; i < 3; ++i) tr.end_position[i] = start[i] + 0.5f * (end[i] - start[i]);
    tr.plane_normal[2] = normal_z;
    return tr;
  };
  // The float nearest 0.7 lies just below it.
  const struct {
    float z;
    int ground;
  } cases[] = {{0.7f, -1}, {std::nextafter(0.7f, 1.0f), 0}, {1.0f, 0}};
  for (const auto &c : cases) {
    normal_z = c.z;
    // Neither of the expected answers, so a check that leaves the old value in place fails in
    // every case.
    s.ground_entity = 5;
    PM_CatagorizePosition();
    EXPECT_EQ(s.ground_entity, c.ground) << c.z;
  }
}

// Standing 1.5 above the floor puts the origin at 37.5. The check does not just note the ground,
// it also moves the player down onto it.
TEST_F(PmTest, SnapsOntoAFloorJustBelow) {
  world.AddFloor();
  world.PlaceStanding(0, 0, 1.5f);
  Bind();
  PM_CatagorizePosition();
  EXPECT_EQ(s.ground_entity, 0);
  EXPECT_NEAR(s.origin[2], 36.0f, 0.05f);
}

// The surface is at 100, with the feet 36 below the origin and the eyes 28 above it. At 120 just
// the feet, at 84, are wet. At 90 the waist is too, with the eyes at 118. At 60 the eyes are at 88
// and under.
TEST_F(PmTest, WaterLevelsFromFeetWaistAndEyes) {
  world.AddBox(-512, -512, -500, 512, 512, 100, CONTENTS_WATER);
  Bind();
  const struct {
    float z;
    int level;
  } cases[] = {{200, 0}, {120, 1}, {90, 2}, {60, 3}};
  for (const auto &c : cases) {
    s.origin[2] = c.z;
    // The return value means deep enough to swim: wet feet alone are recorded as level 1 but give
    // false.
    EXPECT_EQ(PM_CheckWater(), c.level > 1) << c.z;
    EXPECT_EQ(s.waterlevel, c.level) << c.z;
    EXPECT_EQ(s.watertype, c.level ? CONTENTS_WATER : CONTENTS_EMPTY) << c.z;
  }
}

// The current goes into the base velocity and along its own axis; at waist depth it is 100
// upwards.
TEST_F(PmTest, CurrentPushesByWaterLevel) {
  world.AddBox(-512, -512, -500, 512, 512, 100, CONTENTS_CURRENT_UP);
  Bind();
  s.origin[2] = 90;  // waist deep
  PM_CheckWater();
  EXPECT_EQ(s.waterlevel, 2);
  EXPECT_FLOAT_EQ(s.basevelocity[2], 100.0f);
  EXPECT_EQ(s.basevelocity[0], 0.0f);
}

// The result is 1 for a new entry and 0 for one already present or one that does not fit.
TEST_F(PmTest, TouchListKeepsOneEntryPerEntityAndStopsAtItsSize) {
  Bind();
  s.velocity[0] = 7;
  pmtrace_s tr{};
  tr.entity = 5;
  EXPECT_EQ(PM_AddToTouched(tr, s.velocity), 1);
  EXPECT_EQ(PM_AddToTouched(tr, s.velocity), 0);
  EXPECT_EQ(s.touch_count, 1);
  EXPECT_EQ(s.touched[0].impact_velocity[0], 7.0f);

  // Starts above the entity already listed, so each pass adds one and the loop comes to an end.
  for (int e = 6; s.touch_count < PM_MAX_TOUCHED; ++e) {
    tr.entity = e;
    PM_AddToTouched(tr, s.velocity);
  }
  // A number not in the list, so the refusal can come just from the list being full.
  tr.entity = 100000;
  EXPECT_EQ(PM_AddToTouched(tr, s.velocity), 0);
  EXPECT_EQ(s.touch_count, PM_MAX_TOUCHED);
  ASSERT_FALSE(world.diagnostics.empty());
  EXPECT_EQ(world.diagnostics.back(), "Too many entities were touched!\n");

  // A count the engine left too large is taken as full, never written past.
  s.touch_count = 1 << 20;
  EXPECT_EQ(PM_AddToTouched(tr, s.velocity), 0);
  EXPECT_EQ(s.touch_count, PM_MAX_TOUCHED);
}

// Values that are not finite become 0, and finite ones beyond 2000 are cut to it with their sign
// kept. Each axis is repaired on its own, so the good origin values stay.
TEST_F(PmTest, VelocityCheckRepairsEachAxis) {
  Bind();
  const float velocity[3] = {kNaN, -kInf, 3000};
  const float origin[3] = {1, kNaN, 2};
  _VectorCopy(velocity, s.velocity);
  _VectorCopy(origin, s.origin);
  PM_CheckVelocity();
  EXPECT_EQ(s.velocity[0], 0.0f);
  EXPECT_EQ(s.velocity[1], 0.0f);
  EXPECT_EQ(s.velocity[2], 2000.0f);
  EXPECT_EQ(s.origin[0], 1.0f);
  EXPECT_EQ(s.origin[1], 0.0f);
  // Infinity is reported with the NaN wording. The order shows the axes being handled one after
  // another, velocity before origin.
  const std::vector<std::string> messages = {"PM  Got a NaN velocity 0\n", "PM  Got a NaN velocity 1\n",
                                             "PM  Got a NaN origin on 1\n"};
  EXPECT_EQ(world.messages, messages);
  ASSERT_EQ(world.diagnostics.size(), 1u);
  EXPECT_EQ(world.diagnostics[0], "PM  Got a velocity too high on 2\n");

  s.velocity[0] = -2500;
  PM_CheckVelocity();
  EXPECT_EQ(s.velocity[0], -2000.0f);
  EXPECT_EQ(world.diagnostics.back(), "PM  Got a velocity too low on 0\n");
}

// The record's arrays have fixed sizes, and the counts come from outside. Counts far too large,
// negative, and exactly full must all run a frame without reading past the arrays.
TEST_F(PmTest, EngineCountsAndHullAreBoundedByTheRecord) {
  world.AddFloor();
  world.AddLadder(1000, 1000, 0, 1004, 1040, 100);
  world.PlaceStanding(0, 0, 0);
  const int counts[][3] = {{1 << 30, 1 << 30, 1 << 30}, {-5, -5, -5}, {PM_MAX_PHYSENTS, PM_MAX_MOVEENTS, 0}};
  for (const auto &c : counts) {
    s.physics_entity_count = c[0];
    s.move_entity_count = c[1];
    s.visible_entity_count = c[0];
    s.observer_target = 12345;
    world.Run(10, 400);
    EXPECT_TRUE(Finite(s.origin));
    Bind();
    // The count itself is the first index past the end, so this must be refused whatever the count
    // was cut to.
    EXPECT_EQ(PM_GetPhysEntInfo(PM_PhysEntCount()), -1);
    EXPECT_EQ(PM_GetPhysEntInfo(-1), -1);
    EXPECT_EQ(PM_GetVisEntInfo(-1), -1);
  }
  // With sensible counts the limit is the count and not the array size: index 2 is the last of
  // three, and 3 is refused.
  s.physics_entity_count = 3;
  s.physics_entities[2].entity_number = 42;
  EXPECT_EQ(PM_GetPhysEntInfo(2), 42);
  EXPECT_EQ(PM_GetPhysEntInfo(3), -1);
  s.visible_entity_count = 2;
  s.visible_entities[0].entity_number = 7;
  s.visible_entities[1].entity_number = 9;
  EXPECT_EQ(PM_GetVisEntInfo(0), 7) << "the first one too";
  EXPECT_EQ(PM_GetVisEntInfo(1), 9);
  EXPECT_EQ(PM_GetVisEntInfo(2), -1);

  // An impossible hull number has to be brought to something usable too, or the frame would look
  // up sizes that do not exist.
  s.hull = 99;
  world.Run(10, 400);
  EXPECT_TRUE(Finite(s.origin));
}

// With a type it does not know, the frame reports the number and moves nothing, not even by
// gravity.
TEST_F(PmTest, UnknownMovementTypeIsReported) {
  s.origin[2] = 500;
  s.dead = 1;  // keeps the type: a live player would be set to walk
  s.movetype = 4;
  world.Run(10);
  ASSERT_FALSE(world.diagnostics.empty());
  EXPECT_EQ(world.diagnostics.back(), "Bogus pmove player movetype 4 on (1) 0=cl 1=sv\n");
  EXPECT_EQ(s.origin[2], 500.0f);
}

// Just a change between dry and wet makes a sound, in either direction; going deeper does not.
TEST_F(PmTest, WadeSoundOnlyWhenEnteringOrLeavingWater) {
  Bind();
  const struct {
    int old_level, level, sounds;
  } cases[] = {{0, 1, 1}, {1, 2, 0}, {3, 3, 0}, {2, 0, 1}, {0, 0, 0}};
  for (const auto &c : cases) {
    world.sounds.clear();
    // The random number is an index from 0, so 2 picks the third sample. It is set again for each
    // case, as a silent one does not use it.
    world.ScriptRandom({2});
    s.old_waterlevel = c.old_level;
    s.waterlevel = c.level;
    PM_PlayWaterSounds();
    ASSERT_EQ(static_cast<int>(world.sounds.size()), c.sounds);
    if (c.sounds) {
      EXPECT_EQ(world.sounds[0].sample, "player/pl_wade3.wav");
      EXPECT_EQ(world.sounds[0].channel, CHAN_BODY);
      EXPECT_EQ(world.sounds[0].volume, 1.0f);
    }
  }
}

// An engine whose random numbers stray outside the range asked for still
// picks one of the samples there are: the nearest.
TEST_F(PmTest, RandomNumberOutsideItsRangePicksTheNearestSample) {
  Bind();
  const struct {
    int random;
    const char *sample;
  } cases[] = {{-1, "player/pl_wade1.wav"},
               {std::numeric_limits<int>::min(), "player/pl_wade1.wav"},
               {4, "player/pl_wade4.wav"},
               {std::numeric_limits<int>::max(), "player/pl_wade4.wav"}};
  for (const auto &c : cases) {
    world.sounds.clear();
    world.ScriptRandom({c.random});
    s.old_waterlevel = 0;
    s.waterlevel = 1;
    PM_PlayWaterSounds();
    ASSERT_EQ(world.sounds.size(), 1u) << c.random;
    EXPECT_EQ(world.sounds[0].sample, c.sample) << c.random;
  }
}

// Friction goes back to 1 after a frame in single player, but in multiplayer only when the "fr"
// setting is 1; otherwise the 0.5 is left in place.
TEST_F(PmTest, MoveKeepsGroundFlagAndResetsFriction) {
  world.AddFloor();
  const struct {
    int multiplayer;
    const char *info;
    float friction_after;
  } cases[] = {{0, "", 1.0f}, {1, "", 0.5f}, {1, "\\fr\\1", 1.0f}, {1, "\\fr\\0", 0.5f}};
  for (const auto &c : cases) {
    world.PlaceStanding(0, 0, 0);
    s.is_multiplayer = c.multiplayer;
    world.SetPhysicsInfo(c.info);
    s.friction = 0.5f;
    // Cleared beforehand, so the flag checked after the frame must have been set by it.
    s.flags = 0;
    world.Run(10);
    EXPECT_TRUE(s.flags & FL_ONGROUND);
    EXPECT_EQ(s.friction, c.friction_after) << c.info;
  }
  // The flag is still set from the last case, and an airborne frame has to remove it.
  s.origin[2] = 500;
  world.Run(10);
  EXPECT_FALSE(s.flags & FL_ONGROUND);
}

// One setting or command value is broken at a time, and position, velocity and angles must stay
// finite over several frames, since a bad value may need more than one frame to spread.
TEST_F(PmTest, BrokenSettingsOrCommandsNeverMakeNaN) {
  world.AddFloor();
  enum Broken { kNoGravity, kInfiniteGravity, kNaNMove, kInfiniteView, kZeroRollSpeed, kZeroMaxSpeed };
  for (const Broken b : {kNoGravity, kInfiniteGravity, kNaNMove, kInfiniteView, kZeroRollSpeed, kZeroMaxSpeed}) {
    world.Init();
    world.PlaceStanding(0, 0, 0);
    // The state is put back by hand so that each case breaks just one thing.
    s.velocity[0] = 50;
    s.velocity[1] = 0;
    s.velocity[2] = 0;
    float forward = 400;
    world.MoveVars().gravity = 800;
    s.max_speed = 320;
    s.cmd.view_angles[1] = 0;
    switch (b) {
      case kNoGravity:
        world.MoveVars().gravity = 0;
        // Both factors of gravity are zero, so anything divided by gravity is at risk.
        s.gravity = 0;
        break;
      case kInfiniteGravity:
        world.MoveVars().gravity = kInf;
        break;
      case kNaNMove:
        forward = kNaN;
        break;
      case kInfiniteView:
        s.cmd.view_angles[1] = kInf;
        break;
      case kZeroRollSpeed:
        // The roll angle is set as well, to give the zero roll speed a roll to work on.
        world.MoveVars().rollangle = 5;
        world.MoveVars().rollspeed = 0;
        break;
      case kZeroMaxSpeed:
        s.max_speed = 0;
        break;
    }
    for (int i = 0; i < 5; ++i) {
      // The jump in the third frame takes the player off the ground, so the broken value meets
      // walking, jumping and air movement.
      world.Run(10, forward, 0, 0, i == 2 ? IN_JUMP : 0);
      EXPECT_TRUE(Finite(s.origin)) << b;
      EXPECT_TRUE(Finite(s.velocity)) << b;
      EXPECT_TRUE(Finite(s.angles)) << b;
    }
  }
}
}  // namespace
