/*
 * Clears the movement module's globals left over from an earlier test before Install and PM_Init
 * run, then sends single commands through PM_Move.
 */
#include "pm_test_world.h"

#include <cstring>

void PmTestWorld::Init() {
  pm_shared_initialized = 0;
  g_bTextureTypeInit = 0;
  g_iSkipStep = 0;
  g_onladder = 0;
  std::memset(rgStuckLast, 0, sizeof(rgStuckLast));
  std::memset(rgStuckCheckTime, 0, sizeof(rgStuckCheckTime));
  Install();
  PM_Init(&State());
}

void PmTestWorld::Run(int msec, float forward_move, float side_move, float up_move, int buttons, int server) {
  SetCommand(msec, forward_move, side_move, up_move, buttons);
  PM_Move(&State(), server);
}
