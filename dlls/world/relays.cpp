// Point entities that route events without a volume: the automatic trigger,
// the relay, the multi manager, the target changer and the one-shot firer
// that a level change carries into the next map.
#include "relays.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "basemonster.h"
#include "globalstate.h"
#include "triggers.h"
#include "util.h"

namespace {

// "triggerstate": 0 switches off, 2 toggles, what the line knows beyond
// those as it says, anything else switches on.
USE_TYPE UseTypeOfTriggerState(const char *text) {
  static const struct {
    int state;
    USE_TYPE type;
  } kTypes[] = {{0, USE_OFF}, {2, USE_TOGGLE}};
  const int state = UTIL_TextToInt(text);
  // The table is searched before FurtherTriggerState is asked, so a line that knows more states
  // cannot redefine 0 or 2.
  for (const auto &entry : kTypes)
    if (entry.state == state) return entry.type;
  USE_TYPE further = USE_ON;
  if (FurtherTriggerState(state, &further)) return further;
  return USE_ON;
}

}  // namespace

// The stock relays know no more states.
VT_REPLACEABLE bool FurtherTriggerState(int, USE_TYPE *) { return false; }

// --- trigger_auto -----------------------------------------------------------------

LINK_ENTITY_TO_CLASS(trigger_auto, CAutoTrigger)

TYPEDESCRIPTION CAutoTrigger::m_SaveData[] = {
    DEFINE_FIELD(CAutoTrigger, m_globalstate, ftString),
    DEFINE_FIELD(CAutoTrigger, triggerType, ftInteger),
};

void CAutoTrigger::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "globalstate")) {
    m_globalstate = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "triggerstate")) {
    const USE_TYPE type = UseTypeOfTriggerState(kvd->szValue);
    // A type that FurtherTriggerState supplies is folded into USE_ON here, so an automatic trigger
    // holds only off, toggle or on. The relay below stores the type as it comes.
    triggerType = type == USE_OFF || type == USE_TOGGLE ? type : USE_ON;
    kvd->fHandled = 1;
  } else {
    CBaseDelay::KeyValue(kvd);
  }
}

// Builds Save and Restore from the table above and chains to CBaseDelay. A new field has to be
// entered in that table to survive a save.
IMPLEMENT_SAVERESTORE(CAutoTrigger, CBaseDelay)

void CAutoTrigger::Fire() {
  // An empty global name lets the trigger fire; a named one must be on at this moment. The return
  // comes before the removal below, so a fire-once trigger that is held back stays in the map.
  if (!FStringNull(m_globalstate) && gGlobalState.EntityGetState(m_globalstate) != GLOBAL_ON) return;
  if (CBaseEntity *activator = FiringActivator()) SUB_UseTargets(activator, static_cast<USE_TYPE>(triggerType), 0);
  if (pev->spawnflags & SF_AUTO_FIREONCE) UTIL_Remove(this);
}

// --- trigger_relay ----------------------------------------------------------------

LINK_ENTITY_TO_CLASS(trigger_relay, CTriggerRelay)

TYPEDESCRIPTION CTriggerRelay::m_SaveData[] = {
#ifdef VT_FRAMEWORK
    DEFINE_FIELD_SAVED_AS(CTriggerRelay, triggerType, "m_triggerType", ftInteger),
    DEFINE_FIELD(CTriggerRelay, m_sMaster, ftString),
#else
    DEFINE_FIELD(CTriggerRelay, triggerType, ftInteger),
#endif
};

void CTriggerRelay::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "triggerstate")) {
    // Keys are tested in order: the relay's own, then the framework's, then those of CBaseDelay.
    triggerType = UseTypeOfTriggerState(kvd->szValue);
    kvd->fHandled = 1;
  } else if (!KeyValueOfFramework(kvd)) {
    CBaseDelay::KeyValue(kvd);
  }
}

IMPLEMENT_SAVERESTORE(CTriggerRelay, CBaseDelay)

void CTriggerRelay::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // If relay A fires B and B targets A, the second use of A arrives while the flag is still 1. It
  // is dropped, not queued.
  if (m_fFiring) {
    ALERT(at_aiconsole, "trigger_relay %s: its targets lead back to it, use ignored\n", STRING(pev->targetname));
    return;
  }
  m_fFiring = 1;
  const bool fired = Relay(activator, type, value);
  // Cleared before the possible removal, and on both results of Relay; a flag left at 1 would make
  // the relay ignore every later use.
  m_fFiring = 0;
  if (fired && (pev->spawnflags & SF_RELAY_FIREONCE)) UTIL_Remove(this);
}

