// Firing targets by name, delayed firing and kill targets, and the point
// entities that only mark a place.
#include <cmath>
#include <cstdlib>

#include "util.h"

// --- point entities ----------------------------------------------------------

// A deathmatch start that a master may switch off.
class CBaseDMStart : public CPointEntity {
 public:
  void KeyValue(KeyValueData *kvd) override {
    if (FStrEq(kvd->szKeyName, "master")) {
      pev->netname = ALLOC_STRING(kvd->szValue);
      kvd->fHandled = 1;
    } else {
      CPointEntity::KeyValue(kvd);
    }
  }
#ifdef VT_FRAMEWORK
  STATE GetState(CBaseEntity *activator) override {
    return UTIL_IsMasterTriggered(pev->netname, activator) ? STATE_ON : STATE_OFF;
  }
#else
  int IsTriggered(CBaseEntity *activator) override { return UTIL_IsMasterTriggered(pev->netname, activator); }
#endif
};

LINK_ENTITY_TO_CLASS(info_null, CNullEntity)
LINK_ENTITY_TO_CLASS(info_player_start, CPointEntity)
LINK_ENTITY_TO_CLASS(info_landmark, CPointEntity)
LINK_ENTITY_TO_CLASS(info_player_deathmatch, CBaseDMStart)

// --- firing by name ---------------------------------------------------------------

namespace {
int g_firingDepth = 0;
int g_firingSteps = 0;         // taken within the current outermost firing
bool g_firingAlerted = false;  // within the current outermost firing
int g_immediateFirings = 0;  // in the current frame
float g_immediateTime = -1;  // the time they were counted at
bool g_immediateAlerted = false;

const char *NameOf(const CBaseEntity *entity) { return entity ? STRING(entity->pev->targetname) : ""; }
const char *ClassOf(const CBaseEntity *entity) { return entity ? STRING(entity->pev->classname) : "(none)"; }
}  // namespace

CFiringGuard::CFiringGuard(const CBaseEntity *entity, const char *what) {
  const bool tooDeep = g_firingDepth >= kMaxDepth;
  const bool tooMany = g_firingSteps >= kMaxSteps;
  refused_ = tooDeep || tooMany;
  ++g_firingDepth;
  ++g_firingSteps;
  if (!refused_ || g_firingAlerted) return;
  g_firingAlerted = true;
  if (tooDeep) {
    ALERT(at_error, "%s \"%s\": %s nested more than %d deep, stopped (do its targets fire it again?)\n",
          ClassOf(entity), NameOf(entity), what, kMaxDepth);
  } else {
    ALERT(at_error,
          "%s \"%s\": %s handed on more than %d times in one firing, stopped (do entities that share a name fire "
          "it again?)\n",
          ClassOf(entity), NameOf(entity), what, kMaxSteps);
  }
}

CFiringGuard::~CFiringGuard() {
  if (--g_firingDepth > 0) return;
  g_firingAlerted = false;
  g_firingSteps = 0;
}

void UTIL_NewFiringFrame() {
  g_immediateFirings = 0;
  g_immediateAlerted = false;
}

bool UTIL_AllowImmediateFiring(const CBaseEntity *entity) {
  // A new time is a new frame too, where thinks run without the frame hook.
  if (gpGlobals->time != g_immediateTime) {
    g_immediateTime = gpGlobals->time;
    UTIL_NewFiringFrame();
  }
  if (++g_immediateFirings <= kMaxImmediateFirings) return true;
  if (!g_immediateAlerted) {
    g_immediateAlerted = true;
    ALERT(at_error, "%s \"%s\": more than %d firings came due in one frame, the rest dropped\n", ClassOf(entity),
          NameOf(entity), kMaxImmediateFirings);
  }
  return false;
}

VT_REPLACEABLE void FireTargets(const char *targetName, CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type,
                 float value) {
  if (!targetName) return;
  CFiringGuard guard(caller, "firing");
  if (guard.Refused()) return;
  ALERT(at_aiconsole, "Firing: (%s)\n", targetName);
  for (CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, targetName); target;
       target = UTIL_FindEntityByTargetname(target, targetName)) {
    if (target->pev->flags & FL_KILLME) continue;
    ALERT(at_aiconsole, "Found: %s, firing (%s)\n", STRING(target->pev->classname), targetName);
    target->Use(activator, caller, type, value);
  }
}

void CBaseEntity::SUB_UseTargets(CBaseEntity *activator, USE_TYPE type, float value) {
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), activator, this, type, value);
}

void CBaseEntity::SUB_CallUseToggle() { Use(this, this, USE_TOGGLE, 0); }

