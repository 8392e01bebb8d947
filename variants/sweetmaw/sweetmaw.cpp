// The Sweetmaw modification's tuning: a pistol of 15 rounds that lies in the
// world with two clips, fewer hand grenades and snarks, and the battery's
// pick-up sound.
#include "arsenal.h"
#include "glock.h"
#include "items.h"
#include "squeak.h"

const WeaponLoad &CGlock::Load() {
  static const WeaponLoad kLoad = {15, 250, 30};
  return kLoad;
}

const WeaponLoad &CHandGrenade::Load() {
  static const WeaponLoad kLoad = {WEAPON_NOCLIP, 6, 2};
  return kLoad;
}

const WeaponLoad &CSqueak::Load() {
  static const WeaponLoad kLoad = {WEAPON_NOCLIP, 12, 3};
  return kLoad;
}

const char *BatteryPickupSound() { return "items/smallmedkit1.wav"; }