// The incoming activator, type and value are all ignored: the targets see the relay itself as
// activator and its stored type. It always reports a firing, so a fire-once relay goes after its
// first use.
VT_REPLACEABLE bool CTriggerRelay::Relay(CBaseEntity *, USE_TYPE, float) {
  SUB_UseTargets(this, static_cast<USE_TYPE>(triggerType), 0);
  return true;
}

// --- multi_manager ----------------------------------------------------------------

LINK_ENTITY_TO_CLASS(multi_manager, CMultiManager)

TYPEDESCRIPTION CMultiManager::m_SaveData[] = {
    DEFINE_FIELD(CMultiManager, m_cTargets, ftInteger),
    DEFINE_FIELD(CMultiManager, m_index, ftInteger),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CMultiManager, m_iState, ftInteger),
    DEFINE_FIELD(CMultiManager, m_iMode, ftInteger),
    DEFINE_FIELD(CMultiManager, m_startTime, ftTime),
    DEFINE_FIELD(CMultiManager, m_triggerType, ftInteger),
    DEFINE_ARRAY(CMultiManager, m_iTargetName, ftString, CMultiManager::MAX_MULTI_TARGETS),
    DEFINE_ARRAY(CMultiManager, m_flTargetDelay, ftFloat, CMultiManager::MAX_MULTI_TARGETS),
    DEFINE_FIELD(CMultiManager, m_sMaster, ftString),
    DEFINE_FIELD(CMultiManager, m_hActivator, ftHandle),
    DEFINE_FIELD(CMultiManager, m_flWait, ftFloat),
    DEFINE_FIELD(CMultiManager, m_flMaxWait, ftFloat),
    DEFINE_FIELD(CMultiManager, m_iszThreadName, ftString),
    DEFINE_FIELD(CMultiManager, m_iszLocusThread, ftString),
#else
    DEFINE_FIELD(CMultiManager, m_startTime, ftTime),
    DEFINE_ARRAY(CMultiManager, m_iTargetName, ftString, CMultiManager::MAX_MULTI_TARGETS),
    DEFINE_ARRAY(CMultiManager, m_flTargetDelay, ftFloat, CMultiManager::MAX_MULTI_TARGETS),
#endif
};

// The base depends on the build, CBaseEntity on the framework and CBaseToggle otherwise, and the
// saved base fields follow it.
IMPLEMENT_SAVERESTORE(CMultiManager, CMultiManagerBase)

void CMultiManager::KeyValue(KeyValueData *kvd) {
  // Set in advance because nearly every key is accepted: what is not a known key is taken as a
  // target name with its delay as the value.
  kvd->fHandled = 1;
  if (FStrEq(kvd->szKeyName, "wait")) {
    m_flWait = UTIL_TextToFloat(kvd->szValue);
    return;
  }
  // Must come before the target list, or the framework's own keys would be stored as targets.
  if (KeyValueOfFramework(kvd)) return;
  // With 16 targets stored, the next one is reported as unhandled and the arrays stay as they are.
  if (m_cTargets >= MAX_MULTI_TARGETS) {
    kvd->fHandled = 0;
    return;
  }
  // "name#2" lets a map fire one target more than once.
  char name[128];
  UTIL_StripToken(kvd->szKeyName, name, sizeof(name));
  // The name sits in a local buffer, so the stored string has to be an allocated copy.
  m_iTargetName[m_cTargets] = ALLOC_STRING(name);
  m_flTargetDelay[m_cTargets] = UTIL_TextToFloat(kvd->szValue);
  ++m_cTargets;
}

// Equal delays keep their map order.
void CMultiManager::SortTargetsByDelay() {
  // Passes repeat until one makes no swap. Delays 3, 1, 2 become 1, 2, 3 in the first pass, and
  // the second pass ends the loop. Each name moves with its delay, as the two arrays are paired by
  // index.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 1; i < TargetCount(); ++i) {
      if (m_flTargetDelay[i - 1] <= m_flTargetDelay[i]) continue;
      std::swap(m_flTargetDelay[i - 1], m_flTargetDelay[i]);
      std::swap(m_iTargetName[i - 1], m_iTargetName[i]);
      swapped = true;
    }
  }
}

void CMultiManager::Spawn() {
  pev->solid = SOLID_NOT;
  SetUse(&CMultiManager::ManagerUse);
  SetThink(&CMultiManager::ManagerThink);
  // ManagerThink stops at the first delay that is not yet due, so the list must be in rising order
  // before any run.
  SortTargetsByDelay();
  SpawnOfFramework();
}

int CMultiManager::HasTarget(string_t name) {
  // Names are compared as text, so equal names match even when their string_t values differ.
  for (int i = 0; i < TargetCount(); ++i)
    if (FStrEq(STRING(name), STRING(m_iTargetName[i]))) return 1;
  return 0;
}

