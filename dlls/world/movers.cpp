// Sounds by number, the far stop of movers, lock sounds and sparks.
#include <limits>
#include <cmath>
#include <utility>

#include "movers.h"
#include "util.h"

namespace {

// Seconds before a lock sound may play again: PlayLockSounds takes the first for buttons and the
// second for doors.
constexpr float kButtonSoundWait = 0.5f;
constexpr float kDoorSoundWait = 3.0f;
constexpr float kSentenceWait = 6.0f;
constexpr float kQuietLockVolume = 0.25f;
constexpr float kSentenceVolume = 0.85f;

// The position is the number a map gives, so entries can't be removed or reordered. Numbers 15 to
// 20 repeat button9 to keep lever1 at 21.
const char *const kButtonSounds[] = {
    "common/null.wav",          "buttons/button1.wav",         "buttons/button2.wav",
    "buttons/button3.wav",      "buttons/button4.wav",         "buttons/button5.wav",
    "buttons/button6.wav",      "buttons/button7.wav",         "buttons/button8.wav",
    "buttons/button9.wav",      "buttons/button10.wav",        "buttons/button11.wav",
    "buttons/latchlocked1.wav", "buttons/latchunlocked1.wav",  "buttons/lightswitch2.wav",
    "buttons/button9.wav",      "buttons/button9.wav",         "buttons/button9.wav",
    "buttons/button9.wav",      "buttons/button9.wav",         "buttons/button9.wav",
    "buttons/lever1.wav",       "buttons/lever2.wav",          "buttons/lever3.wav",
    "buttons/lever4.wav",       "buttons/lever5.wav",
};
const CNumberedSounds kButtonSoundTable{0, kButtonSounds, ARRAYSIZE(kButtonSounds), "buttons/button9.wav"};

// Numbered from 1, so 1 is "NA" and 9 is "NG". The unlocked list ends at 8, and a 9 there gives no
// sentence.
const char *const kLockedGroups[] = {"NA", "ND", "NF", "NFIRE", "NCHEM", "NRAD", "NCON", "NH", "NG"};
const char *const kUnlockedGroups[] = {"EA", "ED", "EF", "EFIRE", "ECHEM", "ERAD", "ECON", "EH"};

// N comes from the array itself, so the range check follows a list that grows. The null string for
// other numbers is what PlayLockSounds takes as no sentence.
template <int N>
string_t SentenceGroup(const char *const (&groups)[N], int number) {
  return number >= 1 && number <= N ? MAKE_STRING(groups[number - 1]) : 0;
}

// Zero is caught before the table, whose entry 0 is a real name: PlayLockSounds must see a null
// string to skip the sound and its wait. A number past the table, such as 99, gives the fallback
// button9.
string_t LockSound(int number) {
  if (number == 0) return 0;
  const char *name = ButtonSound(number);
  g_engfuncs.precache_sound(name);
  return MAKE_STRING(name);
}

const char *const kDoorMoveSounds[] = {
    "doors/doormove1.wav", "doors/doormove2.wav", "doors/doormove3.wav", "doors/doormove4.wav",
    "doors/doormove5.wav", "doors/doormove6.wav", "doors/doormove7.wav", "doors/doormove8.wav",
    "doors/doormove9.wav", "doors/doormove10.wav",
};
const char *const kDoorStopSounds[] = {
    "doors/doorstop1.wav", "doors/doorstop2.wav", "doors/doorstop3.wav", "doors/doorstop4.wav",
    "doors/doorstop5.wav", "doors/doorstop6.wav", "doors/doorstop7.wav", "doors/doorstop8.wav",
};

const char *const kSparkSounds[] = {"buttons/spark1.wav", "buttons/spark2.wav", "buttons/spark3.wav",
                                    "buttons/spark4.wav", "buttons/spark5.wav", "buttons/spark6.wav"};

}  // namespace

const CNumberedSounds kDoorMoveTable{1, kDoorMoveSounds, 10, kNullSound};
// Shares the door list but stops at 8, so number 9, a real sound for a door, is silent for a
// lever's door.
const CNumberedSounds kMomentaryMoveTable{1, kDoorMoveSounds, 8, kNullSound};
const CNumberedSounds kDoorStopTable{1, kDoorStopSounds, 8, kNullSound};

