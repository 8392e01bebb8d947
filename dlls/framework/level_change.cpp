// The framework's level change: its landmark and transition volumes found
// through aliases, and a touch by whatever is of the player's class.
#include "profile_hooks.h"
#include "util.h"

edict_t *NextTransitionNamed(edict_t *after, const char *name) {
  CBaseEntity *found = UTIL_FindEntityByTargetname(after ? CBaseEntity::Instance(after) : nullptr, name);
  return found ? found->edict() : nullptr;
}

bool TouchChangesLevel(CBaseEntity *toucher) { return FClassnameIs(toucher->pev, "player"); }
