// hollowmere_amd64 as the engine loads it: the framework without the zombie
// modification. Its variables and messages, its client commands and the
// cheats that "sv_cheats" gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "loaded_library.h"
#include "messages.h"

// An x86_64 library: the PowerPC tree builds none.
#ifdef VT_HOLLOWMERE_LIBRARY
namespace {

constexpr int kHollowmereAttack = 1;  // the attack button of a user command

// A library started in a host and console of its own from a copy of its file
// (a first load): GameDLLInit only, the skill configuration left queued, so
// every variable still has its default.
struct FreshStart {
  FreshStart(const char *library, const std::string &name) {
    const LibraryCopy copy(library, name);
    console.install(host.engine());
    messages.install(host.engine());
    loaded = host.loadGame(copy.path.string(), &error);
    if (loaded) host.game().GameDLLInit();
  }
  vt::host::Host host;
  vt::host::Console console;
  vt::host::Messages messages;
  bool loaded = false;
  std::string error;
};

TEST(HollowmereStartTest, RegistersTheStockVariablesWithTheFrameworksTwo) {
  FreshStart own(VT_HOLLOWMERE_LIBRARY, "vt_hollowmere_vars_");
  FreshStart stock(VT_SM_LIBRARY, "vt_sm_vars_");
  ASSERT_TRUE(own.loaded) << own.error;
  ASSERT_TRUE(stock.loaded) << stock.error;

  std::vector<std::string> expected = stock.console.registrationOrder();
  const auto monsters = std::find(expected.begin(), expected.end(), "mp_allowmonsters");
  ASSERT_NE(monsters, expected.end());
  expected.insert(monsters + 1, {"wisp_impulsetarget", "wisp_mwdebug"});
  ASSERT_EQ(expected.size(), 283u);
  EXPECT_EQ(own.console.registrationOrder(), expected);

  for (const std::string &name : expected) {
    const cvar_t *mine = own.console.find(name);
    ASSERT_NE(mine, nullptr) << name;
    if (name.rfind("sv_game_build_", 0) == 0) continue;
    const cvar_t *theirs = stock.console.find(name);
    EXPECT_STREQ(mine->string, theirs ? theirs->string : "0") << name;
    EXPECT_EQ(mine->flags, theirs ? theirs->flags : 4) << name;
  }
  // Where the zombie modification's library has its own defaults.
  const struct {
    const char *name, *text;
    int flags;
  } kOwn[] = {
      {"allow_spectators", "0", 4}, {"mp_fraglimit", "0", 4},     {"mp_timelimit", "0", 4},
      {"mp_fragsleft", "0", 260},   {"mp_timeleft", "0", 260},    {"mp_falldamage", "0", 4},
      {"mp_flashlight", "0", 4},    {"decalfrequency", "30", 4},  {"mp_teamlist", "hgrunt;scientist", 4},
      {"mp_defaultteam", "0", 0},   {"mp_allowmonsters", "0", 4}, {"sv_game_build_commit", "903f874-dirty", 0},
      {"sv_game_build_branch", "hollowmere", 0},
  };
  for (const auto &row : kOwn) {
    const cvar_t *mine = own.console.find(row.name);
    ASSERT_NE(mine, nullptr) << row.name;
    EXPECT_STREQ(mine->string, row.text) << row.name;
    EXPECT_EQ(mine->flags, row.flags) << row.name;
  }
  // No rule set yet: the engine is told the game's own name.
  EXPECT_STREQ(own.host.game().GetGameDescription(), "Wispworks");
}

TEST(HollowmereStartTest, RegistersFortyTwoMessagesOnce) {
  // Kept loaded for the process, as under an engine: what its levels keep
  // for the game's lifetime stays the game's.
  static FreshStart &own = *new FreshStart(VT_HOLLOWMERE_LIBRARY, "vt_hollowmere_messages_");
  ASSERT_TRUE(own.loaded) << own.error;
  const std::pair<const char *, int> kMessages[] = {
      {"SelAmmo", 4},     {"CurWeapon", 3},   {"Geiger", 1},      {"Flashlight", 2},  {"FlashBat", 1},
      {"Health", 1},      {"Damage", 12},     {"Battery", 2},     {"Train", 1},       {"HudText", -1},
      {"SayText", -1},    {"TextMsg", -1},    {"WeaponList", -1}, {"ResetHUD", 1},    {"InitHUD", 0},
      {"SetFog", 9},      {"KeyedDLight", -1}, {"SetSky", 7},     {"HUDColor", 4},    {"AddShine", -1},
      {"Particle", -1},   {"GameTitle", 1},   {"DeathMsg", -1},   {"ScoreInfo", 9},   {"TeamInfo", -1},
      {"TeamScore", -1},  {"GameMode", 1},    {"MOTD", -1},       {"ServerName", -1}, {"AmmoPickup", 2},
      {"WeapPickup", 1},  {"ItemPickup", -1}, {"HideWeapon", 1},  {"SetFOV", 1},      {"ShowMenu", -1},
      {"ScreenShake", 6}, {"ScreenFade", 10}, {"AmmoX", 2},       {"TeamNames", -1},  {"StatusIcon", -1},
      {"StatusText", -1}, {"StatusValue", 3},
  };
  // Server activation registers them; the next level's finds them there.
  for (int level = 0; level < 2; ++level) {
    own.host.startLevel("messages", {{{{"classname", "worldspawn"}}}});
    std::vector<std::pair<std::string, int>> registered;
    for (const auto &[type, message] : own.messages.userMessages()) registered.push_back(message);
    ASSERT_EQ(registered.size(), std::size(kMessages)) << "level " << level;
    for (size_t i = 0; i < registered.size(); ++i) {
      EXPECT_EQ(registered[i].first, kMessages[i].first) << i;
      EXPECT_EQ(registered[i].second, kMessages[i].second) << registered[i].first;
    }
    own.host.endLevel();
  }
}

// The library as the level tests share it, with one player in a box level.
class HollowmereClientTest : public ::testing::Test {
 protected:
  HollowmereClientTest()
      : game_(LoadedLibrary::Of(VT_HOLLOWMERE_LIBRARY)),
        host(game_.host),
        console(game_.console),
        messages(game_.messages) {}
  void SetUp() override {
    ASSERT_TRUE(game_.loaded) << game_.error;
    host.makeCurrent();
    console.install(host.engine());
    messages.install(host.engine());
    host.clearAlerts();
  }
  // A box level with the player in it and the given entities.
  void Start(std::vector<vt::host::MapEntity> map = {}) {
    host.addClosedRoom(512, 256);
    map.insert(map.begin(), {{{{"classname", "worldspawn"}}},
                             {{{"classname", "info_player_start"}, {"origin", "0 0 37"}}},
                             {{{"classname", "trigger_relay"}, {"targetname", "relay"}, {"target", "beyond"}}}});
    host.startLevel("commands", map);
    std::string reject;
    ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
    messages.clear();
  }
  void TearDown() override {
    for (const char *name : {"sv_cheats", "deathmatch", "mp_forcerespawn"})
      console.set(name, name[0] == 'm' ? "1" : "0");
    host.forgetLevel();
    messages.clear();
  }
  void Frames(int count, int buttons = 0) {
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.buttons = static_cast<unsigned short>(buttons);
    for (int i = 0; i < count; ++i) {
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
  }
  // What the player's console was told since the case began.
  std::string ConsoleText() const {
    std::string text;
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("TextMsg")) text += m.text("message");
    for (const vt::host::CapturedPrint &print : messages.prints) text += print.text;
    return text;
  }
  int Count(const char *classname) const {
    int count = 0;
    for (int i = 1; i < host.globals().max_entities; ++i) {
      const edict_t *e = host.edict(i);
      count += !e->free && e->private_data && std::string(host.string(e->v.classname)) == classname;
    }
    return count;
  }

