// pelk_amd64: the Quillary library, on the older revision of the stock game.
#include "game.h"
#include "library_data.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "0280b25-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "quillary", 0, 0, nullptr};

extern const GameLibraryData g_LibraryData = {"pelk_amd64", gStockCvars, gStockCvarCount};
