// The later crowbar's idle: one of three animations, drawn by the player's
// shared seed, each with a wait of its own.
#include "arsenal.h"

#include "player.h"
#include "util.h"

namespace {

enum { CROWBAR_IDLE1 = 0, CROWBAR_IDLE2 = 9, CROWBAR_IDLE3 = 10 };

constexpr float kLongIdle = 160.0f / 30;
constexpr float kShortIdle = 2.8f;

}  // namespace

void CCrowbar::WeaponIdle() {
  if (m_flTimeWeaponIdle >= UTIL_WeaponTimeBase()) return;
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  int anim;
  if (r > 0.9f) {
    anim = CROWBAR_IDLE2;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kLongIdle;
  } else if (r > 0.5f) {
    anim = CROWBAR_IDLE1;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kShortIdle;
  } else {
    anim = CROWBAR_IDLE3;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kLongIdle;
  }
  SendWeaponAnim(anim, 1, 0);
}