  LoadedLibrary &game_;
  vt::host::Host &host;
  vt::host::Console &console;
  vt::host::Messages &messages;
};

TEST_F(HollowmereClientTest, HudColourTakesEachComponentsLowEightBits) {
  Start();
  host.clientCommand(1, "hud_color 300 128 -1");
  const auto sent = messages.decodedNamed("HUDColor");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].integer("color"), (44 << 16) | (128 << 8) | 255);

  host.clientCommand(1, "hud_color 1 2");
  EXPECT_EQ(messages.decodedNamed("HUDColor").size(), 1u);
  EXPECT_TRUE(host.hasAlert("Syntax: hud_color RRR GGG BBB\n"));
}

// "give", "fire" and the setting form of "fov" work only with cheats on.
TEST_F(HollowmereClientTest, CheatsWaitForSvCheats) {
  Start();
  for (const char *cheats : {"0", "1"}) {
    SCOPED_TRACE(std::string("sv_cheats ") + cheats);
    const bool on = cheats[0] == '1';
    console.set("sv_cheats", cheats);
    messages.clear();
    host.clearAlerts();
    const int shotguns = Count("weapon_shotgun");
    host.clientCommand(1, "give weapon_shotgun");
    EXPECT_EQ(Count("weapon_shotgun"), shotguns + (on ? 1 : 0));
    host.clientCommand(1, "fire relay");
    EXPECT_EQ(host.hasAlert("Firing: (beyond)\n"), on);
    host.clientCommand(1, "fov 50");
    host.clientCommand(1, "fov");
    EXPECT_NE(ConsoleText().find(on ? "\"fov\" is \"50\"\n" : "\"fov\" is \"0\"\n"), std::string::npos)
        << ConsoleText();
  }
}

