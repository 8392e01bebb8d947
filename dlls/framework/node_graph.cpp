// The framework's node graph finds the doors, buttons and models of its links
// among its own entities; a flyer in its walked-in contents is in the air.
#include "profile_hooks.h"
#include "util.h"

edict_t *GraphLinkEntity(const char *model) {
  CBaseEntity *found = UTIL_FindEntityByString(nullptr, "model", model);
  return found ? found->edict() : nullptr;
}

edict_t *NextDoorOpener(edict_t *after, const char *name) {
  CBaseEntity *opener = UTIL_FindEntityByTarget(after ? CBaseEntity::Instance(after) : nullptr, name);
  return opener ? opener->edict() : nullptr;
}

bool ContentsHoldWater(int contents) { return contents != CONTENTS_WALK; }
