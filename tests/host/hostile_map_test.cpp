// Maps wired wrongly, as a mapper makes them by mistake, in the built
// libraries as the engine loads them: the level starts, a player joins, the
// frames run, and the server neither crashes nor hangs; the mapper is told
// what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "file_system.h"
#include "host.h"
#include "loaded_library.h"
#include "map_file.h"
#include "messages.h"
#include "save_game.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

constexpr float kHalf = 1024;
constexpr int kAttack = 1;            // the attack button
constexpr int kKillMe = 0x40000000;  // an entity's flag: freed at the end of the frame

// The library's level in a closed box with a player start in a corner; the
// host is left as it was found.
class HostileMap {
 public:
  explicit HostileMap(const char *library)
      : game(LoadedLibrary::Of(library)),
        host(game.host),
        console(game.console),
        messages(game.messages),
        loaded(game.loaded),
        error(game.error) {
    if (!loaded) return;
    host.makeCurrent();
    console.install(host.engine());
    messages.install(host.engine());
    host.clearAlerts();
    host.addClosedRoom(kHalf, 1024);
  }
  ~HostileMap() {
    if (!loaded) return;
    host.forgetLevel();
    host.clearAlerts();
    messages.clear();
  }

  // Starts the level of the world, a player start and `entities`; a key
  // "model" of "*N" gives the entity a 32-unit brush box at its origin key.
  void Start(std::vector<Keys> entities) {
    std::vector<vt::host::MapEntity> map;
    map.push_back({{{"classname", "worldspawn"}}});
    map.push_back({{{"classname", "info_player_start"}, {"origin", "-900 -900 37"}}});
    for (Keys &keys : entities) {
      std::string origin = "0 0 0";
      for (const auto &key : keys)
        if (key.first == "origin") origin = key.second;
      for (const auto &key : keys) {
        if (key.first != "model" || key.second.empty() || key.second[0] != '*') continue;
        float x = 0, y = 0, z = 0;
        std::sscanf(origin.c_str(), "%f %f %f", &x, &y, &z);
        host.brushModels[key.second] = {Vector(x - 16, y - 16, z), Vector(x + 16, y + 16, z + 64)};
      }
      map.push_back({std::move(keys)});
    }
    if (host.game().ResetGlobalState) host.game().ResetGlobalState();
    host.startLevel("hostile", map);
    level = map;
    std::string reject;
    joined = host.connectClient(1, "ann", &reject);
  }

  // Saves the level and loads the save; the case stops when either fails.
  void SaveAndLoad() {
    vt::host::RestoreReport report;
    std::string failure;
    ASSERT_TRUE(game.SaveAndLoad(&report, &failure)) << failure;
  }

  // Makes the level change the game asked for, into this same map.
  void ChangeToItself() {
    ASSERT_TRUE(host.levelChange.pending) << "the game asked for no level change";
    vt::host::LevelChangeReport report;
    std::string failure;
    ASSERT_TRUE(vt::host::ChangeLevel(host, level, &report, &failure)) << failure;
  }

