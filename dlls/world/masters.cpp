// Masters that gate other entities, global states that outlive the level,
// and brush targets that switch when shot.
#include "globalstate.h"
#include "movers.h"
#include "util.h"

namespace {

enum { SF_MULTI_INIT = 1 };
enum { SF_GLOBAL_SET = 1 };
enum { SF_BTARGET_USE = 1, SF_BTARGET_ON = 2 };
enum { GLOBAL_TRIGGER_OFF = 0, GLOBAL_TRIGGER_ON = 1, GLOBAL_TRIGGER_DEAD = 2 };
constexpr int kMaxMultiTargets = 32;

// Keys a master is given by map editors that mean nothing to it.
bool IsIgnoredMasterKey(const char *key) {
  static const char *const kIgnored[] = {"style", "height", "killtarget", "value1", "value2", "value3"};
  for (const char *name : kIgnored)
    if (FStrEq(key, name)) return true;
  return false;
}

}  // namespace

// --- multisource --------------------------------------------------------------------

class CMultiSource : public CPointEntity {
 public:
  EHANDLE m_rgEntities[kMaxMultiTargets];
  int m_rgTriggered[kMaxMultiTargets];
  int m_iTotal;
  string_t m_globalstate;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return FCAP_MASTER; }
#ifdef VT_FRAMEWORK
  // Masters of the framework answer through their state.
  STATE GetState(CBaseEntity *activator) override { return IsTriggered(activator) ? STATE_ON : STATE_OFF; }
  int IsTriggered(CBaseEntity *activator);
#else
  int IsTriggered(CBaseEntity *activator) override;
#endif
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void Register();

 private:
  void AddInput(CBaseEntity *entity);
};

LINK_ENTITY_TO_CLASS(multisource, CMultiSource)

TYPEDESCRIPTION CMultiSource::m_SaveData[] = {
    DEFINE_ARRAY(CMultiSource, m_rgEntities, ftHandle, kMaxMultiTargets),
    DEFINE_ARRAY(CMultiSource, m_rgTriggered, ftInteger, kMaxMultiTargets),
    DEFINE_FIELD(CMultiSource, m_iTotal, ftInteger),
    DEFINE_FIELD(CMultiSource, m_globalstate, ftString),
};

IMPLEMENT_SAVERESTORE(CMultiSource, CPointEntity)

void CMultiSource::KeyValue(KeyValueData *kvd) {
  if (IsIgnoredMasterKey(kvd->szKeyName)) {
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "globalstate")) {
    m_globalstate = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CPointEntity::KeyValue(kvd);
  }
}

void CMultiSource::Spawn() {
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->nextthink = gpGlobals->time + 0.1f;
  pev->spawnflags |= SF_MULTI_INIT;
  SetThink(&CMultiSource::Register);
}

void CMultiSource::AddInput(CBaseEntity *entity) {
  if (m_iTotal >= kMaxMultiTargets) return;
  m_rgEntities[m_iTotal++] = entity;
}

// The inputs are whatever targets this master by name, and the managers that
// fire it; their triggered flags survive (a restored master keeps them).
void CMultiSource::Register() {
  m_iTotal = 0;
  for (EHANDLE &input : m_rgEntities) input = nullptr;
  SetThink(&CBaseEntity::SUB_DoNothing);

  const char *name = STRING(pev->targetname);
  edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "target", name);
  while (!FNullEnt(found) && m_iTotal < kMaxMultiTargets) {
    if (CBaseEntity *entity = ObjectOf(found)) AddInput(entity);
    found = g_engfuncs.find_entity_by_string(found, "target", name);
  }
  found = g_engfuncs.find_entity_by_string(nullptr, "classname", "multi_manager");
  while (!FNullEnt(found) && m_iTotal < kMaxMultiTargets) {
    CBaseEntity *manager = ObjectOf(found);
    if (manager && manager->HasTarget(pev->targetname)) AddInput(manager);
    found = g_engfuncs.find_entity_by_string(found, "classname", "multi_manager");
  }
  pev->spawnflags &= ~SF_MULTI_INIT;
}

