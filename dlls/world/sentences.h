#pragma once
// Sentences, sentence groups, the suit's voice and the sounds of surfaces hit.
//
// A sentence is referred to as "!" plus its name; the engine plays it when
// given "!" plus its number, its line position in the sentence file. Names
// ending in digits belong to the group of the name without them ("HG_ALERT0"
// is sentence 0 of group "HG_ALERT").

#include "extdll.h"

enum {
  CVOXFILESENTENCEMAX = 4096,  // sentence names kept
  CBSENTENCENAME_MAX = 16,     // one name: 15 characters and the NUL
  CSENTENCEG_MAX = 200,        // group records
  CSENTENCE_LRU_MAX = 32,      // sentences of a group that random picks reach
  CBSENTENCEREF_MAX = 32       // "!" + group name + index, with room to spare
};

// Engines that play no more sentences than these, noted when the file has more.
enum {
  SENTENCE_LIMIT_POST_ANNIVERSARY = 2048,
  SENTENCE_LIMIT_PRE_ANNIVERSARY = 1536
};

// A pick-list entry that was played since the list was last shuffled.
constexpr unsigned char SENTENCE_PLAYED = 255;

struct SENTENCEG {
  char szGroupName[CBSENTENCENAME_MAX];
  int count;
  unsigned char rgblru[CSENTENCE_LRU_MAX];
};
static_assert(sizeof(SENTENCEG) == 52, "a group record is 52 bytes");

extern char gszallsentencenames[CVOXFILESENTENCEMAX][CBSENTENCENAME_MAX];
extern int gcallsentences;
extern SENTENCEG rgsentenceg[CSENTENCEG_MAX];
extern int fSentencesInit;

// Reads "sound/sentences.txt" once per library lifetime.
void SENTENCEG_Init();
// Reads sentence names and groups from the bytes of a sentence file into the
// tables (which the caller has cleared); stops at the limits with an alert.
void SENTENCEG_ReadFile(const unsigned char *file, int fileSize);
// Forgets the file: every table empty, the next SENTENCEG_Init reads again.
void SENTENCEG_Clear();

int SENTENCEG_GetIndex(const char *groupName);
// Turns "!name" into "!number" in `sentenceNumber` (when given, at least
// CBSENTENCENAME_MAX bytes); the number, or -1 when the sentence is unknown.
int SENTENCEG_Lookup(const char *sample, char *sentenceNumber);

void EMIT_SOUND_DYN(edict_t *entity, int channel, const char *sample, float volume, float attenuation, int flags,
                    int pitch);
int SENTENCEG_PlayRndI(edict_t *entity, int group, float volume, float attenuation, int flags, int pitch);
int SENTENCEG_PlayRndSz(edict_t *entity, const char *groupName, float volume, float attenuation, int flags,
                        int pitch);
int SENTENCEG_PlaySequentialSz(edict_t *entity, const char *groupName, float volume, float attenuation, int flags,
                               int pitch, int index, int reset);
void SENTENCEG_Stop(edict_t *entity, int group, int index);

void USENTENCEG_InitLRU(unsigned char *list, int count);
int USENTENCEG_Pick(int group, char (&name)[CBSENTENCEREF_MAX]);
int USENTENCEG_PickSequential(int group, char (&name)[CBSENTENCEREF_MAX], int index, int reset);

void EMIT_SOUND_SUIT(edict_t *entity, const char *sample);
void EMIT_GROUPID_SUIT(edict_t *entity, int group);
void EMIT_GROUPNAME_SUIT(edict_t *entity, const char *groupName);

// Surface sounds.
char TEXTURETYPE_Find(const char *name);
// Plays the impact sound of the material at the trace's end and answers the
// volume the caller's own hit sound should use.
float TEXTURETYPE_PlaySound(TraceResult *trace, Vector source, Vector end, int bulletType);
class CBaseEntity;
// The two impact sounds of a creature's flesh a library gives it, or null for
// the stock ones.
const char *const *FleshImpactSounds(CBaseEntity *hit);
