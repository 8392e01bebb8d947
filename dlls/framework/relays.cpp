// Point entities of the framework that pass triggers on: the relay with its
// master, alternate target and use types, the automatic trigger, the one-shot
// firer of a level change, and the multi-manager with its delays, bursts,
// loops and copies.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "globalstate.h"
#include "locus.h"
#include "movewith.h"
#include "triggers.h"
#include "util.h"

namespace {

enum { SF_RELAY_FIREONCE = 1, SF_RELAY_DEBUG = 2 };
constexpr int SF_RELAY_USESAME = static_cast<int>(0x80000000u);
enum { SF_AUTO_FIREONCE = 1, SF_AUTO_FROMPLAYER = 2 };

// "triggerstate" of a relay: 0 off, 2 toggle, 4 kill, 5 same, 7 value, else on.
USE_TYPE RelayUseType(int state) {
  static const struct {
    int state;
    USE_TYPE type;
  } kTypes[] = {{0, USE_OFF}, {2, USE_TOGGLE}, {4, USE_KILL}, {5, USE_SAME}, {7, USE_VALUE}};
  for (const auto &entry : kTypes)
    if (entry.state == state) return entry.type;
  return USE_ON;
}

}  // namespace

// --- trigger_relay ----------------------------------------------------------------

class CTriggerRelay : public CBaseDelay {
 public:
  USE_TYPE m_triggerType;
  string_t m_sMaster;
  string_t m_iszAltTarget;  // not saved, as the record has always been
  // Set while the relay's own firing runs: a chain of targets that leads
  // back here is not followed round again.
  int m_fFiring;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  bool Debugging() const { return (pev->spawnflags & SF_RELAY_DEBUG) != 0; }
  void FireAlternate(CBaseEntity *activator, USE_TYPE type);
  void Send(CBaseEntity *activator, USE_TYPE type, float value);
};

LINK_ENTITY_TO_CLASS(trigger_relay, CTriggerRelay)

TYPEDESCRIPTION CTriggerRelay::m_SaveData[] = {
    DEFINE_FIELD(CTriggerRelay, m_triggerType, ftInteger),
    DEFINE_FIELD(CTriggerRelay, m_sMaster, ftString),
};
IMPLEMENT_SAVERESTORE(CTriggerRelay, CBaseDelay)

void CTriggerRelay::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "master")) {
    m_sMaster = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iszAltTarget")) {
    m_iszAltTarget = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "triggerstate")) {
    m_triggerType = RelayUseType(UTIL_TextToInt(kvd->szValue));
  } else {
    CBaseDelay::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CTriggerRelay::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (m_fFiring) {
    ALERT(at_aiconsole, "trigger_relay %s: its targets lead back to it, use ignored\n", STRING(pev->targetname));
    return;
  }
  if (!UTIL_IsMasterTriggered(m_sMaster, activator)) {
    FireAlternate(activator, type);
    return;
  }
  if (Debugging()) {
    const char *from = !activator ? nullptr
                       : FStringNull(activator->pev->targetname) ? STRING(activator->pev->classname)
                                                                 : STRING(activator->pev->targetname);
    ALERT(at_console, "DEBUG: trigger_relay \"%s\" was sent %s", STRING(pev->targetname), GetStringForUseType(type));
    if (from)
      ALERT(at_console, " from \"%s\"", from);
    else
      ALERT(at_console, " (no locus)");
  }
  if (FStringNull(pev->target) && FStringNull(m_iszKillTarget)) {
    if (Debugging()) ALERT(at_console, ".\n");
    return;
  }
  if (!FStringNull(pev->message)) value = CalcLocus_Ratio(activator, STRING(pev->message));
  m_fFiring = 1;
  Send(activator, type, value);
  m_fFiring = 0;
  if (pev->spawnflags & SF_RELAY_FIREONCE) UTIL_Remove(this);
}

