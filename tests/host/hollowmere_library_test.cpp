// hollowmere_amd64 as the engine loads it: the framework without the zombie
// modification. Its variables and messages, its client commands and the
// cheats that "sv_cheats" gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "loaded_library.h"
#include "messages.h"
#include "save_game.h"

// An x86_64 library: the PowerPC tree builds none.
#ifdef VT_HOLLOWMERE_LIBRARY
namespace {

constexpr int kHollowmereAttack = 1;  // the attack button of a user command
// The sentences the suit tests give the game. The game reads its sentences
// once, at the first level that has them, so every test that speaks shares
// this one file: "!1" is SHOTGUN, "!2" WEAPON_SHOTGUN.
constexpr const char *kSuitSentences = "HEV_LOGON a\nSHOTGUN a\nWEAPON_SHOTGUN a\nHEV_10P a\nHEV_11P a\nHEV_19P a\n";
constexpr int kHollowmereSecondaryAttack = 2048;
constexpr int kHollowmereReload = 8192;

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

// A first level's world precaches its own sounds and models last, in order,
// with no bullets whizzing past (the pick-up sound the items precached
// first), and its keys set the engine's variables.
TEST(HollowmereStartTest, TheWorldsOwnResourcesAndKeys) {
  // Kept loaded for the process, as the messages' library is.
  static FreshStart &own = *new FreshStart(VT_HOLLOWMERE_LIBRARY, "vt_hollowmere_world_");
  ASSERT_TRUE(own.loaded) << own.error;
  own.console.set("sv_zmax", "1");
  own.host.startLevel("world", {{{{"classname", "worldspawn"}, {"skyname", "dusk"}, {"WaveHeight", "16"},
                                  {"MaxRange", "-1"}, {"newunit", "1"}, {"allowmonsters", "1"}}}});
  const auto from = [](const std::vector<std::string> &table, const char *first) {
    return std::vector<std::string>(std::find(table.begin(), table.end(), first), table.end());
  };
  const std::vector<std::string> kSounds = {
      "common/null.wav",  "items/suitchargeok1.wav", "common/bodydrop3.wav", "common/bodydrop4.wav",
      "weapons/ric1.wav", "weapons/ric2.wav",        "weapons/ric3.wav",     "weapons/ric4.wav",
      "weapons/ric5.wav"};
  EXPECT_EQ(from(own.host.sounds, "common/null.wav"), kSounds);
  EXPECT_TRUE(own.host.isPrecachedSound("items/gunpickup2.wav"));
  const std::vector<std::string> kModels = {"models/hgibs.mdl", "models/agibs.mdl", "sprites/null.spr"};
  EXPECT_EQ(from(own.host.models, "models/hgibs.mdl"), kModels);

  const std::pair<const char *, const char *> kVariables[] = {
      {"sv_skyname", "dusk"}, {"sv_wateramp", "2"}, {"sv_zmax", "4096"}, {"sv_newunit", "1"},
      {"mp_allowmonsters", "1"}};
  for (const auto &[name, value] : kVariables) {
    const cvar_t *variable = own.console.find(name);
    ASSERT_NE(variable, nullptr) << name;
    EXPECT_STREQ(variable->string, value) << name;
  }
  own.host.forgetLevel();
}

// The library as the level tests share it, with one player in a box level.
class HollowmereClientTest : public LoadedLevelTest {
 protected:
  HollowmereClientTest() : LoadedLevelTest(VT_HOLLOWMERE_LIBRARY) {}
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
  // The death animation, at most 4 s without a model that ends it, then the
  // 6 s before the camera.
  Frames(150);
  const edict_t *player = host.edict(1);
  EXPECT_EQ(player->v.origin, Vector(200, 100, 64));
  EXPECT_EQ(player->v.view_ofs, Vector(0, 0, 0));
  EXPECT_EQ(player->v.solid, 0) << "not solid";
  EXPECT_TRUE(messages.screenFades[1].empty());
}

// Without an intermission spot the camera makes him an observer 128 units
// above his body, unseen; the observer's start is all it does there, so his
// model index stays.
TEST_F(HollowmereClientTest, TheDeathCameraWithoutASpotWatchesFromAboveTheBody) {
  console.set("deathmatch", "1");
  console.set("mp_forcerespawn", "0");
  Start();
  host.game().ClientKill(host.edict(1));
  Frames(50);  // dead and still, the camera not yet started
  const edict_t *player = host.edict(1);
  const Vector body = player->v.origin;
  const int model = player->v.modelindex;
  ASSERT_NE(player->v.view_ofs, Vector(0, 0, 0));
  Frames(100);
  EXPECT_EQ(player->v.origin, body + Vector(0, 0, 128));
  EXPECT_NE(player->v.effects & 128, 0) << "unseen";
  EXPECT_EQ(player->v.view_ofs, Vector(0, 0, 0));
  EXPECT_EQ(player->v.solid, 0) << "not solid";
  EXPECT_EQ(player->v.modelindex, model);
}

// Turrets hung from the ceiling are pitched from their spawn on, not only
// once they start; the alien grunt has its own fire and step sounds.
TEST_F(HollowmereClientTest, CeilingTurretsHangPitchedFromTheirSpawn) {
  const char *const kTurrets[] = {"monster_turret", "monster_miniturret", "monster_sentry"};
  std::vector<vt::host::MapEntity> map;
  float x = -300;
  for (const char *turret : kTurrets)
    map.push_back({{{"classname", turret}, {"origin", std::to_string(x += 150) + " 150 180"}, {"orientation", "1"}}});
  map.push_back({{{"classname", "monster_alien_grunt"}, {"origin", "-200 -100 0"}}});
  Start(map);
  for (const char *turret : kTurrets) {
    const edict_t *found = nullptr;
    for (int i = 1; i < host.globals().max_entities && !found; ++i) {
      const edict_t *e = host.edict(i);
      if (!e->free && e->private_data && std::string(host.string(e->v.classname)) == turret) found = e;
    }
    ASSERT_NE(found, nullptr) << turret;
    EXPECT_EQ(found->v.angles.x, 180) << turret;
    EXPECT_EQ(found->v.idealpitch, 180) << turret;
  }
  for (const char *sound : {"agrunt/ag_fire1.wav", "agrunt/ag_fire3.wav", "agrunt/ag_step1.wav", "agrunt/ag_step4.wav"})
    EXPECT_TRUE(host.isPrecachedSound(sound)) << sound;
}

// The monster maker places each child by locus: at a named entity, an
// offset, its activator's place, or its own.
class HollowmereMakerTest : public HollowmereClientTest {
 protected:
  static std::string Text(const Vector &v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
  }
  edict_t *Named(const char *name) {
    for (int i = 1; i < host.globals().max_entities; ++i) {
      edict_t *e = host.edict(i);
      if (!e->free && e->private_data && std::string(host.string(e->v.targetname)) == name) return e;
    }
    return nullptr;
  }
  // The player, moving, uses the maker named "maker".
  void UseMaker(const Vector &player_velocity = Vector(0, 0, 0)) {
    host.edict(1)->v.velocity = player_velocity;
    host.game().DispatchUse(Named("maker"), host.edict(1));
  }
  // A cyclic maker of "info_target"s named "mark", made where its activator
  // stands: what the maker's target meets as its activator. With no
  // activator the mark stands where the last one stood (the first: 0 0 0).
  static vt::host::MapEntity Marker() {
    return {{{"classname", "monstermaker"}, {"targetname", "marker"}, {"monstertype", "info_target"},
             {"monstercount", "-1"}, {"netname", "mark"}, {"noise", "nowhere"}, {"spawnflags", "36"}}};
  }
};

TEST_F(HollowmereMakerTest, ACyclicMakerPlacesItsChildByItsKeysOrItsActivator) {
  const Vector kMaker(150, 0, 20), kSpot(-200, 100, 30);
  const Vector kPlayer(-1e6, 0, 0);  // wherever the player stands
  const struct {
    const char *case_name;
    std::vector<std::pair<std::string, std::string>> keys;
    bool made;
    Vector origin, angles, velocity;
  } kCases[] = {
      // Its own place and angles, the player's velocity.
      {"own place", {}, true, kMaker, Vector(0, 45, 0), Vector(30, 0, 0)},
      // A spot that is not there: where the activator stood, on him.
      {"missing spot, crowded", {{"noise", "nowhere"}, {"spawnflags", "36"}}, true, kPlayer, Vector(0, 45, 0),
       Vector(30, 0, 0)},
      {"missing spot, blocked", {{"noise", "nowhere"}}, false, {}, {}, {}},
      // A named spot, an offset, another's angles and velocity.
      {"named spot",
       {{"noise", "spot"}, {"noise1", "0 0 16"}, {"noise2", "spot"}, {"noise3", "spot"}},
       true,
       kSpot + Vector(0, 0, 16),
       Vector(0, 90, 0),
       Vector(0, 0, -5)},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.case_name);
    vt::host::MapEntity maker = {{{"classname", "monstermaker"}, {"targetname", "maker"},
                                  {"monstertype", "monster_headcrab"}, {"monstercount", "1"}, {"netname", "child"},
                                  {"origin", "150 0 20"}, {"angles", "0 45 0"}, {"spawnflags", "4"}}};
    for (const auto &key : row.keys) {
      auto found = std::find_if(maker.keys.begin(), maker.keys.end(), [&](auto &k) { return k.first == key.first; });
      if (found != maker.keys.end()) found->second = key.second;
      else maker.keys.push_back(key);
    }
    Start({maker, {{{"classname", "info_target"}, {"targetname", "spot"}, {"origin", "-200 100 30"},
                    {"angles", "0 90 0"}}}});
    Named("spot")->v.velocity = Vector(0, 0, -5);
    UseMaker(Vector(30, 0, 0));
    const edict_t *child = Named("child");
    ASSERT_EQ(child != nullptr, row.made);
    if (child) {
      const Vector origin = row.origin == kPlayer ? host.edict(1)->v.origin : row.origin;
      EXPECT_TRUE(child->v.origin == origin) << Text(child->v.origin) << " " << Text(origin);
      EXPECT_TRUE(child->v.angles == row.angles) << Text(child->v.angles);
      EXPECT_TRUE(child->v.velocity == row.velocity) << Text(child->v.velocity);
    }
    host.forgetLevel();
  }
}

