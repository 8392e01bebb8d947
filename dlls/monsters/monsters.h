#pragma once
// What the creature families share beyond the monster framework.
#include <cstddef>

#include "util.h"
#include "basemonster.h"
#include "profile_values.h"

// Precaches every sample of a creature's sound table.
template <size_t N>
void PrecacheSoundList(const char *const (&samples)[N]) {
  for (const char *sample : samples) g_engfuncs.precache_sound(sample);
}

// A pick from a creature's sound table by the engine's random numbers.
template <size_t N>
const char *RandomSound(const char *const (&samples)[N]) {
  return samples[RANDOM_LONG(0, static_cast<int>(N) - 1)];
}

// Whether a player's level view points at `target` closer than `dot`: the
// dot product of his view, pitch left out, and the level direction to it.
// Straight above or below him is never faced.
inline bool PlayerFaces(entvars_t *player, const Vector &target, float dot) {
  Vector toTarget = target - player->origin;
  toTarget.z = 0;
  toTarget = toTarget.Length() == 0 ? Vector(0, 0, 1) : toTarget.Normalize();
  Vector view = player->v_angle;
  view.x = 0;
  UTIL_MakeVectors(view);
  return DotProduct(toTarget, gpGlobals->forward) > dot;
}

constexpr int kHumanBlood = 247;
constexpr int kAlienBlood = 195;

// Blood colours a library may change: the small aliens' (alien grunt,
// bullsquid, headcrabs, houndeye, zombie), the large aliens' (big momma,
// bloater, controller, gargantua, tentacle, final boss: read from the
// creature when asked) and the alien slave's.
int SmallAlienBlood();
int LargeAlienBlood(CBaseEntity *creature);
int SlaveBlood();
// The class a relationship class is looked up as in the relationship table:
// a library's own class may see and be seen as another.
int TableClass(int classification);
// The relationship class of a soldier (living or dead) and of a security
// guard, which a library may have depend on the creature.
int SoldierClass(CBaseEntity *soldier);
int GuardClass(CBaseEntity *guard);

// A class's precache run through a throwaway entity that carries `message`
// while it precaches (a creature's sound set); 0 carries none.
void UTIL_PrecacheOtherWith(const char *className, string_t message);

// Whether a soldier, guard or talker is a zombie (by the profile's spawn flag).
inline bool IsZombieVariant(const CBaseEntity *creature) { return (creature->pev->spawnflags & kZombieVariant) != 0; }
// The model of a creature that may wear the map's: its own (`own`), or, in
// Gnawfield, the map's, its own default being kept in the model variable when
// the map names none, so that its precache, its spawn and a save see one name.
const char *KeptModel(CBaseEntity *creature, const char *own);
// The health a creature that may keep the map's spawns with: the map's, where
// the profile keeps it and the map gives one, or its own (`own`, through
// CreatureHealth).
float KeptHealth(const CBaseMonster &creature, float own);

#ifdef VT_GNAWFIELD
// Gnawfield's alien grunt and zombie may read their voice from a sound folder
// that the map names in `message`: each built-in path ("agrunt/..." or
// "zombie/...", a six-letter folder word) becomes the folder plus the rest of
// the path. A path that would not fit the 256-byte buffer keeps the built-in
// one, with a warning. The own lists are built by the precache (which runs
// again after a load) and never saved.
string_t ComposedSound(const char *folder, const char *builtin);
// Whether the map named a sound set (an empty `message` names none).
inline bool HasSoundSet(const entvars_t *pev) {
  return !FStringNull(pev->message) && STRING(pev->message)[0] != 0;
}
template <size_t N>
void PrecacheSoundSet(entvars_t *pev, const char *const (&builtin)[N], string_t (&own)[N]) {
  for (size_t i = 0; i < N; ++i) {
    own[i] = ComposedSound(STRING(pev->message), builtin[i]);
    g_engfuncs.precache_sound(STRING(own[i]));
  }
}
// The entry to play: the own list's with a sound set, else (or where the own
// entry was never made) the built-in one.
template <size_t N>
const char *SoundSetEntry(entvars_t *pev, const char *const (&builtin)[N], const string_t (&own)[N], int i) {
  if (HasSoundSet(pev) && own[i]) return STRING(own[i]);
  return builtin[i];
}
#endif

// A posed corpse's "pose" key; false for any other key.
inline bool ReadPoseKey(KeyValueData *kvd, int *pose) {
  if (!FStrEq(kvd->szKeyName, "pose")) return false;
  *pose = UTIL_TextToInt(kvd->szValue);
  kvd->fHandled = 1;
  return true;
}

// A corpse lies in `sequence`; one its model lacks (negative) is never
// handed to the model: it lies in the model's first sequence instead.
inline void LayCorpse(CBaseMonster *corpse, int sequence) { corpse->pev->sequence = sequence < 0 ? 0 : sequence; }

// A posed corpse lies in its pose's sequence. A pose outside the table is as
// bad as one the model lacks: the corpse reports it and lies in the model's
// first sequence.
template <size_t N>
void SetCorpsePose(CBaseMonster *corpse, const char *const (&poses)[N], int pose, const char *badPoseAlert) {
  corpse->pev->sequence = 0;
  const bool known = pose >= 0 && pose < static_cast<int>(N);
  const int sequence = known ? corpse->LookupSequence(poses[pose]) : ACTIVITY_NOT_AVAILABLE;
  if (sequence == ACTIVITY_NOT_AVAILABLE) ALERT(at_console, "%s", badPoseAlert);
  LayCorpse(corpse, sequence);
}