void CTriggerRelay::FireAlternate(CBaseEntity *activator, USE_TYPE type) {
  if (FStringNull(m_iszAltTarget)) {
    if (Debugging())
      ALERT(at_console, "DEBUG: trigger_relay \"%s\" wasn't activated: locked by master %s\n",
            STRING(pev->targetname), STRING(m_sMaster));
    return;
  }
  const USE_TYPE sent = (pev->spawnflags & SF_RELAY_USESAME) ? type : m_triggerType;
  m_fFiring = 1;
  FireTargets(STRING(m_iszAltTarget), activator, this, sent, 0);
  m_fFiring = 0;
  if (Debugging())
    ALERT(at_console, "DEBUG: trigger_relay \"%s\" locked by master %s - fired alternate target %s\n",
          STRING(pev->targetname), STRING(m_sMaster), STRING(m_iszAltTarget));
  if (!(pev->spawnflags & SF_RELAY_FIREONCE)) return;
  if (Debugging()) ALERT(at_console, "trigger_relay \"%s\" removes itself.\n", STRING(pev->targetname));
  UTIL_Remove(this);
}

// Same passes on what came in, value sends a ratio, any other type drops the
// value.
void CTriggerRelay::Send(CBaseEntity *activator, USE_TYPE type, float value) {
  const float delay = m_flDelay;
  const bool debug = Debugging();
  switch (m_triggerType) {
    case USE_SAME:
      if (debug && delay != 0) ALERT(at_console, ": will send %s(same) in %f seconds.\n", GetStringForUseType(type), delay);
      if (debug && delay == 0) ALERT(at_console, ": sending %s(same) now.\n", GetStringForUseType(type));
      SUB_UseTargets(activator, type, value);
      break;
    case USE_VALUE:
      if (debug && delay != 0) ALERT(at_console, ": will send ratio %f in %f seconds.\n", value, delay);
      if (debug && delay == 0) ALERT(at_console, ": sending ratio %f now.\n", value);
      SUB_UseTargets(activator, USE_VALUE, value);
      break;
    default:
      if (debug && delay != 0) ALERT(at_console, ": will send %s in %f seconds.\n", GetStringForUseType(m_triggerType), delay);
      if (debug && delay == 0) ALERT(at_console, ": sending %s now.\n", GetStringForUseType(m_triggerType));
      SUB_UseTargets(activator, m_triggerType, 0);
      break;
  }
}

// --- trigger_auto -----------------------------------------------------------------

// Fires in the first desired pass of the level, and again after a restore.
class CAutoTrigger : public CBaseDelay {
 public:
  string_t m_globalstate;
  int triggerType;

  static TYPEDESCRIPTION m_SaveData[];

  void DesiredAction() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Activate() override {
    UTIL_DesiredAction(this);
    CBaseDelay::Activate();
  }
};

LINK_ENTITY_TO_CLASS(trigger_auto, CAutoTrigger)

TYPEDESCRIPTION CAutoTrigger::m_SaveData[] = {
    DEFINE_FIELD(CAutoTrigger, m_globalstate, ftString),
    DEFINE_FIELD(CAutoTrigger, triggerType, ftInteger),
};
IMPLEMENT_SAVERESTORE(CAutoTrigger, CBaseDelay)

