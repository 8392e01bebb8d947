#pragma once
// Utility functions of the server game code.

#include "cbase.h"
#include "shared_random.h"
#include "user_messages.h"
#include "profile_values.h"
#include "sentences.h"

// Edicts, variable blocks, offsets and indexes.
inline edict_t *ENT(entvars_t *pev) { return pev->containing_edict; }
inline edict_t *ENT(edict_t *e) { return e; }
inline entvars_t *VARS(edict_t *e) { return e ? &e->v : nullptr; }
inline int OFFSET(const edict_t *e) { return g_engfuncs.offset_of_edict(e); }
inline int OFFSET(entvars_t *pev) { return OFFSET(ENT(pev)); }
inline int ENTINDEX(const edict_t *e) { return g_engfuncs.index_of_edict(e); }
inline edict_t *INDEXENT(int index) { return g_engfuncs.edict_of_index(index); }
// The end of an engine search: nothing, or the world.
inline bool FNullEnt(const edict_t *e) { return e == nullptr || OFFSET(e) == 0; }
inline bool FNullEnt(entvars_t *pev) { return pev == nullptr || FNullEnt(ENT(pev)); }
inline void *GET_PRIVATE(edict_t *e) { return e ? e->private_data : nullptr; }
// The game object of an edict the engine hands over; null for none (not the world).
inline CBaseEntity *ObjectOf(edict_t *e) { return static_cast<CBaseEntity *>(GET_PRIVATE(e)); }

inline bool FClassnameIs(entvars_t *pev, const char *name) { return FStrEq(STRING(pev->classname), name); }

// Bits the utilities test that the entity base does not name.
enum { FCAP_MASTER = 0x00000080 };  // ObjectCaps: the entity answers IsTriggered as a master
enum { FCAP_ONLY_DIRECT_USE = 0x00000100 };  // ObjectCaps: used only when aimed at, never found nearby
enum { FL_MONSTER = 32, FL_NOTARGET = 128 };

// Contents codes of a point.
enum { CONTENTS_EMPTY = -1, CONTENTS_SOLID = -2, CONTENTS_WATER = -3, CONTENTS_SLIME = -4, CONTENTS_LAVA = -5 };
// The framework's brush volumes that are deep but hold no water: floated in,
// swum in and walked in.
enum { CONTENTS_FLOAT = -17, CONTENTS_SWIM = -18, CONTENTS_WALK = -19 };

// Whether an entity is in liquid: in the framework the walked-in contents
// hold none, however deep.
inline bool UTIL_InLiquid(const entvars_t *pev) {
#ifdef VT_FRAMEWORK
  return pev->waterlevel > 0 && pev->watertype != CONTENTS_WALK;
#else
  return pev->waterlevel != 0;
#endif
}

// Whether an entity is in water that slows what flies and swims through it:
// in the framework none of its float, swim and walk contents.
inline bool UTIL_InWater(const entvars_t *pev) {
#ifdef VT_FRAMEWORK
  return pev->waterlevel != 0 && pev->watertype > CONTENTS_FLOAT;
#else
  return pev->waterlevel != 0;
#endif
}

// Trace options as the game names them; the engine takes them as flag bits.
enum IGNORE_MONSTERS { ignore_monsters = 1, dont_ignore_monsters = 0, missile = 2 };
enum IGNORE_GLASS { ignore_glass = 1, dont_ignore_glass = 0 };
enum { point_hull = 0, human_hull = 1, large_hull = 2, head_hull = 3 };

// Entity helpers.
void UTIL_SetSize(entvars_t *pev, const Vector &mins, const Vector &maxs);
void UTIL_SetOrigin(entvars_t *pev, const Vector &origin);
void UTIL_Remove(CBaseEntity *entity);
// Every entity heading for `removed` (a path corner, a script) loses it as
// its goal. The goal is a plain pointer whose place in the entity base is
// fixed, so it is let go where an entity is removed, as a graph link lets go
// of its door.
void UTIL_ForgetGoal(const CBaseEntity *removed);
// Runs the precache of a class through a throw-away entity.
void UTIL_PrecacheOther(const char *className);
// Whether the engine alone makes entities of the class: the world and the
// players. One made by name would start the level over under a running one.
bool UTIL_EngineMakesClass(const char *className);

