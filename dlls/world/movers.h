#pragma once
// What the brush movers share: sounds chosen by number, the far stop of a
// sliding or turning mover, and the locked and unlocked sounds and sentences
// of doors and buttons.

#include "cbase.h"

// Entity flags of brushes and of what they carry.
enum { FL_BASEVELOCITY = 0x400000, FL_WORLDBRUSH = 0x2000000 };
// The normal fall-off of a mover's sounds.
constexpr float kMoverAttenuation = 0.8f;

#ifdef VT_FRAMEWORK
#include "framework_calls.h"
#else
#include "util.h"
// The setters that carry a mover's family along on the framework: the stock
// line has no families, so they set the mover alone.
inline void UTIL_AssignOrigin(CBaseEntity *entity, const Vector &origin) { UTIL_SetOrigin(entity->pev, origin); }
inline void UTIL_SetOrigin(CBaseEntity *entity, const Vector &origin) { UTIL_SetOrigin(entity->pev, origin); }
inline void UTIL_SetAngles(CBaseEntity *entity, const Vector &angles) { entity->pev->angles = angles; }
inline void UTIL_SetVelocity(CBaseEntity *entity, const Vector &velocity) { entity->pev->velocity = velocity; }
inline void UTIL_SetAvelocity(CBaseEntity *entity, const Vector &avelocity) { entity->pev->avelocity = avelocity; }
#endif

// ObjectCaps: the player's use search takes the entity only when aimed at it.
constexpr int FCAP_ONLYDIRECT_USE = 0x100;

// A texture light style a brush switches by its "style" key: 32 and up is
// that style, set to "z" or "a"; -32 and down is style -key with the two
// patterns swapped; anything between switches nothing.
void SwitchTextureStyle(int style, bool z);

// The silent sound a mover plays when its number names none.
constexpr const char *kNullSound = "common/null.wav";

// A map key's number turned into a sound name: `names[0]` is number `first`;
// any number outside the table gives `fallback`.
struct CNumberedSounds {
  int first;
  const char *const *names;
  int count;
  const char *fallback;

  const char *Name(int number) const;
  // The name as a string handle, precached unless it is the silent sound.
  string_t Precache(int number) const;
  // The numbered sound when the number names one, else `custom` (a sound
  // file a map names; none: the fallback), precached the same way.
  string_t PrecacheOr(int number, string_t custom) const;
};

// The movement sounds of doors ("movesnd" 1 to 10, a lever's door 1 to 8) and
// their stop sounds ("stopsnd" 1 to 8).
extern const CNumberedSounds kDoorMoveTable;
extern const CNumberedSounds kMomentaryMoveTable;
extern const CNumberedSounds kDoorStopTable;
// A mover's sound on the static channel, started at full volume or stopped.
void PlayMoverSound(edict_t *e, string_t sound);
void StopMoverSound(edict_t *e, string_t sound);

// The far stop of a sliding mover: from its place along `movedir` by its own
// size less two units on each face, less the lip.
Vector LinearMoverStop(entvars_t *pev, float lip);
// Both stops of a sliding mover: where it stands and its far stop. One that
// starts open is put at its far stop, which becomes its first.
void SetLinearStops(entvars_t *pev, float lip, bool startOpen, Vector *first, Vector *second);
// The far stop of a turning mover: its angles turned along `movedir`.
Vector AngularMoverStop(entvars_t *pev, float distance);

// The locked and unlocked sounds and sentence groups of a door or button.
// Not saved: the precache rebuilds the names from the saved numbers.
struct locksounds {
  string_t lockedSound;
  string_t lockedGroup;
  string_t unlockedSound;
  string_t unlockedGroup;
  int nextLockedSentence;
  int nextUnlockedSentence;
  float soundWaitUntil;
  float sentenceWaitUntil;
  uint8_t lockedGroupDone;
  uint8_t unlockedGroupDone;
};

// Fills the names from the numbers a map chose (0: none), precaching the
// sounds.
void LockSoundsFromNumbers(locksounds *pls, int lockedSound, int lockedSentence, int unlockedSound,
                           int unlockedSentence);
// The lock keys doors and buttons share, into their numbers; false for any
// other key.
bool KeyValueLockNumbers(KeyValueData *kvd, uint8_t *lockedSound, uint8_t *lockedSentence, uint8_t *unlockedSound,
                         uint8_t *unlockedSentence);
// Plays the locked (flocked) or unlocked sound and the next sentence of the
// group, each no more often than its wait allows.
void PlayLockSounds(entvars_t *pev, locksounds *pls, int flocked, int fbutton);

// The sound of a button or lock by number.
const char *ButtonSound(int sound);

// Sparks with their crackle at a brush's location.
void DoSpark(entvars_t *pev, const Vector &location);
void PrecacheSparkSounds();
