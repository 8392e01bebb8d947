// The studio model renderer's hand-over. Until the renderer is built here the
// library offers none, and the engine draws studio models itself.
#include "cl_services.h"

extern "C" int HUD_GetStudioModelInterface(int, r_studio_interface_s **, engine_studio_api_s *) { return 0; }
