#pragma once
// Clients connected through the host's real path into the game code linked
// into the test program: ClientConnect, ClientPutInServer, commands, user
// info and the per-command sequence, with the user messages recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client.h"
#include "console.h"
#include "gamerules.h"
#include "host.h"
#include "messages.h"
#include "player.h"
#include "util.h"
#include "weapons.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" void info_player_start(entvars_t *pev);
extern "C" void info_player_deathmatch(entvars_t *pev);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

class PlayerTest : public ::testing::Test {
 protected:
  explicit PlayerTest(int max_clients = 4) : host(Config(max_clients)) {}

  void SetUp() override {
    console.install(host.engine());
    messages.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    host.game().GameDLLInit();
    console.execute();
    for (int i = 0; i < gUserMessageCount; ++i) *gUserMessages[i].type = 0;
    g_pLastSpawn = nullptr;
    gInitHUD = 1;
    gDisplayTitle = 0;
    g_fGameOver = 0;
  }

  void TearDown() override {
    // A shot's target held in the accumulator must not outlive the level.
    ClearMultiDamage();
    delete g_pGameRules;
    g_pGameRules = nullptr;
    g_teamplay = 0;
    EXPECT_TRUE(messages.protocolErrors.empty()) << messages.protocolErrors.front();
  }

  // A level of the given game mode: the rules are installed as the world's
  // precache would, and the level activated.
  void StartLevel(float deathmatch) {
    console.set("deathmatch", deathmatch ? "1" : "0");
    delete g_pGameRules;
    gpGlobals->deathmatch = deathmatch;
    g_pGameRules = InstallGameRules();
    host.startLevel("testmap", {});
  }

  // A spawn spot built by its class's factory, placed by its map keys.
  edict_t *AddSpot(const char *classname, const char *origin, const char *targetname = nullptr) {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString(classname);
    (std::strcmp(classname, "info_player_deathmatch") == 0 ? info_player_deathmatch : info_player_start)(&e->v);
    KeyValueData kvd{classname, "origin", origin, 0};
    host.game().DispatchKeyValue(e, &kvd);
    if (targetname) {
      KeyValueData name{classname, "targetname", targetname, 0};
      host.game().DispatchKeyValue(e, &name);
    }
    host.game().DispatchSpawn(e);
    return e;
  }

  CBasePlayer *Connect(int slot, const std::string &name) {
    std::string reject;
    EXPECT_TRUE(host.connectClient(slot, name, &reject)) << reject;
    return Player(slot);
  }
  CBasePlayer *Player(int slot) {
    edict_t *e = host.edict(slot);
    return e && e->private_data ? static_cast<CBasePlayer *>(CBaseEntity::Instance(e)) : nullptr;
  }

  std::vector<vt::host::DecodedMessage> Decoded() const {
    std::vector<vt::host::DecodedMessage> out;
    for (const auto &m : messages.messages) out.push_back(messages.decode(m));
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto &d : Decoded()) out.push_back(d.name);
    return out;
  }
  // The "SayText" lines each client got, as "client:text".
  std::vector<std::string> SayTexts() const {
    std::vector<std::string> out;
    for (const auto &m : messages.messages) {
      const auto d = messages.decode(m);
      if (d.name == "SayText") out.push_back(std::to_string(m.client) + ":" + d.text("text"));
    }
    return out;
  }
  std::vector<std::string> Logged() const {
    std::vector<std::string> out;
    for (const auto &a : host.alerts())
      if (a.level == at_logged) out.push_back(a.text);
    return out;
  }

  static vt::host::HostConfig Config(int max_clients) {
    vt::host::HostConfig config;
    config.max_clients = max_clients;
    return config;
  }

  vt::host::Host host;
  vt::host::Console console;
  vt::host::Messages messages;
};
