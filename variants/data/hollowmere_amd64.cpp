// hollowmere_amd64: the derived framework without the zombie modification.
#include "game.h"
#include "library_data.h"
#include "weapons.h"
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

constexpr int kNone = -1;
constexpr int kUsedUp = ITEMFLAG_LIMITED | ITEMFLAG_USED_UP;
constexpr int kHornetFlags = ITEMFLAG_NO_AUTO_RELOAD | ITEMFLAG_NO_EMPTY_SWITCH;

// The base game's weapons as this library carries them, by stock weapon id:
// menu place, most carried, clip, flags and weight, without display names.
const WeaponRow kArsenalRows[] = {
    {},
    {0, 0, kNone, kNone, kNone, 0, 0, nullptr},                               // crowbar
    {1, 0, 200, kNone, 15, 0, 10, nullptr},                                   // 9 mm handgun
    {1, 1, 24, kNone, 6, 0, 15, nullptr},                                     // 357
    {2, 0, 200, 4, 30, 0, 15, nullptr},                                       // MP5
    {},
    {2, 2, 15, kNone, 5, 0, 10, nullptr},                                     // crossbow
    {2, 1, 90, kNone, 6, 0, 15, nullptr},                                     // shotgun
    {3, 0, 3, kNone, 1, ITEMFLAG_NO_SWITCH_TO, 70, nullptr},                  // rocket launcher
    {3, 1, 100, kNone, kNone, 0, 50, nullptr},                                // gauss
    {3, 2, 100, kNone, kNone, 0, 70, nullptr},                                // egon
    {3, 3, 10, kNone, kNone, kHornetFlags, 15, nullptr},                      // hornet gun
    {4, 0, 5, kNone, kNone, kUsedUp, 5, nullptr},                             // hand grenade
    {4, 2, 4, kNone, kNone, kUsedUp, -10, nullptr},                           // trip mine
    {4, 1, 3, kNone, kNone, kUsedUp | ITEMFLAG_SELECT_EMPTY, -10, nullptr},   // satchel
    {4, 3, 20, kNone, kNone, kUsedUp, 5, nullptr},                            // snark
};

// This library's ids by stock id: from the MP5 on, one higher (4 and 6 are
// not used).
const int kWeaponIds[] = {0, 1, 2, 3, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The base game's weapons and pick-ups in the order that fixes the
// ammunition ids: "buckshot" 1, "9mm" 2, "ARgrenades" 3, "357" 4,
// "uranium" 5, "rockets" 6, "bolts" 7, "Trip Mine" 8, "Satchel Charge" 9,
// "Hand Grenade" 10, "Snarks" 11, "Hornets" 12.
const PrecachedWeapon kPrecachedWeapons[] = {
    {"weapon_shotgun", true},     {"ammo_buckshot", false},  {"weapon_crowbar", true},  {"weapon_9mmhandgun", true},
    {"ammo_9mmclip", false},      {"ammo_9mmbox", false},    {"weapon_9mmAR", true},    {"ammo_9mmAR", false},
    {"ammo_ARgrenades", false},   {"weapon_357", true},      {"ammo_357", false},       {"weapon_gauss", true},
    {"ammo_gaussclip", false},    {"weapon_rpg", true},      {"ammo_rpgclip", false},   {"weapon_crossbow", true},
    {"ammo_crossbow", false},     {"weapon_egon", true},     {"weapon_tripmine", true}, {"weapon_satchel", true},
    {"weapon_handgrenade", true}, {"weapon_snark", true},    {"weapon_hornetgun", true},
};

// What the rifle, shotgun, hornet gun and hand grenade carry when found in
// the world and what a box of buckshot holds, in every game alike: the code
// line's are other.
const ItemAmount kItemAmounts[] = {
    {"weapon_9mmAR", 30}, {"weapon_shotgun", 6}, {"weapon_hornetgun", 10}, {"weapon_handgrenade", 1},
    {"ammo_buckshot", 6},
};

// What a deathmatch player spawns with where the map gives no equipment.
const char *const kLoadoutFirst[] = {"weapon_crowbar", "weapon_9mmhandgun"};

// The zombie modification's night vision, music and bump lights.
const char *const kUnregisteredMessages[] = {"NVG", "NVGActivate", "PlayMP3", "BumpLight"};

template <typename T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}

const DeathmatchLoadout kLoadout = {kLoadoutFirst, CountOf(kLoadoutFirst), 68, 200, nullptr, 0, 0, 100};

}  // namespace

// The cheat with everything gives only the base game's weapons. Its monster
// makers place their children by locus; its alien grunt steps on its own
// feet, its soldiers' clips hold 6 shells or 30 rounds, its ceiling turrets
// are pitched from their spawn on and its sentries rest as the map says;
// every volley of bullets lights its place; its tanks reach 4096 units
// unless the map says otherwise, report their state in their record and
// give the player his normal view back; its ambient sounds take their volume
// from a ratio. Its weapons: the crowbar's miss shown from the server, the
// rifle's event with its fire animation and shell and a late shot waiting
// 0.2 s, a rifle grenade that kicks the view, the revolver put away in half
// a second and the guns, the empty launcher and the empty snark nest with
// their holster animations.
extern const GameLibraryData g_LibraryData = {
    .name = "hollowmere_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
    .insertions = kInsertions,
    .insertion_count = 1,
    .game_description = "Wispworks",
    .cheat_items = gStockCheatItems,
    .cheat_item_count = kStockCheatItemCount,
    .arsenal_rows = kArsenalRows,
    .arsenal_row_count = CountOf(kArsenalRows),
    .weapon_ids = kWeaponIds,
    .weapon_id_count = CountOf(kWeaponIds),
    .precached_weapons = kPrecachedWeapons,
    .precached_weapon_count = CountOf(kPrecachedWeapons),
    .item_amounts = kItemAmounts,
    .item_amount_count = CountOf(kItemAmounts),
    .makers_place_by_locus = true,
    .agrunt_own_steps = true,
    .soldier_shotgun_clip = 6,
    .soldier_rifle_clip = 30,
    .ceiling_turret_pitched_at_spawn = true,
    .sentry_rest_from_map = true,
    .volley_light = {true, true, 0, 0},
    .deathmatch_loadout = &kLoadout,
    .unregistered_messages = kUnregisteredMessages,
    .unregistered_message_count = CountOf(kUnregisteredMessages),
    .tank_default_range = 4096,
    .tank_record_holds_state = true,
    .tank_release_resets_view = true,
    .ambient_volume_from_ratio = true,
    .weapons =
        {
            .crowbar_miss_from_server = true,
            .rifle_event_names_fire = true,
            .rifle_late_margin = 0,
            .rifle_late_wait = 0.2f,
            .rifle_grenade_kick = 10,
            .revolver_holster_time = 0.5f,
            .guns_holster_animated = true,
            .launcher_holsters_empty = true,
            .empty_nest_put_away = true,
        },
};

// The world precaches no sounds of its own beyond the framework's.
const char *const gWorldLibrarySounds[] = {nullptr};
const int gWorldLibrarySoundCount = 0;
