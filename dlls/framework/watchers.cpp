// Entities that watch others: a watcher combines the states of named
// entities with a logic operation, a counter follows how many entities carry
// a name; both fire targets when what they see changes.
#include <cstdlib>

#include "movewith.h"
#include "util.h"

namespace {

constexpr int kMaxWatched = 16;
constexpr float kWatchInterval = 0.1f;
constexpr float kFirstWatch = 0.5f;
enum {
  // The first seven are settings that the code only reads. SF_WATCHER_WAS_TRUE is written by Think
  // to remember the last result, so it shares the word with them and must not overlap their bits.
  SF_WATCHER_TOGGLE = 1,
  SF_WATCHER_NOT_ON_TRUE = 2,
  SF_WATCHER_NOT_ON_FALSE = 4,
  SF_WATCHER_ON_NOT_ON = 8,
  SF_WATCHER_OFF_IS_ON = 0x10,
  SF_WATCHER_TURNING_IS_ON = 0x20,
  SF_WATCHER_IN_USE_IS_ON = 0x80,
  SF_WATCHER_WAS_TRUE = 0x200,
};
enum { SF_COUNT_FIRE_AT_START = 1, SF_COUNT_ON = 0x200, SF_COUNT_CHECKED = 0x8000 };
enum { LOGIC_AND = 0, LOGIC_OR, LOGIC_NAND, LOGIC_NOR, LOGIC_XOR, LOGIC_XNOR };

// Whether a watched state counts as on under the watcher's flags.
bool CountsAsOn(STATE state, int flags) {
  // With no flags set only STATE_ON counts. Flags 8 and 0x10 together invert the reading: on
  // counts as off and off counts as on.
  switch (state) {
    case STATE_ON: return !(flags & SF_WATCHER_ON_NOT_ON);
    case STATE_OFF: return (flags & SF_WATCHER_OFF_IS_ON) != 0;
    case STATE_TURN_ON:
    case STATE_TURN_OFF: return (flags & SF_WATCHER_TURNING_IS_ON) != 0;
    case STATE_IN_USE: return (flags & SF_WATCHER_IN_USE_IS_ON) != 0;
    default: return false;
  }
}

void FireNamed(string_t name, CBaseEntity *self) {
  if (!FStringNull(name)) FireTargets(STRING(name), self, self, USE_TOGGLE, 0);
}

}  // namespace

// --- watcher, multi_watcher -------------------------------------------------------

class CStateWatcher : public CBaseToggle {
 public:
  // One of the LOGIC_ values; with any other number the evaluation ends as false.
  int m_fLogic;
  int m_cTargets;
  // Only the first m_cTargets slots are filled, in the order the keys arrive.
  string_t m_iTargetName[kMaxWatched];
  // Not saved: set while the watcher asks its names. A watcher that finds
  // itself again (directly or through another watcher) counts as off there.
  int m_fEvaluating;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  // Both forms work the answer out afresh on each request instead of returning what the last think
  // stored, so a watcher that never thinks still has a state.
  STATE GetState() override { return EvalLogic(nullptr) ? STATE_ON : STATE_OFF; }
  STATE GetState(CBaseEntity *activator) override { return EvalLogic(activator) ? STATE_ON : STATE_OFF; }
  void Think() override;

  bool EvalLogic(CBaseEntity *locus);

 private:
  bool Evaluate(CBaseEntity *locus);
};

LINK_ENTITY_TO_CLASS(watcher, CStateWatcher)
LINK_ENTITY_TO_CLASS(multi_watcher, CStateWatcher)

TYPEDESCRIPTION CStateWatcher::m_SaveData[] = {
    DEFINE_FIELD(CStateWatcher, m_fLogic, ftInteger),
    DEFINE_FIELD(CStateWatcher, m_cTargets, ftInteger),
    DEFINE_ARRAY(CStateWatcher, m_iTargetName, ftString, kMaxWatched),
};
IMPLEMENT_SAVERESTORE(CStateWatcher, CBaseToggle)

void CStateWatcher::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "m_fLogic")) {
    m_fLogic = UTIL_WholeNumber(UTIL_TextToFloat(kvd->szValue));
    kvd->fHandled = 1;
    return;
  }
  // Under m_iszWatch the value is the name to watch. With any other key the key itself is the name
  // and its value is ignored, so no key reaches the base class.
  const bool named = FStrEq(kvd->szKeyName, "m_iszWatch");
  // Tested before the slot is written, which keeps the index within 0 to 15.
  if (m_cTargets >= kMaxWatched) {
    ALERT(at_console, named ? "%s: Too many targets for %s \"%s\" (limit is %d)\n"
                            : "WARNING - %s: Too many targets for %s \"%s\" (limit is %d)\n",
          kvd->szKeyName, STRING(pev->classname), STRING(pev->targetname), kMaxWatched);
    kvd->fHandled = 0;
    return;
  }
  char name[128];
  UTIL_StripToken(named ? kvd->szValue : kvd->szKeyName, name, sizeof(name));
  m_iTargetName[m_cTargets++] = ALLOC_STRING(name);
  kvd->fHandled = 1;
}