// The target hears of the child as it is decided, with the maker as the
// activator; the child comes 2 s later.
TEST_F(HollowmereMakerTest, ASpawnDelayFiresTheTargetAtOnceAndMakesTheChildLater) {
  Start({{{{"classname", "monstermaker"}, {"targetname", "maker"}, {"monstertype", "monster_headcrab"},
           {"monstercount", "1"}, {"netname", "child"}, {"origin", "150 0 20"}, {"spawnflags", "4"},
           {"spawndelay", "2"}, {"target", "marker"}}},
         Marker()});
  UseMaker();
  ASSERT_NE(Named("mark"), nullptr);
  EXPECT_TRUE(Named("mark")->v.origin == Vector(150, 0, 20)) << "the maker was the activator";
  EXPECT_TRUE(host.hasAlert("DEBUG: Monstermaker fires target marker locus is child\n"));
  Frames(15);
  EXPECT_EQ(Named("child"), nullptr);
  Frames(10);
  EXPECT_NE(Named("child"), nullptr);
}

// A monster child is its target's activator and takes the maker's trigger;
// anything else is neither.
TEST_F(HollowmereMakerTest, OnlyAMonsterChildIsTheTargetsActivatorAndTakesTheTrigger) {
  for (const char *type : {"monster_headcrab", "info_target"}) {
    SCOPED_TRACE(type);
    const bool monster = std::string(type) == "monster_headcrab";
    Start({{{{"classname", "monstermaker"}, {"targetname", "maker"}, {"monstertype", type}, {"monstercount", "1"},
             {"netname", "child"}, {"origin", "150 0 20"}, {"angles", "0 180 0"}, {"noise1", "0 0 8"},
             {"spawnflags", "4"},
             {"target", "marker"}, {"TriggerCondition", "10"}, {"TriggerTarget", "relay"}}},
           Marker()});
    host.clearAlerts();
    UseMaker();
    ASSERT_NE(Named("child"), nullptr);
    ASSERT_NE(Named("mark"), nullptr);
    EXPECT_TRUE(Named("mark")->v.origin == (monster ? Vector(150, 0, 28) : Vector(0, 0, 0)))
        << Text(Named("mark")->v.origin);
    // The headcrab faces the player and sees him.
    Frames(20);
    EXPECT_EQ(host.hasAlert("AI Trigger Fire Target\n"), monster);
    host.forgetLevel();
  }
}

// The registry the client is sent: the base game's fourteen weapons under
// this library's ids, maxima, places and flags, with the ammunition ids its
// precache order fixes.
TEST_F(HollowmereClientTest, TheWeaponListFollowsTheLibrarysRegistry) {
  Start();
  Frames(2);
  const struct Row {
    const char *weapon;
    int ammo1, max1, ammo2, max2, slot, position, id, flags;
  } kRows[] = {
      {"weapon_crowbar", -1, -1, -1, -1, 0, 0, 1, 0},     {"weapon_9mmhandgun", 2, 200, -1, -1, 1, 0, 2, 0},
      {"weapon_357", 4, 24, -1, -1, 1, 1, 3, 0},          {"weapon_9mmAR", 2, 200, 3, 4, 2, 0, 5, 0},
      {"weapon_shotgun", 1, 90, -1, -1, 2, 1, 8, 0},      {"weapon_crossbow", 7, 15, -1, -1, 2, 2, 7, 0},
      {"weapon_rpg", 6, 3, -1, -1, 3, 0, 9, 32},          {"weapon_gauss", 5, 100, -1, -1, 3, 1, 10, 0},
      {"weapon_egon", 5, 100, -1, -1, 3, 2, 11, 0},       {"weapon_hornetgun", 12, 10, -1, -1, 3, 3, 12, 6},
      {"weapon_handgrenade", 10, 5, -1, -1, 4, 0, 13, 24}, {"weapon_satchel", 9, 3, -1, -1, 4, 1, 15, 25},
      {"weapon_tripmine", 8, 4, -1, -1, 4, 2, 14, 24},    {"weapon_snark", 11, 20, -1, -1, 4, 3, 16, 24},
  };
  const auto sent = messages.decodedNamed("WeaponList");
  ASSERT_EQ(sent.size(), std::size(kRows));
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.weapon);
    const auto it = std::find_if(sent.begin(), sent.end(),
                                 [&](const vt::host::DecodedMessage &m) { return m.text("weapon") == row.weapon; });
    ASSERT_NE(it, sent.end());
    const std::pair<const char *, int> fields[] = {
        {"ammo1", row.ammo1}, {"max1", row.max1 & 255}, {"ammo2", row.ammo2}, {"max2", row.max2 & 255},
        {"slot", row.slot},   {"position", row.position}, {"id", row.id},     {"flags", row.flags}};
    for (const auto &[name, value] : fields) EXPECT_EQ(it->integer(name), value) << name;
  }
  EXPECT_FALSE(host.hasAlert("NULL Ent in UTIL_PrecacheOtherWeapon\n")) << "no other library's weapons";
}

