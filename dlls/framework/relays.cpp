// What the framework adds to the relays: the relay's master, alternate
// target, use types and debug lines; the automatic trigger's desired pass and
// "From Player"; the multi-manager's start delays, burst modes, loops, master,
// use types, named copies, start by itself and debug lines.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "locus.h"
#include "movewith.h"
#include "relays.h"
#include "triggers.h"
#include "util.h"

namespace {

enum { SF_RELAY_DEBUG = 2 };
// Bit 31 does not fit a positive int, so the value goes through unsigned and comes out negative.
// Test the flag with a plain bit-and, not with a greater-than-zero check.
constexpr int SF_RELAY_USESAME = static_cast<int>(0x80000000u);
enum { SF_AUTO_FROMPLAYER = 2 };

}  // namespace

// The relays pass on kill, the use they received and value too (the
// automatic trigger switches on for them).
bool FurtherTriggerState(int state, USE_TYPE *type) {
  // States 4, 5 and 7 map to kill, same and value. For any other state the function returns false
  // and leaves *type untouched, so the caller's own value stands.
  static const struct {
    int state;
    USE_TYPE type;
  } kTypes[] = {{4, USE_KILL}, {5, USE_SAME}, {7, USE_VALUE}};
  for (const auto &entry : kTypes) {
    if (entry.state != state) continue;
    *type = entry.type;
    return true;
  }
  return false;
}

// --- trigger_relay ----------------------------------------------------------------

bool CTriggerRelay::KeyValueOfFramework(KeyValueData *kvd) {
  // Both keys are marked handled below; any other key returns false with fHandled unchanged, which
  // leaves it to the caller.
  if (FStrEq(kvd->szKeyName, "master"))
    m_sMaster = ALLOC_STRING(kvd->szValue);
  else if (FStrEq(kvd->szKeyName, "m_iszAltTarget"))
    m_iszAltTarget = ALLOC_STRING(kvd->szValue);
  else
    return false;
  kvd->fHandled = 1;
  return true;
}

bool CTriggerRelay::Debugging() const { return (pev->spawnflags & SF_RELAY_DEBUG) != 0; }

// The master is asked before anything else, and a locked relay goes to FireAlternate instead. The
// result says whether something was sent: false means that there was neither a target nor a kill
// target, or that a locked relay had no alternate.
bool CTriggerRelay::Relay(CBaseEntity *activator, USE_TYPE type, float value) {
  if (!UTIL_IsMasterTriggered(m_sMaster, activator)) return FireAlternate(activator, type);
  if (Debugging()) {
    const char *from = !activator ? nullptr
                       : FStringNull(activator->pev->targetname) ? STRING(activator->pev->classname)
                                                                 : STRING(activator->pev->targetname);
    // Printed without a newline on purpose: the activator's name follows, and then either the lone
    // full stop or one of the lines in Send ends the sentence.
    ALERT(at_console, "DEBUG: trigger_relay \"%s\" was sent %s", STRING(pev->targetname), GetStringForUseType(type));
    if (from)
      ALERT(at_console, " from \"%s\"", from);
    else
      ALERT(at_console, " (no locus)");
  }
  if (FStringNull(pev->target) && FStringNull(m_iszKillTarget)) {
    if (Debugging()) ALERT(at_console, ".\n");
    return false;
  }
  // A locus named in "message" replaces the value that came in. Send passes it on for the same and
  // value types and sends 0 for the others.
  if (!FStringNull(pev->message)) value = CalcLocus_Ratio(activator, STRING(pev->message));
  Send(activator, type, value);
  return true;
}

