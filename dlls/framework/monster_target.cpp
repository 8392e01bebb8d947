// A point that monsters see and judge by the class the map gives it: on
// while its health is 1, off at 0.
#include "basemonster.h"
#include "util.h"

namespace {

enum { SF_MONSTER_TARGET_START_OFF = 1 };

}  // namespace

class CMonsterTarget : public CBaseEntity {
 public:
  void Spawn() override {
    pev->health = (pev->spawnflags & SF_MONSTER_TARGET_START_OFF) ? 0.0f : 1.0f;
    pev->flags |= FL_MONSTER;
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    if (ShouldToggle(type)) pev->health = pev->health != 0 ? 0.0f : 1.0f;
  }
  // The class is what the map wrote into "frags", whole numbers only.
  int Classify() override { return UTIL_WholeNumber(pev->frags); }
  STATE GetState() override { return pev->health != 0 ? STATE_ON : STATE_OFF; }
};

LINK_ENTITY_TO_CLASS(monster_target, CMonsterTarget)
