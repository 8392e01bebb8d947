// The boundary through which the engine hands its services to the library.
#include "extdll.h"

enginefuncs_t g_engfuncs;
globalvars_t *gpGlobals;
char g_fIsPellar3D;

extern "C" VT_EXPORT void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals) {
  std::memcpy(&g_engfuncs, engine, sizeof(enginefuncs_t));
  gpGlobals = globals;
}

// Records that the engine is Pellar 3D and declines to supply a physics interface.
extern "C" VT_EXPORT int Server_GetPhysicsInterface() {
  g_fIsPellar3D = 1;
  return 0;
}
