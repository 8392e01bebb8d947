// The framework's entity base: the keys every entity takes, activation,
// removal from its lists and family, the "BASE" record, states and use types.
#include <cstddef>
#include <cstdlib>

#include "game_entry.h"
#include "globalstate.h"
#include "movewith.h"
#include "nodes.h"
#include "profile_hooks.h"
#include "skilldata.h"
#include "util.h"
#include "world.h"

TYPEDESCRIPTION CBaseEntity::m_SaveData[] = {
    DEFINE_FIELD(CBaseEntity, m_pGoalEnt, ftClassPointer),
    DEFINE_FIELD(CBaseEntity, m_MoveWith, ftString),
    DEFINE_FIELD(CBaseEntity, m_pMoveWith, ftClassPointer),
    DEFINE_FIELD(CBaseEntity, m_pChildMoveWith, ftClassPointer),
    DEFINE_FIELD(CBaseEntity, m_pSiblingMoveWith, ftClassPointer),
    DEFINE_FIELD(CBaseEntity, m_iLFlags, ftInteger),
    DEFINE_FIELD(CBaseEntity, m_iStyle, ftInteger),
    DEFINE_FIELD(CBaseEntity, m_vecMoveWithOffset, ftVector),
    DEFINE_FIELD(CBaseEntity, m_vecRotWithOffset, ftVector),
    DEFINE_FIELD(CBaseEntity, m_activated, ftBoolean),
    DEFINE_FIELD(CBaseEntity, m_fNextThink, ftTime),
    DEFINE_FIELD(CBaseEntity, m_fPevNextThink, ftTime),
    DEFINE_FIELD(CBaseEntity, m_vecPostAssistVel, ftVector),
    DEFINE_FIELD(CBaseEntity, m_vecPostAssistAVel, ftVector),
    DEFINE_FIELD(CBaseEntity, m_pfnThink, ftFunction),
    DEFINE_FIELD(CBaseEntity, m_pfnTouch, ftFunction),
    DEFINE_FIELD(CBaseEntity, m_pfnUse, ftFunction),
    DEFINE_FIELD(CBaseEntity, m_pfnBlocked, ftFunction),
};
static_assert(ARRAYSIZE(CBaseEntity::m_SaveData) == 18);
const int CBaseEntity::m_SaveDataCount = ARRAYSIZE(m_SaveData);

// The added members sit between the search link and the handler pointers.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(CBaseEntity, pev) == 8);
static_assert(offsetof(CBaseEntity, m_pGoalEnt) == 16);
static_assert(offsetof(CBaseEntity, m_pLink) == 24);
static_assert(offsetof(CBaseEntity, m_pMoveWith) == 32);
static_assert(offsetof(CBaseEntity, m_MoveWith) == 40);
static_assert(offsetof(CBaseEntity, m_pChildMoveWith) == 48);
static_assert(offsetof(CBaseEntity, m_pSiblingMoveWith) == 56);
static_assert(offsetof(CBaseEntity, m_vecMoveWithOffset) == 64);
static_assert(offsetof(CBaseEntity, m_vecRotWithOffset) == 76);
static_assert(offsetof(CBaseEntity, m_pAssistNext) == 88);
static_assert(offsetof(CBaseEntity, m_vecPostAssistVel) == 96);
static_assert(offsetof(CBaseEntity, m_vecPostAssistAVel) == 108);
static_assert(offsetof(CBaseEntity, m_fNextThink) == 120);
static_assert(offsetof(CBaseEntity, m_fPevNextThink) == 124);
static_assert(offsetof(CBaseEntity, m_iLFlags) == 128);
static_assert(offsetof(CBaseEntity, m_iStyle) == 132);
static_assert(offsetof(CBaseEntity, m_vecSpawnDisplacement) == 136);
static_assert(offsetof(CBaseEntity, m_activated) == 148);
static_assert(offsetof(CBaseEntity, m_pfnThink) == 152 && sizeof(BASEPTR) == 16);
static_assert(offsetof(CBaseEntity, m_pfnBlocked) == 200);
static_assert(offsetof(CBaseEntity, ammo_9mm) == 216);
static_assert(offsetof(CBaseEntity, m_fireState) == 264);
static_assert(sizeof(CBaseEntity) == 272);
#endif

