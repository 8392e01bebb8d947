// brenn_amd64: the Gnawfield library, on the older revision of the stock game.
#include "game.h"
#include "library_data.h"
#include "weapons.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "e57c82e-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "gnawfield", 0, 0, nullptr};

namespace {
// The trails of the creatures' hornets, by hornet type.
const unsigned char kHornetTrails[2][3] = {{200, 100, 200}, {0, 255, 190}};
constexpr int kRedBlood = 247;
// The cheat with everything: no hornet gun, no second sniper rifle.
const char *const kCheatItems[] = {
    "item_suit",      "item_battery",      "weapon_crowbar",     "weapon_9mmhandgun", "ammo_9mmclip",
    "weapon_shotgun", "ammo_buckshot",     "weapon_9mmAR",       "ammo_9mmAR",        "ammo_ARgrenades",
    "weapon_handgrenade", "weapon_tripmine", "weapon_357",       "ammo_357",          "weapon_crossbow",
    "ammo_crossbow",  "weapon_egon",       "ammo_egonclip",      "weapon_gauss",      "ammo_gaussclip",
    "weapon_rpg",     "ammo_rpgclip",      "weapon_satchel",     "weapon_snark",      "weapon_gf_ap9",
    "ammo_gf_ap9",    "weapon_gf_chaingun", "weapon_gf_medkit",  "weapon_gf_shovel",  "weapon_gf_sniper",
    "ammo_gf_sniper", "weapon_gf_spanner", "weapon_gf_taurus",   "ammo_gf_taurus",
};
constexpr int kGnawfieldVehicleClass = 15;
// Track train sound sets for "sounds" 2 to 6.
const TrainSoundSet kTrainSets[] = {
    {"plats/ttrain_brake2.wav", "plats/ttrain_start2.wav", "plats/train_use2.wav"},
    {"plats/ttrain_brake3.wav", "plats/ttrain_start3.wav", "plats/train_use3.wav"},
    {"plats/ttrain_brake4.wav", "plats/ttrain_start4.wav", "plats/train_use4.wav"},
    {"plats/ttrain_brake6.wav", "plats/ttrain_start6.wav", "plats/train_use6.wav"},
    {"plats/ttrain_brake7.wav", "plats/ttrain_start7.wav", "plats/train_use7.wav"},
};
// What breakables may drop past the stock 21 ("spawnobject" 22 to 33).
const char *const kBreakableObjects[] = {
    "weapon_brenn1",    "ammo_gf_sniper",     "weapon_gf_spanner", "weapon_gf_ap9",  "ammo_gf_ap9",
    "weapon_gf_shovel", "weapon_gf_taurus",   "ammo_gf_taurus",    "weapon_gf_chaingun", "weapon_gf_medkit",
    "weapon_gf_sniper", "ammo_gf_sniper",
};
// The weapon precache registers 21 weapons, and the ammunition types in the
// order it meets them. No hornet gun ("weapon_hornetgun" names the chaingun,
// which "weapon_gf_chaingun" registers); the egon is the flamethrower, on
// "gas".
const PrecachedWeapon kPrecachedWeapons[] = {
    {"weapon_shotgun", true},     {"ammo_buckshot", false},   {"weapon_crowbar", true},
    {"weapon_9mmhandgun", true},  {"ammo_9mmclip", false},    {"weapon_9mmAR", true},
    {"ammo_9mmAR", false},        {"ammo_ARgrenades", false}, {"ammo_9mmbox", false},
    {"weapon_357", true},         {"ammo_357", false},        {"weapon_gauss", true},
    {"ammo_gaussclip", false},    {"weapon_rpg", true},       {"ammo_rpgclip", false},
    {"weapon_crossbow", true},    {"ammo_crossbow", false},   {"weapon_egon", true},
    {"ammo_egonclip", false},     {"weapon_tripmine", true},  {"weapon_satchel", true},
    {"weapon_handgrenade", true}, {"weapon_snark", true},     {"weapon_gf_ap9", true},
    {"ammo_gf_ap9", false},       {"weapon_gf_chaingun", true}, {"weapon_gf_medkit", true},
    {"weapon_gf_shovel", true},   {"weapon_brenn1", true},    {"weapon_gf_sniper", true},
    {"ammo_gf_sniper", false},    {"weapon_gf_spanner", true}, {"weapon_gf_taurus", true},
    {"ammo_gf_taurus", false},
};
// Bullets striking the alien slave's kind of flesh.
const char *const kKellyImpactSounds[] = {"kelly/bullet_kelly1.wav", "kelly/bullet_kelly2.wav"};
const char *const kWeaponModels[] = {"models/w_grenade.mdl"};
// Every client hears the giant's steps, grunts precached or not.
const char *const kClientSounds[] = {"garg/gar_step1.wav", "garg/gar_step2.wav"};

template <class T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}
}  // namespace

extern const GameLibraryData g_LibraryData = {
    .name = "brenn_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
    .game_description = "Gnawfield",
    .hornet_trails = kHornetTrails,
    .snark_blood = kRedBlood,
    .cheat_items = kCheatItems,
    .cheat_item_count = CountOf(kCheatItems),
    .vehicle_class = kGnawfieldVehicleClass,
    .train_sound_sets = kTrainSets,
    .train_sound_set_count = CountOf(kTrainSets),
    .breakable_extra_objects = kBreakableObjects,
    .breakable_extra_object_count = CountOf(kBreakableObjects),
    .client_sounds = kClientSounds,
    .client_sound_count = CountOf(kClientSounds),
    .precached_weapons = kPrecachedWeapons,
    .precached_weapon_count = CountOf(kPrecachedWeapons),
    .weapon_impact_sounds = kKellyImpactSounds,
    .weapon_impact_sound_count = CountOf(kKellyImpactSounds),
    .weapon_models = kWeaponModels,
    .weapon_model_count = CountOf(kWeaponModels),
};
