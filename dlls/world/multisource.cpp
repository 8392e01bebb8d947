// The master that is on while everything that targets it has pressed it.
#include "globalstate.h"
#include "util.h"

namespace {

enum { SF_MULTI_INIT = 1 };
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
  int IsTriggered(CBaseEntity *activator) override;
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
  SetNextThink(0.1f);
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
