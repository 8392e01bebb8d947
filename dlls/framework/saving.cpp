// What the framework's saves and restores do otherwise: a global entity found
// only among the entities of the game, the framework's own think clock moved
// with a pusher's local time, a handler the engine cannot name reported with
// its member, record and address, and a restored pointer to no entity.
#include "profile_hooks.h"
#include "util.h"

CBaseEntity *FirstOfGlobalName(const char *globalname) {
  return UTIL_FindEntityByString(nullptr, "globalname", globalname);
}

// The framework's own think time runs on the same clock.
void ThinkClockMoved(CBaseEntity *entity, float shift) {
  if (entity->pev->movetype != MOVETYPE_PUSH) return;
  entity->m_fNextThink += shift;
  entity->m_fPevNextThink = entity->pev->nextthink;
}

void AlertUnnamedHandler(const char *field, const char *owner, const void *address) {
  ALERT(at_error, "Member \"%s\" of \"%s\" contains an invalid function pointer %p!", field, owner, address);
}

void AlertLostEntity(int row) { ALERT(at_console, "## Restore: invalid entitynum %d\n", row); }
