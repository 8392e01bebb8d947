#pragma once
// Start-up: the console variables the library registers and reads.

#include "extdll.h"
#include "skilldata.h"

// One variable the library registers, as data: later libraries insert their
// own into their copy of the list.
struct CvarDefinition {
  const char *name;
  const char *default_text;
  int flags;
};

enum { FCVAR_SERVER = 4, FCVAR_SPONLY_FLAG = 256 };

// The variables of the stock library, registered after the two build
// variables, in this order.
extern const CvarDefinition gStockCvars[];
extern const int gStockCvarCount;

// The build's identity, published as "sv_game_build_commit" and
// "sv_game_build_branch"; each library's data defines the two records.
extern cvar_t sv_game_build_commit;
extern cvar_t sv_game_build_branch;

// Engine variables the library reads (null when the engine has none).
extern cvar_t *g_psv_gravity;
extern cvar_t *g_psv_aim;
extern cvar_t *g_psv_allow_autoaim;
extern cvar_t *g_footsteps;
extern cvar_t *g_psv_developer;
extern cvar_t *g_enable_cheats;

// The variable `base` followed by the current skill level.
float GetSkillCvar(const char *base);
