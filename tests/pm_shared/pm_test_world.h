#pragma once
// The host's movement world with the movement module linked into the test:
// Init resets the module and runs PM_Init, Run runs one command through
// PM_Move.

#include "move_world.h"
#include "pm_movement.h"

using PmBrush = vt::host::WorldBox;
using PmSound = vt::host::PmSound;
using vt::host::kDuckedHalfHeight;
using vt::host::kStandingHalfHeight;

class PmTestWorld : public vt::host::MoveWorld {
 public:
  // Resets the movement module's globals and runs PM_Init on a fresh state.
  void Init();
  void Run(int msec, float forward_move = 0, float side_move = 0, float up_move = 0, int buttons = 0,
           int server = 1);
};
