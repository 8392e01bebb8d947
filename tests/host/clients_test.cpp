// The host's side of clients and levels: info strings, command words, the
// level start with the game mode into the globals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clients.h"
#include "console.h"
#include "host.h"
#include "loaded_library.h"
#include "messages.h"
#include "save_game.h"

using vt::host::InfoValue;
using vt::host::SetInfoValue;

TEST(InfoString, SetReplaceRemoveAndRefuse) {
  char info[32] = "";
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "name", "ann"));
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "model", "gina"));
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "name", "bo"));
  EXPECT_STREQ(info, "\\model\\gina\\name\\bo");
  EXPECT_EQ(InfoValue(info, "name"), "bo");
  EXPECT_EQ(InfoValue(info, "nam"), "");

  const struct {
    const char *key, *value;
  } refused[] = {{"name", "a\\b"}, {"name", "say \"x\""}, {"a\\b", "x"}, {"", "x"}, {"name", "0123456789abcdefghij"}};
  for (const auto &r : refused) {
    EXPECT_FALSE(SetInfoValue(info, sizeof(info), r.key, r.value)) << r.key << "=" << r.value;
    EXPECT_STREQ(info, "\\model\\gina\\name\\bo") << "unchanged";
  }
  EXPECT_TRUE(SetInfoValue(info, sizeof(info), "model", ""));
  EXPECT_STREQ(info, "\\name\\bo");
  vt::host::RemoveInfoKey(info, "name");
  EXPECT_STREQ(info, "");
}

TEST(CommandLine, WordsAndArguments) {
  const auto words = vt::host::SplitCommandLine("say \"hello there\" you");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[1], "hello there");
  EXPECT_EQ(vt::host::SplitCommandLine("say \"").size(), 2u) << "a lone quote is an empty word";
}

namespace {

// The copy of the stock library the player and fake-client cases share, for
// the whole process: their hosts and consoles are their own.
std::string SharedCopy() {
  static const LibraryCopy copy(VT_SM_LIBRARY, "vt_sm_clients_");
  return copy.path.string();
}

// The stock library loaded into a host of its own, with a console and the
// user messages, initialised as an engine starts a game.
struct StockGameHost {
  explicit StockGameHost(const std::string &library = SharedCopy(), vt::host::HostConfig config = {})
      : host(config) {
    console.install(host.engine());
    messages.install(host.engine());
    std::string error;
    loaded = host.loadGame(library, &error);
    EXPECT_TRUE(loaded) << error;
    if (loaded) host.game().GameDLLInit();
  }
  vt::host::Host host;
  vt::host::Console console;
  vt::host::Messages messages;
  bool loaded = false;
};

}  // namespace

TEST(LevelStart, GameModeIntoGlobalsThenActivate) {
  // A copy of its own, loaded afresh: it registers its user messages here.
  const LibraryCopy copy(VT_SM_LIBRARY, "vt_sm_copy_");
  StockGameHost g(copy.path.string());
  ASSERT_TRUE(g.loaded);
  vt::host::Host &host = g.host;
  vt::host::Console &console = g.console;
  vt::host::Messages &messages = g.messages;
  console.set("deathmatch", "1");
  console.set("coop", "0");
  console.set("teamplay", "1");

  host.startLevel("crossfire", {});
  EXPECT_STREQ(host.string(host.globals().map_name), "crossfire");
  EXPECT_EQ(host.globals().deathmatch, 1);
  EXPECT_EQ(host.globals().teamplay, 1);
  EXPECT_EQ(messages.userMessages().size(), 35u) << "activation registers the user messages";
  EXPECT_EQ(messages.userMessageType("SayText"), vt::host::kFirstUserMessageType + 10);
  host.endLevel();
}

// Two hosts in one process running the same game library, as tests do, each
// with a player's commands: the movement code is set up once per load of the
// library, and every host's player moves.
TEST(PlayerCommands, EachHostInAProcessMovesItsPlayerWithoutSettingMovementUpTwice) {
  // Both stay, and with them the library and what it holds, as under an engine.
  static auto *const kept = new std::vector<StockGameHost *>;
  for (int round = 0; round < 2; ++round) {
    StockGameHost &g = *kept->emplace_back(new StockGameHost);
    ASSERT_TRUE(g.loaded);
    vt::host::Host &host = g.host;
    host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
    host.startLevel("walk", {{{{"classname", "worldspawn"}}},
                             {{{"classname", "info_player_start"}, {"origin", "0 0 36"}}}});
    std::string reject;
    ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;

    testing::internal::CaptureStderr();
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.forward_move = 200;
    for (int i = 0; i < 5; ++i) {
      host.runCommand(1, cmd);
      host.runFrame(0.1f);
    }
    const std::string complaints = testing::internal::GetCapturedStderr();
    EXPECT_EQ(complaints.find("assertion"), std::string::npos) << "round " << round << ": " << complaints;
    EXPECT_GT(host.edict(1)->v.origin.x, 20) << "round " << round;
    // The second host's library registered its user messages with the first:
    // it knows them by name all the same.
    EXPECT_EQ(g.messages.userMessageType("SayText"), vt::host::kFirstUserMessageType + 10) << "round " << round;
  }
}

