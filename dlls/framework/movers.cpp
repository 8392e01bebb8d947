// The framework's moving brushes: what they fire and the movers of their
// own name are found through aliases, and "*locus" for the activator; a
// pressed button fires before it sets off its return; a lift's or a train's
// sound may be a file the map names.
#include "movers.h"
#include "plats.h"
#include "profile_hooks.h"
#include "util.h"

CBaseEntity *MoverFindNamed(CBaseEntity *after, const char *name) { return UTIL_FindEntityByTargetname(after, name); }

CBaseEntity *MoverFindNamedFor(CBaseEntity *after, const char *name, CBaseEntity *activator) {
  return UTIL_FindEntityByTargetname(after, name, activator);
}

// A pressed button fires its targets before its return is set off.
bool ButtonFiresBeforeReturn() { return true; }

string_t CBasePlatTrain::ChosenSound(const CNumberedSounds &table, int number, string_t mapSound) {
  return table.PrecacheOr(number, mapSound);
}
