// brenn_amd64: the Gnawfield library, on the older revision of the stock game.
#include "game.h"
#include "library_data.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "e57c82e-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "gnawfield", 0, 0, nullptr};

extern const GameLibraryData g_LibraryData = {
    "brenn_amd64", gStockCvars, gStockCvarCount, nullptr, 0, nullptr, 0, nullptr, 0, "Gnawfield"};