bool CTriggerRelay::FireAlternate(CBaseEntity *activator, USE_TYPE type) {
  if (FStringNull(m_iszAltTarget)) {
    if (Debugging())
      ALERT(at_console, "DEBUG: trigger_relay \"%s\" wasn't activated: locked by master %s\n",
            STRING(pev->targetname), STRING(m_sMaster));
    return false;
  }
  // With the flag the alternate target gets the use type that the relay received; without it, the
  // relay's own type. The alternate is fired at once, without the relay's delay.
  const USE_TYPE sent = (pev->spawnflags & SF_RELAY_USESAME) ? type : static_cast<USE_TYPE>(triggerType);
  FireTargets(STRING(m_iszAltTarget), activator, this, sent, 0);
  if (Debugging())
    ALERT(at_console, "DEBUG: trigger_relay \"%s\" locked by master %s - fired alternate target %s\n",
          STRING(pev->targetname), STRING(m_sMaster), STRING(m_iszAltTarget));
  // This only reports the removal; nothing here removes the relay.
  if (Debugging() && (pev->spawnflags & SF_RELAY_FIREONCE))
    ALERT(at_console, "trigger_relay \"%s\" removes itself.\n", STRING(pev->targetname));
  return true;
}

// Same passes on what came in, value sends a ratio, any other type drops the
// value.
void CTriggerRelay::Send(CBaseEntity *activator, USE_TYPE type, float value) {
  const float delay = m_flDelay;
  const bool debug = Debugging();
  switch (triggerType) {
    case USE_SAME:
      // The debug line comes before SUB_UseTargets, so that it stands ahead of whatever the
      // targets print when they fire at once.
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
      if (debug && delay != 0) ALERT(at_console, ": will send %s in %f seconds.\n", GetStringForUseType(static_cast<USE_TYPE>(triggerType)), delay);
      if (debug && delay == 0) ALERT(at_console, ": sending %s now.\n", GetStringForUseType(static_cast<USE_TYPE>(triggerType)));
      SUB_UseTargets(activator, static_cast<USE_TYPE>(triggerType), 0);
      break;
  }
}

// --- trigger_auto -----------------------------------------------------------------

void CAutoTrigger::Activate() {
  UTIL_DesiredAction(this);
  CBaseDelay::Activate();
}

// Without the flag the trigger is its own activator. With it the result can be null when no player
// exists yet, and the caller has to cope with that.
CBaseEntity *CAutoTrigger::FiringActivator() {
  if (!(pev->spawnflags & SF_AUTO_FROMPLAYER)) return this;
  CBaseEntity *player = UTIL_FirstPlayer();
  if (!player) ALERT(at_error, "trigger_auto: \"From Player\" is ticked, but no player found!\n");
  return player;
}

// --- fireanddie -------------------------------------------------------------------

int CFireAndDie::ObjectCaps() { return CBaseDelay::ObjectCaps() | FCAP_FORCE_TRANSITION; }

// --- multi_manager ----------------------------------------------------------------

namespace {

enum {
  SF_MULTIMAN_LOOP = 4,
  SF_MULTIMAN_ONLYONCE = 8,
  SF_MULTIMAN_SPAWNFIRE = 0x10,
  SF_MULTIMAN_DEBUG = 0x20,
  SF_MULTIMAN_TRIGGERSTATE = 0x20000000,
  SF_MULTIMAN_SAMETRIG = 0x40000000,
};
// The mode decides how each number in m_flTargetDelay is read: seconds after the start, a weight
// for the single choice, a chance in percent, or not at all when the targets fire together.
enum { MODE_TIME = 0, MODE_CHOOSE = 1, MODE_PERCENT = 2, MODE_SIMULTANEOUS = 3 };
// Removal waits for a later think because EndRun sets it up before the targets are fired, and
// firing them still needs this entity's names and activator.
constexpr float kRemoveDelay = 0.1f;

}  // namespace

bool CMultiManager::Debugging() const { return (pev->spawnflags & SF_MULTIMAN_DEBUG) != 0; }

// Drawn anew at each call, so a loop can wait differently every round. A wait of 2 with a maximum
// of 5 gives 2 to 5 seconds; with a maximum of 0 it is exactly 2.
float CMultiManager::StartDelay() { return m_flMaxWait != 0 ? RANDOM_FLOAT(m_flWait, m_flMaxWait) : m_flWait; }

