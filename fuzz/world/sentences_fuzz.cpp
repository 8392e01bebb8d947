// Any bytes as "sound/sentences.txt". The tables must stay within their
// limits with every name terminated inside its field, and every way of
// speaking (random and sequential picks, names, stops) must stay inside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../linked_game_host.h"
#include "util.h"

namespace {

// The input is stored as the sentences file, loaded into the game's global tables, checked, spoken
// from and checked again. The second check matters because picking sentences changes the groups'
// play order, which the first has only seen as loaded. The input's last byte steers which groups
// and names are spoken.
bool Terminated(const char *field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

void CheckTables() {
  if (gcallsentences < 0 || gcallsentences > CVOXFILESENTENCEMAX) std::abort();
  for (int i = 0; i < gcallsentences; ++i)
    if (!Terminated(gszallsentencenames[i], CBSENTENCENAME_MAX)) std::abort();
  // Goes over the whole array, so unused groups must hold a terminated name too.
  for (const SENTENCEG &group : rgsentenceg) {
    if (!Terminated(group.szGroupName, CBSENTENCENAME_MAX) || group.count < 0) std::abort();
    for (int i = 0; i < CSENTENCE_LRU_MAX && i < group.count; ++i)
      if (group.rgblru[i] != SENTENCE_PLAYED && group.rgblru[i] >= CSENTENCE_LRU_MAX) std::abort();
  }
}

void Speak(edict_t *speaker, uint8_t pick) {
  char name[CBSENTENCEREF_MAX];
  // Stops at the first group without sentences. The step is 1 to 7: a pick of 9 gives 3, so groups
  // 0, 3, 6 and so on.
  for (int group = 0; group < CSENTENCEG_MAX && rgsentenceg[group].count; group += 1 + pick % 7) {
    for (int i = 0; i < 3; ++i) SENTENCEG_PlayRndI(speaker, group, 1, 0.8f, 0, 100);
    SENTENCEG_PlayRndSz(speaker, rgsentenceg[group].szGroupName, 1, 0.8f, 0, 100);
    SENTENCEG_PlaySequentialSz(speaker, rgsentenceg[group].szGroupName, 1, 0.8f, 0, 100, pick, 0);
    USENTENCEG_PickSequential(group, name, -static_cast<int>(pick), 1);
    SENTENCEG_Stop(speaker, group, pick % 40);
  }
  // A pick of 0 speaks every name, one of 255 only every 256th.
  for (int i = 0; i < gcallsentences; i += 1 + pick) {
    const std::string sample = std::string("!") + gszallsentencenames[i];
    EMIT_SOUND_DYN(speaker, CHAN_VOICE, sample.c_str(), 1, 0.8f, 0, 100);
  }
  // Group numbers outside the table on both sides: a pick of 4 asks for -5 here and for
  // CSENTENCEG_MAX + 4 below.
  SENTENCEG_PlayRndI(speaker, -1 - pick, 1, 0.8f, 0, 100);
  SENTENCEG_PlayRndI(speaker, CSENTENCEG_MAX + pick, 1, 0.8f, 0, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  vt::host::Host &host = LinkedGameHost();
  host.clearAlerts();
  host.emittedSounds.clear();
  host.files.addFile("sound/sentences.txt", std::string(reinterpret_cast<const char *>(data), size));

  // The tables outlive a run, so they are cleared before this input's file is loaded.
  SENTENCEG_Clear();
  SENTENCEG_Init();
  if (!fSentencesInit) std::abort();
  CheckTables();
  Speak(host.edict(0), size ? data[size - 1] : 0);
  CheckTables();
  return 0;
}