void CAutoTrigger::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "globalstate")) {
    m_globalstate = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "triggerstate")) {
    const int state = UTIL_TextToInt(kvd->szValue);
    triggerType = state == 0 ? USE_OFF : (state == 2 ? USE_TOGGLE : USE_ON);
  } else {
    CBaseDelay::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CAutoTrigger::DesiredAction() {
  if (!FStringNull(m_globalstate) && gGlobalState.EntityGetState(m_globalstate) != GLOBAL_ON) return;
  CBaseEntity *activator = this;
  if (pev->spawnflags & SF_AUTO_FROMPLAYER) {
    activator = UTIL_FindEntityByClassname(nullptr, "player");
    if (!activator) ALERT(at_error, "trigger_auto: \"From Player\" is ticked, but no player found!\n");
  }
  if (activator) SUB_UseTargets(activator, static_cast<USE_TYPE>(triggerType), 0);
  if (pev->spawnflags & SF_AUTO_FIREONCE) UTIL_Remove(this);
}

// --- fireanddie -------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(fireanddie, CFireAndDie)

void CFireAndDie::Spawn() { pev->classname = MAKE_STRING("fireanddie"); }

void CFireAndDie::Precache() { SetNextThink(m_flDelay); }

int CFireAndDie::ObjectCaps() { return CBaseDelay::ObjectCaps() | FCAP_FORCE_TRANSITION; }

void CFireAndDie::Think() {
  SUB_UseTargets(this, USE_TOGGLE, 0);
  UTIL_Remove(this);
}

// --- multi_manager ----------------------------------------------------------------

namespace {

constexpr int kMaxManagerTargets = 16;
enum {
  SF_MULTIMAN_THREAD = 1,
  SF_MULTIMAN_LOOP = 4,
  SF_MULTIMAN_ONLYONCE = 8,
  SF_MULTIMAN_SPAWNFIRE = 0x10,
  SF_MULTIMAN_DEBUG = 0x20,
  SF_MULTIMAN_TRIGGERSTATE = 0x20000000,
  SF_MULTIMAN_SAMETRIG = 0x40000000,
};
constexpr int SF_MULTIMAN_CLONE = static_cast<int>(0x80000000u);
enum { MODE_TIME = 0, MODE_CHOOSE = 1, MODE_PERCENT = 2, MODE_SIMULTANEOUS = 3 };
constexpr float kRemoveDelay = 0.1f;

}  // namespace

class CMultiManager : public CBaseEntity {
 public:
  STATE m_iState;
  int m_cTargets;
  int m_index;
  float m_startTime;
  string_t m_iTargetName[kMaxManagerTargets];
  float m_flTargetDelay[kMaxManagerTargets];
  float m_flWait;
  float m_flMaxWait;
  string_t m_sMaster;
  int m_iMode;
  string_t m_iszThreadName;
  string_t m_iszLocusThread;
  EHANDLE m_hActivator;
  USE_TYPE m_triggerType;
  // Not saved: set while the manager's own use or firing runs. A use that
  // comes back to it then starts its run in the next frame, as a run always
  // did, so chains that lead back here are not followed without end.
  int m_fInUse;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override { return m_iState; }
  int HasTarget(string_t name) override;

  VT_EXPORT void ManagerThink();
  VT_EXPORT void ManagerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void UseThink();

 private:
  int TargetCount() const { return m_cTargets < kMaxManagerTargets ? m_cTargets : kMaxManagerTargets; }
  bool IsClone() const { return (pev->spawnflags & SF_MULTIMAN_CLONE) != 0; }
  bool Debugging() const { return (pev->spawnflags & SF_MULTIMAN_DEBUG) != 0; }
  void Debug(const char *format, ...) __attribute__((format(printf, 2, 3)));
  float StartDelay() { return m_flMaxWait != 0 ? RANDOM_FLOAT(m_flWait, m_flMaxWait) : m_flWait; }
  bool ControlLoop(USE_TYPE type);
  void MakeCopy(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value, bool nested);
  void StartRun(CBaseEntity *activator, USE_TYPE type, bool nested);
  void EndRun(bool restartLoop);
  void FireTarget(int index, const char *how);
  void TimeThink();
  void BurstThink();
};

LINK_ENTITY_TO_CLASS(multi_manager, CMultiManager)

TYPEDESCRIPTION CMultiManager::m_SaveData[] = {
    DEFINE_FIELD(CMultiManager, m_cTargets, ftInteger),
    DEFINE_FIELD(CMultiManager, m_index, ftInteger),
    DEFINE_FIELD(CMultiManager, m_iState, ftInteger),
    DEFINE_FIELD(CMultiManager, m_iMode, ftInteger),
    DEFINE_FIELD(CMultiManager, m_startTime, ftTime),
    DEFINE_FIELD(CMultiManager, m_triggerType, ftInteger),
    DEFINE_ARRAY(CMultiManager, m_iTargetName, ftString, kMaxManagerTargets),
    DEFINE_ARRAY(CMultiManager, m_flTargetDelay, ftFloat, kMaxManagerTargets),
    DEFINE_FIELD(CMultiManager, m_sMaster, ftString),
    DEFINE_FIELD(CMultiManager, m_hActivator, ftHandle),
    DEFINE_FIELD(CMultiManager, m_flWait, ftFloat),
    DEFINE_FIELD(CMultiManager, m_flMaxWait, ftFloat),
    DEFINE_FIELD(CMultiManager, m_iszThreadName, ftString),
    DEFINE_FIELD(CMultiManager, m_iszLocusThread, ftString),
};
IMPLEMENT_SAVERESTORE(CMultiManager, CBaseEntity)

void CMultiManager::Debug(const char *format, ...) {
  if (!Debugging()) return;
  char text[384];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  ALERT(at_console, "DEBUG: multi_manager \"%s\": %s", STRING(pev->targetname), text);
}

void CMultiManager::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  kvd->fHandled = 1;
  if (FStrEq(key, "wait")) {
    m_flWait = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(key, "maxwait")) {
    m_flMaxWait = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(key, "master")) {
    m_sMaster = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "m_iszThreadName")) {
    m_iszThreadName = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "m_iszLocusThread")) {
    m_iszLocusThread = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(key, "mode")) {
    m_iMode = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(key, "triggerstate")) {
    static const USE_TYPE kTypes[] = {USE_TOGGLE, USE_ON, USE_OFF, USE_KILL};
    const int state = UTIL_TextToInt(kvd->szValue);
    if (state == 4)
      pev->spawnflags |= SF_MULTIMAN_SAMETRIG;
    else
      m_triggerType = (state >= 1 && state <= 3) ? kTypes[state] : USE_TOGGLE;
    pev->spawnflags |= SF_MULTIMAN_TRIGGERSTATE;
  } else if (m_cTargets < kMaxManagerTargets) {
    char name[128];
    UTIL_StripToken(key, name, sizeof(name));
    m_iTargetName[m_cTargets] = ALLOC_STRING(name);
    m_flTargetDelay[m_cTargets] = UTIL_TextToFloat(kvd->szValue);
    ++m_cTargets;
  } else {
    // Counted for the warning at spawn, never stored.
    if (m_cTargets < INT_MAX) ++m_cTargets;
    kvd->fHandled = 0;
  }
}

