// Least form of what the world's precache calls whose own area comes later:
// the message entity that shows a chapter title. It is deleted here when its
// area lands with the real one.
#include "util.h"
#include "world.h"

// Stand-in: shows its message to the player in client slot 1 (or to the
// player that used it) and removes itself when asked to show it once; it
// lacks its keys, its sound and its precache.
class CMessage : public CPointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    CBaseEntity *player = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
    if (pev->spawnflags & 2)
      UTIL_ShowMessageAll(STRING(pev->message));
    else
      UTIL_ShowMessage(STRING(pev->message), player);
    if (pev->spawnflags & 1) SUB_Remove();
  }
};

LINK_ENTITY_TO_CLASS(env_message, CMessage)