void CMultiSource::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  int input = 0;
  while (input < m_iTotal && (!caller || static_cast<CBaseEntity *>(m_rgEntities[input]) != caller)) ++input;
  if (input >= m_iTotal) {
    ALERT(at_console, "MultiSrc:Used by non member %s.\n", caller ? STRING(caller->pev->classname) : "(null)");
    return;
  }
  m_rgTriggered[input] = !m_rgTriggered[input];

  if (IsTriggered(activator)) {
    ALERT(at_aiconsole, "Multisource %s enabled (%d inputs)\n", STRING(pev->targetname), m_iTotal);
    const USE_TYPE fire = FStringNull(m_globalstate) ? USE_TOGGLE : USE_ON;
    CBaseEntity::SUB_UseTargets(nullptr, fire, 0);
  }
}

int CMultiSource::IsTriggered(CBaseEntity *) {
  if (pev->spawnflags & SF_MULTI_INIT) return 0;
  const int total = m_iTotal < kMaxMultiTargets ? m_iTotal : kMaxMultiTargets;
  for (int i = 0; i < total; ++i)
    if (!m_rgTriggered[i]) return 0;
  if (!FStringNull(m_globalstate) && gGlobalState.EntityGetState(m_globalstate) != GLOBAL_ON) return 0;
  return 1;
}

// --- env_global ---------------------------------------------------------------------

class CEnvGlobal : public CPointEntity {
 public:
  string_t m_globalstate;
  int m_triggermode;
  int m_initialstate;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_global, CEnvGlobal)

TYPEDESCRIPTION CEnvGlobal::m_SaveData[] = {
    DEFINE_FIELD(CEnvGlobal, m_globalstate, ftString),
    DEFINE_FIELD(CEnvGlobal, m_triggermode, ftInteger),
    DEFINE_FIELD(CEnvGlobal, m_initialstate, ftInteger),
};

IMPLEMENT_SAVERESTORE(CEnvGlobal, CPointEntity)

void CEnvGlobal::KeyValue(KeyValueData *kvd) {
  kvd->fHandled = 1;
  if (FStrEq(kvd->szKeyName, "globalstate"))
    m_globalstate = ALLOC_STRING(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "triggermode"))
    m_triggermode = UTIL_TextToInt(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "initialstate"))
    m_initialstate = UTIL_TextToInt(kvd->szValue);
  else
    CPointEntity::KeyValue(kvd);
}

void CEnvGlobal::Spawn() {
  if (FStringNull(m_globalstate)) {
    g_engfuncs.remove_entity(edict());
    return;
  }
  if ((pev->spawnflags & SF_GLOBAL_SET) && !gGlobalState.EntityInTable(m_globalstate))
    gGlobalState.EntityAdd(m_globalstate, gpGlobals->map_name, static_cast<GLOBALESTATE>(m_initialstate));
}

void CEnvGlobal::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const GLOBALESTATE old = gGlobalState.EntityGetState(m_globalstate);
  GLOBALESTATE state;
  switch (m_triggermode) {
    case GLOBAL_TRIGGER_OFF:
      state = GLOBAL_OFF;
      break;
    case GLOBAL_TRIGGER_ON:
      state = GLOBAL_ON;
      break;
    case GLOBAL_TRIGGER_DEAD:
      state = GLOBAL_DEAD;
      break;
    default:
      state = old == GLOBAL_ON ? GLOBAL_OFF : old == GLOBAL_OFF ? GLOBAL_ON : old;
      break;
  }
  if (gGlobalState.EntityInTable(m_globalstate))
    gGlobalState.EntitySetState(m_globalstate, state);
  else
    gGlobalState.EntityAdd(m_globalstate, gpGlobals->map_name, state);
}

// --- button_target ------------------------------------------------------------------

class CButtonTarget : public CBaseEntity {
 public:
  void Spawn() override;
  int ObjectCaps() override { return (pev->spawnflags & SF_BTARGET_USE) ? FCAP_IMPULSE_USE : 0; }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(button_target, CButtonTarget)

void CButtonTarget::Spawn() {
  pev->movetype = MOVETYPE_PUSH;
  pev->solid = SOLID_BSP;
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->takedamage = DAMAGE_YES;
  if (pev->spawnflags & SF_BTARGET_ON) pev->frame = 1;
}

void CButtonTarget::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type, static_cast<int>(pev->frame))) return;
  pev->frame = 1 - pev->frame;
  CBaseEntity::SUB_UseTargets(activator, pev->frame ? USE_ON : USE_OFF, 0);
}

int CButtonTarget::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  Use(Instance(attacker ? attacker->containing_edict : nullptr), this, USE_TOGGLE, 0);
  return 1;
}
