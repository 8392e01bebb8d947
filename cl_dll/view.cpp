// The view. Until the camera work is built here the engine's own view
// parameters stand as they come.
#include "cl_services.h"

float v_idlescale;

void V_Init() {}

extern "C" void V_CalcRefdef(ref_params_s *) {}
