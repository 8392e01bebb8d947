#pragma once
// Utility functions of the server game code.

#include "cbase.h"
#include "shared_random.h"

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

inline bool FClassnameIs(entvars_t *pev, const char *name) { return FStrEq(STRING(pev->classname), name); }

// Bits the utilities test that the entity base does not name.
enum { FCAP_MASTER = 0x00000080 };  // ObjectCaps: the entity answers IsTriggered as a master
enum { FL_MONSTER = 32, FL_NOTARGET = 128 };

// Contents codes of a point.
enum { CONTENTS_EMPTY = -1, CONTENTS_SOLID = -2, CONTENTS_WATER = -3, CONTENTS_SLIME = -4, CONTENTS_LAVA = -5 };

// Trace options as the game names them; the engine takes them as flag bits.
enum IGNORE_MONSTERS { ignore_monsters = 1, dont_ignore_monsters = 0, missile = 2 };
enum IGNORE_GLASS { ignore_glass = 1, dont_ignore_glass = 0 };
enum { point_hull = 0, human_hull = 1, large_hull = 2, head_hull = 3 };

// Entity helpers.
void UTIL_SetSize(entvars_t *pev, const Vector &mins, const Vector &maxs);
void UTIL_SetOrigin(entvars_t *pev, const Vector &origin);
void UTIL_Remove(CBaseEntity *entity);

// Reads up to three numbers separated by single spaces; missing ones become 0.
void UTIL_StringToVector(float *out, const char *text);

// Weapon timers are measured from this base.
float UTIL_WeaponTimeBase();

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
CBaseEntity *UTIL_FindEntityInSphere(CBaseEntity *start, const Vector &origin, float radius);
CBaseEntity *UTIL_FindEntityGeneric(const char *name, const Vector &origin, float radius);
CBaseEntity *UTIL_PlayerByIndex(int index);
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
