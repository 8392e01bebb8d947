// Alias entities and the queue of their changes: a change made during a
// firing takes effect when that firing is complete, so one firing sees one
// consistent set of values.
#include "alias.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movewith.h"
#include "util.h"
#include "world.h"

namespace {

// Lets a name stand for other entities and lets maps change what it stands for. Triggers and
// groups call ChangeValue on an alias, which parks the new value and joins a linked list headed in
// the world entity; UTIL_FlushAliases later empties that list and makes the parked values current.
// Lookups go through FollowAlias, which reads current values only. A multi_alias keeps fixed
// targets and picks among them by mode, while an info_group maps member names to values.
enum { SF_ALIAS_OFF = 1, SF_ALIAS_DEBUG = 2 };
enum { SF_GROUP_DEBUG = 2 };
enum { SF_CHANGEALIAS_RESOLVE = 1 };

// The default member's value: one buffer, overwritten by the next call.
char gGroupMemberBuffer[kMaxAliasName + 1];

// A key name as a target or member name: up to its first '#'.
string_t StrippedName(const char *key) {
  // Cutting at '#' lets distinct keys name one target: "door#1" and "door#2" both give "door".
  char name[kMaxAliasName + 1];
  UTIL_StripToken(key, name, sizeof(name));
  return ALLOC_STRING(name);
}

}  // namespace

LINK_ENTITY_TO_CLASS(info_alias, CInfoAlias)
LINK_ENTITY_TO_CLASS(multi_alias, CMultiAlias)
LINK_ENTITY_TO_CLASS(info_group, CInfoGroup)
LINK_ENTITY_TO_CLASS(trigger_changealias, CTriggerChangeAlias)

TYPEDESCRIPTION CBaseAlias::m_SaveData[] = {
    DEFINE_FIELD(CBaseAlias, m_pNextAlias, ftClassPointer),
};
// CInfoAlias needs no table of its own: its on/off flag, current value and parked value live in
// spawnflags, message and noise, which the variable block's table covers.
IMPLEMENT_SAVERESTORE(CBaseAlias, CPointEntity)

TYPEDESCRIPTION CMultiAlias::m_SaveData[] = {
    DEFINE_FIELD(CMultiAlias, m_cTargets, ftInteger),
    DEFINE_ARRAY(CMultiAlias, m_iszTargets, ftString, kMaxAliasTargets),
    DEFINE_FIELD(CMultiAlias, m_iTotalValue, ftInteger),
    DEFINE_ARRAY(CMultiAlias, m_iValues, ftInteger, kMaxAliasTargets),
    DEFINE_FIELD(CMultiAlias, m_iMode, ftInteger),
};
// The count and the weight total are built up only in KeyValue, so they are saved along with the
// arrays they describe.
IMPLEMENT_SAVERESTORE(CMultiAlias, CBaseAlias)

TYPEDESCRIPTION CInfoGroup::m_SaveData[] = {
    DEFINE_FIELD(CInfoGroup, m_cMembers, ftInteger),
    DEFINE_ARRAY(CInfoGroup, m_iszMemberName, ftString, kMaxAliasTargets),
    DEFINE_ARRAY(CInfoGroup, m_iszMemberValue, ftString, kMaxAliasTargets),
    DEFINE_FIELD(CInfoGroup, m_iszDefaultMember, ftString),
};
IMPLEMENT_SAVERESTORE(CInfoGroup, CPointEntity)

void CBaseAlias::ChangeValue(string_t value) {
  // Reached by alias classes that do not override it, such as CMultiAlias, whose targets are fixed
  // by its keys.
  ALERT(at_error, "%s entities cannot change value!", STRING(pev->classname));
}

// An alias holds a name, not a pointer, so it will match whatever bears that targetname at lookup
// time. A null entity gives an empty value.
void CBaseAlias::ChangeValue(CBaseEntity *value) { ChangeValue(value ? value->pev->targetname : 0); }

// --- info_alias -------------------------------------------------------------------

void CInfoAlias::Spawn() { pev->message = (pev->spawnflags & SF_ALIAS_OFF) ? pev->netname : pev->target; }

STATE CInfoAlias::GetState() { return (pev->spawnflags & SF_ALIAS_OFF) ? STATE_OFF : STATE_ON; }