// What each weapon found in the world and each ammunition pick-up gives
// (counted with what went into the weapon's clip), in a story game and, where
// it may differ, in a deathmatch game; what several of them give at most.
TEST_F(HollowmereClientTest, WhatWeaponsAndPickUpsGive) {
  const struct Case {
    const char *item;
    bool deathmatch;
    int type, id;  // ammunition type; the weapon's id (0: a pick-up)
    int amount, most, copies;
  } kCases[] = {
      {"weapon_9mmhandgun", false, 2, 2, 15, 215, 1},  {"weapon_357", false, 4, 3, 6, 30, 1},
      {"weapon_9mmAR", false, 2, 5, 30, 230, 1},       {"weapon_9mmAR", true, 2, 5, 30, 230, 1},
      {"weapon_shotgun", false, 1, 8, 6, 96, 1},       {"weapon_crossbow", false, 7, 7, 5, 20, 1},
      {"weapon_rpg", false, 6, 9, 1, 4, 1},            {"weapon_rpg", true, 6, 9, 2, 4, 1},
      {"weapon_gauss", false, 5, 10, 20, 100, 1},      {"weapon_egon", false, 5, 11, 20, 100, 1},
      {"weapon_hornetgun", false, 12, 12, 10, 10, 1},  {"weapon_hornetgun", true, 12, 12, 10, 10, 1},
      {"weapon_handgrenade", false, 10, 13, 1, 5, 6},  {"weapon_satchel", false, 9, 15, 1, 3, 4},
      {"weapon_tripmine", false, 8, 14, 1, 4, 5},      {"weapon_snark", false, 11, 16, 5, 20, 5},
      {"ammo_9mmclip", false, 2, 0, 15, 200, 14},      {"ammo_glockclip", false, 2, 0, 15, 200, 1},
      {"ammo_9mmAR", false, 2, 0, 30, 200, 7},         {"ammo_mp5clip", false, 2, 0, 30, 200, 1},
      {"ammo_9mmbox", false, 2, 0, 200, 200, 2},       {"ammo_ARgrenades", false, 3, 0, 2, 4, 3},
      {"ammo_mp5grenades", false, 3, 0, 2, 4, 1},      {"ammo_357", false, 4, 0, 6, 24, 5},
      {"ammo_buckshot", false, 1, 0, 6, 90, 16},       {"ammo_crossbow", false, 7, 0, 5, 15, 4},
      {"ammo_rpgclip", false, 6, 0, 1, 3, 4},          {"ammo_rpgclip", true, 6, 0, 2, 3, 2},
      {"ammo_gaussclip", false, 5, 0, 20, 100, 6},     {"ammo_egonclip", false, 5, 0, 20, 100, 6},
  };
  console.set("sv_cheats", "1");
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(c.item) + (c.deathmatch ? " in deathmatch" : ""));
    console.set("deathmatch", c.deathmatch ? "1" : "0");
    Start();
    Frames(2);
    const int before = Rounds(c.type) + Clip(c.id);
    for (int copy = 1; copy <= c.copies; ++copy) {
      host.clientCommand(1, (std::string("give ") + c.item).c_str());
      if (c.id) host.clientCommand(1, c.item);
      Frames(2);
      EXPECT_EQ(Rounds(c.type) + Clip(c.id) - before, std::min(copy * c.amount, c.most)) << copy;
    }
    host.forgetLevel();
  }
}

// The hornet gun grows its hornets back to 10 and no further; the rifle's
// reload takes 1.5 s.
TEST_F(HollowmereClientTest, HornetsGrowBackToTenAndTheRifleReloadsInOneAndAHalfSeconds) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_hornetgun");
  host.clientCommand(1, "weapon_hornetgun");
  Frames(10);
  Frames(8, kHollowmereAttack);
  Frames(1);
  EXPECT_LT(Rounds(12), 8) << "hornets flew";
  Frames(80);
  EXPECT_EQ(Rounds(12), 10);

  host.clientCommand(1, "give weapon_9mmAR");
  host.clientCommand(1, "give ammo_9mmAR");
  host.clientCommand(1, "weapon_9mmAR");
  Frames(10);
  Frames(3, kHollowmereAttack);
  Frames(1);
  ASSERT_LT(Clip(5), 30);
  Frames(1, kHollowmereReload);
  int frames = 1;
  while (Clip(5) < 30 && frames < 40) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(Clip(5), 30);
  EXPECT_GE(frames, 14);
  EXPECT_LE(frames, 17) << "1.5 s, not 3";
}

// In a deathmatch game with charges out, satchels in hand and charges out
// come to at most 3: a satchel that would make them more gives nothing.
TEST_F(HollowmereClientTest, SatchelsInHandAndOutStayBelowThree) {
  console.set("sv_cheats", "1");
  console.set("deathmatch", "1");
  Start();
  host.clientCommand(1, "give weapon_satchel");
  host.clientCommand(1, "weapon_satchel");
  Frames(15);
  Frames(1, kHollowmereAttack);
  Frames(5);
  ASSERT_EQ(Count("monster_satchel"), 1);
  EXPECT_EQ(Rounds(9), 0);
  for (const int held : {1, 2, 2}) {
    host.clientCommand(1, "give weapon_satchel");
    Frames(2);
    EXPECT_EQ(Rounds(9), held);
  }
}

// The last hand grenade thrown, the last trip mine placed or the last
// satchel charge set off: the weapon is put away and gone.
TEST_F(HollowmereClientTest, AUsedUpThrownWeaponIsGoneWhenPutAway) {
  console.set("sv_cheats", "1");
  const struct Case {
    const char *weapon;
    int id, presses;
  } kCases[] = {{"weapon_handgrenade", 13, 1}, {"weapon_tripmine", 14, 1}, {"weapon_satchel", 15, 2}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.weapon);
    Start();
    host.clientCommand(1, "give weapon_crowbar");
    host.clientCommand(1, (std::string("give ") + c.weapon).c_str());
    host.clientCommand(1, c.weapon);
    host.edict(1)->v.takedamage = 0;  // the blast at his feet leaves him standing
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.view_angles[0] = 80;  // looking at the floor: where a trip mine goes
    for (int i = 0; i < 15 + 20 * c.presses + 30; ++i) {
      const int step = i - 15;
      cmd.buttons = step >= 0 && step % 20 == 0 && step / 20 < c.presses ? kHollowmereAttack : 0;
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
    EXPECT_EQ(host.edict(1)->v.weapons & (1 << c.id), 0);
    EXPECT_EQ(Count(c.weapon), 0);
    EXPECT_TRUE(host.edict(1)->v.weapons & (1 << 1)) << "the crowbar in hand";
    host.forgetLevel();
  }
}

// The later crowbar and hand grenade: the crowbar at rest plays its idles,
// and a throw is followed half a second later by the next grenade drawn.
TEST_F(HollowmereClientTest, TheCrowbarIdlesAndAThrowDrawsTheNextGrenade) {
  console.set("sv_cheats", "1");
  Start();
  const auto sequences = [&] {
    std::vector<int> played;
    for (const auto &animation : messages.decodedNamed("weapon animation"))
      played.push_back(static_cast<int>(animation.integer("sequence")));
    return played;
  };
  host.clientCommand(1, "give weapon_crowbar");
  host.clientCommand(1, "weapon_crowbar");
  messages.clear();
  Frames(80);
  const std::vector<int> idles = sequences();
  EXPECT_FALSE(idles.empty()) << "no idle in 8 s";
  for (const int idle : idles) EXPECT_TRUE(idle == 0 || idle == 9 || idle == 10) << idle;

  host.clientCommand(1, "give weapon_handgrenade");
  host.clientCommand(1, "give weapon_handgrenade");  // one to throw and one to draw
  host.clientCommand(1, "weapon_handgrenade");
  Frames(15);
  messages.clear();
  Frames(1, kHollowmereAttack);
  Frames(15);
  const std::vector<int> played = sequences();
  const auto thrown = std::find_if(played.begin(), played.end(), [](int s) { return s >= 3 && s <= 5; });
  ASSERT_NE(thrown, played.end());
  ASSERT_NE(thrown + 1, played.end());
  EXPECT_EQ(thrown[1], 7) << "the next grenade drawn";
}