void CMultiManager::Spawn() {
  pev->solid = SOLID_NOT;
  SetUse(&CMultiManager::ManagerUse);
  SetThink(&CMultiManager::ManagerThink);
  m_iState = STATE_OFF;
  if (m_cTargets > kMaxManagerTargets) {
    ALERT(at_console, "WARNING: multi_manager \"%s\" has too many targets (limit is %d, it has %d)\n",
          STRING(pev->targetname), kMaxManagerTargets, m_cTargets);
    m_cTargets = kMaxManagerTargets;
  }
  if (!(pev->spawnflags & SF_MULTIMAN_TRIGGERSTATE)) m_triggerType = USE_TOGGLE;
  // Equal delays keep their key order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 1; i < m_cTargets; ++i) {
      if (m_flTargetDelay[i - 1] <= m_flTargetDelay[i]) continue;
      std::swap(m_flTargetDelay[i - 1], m_flTargetDelay[i]);
      std::swap(m_iTargetName[i - 1], m_iTargetName[i]);
      swapped = true;
    }
  }
  if (pev->spawnflags & SF_MULTIMAN_SPAWNFIRE) {
    SetThink(&CMultiManager::UseThink);
    SetUse(nullptr);
    UTIL_DesiredThink(this);
  }
}

int CMultiManager::HasTarget(string_t name) {
  for (int i = 0; i < TargetCount(); ++i)
    if (FStrEq(STRING(name), STRING(m_iTargetName[i]))) return 1;
  return 0;
}