// The use type is ignored and each use toggles. The flag flips at once but the value waits for the
// flush, so until then GetState already reports the new state while FollowAlias still uses the old
// name.
void CInfoAlias::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  const bool debug = (pev->spawnflags & SF_ALIAS_DEBUG) != 0;
  if (pev->spawnflags & SF_ALIAS_OFF) {
    pev->spawnflags &= ~SF_ALIAS_OFF;
    if (debug) ALERT(at_console, "DEBUG: info_alias %s turns on\n", STRING(pev->targetname));
    ChangeValue(pev->target);
  } else {
    pev->spawnflags |= SF_ALIAS_OFF;
    if (debug) ALERT(at_console, "DEBUG: info_alias %s turns off\n", STRING(pev->targetname));
    ChangeValue(pev->netname);
  }
}

// The value waits in noise. A second change before the flush overwrites it, so the last one wins;
// target and netname stay intact for later toggles.
void CInfoAlias::ChangeValue(string_t value) {
  pev->noise = value;
  UTIL_AddToAliasList(this);
}

void CInfoAlias::FlushChanges() {
  pev->message = pev->noise;
  if (pev->spawnflags & SF_ALIAS_DEBUG)
    ALERT(at_console, "DEBUG: info_alias %s now refers to \"%s\"\n", STRING(pev->targetname), STRING(pev->message));
}

CBaseEntity *CInfoAlias::FollowAlias(CBaseEntity *start) {
  return UTIL_FindEntityByTargetname(start, STRING(pev->message));
}

// --- multi_alias ------------------------------------------------------------------

void CMultiAlias::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "m_iMode")) {
    m_iMode = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  // Any key that gets this far is taken as a target name, with its value as the weight or
  // percentage. The mode key is tested earlier, so it is accepted even when the list is full.
  if (m_cTargets >= kMaxAliasTargets) {
    ALERT(at_error, "Too many targets for multi_alias %s (limit is %d)\n", STRING(pev->targetname), kMaxAliasTargets);
    kvd->fHandled = 0;
    return;
  }
  m_iszTargets[m_cTargets] = StrippedName(kvd->szKeyName);
  // The sum of the weights is held to what an int holds.
  m_iValues[m_cTargets] = UTIL_TextToInt(kvd->szValue);
  // Added in 64 bits because the int sum could overflow before the clamp sees it.
  const long long total = static_cast<long long>(m_iTotalValue) + m_iValues[m_cTargets];
  m_iTotalValue = static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
  ++m_cTargets;
  kvd->fHandled = 1;
}

// Random choices are the same for every call at one time instant: the
// generator is seeded from the time each call.
CBaseEntity *CMultiAlias::FollowAlias(CBaseEntity *start) {
  // Time is cut to hundredths, so 12.341 and 12.349 share a seed. A caller that walks the matches
  // by passing the last one back as start thus sees the same choice on each step.
  if (m_iMode) {
    std::srand(static_cast<unsigned>(static_cast<int>(gpGlobals->time * 100)));
    std::rand();
  }
  CBaseEntity *best = nullptr;
  // Keeps the lowest entity index among the candidates, so the result does not depend on the order
  // of the targets.
  auto take = [&](int i) {
    CBaseEntity *found = UTIL_FindEntityByTargetname(start, STRING(m_iszTargets[i]));
    if (found && (!best || found->entindex() < best->entindex())) best = found;
  };
  if (m_iMode == 0) {
    for (int i = 0; i < m_cTargets; ++i) take(i);
  } else if (m_iMode == 1) {
    // Also keeps the modulo below from dividing by zero.
    if (m_iTotalValue <= 0) return nullptr;
    // r starts between 1 and the total, and the target whose weight brings it to zero or below is
    // chosen. With weights 2, 3, 5 and r = 4, it falls to 2, then -1, so the second is taken.
    long long r = std::rand() % m_iTotalValue + 1;
    for (int i = 0; i < m_cTargets; ++i) {
      r -= m_iValues[i];
      if (r <= 0) {
        take(i);
        break;
      }
    }
  } else if (m_iMode == 2) {
    int i = 0;
    // This roll serves until a first target is taken; later ones draw their own. With values 30,
    // 50, 20 and a roll of 40, the first is passed over, the second taken, and the third taken if
    // its roll is below 20.
    const int first = std::rand() % 100;
    while (i < m_cTargets && m_iValues[i] < first) ++i;
    while (i < m_cTargets) {
      take(i);
      for (++i; i < m_cTargets && m_iValues[i] <= std::rand() % 100; ++i) {
      }
    }
  }
  return best;
}

// --- info_group -------------------------------------------------------------------

void CInfoGroup::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "defaultmember")) {
    m_iszDefaultMember = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  if (m_cMembers >= kMaxAliasTargets) {
    ALERT(at_error, "Too many members for info_group %s (limit is %d)\n", STRING(pev->targetname), kMaxAliasTargets);
    kvd->fHandled = 0;
    return;
  }
  m_iszMemberName[m_cMembers] = StrippedName(kvd->szKeyName);
  m_iszMemberValue[m_cMembers] = ALLOC_STRING(kvd->szValue);
  ++m_cMembers;
  kvd->fHandled = 1;
}

