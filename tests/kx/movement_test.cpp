// The framework's movement: the float, swim and walk contents, the footsteps
// a map chooses per player, a frozen player's buttons, and the client library
// predicting exactly what the server moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_host.h"
#include "pm_consts.h"
#include "pm_shared.h"
#include "pm_test_world.h"

namespace {

constexpr int kStandingEyes = 28;  // view height above the origin

class KxMovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Init();
    world.AddFloor(0);
  }

  std::vector<std::string> Samples() const {
    std::vector<std::string> samples;
    for (const PmSound &s : world.sounds) samples.push_back(s.sample);
    return samples;
  }

  int Wades() const {
    int n = 0;
    for (const PmSound &s : world.sounds) n += s.sample.rfind("player/pl_wade", 0) == 0;
    return n;
  }

  PmTestWorld world;
  playermove_s &s = world.State();
};

TEST_F(KxMovementTest, DeepContentsGiveTheirWaterLevelAndTheirOwnMovement) {
  struct Case {
    int contents;
    int level;
    const char *movement;  // idle from the middle of the volume for 0.6 s
  };
  const Case cases[] = {{CONTENTS_WATER, 3, "sinks"}, {CONTENTS_FLOAT, 2, "hovers"}, {CONTENTS_SWIM, 2, "sinks"},
                        {CONTENTS_WALK, 3, "falls"}};
  // A volume each, side by side, as deep as the player stands tall: the float
  // and swim contents never reach over the eyes.
  for (int i = 0; i < 4; ++i)
    world.AddBox(i * 1000.0f - 400, -400, 0, i * 1000.0f + 400, 400, 400, cases[i].contents);
  for (int i = 0; i < 4; ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.contents);
    world.PlaceStanding(i * 1000.0f, 0, 150);
    s.ground_entity = -1;
    s.velocity[0] = s.velocity[1] = s.velocity[2] = 0;
    const float start = s.origin[2];
    for (int k = 0; k < 30; ++k) world.Run(20);
    EXPECT_EQ(s.waterlevel, c.level);
    EXPECT_EQ(s.watertype, c.contents);
    const float drop = start - s.origin[2];
    const std::string movement = drop > 100 ? "falls" : drop > 0 ? "sinks" : drop == 0 ? "hovers" : "rises";
    EXPECT_EQ(movement, c.movement) << drop;
  }
}

TEST_F(KxMovementTest, WalkingIntoTheWalkContentIsWalkingWithoutWaterSounds) {
  world.AddBox(64, -512, 0, 512, 512, 200, CONTENTS_WALK);
  world.AddBox(-512, -512, 0, -64, 512, 200, CONTENTS_WATER);
  world.PlaceStanding(0, 0, 0);
  for (int i = 0; i < 30; ++i) world.Run(20, 320);
  EXPECT_GT(s.origin[0], 100);
  EXPECT_EQ(s.waterlevel, 3);
  EXPECT_NE(s.ground_entity, -1) << "on the floor, not swimming";
  EXPECT_EQ(Wades(), 0);

  // A jump there is an ordinary jump, not a swim upwards.
  world.Run(20, 0, 0, 0, IN_JUMP);
  EXPECT_GT(s.velocity[2], 200);

  // Real water sounds when entered.
  world.PlaceStanding(0, 0, 0);
  s.velocity[0] = s.velocity[1] = s.velocity[2] = 0;
  for (int i = 0; i < 5; ++i) world.Run(20);
  world.sounds.clear();
  for (int i = 0; i < 30; ++i) world.Run(20, -320);
  EXPECT_EQ(Wades(), 1);
}

// Stepping out of a shallow pool of each content: only real water sounds as
// the feet leave it.
TEST_F(KxMovementTest, LeavingTheFloatSwimAndWalkContentsMakesNoWaterSound) {
  const struct {
    int contents;
    int wades;
  } cases[] = {{CONTENTS_WATER, 1}, {CONTENTS_FLOAT, 0}, {CONTENTS_SWIM, 0}, {CONTENTS_WALK, 0}};
  for (int i = 0; i < 4; ++i) world.AddBox(i * 1000.0f - 200, -512, 0, i * 1000.0f + 64, 512, 20, cases[i].contents);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].contents);
    world.PlaceStanding(i * 1000.0f, 0, 0);
    s.velocity[0] = s.velocity[1] = s.velocity[2] = 0;
    for (int k = 0; k < 5; ++k) world.Run(20);
    ASSERT_EQ(s.waterlevel, 1) << "ankle deep";
    world.sounds.clear();
    for (int k = 0; k < 30; ++k) world.Run(20, 320);
    EXPECT_GT(s.origin[0], i * 1000.0f + 100) << "out of the pool";
    EXPECT_EQ(s.waterlevel, 0);
    EXPECT_EQ(Wades(), cases[i].wades);
  }
}

TEST_F(KxMovementTest, AFrozenPlayersButtonsAreDropped) {
  world.PlaceStanding(0, 0, 0);
  s.flags |= FL_FROZEN;
  world.Run(20, 320, 0, 0, IN_JUMP);
  EXPECT_EQ(s.cmd.buttons, 0);
  EXPECT_EQ(s.velocity[2], 0) << "no jump";
  EXPECT_EQ(s.velocity[0], 0);
}

