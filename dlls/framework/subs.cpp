// Target firing of the framework: use-type prefixes, an activator named in
// parentheses, references, kill targets as uses of their own, and queued
// alias changes applied when a firing is complete; masters through states.
#include <cmath>
#include <cstring>

#include "alias.h"
#include "movewith.h"
#include "util.h"

// Their keys are for the map compiler only.
LINK_ENTITY_TO_CLASS(info_texlights, CNullEntity)
LINK_ENTITY_TO_CLASS(info_compile_parameters, CNullEntity)

namespace {

// Each part of a "name(activator)" text.
constexpr int kMaxTargetPart = 79;

// Each array has one byte more than the longest part, for the terminator. The contents are set
// only when SplitParenthesis returns Split.
struct SplitName {
  char name[kMaxTargetPart + 1];
  char inner[kMaxTargetPart + 1];
};

// None and Unclosed stay apart because callers answer them differently: a firing drops None
// silently and reports Unclosed, while a master check passes on None and fails on Unclosed.
enum class Parenthesis { None, Unclosed, Split };

// Splits "name(inner)" into its two parts, each cut to its limit.
Parenthesis SplitParenthesis(const char *text, SplitName &out) {
  const char *open = std::strchr(text, '(');
  if (!open) return Parenthesis::None;
  // The search starts after the "(", and whatever follows the first ")" is ignored: "door(bob)x"
  // gives "door" and "bob".
  const char *close = std::strchr(open + 1, ')');
  if (!close) return Parenthesis::Unclosed;
  auto copy = [](char *to, const char *from, size_t length) {
    // A part of 100 characters keeps its first 79, and the terminator lands on index 79, the last
    // byte.
    if (length > kMaxTargetPart) length = kMaxTargetPart;
    std::memcpy(to, from, length);
    to[length] = '\0';
  };
  copy(out.name, text, static_cast<size_t>(open - text));
  copy(out.inner, open + 1, static_cast<size_t>(close - open - 1));
  return Parenthesis::Split;
}

// A master as the framework finds it: a reference, else the first entity of
// that target name with a game object.
CBaseEntity *FindMaster(const char *name) {
  if (CBaseEntity *referenced = UTIL_FollowReference(nullptr, name)) return referenced;
  return UTIL_FindEntityByString(nullptr, "targetname", name);
}

// The search resumes from the entity just passed to UTIL_Remove, so that entity must still be
// usable as a starting point after the call.
void KillEach(const char *name, CBaseEntity *first, CBaseEntity *activator) {
  for (CBaseEntity *target = first; target; target = UTIL_FindEntityByTargetname(target, name, activator)) {
    if (target->pev->flags & FL_KILLME) continue;
    ALERT(at_aiconsole, "Use_kill on %s\n", STRING(target->pev->classname));
    UTIL_Remove(target);
  }
}

// Two activators come in: lookupActivator resolves the name and must be the one that found
// `first`, so that the search continues consistently, while `activator` is what each target's Use
// receives. `text` serves the log alone.
void UseEach(const char *name, const char *text, CBaseEntity *first, CBaseEntity *activator,
             CBaseEntity *lookupActivator, CBaseEntity *caller, USE_TYPE type, float value) {
  for (CBaseEntity *target = first; target; target = UTIL_FindEntityByTargetname(target, name, lookupActivator)) {
    if (target->pev->flags & FL_KILLME) continue;
    ALERT(at_aiconsole, "Found: %s, firing (%s)\n", STRING(target->pev->classname), text);
    target->Use(activator, caller, type, value);
  }
}

}  // namespace

