#pragma once
// The game code linked into the test program, writing its messages into the
// host's recorder. Client slots 1 and 2 hold network clients, slot 3 a client
// slot whose player is not a network client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "gamerules.h"
#include "host.h"
#include "messages.h"
#include "util.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

class CTestClient : public CBaseEntity {
 public:
  int IsPlayer() override { return 1; }
  int IsNetClient() override { return 1; }
};

class CTestBot : public CBaseEntity {
 public:
  int IsPlayer() override { return 1; }
};

inline vt::host::HostConfig ThreeClients() {
  vt::host::HostConfig config;
  config.max_clients = 3;
  return config;
}

class MessagesTest : public ::testing::Test {
 protected:
  MessagesTest() : host(ThreeClients()) {}

  void SetUp() override {
    console.install(host.engine());
    messages.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    // A fresh host knows no message yet: register them again.
    for (int i = 0; i < gUserMessageCount; ++i) *gUserMessages[i].type = 0;
    LinkUserMessages();
    console.registerVariable(&hblood);
    console.registerVariable(&ablood);
    near = Client<CTestClient>(1, {10, 0, 0}, true);
    airborne = Client<CTestClient>(2, {20, 0, 0}, false);
    bot = Client<CTestBot>(3, {5000, 0, 0}, true);
  }

  void TearDown() override {
    for (DLL_DECALLIST &row : gDecals) row.index = 0;
    gpGlobals->deathmatch = 0;
    delete g_pGameRules;
    g_pGameRules = nullptr;
  }

  // The rule set a map would get with the current globals.
  void InstallRules() {
    delete g_pGameRules;
    g_pGameRules = InstallGameRules();
  }

  template <class T>
  CBaseEntity *Client(int slot, const Vector &origin, bool onGround) {
    edict_t *e = host.edict(slot);
    e->free = 0;
    CBaseEntity *player = GetClassPtr(reinterpret_cast<T *>(&e->v));
    player->pev->origin = origin;
    player->pev->flags |= FL_CLIENT;  // a client's player, as a spawn leaves him
    if (onGround) player->pev->flags |= FL_ONGROUND;
    return player;
  }

  // An entity outside the client slots, solid as given.
  CBaseEntity *Thing(int solid) {
    edict_t *e = host.createEntity();
    CBaseEntity *entity = GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
    entity->pev->solid = solid;
    return entity;
  }

  std::vector<vt::host::DecodedMessage> Decoded() const {
    std::vector<vt::host::DecodedMessage> out;
    for (const auto &m : messages.messages) out.push_back(messages.decode(m));
    return out;
  }

  const vt::host::CapturedMessage &Only() const {
    EXPECT_EQ(messages.messages.size(), 1u);
    static const vt::host::CapturedMessage none;
    return messages.messages.empty() ? none : messages.messages.front();
  }

  vt::host::Host host;
  vt::host::Console console;
  vt::host::Messages messages;
  cvar_t hblood{"violence_hblood", "1", 0, 0, nullptr};
  cvar_t ablood{"violence_ablood", "1", 0, 0, nullptr};
  CBaseEntity *near = nullptr;
  CBaseEntity *airborne = nullptr;
  CBaseEntity *bot = nullptr;
};

using Bytes = std::vector<uint8_t>;
