// pelk_amd64: the Quillary library, on the older revision of the stock game.
#include "game.h"
#include "library_data.h"
#include "weapons.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "0280b25-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "quillary", 0, 0, nullptr};

namespace {

// How Quillary describes the stock weapons (the class name is each weapon's
// own): the pistol, AK47 and shotgun join the crowbar in the first slot, the
// AK47 fires "akmm", the revolver is id 16 and the launcher is never switched
// to on pick-up.
const ItemInfo kItemInfos[] = {
    // slot, position, primary ammunition and maximum, secondary, class, clip, id, flags, weight
    {0, 3, nullptr, -1, nullptr, -1, nullptr, WEAPON_NOCLIP, 1, 0, 5},
    {0, 4, "9mm", 50, nullptr, -1, nullptr, 17, 2, 0, 10},
    {0, 5, "akmm", 150, "ARgrenades", 10, nullptr, 40, 4, 0, 15},
    {2, 2, "bolts", 50, nullptr, -1, nullptr, 5, 6, 0, 10},
    {0, 6, "buckshot", 125, nullptr, -1, nullptr, 2, 7, 0, 15},
    {3, 0, "rockets", 5, nullptr, -1, nullptr, 1, 8, ITEMFLAG_NO_SWITCH_TO, 20},
    {3, 1, "uranium", 100, nullptr, -1, nullptr, WEAPON_NOCLIP, 9, 0, 20},
    {3, 2, "uranium", 100, nullptr, -1, nullptr, WEAPON_NOCLIP, 10, 0, 20},
    {3, 3, "Hornets", 8, nullptr, -1, nullptr, WEAPON_NOCLIP, 11, ITEMFLAG_NO_AUTO_RELOAD | ITEMFLAG_NO_EMPTY_SWITCH, 15},
    {4, 0, "Hand Grenade", 10, nullptr, -1, nullptr, WEAPON_NOCLIP, 12, ITEMFLAG_LIMITED | ITEMFLAG_USED_UP, 5},
    {4, 2, "Trip Mine", 5, nullptr, -1, nullptr, WEAPON_NOCLIP, 13, ITEMFLAG_LIMITED | ITEMFLAG_USED_UP, -10},
    {4, 1, "Satchel Charge", 5, nullptr, -1, nullptr, WEAPON_NOCLIP, 14,
     ITEMFLAG_SELECT_EMPTY | ITEMFLAG_LIMITED | ITEMFLAG_USED_UP, -10},
    {4, 3, "Snarks", 15, nullptr, -1, nullptr, WEAPON_NOCLIP, 15, ITEMFLAG_LIMITED | ITEMFLAG_USED_UP, 5},
    {1, 1, "357", 36, nullptr, -1, nullptr, 6, 16, 0, 15},
};

// The weapon precache's order, which fixes the ammunition types' indexes,
// and the model it adds after everything.
const PrecachedWeapon kPrecachedWeapons[] = {
    {"weapon_shotgun", true},     {"ammo_buckshot", false},      {"weapon_holster", true},
    {"weapon_torch", true},       {"weapon_crowbar", true},      {"weapon_9mmhandgun", true},
    {"ammo_9mmclip", false},      {"weapon_9mmAR", true},        {"ammo_9mmAR", false},
    {"ammo_ARgrenades", false},   {"ammo_9mmbox", false},        {"weapon_357", true},
    {"ammo_357", false},          {"weapon_gauss", true},        {"ammo_gaussclip", false},
    {"weapon_sillyrocket", true}, {"ammo_rpgclip", false},       {"weapon_crossbow", true},
    {"ammo_crossbow", false},     {"weapon_egon", true},         {"weapon_tripmine", true},
    {"weapon_satchel", true},     {"weapon_handgrenade", true},  {"weapon_snark", true},
    {"weapon_hornetgun", true},
};
const char *const kWeaponModels[] = {"models/w_grenade.mdl"};

}  // namespace

extern const GameLibraryData g_LibraryData = {
    .name = "pelk_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
    .item_infos = kItemInfos,
    .item_info_count = sizeof(kItemInfos) / sizeof(kItemInfos[0]),
    .security_item_model = "models/w_keys.mdl",
    .silent_suit = true,
    .precached_weapons = kPrecachedWeapons,
    .precached_weapon_count = sizeof(kPrecachedWeapons) / sizeof(kPrecachedWeapons[0]),
    .weapon_models = kWeaponModels,
    .weapon_model_count = 1,
};
