// Quillary's magazines.
#include "quillary_weapons.h"

#include "player.h"
#include "util.h"

namespace {

// Throws a magazine model out of a weapon on reload: ThrowMagazine works out place and speed from
// the owner's view, and EjectClip adds the fixed life and passes it on.
constexpr int kMagazineLife = 149;  // 405 tenths, as the one-byte field carries it
constexpr int kMagazineBounce = TE_BOUNCE_SHELL;

}  // namespace

void EjectClip(const Vector &origin, const Vector &velocity, float rotation, int model, int soundType) {
  EjectThrownModel(origin, velocity, rotation, model, soundType, kMagazineLife);
}

const char *const kPistolMagazine = "models/w_9mmclip.mdl";
const char *const kRifleMagazine = "models/w_akclip.mdl";

void ThrowMagazine(CBasePlayerWeapon *weapon, const char *model) {
  entvars_t *owner = weapon->m_pPlayer->pev;
  UTIL_MakeVectors(owner->v_angle + owner->punchangle);
  // The three vectors are copied because gpGlobals is shared, and a later UTIL_MakeVectors call
  // overwrites them.
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  const Vector up = gpGlobals->up;
  const Vector origin = weapon->pev->origin + owner->view_ofs - up * 22 + forward * 10 + right * 2;
  const Vector velocity = Vector(owner->velocity) + right * RANDOM_FLOAT(-10, 10) + forward * 23;
  EjectClip(origin, velocity, weapon->pev->angles.y, g_engfuncs.model_index(model), kMagazineBounce);
}