// A deathmatch player on a map without equipment gets the crowbar, the
// handgun and 68 rounds of 9 mm, of which he carries at most 200; the busting
// game knows the egon by this library's id, and its buster wears 100 armour.
TEST_F(HollowmereClientTest, DeathmatchEquipmentAndTheBuster) {
  console.set("deathmatch", "1");
  console.set("sv_busters", "1");
  console.set("sv_cheats", "1");
  Start();
  const auto rounds = [&] {
    int last = -1;
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("AmmoX"))
      if (m.integer("type") == 2) last = m.integer("amount");
    return last;
  };
  Frames(2);
  EXPECT_EQ(rounds(), 68);
  EXPECT_EQ(host.edict(1)->v.weapons & ((1 << 1) | (1 << 2)), (1 << 1) | (1 << 2));
  host.clientCommand(1, "give ammo_9mmbox");
  Frames(2);
  EXPECT_EQ(rounds(), 200);

  host.clientCommand(1, "give weapon_egon");
  Frames(1);
  EXPECT_EQ(host.edict(1)->v.armorvalue, 100);
  EXPECT_EQ(host.edict(1)->v.renderfx, 19) << "busting";
  console.set("sv_busters", "0");
}

// A weapon strip that leaves hornets keeps the hornet gun by its bit here,
// 12, and takes every weapon the mask does not keep.
TEST_F(HollowmereClientTest, AStripLeavingHornetsKeepsTheHornetGun) {
  console.set("sv_cheats", "1");
  Start({{{{"classname", "player_weaponstrip"}, {"targetname", "strip"}, {"spawnflags", "2"},
           {"hornetgun", "4"}}}});
  for (const char *weapon : {"weapon_crowbar", "weapon_shotgun", "weapon_egon", "weapon_hornetgun"})
    host.clientCommand(1, (std::string("give ") + weapon).c_str());
  Frames(2);
  ASSERT_EQ(host.edict(1)->v.weapons, (1 << 1) | (1 << 8) | (1 << 11) | (1 << 12));
  host.clientCommand(1, "fire strip");
  Frames(2);
  EXPECT_EQ(host.edict(1)->v.weapons, (1 << 1) | (1 << 12));
}

// A weapon and an ammunition box locked by a master stay where they lie while
// the player stands on them, the weapon's targets firing at every touch; the
// weapon keeps its master through a save and load, the box does not.
TEST_F(HollowmereClientTest, ALockedWeaponIsRefusedWhileItsTargetsFire) {
  console.set("sv_cheats", "1");
  Start({{{{"classname", "multisource"}, {"targetname", "lock"}}},
         {{{"classname", "trigger_relay"}, {"targetname", "opener"}, {"target", "lock"}}},
         {{{"classname", "weapon_shotgun"}, {"origin", "0 0 20"}, {"master", "lock"}, {"target", "relay"}}},
         {{{"classname", "ammo_357"}, {"origin", "0 0 20"}, {"master", "lock"}}}});
  const auto taken = [&] { return (host.edict(1)->v.weapons & (1 << 8)) != 0; };
  Frames(10);
  EXPECT_FALSE(taken());
  EXPECT_EQ(Count("weapon_shotgun"), 1);
  EXPECT_EQ(Count("ammo_357"), 1);
  EXPECT_TRUE(host.hasAlert("Firing: (beyond)\n")) << "its targets fire all the same";

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  Frames(10);
  EXPECT_FALSE(taken()) << "the weapon's master came back with it";
  EXPECT_EQ(Count("ammo_357"), 0) << "the box's did not";

  host.clientCommand(1, "fire opener");
  Frames(10);
  EXPECT_TRUE(taken());
}

// A new weapon picked up makes the suit name it: "!" and its class name
// without "weapon_"; a second of its kind only gives its ammunition.
TEST_F(HollowmereClientTest, TheSuitNamesANewWeapon) {
  console.set("sv_cheats", "1");
  const cvar_t *volume = console.find("suitvolume");
  const std::string volumeBefore = volume && volume->string ? volume->string : "0";
  console.set("suitvolume", "1");
  host.files.addFile("sound/sentences.txt", kSuitSentences);
  Start();
  host.clientCommand(1, "give item_suit");
  Frames(60);
  const auto spoken = [&](const char *sample) {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample == sample;
    return n;
  };
  messages.clear();
  host.clientCommand(1, "give weapon_shotgun");
  Frames(60);
  EXPECT_EQ(spoken("!1"), 1) << "SHOTGUN, the class name without weapon_";
  EXPECT_EQ(spoken("!2"), 0) << "not WEAPON_SHOTGUN";
  EXPECT_EQ(spoken("items/gunpickup2.wav"), 1);
  messages.clear();
  host.clientCommand(1, "give weapon_shotgun");
  Frames(60);
  EXPECT_EQ(spoken("!1"), 0) << "a duplicate";
  EXPECT_EQ(spoken("items/gunpickup2.wav"), 0);
  console.set("suitvolume", volumeBefore.c_str());
  host.files.removeFile("sound/sentences.txt");
}

// An ambient sound switched on starts at the whole per cent its "noise"
// ratio names, held to 0..100.
TEST_F(HollowmereClientTest, AnAmbientSoundsRatioSetsItsVolume) {
  console.set("sv_cheats", "1");
  const std::pair<const char *, float> kRatios[] = {{"50", 0.5f}, {"0.8", 0}, {"250", 1}, {"-30", 0}};
  for (const auto &[ratio, volume] : kRatios) {
    SCOPED_TRACE(ratio);
    Start({{{{"classname", "ambient_generic"}, {"targetname", "hum"}, {"message", "ambience/hum.wav"},
             {"health", "10"}, {"spawnflags", "16"}, {"noise", ratio}}}});
    host.clientCommand(1, "fire hum");
    std::vector<float> volumes;
    for (const vt::host::CapturedSound &sound : messages.sounds)
      if (sound.sample == "ambience/hum.wav") volumes.push_back(sound.volume);
    ASSERT_FALSE(volumes.empty());
    EXPECT_FLOAT_EQ(volumes.front(), volume);
    host.forgetLevel();
  }
}

// The crossbow fires every 0.75 s while the attack is held, and a grenade
// goes off without shaking anyone's screen or carrying a light as it flies.
TEST_F(HollowmereClientTest, TheCrossbowsPaceAndAQuietGrenade) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_crossbow");
  host.clientCommand(1, "weapon_crossbow");
  Frames(10);
  messages.clear();
  Frames(20, kHollowmereAttack);
  int bolts = 0;
  for (const vt::host::CapturedEvent &event : messages.events)
    bolts += event.index >= 1 && host.eventScripts[event.index - 1].find("crossbow") != std::string::npos;
  EXPECT_EQ(bolts, 3) << "at 0, 0.75 and 1.5 s";

  host.clientCommand(1, "give weapon_handgrenade");
  host.clientCommand(1, "weapon_handgrenade");
  Frames(10);
  messages.clear();
  Frames(3, kHollowmereAttack);
  bool lit = false;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    for (int e = 2; e < host.globals().max_entities; ++e) {
      const edict_t *grenade = host.edict(e);
      lit |= !grenade->free && std::string(host.string(grenade->v.classname)) == "grenade" &&
             (grenade->v.effects & 64) != 0;
    }
  }
  EXPECT_FALSE(messages.decodedNamed("explosion").empty()) << "it went off";
  EXPECT_TRUE(messages.decodedNamed("ScreenShake").empty());
  EXPECT_FALSE(lit);
}

// A bolt that meets the wall backs off 12 units along its flight and stays
// there.
TEST_F(HollowmereClientTest, ABoltStopsTwelveUnitsShortOfTheWall) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_crossbow");
  host.clientCommand(1, "weapon_crossbow");
  Frames(10);
  Frames(1, kHollowmereAttack);
  const edict_t *bolt = nullptr;
  for (int i = 2; i < host.globals().max_entities && !bolt; ++i)
    if (!host.edict(i)->free && std::string(host.string(host.edict(i)->v.classname)) == "crossbow_bolt")
      bolt = host.edict(i);
  ASSERT_NE(bolt, nullptr);
  const Vector start = bolt->v.origin;
  Frames(5);
  ASSERT_FALSE(bolt->free);
  EXPECT_EQ(bolt->v.velocity, Vector(0, 0, 0)) << "stuck";
  EXPECT_NEAR(bolt->v.origin.x, 512 - 12, 0.05f) << "the wall is at 512";
  EXPECT_FLOAT_EQ(bolt->v.origin.y, start.y);
  EXPECT_FLOAT_EQ(bolt->v.origin.z, start.z);
}

