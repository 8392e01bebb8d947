// The client's spectator movement: a pending jump to a chosen place.
#include "client_fixture.h"
#include "move_world.h"
#include "pm_movement.h"

namespace {

class SpectatorMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddFloor();
    world.Install();
    state().observer_mode = 3;
    state().frametime = 0.1f;
    state().velocity[0] = 200;
    previous = pmove;
    pmove = &state();
    vJumpOrigin = Vector(100, 200, 300);
    vJumpAngles = Vector(10, 20, 0);
    iJumpSpectator = 0;  // a level's start asks for a jump; these cases ask for their own
  }
  void TearDown() override {
    pmove = previous;
    iJumpSpectator = 0;
  }
  playermove_s &state() { return world.State(); }

  vt::host::MoveWorld world;
  playermove_s *previous = nullptr;
};

TEST_F(SpectatorMoveTest, PendingJumpIsTakenByOneFreeRoamingMove) {
  iJumpSpectator = 1;
  PM_SpectatorMove();
  EXPECT_EQ(Vector(state().origin), Vector(100, 200, 300));
  EXPECT_EQ(Vector(state().angles), Vector(10, 20, 0));
  EXPECT_EQ(Vector(state().velocity), Vector(0, 0, 0));
  EXPECT_EQ(iJumpSpectator, 0);

  // The next move starts from there and roams as the server's does.
  state().cmd.forward_move = 0;
  PM_SpectatorMove();
  EXPECT_EQ(Vector(state().origin), Vector(100, 200, 300));
}

TEST_F(SpectatorMoveTest, JumpWaitsWhileFollowingAPlayer) {
  iJumpSpectator = 1;
  state().observer_mode = 4;
  PM_SpectatorMove();
  EXPECT_EQ(iJumpSpectator, 1);
  EXPECT_NE(Vector(state().origin), Vector(100, 200, 300));
}

// Without a pending jump the client moves a spectator exactly as the server's
// movement code does, command after command, roaming or following.
TEST_F(SpectatorMoveTest, MovesAsTheServerDoesForTheSameCommands) {
  const struct {
    float forward, side, up;
  } commands[] = {{400, 0, 0}, {400, -200, 50}, {0, 0, 0}, {0, 300, 0}, {-100, 0, -20}, {0, 0, 0}};
  for (int mode : {3, 4}) {
    SCOPED_TRACE(mode);
    const Vector start(state().origin);
    playermove_s server = state();
    server.observer_mode = mode;
    state().observer_mode = mode;
    for (const auto &c : commands) {
      for (playermove_s *each : {&state(), &server}) {
        each->cmd.forward_move = c.forward;
        each->cmd.side_move = c.side;
        each->cmd.up_move = c.up;
        each->forward[0] = 1, each->forward[1] = 0, each->forward[2] = 0;
        each->right[0] = 0, each->right[1] = -1, each->right[2] = 0;
      }
      PM_SpectatorMove();
      pmove = &server;
      PM_SpectatorStockMove();
      pmove = &state();
      EXPECT_EQ(Vector(state().origin), Vector(server.origin));
      EXPECT_EQ(Vector(state().velocity), Vector(server.velocity));
    }
    if (mode == 3) {
      EXPECT_NE(Vector(state().origin), start) << "the commands moved the spectator";
    }
  }
}

}  // namespace
