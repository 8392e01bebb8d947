// env_state: a switch with optional delays whose state others read as a
// master.
#include <cstdlib>

#include "globalstate.h"
#include "movewith.h"
#include "util.h"

namespace {

enum { SF_ENVSTATE_START_ON = 1, SF_ENVSTATE_DEBUG = 2 };

// ": firing "a" and "b"" as the debug lines list what a switch fires.
void PrintFiringList(const char *first, const char *second, bool quoted) {
  // The second name takes the "and" form only when a first was printed. With just b set the line
  // ends in : firing "b". and with neither set only the full stop is added.
  const char *one = quoted ? ": firing \"%s\"" : ": firing %s";
  const char *two = quoted ? " and \"%s\"" : " and %s";
  if (*first) ALERT(at_console, one, first);
  if (*second) ALERT(at_console, *first ? two : one, second);
  ALERT(at_console, ".\n");
}

}  // namespace

// --- env_state --------------------------------------------------------------------

class CEnvState : public CPointEntity {
 public:
  // Passes through STATE_TURN_ON or STATE_TURN_OFF while a delay runs, so readers can tell a
  // switch in transition from a settled one.
  STATE m_iState;
  // In seconds, like the delay below; 0 switches within the Use call itself.
  float m_fTurnOnTime;
  float m_fTurnOffTime;
  // Checked in Use only, so a delayed switch that has already begun completes even if the master
  // locks meanwhile.
  string_t m_sMaster;

  static TYPEDESCRIPTION m_SaveData[];

  // Sets the state directly, so starting on fires no targets.
  void Spawn() override { m_iState = (pev->spawnflags & SF_ENVSTATE_START_ON) ? STATE_ON : STATE_OFF; }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  STATE GetState() override { return m_iState; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  bool Debugging() const { return (pev->spawnflags & SF_ENVSTATE_DEBUG) != 0; }
  void ReportRefusal(USE_TYPE type, bool locked);
  void Switch(bool on, CBaseEntity *activator, const char *how, bool quoted);
};

LINK_ENTITY_TO_CLASS(env_state, CEnvState)

// The delays are kept as the float's own bits.
TYPEDESCRIPTION CEnvState::m_SaveData[] = {
    DEFINE_FIELD(CEnvState, m_iState, ftInteger),
    DEFINE_FIELD(CEnvState, m_fTurnOnTime, ftInteger),
    DEFINE_FIELD(CEnvState, m_fTurnOffTime, ftInteger),
    DEFINE_FIELD(CEnvState, m_sMaster, ftString),
};
IMPLEMENT_SAVERESTORE(CEnvState, CPointEntity)

void CEnvState::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "turnontime")) {
    m_fTurnOnTime = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "turnofftime")) {
    m_fTurnOffTime = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "master")) {
    m_sMaster = ALLOC_STRING(kvd->szValue);
  } else {
    CPointEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

// Prints only with the debug spawnflag set. A lock by the master is reported ahead of the on and
// off cases.
void CEnvState::ReportRefusal(USE_TYPE type, bool locked) {
  if (!Debugging()) return;
  ALERT(at_console, "DEBUG: env_state \"%s\" ", STRING(pev->targetname));
  if (locked)
    ALERT(at_console, "ignored trigger %s; locked by master \"%s\".\n", GetStringForUseType(type), STRING(m_sMaster));
  else if (type == USE_ON)
    ALERT(at_console, "ignored trigger USE_ON; already on\n");
  else if (type == USE_OFF)
    ALERT(at_console, "ignored trigger USE_OFF; already off\n");
  else
    ALERT(at_console, "ignored trigger %s.\n", GetStringForUseType(type));
}

// Reaches the on or off state and fires what belongs to it.
void CEnvState::Switch(bool on, CBaseEntity *activator, const char *how, bool quoted) {
  // The state changes before anything fires, so a target that reads this entity as its master
  // already sees the new one.
  m_iState = on ? STATE_ON : STATE_OFF;
  const string_t second = on ? pev->noise1 : pev->noise2;
  if (Debugging()) {
    ALERT(at_console, "DEBUG: env_state \"%s\" %s", STRING(pev->targetname), how);
    PrintFiringList(STRING(pev->target), STRING(second), quoted);
  }
  // The main target is told the direction with USE_ON or USE_OFF, while noise1 or noise2, picked
  // by that direction, gets a plain toggle.
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), activator, this, on ? USE_ON : USE_OFF, 0);
  if (!FStringNull(second)) FireTargets(STRING(second), activator, this, USE_TOGGLE, 0);
}

void CEnvState::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const bool toggles = ShouldToggle(type) != 0;
  // The master is asked only if the use would change something, so the report can tell a lock from
  // a use that had no effect. It is asked without an activator.
  const bool unlocked = toggles && UTIL_IsMasterTriggered(m_sMaster, nullptr);
  if (!toggles || !unlocked) {
    ReportRefusal(type, toggles && !unlocked);
    return;
  }
  const STATE state = GetState();
  // A use during a transition reverses it. With a turn-on delay of 5 and no turn-off delay, a
  // second toggle after 2 seconds goes straight to off and fires the off targets, though on was
  // never reached.
  const bool turnOn = state == STATE_OFF || state == STATE_TURN_OFF;
  if (!turnOn && state != STATE_ON && state != STATE_TURN_ON) return;
  const float delay = turnOn ? m_fTurnOnTime : m_fTurnOffTime;
  if (delay != 0) {
    m_iState = turnOn ? STATE_TURN_ON : STATE_TURN_OFF;
    if (Debugging())
      ALERT(at_console, "DEBUG: env_state \"%s\" triggered; will turn %s in %f seconds.\n", STRING(pev->targetname),
            turnOn ? "on" : "off", delay);
    SetNextThink(delay);
    return;
  }
  Switch(turnOn, activator, turnOn ? "triggered, turned on" : "triggered, turned off", true);
  // Drops the think still pending from a delayed switch that this use cut short.
  DontThink();
}

// The activator of the use isn't kept through the delay, so the targets receive this entity as
// their activator. In a settled state a think does nothing.
void CEnvState::Think() {
  if (m_iState == STATE_TURN_ON)
    Switch(true, this, "turned itself on", false);
  else if (m_iState == STATE_TURN_OFF)
    Switch(false, this, "turned itself off", false);
}