  // Runs the frames with the player standing still (or walking ahead, or
  // holding buttons); answers the longest frame in seconds.
  double Frames(int count, float forward = 0, int buttons = 0) {
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.forward_move = forward;
    cmd.buttons = static_cast<unsigned short>(buttons);
    double longest = 0;
    for (int i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      host.runFrame(0.1f);
      if (joined) host.runCommand(1, cmd);
      longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return longest;
  }

  // How many alerts hold `part`.
  int AlertsWith(const std::string &part) const {
    int count = 0;
    for (const vt::host::Alert &alert : host.alerts()) count += alert.text.find(part) != std::string::npos;
    return count;
  }

  // Carries out the level change the game asked for, as the engine does
  // between frames, into a map of a world, a landmark "hall" at the origin
  // and `entities`.
  vt::host::LevelChangeReport ChangeLevel(std::vector<Keys> entities) {
    std::vector<vt::host::MapEntity> next;
    next.push_back({{{"classname", "worldspawn"}}});
    next.push_back({{{"classname", "info_landmark"}, {"targetname", "hall"}}});
    for (Keys &keys : entities) next.push_back({std::move(keys)});
    vt::host::LevelChangeReport report;
    std::string error;
    EXPECT_TRUE(vt::host::ChangeLevel(host, next, &report, &error)) << error;
    return report;
  }

  // The first entity in use of a class, or null.
  const edict_t *OfClass(const char *name) {
    for (int i = 1; i < host.globals().max_entities; ++i) {
      const edict_t *e = host.edict(i);
      if (!e->free && e->private_data && std::string(host.string(e->v.classname)) == name) return e;
    }
    return nullptr;
  }

  // Entities in use.
  int InUse() {
    int count = 0;
    for (int i = 0; i < host.globals().max_entities; ++i) count += !host.edict(i)->free;
    return count;
  }

  LoadedLibrary &game;
  vt::host::Host &host;
  vt::host::Console &console;
  vt::host::Messages &messages;
  const bool loaded;
  const std::string &error;
  bool joined = false;
  std::vector<vt::host::MapEntity> level;  // as Start gave it
};

// The libraries of the derived framework.
const char *const kFrameworkLibraries[] = {
    VT_KX_LIBRARY,
#ifdef VT_HOLLOWMERE_LIBRARY
    VT_HOLLOWMERE_LIBRARY,
#endif
};

// A library of each line.
const char *const kBothLines[] = {VT_SM_LIBRARY, VT_KX_LIBRARY};

struct Case {
  const char *what;
  std::vector<Keys> entities;
};

// The server libraries of the stock line in this tree.
std::vector<const char *> StockLine() {
  return {VT_SM_LIBRARY,
#ifdef VT_LIBRARY_DS_AMD64
          VT_LIBRARY_DS_AMD64, VT_LIBRARY_TIDEWANE_AMD64, VT_LIBRARY_ATONWICK_AMD64,
#endif
#ifdef VT_BRENN_LIBRARY
          VT_BRENN_LIBRARY, VT_PELK_LIBRARY,
#endif
  };
}

// Every server library in this tree: the stock line's and the framework's.
std::vector<const char *> EveryLibrary() {
  std::vector<const char *> libraries = StockLine();
  libraries.push_back(VT_KX_LIBRARY);
#ifdef VT_HOLLOWMERE_LIBRARY
  libraries.push_back(VT_HOLLOWMERE_LIBRARY);
#endif
  return libraries;
}

// A trigger_auto toggles "loop" once the level runs.
Keys FiresLoop() { return {{"classname", "trigger_auto"}, {"target", "loop"}, {"triggerstate", "2"}}; }

// --- firings that come back to the entity that fired ---------------------------

const char kNested[] = "nested more than 64 deep";

void ExpectRingStopped(const char *library, const Case &c) {
  SCOPED_TRACE(c.what);
  HostileMap map(library);
  ASSERT_TRUE(map.loaded) << map.error;
  std::vector<Keys> entities = c.entities;
  entities.push_back(FiresLoop());
  map.Start(entities);
  map.Frames(20);
  EXPECT_EQ(map.AlertsWith(kNested), 1);
}

TEST(HostileMapTest, AFiringThatComesBackToItsEntityIsStoppedWithOneAlert) {
  const std::vector<Case> cases = {
      {"game_counter_set", {{{"classname", "game_counter_set"}, {"targetname", "loop"}, {"target", "loop"}}}},
      {"game_team_set", {{{"classname", "game_team_set"}, {"targetname", "loop"}, {"target", "loop"}}}},
      {"game_team_master",
       {{{"classname", "game_team_master"}, {"targetname", "loop"}, {"target", "loop"}, {"teamindex", "-1"}}}},
      {"game_player_hurt", {{{"classname", "game_player_hurt"}, {"targetname", "loop"}, {"target", "loop"}}}},
      {"env_fade", {{{"classname", "env_fade"}, {"targetname", "loop"}, {"target", "loop"}}}},
      {"env_message", {{{"classname", "env_message"}, {"targetname", "loop"}, {"target", "loop"}}}},
      {"two counters firing each other",
       {{{"classname", "game_counter_set"}, {"targetname", "loop"}, {"target", "back"}},
        {{"classname", "game_counter_set"}, {"targetname", "back"}, {"target", "loop"}}}},
      {"a wheel turning itself",
       {{{"classname", "momentary_rot_button"}, {"targetname", "loop"}, {"target", "loop"}, {"model", "*1"},
         {"origin", "100 100 0"}}}},
      {"two wheels turning each other",
       {{{"classname", "momentary_rot_button"}, {"targetname", "loop"}, {"target", "other"}, {"model", "*1"},
         {"origin", "100 100 0"}},
        {{"classname", "momentary_rot_button"}, {"targetname", "other"}, {"target", "loop"}, {"model", "*2"},
         {"origin", "200 100 0"}}}},
  };
  for (const Case &c : cases) {
    ExpectRingStopped(VT_SM_LIBRARY, c);
    ExpectRingStopped(VT_KX_LIBRARY, c);
  }
}

TEST(HostileMapTest, AFrameworkEntityFiringOrNamingItselfIsStoppedWithOneAlert) {
  const std::vector<Case> cases = {
      {"env_state", {{{"classname", "env_state"}, {"targetname", "loop"}, {"noise1", "loop"}, {"noise2", "loop"}}}},
      {"locus_variable",
       {{{"classname", "locus_variable"}, {"targetname", "loop"}, {"m_iszFireOnSpawn", "loop"}}}},
      {"calc_velocity_polar naming itself",
       {{{"classname", "locus_variable"}, {"targetname", "loop"}, {"m_iszVelocity", "polar"}},
        {{"classname", "calc_velocity_polar"}, {"targetname", "polar"}, {"netname", "polar"}}}},
      {"calc_ratio naming itself",
       {{{"classname", "locus_variable"}, {"targetname", "loop"}, {"m_iszRatio", "ratio"}},
        {{"classname", "calc_ratio"}, {"targetname", "ratio"}, {"target", "ratio"}}}},
  };
  for (const Case &c : cases) ExpectRingStopped(VT_KX_LIBRARY, c);
}

// A multi-threaded multi_manager that fires itself: each firing is run by a
// copy that comes due in the frame it was made in, so the copies would fill
// every free entity each frame. The frame ends, with one alert, and no copy
// is left over.
TEST(HostileMapTest, AFrameOfFiringsThatComeDueAtOnceIsBounded) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "multi_manager"}, {"targetname", "loop"}, {"spawnflags", "1"}, {"loop", "0"}},
               FiresLoop()});
    const int before = map.InUse();
    EXPECT_LT(map.Frames(20), 1.0);
    EXPECT_EQ(map.AlertsWith("firings came due in one frame"), 1);
    EXPECT_LE(map.InUse(), before);
  }
}

