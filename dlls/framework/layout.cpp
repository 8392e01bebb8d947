// The framework's records, widened by the entity base: the 64-bit offsets are
// fixed, the 32-bit build keeps the same members in the same order. The entity
// base itself is pinned beside its save table.
#include <cstddef>
#include <type_traits>

#include "basemonster.h"
#include "generic.h"
#include "talkmonster.h"
#include "weapons.h"
#include "world.h"

// Hollowmere's layout: the item record without a display name, the master as
// the item base's first own field, ammunition pick-ups on the item base and
// the generic monster a talker. The zombie modification's keeps the stock
// classes there.
#ifdef VT_HOLLOWMERE
static_assert(std::is_base_of_v<CBasePlayerItem, CBasePlayerAmmo>);
static_assert(std::is_base_of_v<CTalkMonster, CGenericMonster>);
#else
static_assert(!std::is_base_of_v<CBasePlayerItem, CBasePlayerAmmo>);
static_assert(!std::is_base_of_v<CTalkMonster, CGenericMonster>);
#endif

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(CBaseDelay, m_flDelay) == 268);
static_assert(offsetof(CBaseDelay, m_iszKillTarget) == 272);
static_assert(offsetof(CBaseDelay, m_hActivator) == 280);
static_assert(sizeof(CBaseDelay) == 296);
static_assert(offsetof(CBaseAnimating, m_flFrameRate) == 296);
static_assert(offsetof(CBaseAnimating, m_fSequenceLoops) == 312);
static_assert(sizeof(CBaseAnimating) == 320);
static_assert(offsetof(CBaseToggle, m_toggle_state) == 316);
static_assert(offsetof(CBaseToggle, m_vecPosition1) == 344);
static_assert(offsetof(CBaseToggle, m_flHeight) == 396);
static_assert(offsetof(CBaseToggle, m_hActivator) == offsetof(CBaseDelay, m_hActivator));  // one activator
static_assert(offsetof(CBaseToggle, m_pfnCallWhenMoveDone) == 400);
static_assert(offsetof(CBaseToggle, m_vecFinalDest) == 416);
static_assert(offsetof(CBaseToggle, m_vecFinalAngle) == 428);
static_assert(offsetof(CBaseToggle, m_bitsDamageInflict) == 440);
static_assert(offsetof(CBaseToggle, m_sMaster) == 444);
static_assert(offsetof(CBaseToggle, m_flLinearMoveSpeed) == 448);
static_assert(offsetof(CBaseToggle, m_flAngularMoveSpeed) == 452);
static_assert(sizeof(CBaseToggle) == 456);
static_assert(offsetof(CBaseMonster, m_afConditions) == 456);
static_assert(offsetof(CBaseMonster, m_iClass) == 948);
static_assert(sizeof(CBaseMonster) == 960);
static_assert(offsetof(CWorld, m_pAliasHead) == 272);
#ifdef VT_HOLLOWMERE
static_assert(sizeof(ItemInfo) == 64);
static_assert(offsetof(CBasePlayerItem, m_sMaster) == 316);  // in the animating base's tail
static_assert(offsetof(CBasePlayerItem, m_pPlayer) == 320);
#else
static_assert(sizeof(ItemInfo) == 72);
static_assert(offsetof(CBasePlayerItem, m_pPlayer) == sizeof(CBaseAnimating));
#endif
#endif
