// Point entities that only mark a place or remove themselves.
#include "util.h"

// A place without a model; not carried across level changes.
class CPointEntity : public CBaseEntity {
 public:
  void Spawn() override { pev->solid = SOLID_NOT; }
  int ObjectCaps() override { return 0; }
};

// Removes itself at once.
class CNullEntity : public CBaseEntity {
 public:
  void Spawn() override { g_engfuncs.remove_entity(edict()); }
};

LINK_ENTITY_TO_CLASS(info_null, CNullEntity)
LINK_ENTITY_TO_CLASS(info_player_start, CPointEntity)
LINK_ENTITY_TO_CLASS(info_landmark, CPointEntity)