// Two entities that share a name which is also their target each fire both
// again at every depth: the depth guard alone would let 2^64 firings run in
// one frame. So would a tree of pairs that fire the next pair, short of the
// depth bound. Each firing ends within a bounded number of steps, with one
// alert.
TEST(HostileMapTest, FiringsThatDoubleAtEachStepAreStoppedWithOneAlert) {
  std::vector<Keys> tree;  // 2^12 firings: two relays "0" fire "1", two relays "1" fire "2", ...
  for (int depth = 0; depth < 12; ++depth)
    for (int twin = 0; twin < 2; ++twin)
      tree.push_back({{"classname", "trigger_relay"}, {"targetname", depth ? std::to_string(depth) : "loop"},
                      {"target", std::to_string(depth + 1)}});
  const struct {
    Case c;
    const char *alert;
  } cases[] = {
      {{"two game_player_hurt",
        {{{"classname", "game_player_hurt"}, {"targetname", "loop"}, {"target", "loop"}},
         {{"classname", "game_player_hurt"}, {"targetname", "loop"}, {"target", "loop"}}}},
       kNested},
      {{"two env_message",
        {{{"classname", "env_message"}, {"targetname", "loop"}, {"target", "loop"}, {"message", "hello"}},
         {{"classname", "env_message"}, {"targetname", "loop"}, {"target", "loop"}, {"message", "hello"}}}},
       kNested},
      {{"a tree of relays", tree}, "handed on more than 1024 times in one firing"},
  };
  for (const char *library : EveryLibrary()) {
    for (const auto &each : cases) {
      SCOPED_TRACE(std::string(library) + ": " + each.c.what);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      std::vector<Keys> entities = each.c.entities;
      entities.push_back(FiresLoop());
      map.Start(entities);
      EXPECT_LT(map.Frames(20), 1.0);
      EXPECT_EQ(map.AlertsWith(each.alert), 1);
      EXPECT_EQ(map.AlertsWith(", stopped ("), 1) << "one alert";
    }
  }
}

// --- numbers that are not finite, and numbers too big for a loop ------------------

// A multi_manager's delay of "nan" never sorts, and a relay's delay of "nan"
// would keep a delayed firing that never comes for each firing: read as 0,
// each with one alert, the level loads and nothing is left behind.
TEST(HostileMapTest, ADelayThatIsNotFiniteReadsAsZeroWithOneAlert) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "multi_manager"}, {"targetname", "loop"}, {"first", "nan"}, {"second", "1"}},
               // Fires "tick" every frame.
               {{"classname", "trigger_relay"}, {"targetname", "tick"}, {"target", "tick"}, {"delay", "0.1"}},
               {{"classname", "trigger_relay"}, {"targetname", "tick"}, {"target", "nobody"}, {"delay", "nan"}},
               {{"classname", "trigger_relay"}, {"targetname", "loop"}, {"target", "tick"}},
               FiresLoop()});
    EXPECT_EQ(map.AlertsWith("\"nan\" is not finite"), 2);
    map.Frames(3);
    const int running = map.InUse();
    EXPECT_LT(map.Frames(50), 1.0);
    EXPECT_LE(map.InUse(), running);
  }
}

// A stomp wave and a spark spiral with keys of "nan" would run for good, and a
// big mother's node of health "nan" would make her immortal: each key reads as
// 0 with an alert, the effects end and the node holds a number.
TEST(HostileMapTest, EffectsAndNodesWithKeysThatAreNotFiniteEnd) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "garg_stomp"}, {"scale", "nan"}, {"speed", "nan"}, {"origin", "100 100 8"}},
               {{"classname", "streak_spiral"}, {"speed", "nan"}, {"origin", "200 100 8"}},
               {{"classname", "info_bigmomma"}, {"targetname", "node"}, {"health", "nan"}, {"origin", "300 100 8"}}});
    EXPECT_EQ(map.AlertsWith("\"nan\" is not finite"), 4);
    map.Frames(30);
    for (int i = 0; i < map.host.globals().max_entities; ++i) {
      const edict_t *e = map.host.edict(i);
      if (e->free) continue;
      const std::string name = map.host.string(e->v.classname);
      EXPECT_NE(name, "garg_stomp");
      EXPECT_NE(name, "streak_spiral");
      if (name == "info_bigmomma") {
        EXPECT_EQ(e->v.health, 0.0f);
      }
    }
  }
}

// Angles past any turn ("0 1e30 0") and a creature far out, where a step of
// its walk rounds away in the sum with its place: each loop over them ends.
TEST(HostileMapTest, HugeAnglesAndFarPlacesEndTheirLoops) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "func_tank"}, {"targetname", "tank"}, {"angles", "0 1e30 0"}, {"model", "*1"},
                {"origin", "100 100 0"}, {"spawnflags", "1"}, {"yawrange", "180"}, {"pitchrange", "60"}},
               {{"classname", "monster_cockroach"}, {"origin", "1e12 1e12 8"}},
               {{"classname", "func_tracktrain"}, {"targetname", "train"}, {"angles", "1e30 1e30 0"},
                {"model", "*2"}, {"origin", "300 100 0"}}});
    EXPECT_LT(map.Frames(100), 1.0);
  }
}

// --- links that make rings, and what a map removes -----------------------------

