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
    .name = "tidewane_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
    .armour_items = kArmour,
    .armour_item_count = 2,
};
