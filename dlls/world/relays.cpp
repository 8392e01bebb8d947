// Point entities that route events without a volume: the automatic trigger,
// the relay, the multi manager, the target changer and the one-shot firer
// that a level change carries into the next map. The derived framework has
// versions of its own of all of them.
#include <cstdlib>

#include "basemonster.h"
#include "globalstate.h"
#include "triggers.h"
#include "util.h"

namespace {

// "triggerstate": 0 switches off, 2 toggles, anything else switches on.
USE_TYPE UseTypeOfTriggerState(const char *text) {
  switch (UTIL_TextToInt(text)) {
    case 0:
      return USE_OFF;
    case 2:
      return USE_TOGGLE;
    default:
      return USE_ON;
  }
}

enum { SF_AUTO_FIREONCE = 1, SF_RELAY_FIREONCE = 1 };
enum { SF_MULTIMAN_THREAD = 1, SF_MULTIMAN_CLONE = static_cast<int>(0x80000000) };

}  // namespace

// --- trigger_auto -----------------------------------------------------------------

// Fires once shortly after the map starts, and again after every restore.
class CAutoTrigger : public CBaseDelay {
 public:
  string_t m_globalstate;
  int triggerType;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override { Precache(); }
  void Precache() override { SetNextThink(0.1f); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Think() override;
};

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
    triggerType = UseTypeOfTriggerState(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseDelay::KeyValue(kvd);
  }
}

IMPLEMENT_SAVERESTORE(CAutoTrigger, CBaseDelay)

void CAutoTrigger::Think() {
  if (!FStringNull(m_globalstate) && gGlobalState.EntityGetState(m_globalstate) != GLOBAL_ON) return;
  SUB_UseTargets(this, static_cast<USE_TYPE>(triggerType), 0);
  if (pev->spawnflags & SF_AUTO_FIREONCE) UTIL_Remove(this);
}

// --- trigger_relay ----------------------------------------------------------------

// Passes any use on with its own use type.
class CTriggerRelay : public CBaseDelay {
 public:
  int triggerType;
  // Set while the relay's own firing runs: a chain of targets that leads
  // back here would otherwise fire it again without end.
  int m_fFiring;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(trigger_relay, CTriggerRelay)

TYPEDESCRIPTION CTriggerRelay::m_SaveData[] = {
    DEFINE_FIELD(CTriggerRelay, triggerType, ftInteger),
};

void CTriggerRelay::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "triggerstate")) {
    triggerType = UseTypeOfTriggerState(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseDelay::KeyValue(kvd);
  }
}

IMPLEMENT_SAVERESTORE(CTriggerRelay, CBaseDelay)

void CTriggerRelay::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_fFiring) {
    ALERT(at_aiconsole, "trigger_relay %s: its targets lead back to it, use ignored\n", STRING(pev->targetname));
    return;
  }
  m_fFiring = 1;
  SUB_UseTargets(this, static_cast<USE_TYPE>(triggerType), 0);
  m_fFiring = 0;
  if (pev->spawnflags & SF_RELAY_FIREONCE) UTIL_Remove(this);
}

// --- multi_manager ----------------------------------------------------------------

// Fires a list of targets, each after its own delay from the use.
class CMultiManager : public CBaseToggle {
 public:
  enum { MAX_MULTI_TARGETS = 16 };

  int m_cTargets;
  int m_index;
  float m_startTime;
  string_t m_iTargetName[MAX_MULTI_TARGETS];
  float m_flTargetDelay[MAX_MULTI_TARGETS];

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  int HasTarget(string_t name) override;

  VT_EXPORT void ManagerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ManagerThink();

  CMultiManager *Clone();

 private:
  bool IsClone() const { return (pev->spawnflags & SF_MULTIMAN_CLONE) != 0; }
  bool ShouldClone() const { return (pev->spawnflags & SF_MULTIMAN_THREAD) && !IsClone(); }
  void SortTargetsByDelay();
};

LINK_ENTITY_TO_CLASS(multi_manager, CMultiManager)

TYPEDESCRIPTION CMultiManager::m_SaveData[] = {
    DEFINE_FIELD(CMultiManager, m_cTargets, ftInteger),
    DEFINE_FIELD(CMultiManager, m_index, ftInteger),
    DEFINE_FIELD(CMultiManager, m_startTime, ftTime),
    DEFINE_ARRAY(CMultiManager, m_iTargetName, ftString, CMultiManager::MAX_MULTI_TARGETS),
    DEFINE_ARRAY(CMultiManager, m_flTargetDelay, ftFloat, CMultiManager::MAX_MULTI_TARGETS),
};

