// Build identity of the zombie modification's client library, and the data
// its prediction of the weapons reads: the zombie modification's.
#include "zombie_weapons.h"

extern const char *const g_szBuildCommit = "5c2e9f1-dirty";
extern const char *const g_szBuildBranch = "ashgrove";

extern const GameLibraryData g_LibraryData = {
    .name = "glint_amd64",
    .cvars = nullptr,
    .cvar_count = 0,
    .weapons = kZombieWeaponWays,
};
