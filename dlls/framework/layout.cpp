// The framework's records, widened by the entity base: the 64-bit offsets are
// fixed, the 32-bit build keeps the same members in the same order. The entity
// base itself is pinned beside its save table.
#include <cstddef>

#include "basemonster.h"
#include "world.h"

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
#endif