void CMultiManager::Debug(const char *format, ...) {
  if (!Debugging()) return;
  char text[384];
  va_list args;
  va_start(args, format);
  // Text longer than the buffer is cut off, not overrun. The result is then printed through "%s",
  // so a percent sign in a target's name is not read as a format.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  ALERT(at_console, "DEBUG: multi_manager \"%s\": %s", STRING(pev->targetname), text);
}

bool CMultiManager::KeyValueOfFramework(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  if (FStrEq(key, "maxwait")) {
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
    // 0 to 3 pick from this table, 4 sets the flag that passes on the received type, and any other
    // number falls back to toggle.
    static const USE_TYPE kTypes[] = {USE_TOGGLE, USE_ON, USE_OFF, USE_KILL};
    const int state = UTIL_TextToInt(kvd->szValue);
    if (state == 4)
      pev->spawnflags |= SF_MULTIMAN_SAMETRIG;
    else
      m_triggerType = (state >= 1 && state <= 3) ? kTypes[state] : USE_TOGGLE;
    // Records that the key was given; without this mark SpawnOfFramework would reset the type to
    // toggle.
    pev->spawnflags |= SF_MULTIMAN_TRIGGERSTATE;
  } else if (m_cTargets >= MAX_MULTI_TARGETS) {
    // Counted for the warning at spawn, never stored.
    if (m_cTargets < INT_MAX) ++m_cTargets;
    kvd->fHandled = 0;
  } else {
    return false;
  }
  return true;
}

void CMultiManager::SpawnOfFramework() {
  m_iState = STATE_OFF;
  if (m_cTargets > MAX_MULTI_TARGETS) {
    ALERT(at_console, "WARNING: multi_manager \"%s\" has too many targets (limit is %d, it has %d)\n",
          STRING(pev->targetname), MAX_MULTI_TARGETS, m_cTargets);
    // The count may have run past the arrays while keys were read, so it is cut back here before
    // any loop uses it as a bound.
    m_cTargets = MAX_MULTI_TARGETS;
  }
  if (!(pev->spawnflags & SF_MULTIMAN_TRIGGERSTATE)) m_triggerType = USE_TOGGLE;
  if (pev->spawnflags & SF_MULTIMAN_SPAWNFIRE) {
    SetThink(&CMultiManager::UseThink);
    // No use is accepted until UseThink has put the handlers back, so nothing can start the
    // manager ahead of its own first run.
    SetUse(nullptr);
    UTIL_DesiredThink(this);
  }
}

void CMultiManager::UseThink() {
  // Both handlers go in before the call, as Use works through the use handler that the spawn
  // cleared.
  SetThink(&CMultiManager::ManagerThink);
  SetUse(&CMultiManager::ManagerUse);
  Use(this, this, USE_TOGGLE, 0);
}

// True when the use was a loop's on or off switch and is done with.
bool CMultiManager::ControlLoop(USE_TYPE type) {
  if (!(pev->spawnflags & SF_MULTIMAN_LOOP)) return false;
  // An idle loop swallows only "off"; any other type returns false and goes on to start a run. A
  // loop that is running or waiting to start swallows "on" and is halted by everything else,
  // toggle included.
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
    // Stops a new use from reviving the entity in the moment before it is removed.
    SetUse(nullptr);
    Debug("loop halted (removing).\n");
  } else {
    // Dropping the think cancels the pending round. The use handler stays, so the next use starts
    // the loop afresh.
    SetThink(nullptr);
    Debug("loop halted.\n");
  }
  return true;
}

void CMultiManager::ManagerUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // Comes before the master check, so a running loop can be halted even while its master is
  // locked.
  if (ControlLoop(type)) return;
  if (!UTIL_IsMasterTriggered(m_sMaster, activator)) {
    Debug("Can't trigger, locked by master \"%s\".\n", STRING(m_sMaster));
    return;
  }
  // Already set when one of this manager's own targets uses it again while it is firing. StartRun
  // then puts the run off to a think instead of recursing.
  const bool nested = m_fInUse != 0;
  m_fInUse = 1;
  if (ShouldClone())
    MakeCopy(activator, caller, type, value, nested);
  else
    StartRun(activator, type, nested);
  // Puts back the value found on entry, so an inner use does not clear the mark of the outer one.
  m_fInUse = nested;
}