void CMultiManager::UseThink() {
  SetThink(&CMultiManager::ManagerThink);
  SetUse(&CMultiManager::ManagerUse);
  Use(this, this, USE_TOGGLE, 0);
}

// True when the use was a loop's on or off switch and is done with.
bool CMultiManager::ControlLoop(USE_TYPE type) {
  if (!(pev->spawnflags & SF_MULTIMAN_LOOP)) return false;
  if (m_iState == STATE_OFF) {
    if (type != USE_OFF) return false;
    Debug("Loop already inactive.\n");
    return true;
  }
  if (type == USE_ON) {
    Debug("Loop already active.\n");
    return true;
  }
  Debug("Loop halted on request.\n");
  m_iState = STATE_OFF;
  if (IsClone() || (pev->spawnflags & SF_MULTIMAN_ONLYONCE)) {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(kRemoveDelay);
    SetUse(nullptr);
    Debug("loop halted (removing).\n");
  } else {
    SetThink(nullptr);
    Debug("loop halted.\n");
  }
  return true;
}

void CMultiManager::ManagerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (ControlLoop(type)) return;
  if (!UTIL_IsMasterTriggered(m_sMaster, activator)) {
    Debug("Can't trigger, locked by master \"%s\".\n", STRING(m_sMaster));
    return;
  }
  const bool nested = m_fInUse != 0;
  m_fInUse = 1;
  if ((pev->spawnflags & SF_MULTIMAN_THREAD) && !IsClone())
    MakeCopy(activator, caller, type, value, nested);
  else
    StartRun(activator, type, nested);
  m_fInUse = nested;
}

// The copy runs in the manager's place; the manager stays ready.
void CMultiManager::MakeCopy(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value, bool nested) {
  CMultiManager *copy = GetClassPtr(static_cast<CMultiManager *>(nullptr));
  if (!copy) {
    ALERT(at_warning, "No free entity for a copy of multi_manager %s\n", STRING(pev->targetname));
    return;
  }
  edict_t *own = copy->pev->containing_edict;
  std::memcpy(copy->pev, pev, sizeof(*pev));
  copy->pev->containing_edict = own;
  copy->pev->spawnflags |= SF_MULTIMAN_CLONE;
  copy->m_cTargets = TargetCount();
  copy->m_triggerType = m_triggerType;
  copy->m_iMode = m_iMode;
  copy->m_flWait = m_flWait;
  copy->m_flMaxWait = m_flMaxWait;
  std::memcpy(copy->m_iTargetName, m_iTargetName, sizeof(m_iTargetName));
  std::memcpy(copy->m_flTargetDelay, m_flTargetDelay, sizeof(m_flTargetDelay));
  if (!FStringNull(m_iszThreadName)) copy->pev->targetname = m_iszThreadName;
  Debug("Creating clone.\n");
  copy->m_fInUse = nested;
  copy->ManagerUse(activator, caller, type, value);
  copy->m_fInUse = 0;
  if (!FStringNull(m_iszLocusThread)) FireTargets(STRING(m_iszLocusThread), copy, this, USE_TOGGLE, 0);
}

void CMultiManager::StartRun(CBaseEntity *activator, USE_TYPE type, bool nested) {
  m_hActivator = activator;
  m_index = 0;
  float delay = 0;
  if (m_flMaxWait != 0 || m_flWait != 0) {
    delay = StartDelay();
    m_iState = STATE_TURN_ON;
  } else {
    m_iState = STATE_ON;
  }
  m_startTime = gpGlobals->time + delay;
  if (m_iMode == MODE_TIME && TargetCount() > 0 && m_flTargetDelay[0] < 0) delay += m_flTargetDelay[0];
  if (pev->spawnflags & SF_MULTIMAN_SAMETRIG) m_triggerType = type;
  if (pev->spawnflags & SF_MULTIMAN_LOOP)
    SetUse(&CMultiManager::ManagerUse);
  else
    SetUse(nullptr);
  SetThink(&CMultiManager::ManagerThink);
  if (delay > 0) {
    Debug("Begin in %f seconds.\n", delay);
    SetNextThink(delay);
  } else if (nested) {
    SetNextThink(0);
  } else {
    ManagerThink();
  }
}

