// The client's spectator movement: a free-roaming spectator jumps once to
// the place and view the spectator element asked for, then moves as the
// server moves it.
#include "cl_services.h"
#include "pm_movement.h"

int iJumpSpectator;

namespace {
constexpr int kFreeRoaming = 3;
}

void PM_SpectatorMove(void) {
  if (pmove->observer_mode == kFreeRoaming && iJumpSpectator) {
    for (int i = 0; i < 3; ++i) {
      pmove->origin[i] = vJumpOrigin[i];
      pmove->angles[i] = vJumpAngles[i];
      pmove->velocity[i] = 0;
    }
    iJumpSpectator = 0;
    return;
  }
  PM_SpectatorStockMove();
}