void CStateWatcher::Spawn() {
  pev->solid = SOLID_NOT;
  // Without a target there is nothing to fire, so no polling starts and the logic runs only when
  // GetState is called.
  if (!FStringNull(pev->target)) SetNextThink(kFirstWatch);
}

bool CStateWatcher::EvalLogic(CBaseEntity *locus) {
  if (m_fEvaluating) return false;
  // Evaluate returns from many places; setting and clearing the mark around the call means none of
  // them can leave it set.
  m_fEvaluating = 1;
  const bool result = Evaluate(locus);
  m_fEvaluating = 0;
  return result;
}

bool CStateWatcher::Evaluate(CBaseEntity *locus) {
  bool foundOn = false;
  // The count may come from a saved game, so it is held to the array's size again here.
  const int count = m_cTargets < kMaxWatched ? m_cTargets : kMaxWatched;
  for (int i = 0; i < count; ++i) {
    CBaseEntity *watched = UTIL_FindEntityByTargetname(nullptr, STRING(m_iTargetName[i]), locus);
    // A name that finds nothing counts as neither on nor off. If no name is found, AND, NOR and
    // XNOR are true and the others false.
    if (!watched) continue;
    if (!CountsAsOn(watched->GetState(), pev->spawnflags)) {
      // One entity that is off settles AND and NAND; the other operations just move on.
      if (m_fLogic == LOGIC_AND) return false;
      if (m_fLogic == LOGIC_NAND) return true;
      continue;
    }
    switch (m_fLogic) {
      case LOGIC_OR: return true;
      case LOGIC_NOR: return false;
      // XOR means exactly one on, not an odd number: for on, off, on the third entity returns
      // false. XNOR is its opposite, so the same three give true.
      case LOGIC_XOR:
        if (foundOn) return false;
        break;
      case LOGIC_XNOR:
        if (foundOn) return true;
        break;
      default: break;
    }
    foundOn = true;
  }
  // Reached when no entity settled the result early. OR and NAND fall to the default: OR met
  // nothing on, NAND nothing off.
  switch (m_fLogic) {
    case LOGIC_AND:
    case LOGIC_NOR: return true;
    case LOGIC_XOR: return foundOn;
    case LOGIC_XNOR: return !foundOn;
    default: return false;
  }
}

void CStateWatcher::Think() {
  // Scheduled first, so the early returns below do not stop the polling.
  SetNextThink(kWatchInterval);
  const bool was = (pev->spawnflags & SF_WATCHER_WAS_TRUE) != 0;
  const bool now = EvalLogic(nullptr);
  if (now)
    pev->spawnflags |= SF_WATCHER_WAS_TRUE;
  else
    pev->spawnflags &= ~SF_WATCHER_WAS_TRUE;
  // Only a change fires. The new result is already stored, so a change muted by the next test is
  // not fired later. With the mark clear at the start, a first result of true fires and a first
  // false does not.
  if (now == was) return;
  if (now ? (pev->spawnflags & SF_WATCHER_NOT_ON_TRUE) : (pev->spawnflags & SF_WATCHER_NOT_ON_FALSE)) return;
  const USE_TYPE type = (pev->spawnflags & SF_WATCHER_TOGGLE) ? USE_TOGGLE : (now ? USE_ON : USE_OFF);
  SUB_UseTargets(this, type, 0);
}

// --- watcher_count ----------------------------------------------------------------

class CWatcherCount : public CBaseToggle {
 public:
  void Spawn() override {
    pev->solid = SOLID_NOT;
    SetNextThink(kFirstWatch);
  }
  int ObjectCaps() override { return 0; }
  STATE GetState() override { return (pev->spawnflags & SF_COUNT_ON) ? STATE_ON : STATE_OFF; }
  void Think() override;
};

LINK_ENTITY_TO_CLASS(watcher_count, CWatcherCount)

void CWatcherCount::Think() {
  SetNextThink(kWatchInterval);
  int count = 0;
  const char *name = STRING(pev->noise);
  // An empty name skips the search and counts as 0.
  if (*name)
    for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e; e = UTIL_FindEntityByTargetname(e, name))
      ++count;
  // `frags` carries the count from one think to the next, and `impulse` is the threshold.
  const int old = UTIL_WholeNumber(pev->frags);
  const int limit = pev->impulse;
  // The first think only takes a starting count; at most it reports which side of the limit that
  // count is on.
  if (!(pev->spawnflags & SF_COUNT_CHECKED)) {
    pev->spawnflags |= SF_COUNT_CHECKED;
    if (pev->spawnflags & SF_COUNT_FIRE_AT_START) FireNamed(count < limit ? pev->netname : pev->message, this);
  } else if (count > old) {
    // Fires `message` only when the rise crosses the limit: with limit 3, going from 2 to 4 fires
    // it and then `noise1`, while 4 to 5 fires `noise1` alone.
    if (old < limit && limit <= count) FireNamed(pev->message, this);
    FireNamed(pev->noise1, this);
  } else if (count < old) {
    // The mirror case: with limit 3, falling from 4 to 2 fires `netname` and then `noise2`, while
    // 4 to 3 fires only `noise2`.
    if (count < limit && limit <= old) FireNamed(pev->netname, this);
    FireNamed(pev->noise2, this);
  }
  pev->frags = static_cast<float>(count);
}