// A client that leaves keeps his player in the slot, unsolid and no client,
// as on an engine: the game's loops over the slots still meet him, the host
// no longer counts him a client (no user id, monsters looking for a client do
// not find him, no snapshot sends him), and the next client to take the slot
// frees him.
TEST(PlayerCommands, AClientThatLeftKeepsHisPlayerUntilTheSlotIsTakenAgain) {
  vt::host::HostConfig config;
  config.max_clients = 2;
  // The host stays, and with it the library and what its level holds, as
  // under an engine.
  static auto *const kept = new std::vector<StockGameHost *>;
  StockGameHost &g = *kept->emplace_back(new StockGameHost(SharedCopy(), config));
  ASSERT_TRUE(g.loaded);
  vt::host::Host &host = g.host;
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  host.startLevel("leave", {{{{"classname", "worldspawn"}}},
                            {{{"classname", "info_player_start"}, {"origin", "0 0 36"}}}});
  ASSERT_TRUE(host.connectClient(1, "ann"));
  ASSERT_TRUE(host.connectClient(2, "bo"));
  host.runFrame(0.1f);
  const auto sent = [&](int number) {
    for (const entity_state_s &state : host.snapshots[2].entities)
      if (state.number == number) return true;
    return false;
  };
  ASSERT_TRUE(sent(1)) << "ann is sent to bo while she plays";
  edict_t *ann = host.edict(1);
  const int serial = ann->serial_number;
  void *player = ann->private_data;

  host.disconnectClient(1);
  EXPECT_FALSE(ann->free);
  EXPECT_EQ(ann->private_data, player);
  EXPECT_EQ(ann->v.solid, 0);
  EXPECT_EQ(ann->v.flags, 0) << "no client any more";
  EXPECT_TRUE(vt::host::ClientLeft(host, 1));
  EXPECT_FALSE(host.clientConnected(1));
  EXPECT_EQ(host.engine().player_user_id(ann), -1);
  EXPECT_EQ(host.engine().find_client_in_pvs(host.edict(0)), host.edict(2));
  host.runFrame(0.1f);
  EXPECT_FALSE(sent(1));
  EXPECT_EQ(ann->serial_number, serial);

  ASSERT_TRUE(host.connectClient(1, "cy"));
  EXPECT_FALSE(vt::host::ClientLeft(host, 1));
  EXPECT_NE(host.edict(1)->serial_number, serial) << "ann's player was freed for cy's";
  EXPECT_EQ(host.userId(1), 3);
  EXPECT_EQ(host.engine().find_client_in_pvs(host.edict(0)), host.edict(1));
  host.endLevel();
}

// Fake clients as a library asks the engine for them: a slot is found before
// anything is made, the game connects and spawns the player itself, movement
// commands run as a real client's, "kick" with a quoted name gives the slot
// back, and a level change drops every fake client while real ones travel.
TEST(FakeClients, MadeIntoAFreeSlotMovedKickedAndDroppedAtALevelChange) {
  vt::host::HostConfig config;
  config.max_clients = 2;
  static auto *const kept = new std::vector<StockGameHost *>;
  StockGameHost &g = *kept->emplace_back(new StockGameHost(SharedCopy(), config));
  ASSERT_TRUE(g.loaded);
  vt::host::Host &host = g.host;
  vt::host::InstallClientCommands(g.console, host);
  const std::vector<vt::host::MapEntity> level = {{{{"classname", "worldspawn"}}},
                                                  {{{"classname", "info_player_start"}, {"origin", "0 0 36"}}}};
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  host.startLevel("bots", level);
  ASSERT_TRUE(host.connectClient(1, "ann"));
  enginefuncs_t &engine = host.engine();
  const Vector aside(-300, -300, 36);
  engine.set_origin(host.edict(1), &aside.x);  // off the spawn spot the bots take
  const auto join = [&](const char *name) {
    edict_t *bot = engine.create_fake_client(name);
    if (!bot) return bot;
    EXPECT_NE(bot->v.flags & vt::host::Host::kFakeClientFlag, 0) << name;
    char reason[128] = "";
    EXPECT_TRUE(host.game().ClientConnect(bot, name, "127.0.0.1", reason)) << reason;
    host.game().ClientPutInServer(bot);
    return bot;
  };

  edict_t *bot = join("b o t");
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(host.indexOf(bot), 2);
  EXPECT_TRUE(host.fakeClient(2));
  EXPECT_FALSE(host.fakeClient(1));
  EXPECT_EQ(host.clientInfo(2, "name"), "b o t");
  const int in_use = engine.entity_count();
  EXPECT_EQ(engine.create_fake_client("more"), nullptr) << "a full server";
  EXPECT_EQ(engine.entity_count(), in_use) << "and nothing made for it";

  const float north[3] = {0, 90, 0};
  for (int i = 0; i < 5; ++i) {
    engine.run_player_move(bot, north, 200, 0, 0, 0, 0, 100);
    host.runFrame(0.1f);
  }
  EXPECT_GT(bot->v.origin.y, 20);
  EXPECT_NEAR(bot->v.origin.x, 0, 1);

  g.console.run("kick nobody");
  EXPECT_TRUE(host.fakeClient(2));
  g.console.run("kick \"b o t\"");
  EXPECT_FALSE(host.clientConnected(2));
  bot = join("again");
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(host.indexOf(bot), 2) << "the kicked bot's slot is free";
  g.console.run("kick #" + std::to_string(host.userId(2)));
  EXPECT_FALSE(host.clientConnected(2));
  bot = join("third");
  ASSERT_NE(bot, nullptr);

  engine.change_level("bots2", "");
  vt::host::LevelChangeReport report;
  std::string error;
  ASSERT_TRUE(vt::host::ChangeLevel(host, level, &report, &error)) << error;
  EXPECT_TRUE(host.clientConnected(1)) << "a real client travels";
  EXPECT_FALSE(host.clientConnected(2));
  EXPECT_FALSE(vt::host::ClientLeft(host, 2)) << "a dropped fake client leaves no player behind";
  EXPECT_TRUE(host.edict(2)->free);
  EXPECT_NE(join("back"), nullptr);
  host.endLevel();
}
