#pragma once
// Players connected through the host's real path on a level loaded from a map
// text, with the rules of its game mode installed as the world would.
#include <string>
#include <vector>

#include "map_file.h"
#include "player_fixture.h"
#include "world_fixture.h"

class PlayerMapTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ToggleFixture::gUses.clear();
    ToggleFixture::gWatched = nullptr;  // a kill target of an earlier case, gone with its host
  }

  void Load(const std::string &text, float deathmatch = 0) {
    console.set("deathmatch", deathmatch ? "1" : "0");
    delete g_pGameRules;
    gpGlobals->deathmatch = deathmatch;
    g_pGameRules = InstallGameRules();
    std::vector<vt::host::MapEntity> entities;
    std::string error;
    ASSERT_TRUE(vt::host::ParseMap(text, &entities, &error)) << error;
    const auto report = host.startLevel("testmap", entities);
    ASSERT_TRUE(report.unknown.empty()) << report.unknown.front();
  }

  // A recorder of the uses its name receives.
  CUseRecorder *Listener(const char *name) {
    CUseRecorder *r = GetClassPtr(reinterpret_cast<CUseRecorder *>(&host.createEntity()->v));
    r->pev->targetname = host.allocString(name);
    return r;
  }

  static edict_t *Named(const char *name) {
    edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "targetname", name);
    return FNullEnt(e) ? nullptr : e;
  }
  static bool Removed(const char *name) {
    edict_t *e = Named(name);
    return !e || (e->v.flags & FL_KILLME);
  }
};
