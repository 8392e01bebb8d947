// The monster's member layout: the 64-bit offsets are fixed, the 32-bit build
// keeps the same members in the same order.
#include <cstddef>

#include "basemonster.h"

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu && !defined(VT_FRAMEWORK) && !defined(VT_OLDER_BASE)
// Pins down where the monster's members sit. It holds only compile-time checks, so a change that
// shifts a listed member stops the build here instead of showing up at run time. The exact byte
// offsets apply only with 64-bit pointers and with neither VT_FRAMEWORK nor VT_OLDER_BASE defined;
// the order checks after that block apply to every build.
static_assert(sizeof(CBaseToggle) == 328);
static_assert(offsetof(CBaseMonster, m_afConditions) == 328);
static_assert(offsetof(CBaseMonster, m_hEnemy) == 336);
static_assert(offsetof(CBaseMonster, m_hTargetEnt) == 352);
static_assert(offsetof(CBaseMonster, m_hOldEnemy) == 368);
static_assert(offsetof(CBaseMonster, m_vecOldEnemy) == 432);
static_assert(offsetof(CBaseMonster, m_flFieldOfView) == 480);
static_assert(offsetof(CBaseMonster, m_Activity) == 492);
static_assert(offsetof(CBaseMonster, m_MonsterState) == 504);
static_assert(offsetof(CBaseMonster, m_iTaskStatus) == 512);
static_assert(offsetof(CBaseMonster, m_pSchedule) == 520);
static_assert(offsetof(CBaseMonster, m_iScheduleIndex) == 528);
// The route follows the 4-byte schedule index directly: 528 + 4 = 532. The 128 bytes from there to
// m_movementGoal at 660 are room for eight 16-byte waypoints.
static_assert(offsetof(CBaseMonster, m_Route) == 532 && sizeof(WayPoint) == 16);
static_assert(offsetof(CBaseMonster, m_movementGoal) == 660);
static_assert(offsetof(CBaseMonster, m_vecMoveGoal) == 672);
static_assert(offsetof(CBaseMonster, m_iAudibleList) == 688);
static_assert(offsetof(CBaseMonster, m_vecLastPosition) == 696);
static_assert(offsetof(CBaseMonster, m_vecEnemyLKP) == 720);
static_assert(offsetof(CBaseMonster, m_rgbTimeBasedDamage) == 748);
static_assert(offsetof(CBaseMonster, m_bloodColor) == 756);
static_assert(offsetof(CBaseMonster, m_iTriggerCondition) == 776);
static_assert(offsetof(CBaseMonster, m_iszTriggerTarget) == 780);
static_assert(offsetof(CBaseMonster, m_HackedGunPos) == 784);
static_assert(offsetof(CBaseMonster, m_scriptState) == 796);
static_assert(offsetof(CBaseMonster, m_pCine) == 800);
static_assert(offsetof(CBaseMonster, m_flLastYawTime) == 816);
static_assert(sizeof(CBaseMonster) == 824);
#endif

// Compares two offsets rather than fixed numbers, so it holds for either pointer size. The
// stringized names make the error say which pair is out of order.
#define VT_MONSTER_ORDERED(a, b) static_assert(offsetof(CBaseMonster, a) < offsetof(CBaseMonster, b), #a " before " #b)
VT_MONSTER_ORDERED(m_afConditions, m_hEnemy);
VT_MONSTER_ORDERED(m_iTaskStatus, m_pSchedule);
VT_MONSTER_ORDERED(m_pSchedule, m_iScheduleIndex);
VT_MONSTER_ORDERED(m_iScheduleIndex, m_Route);
VT_MONSTER_ORDERED(m_HackedGunPos, m_pCine);
VT_MONSTER_ORDERED(m_pCine, m_flLastYawTime);
// No padding may come between the base class and the monster's own members; in the 64-bit layout
// both sides are 328.
static_assert(offsetof(CBaseMonster, m_afConditions) == sizeof(CBaseToggle));
#undef VT_MONSTER_ORDERED
