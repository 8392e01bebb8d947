// The master that is on while everything that targets it has pressed it.
#include "globalstate.h"
#include "util.h"

namespace {

// Keeps a list of up to 32 entities that feed a master, with one on/off flag for each, and fires
// the master's targets when the last missing flag is set. Spawn arms a think that runs Register
// shortly afterwards, and Register fills the list from the entities in the map. From then on Use
// looks its caller up in the list, flips that caller's flag and compares AllPressed before and
// after to see whether the master went on or off. Other entities read the same answer through
// GetState or IsTriggered, depending on the build.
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
  // Slot i belongs to the entity in slot i of m_rgEntities, so both arrays must keep the same
  // order. Zero means not pressed.
  int m_rgTriggered[kMaxMultiTargets];
  int m_iTotal;
  string_t m_globalstate;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void Register();

 private:
  // A restored count is not trusted beyond the arrays.
  int InputCount() const { return m_iTotal < kMaxMultiTargets ? (m_iTotal > 0 ? m_iTotal : 0) : kMaxMultiTargets; }
  bool AllPressed();

  // The framework's master is read through its state; it says more about
  // strangers and full lists, and fires "netname" when it goes off again.
#ifdef VT_FRAMEWORK
 public:
  STATE GetState() override { return AllPressed() ? STATE_ON : STATE_OFF; }

 private:
  static constexpr int kUnregistered = 2;  // spawn flag until the inputs are known
  void ReportStranger(CBaseEntity *caller) {
    const char *kind = caller ? STRING(caller->pev->classname) : "";
    if (caller && !FStringNull(caller->pev->targetname))
      ALERT(at_console, "multisource \"%s\": Used by non-member %s \"%s\"\n", STRING(pev->targetname), kind,
            STRING(caller->pev->targetname));
    else
      ALERT(at_console, "multisource \"%s\": Used by non-member %s\n", STRING(pev->targetname), kind);
  }
  void ReportFull() {
    ALERT(at_console, "WARNING: There are too many entities targetting multisource \"%s\". (limit is %d)\n",
          STRING(pev->targetname), kMaxMultiTargets);
  }
  // Use calls this on the step from all pressed to not all pressed. USE_OFF with a global state,
  // USE_TOGGLE without one, mirrors what Use sends when the master goes on.
  void TurnedOff() {
    if (FStringNull(pev->netname)) return;
    ALERT(at_aiconsole, "Multisource %s deactivated (%d inputs)\n", STRING(pev->targetname), m_iTotal);
    FireTargets(STRING(pev->netname), nullptr, this, FStringNull(m_globalstate) ? USE_TOGGLE : USE_OFF, 0);
  }
#else
 public:
  int ObjectCaps() override { return FCAP_MASTER; }
  int IsTriggered(CBaseEntity *) override { return AllPressed(); }

 private:
  static constexpr int kUnregistered = 1;
  void ReportStranger(CBaseEntity *caller) {
    ALERT(at_console, "MultiSrc:Used by non member %s.\n", caller ? STRING(caller->pev->classname) : "(null)");
  }
  void ReportFull() {}
  void TurnedOff() {}
#endif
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
  // Marked as handled but not stored, so these keys go no further than here.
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
  // The wait lets the rest of the map spawn first; a search made now would miss entities that come
  // later.
  SetNextThink(0.1f);
  // Holds AllPressed at false until Register has run. Without it a master with a still empty list
  // would count as on, since no flag could fail the test.
  pev->spawnflags |= kUnregistered;
  SetThink(&CMultiSource::Register);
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
    if (CBaseEntity *entity = ObjectOf(found)) m_rgEntities[m_iTotal++] = entity;
    found = g_engfuncs.find_entity_by_string(found, "target", name);
  }
  found = g_engfuncs.find_entity_by_string(nullptr, "classname", "multi_manager");
  // The count carries on from the first search, so both share the 32 slots: after 30 direct inputs
  // there is room for two managers.
  while (!FNullEnt(found) && m_iTotal < kMaxMultiTargets) {
    CBaseEntity *manager = ObjectOf(found);
    if (manager && manager->HasTarget(pev->targetname)) m_rgEntities[m_iTotal++] = manager;
    found = g_engfuncs.find_entity_by_string(found, "classname", "multi_manager");
  }
  if (m_iTotal >= kMaxMultiTargets) ReportFull();
  // Cleared last, so AllPressed starts to answer from the flags once the list is complete.
  pev->spawnflags &= ~kUnregistered;
}

void CMultiSource::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // A null caller matches no slot, so it runs to the end of the list and is reported as a
  // stranger.
  int input = 0;
  while (input < InputCount() && (!caller || static_cast<CBaseEntity *>(m_rgEntities[input]) != caller)) ++input;
  if (input >= InputCount()) {
    ReportStranger(caller);
    return;
  }
  const bool before = AllPressed();
  m_rgTriggered[input] = !m_rgTriggered[input];
  // True here means the flip has just completed the set. With flags 1,1,0 a use by the third input
  // gives 1,1,1 and fires; a later use by the first gives 0,1,1, and because `before` was true the
  // master is turned off.
  if (AllPressed()) {
    ALERT(at_aiconsole, "Multisource %s enabled (%d inputs)\n", STRING(pev->targetname), m_iTotal);
    const USE_TYPE fire = FStringNull(m_globalstate) ? USE_TOGGLE : USE_ON;
    CBaseEntity::SUB_UseTargets(nullptr, fire, 0);
  } else if (before) {
    TurnedOff();
  }
}

// With a global state set, the flags alone are not enough: that state must also be GLOBAL_ON.
bool CMultiSource::AllPressed() {
  if (pev->spawnflags & kUnregistered) return false;
  for (int i = 0; i < InputCount(); ++i)
    if (!m_rgTriggered[i]) return false;
  return FStringNull(m_globalstate) || gGlobalState.EntityGetState(m_globalstate) == GLOBAL_ON;
}
