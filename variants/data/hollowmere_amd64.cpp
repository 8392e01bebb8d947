// hollowmere_amd64: the derived framework without the zombie modification.
#include "game.h"
#include "library_data.h"
#include "world.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "903f874-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "hollowmere", 0, 0, nullptr};

namespace {

// The framework's two variables, between the monsters' switch and the hop cap.
const CvarDefinition kAfterAllowMonsters[] = {
    {"wisp_impulsetarget", "0", FCVAR_SERVER},
    {"wisp_mwdebug", "0", FCVAR_SERVER},
};
const CvarInsertion kInsertions[] = {
    {"mp_allowmonsters", kAfterAllowMonsters, sizeof(kAfterAllowMonsters) / sizeof(kAfterAllowMonsters[0])},
};

}  // namespace

// The cheat with everything gives only the base game's weapons.
extern const GameLibraryData g_LibraryData = {
    "hollowmere_amd64", gStockCvars, gStockCvarCount, nullptr, 0, kInsertions, 1, nullptr, 0, "Wispworks",
    "VT Teamplay", nullptr, 0, nullptr, 0, nullptr, 0, "models/w_security.mdl", false, nullptr, 0,
    gStockCheatItems, kStockCheatItemCount};

// The world precaches no sounds of its own beyond the framework's.
const char *const gWorldLibrarySounds[] = {nullptr};
const int gWorldLibrarySoundCount = 0;
