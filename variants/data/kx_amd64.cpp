// kx_amd64: the zombie modification on the derived framework.
#include "game.h"
#include "library_data.h"
#include "world.h"
#include "zombie_weapons.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "5c2e9f1-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "ashgrove", 0, 0, nullptr};

namespace {

#define VT_SKILL3(base) {base "1", "0", 0}, {base "2", "0", 0}, {base "3", "0", 0}

const CvarDefinition kLeading[] = {
    {"dev_light", "0", 0},       {"mp_tripmine", "64", 4},        {"mp_minecolorred", "0", 4},
    {"mp_minecolorgreen", "214", 4}, {"mp_minecolorblue", "198", 4},
};
const CvarDefinition kAfterAllowMonsters[] = {
    {"mp_allowblood", "0", 4}, {"wisp_impulsetarget", "0", 4}, {"wisp_mwdebug", "0", 4},
    {"mp3player", "1", 4},     {"mp3volume", "1", 4},
};
const CvarDefinition kApache[] = {VT_SKILL3("sk_apache_blackop_health"), VT_SKILL3("sk_zazezu_suit_health")};
const CvarDefinition kZazezu[] = {VT_SKILL3("sk_kate_health"), VT_SKILL3("sk_barniel_health")};
const CvarDefinition kGrunt[] = {VT_SKILL3("sk_hgrunt_blackop_health"), VT_SKILL3("sk_hgrunt_blackop_kick"),
                                 VT_SKILL3("sk_hgrunt_blackop_pellets"), VT_SKILL3("sk_hgrunt_blackop_gspeed")};
const CvarDefinition kScientist[] = {VT_SKILL3("sk_scientist_suit_health")};
const CvarDefinition kZombies[] = {
    VT_SKILL3("sk_zombie_zazezu_health"), VT_SKILL3("sk_zombie_zazezu_dmg_one_slash"),
    VT_SKILL3("sk_zombie_zazezu_dmg_both_slash"), VT_SKILL3("sk_zombie_gus_health"),
    VT_SKILL3("sk_zombie_gus_dmg_one_slash"), VT_SKILL3("sk_zombie_gus_dmg_both_slash"),
    VT_SKILL3("sk_zombie_soldier_health"), VT_SKILL3("sk_zombie_soldier_dmg_one_slash"),
    VT_SKILL3("sk_zombie_soldier_dmg_both_slash"),
};
const CvarDefinition kCrowbar[] = {VT_SKILL3("sk_plr_shock"), VT_SKILL3("sk_plr_shockm"), VT_SKILL3("sk_plr_swort")};
const CvarDefinition kPistol[] = {VT_SKILL3("sk_plr_eagel_bullet")};
const CvarDefinition kRifle[] = {VT_SKILL3("sk_plr_minigun_bullet")};
const CvarDefinition kRifleGrenade[] = {VT_SKILL3("sk_plr_9mm41a_bullet"), VT_SKILL3("sk_plr_9mm41a_grenade")};
const CvarDefinition kBuckshot[] = {VT_SKILL3("sk_50cal_bullet")};

#undef VT_SKILL3

#define VT_INSERT(after, list) {after, list, static_cast<int>(sizeof(list) / sizeof(list[0]))}
const CvarInsertion kInsertions[] = {
    VT_INSERT("mp_allowmonsters", kAfterAllowMonsters), VT_INSERT("sk_apache_health3", kApache),
    VT_INSERT("sk_zazezu_health3", kZazezu),            VT_INSERT("sk_hgrunt_gspeed3", kGrunt),
    VT_INSERT("sk_scientist_health3", kScientist),      VT_INSERT("sk_zombie_dmg_both_slash3", kZombies),
    VT_INSERT("sk_plr_crowbar3", kCrowbar),             VT_INSERT("sk_plr_9mm_bullet3", kPistol),
    VT_INSERT("sk_plr_9mmAR_bullet3", kRifle),          VT_INSERT("sk_plr_9mmAR_grenade3", kRifleGrenade),
    VT_INSERT("sk_plr_buckshot3", kBuckshot),
};
#undef VT_INSERT

const CvarDefault kDefaults[] = {
    {"allow_spectators", "1"}, {"decalfrequency", "100"}, {"mp_allowmonsters", "1"}, {"mp_defaultteam", "1"},
    {"mp_falldamage", "1"},    {"mp_flashlight", "1"},    {"mp_fraglimit", "30"},     {"mp_fragsleft", "30"},
    {"mp_teamlist", "Blue;Red"}, {"mp_timeleft", "20"},  {"mp_timelimit", "20"},
};

// What a deathmatch player spawns with where the map gives no equipment; the
// suit holds twice the armour, the buster's too.
const char *const kLoadoutFirst[] = {"weapon_crowbar", "weapon_swort", "weapon_9mmhandgun"};
const char *const kLoadoutThen[] = {"weapon_9mm41a", "weapon_autoshotgun", "weapon_minigun", "weapon_eagel",
                                    "weapon_uzi",    "weapon_shockrifle",  "weapon_ak47"};

// What its cheat with everything hands out, in this order: its own weapons
// among the stock ones.
const char *const kCheatItems[] = {
    "item_suit",          "item_battery",    "weapon_crowbar", "weapon_swort",    "weapon_9mmhandgun",
    "weapon_eagel",       "ammo_9mmclip",    "ammo_eagelclip", "weapon_autoshotgun", "weapon_shotgun",
    "ammo_buckshot",      "weapon_9mmAR",    "weapon_minigun", "ammo_minigun",    "weapon_9mm41a",
    "ammo_9mmAR",         "ammo_minigun",    "ammo_ARgrenades", "weapon_handgrenade", "weapon_tripmine",
    "weapon_357",         "ammo_357",        "weapon_crossbow", "ammo_crossbow",  "weapon_egon",
    "weapon_gauss",       "ammo_gaussclip",  "weapon_rpg",     "ammo_rpgclip",    "weapon_satchel",
    "weapon_snark",       "weapon_hornetgun", "weapon_uzi",    "weapon_shockrifle", "weapon_ak47",
};

template <class T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}