// Names are compared with case, and the first of two equal names wins. Without a match the default
// member acts as a prefix: "red_" and "door" give "red_door". That result sits in the shared
// buffer, so use or copy it before the next call.
string_t CInfoGroup::GetMember(const char *memberName) {
  if (!memberName) {
    ALERT(at_console, "info_group: GetMember called with null szMemberName!?\n");
    return 0;
  }
  for (int i = 0; i < m_cMembers && i < kMaxAliasTargets; ++i)
    if (std::strcmp(STRING(m_iszMemberName[i]), memberName) == 0) return m_iszMemberValue[i];
  if (!FStringNull(m_iszDefaultMember)) {
    std::snprintf(gGroupMemberBuffer, sizeof(gGroupMemberBuffer), "%s%s", STRING(m_iszDefaultMember), memberName);
    return MAKE_STRING(gGroupMemberBuffer);
  }
  ALERT(at_console, "info_group \"%s\" has no member called \"%s\".\n", STRING(pev->targetname), memberName);
  return 0;
}

void CInfoGroup::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  if (target && target->IsAlias()) {
    if (pev->spawnflags & SF_GROUP_DEBUG)
      ALERT(at_console, "DEBUG: info_group %s changes the contents of %s \"%s\"\n", STRING(pev->targetname),
            STRING(target->pev->classname), STRING(target->pev->targetname));
    // Passes the group itself, so the alias comes to hold the group's targetname.
    static_cast<CBaseAlias *>(target)->ChangeValue(this);
  } else if (!FStringNull(pev->target)) {
    ALERT(at_console, "info_group \"%s\": alias \"%s\" was not found or not an alias!", STRING(pev->targetname),
          STRING(pev->target));
  }
}

// --- trigger_changealias ----------------------------------------------------------

void CTriggerChangeAlias::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target), activator);
  if (!target || !target->IsAlias()) {
    ALERT(at_error, "trigger_changealias %s: alias \"%s\" was not found or not an alias!", STRING(pev->targetname),
          STRING(pev->target));
    return;
  }
  auto *alias = static_cast<CBaseAlias *>(target);
  // "*locus" stands for the activator; without one the literal text is stored.
  if (FStrEq(STRING(pev->netname), "*locus")) {
    if (activator)
      alias->ChangeValue(activator);
    else
      alias->ChangeValue(pev->netname);
  } else if (pev->spawnflags & SF_CHANGEALIAS_RESOLVE) {
    // Resolving now fixes the alias to the targetname of the first entity found. Without the flag
    // the text itself is stored and looked up at each use.
    CBaseEntity *now = UTIL_FollowReference(nullptr, STRING(pev->netname));
    if (now)
      alias->ChangeValue(now);
    else
      alias->ChangeValue(pev->netname);
  } else {
    alias->ChangeValue(pev->netname);
  }
}

// --- the alias list ---------------------------------------------------------------

void UTIL_AddToAliasList(CBaseEntity *entity) {
  if (!g_pWorld) {
    ALERT(at_console, "AddToAliasList has no AliasList!\n");
    return;
  }
  if (!entity->IsAlias()) return;
  auto *alias = static_cast<CBaseAlias *>(entity);
  // Set before the duplicate test, so an alias already in the list is marked again but never
  // linked twice, which would corrupt the chain.
  alias->m_iLFlags |= LF_ALIAS_PENDING;
  CBaseEntity **link = &g_pWorld->m_pAliasHead;
  while (*link) {
    if (*link == alias) return;
    link = &static_cast<CBaseAlias *>(*link)->m_pNextAlias;
  }
  *link = alias;
  alias->m_pNextAlias = nullptr;
}

void UTIL_FlushAliases() {
  if (!g_pWorld) {
    ALERT(at_console, "FlushAliases has no AliasList!\n");
    return;
  }
  // The head is read afresh each turn and the entry unlinked before its changes are applied, so an
  // alias queued meanwhile is handled in the same flush.
  while (CBaseEntity *first = g_pWorld->m_pAliasHead) {
    auto *alias = static_cast<CBaseAlias *>(first);
    g_pWorld->m_pAliasHead = alias->m_pNextAlias;
    alias->m_pNextAlias = nullptr;
    if (alias->m_iLFlags & LF_ALIAS_PENDING) {
      alias->FlushChanges();
      alias->m_iLFlags &= ~LF_ALIAS_PENDING;
    }
  }
}
