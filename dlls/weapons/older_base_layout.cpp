// The older revision's layout (profiles gnawfield and quillary): the entity
// base ends after its four handlers, the weapon base ends with
// m_iDefaultAmmo, and the weapon state the code line keeps on every entity
// for prediction lies in the weapons that own it. Quillary keeps seven item
// slot lists in the player and the weapon box.
#include <cstddef>

#include "arsenal.h"
#include "egon.h"
#include "gauss.h"
#include "player.h"
#include "satchel.h"

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu && defined(VT_OLDER_BASE)
static_assert(offsetof(CBaseEntity, m_pfnBlocked) == 80);
static_assert(sizeof(CBaseEntity) == 96);
static_assert(offsetof(CBaseDelay, m_flDelay) == 96);
static_assert(offsetof(CBaseAnimating, m_flFrameRate) == 104);
static_assert(sizeof(CBaseAnimating) == 128);
static_assert(sizeof(CBasePlayerWeapon) - (offsetof(CBasePlayerWeapon, m_iDefaultAmmo) + sizeof(int)) <
              alignof(CBasePlayerWeapon));
static_assert(offsetof(CSatchel, m_chargeReady) >= sizeof(CBasePlayerWeapon) - alignof(CBasePlayerWeapon));
static_assert(offsetof(CGauss, m_fInAttack) >= sizeof(CBasePlayerWeapon) - alignof(CBasePlayerWeapon));
static_assert(offsetof(CEgon, m_fireState) >= sizeof(CBasePlayerWeapon) - alignof(CBasePlayerWeapon));
static_assert(offsetof(CHandGrenade, m_flStartThrow) >= sizeof(CBasePlayerWeapon) - alignof(CBasePlayerWeapon));
#endif

#ifdef VT_QUILLARY
static_assert(sizeof(CBasePlayer::m_rgpPlayerItems) / sizeof(CBasePlayerItem *) == 7);
static_assert(sizeof(CWeaponBox::m_rgpPlayerItems) / sizeof(CBasePlayerItem *) == 7);
#endif