// The copy runs in the manager's place; the manager stays ready.
void CMultiManager::MakeCopy(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value, bool nested) {
  CMultiManager *copy = Clone();
  if (!copy) return;
  copy->m_triggerType = m_triggerType;
  copy->m_iMode = m_iMode;
  copy->m_flWait = m_flWait;
  copy->m_flMaxWait = m_flMaxWait;
  if (!FStringNull(m_iszThreadName)) copy->pev->targetname = m_iszThreadName;
  Debug("Creating clone.\n");
  // The copy takes over the nested mark for its first use, so it too waits for a think when the
  // manager was used from within its own firing. The mark is cleared right after.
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
  // A negative first delay brings the first think forward but leaves the start time alone. With a
  // wait of 3 and a first delay of -1, the think comes after 2 seconds, when the elapsed time is
  // -1 and that target is due.
  if (m_iMode == MODE_TIME && TargetCount() > 0 && m_flTargetDelay[0] < 0) delay += m_flTargetDelay[0];
  if (pev->spawnflags & SF_MULTIMAN_SAMETRIG) m_triggerType = type;
  // A loop must keep hearing uses so that it can be halted. Other runs are deaf until EndRun
  // restores the handler.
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
  // Marks the manager as busy while its targets fire, which is how ManagerUse recognises a nested
  // use.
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
    // The burst modes have no time between targets, so their loops report turning on between
    // rounds even without a wait.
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
  // Negative while a first target with a negative delay is due before the start time.
  const float elapsed = gpGlobals->time - m_startTime;
  const int first = m_index < 0 ? 0 : m_index;
  int next = first;
  while (next < count && m_flTargetDelay[next] <= elapsed) ++next;
  // The scan stops at the first target not yet due, so the delays must be in ascending order. With
  // delays 0, 0.5, 0.5 and 2 and 0.5 seconds elapsed, it goes from 1 to 3, sets the think for 2
  // and fires targets 1 and 2.
  if (next < count) {
    m_index = next;
    m_iState = STATE_ON;
    AbsoluteNextThink(m_startTime + m_flTargetDelay[next]);
  } else {
    EndRun((pev->spawnflags & SF_MULTIMAN_LOOP) != 0);
  }
  // Firing comes last, after the next think or the end of the run is settled, so a target that
  // halts or restarts this manager is not overruled. It works from the local start index because
  // EndRun may have reset m_index.
  for (int i = first; i < count && elapsed >= m_flTargetDelay[i]; ++i) FireTarget(i, "");
}

void CMultiManager::BurstThink() {
  // The run is closed before any target fires, so that a use coming back from a target keeps its
  // effect.
  EndRun((pev->spawnflags & SF_MULTIMAN_LOOP) != 0);
  const int count = TargetCount();
  switch (m_iMode) {
    case MODE_CHOOSE: {
      float total = 0;
      for (int i = 0; i < count; ++i) total += m_flTargetDelay[i];
      // Without any weight the choice is even among all targets.
      if (total == 0) {
        if (count > 0) FireTarget(RANDOM_LONG(0, count - 1), " (random choice)");
        break;
      }
      const float chosen = RANDOM_FLOAT(0, total);
      float sum = 0;
      for (int i = 0; i < count; ++i) {
        sum += m_flTargetDelay[i];
        // The first running sum to reach the roll wins. Weights 10, 30 and 60 with a roll of 35
        // give sums of 10 and 40, so the second target fires.
        if (sum < chosen) continue;
        FireTarget(i, " (weighted random choice)");
        break;
      }
      break;
    }
    case MODE_PERCENT:
      for (int i = 0; i < count; ++i) {
        // Each target rolls for itself, so several or none may fire. A chance of 25 passes on
        // rolls 0 to 25, and 100 passes on every roll.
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
