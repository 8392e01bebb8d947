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

}  // namespace
