// The framework's talkers where their shared code asks its line: a refusal
// group of their own (the map's, the voice's, or the creature's by its flag),
// following through a master, and a voice the map names.
#include <cstdio>

#include "talkmonster.h"
#include "zazezu.h"

// Following is the use's own question; a talker held by its master, or one
// before the disaster without a master to free it, declines.
bool CTalkMonster::UseAnswered(bool preDisaster) {
  if (!CanFollow()) return true;
  if (IsFollowing()) {
    StopFollowing(1);
    return true;
  }
  if (IsLockedByMaster() || (preDisaster && FStringNull(m_sMaster))) {
    DeclineFollowing();
    return true;
  }
  return false;
}

const char *CTalkMonster::DeclineGroup(const char *) const { return m_szGroup[SG_DECLINE]; }
void CTalkMonster::SetDeclineGroup(const char *name) { m_szGroup[SG_DECLINE] = name; }

// The map's voice and the suffix when they fit the name's 32 bytes; a prefix
// too long for that names no sentence, and the guard's own is spoken instead.
const char *CZazezu::OwnSentence(char (&name)[32], const char *suffix, const char *own) const {
  const char *prefix = FStringNull(m_iszSpeakAs) ? own : STRING(m_iszSpeakAs);
  const int length = std::snprintf(name, sizeof(name), "%s_%s", prefix, suffix);
  if (length < 0 || length >= static_cast<int>(sizeof(name))) std::snprintf(name, sizeof(name), "%s_%s", own, suffix);
  return name;
}