// Trains that reach their next corner at once (a corner naming itself, two on
// one spot without a wait, a ring of teleport corners): each ring is stopped,
// with an alert.
TEST(HostileMapTest, ATrainOnARingOfCornersItReachesAtOnceIsStopped) {
  const std::vector<Case> cases = {
      {"a corner naming itself",
       {{{"classname", "path_corner"}, {"targetname", "c1"}, {"target", "c1"}, {"origin", "0 0 100"}},
        {{"classname", "func_train"}, {"target", "c1"}, {"model", "*1"}, {"origin", "0 0 0"}}}},
      {"two corners on one spot",
       {{{"classname", "path_corner"}, {"targetname", "c1"}, {"target", "c2"}, {"origin", "0 0 100"}},
        {{"classname", "path_corner"}, {"targetname", "c2"}, {"target", "c1"}, {"origin", "0 0 100"}},
        {{"classname", "func_train"}, {"target", "c1"}, {"model", "*1"}, {"origin", "0 0 0"}}}},
      {"a ring of teleport corners",
       {{{"classname", "path_corner"}, {"targetname", "c1"}, {"target", "c2"}, {"origin", "0 0 100"},
         {"spawnflags", "2"}},
        {{"classname", "path_corner"}, {"targetname", "c2"}, {"target", "c1"}, {"origin", "200 0 100"},
         {"spawnflags", "2"}},
        {{"classname", "func_train"}, {"target", "c1"}, {"model", "*1"}, {"origin", "0 0 0"}}}},
  };
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(library) + ": " + c.what);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      map.Start(c.entities);
      EXPECT_LT(map.Frames(40), 1.0);
      EXPECT_GE(map.AlertsWith(kNested), 1);
    }
  }
}

// Entities of the framework that would move with themselves, or with each
// other, are refused the link; same-named aliases that stand for their own
// name are followed a bounded number of times, not 2 to the 32nd.
TEST(HostileMapTest, AFrameworkRingOfParentsOrAliasesIsRefused) {
  HostileMap map(VT_KX_LIBRARY);
  ASSERT_TRUE(map.loaded) << map.error;
  map.Start({{{"classname", "func_door"}, {"targetname", "loop"}, {"movewith", "loop"}, {"model", "*1"},
              {"origin", "0 0 0"}},
             {{"classname", "func_wall"}, {"targetname", "b"}, {"movewith", "c"}, {"model", "*2"},
              {"origin", "100 0 0"}},
             {{"classname", "func_wall"}, {"targetname", "c"}, {"movewith", "b"}, {"model", "*3"},
              {"origin", "200 0 0"}},
             {{"classname", "info_alias"}, {"targetname", "a"}, {"target", "*a"}},
             {{"classname", "info_alias"}, {"targetname", "a"}, {"target", "*a"}},
             {{"classname", "trigger_auto"}, {"target", "*a"}},
             FiresLoop()});
  EXPECT_EQ(map.AlertsWith("cannot move with"), 2);
  EXPECT_LT(map.Frames(30), 1.0);
  EXPECT_GE(map.AlertsWith("nests too deep"), 1);
}

// A track changer keeps its train and its two track nodes by handle: killed,
// they read as gone, and using the changer afterwards touches no freed memory.
TEST(HostileMapTest, ATrackChangerOutlivesItsTrainAndNodes) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "path_track"}, {"targetname", "p1"}, {"target", "p2"}, {"origin", "0 0 40"}},
               {{"classname", "path_track"}, {"targetname", "p2"}, {"origin", "300 0 40"}},
               {{"classname", "path_track"}, {"targetname", "p3"}, {"origin", "0 0 140"}},
               {{"classname", "func_tracktrain"}, {"targetname", "train"}, {"target", "p1"}, {"speed", "100"},
                {"model", "*1"}, {"origin", "0 0 0"}},
               {{"classname", "func_trackchange"}, {"targetname", "changer"}, {"train", "train"},
                {"toptrack", "p1"}, {"bottomtrack", "p3"}, {"height", "100"}, {"model", "*2"},
                {"origin", "0 0 0"}},
               // After the changer has found its train and nodes (at about 2 s).
               {{"classname", "multi_manager"}, {"targetname", "loop"}, {"killtrain", "2.5"}, {"killnodes", "3"},
                {"changer", "3.5"}, {"changer#2", "5.5"}},
               {{"classname", "trigger_relay"}, {"targetname", "killtrain"}, {"killtarget", "train"}},
               {{"classname", "trigger_relay"}, {"targetname", "killnodes"}, {"killtarget", "p1"}},
               {{"classname", "trigger_relay"}, {"targetname", "killnodes"}, {"killtarget", "p3"}},
               FiresLoop()});
    map.Frames(80);
    EXPECT_EQ(map.AlertsWith("Can't find"), 0) << "it found them before they were killed";
    int left = 0;
    for (int i = 0; i < map.host.globals().max_entities; ++i)
      left += !map.host.edict(i)->free && std::string(map.host.string(map.host.edict(i)->v.classname)) == "func_tracktrain";
    EXPECT_EQ(left, 0);
  }
}

// A named weapon the player picked up, killed by the map: it leaves his hands
// and his list (his frames would use it afterwards), and he no longer has it.
TEST(HostileMapTest, AWeaponKilledInThePlayersHandsLeavesThem) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "weapon_9mmhandgun"}, {"targetname", "gun"}, {"origin", "-900 -900 10"}},
               {{"classname", "weapon_shotgun"}, {"origin", "-900 -900 10"}},
               {{"classname", "multi_manager"}, {"targetname", "loop"}, {"killgun", "2"}},
               {{"classname", "trigger_relay"}, {"targetname", "killgun"}, {"killtarget", "gun"}},
               FiresLoop()});
    map.Frames(10);
    const entvars_t &player = map.host.edict(1)->v;
    ASSERT_NE(player.weapons & (1 << 2), 0) << "the handgun is picked up";
    // Then the map kills it; he selects it, fires and holsters.
    map.Frames(20);
    map.host.clientCommand(1, "weapon_9mmhandgun");
    map.host.clientCommand(1, "lastinv");
    map.Frames(10);
    EXPECT_EQ(player.weapons & (1 << 2), 0);
    EXPECT_NE(player.weapons & (1 << 7), 0) << "the shotgun is kept";
  }
}