// Each rifle round's event names its fire animation (5 to 7) and the shell
// model; a round fallen behind the clock (after a long frame) puts the next
// 0.2 s off, and so on while it stays behind.
TEST_F(HollowmereClientTest, TheRiflesEventAndItsCatchUp) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_9mmAR");
  host.clientCommand(1, "give ammo_9mmAR");
  host.clientCommand(1, "weapon_9mmAR");
  Frames(10);
  const auto frames = [&](int count, float seconds) {
    usercmd_s cmd{};
    cmd.msec = static_cast<unsigned char>(seconds * 1000);
    cmd.buttons = kHollowmereAttack;
    for (int i = 0; i < count; ++i) {
      host.runFrame(seconds);
      host.runCommand(1, cmd);
    }
  };
  const auto rounds = [&] {
    std::vector<vt::host::CapturedEvent> fired;
    for (const vt::host::CapturedEvent &event : messages.events)
      if (event.index >= 1 && host.eventScripts[event.index - 1] == "events/mp5.sc") fired.push_back(event);
    return fired;
  };
  const auto shell = std::find(host.models.begin(), host.models.end(), "models/shell.mdl");
  ASSERT_NE(shell, host.models.end());
  host.seedRandom(5);  // the same animations in any order of the cases
  messages.clear();
  frames(10, 0.1f);
  const std::vector<vt::host::CapturedEvent> steady = rounds();
  EXPECT_EQ(steady.size(), 10u) << "one a frame at 0.1 s";
  std::vector<int> animations;
  for (const vt::host::CapturedEvent &round : steady) {
    animations.push_back(round.i1);
    EXPECT_EQ(round.i2, shell - host.models.begin() + 1);
  }
  for (int animation : {5, 6, 7}) EXPECT_NE(std::count(animations.begin(), animations.end(), animation), 0) << animation;
  EXPECT_TRUE(std::all_of(animations.begin(), animations.end(), [](int a) { return a >= 5 && a <= 7; }));

  frames(1, 0.25f);
  messages.clear();
  frames(10, 0.1f);
  EXPECT_EQ(rounds().size(), 5u) << "one each 0.2 s, where it was one a frame";
}

// A rifle grenade kicks the view up 10 degrees.
TEST_F(HollowmereClientTest, ARifleGrenadeKicksTheView) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_9mmAR");
  host.clientCommand(1, "give ammo_ARgrenades");
  host.clientCommand(1, "weapon_9mmAR");
  Frames(10);
  ASSERT_EQ(host.edict(1)->v.punchangle.x, 0);
  Frames(1, kHollowmereSecondaryAttack);
  EXPECT_EQ(Count("grenade"), 1) << "launched";
  EXPECT_FLOAT_EQ(host.edict(1)->v.punchangle.x, -10);
}

// A trip mine's beam is red and temporary: it is not saved, and the mine
// makes it again on its first think after a load, without going off.
TEST_F(HollowmereClientTest, ALoadedTripMineDrawsItsRedBeamAgain) {
  Start({{{{"classname", "monster_tripmine"}, {"origin", "-500 100 40"}, {"angles", "0 0 0"}, {"spawnflags", "1"}}}});
  const auto beams = [&] {
    std::vector<const edict_t *> found;
    for (int i = 1; i < host.globals().max_entities; ++i) {
      const edict_t *e = host.edict(i);
      if (!e->free && e->private_data && std::string(host.string(e->v.classname)) == "beam") found.push_back(e);
    }
    return found;
  };
  Frames(20);
  ASSERT_EQ(beams().size(), 1u);
  const auto red = [](const edict_t *beam) {
    EXPECT_EQ(beam->v.rendercolor, Vector(255, 0, 0));
    EXPECT_EQ(beam->v.renderamt, 64);
    EXPECT_TRUE(beam->v.spawnflags & 0x8000) << "a temporary beam";
  };
  red(beams()[0]);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  for (const vt::host::SavedRow &row : saved.rows) EXPECT_NE(row.classname, "beam");
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  EXPECT_TRUE(beams().empty());
  Frames(10);
  ASSERT_EQ(beams().size(), 1u);
  red(beams()[0]);
  EXPECT_EQ(Count("monster_tripmine"), 1) << "nothing moved: it stays";
}

// The handgun, rifle and shotgun are put away with their holster animation.
TEST_F(HollowmereClientTest, GunsArePutAwayWithTheirHolsterAnimation) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_crowbar");
  const std::pair<const char *, int> kGuns[] = {{"weapon_9mmhandgun", 8}, {"weapon_9mmAR", 8}, {"weapon_shotgun", 7}};
  for (const auto &[gun, holster] : kGuns) {
    SCOPED_TRACE(gun);
    host.clientCommand(1, (std::string("give ") + gun).c_str());
    host.clientCommand(1, gun);
    Frames(10);
    messages.clear();
    host.clientCommand(1, "weapon_crowbar");
    Frames(1);
    const auto animations = messages.decodedNamed("weapon animation");
    ASSERT_FALSE(animations.empty());
    EXPECT_EQ(animations.front().integer("sequence"), holster);
  }
}

// A gun put away in the middle of its reload keeps the reload under way: drawn
// again, it finishes it without another press.
TEST_F(HollowmereClientTest, AGunPutAwayMidReloadFinishesItWhenDrawn) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_crowbar");
  host.clientCommand(1, "give ammo_9mmclip");
  const auto clip = [&] {
    const auto sent = messages.decodedNamed("CurWeapon");
    return sent.empty() ? -1 : sent.back().integer("clip");
  };
  for (const char *gun : {"weapon_9mmhandgun", "weapon_9mmAR"}) {
    SCOPED_TRACE(gun);
    host.clientCommand(1, (std::string("give ") + gun).c_str());
    host.clientCommand(1, gun);
    Frames(10);
    Frames(1, kHollowmereAttack);
    Frames(5);
    const int fired = clip();
    ASSERT_GT(fired, 0);
    Frames(1, kHollowmereReload);
    host.clientCommand(1, "weapon_crowbar");
    Frames(10);
    messages.clear();
    host.clientCommand(1, gun);
    Frames(10);
    EXPECT_GT(clip(), fired) << "reloaded";
  }
}

// The launcher is put away with its holster animation, the empty one once
// its rocket is out, and its laser spot goes with it.
TEST_F(HollowmereClientTest, TheLauncherIsPutAwayLoadedOrEmpty) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_crowbar");
  host.clientCommand(1, "give weapon_rpg");
  const auto putAway = [&] {
    host.clientCommand(1, "weapon_rpg");
    Frames(10);
    EXPECT_EQ(Count("laser_spot"), 1);
    messages.clear();
    host.clientCommand(1, "weapon_crowbar");
    Frames(1);
    const auto animations = messages.decodedNamed("weapon animation");
    EXPECT_EQ(Count("laser_spot"), 0);
    return animations.empty() ? -1 : animations.front().integer("sequence");
  };
  EXPECT_EQ(putAway(), 4) << "loaded";
  host.clientCommand(1, "weapon_rpg");
  Frames(10);
  Frames(1, kHollowmereAttack);
  Frames(40);  // the rocket meets the far wall
  EXPECT_EQ(Count("rpg_rocket"), 0);
  EXPECT_EQ(putAway(), 6) << "empty";
}

