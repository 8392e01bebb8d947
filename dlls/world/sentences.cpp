// The sentence list read from the game's sentence file, its groups with their
// pick lists, and the voice of the suit.
#include "sentences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "util.h"

// The row of a name is its sentence number, the one sent to the engine as "!12" for row 12. Rows
// must therefore stay in file order.
char gszallsentencenames[CVOXFILESENTENCEMAX][CBSENTENCENAME_MAX];
int gcallsentences = 0;
// Filled from the front without gaps; the loops over it take the first record with a count of 0 as
// the end.
SENTENCEG rgsentenceg[CSENTENCEG_MAX];
// Nonzero once the list has been read. Until then group searches, picks and shuffles refuse to
// work.
int fSentencesInit = 0;

char *PM_memfgets(const unsigned char *file, int file_size, int *position, char *line, int line_size);

namespace {

const char kSentenceFile[] = "sound/sentences.txt";
constexpr int kLineBufferSize = 512;
// The limit handed to PM_memfgets; SkipRestOfLine uses the same value to tell a cut line from a
// whole one, so the two must agree.
constexpr int kLineSize = 511;
constexpr float kSuitAttenuation = 0.8f;
constexpr float kSuitSilence = 0.05f;

// Plain comparisons keep the test independent of the locale, and bytes outside ASCII are never
// letters.
bool IsSentenceLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies `length` characters of `text` into a field, cut to the field's size
// and terminated.
void CopyCut(char (&field)[CBSENTENCENAME_MAX], const char *text, size_t length) {
  // One byte is kept back for the terminator.
  length = std::min(length, sizeof(field) - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// A line longer than the buffer is read as far as it fits; the rest of it
// is skipped, so its tail never counts as a sentence of its own and the
// numbers of the sentences after it stay those the engine gives them.
void SkipRestOfLine(const unsigned char *file, int fileSize, int start, int *position) {
  // At most 510 characters are read at once. Fewer, or a newline as the last one, means the line
  // was complete. Of a line of 600 characters, 510 are kept and the other 90 are skipped with the
  // newline.
  const int read = *position - start;
  if (read < kLineSize - 1 || file[*position - 1] == '\n') return;
  while (*position < fileSize && file[*position] != '\n') ++*position;
  if (*position < fileSize) ++*position;
}

// The group a sentence name belongs to: the name without its trailing digits,
// when at least two characters remain.
size_t GroupNameLength(const char *name, size_t length) {
  // A name that does not end in a digit belongs to no group; it can still be played by its full
  // name.
  if (length == 0 || !IsDigit(name[length - 1])) return 0;
  while (length > 0 && IsDigit(name[length - 1])) --length;
  // "AB12" gives 2, the length of "AB"; "A1" leaves a single letter and gives 0, so it joins no
  // group.
  return length >= 2 ? length : 0;
}

// Adds the sentence to the group of its name: the last group started grows
// when the name is its name, else a new group starts. False when the group
// table is full.
bool JoinGroup(const char *group, size_t length, int &groups) {
  char name[CBSENTENCENAME_MAX];
  // Cut in the same way as the stored group names, so that a long name still compares equal to its
  // own group.
  CopyCut(name, group, length);
  // Only the last group is compared, so the sentences of a group must stand together in the file.
  // AA0, AA1, BB0, AA2 make three groups, and a search for AA finds the first, with two sentences.
  if (groups > 0 && std::strcmp(rgsentenceg[groups - 1].szGroupName, name) == 0) {
    ++rgsentenceg[groups - 1].count;
    return true;
  }
  if (groups >= CSENTENCEG_MAX) {
    ALERT(at_error, "Too many sentence groups in sentences.txt!\n");
    return false;
  }
  // Copies the whole buffer with its terminator, so szGroupName must be at least as large as
  // `name`.
  std::memcpy(rgsentenceg[groups].szGroupName, name, sizeof(name));
  rgsentenceg[groups].count = 1;
  ++groups;
  return true;
}

// A group's count as the picks read it.
int PickCount(const SENTENCEG &group) { return static_cast<unsigned char>(group.count); }

// Checks only the table's range. An unused record passes, and the picks then turn it away by its
// count of 0.
bool IsGroup(int group) { return group >= 0 && group < CSENTENCEG_MAX; }

// The suit speaks at the volume the player chose, with a little variation;
// false when that volume is too low to be heard.
bool SuitVoice(float &volume, int &pitch) {
  // Read at each call, so a change of the setting applies from the next line the suit speaks.
  volume = g_engfuncs.cvar_float("suitvolume");
  pitch = PITCH_NORM;
  // About half the time the pitch stays normal; otherwise it is drawn from 98 to 104.
  if (RANDOM_LONG(0, 1) == 1) pitch = 98 + RANDOM_LONG(0, 6);
  return volume > kSuitSilence;
}

}  // namespace

void SENTENCEG_Clear() {
  std::memset(gszallsentencenames, 0, sizeof(gszallsentencenames));
  gcallsentences = 0;
  std::memset(rgsentenceg, 0, sizeof(rgsentenceg));
  fSentencesInit = 0;
}

// Expects cleared tables: `groups` starts at 0 here, while the sentence count goes on from its
// global value.
void SENTENCEG_ReadFile(const unsigned char *file, int fileSize) {
  char line[kLineBufferSize];
  int position = 0;
  int groups = 0;
  for (;;) {
    const int start = position;
    if (!PM_memfgets(file, fileSize, &position, line, kLineSize)) break;
    SkipRestOfLine(file, fileSize, start, &position);

    const char *name = line;
    while (*name == ' ') ++name;
    if (!*name || *name == '/' || !IsSentenceLetter(*name)) continue;
    const char *end = std::strchr(name, ' ');
    // A name without a space after it is no sentence and takes no number.
    if (!end) continue;
    const size_t length = static_cast<size_t>(end - name);

    if (gcallsentences >= CVOXFILESENTENCEMAX) {
      ALERT(at_error, "Too many sentences in sentences.txt! >%d\n", CVOXFILESENTENCEMAX);
      break;
    }
    // A name that is too long is only warned about. It is still stored, cut, because leaving it
    // out would shift the numbers of all sentences after it.
    if (length >= CBSENTENCENAME_MAX)
      ALERT(at_warning, "Sentence %.*s longer than %d letters\n", static_cast<int>(length), name,
            CBSENTENCENAME_MAX - 1);
    CopyCut(gszallsentencenames[gcallsentences++], name, length);

    // The sentence is already in the list at this point, so when the group table is full it can
    // still be found by name, but reading ends.
    const size_t groupLength = GroupNameLength(name, length);
    if (groupLength && !JoinGroup(name, groupLength, groups)) break;
  }
}

void SENTENCEG_Init() {
  if (fSentencesInit) return;
  SENTENCEG_Clear();

  int fileSize = 0;
  unsigned char *file = g_engfuncs.load_file(kSentenceFile, &fileSize);
  // The flag is still 0 here, so a later call tries to load the file again.
  if (!file) return;
  SENTENCEG_ReadFile(file, fileSize);
  // The names have been copied into the tables, so nothing points into the file any more.
  g_engfuncs.free_file(file);

  if (gcallsentences > SENTENCE_LIMIT_POST_ANNIVERSARY)
    ALERT(at_warning,
          "NOTE: this mod might not work properly under Quelmark (post-anniversary update) engine: more than %d "
          "sentences\n",
          SENTENCE_LIMIT_POST_ANNIVERSARY);
  else if (gcallsentences > SENTENCE_LIMIT_PRE_ANNIVERSARY)
    ALERT(at_warning,
          "NOTE: this mod might not work properly under Quelmark (pre-anniversary update) engine: more than %d "
          "sentences\n",
          SENTENCE_LIMIT_PRE_ANNIVERSARY);

  // Must be set before the loop below, since USENTENCEG_InitLRU does nothing while the flag is 0.
  fSentencesInit = 1;
  for (int i = 0; i < CSENTENCEG_MAX && rgsentenceg[i].count; ++i)
    USENTENCEG_InitLRU(rgsentenceg[i].rgblru, rgsentenceg[i].count);
}

// Unlike the sentence lookup, the group search respects case. The index returned is what the picks
// and SENTENCEG_Stop take.
int SENTENCEG_GetIndex(const char *groupName) {
  if (!fSentencesInit || !groupName) return -1;
  for (int i = 0; i < CSENTENCEG_MAX && rgsentenceg[i].count; ++i)
    if (std::strcmp(groupName, rgsentenceg[i].szGroupName) == 0) return i;
  return -1;
}

int SENTENCEG_Lookup(const char *sample, char *sentenceNumber) {
  if (!sample || !sample[0]) return -1;
  for (int i = 0; i < gcallsentences; ++i) {
    // The first character of `sample`, the "!", is skipped without a check, so callers must pass
    // the name with it. Case is ignored and the first match wins.
    if (strcasecmp(sample + 1, gszallsentencenames[i]) != 0) continue;
    // The caller's buffer must hold CBSENTENCENAME_MAX bytes; a null pointer asks for the index
    // alone.
    if (sentenceNumber) std::snprintf(sentenceNumber, CBSENTENCENAME_MAX, "!%d", i);
    return i;
  }
  return -1;
}

void EMIT_SOUND_DYN(edict_t *entity, int channel, const char *sample, float volume, float attenuation, int flags,
                    int pitch) {
  if (!sample) return;
  // Ordinary sound files go to the engine unchanged; only names with a leading "!" are turned into
  // numbers.
  if (sample[0] != '!') {
    g_engfuncs.emit_sound(entity, channel, sample, volume, attenuation, flags, pitch);
    return;
  }
  char number[CBSENTENCENAME_MAX];
  if (SENTENCEG_Lookup(sample, number) < 0) {
    ALERT(at_aiconsole, "Unable to find %s in sentences.txt\n", sample);
    return;
  }
  g_engfuncs.emit_sound(entity, channel, number, volume, attenuation, flags, pitch);
}

void USENTENCEG_InitLRU(unsigned char *list, int count) {
  if (!fSentencesInit || !list) return;
  // Sentences of a group beyond the list's size get no entry, so the random pick never chooses
  // them.
  const int n = std::min(count, static_cast<int>(CSENTENCE_LRU_MAX));
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) list[i] = static_cast<unsigned char>(i);
  // The list starts as 0 to n-1 and is only ever swapped, so each number stays in it exactly once.
  // Three sentences get 12 swaps.
  for (int i = 0; i < 4 * n; ++i) {
    const int j = RANDOM_LONG(0, n - 1);
    const int k = RANDOM_LONG(0, n - 1);
    // The engine's numbers are not trusted to stay inside the list.
    if (j < 0 || j >= n || k < 0 || k >= n) continue;
    std::swap(list[j], list[k]);
  }
}

int USENTENCEG_Pick(int group, char (&name)[CBSENTENCEREF_MAX]) {
  if (!IsGroup(group) || !fSentencesInit) return -1;
  SENTENCEG &record = rgsentenceg[group];
  const int n = std::min(PickCount(record), static_cast<int>(CSENTENCE_LRU_MAX));
  if (n == 0) return -1;
  // The first pass takes the first entry not yet played. When all are marked, the list is shuffled
  // anew and the second pass picks from it. With the list 1, 0 the picks are 1, then 0, and the
  // third call reshuffles, so no sentence repeats before the others have had their turn.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) {
      const int value = record.rgblru[i];
      if (value == SENTENCE_PLAYED) continue;
      record.rgblru[i] = SENTENCE_PLAYED;
      std::snprintf(name, sizeof(name), "!%s%d", record.szGroupName, value);
      return value;
    }
    USENTENCEG_InitLRU(record.rgblru, n);
  }
  return -1;
}