// Nothing of the zombie modification answers: its bot and music commands are
// unknown here, as is anything else, with a percent sign blanked.
TEST_F(HollowmereClientTest, UnknownCommandsAreToldBack) {
  Start();
  for (const char *command : {"addbot", "botcam", "botskill", "playaudio", "say%s"}) {
    messages.clear();
    host.clientCommand(1, command);
    std::string told = command;
    std::replace(told.begin(), told.end(), '%', ' ');
    EXPECT_NE(ConsoleText().find("Unknown command: " + told + "\n"), std::string::npos) << ConsoleText();
  }
  EXPECT_TRUE(messages.decodedNamed("PlayMP3").empty());
}

// The player spawns with 100 health and no screen fade.
TEST_F(HollowmereClientTest, APlayerSpawnsWithAHundredAndNoFade) {
  Start();
  EXPECT_EQ(host.edict(1)->v.health, 100);
  EXPECT_EQ(host.edict(1)->v.max_health, 100);
  EXPECT_TRUE(messages.screenFades[1].empty());
}

// Every volley of a player's weapon lights its point of fire once, however
// many pellets it has: the light lives and decays as the client sees fit.
TEST_F(HollowmereClientTest, AShotgunBlastLightsItsMuzzleOnce) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_shotgun");
  host.clientCommand(1, "weapon_shotgun");
  Frames(10);
  messages.clear();
  Frames(30, kHollowmereAttack);
  int blasts = 0;
  for (const vt::host::CapturedEvent &event : messages.events)
    blasts += event.index >= 1 && host.eventScripts[event.index - 1].find("shotgun") != std::string::npos;
  std::vector<vt::host::DecodedMessage> lights;
  for (const vt::host::CapturedMessage &m : messages.messages) {
    const vt::host::DecodedMessage decoded = messages.decode(m);
    if (decoded.name == "dynamic light") lights.push_back(decoded);
  }
  ASSERT_GT(blasts, 0);
  ASSERT_EQ(lights.size(), static_cast<size_t>(blasts));
  const std::pair<const char *, int> fields[] = {{"radius", 16}, {"r", 255}, {"g", 255}, {"b", 128}, {"life", 0},
                                                 {"decay", 0}};
  for (const auto &[name, value] : fields) EXPECT_EQ(lights[0].integer(name), value) << name;
}

// In a deathmatch the dead player's camera makes him an observer at the one
// intermission spot, whatever the draw, and leaves his body behind.
TEST_F(HollowmereClientTest, TheDeathCameraWatchesFromTheIntermissionSpot) {
  console.set("deathmatch", "1");
  console.set("mp_forcerespawn", "0");
  Start({{{{"classname", "info_intermission"}, {"origin", "200 100 64"}, {"mangle", "10 90 0"}}}});
  host.game().ClientKill(host.edict(1));
  Frames(100);
  const edict_t *player = host.edict(1);
  EXPECT_EQ(player->v.origin, Vector(200, 100, 64));
  EXPECT_EQ(player->v.view_ofs, Vector(0, 0, 0));
  EXPECT_EQ(player->v.solid, 0) << "not solid";
  EXPECT_TRUE(messages.screenFades[1].empty());
}

}  // namespace
#endif  // VT_HOLLOWMERE_LIBRARY