// A relay whose target and kill target are given with no text names nothing:
// an engine's search would answer every entity without a name, so the player
// would be killed (and the next save read him freed) and an unnamed door
// opened.
TEST(HostileMapTest, AnEmptyTargetOrKillTargetNamesNothing) {
  for (const char *library : EveryLibrary()) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "trigger_relay"}, {"targetname", "loop"}, {"target", ""}, {"killtarget", ""}},
               {{"classname", "func_door"}, {"model", "*1"}, {"origin", "200 200 0"}, {"angles", "-90 0 0"},
                {"wait", "-1"}},
               FiresLoop()});
    map.Frames(20);
    const edict_t *player = map.host.edict(1);
    ASSERT_NE(player->private_data, nullptr);
    EXPECT_EQ(player->v.flags & kKillMe, 0);
    const edict_t *door = map.OfClass("func_door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->v.origin, Vector(200, 200, 0)) << "it was not opened";
    vt::host::SavedGame saved;
    std::string error;
    EXPECT_TRUE(vt::host::SaveGame(map.host, {}, &saved, &error)) << error;
  }
}

// Tank controls that name themselves, or each other, are no gun: they pass
// no use on (they would pass it to themselves until the stack ran out).
TEST(HostileMapTest, TankControlsTakeOnlyAGunForTheirTank) {
  const std::vector<Case> cases = {
      {"controls naming themselves",
       {{{"classname", "func_tankcontrols"}, {"targetname", "controls"}, {"target", "controls"}, {"model", "*1"},
         {"origin", "100 100 0"}}}},
      {"controls naming each other",
       {{{"classname", "func_tankcontrols"}, {"targetname", "controls"}, {"target", "other"}, {"model", "*1"},
         {"origin", "100 100 0"}},
        {{"classname", "func_tankcontrols"}, {"targetname", "other"}, {"target", "controls"}, {"model", "*2"},
         {"origin", "200 100 0"}}}},
  };
  for (const char *library : StockLine()) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(library) + ": " + c.what);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      std::vector<Keys> entities = c.entities;
      // Once the controls have looked for their gun.
      entities.push_back({{"classname", "trigger_relay"}, {"targetname", "loop"}, {"target", "controls"},
                          {"delay", "1"}});
      entities.push_back(FiresLoop());
      map.Start(entities);
      map.Frames(20);
      EXPECT_EQ(map.AlertsWith("No tank"), static_cast<int>(c.entities.size()));
    }
  }
}

// A carried weapon whose global name an entity of another class holds in the
// next level (a path corner, kept or removed there) is refused when the
// player arrives: it is not restored over that entity, and the player holds
// none of it in his hands or his list (his frames would use it as a weapon,
// or use it freed).
TEST(HostileMapTest, ACarriedWeaponWhoseGlobalNameIsTakenByAnotherClassIsRefused) {
  const std::vector<Case> cases = {
      {"another class", {{{"classname", "path_track"}, {"targetname", "thing"}, {"globalname", "gun"}}}},
      {"another class the level removes",
       {{{"classname", "path_track"}, {"targetname", "thing"}, {"globalname", "gun"}},
        {{"classname", "trigger_auto"}, {"killtarget", "thing"}}}},
  };
  for (const char *library : EveryLibrary()) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(library) + ": " + c.what);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      map.Start({{{"classname", "weapon_9mmhandgun"}, {"globalname", "gun"}, {"origin", "-900 -900 10"}},
                 {{"classname", "info_landmark"}, {"targetname", "hall"}},
                 {{"classname", "trigger_changelevel"}, {"targetname", "exit"}, {"map", "next"},
                  {"landmark", "hall"}, {"model", "*1"}, {"origin", "500 500 0"}},
                 {{"classname", "trigger_relay"}, {"targetname", "loop"}, {"target", "exit"}, {"delay", "2"}},
                 FiresLoop()});
      map.Frames(30);
      ASSERT_TRUE(map.host.levelChange.pending);
      const vt::host::LevelChangeReport report = map.ChangeLevel(c.entities);
      EXPECT_EQ(std::count(report.refused.begin(), report.refused.end(), "weapon_9mmhandgun: restore refused"), 1);
      // He fires, saves and fires again.
      map.Frames(20);
      map.host.clientCommand(1, "weapon_9mmhandgun");
      map.Frames(5, 0, kAttack);
      vt::host::SavedGame saved;
      std::string error;
      EXPECT_TRUE(vt::host::SaveGame(map.host, {}, &saved, &error)) << error;
      EXPECT_EQ(map.OfClass("weapon_9mmhandgun"), nullptr);
    }
  }
}

