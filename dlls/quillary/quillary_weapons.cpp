// Quillary's magazines and the pistol's own holster.
#include "quillary_weapons.h"

#include "glock.h"
#include "player.h"
#include "util.h"

namespace {

constexpr int kMagazineLife = 149;  // 405 tenths, as the one-byte field carries it
constexpr int kMagazineBounce = TE_BOUNCE_SHELL;
enum { GLOCK_HOLSTER = 8 };

}  // namespace

void EjectClip(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType) {
  EjectThrownModel(origin, velocity, rotation, model, soundType, kMagazineLife);
}

void ThrowMagazine(CBasePlayerWeapon *weapon, int model) {
  entvars_t *owner = weapon->m_pPlayer->pev;
  UTIL_MakeVectors(owner->v_angle + owner->punchangle);
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  const Vector up = gpGlobals->up;
  const Vector origin = weapon->pev->origin + owner->view_ofs - up * 22 + forward * 10 + right * 2;
  const Vector velocity = Vector(owner->velocity) + right * RANDOM_FLOAT(-10, 10) + forward * 23;
  EjectClip(origin, velocity, weapon->pev->angles.y, model, kMagazineBounce);
}

// Putting the pistol away ends a reload unfilled.
void CGlock::Holster(int) {
  m_fReloading = 0;
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(GLOCK_HOLSTER, 1, 0);
}