int USENTENCEG_PickSequential(int group, char (&name)[CBSENTENCEREF_MAX], int index, int reset) {
  (void)reset;  // the next index wraps nowhere: the last sentence repeats
  if (!IsGroup(group) || !fSentencesInit) return -1;
  const SENTENCEG &record = rgsentenceg[group];
  const int count = PickCount(record);
  if (count == 0) return -1;
  // With three sentences, index 2 names the last one and returns 3; index 3 is brought back to 2,
  // so it names the same one and returns 3 again.
  index = std::min(index, count - 1);
  std::snprintf(name, sizeof(name), "!%s%d", record.szGroupName, index);
  return index + 1;
}

// Returns the number within the group that was picked, which can be handed to SENTENCEG_Stop as it
// is, or -1 when there was none.
int SENTENCEG_PlayRndI(edict_t *entity, int group, float volume, float attenuation, int flags, int pitch) {
  if (!fSentencesInit) return -1;
  char name[CBSENTENCEREF_MAX] = "";
  const int pick = USENTENCEG_Pick(group, name);
  if (pick >= 0 && name[0]) EMIT_SOUND_DYN(entity, CHAN_VOICE, name, volume, attenuation, flags, pitch);
  return pick;
}

int SENTENCEG_PlayRndSz(edict_t *entity, const char *groupName, float volume, float attenuation, int flags,
                        int pitch) {
  if (!fSentencesInit) return -1;
  const int group = SENTENCEG_GetIndex(groupName);
  if (group < 0) {
    ALERT(at_console, "No such sentence group %s\n", groupName ? groupName : "");
    return -1;
  }
  return SENTENCEG_PlayRndI(entity, group, volume, attenuation, flags, pitch);
}

