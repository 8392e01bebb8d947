// sm_amd64: the stock game with the Sweetmaw changes.
#include "game.h"
#include "library_data.h"
#include "weapons.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "f026236-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "sweetmaw", 0, 0, nullptr};

namespace {

// A pistol of 15 rounds that lies in the world with two clips, and fewer hand
// grenades and snarks.
const WeaponLoad kPistolLoad = {15, 250, 30};
const WeaponLoad kHandGrenadeLoad = {WEAPON_NOCLIP, 6, 2};
const WeaponLoad kSnarkLoad = {WEAPON_NOCLIP, 12, 3};

}  // namespace

// Its launcher idles 3 s after a fidget, its battery sounds as a small medical
// kit, and its trip mine's beam is saved with the game.
extern const GameLibraryData g_LibraryData = {
    .name = "sm_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
    .pistol_load = &kPistolLoad,
    .hand_grenade_load = &kHandGrenadeLoad,
    .snark_load = &kSnarkLoad,
    .launcher_fidget_idle = 3,
    .battery_pickup_sound = "items/smallmedkit1.wav",
    .weapons = {.mine_beam_saved = true},
};