// --- CBaseDelay ---------------------------------------------------------------------

TYPEDESCRIPTION CBaseDelay::m_SaveData[] = {
    DEFINE_FIELD(CBaseDelay, m_flDelay, ftFloat),
    DEFINE_FIELD(CBaseDelay, m_iszKillTarget, ftString),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CBaseDelay, m_hActivator, ftHandle),
#endif
};

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu && !defined(VT_FRAMEWORK) && !defined(VT_OLDER_BASE)
static_assert(offsetof(CBaseDelay, m_flDelay) == 148);
static_assert(offsetof(CBaseDelay, m_iszKillTarget) == 152);
static_assert(sizeof(CBaseDelay) == 160);
#endif

// The temporary entity that carries a delayed firing; restored saves build it
// again by this name.
LINK_ENTITY_TO_CLASS(DelayedUse, CBaseDelay)

void CBaseDelay::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "delay")) {
    m_flDelay = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "killtarget")) {
    m_iszKillTarget = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

IMPLEMENT_SAVERESTORE(CBaseDelay, CBaseEntity)

namespace {

// Hands a firing to a new "DelayedUse" entity that fires it when its think
// comes. Without a free entity the firing is dropped and said so.
void DelayFiring(CBaseDelay *from, CBaseEntity *activator, USE_TYPE type) {
  CBaseDelay *temp = GetClassPtr(static_cast<CBaseDelay *>(nullptr));
  if (!temp) {
    ALERT(at_warning, "No free entity for DelayedUse: firing of \"%s\" dropped\n", STRING(from->pev->target));
    return;
  }
  temp->pev->classname = MAKE_STRING("DelayedUse");
  // A negative delay fires at once: a think time at or before the level's
  // start would never come, and the entity would be kept for good.
  temp->pev->nextthink = gpGlobals->time + std::fmax(from->m_flDelay, 0.0f);
  temp->SetThink(&CBaseDelay::DelayThink);
  temp->pev->button = static_cast<int>(type);  // the value is not kept
  temp->m_iszKillTarget = from->m_iszKillTarget;
  temp->m_flDelay = 0;
  temp->pev->target = from->pev->target;
  temp->pev->owner = activator && activator->IsPlayer() ? activator->edict() : nullptr;
}

// An empty name kills nothing: the search names no one by it.
void KillTargets(string_t killTarget) {
  ALERT(at_aiconsole, "KillTarget: %s\n", STRING(killTarget));
  for (CBaseEntity *victim = UTIL_FindEntityByTargetname(nullptr, STRING(killTarget)); victim;
       victim = UTIL_FindEntityByTargetname(victim, STRING(killTarget))) {
    UTIL_Remove(victim);
    ALERT(at_aiconsole, "killing %s\n", STRING(victim->pev->classname));
  }
}

}  // namespace

VT_REPLACEABLE void CBaseDelay::SUB_UseTargets(CBaseEntity *activator, USE_TYPE type, float value) {
  if (FStringNull(pev->target) && FStringNull(m_iszKillTarget)) return;
  if (m_flDelay != 0) {
    DelayFiring(this, activator, type);
    return;
  }
  if (!FStringNull(m_iszKillTarget)) KillTargets(m_iszKillTarget);
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), activator, this, type, value);
}

VT_REPLACEABLE void CBaseDelay::DelayThink() {
  CBaseEntity *activator = pev->owner ? CBaseEntity::Instance(pev->owner) : nullptr;
  if (UTIL_AllowImmediateFiring(this)) SUB_UseTargets(activator, static_cast<USE_TYPE>(pev->button), 0);
  g_engfuncs.remove_entity(edict());
}

// --- direction helpers ----------------------------------------------------------------

void SetMovedir(entvars_t *pev) {
  if (pev->angles == Vector(0, -1, 0)) {
    pev->movedir = Vector(0, 0, 1);
  } else if (pev->angles == Vector(0, -2, 0)) {
    pev->movedir = Vector(0, 0, -1);
  } else {
    UTIL_MakeVectors(pev->angles);
    pev->movedir = gpGlobals->forward;
  }
  pev->angles = Vector(0, 0, 0);
}

int FEntIsVisible(entvars_t *pev, entvars_t *pevTarget) {
  const Vector from = pev->origin + pev->view_ofs;
  const Vector to = pevTarget->origin + pevTarget->view_ofs;
  TraceResult tr;
  UTIL_TraceLine(from, to, ignore_monsters, ENT(pev), &tr);
  if (tr.in_open && tr.in_water) return 0;  // across a water surface
  return tr.fraction == 1.0f ? 1 : 0;
}
