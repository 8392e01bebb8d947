#pragma once
// The zombie modification's weapons, as its server plays them and its client
// predicts them: explosions that shake the screens near them, a tumbling
// grenade that carries a light, a crossbow that fires every 2 s with bolts
// that stay where they touch, a rifle that reloads its clip of 60 in 3 s, and
// a trip-mine beam of the server's colours that is saved with the game.
#include "library_data.h"

constexpr WeaponWays kZombieWeaponWays = {
    .explosions_shake_screens = true,
    .tumbling_grenade_light = true,
    .crossbow_cycle = 2,
    .bolt_back_off = 0,
    .rifle_reload_time = 3,
    .mine_beam_saved = true,
    .mine_beam_server_colour = true,
};
