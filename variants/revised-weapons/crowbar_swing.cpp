// The later crowbar's swing: it refires on the plain clock after a hit, and
// every swing puts its idle off.
#include "arsenal.h"

#include "player.h"
#include "util.h"

namespace {

constexpr float kRevisedHitRefire = 0.25f;

}  // namespace

float CCrowbar::HitRefireTime() { return UTIL_WeaponTimeBase() + kRevisedHitRefire; }

void CCrowbar::AfterSwing() {
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}
