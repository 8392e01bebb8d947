// kx_amd64: the zombie modification on the derived framework.
#include "game.h"
#include "library_data.h"
#include "world.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "0000000-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "kx", 0, 0, nullptr};

extern const GameLibraryData g_LibraryData = {"kx_amd64", gStockCvars, gStockCvarCount};

// The zombie modification's bullets whizz past.
const char *const gWorldLibrarySounds[] = {
    "fx/whizz_bullet1.wav",  "fx/whizz_bullet2.wav",  "fx/whizz_bullet3.wav",  "fx/whizz_bullet4.wav",
    "fx/whizz_bullet5.wav",  "fx/whizz_bullet6.wav",  "fx/whizz_bullet7.wav",  "fx/whizz_bullet8.wav",
    "fx/whizz_bullet9.wav",  "fx/whizz_bullet10.wav", "fx/whizz_bullet11.wav", "fx/whizz_bullet12.wav",
    "fx/whizz_bullet13.wav", "fx/whizz_bullet14.wav", "fx/whizz_bullet15.wav", "fx/whizz_bullet16.wav",
    "fx/whizz_bullet17.wav", "fx/whizz_bullet18.wav",
};
const int gWorldLibrarySoundCount = sizeof(gWorldLibrarySounds) / sizeof(gWorldLibrarySounds[0]);
