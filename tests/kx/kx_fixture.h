#pragma once
// The framework's game code linked into a host: levels started from map
// entities with the world first, entities made by their factories.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "game_entry.h"
#include "gamerules.h"
#include "globalstate.h"
#include "host.h"
#include "messages.h"
#include "nodes.h"
#include "player.h"
#include "scientist.h"
#include "sentences.h"
#include "soundent.h"
#include "user_messages.h"
#include "util.h"
#include "world.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);
extern "C" void worldspawn(entvars_t *pev);
extern "C" void info_landmark(entvars_t *pev);
extern "C" void info_movewith(entvars_t *pev);
extern "C" void info_player_start(entvars_t *pev);
extern "C" void player(entvars_t *pev);
extern "C" void info_alias(entvars_t *pev);
extern "C" void multi_alias(entvars_t *pev);
extern "C" void info_group(entvars_t *pev);
extern "C" void trigger_changealias(entvars_t *pev);

// One use a recorder received.
struct KxUse {
  std::string name;  // the used entity's target name
  CBaseEntity *activator;
  USE_TYPE type;
  float value;
};

// Records every use; reports the state a test gives it.
class CKxRecorder : public CPointEntity {
 public:
  static inline std::vector<KxUse> sUses;
  STATE state;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    sUses.push_back({STRING(pev->targetname), activator, type, value});
  }
  STATE GetState() override { return state; }
};

using Keys = std::vector<std::pair<std::string, std::string>>;

class KxFixture : public ::testing::Test {
 protected:
  explicit KxFixture(int max_clients = 1) : host(Clients(max_clients)) {}
  static vt::host::HostConfig Clients(int max_clients) {
    vt::host::HostConfig config;
    config.max_clients = max_clients;
    return config;
  }

  void SetUp() override {
    console.install(host.engine());
    messages.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    factories = {{"worldspawn", worldspawn}, {"info_landmark", info_landmark}, {"info_movewith", info_movewith},
                 {"info_player_start", info_player_start}, {"info_alias", info_alias},
                 {"multi_alias", multi_alias}, {"info_group", info_group},
                 {"trigger_changealias", trigger_changealias}, {"player", player},
                 {"test_recorder", [](entvars_t *pev) { GetClassPtr(reinterpret_cast<CKxRecorder *>(pev)); }}};
    CKxRecorder::sUses.clear();
    // What the world keys leave for later levels belongs to one game: each
    // test is a game of its own, in any order.
    g_startSuit = 0;
    g_allowGJump = 0;
    // Each host registers the messages anew.
    for (int i = 0; i < gUserMessageCount; ++i) *gUserMessages[i].type = 0;
    host.linkedSymbols = [this](const std::string &name) -> void * {
      const auto found = factories.find(name);
      return found == factories.end() ? nullptr : reinterpret_cast<void *>(found->second);
    };
    host.game().GameDLLInit();
    console.execute();
  }

  // The cases share a process: what a level set up goes with it.
  void TearDown() override {
    host.endLevel();
    delete g_pGameRules;
    g_pGameRules = nullptr;
    g_teamplay = 0;
    pSoundEnt = nullptr;
    g_psv_override_scientist_mdl = nullptr;  // a variable of this case's console
    g_pBodyQueueHead = nullptr;
    g_pLastSpawn = nullptr;
    gDisplayTitle = 0;
    SENTENCEG_Clear();
    gGlobalState.ClearStates();
    WorldGraph.InitGraph();
  }

  // A level of the world and `entities`, activated.
  vt::host::SpawnReport Start(std::vector<Keys> entities) {
    std::vector<vt::host::MapEntity> map{{{{"classname", "worldspawn"}}}};
    for (Keys &keys : entities) map.push_back({std::move(keys)});
    return host.startLevel("kx_test", map);
  }

  // The first entity of that target name, or null.
  // The target names of the recorded uses, in order.
  static std::vector<std::string> UsedNames() {
    std::vector<std::string> names;
    for (const KxUse &use : CKxRecorder::sUses) names.push_back(use.name);
    return names;
  }

  // Every entity a name yields, iterating as callers do.
  std::vector<std::string> Resolve(const char *name, CBaseEntity *activator = nullptr) {
    std::vector<std::string> found;
    for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name, activator); e;
         e = UTIL_FindEntityByTargetname(e, name, activator))
      found.push_back(STRING(e->pev->targetname));
    return found;
  }

  static Keys Recorder(const char *name) { return {{"classname", "test_recorder"}, {"targetname", name}}; }

  // One server frame as the engine runs it with a player in slot 1: the frame
  // (StartFrame, physics), then the player's command with its post-think.
  void RunFrame(float frame_time = 0.1f) {
    host.runFrame(frame_time);
    usercmd_s cmd{};
    cmd.msec = static_cast<uint8_t>(frame_time * 1000);
    host.runCommand(1, cmd);
  }

  // A level with a player in slot 1.
  void StartWithPlayer(std::vector<Keys> entities = {}) {
    entities.push_back({{"classname", "info_player_start"}, {"origin", "0 0 -1000"}});
    Start(std::move(entities));
    std::string reject;
    ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  }

  CBaseEntity *Named(const char *name) {
    edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "targetname", name);
    return e ? CBaseEntity::Instance(e) : nullptr;
  }

  template <class T>
  T *Make(const char *classname, const char *targetname = nullptr) {
    edict_t *e = host.createEntity();
    if (!e) return nullptr;
    T *entity = GetClassPtr(reinterpret_cast<T *>(&e->v));
    entity->pev->classname = host.allocString(classname);
    if (targetname) entity->pev->targetname = host.allocString(targetname);
    return entity;
  }

  vt::host::Host host;
  vt::host::Console console;
  vt::host::Messages messages;
  std::map<std::string, void (*)(entvars_t *)> factories;
};
