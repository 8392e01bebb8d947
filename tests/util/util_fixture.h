#pragma once
// The game code linked into the test program, running in a host whose world
// the tests build from boxes.
#include <gtest/gtest.h>

#include "host.h"
#include "util.h"
#include "weapons.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

class UtilTest : public ::testing::Test {
 protected:
  explicit UtilTest(vt::host::HostConfig config = {}) : host(config) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    // A test before may have left a damage target in a host that is gone.
    ClearMultiDamage();
  }

  // An entity with a game object, placed and sized through the game.
  CBaseEntity *Spawn(const char *classname, const Vector &origin, const Vector &mins = {-8, -8, -8},
                     const Vector &maxs = {8, 8, 8}, int solid = SOLID_BBOX) {
    edict_t *e = host.createEntity();
    e->free = 0;
    CBaseEntity *entity = GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
    entity->pev->classname = host.allocString(classname);
    entity->pev->solid = solid;
    UTIL_SetSize(entity->pev, mins, maxs);
    UTIL_SetOrigin(entity->pev, origin);
    return entity;
  }

  void Name(CBaseEntity *entity, const char *targetname) {
    entity->pev->targetname = host.allocString(targetname);
  }

  void Wall(const Vector &mins, const Vector &maxs, int contents = CONTENTS_SOLID) {
    host.worldBoxes.push_back({mins, maxs, contents});
  }

  vt::host::Host host;
};
