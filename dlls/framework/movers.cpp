// The framework's moving brushes: what they fire and the movers of their
// own name are found through aliases.
#include "profile_hooks.h"
#include "util.h"

CBaseEntity *MoverFindNamed(CBaseEntity *after, const char *name) { return UTIL_FindEntityByTargetname(after, name); }
