// The framework's talkers where their shared code asks its line: a refusal
// group of their own (the map's, the voice's, or the creature's by its flag),
// following through a master, and a voice the map names.
#include <cstdio>

#include "talkmonster.h"
#include "zazezu.h"

// Shared by every talker; a talker may reorder it for all.
const char *CTalkMonster::m_szFriends[5] = {"monster_zazezu", "monster_scientist", "monster_sitting_scientist",
                                            "monster_zazezu_suit", "monster_barniel"};

// A refusal sentence the map names.
void CTalkMonster::TakeMapRefusal() {
  if (!FStringNull(m_iszDecline)) m_szGroup[SG_DECLINE] = STRING(m_iszDecline);
}

// A voice of the map's own: every group named from its prefix.
void CTalkMonster::TakeMapVoice() {
  if (FStringNull(m_iszSpeakAs)) return;
  static const char *const kSuffixes[SG_COUNT] = {
      "ANSWER", "QUESTION", "IDLE",   "STARE",   "OK",      "WAIT",    "NOTOK", "STOP",  "NOSHOOT", "HELLO",
      "PHELLO", "PIDLE",    "PQUESTION", "PLHURT1", "PLHURT2", "PLHURT3", "SMELL", "WOUND", "MORTAL"};
  static const char *const kPreDisasterSuffixes[] = {"PFOLLOW", "PWAIT", "POK"};
  const bool preDisaster = (pev->spawnflags & MONSTER_SF_PRE_DISASTER) != 0;
  for (int group = 0; group < SG_COUNT; ++group) {
    const char *suffix = kSuffixes[group];
    if (preDisaster && group >= SG_OK && group <= SG_DECLINE) suffix = kPreDisasterSuffixes[group - SG_OK];
    char name[64];
    UTIL_CopyText(name, sizeof(name), STRING(m_iszSpeakAs));
    UTIL_AppendText(name, sizeof(name), "_");
    UTIL_AppendText(name, sizeof(name), suffix);
    m_szGroup[group] = STRING(ALLOC_STRING(name));
  }
}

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