// The last snark thrown, the nest is put away with its animation and the
// null sound before it goes.
TEST_F(HollowmereClientTest, TheEmptyNestIsPutAwayBeforeItGoes) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_crowbar");
  host.clientCommand(1, "give weapon_snark");
  host.clientCommand(1, "weapon_snark");
  Frames(10);
  messages.clear();
  for (int i = 0; i < 40 && Count("weapon_snark"); ++i) Frames(1, i % 4 < 2 ? kHollowmereAttack : 0);
  EXPECT_EQ(Count("weapon_snark"), 0) << "the empty nest is gone";
  bool putAway = false;
  for (const auto &animation : messages.decodedNamed("weapon animation")) putAway |= animation.integer("sequence") == 3;
  EXPECT_TRUE(putAway);
  int silenced = 0;
  for (const vt::host::CapturedSound &sound : messages.sounds)
    silenced += sound.sample == "common/null.wav" && sound.entity == 1 && sound.channel == 1;
  EXPECT_EQ(silenced, 1);
}

// A crowbar that meets nothing shows the next of its three miss animations
// (on the counter its hits take theirs from) and swishes from the server.
TEST_F(HollowmereClientTest, ACrowbarSwungAtNothingShowsAndSoundsItsMiss) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give weapon_crowbar");
  host.clientCommand(1, "weapon_crowbar");
  Frames(10);
  const auto sequences = [&] {
    std::vector<int> played;
    for (const auto &animation : messages.decodedNamed("weapon animation"))
      played.push_back(animation.integer("sequence"));
    return played;
  };
  // One blow at the wall ahead, then swings at the air.
  host.engine().set_origin(host.edict(1), Vector(490, 0, 36));
  messages.clear();
  Frames(1, kHollowmereAttack);
  Frames(5);
  ASSERT_FALSE(sequences().empty());
  EXPECT_EQ(sequences().front(), 6) << "a hit";
  host.engine().set_origin(host.edict(1), Vector(0, 0, 36));
  messages.clear();
  Frames(15, kHollowmereAttack);
  const std::vector<int> misses = sequences();
  ASSERT_GE(misses.size(), 3u);
  EXPECT_EQ(std::vector<int>(misses.begin(), misses.begin() + 3), (std::vector<int>{5, 7, 4}));
  size_t swishes = 0;
  for (const vt::host::CapturedSound &sound : messages.sounds) {
    if (sound.sample != "weapons/cbar_miss1.wav") continue;
    ++swishes;
    EXPECT_EQ(sound.entity, 1);
    EXPECT_EQ(sound.channel, 1) << "the weapon channel";
    EXPECT_FLOAT_EQ(sound.volume, 1);
    EXPECT_FLOAT_EQ(sound.attenuation, 0.8f);
    EXPECT_TRUE(sound.pitch >= 94 && sound.pitch <= 109) << sound.pitch;
  }
  EXPECT_EQ(swishes, misses.size()) << "one swish a miss";
}

// A level change is refused in a deathmatch game and carried out in the
// story game.
TEST_F(HollowmereClientTest, NoLevelChangeInDeathmatch) {
  console.set("sv_cheats", "1");
  for (const char *deathmatch : {"1", "0"}) {
    SCOPED_TRACE(std::string("deathmatch ") + deathmatch);
    console.set("deathmatch", deathmatch);
    Start({{{{"classname", "trigger_changelevel"}, {"targetname", "leave"}, {"map", "beyond"}}}});
    host.levelChange = {};
    host.clientCommand(1, "fire leave");
    Frames(1);
    EXPECT_EQ(host.levelChange.pending, deathmatch[0] == '0');
    host.levelChange = {};
    host.forgetLevel();
  }
}

// The suit holds 100 armour: a battery tops it up to 100 and no further.
TEST_F(HollowmereClientTest, ABatteryFillsTheSuitToAHundred) {
  console.set("sv_cheats", "1");
  Start();
  host.clientCommand(1, "give item_suit");
  host.edict(1)->v.armorvalue = 95;
  host.clientCommand(1, "give item_battery");
  Frames(1);
  EXPECT_EQ(host.edict(1)->v.armorvalue, 100);
  EXPECT_EQ(Count("item_battery"), 0) << "taken";
  host.clientCommand(1, "give item_battery");
  Frames(1);
  EXPECT_EQ(Count("item_battery"), 1) << "a full suit leaves it lying";
}

// With "chargerfix" on, a suit charger refuses a suit at 100 with its
// refusal sound; one at 99.5 it charges to 100 and no further. Without it
// the charger serves the full suit, giving nothing.
TEST_F(HollowmereClientTest, TheChargerFixRefusesAFullSuit) {
  constexpr int kUse = 32;
  console.set("sv_cheats", "1");
  const struct {
    const char *fix;
    float before, after;
    bool refused;
  } kCases[] = {{"1", 100, 100, true}, {"1", 99.5f, 100, false}, {"0", 100, 100, false}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string("chargerfix ") + c.fix + ", armour " + std::to_string(c.before));
    console.set("chargerfix", c.fix);
    host.brushModels["*3"] = {Vector(24, -16, 0), Vector(40, 16, 80)};
    Start({{{{"classname", "func_recharge"}, {"model", "*3"}}}});
    host.clientCommand(1, "give item_suit");
    Frames(2);
    host.edict(1)->v.armorvalue = c.before;
    messages.clear();
    Frames(3, kUse);
    int refusals = 0, starts = 0;
    for (const vt::host::CapturedSound &sound : messages.sounds) {
      if (sound.sample != "items/suitchargeno1.wav") {
        starts += sound.sample == "items/suitchargeok1.wav";
        continue;
      }
      ++refusals;
      EXPECT_EQ(sound.channel, 3) << "the item channel";
      EXPECT_FLOAT_EQ(sound.volume, 0.85f);
      EXPECT_FLOAT_EQ(sound.attenuation, 0.8f);
    }
    EXPECT_EQ(refusals > 0, c.refused);
    EXPECT_EQ(starts > 0, !c.refused);
    EXPECT_FLOAT_EQ(host.edict(1)->v.armorvalue, c.after);
    host.forgetLevel();
  }
  console.set("chargerfix", "0");
}

// The suit tells the charge a battery or a charging volume leaves in steps
// of five per cent: 100 is step 19; 59.5 (44.5 and the battery's 15) rounds
// to 60, step 11.
TEST_F(HollowmereClientTest, TheSuitTellsTheChargeItIsGiven) {
  console.set("sv_cheats", "1");
  const cvar_t *volume = console.find("suitvolume");
  const std::string volumeBefore = volume && volume->string ? volume->string : "0";
  console.set("suitvolume", "1");
  host.files.addFile("sound/sentences.txt", kSuitSentences);
  messages.useSentenceFile(&host.files);
  const std::pair<float, const char *> kCases[] = {{95, "HEV_19P"}, {44.5f, "HEV_11P"}};
  for (const auto &[before, sentence] : kCases) {
    SCOPED_TRACE(before);
    Start();
    host.clientCommand(1, "give item_suit");
    Frames(60);
    host.edict(1)->v.armorvalue = before;
    messages.clear();
    host.clientCommand(1, "give item_battery");
    Frames(60);
    std::vector<std::string> spoken;
    for (const vt::host::CapturedSound &sound : messages.sounds)
      if (!sound.sentence.empty()) spoken.push_back(sound.sentence);
    EXPECT_EQ(spoken, std::vector<std::string>{sentence});
    host.forgetLevel();
  }
  // A charging volume fills the suit to 100 and no further, then tells it.
  host.brushModels["*4"] = {Vector(-64, -64, 0), Vector(64, 64, 128)};
  Start({{{{"classname", "trigger_hevcharge"}, {"model", "*4"}, {"frags", "50"}}}});
  host.edict(1)->v.armorvalue = 0;
  host.clientCommand(1, "give item_suit");
  Frames(60);
  host.edict(1)->v.armorvalue = 80;
  messages.clear();
  Frames(30);
  EXPECT_EQ(host.edict(1)->v.armorvalue, 100);
  std::vector<std::string> spoken;
  for (const vt::host::CapturedSound &sound : messages.sounds)
    if (!sound.sentence.empty()) spoken.push_back(sound.sentence);
  EXPECT_EQ(spoken, std::vector<std::string>{"HEV_19P"});
  host.forgetLevel();
  console.set("suitvolume", volumeBefore.c_str());
  messages.useSentenceFile(nullptr);
  host.files.removeFile("sound/sentences.txt");
}