// The engine finds the sound to stop by entity, channel and name, so all three must match what
// PlayMoverSound was given.
void StopMoverSound(edict_t *e, string_t sound) {
  g_engfuncs.emit_sound(e, CHAN_STATIC, STRING(sound), 0, 0, SND_STOP, PITCH_NORM);
}

void PlayMoverSound(edict_t *e, string_t sound) {
  g_engfuncs.emit_sound(e, CHAN_STATIC, STRING(sound), 1, kMoverAttenuation, 0, PITCH_NORM);
}

const char *CNumberedSounds::Name(int number) const {
  // Wide enough for any number a map gives, the least int included.
  const long long i = static_cast<long long>(number) - first;
  return i >= 0 && i < count ? names[i] : fallback;
}

string_t CNumberedSounds::Precache(int number) const {
  const char *name = Name(number);
  if (!FStrEq(name, kNullSound)) g_engfuncs.precache_sound(name);
  return MAKE_STRING(name);
}

// With z true, style 33 is set to "z" and -33 sets the same style 33 to "a", so two brushes with
// opposite keys show opposite patterns.
void SwitchTextureStyle(int style, bool z) {
  if (style >= 32)
    g_engfuncs.light_style(style, z ? "z" : "a");
  else if (style <= -32 && style != std::numeric_limits<int>::min())  // no style is its own negation
    g_engfuncs.light_style(-style, z ? "a" : "z");
}

string_t CNumberedSounds::PrecacheOr(int number, string_t custom) const {
  const int i = number - first;
  // A usable number wins over the custom file. With neither, Precache gets the number that is
  // outside the table and so returns the fallback.
  if ((i >= 0 && i < count) || FStringNull(custom) || FStrEq(STRING(custom), kNullSound)) return Precache(number);
  g_engfuncs.precache_sound(STRING(custom));
  return custom;
}

Vector LinearMoverStop(entvars_t *pev, float lip) {
  const Vector &dir = pev->movedir;
  const Vector &size = pev->size;
  // For movedir (1, 0, 0), size (64, 128, 96) and lip 8 the travel is 62 + 0 + 0 - 8 = 54. The
  // absolute values keep it the same for movedir (-1, 0, 0), where the sign of dir alone sends the
  // mover the other way.
  const float travel = std::fabs(dir.x * (size.x - 2)) + std::fabs(dir.y * (size.y - 2)) +
                       std::fabs(dir.z * (size.z - 2)) - lip;
  return pev->origin + dir * travel;
}

void SetLinearStops(entvars_t *pev, float lip, bool startOpen, Vector *first, Vector *second) {
  *first = pev->origin;
  *second = LinearMoverStop(pev, lip);
  if (!startOpen) return;
  // Both stops are worked out before this move, since LinearMoverStop measures from the present
  // origin. After the swap the mover stands at *first again, as one that starts closed does.
  UTIL_SetOrigin(pev, *second);
  std::swap(*first, *second);
}

// Angles (0, 45, 0) with movedir (0, 1, 0) and a distance of 90 give (0, 135, 0); a negative
// distance turns it the other way.
Vector AngularMoverStop(entvars_t *pev, float distance) { return pev->angles + pev->movedir * distance; }

const char *ButtonSound(int sound) { return kButtonSoundTable.Name(sound); }

void LockSoundsFromNumbers(locksounds *pls, int lockedSound, int lockedSentence, int unlockedSound,
                           int unlockedSentence) {
  // Only the four names are written. Sentence positions and waits are left alone, so rebuilding
  // the names does not restart them.
  pls->lockedSound = LockSound(lockedSound);
  pls->unlockedSound = LockSound(unlockedSound);
  pls->lockedGroup = SentenceGroup(kLockedGroups, lockedSentence);
  pls->unlockedGroup = SentenceGroup(kUnlockedGroups, unlockedSentence);
}

