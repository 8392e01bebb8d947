// sm_amd64: the stock game with the Sweetmaw changes.
#include "game.h"
#include "library_data.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "f026236-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "sweetmaw", 0, 0, nullptr};

extern const GameLibraryData g_LibraryData = {
    .name = "sm_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
};