void CMultiManager::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "wait")) {
    m_flWait = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  if (m_cTargets >= MAX_MULTI_TARGETS) {
    kvd->fHandled = 0;
    return;
  }
  // "name#2" lets a map fire one target more than once.
  char name[128];
  UTIL_StripToken(kvd->szKeyName, name, sizeof(name));
  m_iTargetName[m_cTargets] = ALLOC_STRING(name);
  m_flTargetDelay[m_cTargets] = UTIL_TextToFloat(kvd->szValue);
  ++m_cTargets;
  kvd->fHandled = 1;
}

IMPLEMENT_SAVERESTORE(CMultiManager, CBaseToggle)

// Equal delays keep their map order.
void CMultiManager::SortTargetsByDelay() {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 1; i < m_cTargets; ++i) {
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
  SortTargetsByDelay();
}

int CMultiManager::HasTarget(string_t name) {
  const int count = m_cTargets < MAX_MULTI_TARGETS ? m_cTargets : MAX_MULTI_TARGETS;
  for (int i = 0; i < count; ++i)
    if (FStrEq(STRING(name), STRING(m_iTargetName[i]))) return 1;
  return 0;
}

void CMultiManager::ManagerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (ShouldClone()) {
    // The manager stays ready for the next activator; the copy runs this one.
    if (CMultiManager *clone = Clone()) clone->ManagerUse(activator, caller, type, value);
    return;
  }
  m_hActivator = activator;
  m_index = 0;
  m_startTime = gpGlobals->time;
  SetUse(nullptr);
  SetThink(&CMultiManager::ManagerThink);
  SetNextThink(0);
}

void CMultiManager::ManagerThink() {
  // A restored count is not trusted beyond the arrays.
  const int count = m_cTargets < MAX_MULTI_TARGETS ? m_cTargets : MAX_MULTI_TARGETS;
  const float elapsed = gpGlobals->time - m_startTime;
  if (!UTIL_AllowImmediateFiring(this)) m_index = count;  // the run ends here
  while (m_index >= 0 && m_index < count && m_flTargetDelay[m_index] <= elapsed) {
    FireTargets(STRING(m_iTargetName[m_index]), m_hActivator, this, USE_TOGGLE, 0);
    ++m_index;
  }
  if (m_index >= 0 && m_index < count) {
    pev->nextthink = m_startTime + m_flTargetDelay[m_index];
    return;
  }
  SetThink(nullptr);
  if (IsClone()) {
    UTIL_Remove(this);
    return;
  }
  SetUse(&CMultiManager::ManagerUse);
}

CMultiManager *CMultiManager::Clone() {
  CMultiManager *multi = GetClassPtr(static_cast<CMultiManager *>(nullptr));
  if (!multi) {
    ALERT(at_warning, "No free entity for a copy of multi_manager %s\n", STRING(pev->targetname));
    return nullptr;
  }
  edict_t *own = multi->pev->containing_edict;
  std::memcpy(multi->pev, pev, sizeof(*pev));
  multi->pev->containing_edict = own;
  multi->pev->spawnflags |= SF_MULTIMAN_CLONE;
  multi->m_cTargets = m_cTargets;
  std::memcpy(multi->m_iTargetName, m_iTargetName, sizeof(m_iTargetName));
  std::memcpy(multi->m_flTargetDelay, m_flTargetDelay, sizeof(m_flTargetDelay));
  return multi;
}

// --- trigger_changetarget ---------------------------------------------------------

void CTriggerChangeTarget::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CBaseEntity *target = UTIL_FindEntityByString(nullptr, "targetname", STRING(pev->target));
  if (!target) return;
  target->pev->target = m_iszNewTarget;
  // A monster on its way to the old target must look for the new one.
  if (CBaseMonster *monster = target->MyMonsterPointer()) monster->m_pGoalEnt = nullptr;
}

// --- fireanddie -------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(fireanddie, CFireAndDie)

void CFireAndDie::Spawn() { pev->classname = MAKE_STRING("fireanddie"); }

void CFireAndDie::Precache() { SetNextThink(m_flDelay); }

// The delay has already passed: the targets fire now.
void CFireAndDie::Think() {
  CBaseEntity::SUB_UseTargets(this, USE_TOGGLE, 0);
  UTIL_Remove(this);
}
