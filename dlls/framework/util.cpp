// Entity searches of the framework: every search by name resolves references
// ("*alias", "group.member", "*player", "*locus"); every search answers the
// next match after its start in entity index order, so callers iterate by
// handing back the previous answer.
#include <cstring>

#include "alias.h"
#include "util.h"

namespace {

// Name parts as the lookups cut them.
constexpr int kMaxGroupName = 95;
constexpr int kMaxMemberName = 79;
// References nest (an alias standing for a group member standing for an
// alias ...); a chain this deep is a loop.
constexpr int kMaxReferenceDepth = 32;
// Same-named aliases that refer back to their own name branch at every level:
// one outermost lookup follows at most this many references in all.
constexpr int kMaxReferenceVisits = 1024;

int gReferenceDepth = 0;
int gReferenceVisits = 0;  // within the current outermost lookup
bool gReferenceAlerted = false;

// Counts one level of reference resolution while alive.
class ReferenceLevel {
 public:
  explicit ReferenceLevel(const char *name) : entered_(false) {
    if (gReferenceDepth == 0) {
      gReferenceVisits = 0;
      gReferenceAlerted = false;
    }
    entered_ = gReferenceDepth < kMaxReferenceDepth && ++gReferenceVisits <= kMaxReferenceVisits;
    if (entered_) {
      ++gReferenceDepth;
    } else if (!gReferenceAlerted) {
      gReferenceAlerted = true;
      ALERT(at_error, "Reference \"%s\" nests too deep: the aliases refer to each other\n", name);
    }
  }
  ~ReferenceLevel() {
    if (entered_) --gReferenceDepth;
  }
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

bool After(CBaseEntity *candidate, CBaseEntity *start) {
  return !start || candidate->entindex() > start->entindex();
}

// The lower-indexed of two candidates (either may be null).
CBaseEntity *Earlier(CBaseEntity *kept, CBaseEntity *candidate) {
  if (!candidate) return kept;
  if (!kept || candidate->entindex() < kept->entindex()) return candidate;
  return kept;
}

// Copies `text` up to its first `stop` character (or its end), at most
// `limit` characters; answers the rest after the stop, or null without one.
const char *CutAt(const char *text, char stop, char *out, int limit) {
  const char *end = std::strchr(text, stop);
  const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
  const size_t kept = length < static_cast<size_t>(limit) ? length : static_cast<size_t>(limit);
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  return end ? end + 1 : nullptr;
}

// The next entity after `previous` that `name` calls: what the reference
// stands for, else one of that target name.
CBaseEntity *NextCalled(CBaseEntity *previous, const char *name) {
  if (CBaseEntity *referenced = UTIL_FollowReference(previous, name)) return referenced;
  return UTIL_FindEntityByString(previous, "targetname", name);
}

CBaseEntity *FirstPlayerAfter(CBaseEntity *start) {
  CBaseEntity *player = UTIL_FirstPlayer();
  return player && After(player, start) ? player : nullptr;
}

}  // namespace

CBaseEntity *UTIL_FindEntityByTarget(CBaseEntity *start, const char *name) {
  return UTIL_FindEntityByString(start, "target", name);
}

CBaseEntity *UTIL_FollowReference(CBaseEntity *start, const char *name) {
  if (!name || !name[0]) return nullptr;
  if (const char *dot = std::strchr(name, '.')) {
    char group[kMaxGroupName + 1];
    CutAt(name, '.', group, kMaxGroupName);
    return UTIL_FollowGroupReference(start, group, dot + 1);
  }
  if (name[0] != '*') return nullptr;
  if (FStrEq(name, "*player")) return FirstPlayerAfter(start);
  return UTIL_FollowAliasReference(start, name + 1);
}

CBaseEntity *UTIL_FollowAliasReference(CBaseEntity *start, const char *aliasName) {
  ReferenceLevel level(aliasName);
  if (!level.entered()) return nullptr;
  CBaseEntity *best = nullptr;
  for (CBaseEntity *alias = NextCalled(nullptr, aliasName); alias; alias = NextCalled(alias, aliasName))
    if (alias->IsAlias()) best = Earlier(best, static_cast<CBaseAlias *>(alias)->FollowAlias(start));
  return best;
}

CBaseEntity *UTIL_FollowGroupReference(CBaseEntity *start, const char *groupName, const char *memberName) {
  ReferenceLevel level(groupName);
  if (!level.entered()) return nullptr;
  char member[kMaxMemberName + 1];
  const char *rest = CutAt(memberName, '.', member, kMaxMemberName);
  CBaseEntity *best = nullptr;
  for (CBaseEntity *group = NextCalled(nullptr, groupName); group; group = NextCalled(group, groupName)) {
    if (!FClassnameIs(group->pev, "info_group")) continue;
    const string_t value = static_cast<CInfoGroup *>(group)->GetMember(member);
    if (FStringNull(value)) continue;
    CBaseEntity *candidate = rest ? UTIL_FollowGroupReference(start, STRING(value), rest)
                                  : NextCalled(start, STRING(value));
    best = Earlier(best, candidate);
  }
  return best;
}

CBaseEntity *UTIL_FindEntityByTargetname(CBaseEntity *start, const char *name) {
  if (CBaseEntity *referenced = UTIL_FollowReference(start, name)) return referenced;
  return UTIL_FindEntityByString(start, "targetname", name);
}

CBaseEntity *UTIL_FindEntityByTargetname(CBaseEntity *start, const char *name, CBaseEntity *activator) {
  if (!FStrEq(name ? name : "", "*locus")) return UTIL_FindEntityByTargetname(start, name);
  if (!activator) return nullptr;
  return After(activator, start) ? activator : nullptr;
}

CBaseEntity *UTIL_FindEntityGeneric(const char *name, const Vector &origin, float radius) {
  if (CBaseEntity *referenced = UTIL_FollowReference(nullptr, name)) return referenced;
  if (CBaseEntity *named = UTIL_FindEntityByString(nullptr, "targetname", name)) return named;
  return UTIL_FindNearestByClassname(name, origin, radius);
}