// A monster walking a path whose corner the map kills on the way stops
// heading for it; its walk reads no freed corner.
TEST(HostileMapTest, AMonsterWhosePathCornerIsKilledLetsItGo) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "monster_scientist"}, {"target", "c1"}, {"origin", "400 400 8"}, {"angles", "0 0 0"}},
               {{"classname", "path_corner"}, {"targetname", "c1"}, {"target", "c2"}, {"origin", "600 400 8"}},
               {{"classname", "path_corner"}, {"targetname", "c2"}, {"target", "c1"}, {"origin", "800 400 8"}},
               {{"classname", "multi_manager"}, {"targetname", "loop"}, {"killc", "1"}},
               {{"classname", "trigger_relay"}, {"targetname", "killc"}, {"killtarget", "c1"}},
               {{"classname", "trigger_relay"}, {"targetname", "killc"}, {"killtarget", "c2"}},
               FiresLoop()});
    map.Frames(100);
    const edict_t *walker = nullptr;
    for (int i = 0; i < map.host.globals().max_entities; ++i)
      if (!map.host.edict(i)->free && std::string(map.host.string(map.host.edict(i)->v.classname)) == "monster_scientist")
        walker = map.host.edict(i);
    ASSERT_NE(walker, nullptr);
    EXPECT_GT(walker->v.origin.x, 410.0f) << "it set out along the path";
  }
}

// A train stopped on its way to a corner the map removed does not take the
// name of whatever took the corner's slot as the corner to head for.
TEST(HostileMapTest, AStoppedTrainForgetsACornerTheMapRemoved) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "path_corner"}, {"targetname", "c1"}, {"target", "c2"}, {"origin", "0 0 100"}},
               {{"classname", "path_corner"}, {"targetname", "c2"}, {"target", "c1"}, {"origin", "600 0 100"}},
               {{"classname", "func_train"}, {"targetname", "train"}, {"target", "c1"}, {"speed", "50"},
                {"model", "*1"}, {"origin", "0 0 0"}},
               {{"classname", "monstermaker"}, {"targetname", "make"}, {"monstertype", "info_target"},
                {"netname", "decoy"}, {"monstercount", "1"}, {"origin", "-500 500 8"}},
               {{"classname", "trigger_relay"}, {"targetname", "killc2"}, {"killtarget", "c2"}},
               {{"classname", "multi_manager"}, {"targetname", "loop"}, {"train", "0.5"}, {"killc2", "1"},
                {"make", "1.5"}, {"train#2", "2"}},
               FiresLoop()});
    const auto named = [&](const char *name) -> const edict_t * {
      for (int i = 0; i < map.host.globals().max_entities; ++i)
        if (!map.host.edict(i)->free && std::string(map.host.string(map.host.edict(i)->v.targetname)) == name)
          return map.host.edict(i);
      return nullptr;
    };
    const edict_t *corner = named("c2");
    map.Frames(30);
    const edict_t *train = named("train");
    ASSERT_NE(train, nullptr);
    ASSERT_EQ(named("decoy"), corner) << "the decoy took the corner's slot";
    EXPECT_NE(std::string(map.host.string(train->v.target)), "decoy");
  }
}

// A monster maker told to make the world or a player refuses it at load, with
// an alert, and makes nothing.
TEST(HostileMapTest, AMonsterMakerRefusesWhatOnlyTheEngineMakes) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    for (const char *made : {"worldspawn", "player"}) {
      SCOPED_TRACE(std::string(library) + ": " + made);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      map.Start({{{"classname", "monstermaker"}, {"targetname", "loop"}, {"monstertype", made},
                  {"monstercount", "3"}, {"origin", "200 200 8"}},
                 FiresLoop()});
      EXPECT_EQ(map.AlertsWith(std::string("cannot make \"") + made + "\""), 1);
      const int before = map.InUse();
      map.Frames(30);
      EXPECT_LE(map.InUse(), before);
    }
  }
}

// A door with a negative speed arrives at once, in both lines, rather than
// heading away from where it goes for good.
TEST(HostileMapTest, ADoorWithANegativeSpeedArrivesAtOnce) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "func_door"}, {"targetname", "loop"}, {"speed", "-100"}, {"angles", "-90 0 0"},
                {"wait", "-1"}, {"model", "*1"}, {"origin", "200 200 0"}},
               FiresLoop()});
    map.Frames(50);
    const edict_t *door = nullptr;
    for (int i = 0; i < map.host.globals().max_entities; ++i)
      if (!map.host.edict(i)->free && std::string(map.host.string(map.host.edict(i)->v.targetname)) == "loop")
        door = map.host.edict(i);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->v.velocity, Vector(0, 0, 0));
    EXPECT_LT(std::fabs(door->v.origin.z), 200.0f);
  }
}

// In deathmatch, a trip mine a map tells to answer as a player kills the
// player: the rules credit no player with it (they would read the mine as
// one, past the end of its memory).
TEST(HostileMapTest, AnEntityThatAnswersAsAPlayerIsNotTakenForOne) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.console.set("deathmatch", "1");
    map.Start({{{"classname", "info_player_deathmatch"}, {"origin", "-980 -900 37"}},
               {{"classname", "monster_tripmine"}, {"origin", "-900 -1020 36"}, {"angles", "0 90 0"},
                {"m_iClass", "2"}}});
    map.Frames(40);  // the mine powers up
    // Weak enough for any blast to kill him (kx_amd64's spawn arms him).
    entvars_t &player = map.host.edict(1)->v;
    player.health = 1;
    player.armorvalue = 0;
    map.Frames(20, 200);  // he walks into its beam
    map.console.set("deathmatch", "0");
    // The mine killed him; the sanitizer checks what the rules read.
    EXPECT_NE(player.deadflag, 0);
    EXPECT_EQ(map.AlertsWith("committed suicide with \"tripmine\""), 1) << "no player killed him";
  }
}

