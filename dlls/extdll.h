#pragma once
// What every file of the server game code includes: the engine records, the
// engine's function table as handed over at load time, and the globals.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game_api.h"
#include "vector.h"
#include "vt_export.h"

extern enginefuncs_t g_engfuncs;
extern globalvars_t *gpGlobals;

// Set when the engine asked for the physics interface (the engine is Pellar 3D).
extern char g_fIsPellar3D;
