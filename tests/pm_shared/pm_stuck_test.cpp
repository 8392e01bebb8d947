// Freeing a stuck player: the nudge table, the multiplayer rate limit, the
// search beside another player, and player numbers outside the tables.
#include <cstring>

#include "pm_fixture.h"

namespace {
class PmStuckTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    world.AddFloor();
    // Feet 0.1 units inside the floor.
    world.PlaceStanding(0, 0, -0.1f);
    Bind();
  }
  void Multiplayer() {
    s.is_multiplayer = 1;
    s.is_server = 1;
  }
};

TEST_F(PmStuckTest, TableHoldsTheOffsetsInOrder) {
  const struct {
    int index;
    float x, y, z;
  } entries[] = {
      {0, 0, 0, -0.125f}, {2, 0, 0, 0.125f},  {3, 0, -0.125f, 0}, {8, 0.125f, 0, 0},
      {9, -0.125f, -0.125f, -0.125f},          {10, -0.125f, -0.125f, 0.125f},
      {16, 0.125f, 0.125f, 0.125f},            {17, 0, 0, 0},      {19, 0, 0, 6},
      {20, 0, -2, 0},     {25, 2, 0, 0},       {26, -2, -2, 0},    {27, -2, 0, 0},
      {29, 0, -2, 0},     {35, -2, -2, 1},     {52, 2, 2, 6},      {53, 0, 0, 0},
  };
  for (const auto &e : entries) {
    EXPECT_EQ(rgv3tStuckTable[e.index][0], e.x) << e.index;
    EXPECT_EQ(rgv3tStuckTable[e.index][1], e.y) << e.index;
    EXPECT_EQ(rgv3tStuckTable[e.index][2], e.z) << e.index;
  }
}

TEST_F(PmStuckTest, FreePlayerIsNotStuck) {
  world.PlaceStanding(0, 0, 0);
  s.is_server = 1;
  rgStuckLast[0][1] = 7;
  EXPECT_EQ(PM_CheckStuck(), 0);
  EXPECT_EQ(rgStuckLast[0][1], 0);
}

TEST_F(PmStuckTest, SinglePlayerIsNudgedFree) {
  s.is_server = 1;
  EXPECT_EQ(PM_CheckStuck(), 0);
  // (0, 0, -0.125) and (0, 0, 0) fail; (0, 0, 0.125) frees him.
  EXPECT_FLOAT_EQ(s.origin[2], 36.025f);
  EXPECT_TRUE(world.stuck_touches.empty());
  EXPECT_EQ(rgStuckLast[0][1], 0);
}

TEST_F(PmStuckTest, ClientPredictionNudgesInMultiplayerToo) {
  s.is_multiplayer = 1;
  s.is_server = 0;
  EXPECT_EQ(PM_CheckStuck(), 0);
  EXPECT_FLOAT_EQ(s.origin[2], 36.025f);
}

// The move itself tells whose it is: the client's prediction frees the player
// at once, the server's move touches the floor and tries one offset (still
// inside it).
TEST_F(PmStuckTest, MultiplayerMoveNudgesOnlyOnTheClient) {
  const struct {
    int server;
    bool freed;
    size_t touches;
  } cases[] = {{0, true, 0}, {1, false, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.server);
    std::memset(rgStuckLast, 0, sizeof(rgStuckLast));
    std::memset(rgStuckCheckTime, 0, sizeof(rgStuckCheckTime));
    world.stuck_touches.clear();
    world.PlaceStanding(0, 0, -0.1f);
    s.is_multiplayer = 1;
    s.is_server = 1 - c.server;  // left over from the other side's move
    world.Run(10, 0, 0, 0, 0, c.server);
    EXPECT_EQ(s.origin[2] > 36.0f, c.freed) << s.origin[2];
    EXPECT_EQ(world.stuck_touches.size(), c.touches);
  }
}

TEST_F(PmStuckTest, MultiplayerServerTriesOneOffsetPerInterval) {
  Multiplayer();
  EXPECT_EQ(PM_CheckStuck(), 1);  // offset 0 is still inside
  EXPECT_EQ(world.stuck_touches, std::vector<int>{0});
  // The offset index lives in [1] on the server, the time in [0].
  EXPECT_EQ(rgStuckLast[0][1], 1);
  EXPECT_EQ(rgStuckLast[0][0], 0);
  EXPECT_FLOAT_EQ(rgStuckCheckTime[0][0], 10.0f);
  EXPECT_EQ(rgStuckCheckTime[0][1], 0.0f);

  EXPECT_EQ(PM_CheckStuck(), 1);  // within 0.05 s: no touch, no offset
  EXPECT_EQ(world.stuck_touches.size(), 1u);
  EXPECT_EQ(rgStuckLast[0][1], 1);

  world.clock += 0.06;
  EXPECT_EQ(PM_CheckStuck(), 1);  // offset 1, (0, 0, 0)
  world.clock += 0.06;
  EXPECT_EQ(PM_CheckStuck(), 0);  // offset 2, (0, 0, 0.125)
  EXPECT_FLOAT_EQ(s.origin[2], 36.025f);
  EXPECT_EQ(world.stuck_touches.size(), 3u);
  EXPECT_EQ(rgStuckLast[0][1], 0);
}