// Log lines and formatting. Each result lives in the function's own buffer
// until its next call; longer output is cut to fit.
void UTIL_LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *UTIL_VarArgs(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *UTIL_dtos1(int n);
char *UTIL_dtos2(int n);
char *UTIL_dtos3(int n);
char *UTIL_dtos4(int n);

// String parsers. The texts come from maps: at most 127 characters are read.
// Up to three numbers separated by single spaces; missing ones become 0.
void UTIL_StringToVector(float *out, const char *text);
// Up to `count` integers the same way; unread entries become 0.
void UTIL_StringToIntArray(int *out, int count, const char *text);
// A decimal integer held to the int range (a map may hold any digits).
int UTIL_TextToInt(const char *text);
short UTIL_TextToShort(const char *text);
// A decimal number as a float (what strtod reads at the start of the text). A
// value that is not finite (a "nan", an "inf", a number past the float range)
// reads as 0, with one alert: a delay, count, speed or angle taken from a map
// must be a number every later sum and loop can work with.
float UTIL_TextToFloat(const char *text);
// How often a random draw is redrawn until it fits before the last draw is
// taken as it is (or a fixed fallback): a scripted or degenerate random source,
// or a place where the sum cannot come out as asked, must not hang the loop.
constexpr int kMaxRandomRedraws = 32;
// The same for a number already read (one kept in a save).
float UTIL_FiniteOr0(float value, const char *what);
// Copies as much of text as fits into out (size bytes, at least 1), always
// terminated; appending does the same after what out already holds. Both
// answer the length out holds then.
size_t UTIL_CopyText(char *out, size_t size, const char *text);
size_t UTIL_AppendText(char *out, size_t size, const char *text);
// `key` up to its first '#', cut to fit `destSize` and terminated.
void UTIL_StripToken(const char *key, char *dest, int destSize);

// --- messages to clients ----------------------------------------------------------

// Destinations of message_begin.
enum {
  MSG_BROADCAST = 0,  // every client, unreliably
  MSG_ONE = 1,        // the one client given, reliably
  MSG_ALL = 2,        // every client, reliably
  MSG_PVS = 4,        // clients that may see the origin
  MSG_PAS = 5,        // clients that may hear the origin
  MSG_SPEC = 9        // spectator relays
};
enum { SVC_TEMPENTITY = 23, SVC_INTERMISSION = 30, SVC_DIRECTOR = 51 };
// An event for the spectator director: the message's length and command.
enum { DIRECTOR_MESSAGE_LENGTH = 9, DRC_CMD_EVENT = 2 };

// First byte of a temporary-entity message.
enum {
  TE_BEAMPOINTS = 0,
  TE_KILLPLAYERATTACHMENTS = 125,
  TE_BEAMENTPOINT = 1,
  TE_EXPLOSION = 3,
  TE_SMOKE = 5,
  TE_TRACER = 6,
  TE_BEAMENTS = 8,
  TE_SPARKS = 9,
  TE_TELEPORT = 11,
  TE_IMPLOSION = 14,
  TE_SPRITE = 17,
  TE_BEAMCYLINDER = 21,
  TE_BEAMFOLLOW = 22,
  TE_BEAMRING = 24,
  TE_STREAK_SPLASH = 25,
  TE_DLIGHT = 27,
  TE_ELIGHT = 28,
  TE_TEXTMESSAGE = 29,
  TE_LARGEFUNNEL = 100,
  TE_BLOODSTREAM = 101,
  TE_SHOWLINE = 102,
  TE_DECAL = 104,
  TE_FIZZ = 105,
  TE_MODEL = 106,
  TE_BREAKMODEL = 108,
  TE_GUNSHOTDECAL = 109,
  TE_SPRITE_SPRAY = 110,
  TE_ARMOR_RICOCHET = 111,
  TE_PLAYERDECAL = 112,
  TE_BUBBLES = 113,
  TE_BUBBLETRAIL = 114,
  TE_BLOODSPRITE = 115,
  TE_WORLDDECAL = 116,
  TE_WORLDDECALHIGH = 117,
  TE_DECALHIGH = 118
};

// Print levels of ClientPrint.
enum { HUD_PRINTNOTIFY = 1, HUD_PRINTCONSOLE = 2, HUD_PRINTTALK = 3, HUD_PRINTCENTER = 4 };


// Values sent as 16-bit fixed point: v * scale truncated toward zero and
// clamped to the 16-bit range (unsigned: 0..65535; signed: -32768..32767).
unsigned short FixedUnsigned16(float value, float scale);
short FixedSigned16(float value, float scale);

// Shakes and fades.
void UTIL_ScreenShake(const Vector &center, float amplitude, float frequency, float duration, float radius);
void UTIL_ScreenShakeAll(const Vector &center, float amplitude, float frequency, float duration);

enum { FFADE_IN = 0x0000, FFADE_OUT = 0x0001, FFADE_MODULATE = 0x0002, FFADE_STAYOUT = 0x0004 };

// The "ScreenFade" message as it goes out.
struct ScreenFade {
  unsigned short duration;   // seconds * 4096
  unsigned short holdTime;   // seconds * 4096
  short fadeFlags;
  uint8_t r, g, b, a;
};
static_assert(sizeof(ScreenFade) == 10, "ScreenFade is ten bytes on the wire");

void UTIL_ScreenFadeBuild(ScreenFade &fade, const Vector &color, float fadeTime, float holdTime, int alpha,
                          int flags);
void UTIL_ScreenFadeWrite(const ScreenFade &fade, CBaseEntity *entity);
void UTIL_ScreenFade(CBaseEntity *entity, const Vector &color, float fadeTime, float holdTime, int alpha,
                     int flags);
void UTIL_ScreenFadeAll(const Vector &color, float fadeTime, float holdTime, int alpha, int flags);

// Positioned HUD text; saved byte for byte by the entities that carry one.
struct hudtextparms_s {
  float x;  // fraction of the screen, -1 centres
  float y;
  int effect;
  uint8_t r1, g1, b1, a1;
  uint8_t r2, g2, b2, a2;
  float fadeinTime;
  float fadeoutTime;
  float holdTime;
  float fxTime;  // effect 2 only
  int channel;
};
typedef hudtextparms_s hudtextparms_t;
static_assert(sizeof(hudtextparms_t) == 40, "hudtextparms_t is saved as 40 bytes");

// The longest HUD text a client accepts.
enum { HUD_TEXT_MAX = 511 };

void UTIL_HudMessage(CBaseEntity *entity, const hudtextparms_t &params, const char *text);
void UTIL_HudMessageAll(const hudtextparms_t &params, const char *text);

// Printed and chat text. Absent parameters are skipped.
void UTIL_ClientPrintAll(int destination, const char *message, const char *p1 = nullptr,
                         const char *p2 = nullptr, const char *p3 = nullptr, const char *p4 = nullptr);
void ClientPrint(entvars_t *client, int destination, const char *message, const char *p1 = nullptr,
                 const char *p2 = nullptr, const char *p3 = nullptr, const char *p4 = nullptr);
void UTIL_SayText(const char *text, CBaseEntity *entity);
void UTIL_SayTextAll(const char *text, CBaseEntity *entity);
void UTIL_ShowMessage(const char *text, CBaseEntity *player);
void UTIL_ShowMessageAll(const char *text);

// --- decals, blood and effects ----------------------------------------------------

// The named decals; the world's precache fills each engine index (negative:
// the engine does not know the decal).
struct DLL_DECALLIST {
  const char *name;
  int index;
};
enum { DECAL_COUNT = 42 };
extern DLL_DECALLIST gDecals[DECAL_COUNT];
enum {
  DECAL_GUNSHOT1 = 0,
  DECAL_BLOOD1 = 13,
  DECAL_YBLOOD1 = 19,
  DECAL_GLASSBREAK1 = 25,
  DECAL_BPROOF1 = 35
};

// Sprites the effects name; the world's precache fills them.
extern int g_sModelIndexBubbles;
extern int g_sModelIndexBloodSpray;
extern int g_sModelIndexBloodDrop;

enum { BLOOD_COLOR_RED = 247 };  // human; every other colour but DONT_BLEED is alien

void UTIL_DecalTrace(TraceResult *trace, int decalRow);
void UTIL_PlayerDecalTrace(TraceResult *trace, int playerNumber, int decalNumber, int isCustom);
void UTIL_GunshotDecalTrace(TraceResult *trace, int decalRow);
void UTIL_BloodDecalTrace(TraceResult *trace, int bloodColor);

bool UTIL_ShouldShowBlood(int color);
void UTIL_BloodStream(const Vector &origin, const Vector &direction, int color, int amount);
void UTIL_BloodDrips(const Vector &origin, const Vector &direction, int color, int amount);
Vector UTIL_RandomBloodVector();

void UTIL_Sparks(const Vector &position);
// A creature's muzzle light: a short light where a ranged attack leaves, in
// the libraries whose creatures light them (the zombie modification's, through
// the framework's layer); the stock creatures light none.
void UTIL_CreatureMuzzleLight(const Vector &origin, float radius, unsigned char red, unsigned char green,
                              unsigned char blue, float time, float decay);
// Sprite effects at a point, to the clients of `destination` around it. Byte
// fields are cut to their low eight bits, as the wire takes them.
void UTIL_TempExplosion(int destination, const Vector &origin, int sprite, int scale, int frameRate, int flags);
void UTIL_TempSmoke(int destination, const Vector &origin, int sprite, int scale, int frameRate);
// A shower of pieces of `model` filling the box of `size` around `center`.
void UTIL_TempBreakModel(const Vector &center, const Vector &size, const Vector &velocity, int randomVelocity,
                         int model, int count, int life, int flags);
void UTIL_Ricochet(const Vector &position, float scale);
void UTIL_Bubbles(const Vector &mins, const Vector &maxs, int count);
void UTIL_BubbleTrail(const Vector &from, const Vector &to, int count);
void UTIL_ParticleEffect(const Vector &origin, const Vector &direction, unsigned long color, unsigned long count);
// The three coordinates of a position, into the message being written.
void WriteCoords(const Vector &v);
void UTIL_EmitAmbientSound(edict_t *entity, const Vector &origin, const char *sample, float volume,
                           float attenuation, int flags, int pitch);

// Sound channels, the flags and the normal pitch of emit_sound.
enum { CHAN_AUTO = 0, CHAN_WEAPON = 1, CHAN_VOICE = 2, CHAN_ITEM = 3, CHAN_BODY = 4, CHAN_STATIC = 6 };
enum { SND_STOP = 32, SND_CHANGE_VOL = 64, SND_CHANGE_PITCH = 128, SND_SPAWNING = 256 };
enum { PITCH_NORM = 100 };

// Weapon timers are measured from this base: 0 where the client predicts the
// weapons and the timers count down to it, the server time on the older
// revision (VT_OLDER_BASE), where nothing is predicted and every weapon timer
// is an absolute time that expires when the clock passes it.
float UTIL_WeaponTimeBase();

// A float of game state as a whole number, truncated toward zero; NaN reads
// as 0 and values past the int range stop at its ends.
int UTIL_WholeNumber(float value);

// Angles (degrees) and vectors.
float UTIL_AngleMod(float a);
float UTIL_AngleDiff(float dest, float src);
float UTIL_AngleDistance(float next, float cur);
float UTIL_Approach(float target, float value, float speed);
float UTIL_ApproachAngle(float target, float value, float speed);
float UTIL_SplineFraction(float value, float scale);
Vector UTIL_VecToAngles(const Vector &v);
float UTIL_VecToYaw(const Vector &v);
void UTIL_MakeVectors(const Vector &angles);
void UTIL_MakeAimVectors(const Vector &angles);
void UTIL_MakeInvVectors(const Vector &angles, globalvars_t *globals);
Vector UTIL_ClampVectorToBox(const Vector &input, const Vector &clampSize);
float UTIL_DotPoints(const Vector &src, const Vector &check, const Vector &dir);
Vector UTIL_GetAimVector(edict_t *entity, float speed);
void UTIL_MoveToOrigin(edict_t *entity, const Vector &goal, float dist, int moveType);
void UTIL_ParametricRocket(entvars_t *pev, Vector origin, Vector angles, edict_t *owner);

// Traces.
void UTIL_TraceLine(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, edict_t *ignore,
                    TraceResult *result);
void UTIL_TraceLine(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, IGNORE_GLASS igglass,
                    edict_t *ignore, TraceResult *result);
void UTIL_TraceHull(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, int hullNumber, edict_t *ignore,
                    TraceResult *result);
void UTIL_TraceModel(const Vector &start, const Vector &end, int hullNumber, edict_t *modelEntity,
                     TraceResult *result);
TraceResult UTIL_GetGlobalTrace();
int UTIL_PointContents(const Vector &point);
float UTIL_WaterLevel(const Vector &position, float minz, float maxz);

// The trace group filter last handed to the engine.
extern int g_groupmask;
extern int g_groupop;
void UTIL_SetGroupTrace(int mask, int op);
void UTIL_UnsetGroupTrace();

// Installs a group filter for its own lifetime and puts the previous one back.
class UTIL_GroupTrace {
 public:
  UTIL_GroupTrace(int mask, int op);
  ~UTIL_GroupTrace();
  UTIL_GroupTrace(const UTIL_GroupTrace &) = delete;
  UTIL_GroupTrace &operator=(const UTIL_GroupTrace &) = delete;

 private:
  int m_oldgroupmask;
  int m_oldgroupop;
};

// Entity searches: each answers a game object or null, never the world.
CBaseEntity *UTIL_FindEntityByString(CBaseEntity *start, const char *key, const char *value);
CBaseEntity *UTIL_FindEntityByClassname(CBaseEntity *start, const char *name);
CBaseEntity *UTIL_FindEntityByTargetname(CBaseEntity *start, const char *name);
#ifdef VT_FRAMEWORK
// As above; "*locus" stands for the activator.
CBaseEntity *UTIL_FindEntityByTargetname(CBaseEntity *start, const char *name, CBaseEntity *activator);
CBaseEntity *UTIL_FindEntityByTarget(CBaseEntity *start, const char *name);
#endif
CBaseEntity *UTIL_FindEntityInSphere(CBaseEntity *start, const Vector &origin, float radius);
CBaseEntity *UTIL_FindEntityGeneric(const char *name, const Vector &origin, float radius);
// The entity of class `name` nearest `origin` within `radius`, or null.
CBaseEntity *UTIL_FindNearestByClassname(const char *name, const Vector &origin, float radius);
// The player of a client slot; none for a player whose client left.
CBaseEntity *UTIL_PlayerByIndex(int index);
// The player in the lowest slot whose client is still in the game, or null:
// what "the player" means to an entity that follows, hears or waits for one.
CBaseEntity *UTIL_FirstPlayer();
// Whether the entity is a player whose client left: the host keeps him in his
// slot, unsolid and no client (ClientDisconnect cleared his flags), until the
// slot is taken again. He is chosen for nothing.
bool UTIL_PlayerLeft(CBaseEntity *entity);
int UTIL_EntitiesInBox(CBaseEntity **list, int listMax, const Vector &mins, const Vector &maxs, int flagMask);
int UTIL_MonstersInSphere(CBaseEntity **list, int listMax, const Vector &center, float radius);
bool UTIL_IsValidEntity(edict_t *e);
bool UTIL_IsMasterTriggered(string_t masterName, CBaseEntity *activator);

// The view-cone test of a monster facing `angles` from `origin`: true when the
// flat direction to `target` lies strictly inside the cone of `fieldOfView`
// (a cosine). Leaves the vectors of `angles` in the globals.
bool UTIL_InViewCone(const Vector &angles, const Vector &origin, float fieldOfView, const Vector &target);

// A plane that tells which side a point lies on.
class CPlane {
 public:
  CPlane();
  void InitializePlane(const Vector &normal, const Vector &pointOnPlane);
  bool PointInFront(const Vector &point) const;

  Vector m_normal;
  float m_distance;
  int m_valid;
};

#define ALERT g_engfuncs.alert
#define RANDOM_LONG g_engfuncs.random_long
#define RANDOM_FLOAT g_engfuncs.random_float