// A spiral whose clock a map set far in the past starts its climb now rather
// than sending a splash for every tenth of a second since.
TEST(HostileMapTest, ASpiralFarBehindItsClockDoesNotCatchUpSplashBySplash) {
  HostileMap map(VT_SM_LIBRARY);
  ASSERT_TRUE(map.loaded) << map.error;
  map.Start({{{"classname", "streak_spiral"}, {"origin", "200 200 64"}, {"speed", "5"}, {"dmgtime", "-10000"}}});
  map.Frames(5);
  const size_t splashes = map.messages.decodedNamed("streak splash").size();
  EXPECT_GT(splashes, 0u);
  EXPECT_LE(splashes, 110u);
}

// Past 2^19 s of one level a stomp wave's 0.025 s step no longer moves its
// clock: it catches up a second's worth a think at most instead of stepping
// for good, shedding two sprites a step.
TEST(HostileMapTest, AStompWaveWhoseStepNoLongerMovesItsClockEndsItsThink) {
  HostileMap map(VT_SM_LIBRARY);
  ASSERT_TRUE(map.loaded) << map.error;
  const float before = map.host.globals().time;
  map.host.globals().time = 600000.0f;
  map.Start({{{"classname", "garg_stomp"}, {"origin", "100 100 8"}, {"scale", "1000"}, {"speed", "0"}}});
  map.Frames(2);
  int sprites = 0, stomps = 0;
  for (int i = 1; i < map.host.globals().max_entities; ++i) {
    const edict_t *e = map.host.edict(i);
    if (e->free) continue;
    const std::string name = map.host.string(e->v.classname);
    sprites += name == "env_sprite";
    stomps += name == "garg_stomp";
  }
  map.host.globals().time = before;
  EXPECT_EQ(stomps, 1);
  EXPECT_GT(sprites, 0);
  EXPECT_LE(sprites, 2 * 40 * 2);
}

// A light style at the least whole number has no negation: a wall or a
// charger given it switches no style (the sanitizer halts on the overflow
// otherwise).
TEST(HostileMapTest, ALightStyleAtTheLeastWholeNumberSwitchesNoStyle) {
  for (const char *library : kFrameworkLibraries) {
    for (const char *kind : {"func_wall", "func_recharge", "func_healthcharger"}) {
      SCOPED_TRACE(std::string(library) + ": " + kind);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      map.Start({{{"classname", kind}, {"model", "*1"}, {"origin", "300 300 0"}, {"style", "-2147483648"}}});
      map.Frames(2);
      EXPECT_GT(map.InUse(), 0);
    }
  }
}

// An entity whose spawn is refused (here by an engine flag a map set) is freed
// by the engine as it stands: the framework's lists no longer name it.
TEST(HostileMapTest, AnEntityRefusedAtItsSpawnLeavesNoListNamingIt) {
  HostileMap map(VT_KX_LIBRARY);
  ASSERT_TRUE(map.loaded) << map.error;
  map.Start({{{"classname", "func_wall"}, {"targetname", "parent"}, {"model", "*1"}, {"origin", "300 300 0"}},
             {{"classname", "monster_headcrab"}, {"origin", "200 200 8"}, {"movewith", "parent"},
              {"flags", "1073741824"}}});
  map.Frames(20);
  for (int i = 1; i < map.host.globals().max_entities; ++i)
    EXPECT_FALSE(!map.host.edict(i)->free && std::string(map.host.string(map.host.edict(i)->v.classname)) ==
                                                  "monster_headcrab");
}

// A second "classname" key does not change what an entity is: a saved game
// would restore it as the class the key names, with the first class's think
// (a creature's think run on a world entity).
TEST(HostileMapTest, ASecondClassNameKeyLeavesTheEntityWhatItWasMadeAs) {
  for (const char *library : {VT_SM_LIBRARY, VT_KX_LIBRARY}) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "monster_headcrab"}, {"targetname", "crab"}, {"origin", "200 200 8"},
                {"classname", "worldspawn"}}});
    EXPECT_EQ(map.AlertsWith("monster_headcrab: a second classname \"worldspawn\" is ignored"), 1);
    map.Frames(5);
    vt::host::SavedGame saved;
    std::string error;
    ASSERT_TRUE(vt::host::SaveGame(map.host, {}, &saved, &error)) << error;
    map.host.clearLevel();
    vt::host::RestoreReport report;
    ASSERT_TRUE(vt::host::RestoreGame(map.host, saved, {}, &report, &error)) << error;
    map.host.activateLevel();
    map.Frames(10);
    int crabs = 0;
    for (int i = 1; i < map.host.globals().max_entities; ++i) {
      const edict_t *e = map.host.edict(i);
      if (!e->free && std::string(map.host.string(e->v.targetname)) == "crab") {
        EXPECT_STREQ(map.host.string(e->v.classname), "monster_headcrab");
        ++crabs;
      }
    }
    EXPECT_EQ(crabs, 1);
  }
}