// Returns the index to pass in next time, not the one played. To stop the sentence, pass one less
// to SENTENCEG_Stop.
int SENTENCEG_PlaySequentialSz(edict_t *entity, const char *groupName, float volume, float attenuation, int flags,
                               int pitch, int index, int reset) {
  if (!fSentencesInit || !groupName) return -1;
  const int group = SENTENCEG_GetIndex(groupName);
  if (group < 0) return -1;
  char name[CBSENTENCEREF_MAX] = "";
  const int next = USENTENCEG_PickSequential(group, name, index, reset);
  if (next >= 0 && name[0]) EMIT_SOUND_DYN(entity, CHAN_VOICE, name, volume, attenuation, flags, pitch);
  return next;
}

void SENTENCEG_Stop(edict_t *entity, int group, int index) {
  if (!fSentencesInit || !IsGroup(group) || index < 0) return;
  char name[CBSENTENCEREF_MAX];
  // Rebuilds the name the picks made, since the engine needs the same sentence number to stop it.
  std::snprintf(name, sizeof(name), "!%s%d", rgsentenceg[group].szGroupName, index);
  char number[CBSENTENCENAME_MAX];
  if (SENTENCEG_Lookup(name, number) < 0) {
    ALERT(at_aiconsole, "Unable to find %s in sentences.txt\n", name);
    return;
  }
  // The channel must be the one the group functions play on, or the stop would not reach the
  // sentence.
  g_engfuncs.emit_sound(entity, CHAN_VOICE, number, 0, 0, SND_STOP, PITCH_NORM);
}

void EMIT_SOUND_SUIT(edict_t *entity, const char *sample) {
  float volume;
  int pitch;
  if (SuitVoice(volume, pitch)) EMIT_SOUND_DYN(entity, CHAN_STATIC, sample, volume, kSuitAttenuation, 0, pitch);
}

void EMIT_GROUPID_SUIT(edict_t *entity, int group) {
  float volume;
  int pitch;
  // The volume is tested first, so a silent suit does not use up a sentence from the pick list.
  if (SuitVoice(volume, pitch)) SENTENCEG_PlayRndI(entity, group, volume, kSuitAttenuation, 0, pitch);
}

void EMIT_GROUPNAME_SUIT(edict_t *entity, const char *groupName) {
  float volume;
  int pitch;
  if (SuitVoice(volume, pitch)) SENTENCEG_PlayRndSz(entity, groupName, volume, kSuitAttenuation, 0, pitch);
}
