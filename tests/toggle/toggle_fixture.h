#pragma once
// Entities of test classes built on the game's base classes, in a host with
// the game code linked in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "weapons.h"
#include "util.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

// One Use an entity received.
struct UseRecord {
  CBaseEntity *used;
  CBaseEntity *activator;
  CBaseEntity *caller;
  USE_TYPE type;
  float value;
  bool victimAlreadyKilled;
};

class ToggleFixture : public ::testing::Test {
 protected:
  explicit ToggleFixture(vt::host::HostConfig config = {}) : host(config) {}

  void SetUp() override {
    console.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    gUses.clear();
    gWatched = nullptr;
    // A test before may have left a damage target in a host that is gone.
    ClearMultiDamage();
  }
  // The watched entity goes with this host: a later test of another fixture
  // must not read it.
  void TearDown() override { gWatched = nullptr; }

  template <class T>
  T *Make(const char *classname, const char *targetname = nullptr) {
    edict_t *e = host.createEntity();
    if (!e) return nullptr;
    T *entity = GetClassPtr(reinterpret_cast<T *>(&e->v));
    entity->pev->classname = host.allocString(classname);
    if (targetname) entity->pev->targetname = host.allocString(targetname);
    return entity;
  }

  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

  vt::host::Host host;
  vt::host::Console console;  // frames read the game mode variables

 public:
  static std::vector<UseRecord> gUses;
  static CBaseEntity *gWatched;  // a kill target whose state each use records
};

// Records every Use.
class CUseRecorder : public CBaseEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    const bool killed = ToggleFixture::gWatched && (ToggleFixture::gWatched->pev->flags & FL_KILLME);
    ToggleFixture::gUses.push_back({this, activator, caller, type, value, killed});
  }
};

class CFakePlayer : public CBaseEntity {
 public:
  int IsPlayer() override { return 1; }
};