void FireTargets(const char *targetName, CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!targetName || type == USE_NOT) return;
  CFiringGuard guard(caller, "firing");
  if (guard.Refused()) return;
  const char *text = targetName;
  // A prefix overrides the type the caller passed, and just one character is stripped: "+-door" is
  // looked up as "-door" with USE_ON.
  if (text[0] == '-') {
    ++text;
    type = USE_OFF;
  } else if (text[0] == '+') {
    ++text;
    type = USE_ON;
  }
  ALERT(at_aiconsole, "Firing: (%s)\n", text);

  const char *name = text;
  CBaseEntity *handedActivator = activator;
  SplitName split;
  // The whole text is tried as a name first, so an entity really named "door(bob)" wins over the
  // split reading.
  CBaseEntity *first = UTIL_FindEntityByTargetname(nullptr, text, activator);
  if (!first) {
    switch (SplitParenthesis(text, split)) {
      case Parenthesis::None:
        return;
      case Parenthesis::Unclosed:
        ALERT(at_error, "Missing ')' in target value \"%s\"", targetName);
        return;
      case Parenthesis::Split:
        break;
    }
    // Both parts are looked up with the original activator, and if either finds nothing, nothing
    // fires.
    handedActivator = UTIL_FindEntityByTargetname(nullptr, split.inner, activator);
    if (!handedActivator) return;
    first = UTIL_FindEntityByTargetname(nullptr, split.name, activator);
    if (!first) return;
    name = split.name;
  }

  if (type == USE_KILL)
    KillEach(name, first, activator);
  else
    UseEach(name, text, first, handedActivator, activator, caller, type, value);
  // Flushing inside the loops could change what the name stands for halfway through a search.
  UTIL_FlushAliases();
}

// With a delay, the work passes to a temporary entity that calls this method again from
// DelayThink; its targets then see that entity as caller, not this one. The given type applies to
// the target, while the kill target is fired with USE_KILL.
void CBaseDelay::SUB_UseTargets(CBaseEntity *activator, USE_TYPE type, float value) {
  if (FStringNull(pev->target) && FStringNull(m_iszKillTarget)) return;
  if (m_flDelay != 0) {
    CBaseDelay *temp = GetClassPtr(static_cast<CBaseDelay *>(nullptr));
    if (!temp) {
      ALERT(at_warning, "No free entity for DelayedUse: firing of \"%s\" dropped\n", STRING(pev->target));
      return;
    }
    temp->pev->classname = MAKE_STRING("DelayedUse");
    temp->SetNextThink(std::fmax(m_flDelay, 0.0f));  // a think at or before the start never comes
    temp->SetThink(&CBaseDelay::DelayThink);
    temp->pev->button = static_cast<int>(type);  // the value is not carried
    temp->m_iszKillTarget = m_iszKillTarget;
    // A zero delay makes the second call fire at once instead of creating yet another temporary
    // entity.
    temp->m_flDelay = 0;
    temp->pev->target = pev->target;
    temp->m_hActivator = activator;
    return;
  }
  if (!FStringNull(m_iszKillTarget)) {
    ALERT(at_aiconsole, "KillTarget: %s\n", STRING(m_iszKillTarget));
    FireTargets(STRING(m_iszKillTarget), activator, this, USE_KILL, 0);
  }
  if (!FStringNull(pev->target)) FireTargets(STRING(pev->target), activator, this, type, value);
}

void CBaseDelay::DelayThink() {
  if (UTIL_AllowImmediateFiring(this)) SUB_UseTargets(m_hActivator, static_cast<USE_TYPE>(pev->button), 0);
  // The entity goes whether or not firing was allowed, and nothing may touch its members after
  // this.
  g_engfuncs.remove_entity(edict());
}

// "~" inverts the state of a master that was found; it does not affect the early returns, so a
// missing master passes with or without it.
bool UTIL_IsMasterTriggered(string_t masterName, CBaseEntity *activator) {
  if (FStringNull(masterName)) return true;
  const char *name = STRING(masterName);
  const bool inverted = name[0] == '~';
  if (inverted) ++name;

  CBaseEntity *master = FindMaster(name);
  if (!master) {
    SplitName split;
    switch (SplitParenthesis(name, split)) {
      case Parenthesis::None:
        ALERT(at_console, "Master \"%s\" not found!\n", name);
        return true;
      case Parenthesis::Unclosed:
        ALERT(at_error, "Missing ')' in master \"%s\"\n", name);
        return false;
      case Parenthesis::Split:
        break;
    }
    // The entity named in parentheses replaces the activator for the GetState call below.
    activator = FindMaster(split.inner);
    master = FindMaster(split.name);
    if (!master) return true;
  }
  // Only STATE_ON counts as on: a master still in STATE_TURN_ON blocks, or passes when inverted.
  const bool on = master->GetState(activator) == STATE_ON;
  return inverted ? !on : on;
}
