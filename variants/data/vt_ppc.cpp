// vt_ppc: the base game's server for 32-bit big-endian PowerPC.
#include "game.h"
#include "library_data.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "28380b10", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "HEAD", 0, 0, nullptr};

extern const GameLibraryData g_LibraryData = {
    .name = "vt_ppc",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
};