TEST_F(KxMovementTest, TheMapsFootstepKeysChooseTheSteps) {
  pmove = &s;
  s.run_effects = 1;
  s.is_multiplayer = 0;
  struct Case {
    std::string info;
    int step;
    std::vector<std::string> samples;  // four steps: step numbers 2, 0, 3, 1
  };
  const std::string longName = "foot/" + std::string(130, 'x') + "?.wav";
  const Case cases[] = {
      {"\\ssnd\\foot/s?.wav", 0, {"foot/s2.wav", "foot/s1.wav", "foot/s4.wav", "foot/s3.wav"}},
      {"\\ssnd\\foot/plain.wav", 5, {"foot/plain.wav", "foot/plain.wav", "foot/plain.wav", "foot/plain.wav"}},
      {"\\ssnd\\0", 0, {"player/pl_step2.wav", "player/pl_step1.wav", "player/pl_step4.wav", "player/pl_step3.wav"}},
      {"\\stype\\2", 1, {"player/pl_dirt2.wav", "player/pl_dirt1.wav", "player/pl_dirt4.wav", "player/pl_dirt3.wav"}},
      {"\\stype\\-1", 1, {"player/pl_step2.wav", "player/pl_step1.wav", "player/pl_step4.wav", "player/pl_step3.wav"}},
      {"\\stype\\9", 2, {"player/pl_step2.wav", "player/pl_step1.wav", "player/pl_step4.wav", "player/pl_step3.wav"}},
      {"\\psnd\\foot/p?.wav", 6, {"foot/p2.wav", "foot/p1.wav", "foot/p4.wav", "foot/p3.wav"}},
      {"\\lsnd\\foot/l?.wav", 8, {"foot/l2.wav", "foot/l1.wav", "foot/l4.wav", "foot/l3.wav"}},
      // The wading counter runs first: its first step is silent.
      {"\\wsnd\\foot/w?.wav", 7, {"foot/w1.wav", "foot/w4.wav", "foot/w3.wav"}},
      {"\\ssnd\\" + longName, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.info);
    world.SetPhysicsInfo(c.info);
    world.sounds.clear();
    g_iSkipStep = 0;
    s.step_left = 0;
    world.ScriptRandom({0, 0, 1, 1});
    for (int i = 0; i < 4; ++i) PM_PlayStepSound(c.step, 0.5f);
    EXPECT_EQ(Samples(), c.samples);
  }
}

// The client library moves its player with the same code: a command stream
// through floor, walk, float, swim and water volumes gives the same state
// and sounds on both sides, command by command.
TEST_F(KxMovementTest, TheClientLibraryPredictsWhatTheServerMoves) {
  vt::host::ClientHost client;
  std::string error;
  ASSERT_TRUE(client.loadClient(VT_GLINT_AMD64, &error)) << error;
  auto *clientMoveInit = reinterpret_cast<void (*)(playermove_s *)>(client.librarySymbol("HUD_PlayerMoveInit"));
  auto *clientMove = reinterpret_cast<void (*)(playermove_s *, int)>(client.librarySymbol("HUD_PlayerMove"));
  ASSERT_TRUE(clientMoveInit && clientMove);

  world.AddBox(100, -512, 0, 300, 512, 200, CONTENTS_WALK);
  world.AddBox(400, -512, 0, 600, 512, 50, CONTENTS_FLOAT);
  world.AddBox(700, -512, 0, 900, 512, 50, CONTENTS_SWIM);
  world.AddBox(1000, -512, 0, 1200, 512, 40, CONTENTS_WATER);
  world.PlaceStanding(0, 0, 0);
  world.SetPhysicsInfo("\\ssnd\\foot/s?.wav");
  playermove_s predicted = s;
  clientMoveInit(&predicted);

  int differing = 0;
  for (int i = 0; i < 250 && differing == 0; ++i) {
    const int buttons = i % 40 == 20 ? IN_JUMP : 0;
    world.SetCommand(20, 320, i % 50 < 5 ? 100 : 0, 0, buttons);
    predicted.cmd = s.cmd;
    world.sounds.clear();
    PM_Move(&s, 1);
    const std::vector<std::string> serverSounds = Samples();
    world.sounds.clear();
    clientMove(&predicted, 0);
    const std::vector<std::string> clientSounds = Samples();
    for (int k = 0; k < 3; ++k) {
      differing += s.origin[k] != predicted.origin[k];
      differing += s.velocity[k] != predicted.velocity[k];
    }
    differing += s.waterlevel != predicted.waterlevel || s.watertype != predicted.watertype;
    EXPECT_EQ(serverSounds, clientSounds) << "command " << i;
    EXPECT_EQ(differing, 0) << "command " << i << ": server " << s.origin[0] << " " << s.origin[2] << ", client "
                            << predicted.origin[0] << " " << predicted.origin[2];
  }
  EXPECT_GT(s.origin[0], 1000) << "the stream crossed every volume";
}

}  // namespace