namespace {

struct NamedValue {
  int value;
  const char *text;
};

constexpr NamedValue kStateNames[] = {
    {STATE_OFF, "OFF"}, {STATE_TURN_ON, "TURN ON"}, {STATE_ON, "ON"},
    {STATE_TURN_OFF, "TURN OFF"}, {STATE_IN_USE, "IN USE"},
};
constexpr NamedValue kUseTypeNames[] = {
    {USE_OFF, "USE_OFF"}, {USE_ON, "USE_ON"}, {USE_TOGGLE, "USE_TOGGLE"},
    {USE_KILL, "USE_KILL"}, {USE_NOT, "USE_NOT"},
};

template <size_t N>
const char *TextOf(const NamedValue (&table)[N], int value, const char *unknown) {
  for (const NamedValue &entry : table)
    if (entry.value == value) return entry.text;
  return unknown;
}

// Unlinks `entity` from its parent's child list; false when it is not there.
bool UnlinkFromParent(CBaseEntity *entity) {
  CBaseEntity **link = &entity->m_pMoveWith->m_pChildMoveWith;
  while (*link && *link != entity) link = &(*link)->m_pSiblingMoveWith;
  if (!*link) return false;
  *link = entity->m_pSiblingMoveWith;
  return true;
}

// Children keep only their own motion relative to a parent that goes away.
void ReleaseChildren(CBaseEntity *parent) {
  CBaseEntity *child = parent->m_pChildMoveWith;
  while (child) {
    CBaseEntity *next = child->m_pSiblingMoveWith;
    UTIL_SetMoveWithVelocity(child, Vector(0, 0, 0), 100);
    UTIL_SetMoveWithAvelocity(child, Vector(0, 0, 0), 100);
    child->m_pMoveWith = nullptr;
    child->m_pSiblingMoveWith = nullptr;
    child = next;
  }
  parent->m_pChildMoveWith = nullptr;
}

}  // namespace

const char *GetStringForState(STATE state) { return TextOf(kStateNames, state, "STATE_UNKNOWN!?"); }

const char *GetStringForUseType(USE_TYPE type) { return TextOf(kUseTypeNames, type, "USE_UNKNOWN!?"); }

void CBaseEntity::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "movewith")) {
    m_MoveWith = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "skill")) {
    m_iLFlags = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "style")) {
    m_iStyle = UTIL_TextToInt(kvd->szValue);
  } else {
    kvd->fHandled = 0;
    return;
  }
  kvd->fHandled = 1;
}

int CBaseEntity::ObjectCaps() {
  if (m_pMoveWith) return m_pMoveWith->ObjectCaps() & FCAP_ACROSS_TRANSITION;
  return FCAP_ACROSS_TRANSITION;
}

void CBaseEntity::Activate() {
  // The lists are not saved: a restored entity joins them again. Its family
  // is, but a level change may carry it without the sibling before it in
  // its parent's children, so that its parent no longer lists it (and would
  // not let it go when it is removed): it joins them again too.
  if (m_pMoveWith) JoinParentsChildren(this);
  if (m_iLFlags & (LF_ASSIST | LF_IN_DESIRED)) UTIL_AddToAssistList(this);
  if (m_iLFlags & LF_ALIAS_PENDING) UTIL_AddToAliasList(this);
  if (m_activated) return;
  m_activated = 1;
  InitMoveWith();
  PostSpawn();
}

int CBaseEntity::ShouldToggle(USE_TYPE type) {
  if (type == USE_VALUE || type == USE_TOGGLE) return 1;
  switch (GetState()) {
    case STATE_OFF:
    case STATE_TURN_OFF:
      return type != USE_OFF;
    case STATE_ON:
    case STATE_TURN_ON:
      return type != USE_ON;
    default:
      return 1;
  }
}

CBaseEntity *CBaseEntity::GetNextTarget() {
  if (FStringNull(pev->target)) return nullptr;
  return UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
}

void CBaseEntity::UpdateOnRemove() {
  if (!g_pWorld) {
    ALERT(at_console, "UpdateOnRemove has no AssistList!\n");
    return;
  }
  ForgetLinks(this);
  if (!FStringNull(pev->globalname)) gGlobalState.EntitySetState(pev->globalname, GLOBAL_DEAD);
}

// Takes the entity out of every list of the game's that names it: the assist
// list, its parent's children, its own children, the node graph's links and
// the goals that point at it.
void ForgetLinks(CBaseEntity *entity) {
  if (!g_pWorld) return;
  UTIL_RemoveFromAssistList(entity);
  if (entity->m_pMoveWith) {
    UnlinkFromParent(entity);
    entity->m_pMoveWith = nullptr;
    entity->m_pSiblingMoveWith = nullptr;
  }
  ReleaseChildren(entity);
  if (entity->pev->flags & FL_GRAPHED) WorldGraph.ClearLinkEntity(entity->pev);
  UTIL_ForgetGoal(entity);
}

void CBaseEntity::MakeDormant() {
  pev->flags |= FL_DORMANT;
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->effects |= EF_NODRAW;
  DontThink();
  UTIL_SetOrigin(this, pev->origin);
}

bool RefusedBySkill(const CBaseEntity *entity) {
  static constexpr int kSkipBits[] = {LF_SKIP_EASY, LF_SKIP_MEDIUM, LF_SKIP_HARD};
  if (g_iSkillLevel < 1 || g_iSkillLevel > 3) return false;
  return (entity->m_iLFlags & kSkipBits[g_iSkillLevel - 1]) != 0;
}

int g_startSuit = 0;
int g_allowGJump = 0;

