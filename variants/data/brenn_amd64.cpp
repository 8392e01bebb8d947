// brenn_amd64: the Gnawfield library, on the older revision of the stock game.
#include "game.h"
#include "library_data.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "e57c82e-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "gnawfield", 0, 0, nullptr};

namespace {
// The trails of the creatures' hornets, by hornet type.
const unsigned char kHornetTrails[2][3] = {{200, 100, 200}, {0, 255, 190}};
constexpr int kRedBlood = 247;
}  // namespace

extern const GameLibraryData g_LibraryData = {
    "brenn_amd64", gStockCvars, gStockCvarCount, nullptr, 0, nullptr, 0, nullptr, 0, "Gnawfield", "VT Teamplay",
    nullptr,       0,           nullptr,         0,       nullptr,       0,
    "models/w_security.mdl",    false,           kHornetTrails, kRedBlood};