const DeathmatchLoadout kLoadout = {kLoadoutFirst, CountOf(kLoadoutFirst), 100, 250,
                                    kLoadoutThen,  CountOf(kLoadoutThen),  50,  200};

}  // namespace

// Its creatures' kills score and their attacks light up; its volleys of
// bullets light their place for half a second, the players' not; its player
// spawns with 120 health, sees red at his death, keeps his death camera where
// he fell, sees the name of the player he aims at and bleeds only with
// "mp_allowblood"; its suit holds 200; its levels change in deathmatch games
// too; its world reads the gauss jump key; its launcher idles 3 s after a
// fidget, as Sweetmaw's does.
extern const GameLibraryData g_LibraryData = {
    .name = "kx_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
    .leading_cvars = kLeading,
    .leading_cvar_count = CountOf(kLeading),
    .insertions = kInsertions,
    .insertion_count = CountOf(kInsertions),
    .defaults = kDefaults,
    .default_count = CountOf(kDefaults),
    .game_description = "Ashgrove Dynamic Lighting Editon Beta 4",
    .teamplay_description = "KX Teamplay",
    .cheat_items = kCheatItems,
    .cheat_item_count = CountOf(kCheatItems),
    .creature_kills_score = true,
    .creature_muzzle_lights = true,
    .agrunt_sounds_hornets = false,
    .volley_light = {true, false, 0.5f, 320},
    .player_spawn_health = 120,
    .death_fade = true,
    .death_cam_stays_at_body = true,
    .names_under_crosshair = true,
    .player_blood_needs_allowblood = true,
    .full_armour = 200,
    .deathmatch_loadout = &kLoadout,
    .deathmatch_level_changes = true,
    .gauss_jump_world_key = true,
    .launcher_fidget_idle = 3,
    .weapons = kZombieWeaponWays,
};

// The zombie modification's bullets whizz past.
const char *const gWorldLibrarySounds[] = {
    "fx/whizz_bullet1.wav",  "fx/whizz_bullet2.wav",  "fx/whizz_bullet3.wav",  "fx/whizz_bullet4.wav",
    "fx/whizz_bullet5.wav",  "fx/whizz_bullet6.wav",  "fx/whizz_bullet7.wav",  "fx/whizz_bullet8.wav",
    "fx/whizz_bullet9.wav",  "fx/whizz_bullet10.wav", "fx/whizz_bullet11.wav", "fx/whizz_bullet12.wav",
    "fx/whizz_bullet13.wav", "fx/whizz_bullet14.wav", "fx/whizz_bullet15.wav", "fx/whizz_bullet16.wav",
    "fx/whizz_bullet17.wav", "fx/whizz_bullet18.wav",
};
const int gWorldLibrarySoundCount = sizeof(gWorldLibrarySounds) / sizeof(gWorldLibrarySounds[0]);
