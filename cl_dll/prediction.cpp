// Client weapon prediction. Until it is built here a predicted command leaves
// the predicted state as the engine filled it.
#include "cl_services.h"

extern "C" void HUD_PostRunCmd(local_state_s *, local_state_s *, usercmd_s *, int, double, unsigned int) {}