// A ceiling turret hangs upside down from the moment it spawns, before it
// first wakes.
TEST_F(HollowmereClientTest, ACeilingTurretHangsFromItsSpawn) {
  for (const char *turret : {"monster_turret", "monster_miniturret"}) {
    SCOPED_TRACE(turret);
    Start({{{{"classname", turret}, {"targetname", "gun"}, {"origin", "200 0 200"}, {"orientation", "1"}}}});
    const edict_t *gun = nullptr;
    for (int i = 2; i < host.globals().max_entities && !gun; ++i)
      if (!host.edict(i)->free && std::string(host.string(host.edict(i)->v.targetname)) == "gun") gun = host.edict(i);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->v.angles.x, 180);
    EXPECT_EQ(gun->v.idealpitch, 180);
    host.forgetLevel();
  }
}

// Hollowmere's alien grunt steps on its own feet: their four sounds come with
// it.
TEST_F(HollowmereClientTest, AnAlienGruntPrecachesItsOwnSteps) {
  Start({{{{"classname", "monster_alien_grunt"}, {"origin", "200 0 0"}}}});
  for (const char *step : {"agrunt/ag_step1.wav", "agrunt/ag_step2.wav", "agrunt/ag_step3.wav", "agrunt/ag_step4.wav"})
    EXPECT_TRUE(host.isPrecachedSound(step)) << step;
  host.forgetLevel();
}

// A soldier's magazine holds 6 shells or 30 rounds, and a sentry rests after
// the map's "maxsleep" or else 15 s: as a saved game records them.
TEST_F(HollowmereClientTest, SoldiersClipsAndASentrysRestAreSaved) {
  Start({{{{"classname", "monster_human_grunt"}, {"targetname", "shotgun"}, {"weapons", "8"}, {"origin", "-200 200 0"}}},
         {{{"classname", "monster_human_grunt"}, {"targetname", "rifle"}, {"weapons", "1"}, {"origin", "-200 -200 0"}}},
         {{{"classname", "monster_sentry"}, {"targetname", "keyed"}, {"maxsleep", "4"}, {"origin", "200 200 64"}}},
         {{{"classname", "monster_sentry"}, {"targetname", "plain"}, {"origin", "200 -200 64"}}}});
  Frames(5);  // past the sentries' start at 0.3 s
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  // The value of a named field in the records of the entity of a name.
  const auto field = [&](const char *targetname, const char *name, auto value) {
    for (const vt::host::SavedRow &row : saved.rows) {
      const std::vector<vt::host::SavedRecord> records = vt::host::SavedRecords(saved, row);
      if (records.empty()) continue;
      const auto own = std::find_if(records[0].fields.begin(), records[0].fields.end(),
                                    [](const vt::host::SavedField &f) { return f.name == "targetname"; });
      if (own == records[0].fields.end()) continue;
      if (std::string(own->bytes.data(), strnlen(own->bytes.data(), own->bytes.size())) != targetname) continue;
      for (const vt::host::SavedRecord &record : records)
        for (const vt::host::SavedField &f : record.fields)
          if (f.name == name && f.bytes.size() == sizeof value) {
            std::memcpy(&value, f.bytes.data(), sizeof value);
            return value;
          }
    }
    ADD_FAILURE() << targetname << " has no " << name;
    return value;
  };
  EXPECT_EQ(field("shotgun", "m_cClipSize", int32_t{0}), 6);
  EXPECT_EQ(field("shotgun", "m_cAmmoLoaded", int32_t{0}), 6);
  EXPECT_EQ(field("rifle", "m_cClipSize", int32_t{0}), 30);
  EXPECT_EQ(field("rifle", "m_cAmmoLoaded", int32_t{0}), 30);
  EXPECT_EQ(field("keyed", "m_flMaxWait", 0.0f), 4.0f);
  EXPECT_EQ(field("plain", "m_flMaxWait", 0.0f), 15.0f);
}

// A mounted gun and the controls through which the player takes it; a relay
// locked by the gun as its master plays a hum when the gun reports on.
class HollowmereTankTest : public HollowmereClientTest {
 protected:
  void SetUp() override {
    HollowmereClientTest::SetUp();
    console.set("sv_cheats", "1");
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
    host.brushModels["*2"] = {Vector(-64, -64, 0), Vector(64, 64, 128)};
  }
  void StartWithTank(std::vector<std::pair<std::string, std::string>> keys, float roomHalf = 512) {
    keys.insert(keys.begin(), {{"classname", "func_tank"}, {"targetname", "gun"}, {"model", "*1"},
                               {"origin", "200 0 60"}});
    Start({{keys},
           {{{"classname", "func_tankcontrols"}, {"targetname", "controls"}, {"model", "*2"}, {"target", "gun"}}},
           {{{"classname", "trigger_relay"}, {"targetname", "check"}, {"master", "gun"}, {"target", "hum"},
             {"triggerstate", "2"}}},
           {{{"classname", "ambient_generic"}, {"targetname", "hum"}, {"message", "ambience/hum.wav"},
             {"health", "10"}, {"spawnflags", "16"}}}},
          roomHalf);
  }
  // Whether the gun reports on: the relay it locks lets the hum start.
  bool GunReportsOn() {
    messages.clear();
    host.clientCommand(1, "fire check");
    for (const vt::host::CapturedSound &sound : messages.sounds)
      if (sound.sample == "ambience/hum.wav") return true;
    return false;
  }
  size_t GunRow(const vt::host::SavedGame &saved) const {
    for (size_t i = 0; i < saved.rows.size(); ++i)
      if (saved.rows[i].classname == "func_tank") return i;
    return saved.rows.size();
  }
};