void CMultiManager::ManagerThink() {
  if (!UTIL_AllowImmediateFiring(this)) {
    if (IsClone()) UTIL_Remove(this);
    return;
  }
  const int wasInUse = m_fInUse;
  m_fInUse = 1;
  if (m_iMode == MODE_TIME)
    TimeThink();
  else
    BurstThink();
  m_fInUse = wasInUse;
}

// After the last target or burst: loop again, go, or wait for the next use.
void CMultiManager::EndRun(bool restartLoop) {
  if (restartLoop) {
    const bool waits = m_flMaxWait != 0 || m_flWait != 0;
    const float delay = waits ? StartDelay() : 0;
    m_iState = (waits || m_iMode != MODE_TIME) ? STATE_TURN_ON : STATE_ON;
    m_index = 0;
    Debug("restarting loop.\n");
    SetNextThink(delay);
    m_startTime = m_iMode == MODE_TIME ? gpGlobals->time + delay : m_fNextThink;
  } else if (IsClone() || (pev->spawnflags & SF_MULTIMAN_ONLYONCE)) {
    m_iState = STATE_OFF;
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(kRemoveDelay);
    SetUse(nullptr);
    Debug("killed.\n");
  } else {
    m_iState = STATE_OFF;
    SetThink(nullptr);
    SetUse(&CMultiManager::ManagerUse);
    Debug("last burst.\n");
  }
}

void CMultiManager::FireTarget(int index, const char *how) {
  Debug("firing \"%s\"%s.\n", STRING(m_iTargetName[index]), how);
  FireTargets(STRING(m_iTargetName[index]), m_hActivator, this, m_triggerType, 0);
}

void CMultiManager::TimeThink() {
  const int count = TargetCount();
  const float elapsed = gpGlobals->time - m_startTime;
  const int first = m_index < 0 ? 0 : m_index;
  int next = first;
  while (next < count && m_flTargetDelay[next] <= elapsed) ++next;
  if (next < count) {
    m_index = next;
    m_iState = STATE_ON;
    AbsoluteNextThink(m_startTime + m_flTargetDelay[next]);
  } else {
    EndRun((pev->spawnflags & SF_MULTIMAN_LOOP) != 0);
  }
  for (int i = first; i < count && elapsed >= m_flTargetDelay[i]; ++i) FireTarget(i, "");
}

void CMultiManager::BurstThink() {
  EndRun((pev->spawnflags & SF_MULTIMAN_LOOP) != 0);
  const int count = TargetCount();
  switch (m_iMode) {
    case MODE_CHOOSE: {
      float total = 0;
      for (int i = 0; i < count; ++i) total += m_flTargetDelay[i];
      if (total == 0) {
        if (count > 0) FireTarget(RANDOM_LONG(0, count - 1), " (random choice)");
        break;
      }
      const float chosen = RANDOM_FLOAT(0, total);
      float sum = 0;
      for (int i = 0; i < count; ++i) {
        sum += m_flTargetDelay[i];
        if (sum < chosen) continue;
        FireTarget(i, " (weighted random choice)");
        break;
      }
      break;
    }
    case MODE_PERCENT:
      for (int i = 0; i < count; ++i) {
        if (m_flTargetDelay[i] < RANDOM_LONG(0, 100)) continue;
        Debug("firing \"%s\" (%f%% chance).\n", STRING(m_iTargetName[i]), m_flTargetDelay[i]);
        FireTargets(STRING(m_iTargetName[i]), m_hActivator, this, m_triggerType, 0);
      }
      break;
    case MODE_SIMULTANEOUS:
      for (int i = 0; i < count; ++i) FireTarget(i, " (simultaneous)");
      break;
    default:
      break;
  }
}
