// The later revision of the crowbar and the hand grenade, which the
// libraries built on it link in place of the stock versions: the crowbar
// idles with animations of its own and refires on the plain clock after a
// hit; a thrown hand grenade keeps its release time, so the next idle draws
// another grenade or puts the weapon away.
#include "arsenal.h"

#include "player.h"
#include "util.h"

namespace {

enum { CROWBAR_IDLE1 = 0, CROWBAR_IDLE2 = 9, CROWBAR_IDLE3 = 10 };

constexpr float kRevisedHitRefire = 0.25f;
constexpr float kLongIdle = 160.0f / 30;
constexpr float kShortIdle = 2.8f;

float IdleDelay(CBasePlayer *player) { return UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15); }

}  // namespace

float CCrowbar::HitRefireTime() { return UTIL_WeaponTimeBase() + kRevisedHitRefire; }

void CCrowbar::AfterSwing() { m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + IdleDelay(m_pPlayer); }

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

void CHandGrenade::ClearThrowTimes() { m_flStartThrow = 0; }