// A troop transport whose leg has no speed to fly it at (a target that names
// nothing, so it heads for the world from rest on the stock line; corners of
// a negative speed, whose leg after the first closes at 0) ends the leg at
// once instead of dividing by that speed (the sanitizer halts on it).
TEST(HostileMapTest, ATroopTransportWithoutASpeedToFlyAtEndsItsLegAtOnce) {
  const Keys soldier = {{"classname", "monster_human_grunt"}, {"origin", "600 600 8"}};
  const std::vector<Case> cases = {
      {"a target that names nothing",
       {{{"classname", "monster_osprey"}, {"target", "nowhere"}, {"origin", "0 0 300"}}, soldier}},
      {"corners of a negative speed",
       {{{"classname", "monster_osprey"}, {"target", "c1"}, {"origin", "0 0 300"}},
        {{"classname", "path_corner"}, {"targetname", "c1"}, {"target", "c2"}, {"speed", "-100"},
         {"origin", "300 0 300"}},
        {{"classname", "path_corner"}, {"targetname", "c2"}, {"target", "c1"}, {"speed", "-100"},
         {"origin", "-300 0 300"}},
        soldier}},
  };
  for (const char *library : kBothLines) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(library) + ": " + c.what);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      map.Start(c.entities);
      map.Frames(30);
      int transports = 0;
      for (int i = 1; i < map.host.globals().max_entities; ++i) {
        const edict_t *e = map.host.edict(i);
        if (e->free || std::string(map.host.string(e->v.classname)) != "monster_osprey") continue;
        ++transports;
        for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(std::isfinite(e->v.origin[axis]));
      }
      EXPECT_EQ(transports, 1);
    }
  }
}

// A laser whose damage is past every whole number ("1e20") bleeds its victim
// as the greatest damage does.
TEST(HostileMapTest, ALaserOfHugeDamageBleedsAsTheGreatestDamage) {
  for (const char *library : kBothLines) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "env_laser"}, {"LaserTarget", "end"}, {"damage", "1e20"}, {"spawnflags", "1"},
                {"texture", "sprites/laserbeam.spr"}, {"origin", "100 0 16"}},
               {{"classname", "info_target"}, {"targetname", "end"}, {"origin", "400 0 16"}},
               {{"classname", "monster_headcrab"}, {"origin", "250 0 8"}}});
    map.Frames(5);
    const auto blood = map.messages.decodedNamed("blood sprite");
    ASSERT_FALSE(blood.empty());
    EXPECT_EQ(blood.front().integer("scale"), 16) << blood.front().describe();
  }
}

// --- what the framework's lists keep of an entity the engine frees ------------

// Every way an entity of the framework is refused or removed lets it go from
// the framework's lists first, and a second world never heads them: after
// each map below the frames, a save and a load walk the lists without
// meeting freed memory (the sanitizer halts on it).
TEST(HostileMapTest, AnEntityRefusedOrRemovedLeavesNoFrameworkListNamingIt) {
  const std::vector<Case> cases = {
      {"a second world refused for its skill",
       {{{"classname", "worldspawn"}, {"skill", "7"}},
        {{"classname", "monster_headcrab"}, {"origin", "200 200 8"}}}},
      {"a copy of a dead global, refused after its spawn listed it",
       {{{"classname", "env_global"}, {"globalstate", "g"}, {"initialstate", "2"}, {"spawnflags", "1"}},
        {{"classname", "monster_headcrab"}, {"globalname", "g"}, {"origin", "200 200 8"}}}},
      {"a child refused on load for a global name that died",
       {{{"classname", "func_door"}, {"targetname", "parent"}, {"model", "*1"}, {"origin", "300 300 0"},
         {"speed", "50"}, {"wait", "-1"}},
        {{"classname", "monster_headcrab"}, {"globalname", "g"}, {"movewith", "parent"}, {"origin", "300 300 70"}},
        {{"classname", "info_target"}, {"targetname", "other"}, {"globalname", "g"}},
        {{"classname", "trigger_relay"}, {"targetname", "loop"}, {"killtarget", "other"}},
        FiresLoop()}},
  };
  for (const char *library : kFrameworkLibraries) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(library) + ": " + c.what);
      HostileMap map(library);
      ASSERT_TRUE(map.loaded) << map.error;
      map.Start(c.entities);
      map.Frames(10);
      map.SaveAndLoad();
      // The door opens, carrying its children.
      for (int i = 1; i < map.host.globals().max_entities; ++i) {
        edict_t *e = map.host.edict(i);
        if (!e->free && std::string(map.host.string(e->v.targetname)) == "parent") map.host.game().DispatchUse(e, e);
      }
      map.Frames(10);
    }
  }
}

// A trip mine two triggers move with, one that travels with it and one that
// stays, is carried through a change of level to the same map without the
// one its list named first; there it removes itself (it finds no wall). The
// one carried along is its child again, so the mine lets it go, and the next
// change, asking what travels, meets no freed mine.
TEST(HostileMapTest, AChildCarriedWithoutItsSiblingIsLetGoByItsParent) {
  for (const char *library : kFrameworkLibraries) {
    SCOPED_TRACE(library);
    HostileMap map(library);
    ASSERT_TRUE(map.loaded) << map.error;
    map.Start({{{"classname", "info_landmark"}, {"targetname", "mark"}, {"origin", "0 0 40"}},
               {{"classname", "trigger_changelevel"}, {"targetname", "loop"}, {"map", "hostile"},
                {"landmark", "mark"}, {"spawnflags", "2"}, {"model", "*1"}, {"origin", "600 600 0"}},
               {{"classname", "monster_tripmine"}, {"targetname", "mine"}, {"origin", "0 0 100"}},
               {{"classname", "trigger_rottest"}, {"movewith", "mine"}, {"origin", "100 0 0"}},
               {{"classname", "trigger_multiple"}, {"movewith", "mine"}, {"model", "*2"}, {"origin", "200 0 0"}},
               FiresLoop()});
    map.Frames(1);
    map.ChangeToItself();
    map.Frames(10);
    map.ChangeToItself();
    map.Frames(10);
  }
}

}  // namespace
