// Gnawfield's weapon precache: the library registers 21 weapons, and its
// ammunition types in the order its precache meets them. It has no hornet gun
// ("weapon_hornetgun" names the chaingun, which "weapon_gf_chaingun"
// registers), and the egon is its flamethrower, on "gas".
#include "weapons.h"

namespace {

const PrecachedWeapon kGnawfieldWeapons[] = {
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
const char *const kGnawfieldModels[] = {"models/w_grenade.mdl"};

template <class T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}

}  // namespace

void W_Precache() {
  PrecacheWeaponRegistry({kGnawfieldWeapons, CountOf(kGnawfieldWeapons), kKellyImpactSounds,
                          CountOf(kKellyImpactSounds), kGnawfieldModels, CountOf(kGnawfieldModels)});
}