VT_REPLACEABLE void CMultiManager::ManagerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type,
                                              float value) {
  // A copy carries the clone flag, which makes ShouldClone false for it, so its ManagerUse takes
  // the path below instead of copying again. When no entity is free, the use is lost.
  if (ShouldClone()) {
    // The manager stays ready for the next activator; the copy runs this one.
    if (CMultiManager *clone = Clone()) clone->ManagerUse(activator, caller, type, value);
    return;
  }
  m_hActivator = activator;
  m_index = 0;
  // Every delay counts from this moment, not from the target before it.
  m_startTime = gpGlobals->time;
  // Further uses are ignored while the run lasts; ManagerThink puts the use function back at its
  // end.
  SetUse(nullptr);
  SetThink(&CMultiManager::ManagerThink);
  // Even targets with a delay of 0 fire from the think, not inside this call.
  SetNextThink(0);
}

VT_REPLACEABLE void CMultiManager::ManagerThink() {
  // A restored count is not trusted beyond the arrays.
  const int count = TargetCount();
  const float elapsed = gpGlobals->time - m_startTime;
  // Moving the index to the end skips the targets still waiting but keeps the cleanup below, so
  // the manager can be used again or the copy is removed.
  if (!UTIL_AllowImmediateFiring(this)) m_index = count;  // the run ends here
  // One think fires everything that is due. With delays 0, 0 and 1.5 the first think fires two
  // targets and the third waits. The index is checked at both ends because it may come from a
  // save.
  while (m_index >= 0 && m_index < count && m_flTargetDelay[m_index] <= elapsed) {
    FireTargets(STRING(m_iTargetName[m_index]), m_hActivator, this, USE_TOGGLE, 0);
    ++m_index;
  }
  if (m_index >= 0 && m_index < count) {
    // Scheduled from the start time, so a late think does not push back the targets after it: a
    // run started at 10 with a delay of 1.5 fires at 11.5.
    pev->nextthink = m_startTime + m_flTargetDelay[m_index];
    return;
  }
  SetThink(nullptr);
  // A copy serves one run and is removed; only the original gets its use function back.
  if (IsClone()) {
    UTIL_Remove(this);
    return;
  }
  SetUse(&CMultiManager::ManagerUse);
}

// Spawn is not called on the copy, so the caller must start it through ManagerUse, which sets its
// index, start time and think.
CMultiManager *CMultiManager::Clone() {
  CMultiManager *multi = GetClassPtr(static_cast<CMultiManager *>(nullptr));
  if (!multi) {
    ALERT(at_warning, "No free entity for a copy of multi_manager %s\n", STRING(pev->targetname));
    return nullptr;
  }
  // The block copy below overwrites all of the entity variables, including the link to the edict
  // that owns them. It is kept here and put back, or the copy would point at the manager's edict.
  edict_t *own = multi->pev->containing_edict;
  std::memcpy(multi->pev, pev, sizeof(*pev));
  multi->pev->containing_edict = own;
  multi->pev->spawnflags |= SF_MULTIMAN_CLONE;
  // The lists are already sorted by the manager's Spawn, so the copy needs no sorting.
  multi->m_cTargets = TargetCount();
  std::memcpy(multi->m_iTargetName, m_iTargetName, sizeof(m_iTargetName));
  std::memcpy(multi->m_flTargetDelay, m_flTargetDelay, sizeof(m_flTargetDelay));
  return multi;
}

// --- trigger_changetarget ---------------------------------------------------------

VT_REPLACEABLE void CTriggerChangeTarget::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CBaseEntity *target = UTIL_FindEntityByString(nullptr, "targetname", STRING(pev->target));
  if (!target) return;
  target->pev->target = m_iszNewTarget;
  // A monster on its way to the old target must look for the new one.
  if (CBaseMonster *monster = target->MyMonsterPointer()) monster->m_pGoalEnt = nullptr;
}

// --- fireanddie -------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(fireanddie, CFireAndDie)

void CFireAndDie::Spawn() { pev->classname = MAKE_STRING("fireanddie"); }

// The timer starts here and not in Spawn, so that it runs from the precache that follows a restore
// in the next map.
void CFireAndDie::Precache() { SetNextThink(m_flDelay); }

// The delay has already passed: the targets fire now.
void CFireAndDie::Think() {
  // The qualified call bypasses the CBaseDelay version, which would wait for the delay a second
  // time.
  CBaseEntity::SUB_UseTargets(this, USE_TOGGLE, 0);
  UTIL_Remove(this);
}