bool KeyValueLockNumbers(KeyValueData *kvd, uint8_t *lockedSound, uint8_t *lockedSentence, uint8_t *unlockedSound,
                         uint8_t *unlockedSentence) {
  const struct {
    const char *key;
    uint8_t *number;
  } kKeys[] = {{"locked_sound", lockedSound},
               {"locked_sentence", lockedSentence},
               {"unlocked_sound", unlockedSound},
               {"unlocked_sentence", unlockedSentence}};
  for (const auto &key : kKeys) {
    if (FStrEq(kvd->szKeyName, key.key)) {
      *key.number = static_cast<uint8_t>(UTIL_TextToInt(kvd->szValue));
      // Set only on a match, so the caller can hand any other key to its base class.
      kvd->fHandled = 1;
      return true;
    }
  }
  return false;
}

void PlayLockSounds(entvars_t *pev, locksounds *pls, int flocked, int fbutton) {
  const float now = gpGlobals->time;
  const string_t sound = flocked ? pls->lockedSound : pls->unlockedSound;
  const string_t group = flocked ? pls->lockedGroup : pls->unlockedGroup;
  // References, so that what is written below lands in pls. Locked and unlocked each keep their
  // own place in their group, but both share the two wait times: a locked sound also holds back an
  // unlocked one.
  int &next = flocked ? pls->nextLockedSentence : pls->nextUnlockedSentence;
  int &other = flocked ? pls->nextUnlockedSentence : pls->nextLockedSentence;
  uint8_t &done = flocked ? pls->lockedGroupDone : pls->unlockedGroupDone;

  // Both are decided before either plays, because the sound's volume depends on whether a sentence
  // goes with it.
  const bool soundDue = !FStringNull(sound) && now > pls->soundWaitUntil;
  const bool sentenceDue = !FStringNull(group) && !done && now > pls->sentenceWaitUntil;

  if (soundDue) {
    // The sound drops to a quarter so that the sentence can be heard over it.
    const float volume = sentenceDue ? kQuietLockVolume : 1.0f;
    g_engfuncs.emit_sound(ENT(pev), CHAN_ITEM, STRING(sound), volume, kMoverAttenuation, 0, PITCH_NORM);
    pls->soundWaitUntil = now + (fbutton ? kButtonSoundWait : kDoorSoundWait);
  }
  if (sentenceDue) {
    const int previous = next;
    // Plays the sentence at `next` and returns the one to play after it. The final 0 asks it not
    // to wrap round, so an unchanged index means the group is at its end.
    next = SENTENCEG_PlaySequentialSz(ENT(pev), STRING(group), kSentenceVolume, kMoverAttenuation, 0, PITCH_NORM,
                                      next, 0);
    // The opposite group starts from its first sentence next time, unless it has already been
    // marked done.
    other = 0;
    // If 3 went in and 3 comes back, the group falls silent; nothing here clears the mark.
    if (next == previous) done = 1;
    pls->sentenceWaitUntil = now + kSentenceWait;
  }
}

// Must run while the map loads, since DoSpark plays these by name and the engine needs them
// precached.
void PrecacheSparkSounds() {
  for (const char *sound : kSparkSounds) g_engfuncs.precache_sound(sound);
}

void DoSpark(entvars_t *pev, const Vector &location) {
  // Half the size is added to the location, so a brush's lowest corner leads to its middle: (0, 0,
  // 0) with size (64, 32, 16) sparks at (32, 16, 8).
  UTIL_Sparks(location + pev->size * 0.5f);
  // Gives a volume between 0.1 and 0.3.
  const float volume = RANDOM_FLOAT(0.25f, 0.75f) * 0.4f;
  // A draw of 0.5 gives 3, which is spark4.wav. A draw of exactly 1 gives 6, one past the table,
  // and the check below then leaves the sparks without a sound.
  const int spark = static_cast<int>(RANDOM_FLOAT(0, 1) * 6);
  if (spark < 0 || spark >= static_cast<int>(ARRAYSIZE(kSparkSounds))) return;
  g_engfuncs.emit_sound(ENT(pev), CHAN_VOICE, kSparkSounds[spark], volume, kMoverAttenuation, 0, PITCH_NORM);
}
