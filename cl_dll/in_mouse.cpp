// Mouse and analog input. Until it is built here there is no mouse or analog
// device: nothing is gathered and commands carry only the keys' movement.
#include "cl_services.h"

cvar_t *in_joystick;

void IN_Init() {}
void IN_Shutdown() {}
void IN_Commands() {}
void IN_Move(float, usercmd_s *) {}

extern "C" void IN_ActivateMouse() {}
extern "C" void IN_DeactivateMouse() {}
extern "C" void IN_MouseEvent(int) {}
extern "C" void IN_Accumulate() {}
extern "C" void IN_ClearStates() {}
extern "C" void IN_ClientMoveEvent(float, float) {}
extern "C" void IN_ClientLookEvent(float, float, float) {}