TEST_F(PmStuckTest, RateLimitComparesClockTimesAsTheyAre) {
  Multiplayer();
  EXPECT_EQ(PM_CheckStuck(), 1);
  world.clock = 10.0500001;  // just over 0.05 s on the clock, though not once cut to floats
  EXPECT_EQ(PM_CheckStuck(), 1);
  EXPECT_EQ(world.stuck_touches.size(), 2u);
}

TEST_F(PmStuckTest, OverlappingPlayerIsLeftWithAButtonHeld) {
  world.m_brushes.clear();
  const int other = world.AddEntity(true, false);
  world.AddBox(-16, -16, 0, 16, 16, 72, CONTENTS_SOLID, other);
  world.PlaceStanding(0, 0, 0);
  Multiplayer();

  EXPECT_EQ(PM_CheckStuck(), 1);  // no button: stays
  EXPECT_FLOAT_EQ(s.origin[2], 36.0f);

  world.clock += 1;
  s.cmd.buttons = IN_ATTACK;
  EXPECT_EQ(PM_CheckStuck(), 0);
  // The first free place of the search: 72 up, then x -8, y -8.
  EXPECT_FLOAT_EQ(s.origin[0], -8.0f);
  EXPECT_FLOAT_EQ(s.origin[1], -8.0f);
  EXPECT_FLOAT_EQ(s.origin[2], 108.0f);
}

TEST_F(PmStuckTest, PlayerNumberOutsideTheTablesLeavesThemAlone) {
  for (const int index : {32, 40, -1}) {
    std::memset(rgStuckLast, 0, sizeof(rgStuckLast));
    std::memset(rgStuckCheckTime, 0, sizeof(rgStuckCheckTime));
    world.stuck_touches.clear();
    world.PlaceStanding(0, 0, -0.1f);
    s.player_index = index;
    Multiplayer();
    EXPECT_EQ(PM_CheckStuck(), 1);
    EXPECT_EQ(PM_CheckStuck(), 1);  // no memory: no rate limit either
    EXPECT_EQ(world.stuck_touches.size(), 2u);
    for (const auto &row : rgStuckLast) EXPECT_EQ(row[0] | row[1], 0);
    for (const auto &row : rgStuckCheckTime) EXPECT_EQ(row[0] + row[1], 0.0f);

    s.is_multiplayer = 0;  // single play still nudges
    EXPECT_EQ(PM_CheckStuck(), 0);
    EXPECT_FLOAT_EQ(s.origin[2], 36.025f);
  }
}

TEST_F(PmStuckTest, BlockerOutsideTheEntityListIsNeverLookedUp) {
  // The list was one longer at an earlier command: the slot just past it
  // still holds a brush model, which would be nudged out of.
  world.AddEntity(false, true);
  const int past = world.AddEntity(false, true);
  s.physics_entity_count = past;
  for (const int blocker : {past, 700}) {
    SCOPED_TRACE(blocker);
    world.m_brushes.clear();
    world.stuck_touches.clear();
    world.clock += 1;  // past the last touch's interval
    world.AddBox(-4096, -4096, -64, 4096, 4096, 0, CONTENTS_SOLID, blocker);
    world.PlaceStanding(0, 0, -0.1f);
    s.cmd.buttons = IN_JUMP;
    EXPECT_EQ(PM_CheckStuck(), 1);  // neither the world nor a known entity: no nudge
    EXPECT_EQ(world.stuck_touches, std::vector<int>{blocker});
  }
}

TEST_F(PmStuckTest, CommandOfAStuckPlayerEndsAtOnce) {
  Multiplayer();
  s.velocity[0] = 100;
  s.velocity[2] = -100;
  world.Run(10, 400);
  EXPECT_FLOAT_EQ(s.origin[0], 0.0f);
  EXPECT_FLOAT_EQ(s.origin[2], 35.9f);
  EXPECT_EQ(s.velocity[0], 100.0f);
  EXPECT_EQ(s.velocity[2], -100.0f);
}
}  // namespace
