// ds_amd64: the stock game of the Dossel modification.
#include "game.h"
#include "library_data.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "cf1217f-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "dossel", 0, 0, nullptr};

extern const GameLibraryData g_LibraryData = {
    .name = "ds_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
};
