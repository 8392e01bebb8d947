// tidewane_amd64: the stock game with Tidewane's armour, freeze trigger, warp
// ball and creatures.
#include "game.h"
#include "library_data.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "cd04b61-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "tidewane", 0, 0, nullptr};

namespace {
const char *const kArmour[] = {"item_armorvest", "item_helmet"};
}  // namespace

extern const GameLibraryData g_LibraryData = {
    "tidewane_amd64", gStockCvars, gStockCvarCount, nullptr, 0, nullptr, 0, nullptr, 0, "Veltane", "VT Teamplay",
    nullptr, 0, kArmour, 2};