// The gun's record, field by field in the order the file holds them, with
// the state it reports before its class. The gun reports off, under the
// player's control too, and on after a load of a record that holds it on.
TEST_F(HollowmereTankTest, ATanksRecordHoldsTheStateItReports) {
  StartWithTank({{"angles", "10 30 0"}, {"spawnflags", "64"}, {"yawrate", "30"}, {"yawrange", "90"},
                 {"yawtolerance", "5"}, {"pitchrate", "20"}, {"pitchrange", "40"}, {"pitchtolerance", "4"},
                 {"firerate", "2"}, {"persistence", "3"}, {"minRange", "8"}, {"maxRange", "3000"},
                 {"barrel", "24"}, {"barrely", "2"}, {"barrelz", "3"}, {"spritescale", "0.5"},
                 {"spritesmoke", "sprites/smoke.spr"}, {"spriteflash", "sprites/flash.spr"}, {"bullet", "1"},
                 {"bullet_damage", "7"}, {"firespread", "2"}, {"master", "~closed"}, {"firemaster", "~shut"},
                 {"m_iszLocusFire", "muzzle"}, {"m_iClass", "11"}});
  EXPECT_FALSE(GunReportsOn());
  host.clientCommand(1, "fire controls");
  Frames(5, kHollowmereAttack);
  EXPECT_FALSE(GunReportsOn()) << "a controlled gun reports off";

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  const size_t row = GunRow(saved);
  ASSERT_LT(row, saved.rows.size());
  std::vector<vt::host::SavedRecord> records = vt::host::SavedRecords(saved, saved.rows[row]);
  const auto gun = std::find_if(records.begin(), records.end(),
                                [](const vt::host::SavedRecord &r) { return r.name == "CFuncTank"; });
  ASSERT_NE(gun, records.end());
  std::vector<std::string> written;
  for (const vt::host::SavedField &field : gun->fields) written.push_back(field.name);
  // Every field but the sequence's two, the time a target was last seen and
  // the state, which are empty here and so not written.
  const std::vector<std::string> kWritten = {
      "m_yawCenter",     "m_yawRate",        "m_yawRange",      "m_yawTolerance",   "m_pitchCenter",
      "m_pitchRate",     "m_pitchRange",     "m_pitchTolerance", "m_fireLast",      "m_fireRate",
      "m_persist",       "m_minRange",       "m_maxRange",      "m_barrelPos",      "m_spriteScale",
      "m_iszSpriteSmoke", "m_iszSpriteFlash", "m_bulletType",   "m_sightOrigin",    "m_spread",
      "m_pControls",     "m_pSpot",          "m_flNextAttack",  "m_iBulletDamage",  "m_iszMaster",
      "m_iszFireMaster", "m_iszLocusFire",   "m_pFireProxy",    "m_iTankClass"};
  EXPECT_EQ(written, kWritten);

  // A record that holds the state on, before the class as it is written.
  const int32_t on = 1;
  const auto tankClass = std::find_if(gun->fields.begin(), gun->fields.end(),
                                      [](const vt::host::SavedField &f) { return f.name == "m_iTankClass"; });
  gun->fields.insert(tankClass, {"m_iActive", std::vector<char>(reinterpret_cast<const char *>(&on),
                                                                  reinterpret_cast<const char *>(&on + 1))});
  ASSERT_TRUE(vt::host::ReplaceSavedRecords(saved, row, records, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  Frames(1);
  EXPECT_TRUE(GunReportsOn());
}

// A gun on from the start that the map gives no range ("maxRange" absent or
// below 1) reaches 4096 units: it shoots at the player 3000 units away, not
// at 5000. A gun switched on later searches the 512 units around it.
TEST_F(HollowmereTankTest, AGunOnFromTheStartReaches4096WithoutARange) {
  const struct {
    const char *maxRange, *spawnflags;
    int distance;
    bool shoots;
  } kCases[] = {{"", "1", 3000, true},     {"", "1", 5000, false},     {"0.5", "1", 3000, true},
                {"0.5", "1", 5000, false}, {"6000", "1", 5000, true}, {"", "0", 3000, false}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string("maxRange \"") + c.maxRange + "\", spawn flags " + c.spawnflags + ", " +
                 std::to_string(c.distance));
    std::vector<std::pair<std::string, std::string>> keys = {
        {"origin", std::to_string(-c.distance) + " 0 60"},
        {"spawnflags", c.spawnflags},
        {"target", "hum"},
        {"yawrate", "1000"},
        {"pitchrate", "1000"},
        {"yawrange", "180"},
        {"pitchrange", "60"},
        {"yawtolerance", "30"},
        {"pitchtolerance", "30"},
        {"persistence", "2"},
        {"firerate", "5"},
        {"bullet", "1"}};
    if (*c.maxRange) keys.push_back({"maxRange", c.maxRange});
    StartWithTank(keys, static_cast<float>(c.distance + 200));
    if (c.spawnflags[0] == '0') host.clientCommand(1, "fire gun");
    messages.clear();
    Frames(30);
    int shots = 0;
    for (const vt::host::CapturedSound &sound : messages.sounds) shots += sound.sample == "ambience/hum.wav";
    EXPECT_EQ(shots > 0, c.shoots);
    host.forgetLevel();
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
    host.brushModels["*2"] = {Vector(-64, -64, 0), Vector(64, 64, 128)};
  }
}

// A player zoomed in when he lets go of a gun's controls, by walking away or
// when they are used again, sees with the normal field of view again.
TEST_F(HollowmereTankTest, LettingGoOfTheControlsEndsTheZoom) {
  for (const bool walksAway : {false, true}) {
    SCOPED_TRACE(walksAway ? "walks away" : "the controls used again");
    StartWithTank({});
    host.clientCommand(1, "fov 40");
    host.clientCommand(1, "fire controls");
    Frames(2);
    const auto fov = [&] {
      const auto sent = messages.decodedNamed("SetFOV");
      return sent.empty() ? -1 : sent.back().integer("fov");
    };
    EXPECT_EQ(fov(), 40) << "zoomed at the controls";
    if (walksAway)
      host.edict(1)->v.origin.x += 100;
    else
      host.clientCommand(1, "fire controls");
    Frames(2);
    EXPECT_EQ(fov(), 0);
    host.forgetLevel();
  }
}

// The generic monster takes its shape from its flags: 64 centres its box on
// its origin (as the player's and the hologram's models are), 8 only lets it
// turn its head, 4 makes it neither solid nor hurt, 32 not hurt. It is a
// talker: a running player pushing it makes it turn to step aside.
TEST_F(HollowmereClientTest, TheGenericMonsterTalksAndTakesItsShapeFromItsFlags) {
  constexpr int kNotSolid = 0, kSlideBox = 3;  // the engine's solid types
  const Vector kCentred[] = {Vector(-16, -16, -36), Vector(16, 16, 36)};
  const Vector kStanding[] = {Vector(-16, -16, 0), Vector(16, 16, 72)};
  const struct {
    const char *case_name, *model, *flags;
    const Vector *box;
    int solid;
    bool hurt;
  } kCases[] = {
      {"a hologram without a size", "models/holo.mdl", "0", kCentred, kSlideBox, true},
      {"flag 64", "models/scientist.mdl", "64", kCentred, kSlideBox, true},
      {"flag 8", "models/scientist.mdl", "8", kStanding, kSlideBox, true},
      {"flag 4", "models/scientist.mdl", "4", kStanding, kNotSolid, false},
      {"flag 32", "models/scientist.mdl", "32", kStanding, kSlideBox, false},
  };
  std::vector<vt::host::MapEntity> map;
  float x = -300;
  for (const auto &c : kCases)
    map.push_back({{{"classname", "monster_generic"}, {"targetname", c.case_name}, {"model", c.model},
                    {"spawnflags", c.flags}, {"origin", std::to_string(x += 100) + " 150 40"}}});
  Start(map);
  const auto named = [&](const char *name) -> edict_t * {
    for (int i = 1; i < host.globals().max_entities; ++i) {
      edict_t *e = host.edict(i);
      if (!e->free && e->private_data && std::string(host.string(e->v.targetname)) == name) return e;
    }
    return nullptr;
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.case_name);
    const edict_t *monster = named(c.case_name);
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->v.mins, c.box[0]);
    EXPECT_EQ(monster->v.maxs, c.box[1]);
    EXPECT_EQ(monster->v.solid, c.solid);
    EXPECT_EQ(monster->v.takedamage != 0, c.hurt);
  }

  edict_t *pushed = named("flag 8");
  edict_t *player = host.edict(1);
  const Vector away = player->v.origin - pushed->v.origin;
  const float toPlayer = std::atan2(away.y, away.x) * 180 / static_cast<float>(M_PI);
  const auto gap = [&] { return std::fabs(std::remainder(pushed->v.ideal_yaw - toPlayer, 360.0f)); };
  ASSERT_GT(gap(), 5) << "not facing the player before";
  player->v.velocity = Vector(300, 0, 0);
  host.game().DispatchTouch(pushed, player);
  EXPECT_LT(gap(), 1) << "a plain monster ignores a push";
}

// An ammunition pick-up is an item: it lies in the item's touch box,
// 48 units across.
TEST_F(HollowmereClientTest, AnAmmunitionBoxIsAnItem) {
  Start({{{{"classname", "ammo_357"}, {"origin", "200 0 20"}}}, {{{"classname", "weapon_357"}, {"origin", "200 80 20"}}}});
  Frames(5);
  for (int i = 2; i < host.globals().max_entities; ++i) {
    const edict_t *e = host.edict(i);
    const std::string name = !e->free && e->private_data ? host.string(e->v.classname) : "";
    if (name != "ammo_357" && name != "weapon_357") continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(e->v.absmin, e->v.origin + Vector(-24, -24, 0));
    EXPECT_EQ(e->v.absmax, e->v.origin + Vector(24, 24, 16));
  }
  EXPECT_EQ(Count("ammo_357"), 1);
}

}  // namespace
#endif  // VT_HOLLOWMERE_LIBRARY
