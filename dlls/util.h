#pragma once
// Utility functions of the server game code.

#include "cbase.h"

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

// Entity helpers.
void UTIL_SetSize(entvars_t *pev, const Vector &mins, const Vector &maxs);
void UTIL_SetOrigin(entvars_t *pev, const Vector &origin);
void UTIL_Remove(CBaseEntity *entity);

// Reads up to three numbers separated by single spaces; missing ones become 0.
void UTIL_StringToVector(float *out, const char *text);

#define ALERT g_engfuncs.alert
#define RANDOM_LONG g_engfuncs.random_long
#define RANDOM_FLOAT g_engfuncs.random_float
