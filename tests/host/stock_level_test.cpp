// Levels of the server libraries as the host runs them. For each library,
// every entity class it exports, once each, in one box level: a player joins,
// 300 frames pass, and the level is saved and loaded and runs on (the list of
// classes is the library's own factory lists, so every class a library gains
// is in here the day it is exported, and a library that lands adds a row to
// kLibraries). Then the stock library's levels: a scripted player's level
// change into a second map, node graphs, scripted play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console.h"
#include "file_system.h"
#include "host.h"
#include "map_file.h"
#include "messages.h"
#include "save_game.h"
#include "scripted_run.h"

namespace {

constexpr float kHalf = 1536;   // the box level's half width
constexpr float kSpacing = 96;  // between the entities' places
constexpr int kFrames = 300;

// Classes the engine makes itself: the world heads every map, a player comes
// with each client.
const std::set<std::string> kEngineMade = {"worldspawn", "player"};

// Variables the game reads without registering them: what an engine may offer,
// and the zombie modification's "bot", a command a server operator may define.
const std::set<std::string> kEngineOptional = {"showtriggers", "_sv_override_scientist_mdl", "bot"};

// The least keys a class needs beyond its place to do its work in a level.
std::vector<std::pair<std::string, std::string>> ExtraKeys(const std::string &name) {
  if (name == "monstermaker") return {{"monstertype", "monster_headcrab"}, {"monstercount", "2"}};
  // A model-only creature shows the model the map names.
  if (name == "monster_generic" || name == "monster_generic_dead") return {{"model", "models/scientist.mdl"}};
  return {};
}

// The node viewers show a built node graph and refuse to spawn without one;
// the level's graph is still being built when its entities spawn.
bool NeedsABuiltGraph(const std::string &refused) { return refused.rfind("node_viewer", 0) == 0; }

// A server library, the factory lists its exports are checked against, and
// its build strings ("sv_game_build_commit", "sv_game_build_branch"; a null
// commit: a short commit of seven lower-case hexadecimal digits and
// "-dirty", a null branch: any).
struct Library {
  const char *name;
  const char *path;
  std::vector<const char *> factoryLists;
  const char *commit;
  const char *branch;
};
const Library kStockLibrary = {"sm_amd64", VT_SM_LIBRARY, {"stock-factories.txt"}, "f026236-dirty", "sweetmaw"};
#ifdef VT_LIBRARY_DS_AMD64
const Library kDossel = {"ds_amd64", VT_LIBRARY_DS_AMD64, {"stock-factories.txt"}, "cf1217f-dirty", "dossel"};
const Library kTidewane = {"tidewane_amd64", VT_LIBRARY_TIDEWANE_AMD64,
                           {"stock-factories.txt", "tidewane-factories.txt"}, "cd04b61-dirty", "tidewane"};
const Library kAtonwick = {"atonwick_amd64", VT_LIBRARY_ATONWICK_AMD64,
                           {"stock-factories.txt", "atonwick-factories.txt"}, "4b65631-dirty", "atonwick"};
#endif
const Library kLibraries[] = {
    kStockLibrary,
    {"kx_amd64", VT_KX_LIBRARY, {"framework-factories.txt", "zombie-factories.txt", "stock-factories.txt"}, nullptr,
     nullptr},
#ifdef VT_HOLLOWMERE_LIBRARY
    {"hollowmere_amd64", VT_HOLLOWMERE_LIBRARY, {"framework-factories.txt", "stock-factories.txt"}, "903f874-dirty",
     "hollowmere"},
#endif
#ifdef VT_BRENN_LIBRARY  // the older revision's libraries, x86_64 only
    {"brenn_amd64", VT_BRENN_LIBRARY, {"stock-factories.txt", "gnawfield-factories.txt"}, "e57c82e-dirty",
     "gnawfield"},
    {"pelk_amd64", VT_PELK_LIBRARY, {"stock-factories.txt", "quillary-factories.txt"}, "0280b25-dirty", "quillary"},
#endif
#ifdef VT_LIBRARY_DS_AMD64
    kDossel,
    kTidewane,
    kAtonwick,
#endif
#ifdef VT_LIBRARY_VT_PPC
    {"vt_ppc", VT_LIBRARY_VT_PPC, {"stock-factories.txt"}, "28380b10", "HEAD"},
#endif
};

// The classes of the library's lists that it exports (a derived library
// leaves out the stock classes it gives in versions of its own elsewhere).
std::vector<std::string> ExportedFactories(vt::host::Host &host, const Library &library) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const char *list : library.factoryLists) {
    // A small variant's own list is exported whole.
    const std::string name = list;
    const bool whole = name == "tidewane-factories.txt" || name == "atonwick-factories.txt";
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/variants/exports/" + list);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#' || kEngineMade.count(line)) continue;
      if (!host.gameSymbol(line.c_str())) {
        if (whole) ADD_FAILURE() << line << " is not exported";
        continue;
      }
      if (seen.insert(line).second) names.push_back(line);
    }
  }
  return names;
}

// The first entity of a class in the level, or null.
edict_t *FirstOfClass(vt::host::Host &host, const char *classname) {
  for (int i = 1; i < host.globals().max_entities; ++i)
    if (host.edict(i)->private_data && std::string(host.string(host.edict(i)->v.classname)) == classname)
      return host.edict(i);
  return nullptr;
}

std::string Text(const Vector &v) {
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// The host with its console and messages, a library loaded once. The game
// stays loaded until the process ends, as under an engine: what it keeps for
// its lifetime (the rules, the node graph) is never unloaded from under it.
struct LibraryGame {
  explicit LibraryGame(const char *path) {
    console.install(host.engine());
    messages.install(host.engine());
    loaded = host.loadGame(path, &error);
    if (!loaded) return;
    host.game().GameDLLInit();
    console.execute();
  }
  vt::host::Host host;
  // The sample game folder: its skill values give every creature its health.
  vt::host::Console console{std::string(VT_SOURCE_DIR) + "/host/game"};
  vt::host::Messages messages;
  bool loaded = false;
  std::string error;
};

// The box level and its host, on the library the test names.
template <class Base>
class LevelFixture : public Base {
 protected:
  explicit LevelFixture(const Library &library) : game_(Loaded(library)) {}

  void SetUp() override {
    ASSERT_TRUE(game_->loaded) << game_->error;
    // Another case may have made a host of its own since: this one's engine,
    // console and messages are the live ones again.
    host.makeCurrent();
    console.install(host.engine());
    messages.install(host.engine());
    // What the game writes (its node graph report) goes to a folder of its own.
    ASSERT_TRUE(host.files.setRoot(folder_.path()));
    host.worldBoxes.clear();
    host.addClosedRoom(kHalf, 1024);
  }
  // The next case finds the host as the first did: no level, no client, no
  // world, nothing told.
  void TearDown() override {
    host.forgetLevel();
    messages.clear();
  }

  // The world, a player start in a corner, and each class on a grid.
  std::vector<vt::host::MapEntity> Map(const std::vector<std::string> &classes) {
    std::vector<vt::host::MapEntity> map;
    map.push_back({{{"classname", "worldspawn"}}});
    map.push_back({{{"classname", "info_player_start"}, {"origin", Text(Vector(-kHalf + 48, -kHalf + 48, 37))}}});
    const int perRow = static_cast<int>((2 * kHalf - 2 * kSpacing) / kSpacing);
    for (size_t i = 0; i < classes.size(); ++i) {
      const Vector at(-kHalf + kSpacing * (1 + static_cast<int>(i) % perRow),
                      -kHalf + kSpacing * (2 + static_cast<int>(i) / perRow), 0);
      vt::host::MapEntity entity{{{"classname", classes[i]}}};
      if (vt::host::IsBrushClass(classes[i])) {
        const std::string model = "*" + std::to_string(i + 1);
        host.brushModels[model] = {at + Vector(-16, -16, 0), at + Vector(16, 16, 64)};
        entity.keys.push_back({"model", model});
      } else {
        entity.keys.push_back({"origin", Text(at + Vector(0, 0, 1))});
      }
      for (const auto &key : ExtraKeys(classes[i])) entity.keys.push_back(key);
      map.push_back(entity);
    }
    return map;
  }

  void Frames(int count) {
    usercmd_s cmd{};
    cmd.msec = 100;
    for (int i = 0; i < count; ++i) {
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
  }

  // A level read from the map file written here, which the game folder links
  // as the level's compiled map (a node graph file is current when newer).
  ::testing::AssertionResult LinkedLevel(const std::string &mapFile, const std::string &name, const char *text,
                                         std::vector<vt::host::MapEntity> *entities) {
    std::ofstream(mapFile) << text;
    std::string error;
    if (!vt::host::LoadMapFile(mapFile, entities, &error)) return ::testing::AssertionFailure() << error;
    host.files.addLinkedFile("maps/" + name + ".bsp", {mapFile});
    return ::testing::AssertionSuccess();
  }

  static LibraryGame *Loaded(const Library &library) {
    static auto *const loaded = new std::map<std::string, LibraryGame *>;
    LibraryGame *&game = (*loaded)[library.name];
    if (!game) game = new LibraryGame(library.path);
    return game;
  }
  // The alerts the game raised since the first `from` of them, as one text.
  std::string AlertsSince(size_t from) const {
    std::string text;
    for (size_t i = from; i < host.alerts().size(); ++i) text += host.alerts()[i].text;
    return text;
  }

  vt::host::ScratchFolder folder_;
  LibraryGame *game_;
  vt::host::Host &host = game_->host;
  vt::host::Console &console = game_->console;
  vt::host::Messages &messages = game_->messages;
};

class StockLevelTest : public LevelFixture<::testing::Test> {
 protected:
  StockLevelTest() : LevelFixture(kStockLibrary) {}
};

class LevelTest : public LevelFixture<::testing::TestWithParam<Library>> {
 protected:
  LevelTest() : LevelFixture(GetParam()) {}
};

// The library's build strings.
TEST_P(LevelTest, TellsItsBuild) {
  const Library &library = GetParam();
  const char *text = host.engine().cvar_string("sv_game_build_commit");
  const std::string commit = text ? text : "";
  if (library.commit) {
    EXPECT_EQ(commit, library.commit);
  } else {
    EXPECT_EQ(commit.size(), 13u);
    EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), 7u);
    EXPECT_EQ(commit.substr(7), "-dirty");
  }
  if (library.branch) {
    EXPECT_STREQ(host.engine().cvar_string("sv_game_build_branch"), library.branch);
  }
}

TEST_P(LevelTest, EveryExportedClassSpawnsRunsAndComesBackFromASave) {
  const std::vector<std::string> classes = ExportedFactories(host, GetParam());
  ASSERT_GT(classes.size(), 100u);
  const vt::host::SpawnReport report = host.startLevel("everything", Map(classes));
  EXPECT_TRUE(report.unknown.empty()) << report.unknown.front();
  for (const std::string &refused : report.refused)
    if (!NeedsABuiltGraph(refused)) ADD_FAILURE() << refused;
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  Frames(kFrames);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  vt::host::RestoreReport restored;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &restored, &error)) << error;
  for (const std::string &refused : restored.refused) ADD_FAILURE() << refused;
  int withData = 0;
  for (const vt::host::SavedRow &row : saved.rows) withData += row.size > 0;
  EXPECT_EQ(restored.restored, withData);
  host.activateLevel();
  Frames(10);
  EXPECT_TRUE(messages.protocolErrors.empty()) << messages.protocolErrors.front();
  // A library reads only its own variables and the engine's: one that read a
  // variable of another library (hollowmere_amd64 one of the zombie
  // modification's) would get nothing, or a null record.
  for (const std::string &name : console.unregisteredReads())
    EXPECT_TRUE(kEngineOptional.count(name)) << name << " is read but not registered";
}

// A player facing a wall sprays his logo (impulse 201) and, with cheats on,
// a blood splat (202). With the entity table full neither is made and
// nothing else happens; once there is room the spray goes on at once.
TEST_P(LevelTest, ASprayAndASplatFindingTheEntityTableFullAreRefusedQuietly) {
  const std::string cheats = console.find("sv_cheats")->string;
  console.set("sv_cheats", "1");
  host.startLevel("spray", Map({}));
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  Frames(2);
  usercmd_s cmd{};
  cmd.msec = 100;
  cmd.view_angles[1] = 180;  // the wall 48 units ahead
  auto sprays = [&] {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample == "player/sprayer.wav";
    return n;
  };
  std::vector<edict_t *> filler;
  while (edict_t *e = host.createEntity()) filler.push_back(e);
  for (const uint8_t impulse : {201, 202}) {
    cmd.impulse = impulse;
    host.runCommand(1, cmd);
  }
  EXPECT_EQ(sprays(), 0);
  for (edict_t *e : filler) host.freeEntity(e);

  const int before = host.entitiesInUse();
  cmd.impulse = 201;
  host.runCommand(1, cmd);
  EXPECT_EQ(sprays(), 1);
  cmd.impulse = 202;
  host.runCommand(1, cmd);
  EXPECT_EQ(host.entitiesInUse(), before + 2) << "the can and the splat";
  console.set("sv_cheats", cheats);
}

INSTANTIATE_TEST_SUITE_P(Libraries, LevelTest, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library> &info) { return std::string(info.param.name); });

// A scripted player walking at a ladder while looking up climbs it: the walk
// holds the forward key, which is all the ladder reads.
TEST_F(StockLevelTest, ScriptedWalkClimbsALadder) {
  if (host.clientConnected(1)) host.disconnectClient(1);
  host.endLevel();
  host.clearLevel();
  host.brushModels["*ladder"] = {Vector(64, -32, 0), Vector(80, 32, 512)};
  host.startLevel("ladder", {{{{"classname", "worldspawn"}}},
                             {{{"classname", "info_player_start"}, {"origin", "0 0 37"}}},
                             {{{"classname", "func_ladder"}, {"model", "*ladder"}}}});
  std::vector<vt::host::ScriptStep> steps = {
      {1, {"connect", "ann"}}, {2, {"look", "-60", "0"}}, {3, {"walk", "200", "10"}}};
  std::FILE *quiet = std::tmpfile();
  vt::host::ScriptedRun run(host, messages, quiet);
  std::string error;
  ASSERT_TRUE(run.run(steps, &error)) << error;
  std::fclose(quiet);
  EXPECT_GT(host.edict(1)->v.origin.z, 200) << "the player stayed at the ladder's foot";
}

// A player walking into a crate shoves it: its touch feels him moving as he
// was when he met it, not as the crate stopped him.
TEST_F(StockLevelTest, ScriptedWalkShovesACrate) {
  host.brushModels["*crate"] = {Vector(64, -32, 0), Vector(128, 32, 64)};
  host.startLevel("crate", {{{{"classname", "worldspawn"}}},
                            {{{"classname", "info_player_start"}, {"origin", "0 0 37"}}},
                            {{{"classname", "func_pushable"}, {"model", "*crate"}}}});
  std::vector<vt::host::ScriptStep> steps = {
      {1, {"connect", "ann"}}, {2, {"look", "0", "0"}}, {3, {"walk", "200", "10"}}};
  std::FILE *quiet = std::tmpfile();
  vt::host::ScriptedRun run(host, messages, quiet);
  std::string error;
  ASSERT_TRUE(run.run(steps, &error)) << error;
  std::fclose(quiet);
  edict_t *crate = nullptr;
  for (int i = 1; i < host.globals().max_entities && !crate; ++i)
    if (host.edict(i)->private_data && std::string(host.string(host.edict(i)->v.classname)) == "func_pushable")
      crate = host.edict(i);
  ASSERT_NE(crate, nullptr);
  EXPECT_GT(crate->v.origin.x, 16) << "the crate stayed where it stood";
  EXPECT_GT(host.edict(1)->v.origin.x, 32);
}

// A creature's model comes from the game folder's text form: the soldier of
// the sample game folder gets its eyes and its sequences, and thinks without
// the engine's complaints of a creature with no model.
TEST_F(StockLevelTest, ACreatureTakesItsModelFromTheGameFoldersText) {
  if (host.clientConnected(1)) host.disconnectClient(1);
  host.endLevel();
  host.clearLevel();
  std::ifstream in(std::string(VT_SOURCE_DIR) + "/host/game/models/hgrunt.mdl.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  host.files.addFile("models/hgrunt.mdl.txt", text);
  host.clearAlerts();
  host.startLevel("soldier", {{{{"classname", "worldspawn"}}},
                              {{{"classname", "monster_human_grunt"}, {"origin", "0 0 1"}}}});
  edict_t *soldier = nullptr;
  for (int i = 1; i < host.globals().max_entities && !soldier; ++i)
    if (host.edict(i)->private_data && std::string(host.string(host.edict(i)->v.classname)) == "monster_human_grunt")
      soldier = host.edict(i);
  ASSERT_NE(soldier, nullptr);
  Frames(20);
  EXPECT_EQ(soldier->v.view_ofs, Vector(0, 0, 64));
  EXPECT_NE(host.studioModel("models/hgrunt.mdl"), nullptr);
  for (const vt::host::Alert &alert : host.alerts()) {
    EXPECT_EQ(alert.text.find("pstudiohdr"), std::string::npos) << alert.text;
    EXPECT_EQ(alert.text.find("Gibbed"), std::string::npos) << alert.text;
  }
}

// A level with nodes, started as the host starts its map file: the first
// start builds the node graph and writes it into the game folder, the next
// reads it from there, and a map file newer than the graph builds it again.
TEST_F(StockLevelTest, NodeGraphIsBuiltOnTheFirstStartAndReadFromItsFileOnTheNext) {
  vt::host::ScratchFolder sources;
  const std::string mapFile = sources.path() + "/nodes.map";
  std::vector<vt::host::MapEntity> entities;
  ASSERT_TRUE(LinkedLevel(mapFile, "nodes",
                          "{ \"classname\" \"worldspawn\" }\n"
                          "{ \"classname\" \"info_node\" \"origin\" \"0 0 16\" }\n"
                          "{ \"classname\" \"info_node\" \"origin\" \"300 0 16\" }\n"
                          "{ \"classname\" \"info_node\" \"origin\" \"0 300 16\" }\n",
                          &entities));
  const std::string graph = folder_.path() + "/maps/graphs/nodes.nod";
  // Each start as the engine restarts a level: the old one ends and goes;
  // the build waits two seconds after the level starts.
  if (host.clientConnected(1)) host.disconnectClient(1);
  const auto start = [&] {
    const size_t seen = host.alerts().size();
    host.endLevel();
    host.clearLevel();
    host.startLevel("nodes", entities);
    Frames(30);
    return AlertsSince(seen);
  };

  std::string alerts = start();
  EXPECT_NE(alerts.find("3 Nodes, 6 Connections"), std::string::npos) << alerts;
  EXPECT_NE(alerts.find("Created: " + graph), std::string::npos) << alerts;
  EXPECT_EQ(alerts.find("Graph Loaded"), std::string::npos) << alerts;
  ASSERT_TRUE(std::filesystem::exists(graph));
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "/maps/graphs/nodes.nrp"));
  const auto written = std::filesystem::last_write_time(graph);

  alerts = start();
  EXPECT_NE(alerts.find("\n*Graph Loaded!\n"), std::string::npos) << alerts;
  EXPECT_EQ(alerts.find("Created: "), std::string::npos) << alerts;
  EXPECT_EQ(std::filesystem::last_write_time(graph), written);

  std::filesystem::last_write_time(mapFile, written + std::chrono::seconds(10));
  alerts = start();
  EXPECT_NE(alerts.find(".NOD File will be updated"), std::string::npos) << alerts;
  EXPECT_NE(alerts.find("Created: " + graph), std::string::npos) << alerts;
  EXPECT_EQ(alerts.find("Graph Loaded"), std::string::npos) << alerts;
}

// Two rooms joined by a closed door: the graph builder walks the world alone,
// so the door is the link's, not a wall; a loaded save binds that link to the
// door again once the door stands restored.
TEST_F(StockLevelTest, ALinkThroughAClosedDoorIsBuiltAndBoundAfterALoad) {
  vt::host::ScratchFolder sources;
  std::vector<vt::host::MapEntity> entities;
  ASSERT_TRUE(LinkedLevel(sources.path() + "/doorway.map", "doorway",
                          "{ \"classname\" \"worldspawn\" }\n"
                          "{ \"classname\" \"info_player_start\" \"origin\" \"-600 -600 37\" }\n"
                          "{ \"classname\" \"info_node\" \"origin\" \"200 0 16\" }\n"
                          "{ \"classname\" \"info_node\" \"origin\" \"600 0 16\" }\n"
                          "{ \"classname\" \"func_door\" \"model\" \"*1\" \"targetname\" \"gate\" }\n",
                          &entities));
  std::string error;
  host.worldBoxes.push_back({Vector(392, -kHalf, 0), Vector(408, -64, 1024)});
  host.worldBoxes.push_back({Vector(392, 64, 0), Vector(408, kHalf, 1024)});
  host.brushModels["*1"] = {Vector(392, -64, 0), Vector(408, 64, 128)};
  if (host.clientConnected(1)) host.disconnectClient(1);
  host.endLevel();
  host.clearLevel();
  size_t seen = host.alerts().size();
  host.startLevel("doorway", entities);
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  Frames(30);
  std::string alerts = AlertsSince(seen);
  EXPECT_NE(alerts.find("2 Nodes, 2 Connections"), std::string::npos) << alerts;

  vt::host::SavedGame saved;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  seen = host.alerts().size();
  vt::host::RestoreReport restored;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &restored, &error)) << error;
  alerts = AlertsSince(seen);
  EXPECT_NE(alerts.find("\n*Graph Loaded!\n"), std::string::npos) << alerts;
  EXPECT_NE(alerts.find("**Graph Pointers Set!\n"), std::string::npos) << alerts;
  EXPECT_EQ(alerts.find("**Could not find model"), std::string::npos) << alerts;
}

// A level of one small variant's library.
class VariantLevelTest : public LevelFixture<::testing::Test> {
 protected:
  explicit VariantLevelTest(const Library &library) : LevelFixture(library) {}
  // The first player's edict once he joined the level `map`.
  edict_t *JoinedPlayer(const std::vector<vt::host::MapEntity> &map) {
    host.startLevel("joined", map);
    std::string reject;
    if (!host.connectClient(1, "ann", &reject)) {
      ADD_FAILURE() << reject;
      return nullptr;
    }
    Frames(2);
    return host.edict(1);
  }
};

class StockVariantTest : public VariantLevelTest {
 protected:
  StockVariantTest() : VariantLevelTest(kStockLibrary) {}
};

const std::vector<vt::host::MapEntity> kStartOnly = {{{{"classname", "worldspawn"}}},
                                                     {{{"classname", "info_player_start"}, {"origin", "0 0 37"}}}};
constexpr int kSuitBit = 1 << 31;

// The stock single player finds his suit in the level.
TEST_F(StockVariantTest, ASinglePlayerSpawnsWithoutTheSuit) {
  edict_t *player = JoinedPlayer(kStartOnly);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->v.weapons & kSuitBit, 0);
}

// The speed at which a momentary wheel let go of turns back, for its
// "returnspeed" key: Atonwick caps it at 45.
float ReturnSpeed(vt::host::Host &host, const char *returnSpeed) {
  host.brushModels["*wheel"] = {Vector(-8, -8, 0), Vector(8, 8, 16)};
  host.startLevel("wheel", {{{{"classname", "worldspawn"}}},
                            {{{"classname", "momentary_rot_button"},
                              {"model", "*wheel"},
                              {"spawnflags", "16"},
                              {"distance", "90"},
                              {"speed", "50"},
                              {"returnspeed", returnSpeed}}}});
  edict_t *wheel = FirstOfClass(host, "momentary_rot_button");
  if (!wheel) return -1;
  // Turned for a step, then let go: it stops, and at its next think returns.
  host.game().DispatchUse(wheel, host.edict(0));
  for (int i = 0; i < 5 && wheel->v.avelocity.y >= 0; ++i) host.runFrame(0.1f);
  return -wheel->v.avelocity.y;
}

TEST_F(StockVariantTest, AMomentaryWheelReturnsAtItsOwnSpeed) { EXPECT_FLOAT_EQ(ReturnSpeed(host, "100"), 100); }

#ifdef VT_LIBRARY_DS_AMD64
class DosselLevelTest : public VariantLevelTest {
 protected:
  DosselLevelTest() : VariantLevelTest(kDossel) {}
};

// Dossel's single player wears the suit from his spawn on.
TEST_F(DosselLevelTest, ASinglePlayerSpawnsInTheSuit) {
  edict_t *player = JoinedPlayer(kStartOnly);
  ASSERT_NE(player, nullptr);
  EXPECT_NE(player->v.weapons & kSuitBit, 0);
}

class AtonwickLevelTest : public VariantLevelTest {
 protected:
  AtonwickLevelTest() : VariantLevelTest(kAtonwick) {}
};

// Roy's health variables sit between the Nihilanth's zap and the scientist's
// health, both where they are registered and where the skill data is read.
TEST_F(AtonwickLevelTest, ReadsRoysHealthInItsPlaceAmongTheSkillValues) {
  const std::vector<std::string> &order = console.registrationOrder();
  const auto zap = std::find(order.begin(), order.end(), "sk_nihilanth_zap3");
  ASSERT_LE(zap + 5, order.end());
  EXPECT_EQ(std::vector<std::string>(zap + 1, zap + 5),
            (std::vector<std::string>{"sk_roy_health1", "sk_roy_health2", "sk_roy_health3", "sk_scientist_health1"}));

  // Three zeros at skill 2: the skill refresh names them in the record's order.
  const std::vector<std::string> zeroed = {"sk_nihilanth_zap2", "sk_roy_health2", "sk_scientist_health2"};
  std::vector<std::string> kept;
  for (const std::string &name : zeroed) kept.push_back(console.find(name)->string);
  const std::string skill = console.find("skill")->string;
  console.set("skill", "2");
  for (const std::string &name : zeroed) console.set(name, "0");
  size_t seen = host.alerts().size();
  host.startLevel("roy", {{{{"classname", "worldspawn"}}}});
  const std::string alerts = AlertsSince(seen);
  size_t at = 0;
  for (const std::string &name : zeroed) {
    at = alerts.find("Got a zero for " + name, at);
    EXPECT_NE(at, std::string::npos) << name << " in " << alerts;
  }

  console.set("sk_roy_health2", "75");
  host.endLevel();
  host.clearLevel();
  host.startLevel("roy", {{{{"classname", "worldspawn"}}}, {{{"classname", "monster_roy"}, {"origin", "0 0 1"}}}});
  edict_t *roy = FirstOfClass(host, "monster_roy");
  ASSERT_NE(roy, nullptr);
  EXPECT_EQ(roy->v.health, 75);
  console.set("skill", skill);
  for (size_t i = 0; i < zeroed.size(); ++i) console.set(zeroed[i], kept[i]);
}

TEST_F(AtonwickLevelTest, AMomentaryWheelReturnsAt45AtMost) {
  EXPECT_FLOAT_EQ(ReturnSpeed(host, "100"), 45);
  host.endLevel();
  host.clearLevel();
  EXPECT_FLOAT_EQ(ReturnSpeed(host, "10"), 10);
}

class TidewaneLevelTest : public VariantLevelTest {
 protected:
  TidewaneLevelTest() : VariantLevelTest(kTidewane) {}

  // The player of a level with the given entities besides his start.
  edict_t *PlayerAmong(std::vector<vt::host::MapEntity> entities) {
    entities.insert(entities.begin(), kStartOnly.begin(), kStartOnly.end());
    return JoinedPlayer(entities);
  }
  void Touch(edict_t *item, edict_t *player) { host.game().DispatchTouch(item, player); }
};

// A vest gives 60 and a helmet 40, up to 100; a full or suitless player
// leaves them lying; the pick-up names the item.
TEST_F(TidewaneLevelTest, ArmourPickUpsGiveTheirArmourUpTo100) {
  struct Case {
    const char *item;
    bool suit;
    float before, after;
    bool taken;
  };
  const Case cases[] = {{"item_armorvest", true, 95, 100, true}, {"item_armorvest", true, 0, 60, true},
                        {"item_helmet", true, 0, 40, true},      {"item_helmet", true, 100, 100, false},
                        {"item_armorvest", false, 0, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.item) + " at " + std::to_string(c.before));
    edict_t *player = PlayerAmong({{{{"classname", c.item}, {"origin", "300 300 1"}}}});
    ASSERT_NE(player, nullptr);
    if (c.suit) player->v.weapons |= kSuitBit;
    player->v.armorvalue = c.before;
    messages.clear();
    edict_t *item = FirstOfClass(host, c.item);
    ASSERT_NE(item, nullptr);
    Touch(item, player);
    EXPECT_EQ(player->v.armorvalue, c.after);
    const std::vector<vt::host::DecodedMessage> pickups = messages.decodedNamed("ItemPickup");
    ASSERT_EQ(pickups.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(pickups[0].fields.at(0).text, c.item);
    }
    host.runFrame(0.1f);  // a taken item goes at the frame's end
    EXPECT_EQ(FirstOfClass(host, c.item) != nullptr, !c.taken);
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
  }
}

// The give-everything cheat hands out the vest and the helmet for the battery.
TEST_F(TidewaneLevelTest, TheCheatGivesVestAndHelmet) {
  const std::string cheats = console.find("sv_cheats")->string;
  console.set("sv_cheats", "1");
  edict_t *player = PlayerAmong({});
  ASSERT_NE(player, nullptr);
  usercmd_s cmd{};
  cmd.msec = 100;
  cmd.impulse = 101;
  host.runCommand(1, cmd);
  Frames(2);
  EXPECT_EQ(player->v.armorvalue, 100);
  console.set("sv_cheats", cheats);
}

// Used by a relay or a button's chain, the trigger freezes the player in the
// first client slot; the next use lets him go.
TEST_F(TidewaneLevelTest, TheFreezeTriggerTogglesThePlayer) {
  edict_t *player = PlayerAmong({{{{"classname", "trigger_playerfreeze"}, {"targetname", "freeze"}}},
                                 {{{"classname", "trigger_relay"}, {"targetname", "go"}, {"target", "freeze"}}}});
  ASSERT_NE(player, nullptr);
  edict_t *relay = FirstOfClass(host, "trigger_relay");
  ASSERT_NE(relay, nullptr);
  constexpr int kFrozen = 0x1000;
  host.game().DispatchUse(relay, host.edict(0));
  EXPECT_NE(player->v.flags & kFrozen, 0);
  host.game().DispatchUse(relay, host.edict(0));
  EXPECT_EQ(player->v.flags & kFrozen, 0);
}

// A ball's shock kills a soldier beside it: at once without a delay; after
// the delay only with spawn flag 2; and a ball with spawn flag 1 is gone
// with its sprite and lightning once its flare has played.
TEST_F(TidewaneLevelTest, TheWarpBallShocksAtOnceOrAfterItsDelay) {
  host.spriteFrames["sprites/XFlare1.spr"] = 20;
  struct Case {
    const char *delay, *flags;
    int deadAtUse, deadLater;  // 1 dead, 0 alive
  };
  const Case cases[] = {{"0", "0", 1, 1}, {"0.5", "2", 0, 1}, {"0.5", "0", 0, 0}, {"0", "1", 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("delay ") + c.delay + ", flags " + c.flags);
    host.startLevel("warp", {{{{"classname", "worldspawn"}}},
                             {{{"classname", "env_warpball"},
                               {"targetname", "ball"},
                               {"origin", "0 0 40"},
                               {"damage_delay", c.delay},
                               {"spawnflags", c.flags}}},
                             {{{"classname", "monster_headcrab"}, {"origin", "16 0 1"}}}});
    edict_t *ball = FirstOfClass(host, "env_warpball");
    edict_t *crab = FirstOfClass(host, "monster_headcrab");
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(crab, nullptr);
    host.game().DispatchUse(ball, host.edict(0));
    EXPECT_EQ(crab->v.health <= 0, c.deadAtUse == 1);
    Frames(10);
    EXPECT_EQ(crab->v.health <= 0, c.deadLater == 1);
    Frames(20);
    const bool once = std::string(c.flags) == "1";
    EXPECT_EQ(FirstOfClass(host, "env_warpball") == nullptr, once);
    EXPECT_EQ(FirstOfClass(host, "env_sprite") == nullptr, once);
    EXPECT_EQ(FirstOfClass(host, "env_beam") == nullptr, once);
    host.endLevel();
    host.clearLevel();
  }
}

// A dead Roy lies in his pose; a pose outside his table is reported.
TEST_F(AtonwickLevelTest, ADeadRoyLiesInHisPose) {
  vt::host::StudioModelDesc model;
  model.name = "roy.mdl";
  for (const char *label : {"idle", "lying_on_back", "lying_on_side", "lying_on_stomach"}) {
    vt::host::StudioSequence sequence;
    sequence.label = label;
    model.sequences.push_back(sequence);
  }
  host.addStudioModel("models/roy.mdl", model);
  for (const char *pose : {"1", "3", "-1"}) {
    const size_t seen = host.alerts().size();
    host.startLevel("corpse", {{{{"classname", "worldspawn"}}},
                               {{{"classname", "monster_roy_dead"}, {"origin", "0 0 1"}, {"pose", pose}}}});
    const bool bad = std::string(pose) != "1";
    EXPECT_EQ(AlertsSince(seen).find("Dead roy with bad pose") != std::string::npos, bad) << pose;
    edict_t *corpse = FirstOfClass(host, "monster_roy_dead");
    ASSERT_NE(corpse, nullptr);
    if (!bad) {
      EXPECT_EQ(corpse->v.sequence, 2) << "lying on his side";
    }
    host.endLevel();
    host.clearLevel();
  }
}

// Roy's gun answers the guard's events: 2 draws it and 4 holsters it, and
// only 3 fires it.
TEST_F(AtonwickLevelTest, RoyFiresOnlyOnAnimationEvent3) {
  struct Case {
    int event;
    bool fires;
    int body;  // 1 drawn, 0 holstered
  };
  for (const Case &c : {Case{2, false, 1}, Case{3, true, 0}, Case{4, false, 0}}) {
    SCOPED_TRACE(c.event);
    vt::host::StudioModelDesc model;
    model.name = "roy.mdl";
    vt::host::StudioSequence idle;
    idle.label = "idle";
    idle.activity = 1;  // idling
    idle.weight = 1;
    idle.frames = 10;
    idle.loops = true;
    idle.events.push_back({2, c.event, ""});
    model.sequences.push_back(idle);
    host.addStudioModel("models/roy.mdl", model);
    host.startLevel("roy", {{{{"classname", "worldspawn"}}}, {{{"classname", "monster_roy"}, {"origin", "0 0 1"}}}});
    edict_t *roy = FirstOfClass(host, "monster_roy");
    ASSERT_NE(roy, nullptr);
    if (c.event == 4) roy->v.body = 1;  // drawn, to be put away
    messages.clear();
    for (int i = 0; i < 40; ++i) host.runFrame(0.1f);
    int shots = 0;
    for (const auto &sound : messages.sounds) shots += sound.sample == "roy/ro_attack2.wav";
    EXPECT_EQ(shots > 0, c.fires);
    EXPECT_EQ(roy->v.body, c.body);
    host.endLevel();
    host.clearLevel();
  }
}

// A ball saved while playing and loaded into another level's clock finds its
// last step far behind: the step it takes is at most a second's, not the
// whole gap, so the flare plays on instead of ending at once.
TEST_F(TidewaneLevelTest, AWarpBallInAnotherClockPlaysOn) {
  host.spriteFrames["sprites/XFlare1.spr"] = 20;
  host.startLevel("warp", {{{{"classname", "worldspawn"}}}, {{{"classname", "env_warpball"}, {"origin", "0 0 40"}}}});
  edict_t *ball = FirstOfClass(host, "env_warpball");
  ASSERT_NE(ball, nullptr);
  host.game().DispatchUse(ball, host.edict(0));
  host.runFrame(0.1f);
  host.globals().time += 500;
  host.runFrame(0.1f);
  EXPECT_NE(ball->v.modelindex, 0) << "the flare ended at the clock's jump";
  EXPECT_LE(ball->v.frame, 12);
}

// The Dodevovuv is a scientist with twice his health and a voice of his own.
TEST_F(TidewaneLevelTest, TheDodevovuvHasTwiceTheScientistsHealthAndHisOwnVoice) {
  host.startLevel("staff", {{{{"classname", "worldspawn"}}},
                            {{{"classname", "monster_scientist"}, {"origin", "0 0 1"}}},
                            {{{"classname", "monster_dodevovuv"}, {"origin", "200 0 1"}}}});
  edict_t *scientist = FirstOfClass(host, "monster_scientist");
  edict_t *dodevovuv = FirstOfClass(host, "monster_dodevovuv");
  ASSERT_NE(scientist, nullptr);
  ASSERT_NE(dodevovuv, nullptr);
  EXPECT_GT(scientist->v.health, 0);
  EXPECT_EQ(dodevovuv->v.health, 2 * scientist->v.health);
  EXPECT_TRUE(host.isPrecachedSound("dodevovuv/ro_pain8.wav"));
  EXPECT_TRUE(host.isPrecachedSound("scientist/sci_pain5.wav"));
}

#endif  // VT_LIBRARY_DS_AMD64

}  // namespace

namespace {

const char kFirstMap[] = R"({
"classname" "worldspawn"
}
{
"classname" "info_player_start"
"origin" "0 0 36"
}
{
"classname" "info_landmark"
"targetname" "hall"
"origin" "100 0 0"
}
{
"classname" "trigger_changelevel"
"map" "second"
"landmark" "hall"
"model" "*1"
}
{
"classname" "trigger_transition"
"targetname" "hall"
"model" "*2"
}
{
"classname" "monster_scientist"
"targetname" "near"
"origin" "150 60 0"
}
{
"classname" "monster_scientist"
"targetname" "far"
"origin" "600 0 0"
})";
// The player starts in the change volume; the transition volume holds the
// near scientist, not the far one.
const char kFirstWorld[] = "box -1000 -1000 -64 1000 1000 0\nmodel *1 -32 -32 0 32 32 72\nmodel *2 -200 -200 0 300 200 200\n";
const char kSecondMap[] = R"({
"classname" "worldspawn"
}
{
"classname" "info_landmark"
"targetname" "hall"
"origin" "-400 50 10"
}
{
"classname" "trigger_endsection"
"section" "demo"
"model" "*1"
})";
// The floor lies 10 units higher, as the landmark does; the end of the
// section is a strip west of where the player arrives.
const char kSecondWorld[] = "box -2000 -1000 -54 1000 1000 10\nmodel *1 -600 -200 10 -560 200 200\n";
const char kLevelChangeScript[] = "connect ann\nwait 1\nlook 0 180\nwalk 300 30\nwait 50\n";

edict_t *NamedIn(vt::host::Host &host, const char *name) {
  for (int i = 1; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e->free && e->v.targetname && std::string(host.string(e->v.targetname)) == name) return e;
  }
  return nullptr;
}

}  // namespace

namespace {

// The two levels written side by side into the test's folder, the first one
// started, and a scripted run of the first level telling into a text.
class LevelChangeRunTest : public StockLevelTest {
 protected:
  void SetUp() override {
    StockLevelTest::SetUp();
    std::filesystem::create_directories(dir_);
    Write("first.map", kFirstMap);
    Write("first.world", kFirstWorld);
    Write("second.map", kSecondMap);
    Write("second.world", kSecondWorld);
    host.worldBoxes.clear();
    std::string error;
    ASSERT_TRUE(vt::host::LoadWorldFile(dir_ + "/first.world", host, &error)) << error;
    std::vector<vt::host::MapEntity> first;
    ASSERT_TRUE(vt::host::LoadMapFile(dir_ + "/first.map", &first, &error)) << error;
    host.startLevel("first", first);
  }

  void Write(const char *name, const char *text) { std::ofstream(dir_ + "/" + name) << text; }

  // Plays the script; false with *error as the run answers. The run's text
  // (its summary last) into told_.
  bool Play(vt::host::ScriptedRun &run, const char *script, std::string *error) {
    Write("run.script", script);
    std::vector<vt::host::ScriptStep> steps;
    if (!vt::host::LoadScript(dir_ + "/run.script", &steps, error)) return false;
    run.setMapPath(dir_ + "/first.map");
    return run.run(steps, error);
  }
  std::string Told() {
    std::fflush(out_);
    return std::string(text_, size_);
  }
  void TearDown() override {
    std::fclose(out_);
    std::free(text_);
    StockLevelTest::TearDown();
  }

  const std::string dir_ = folder_.path() + "/maps";
  char *text_ = nullptr;
  size_t size_ = 0;
  FILE *out_ = open_memstream(&text_, &size_);
};

}  // namespace

// The scripted run carries out the change between frames with the maps it
// finds beside the first: the player arrives where it stood relative to the
// landmark, only the scientist in the transition volume comes along, and the
// script goes on in the new level until the player walks into the end of the
// section, where the run stops.
TEST_F(LevelChangeRunTest, ScriptedRunChangesLevelAndStopsWhereTheSectionEnds) {
  ASSERT_NE(NamedIn(host, "near"), nullptr);
  const Vector nearAt = NamedIn(host, "near")->v.origin;
  vt::host::ScriptedRun run(host, messages, out_);
  std::string error;
  const bool played = Play(run, kLevelChangeScript, &error);
  const Vector arrivedAt = host.edict(1)->v.origin;
  run.summary();
  const std::string told = Told();
  ASSERT_TRUE(played) << error << "\n" << told;

  EXPECT_NE(told.find("changed level to second"), std::string::npos) << told;
  EXPECT_STREQ(host.string(host.globals().map_name), "second");
  EXPECT_EQ(host.worldBoxes.size(), 1u);
  const Vector shift = Vector(-400, 50, 10) - Vector(100, 0, 0);
  ASSERT_NE(NamedIn(host, "near"), nullptr);
  EXPECT_EQ(NamedIn(host, "near")->v.origin.x, nearAt.x + shift.x);
  EXPECT_EQ(NamedIn(host, "near")->v.origin.y, nearAt.y + shift.y);
  EXPECT_EQ(NamedIn(host, "far"), nullptr);

  // The player walked west from (0 0 36) + shift into the strip; the walk
  // stopped there and the wait after it never ran.
  EXPECT_NE(told.find("section ended: demo"), std::string::npos) << told;
  EXPECT_NE(told.find("during script line 4; 1 later steps not run"), std::string::npos) << told;
  EXPECT_LT(run.frames(), 31);
  EXPECT_LE(arrivedAt.x, -560 + 16);
  EXPECT_GT(arrivedAt.x, -600 - 16);
  EXPECT_NEAR(arrivedAt.y, shift.y, 0.1);
  EXPECT_NEAR(arrivedAt.z, 36 + shift.z, 0.1);
}

// A game saved before the change and loaded after it is the first level
// again, its world included: the player stands on the first level's floor,
// not in the second level's, and the level's own entities are back.
TEST_F(LevelChangeRunTest, ASaveFromBeforeTheChangeLoadsWithItsOwnWorld) {
  vt::host::ScriptedRun run(host, messages, out_);
  std::string error;
  ASSERT_TRUE(Play(run, "connect ann\nsave before\nwait 1\nload before\n", &error)) << error << "\n" << Told();
  const std::string told = Told();
  EXPECT_LT(told.find("changed level to second"), told.find("loaded before")) << told;
  EXPECT_STREQ(host.string(host.globals().map_name), "first");
  ASSERT_EQ(host.worldBoxes.size(), 1u);
  EXPECT_EQ(host.worldBoxes[0].maxs.z, 0);
  ASSERT_EQ(host.brushModels.count("*2"), 1u);
  EXPECT_EQ(host.brushModels["*2"].maxs, Vector(300, 200, 200));
  EXPECT_NE(NamedIn(host, "far"), nullptr);
}

namespace {

// A small room: the suit at the player's start, a clip of ammunition ahead
// of him.
const char kRoomMap[] = R"({ "classname" "worldspawn" }
{ "classname" "info_player_start" "origin" "0 0 37" }
{ "classname" "item_suit" "origin" "0 0 1" }
{ "classname" "ammo_9mmclip" "origin" "160 0 1" })";

// A player's script played step by step by one scripted run in the room,
// with the console the game's server commands queue on.
class ScriptedPlayTest : public StockLevelTest {
 protected:
  void SetUp() override {
    StockLevelTest::SetUp();
    Begin();
  }
  void TearDown() override {
    End();
    StockLevelTest::TearDown();
  }

  // The room started afresh, and a run that has told nothing yet.
  void Begin() {
    if (host.clientConnected(1)) host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
    const std::string map = folder_.path() + "/room.map";
    std::ofstream(map) << kRoomMap;
    std::vector<vt::host::MapEntity> room;
    std::string error;
    ASSERT_TRUE(vt::host::LoadMapFile(map, &room, &error)) << error;
    host.startLevel("room", room);
    out_ = open_memstream(&text_, &size_);
    run_ = std::make_unique<vt::host::ScriptedRun>(host, messages, out_);
    run_->setMapPath(map);
    run_->attachConsole(console);
  }
  void End() {
    run_.reset();
    if (out_) std::fclose(out_);
    std::free(text_);
    out_ = nullptr;
    text_ = nullptr;
    size_ = 0;
  }

  // Runs the script's lines and answers everything the run told so far.
  std::string Play(const std::string &script) {
    const std::string path = folder_.path() + "/player.script";
    std::ofstream(path) << script;
    std::vector<vt::host::ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(vt::host::LoadScript(path, &steps, &error)) << error;
    EXPECT_TRUE(run_->run(steps, &error)) << error;
    std::fflush(out_);
    return std::string(text_, size_);
  }

  edict_t *Player() { return host.edict(1); }
  bool OnGround() { return (Player()->v.flags & 512) != 0; }
  int Count(const char *classname) {
    int count = 0;
    for (int i = 1; i < host.globals().max_entities; ++i) {
      edict_t *e = host.edict(i);
      count += !e->free && e->private_data && std::string(host.string(e->v.classname)) == classname;
    }
    return count;
  }
  static bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

  char *text_ = nullptr;
  size_t size_ = 0;
  FILE *out_ = nullptr;
  std::unique_ptr<vt::host::ScriptedRun> run_;
};

}  // namespace

TEST_F(ScriptedPlayTest, ImpulsesButtonsAndSideMovesReachThePlayer) {
  Play("connect ann\nwait 2\nimpulse 100\n");
  EXPECT_NE(Player()->v.effects & 8, 0) << "impulse 100 turns the suit's flashlight on";

  ASSERT_TRUE(OnGround());
  const float standing = Player()->v.origin.z;
  Play("hold jump 2\n");
  EXPECT_FALSE(OnGround());
  EXPECT_GT(Player()->v.origin.z, standing);
  Play("wait 10\nhold duck+use+attack2+reload 6\n");
  EXPECT_EQ(Player()->v.button, 4 | 32 | 0x800 | 0x2000);
  EXPECT_NE(Player()->v.flags & 0x4000, 0) << "ducked";

  const Vector before = Player()->v.origin;
  Play("look 0 90\nstrafe 200 5\n");  // looking along +y, his right is +x
  EXPECT_GT(Player()->v.origin.x, before.x + 40);
  EXPECT_NEAR(Player()->v.origin.y, before.y, 1);
}

// A save keeps the level as it stood: after the player walked on, picked up
// the clip and died, the load brings back his health and place and the clip,
// and his commands move him again.
TEST_F(ScriptedPlayTest, LoadingASaveBringsBackThePlayerAndTheLevel) {
  EXPECT_TRUE(Contains(Play("save empty\nconnect ann\nwait 2\nsave start\n"), "saved start\n"));
  const Vector saved = Player()->v.origin;
  Play("walk 200 10\ncmd kill\nwait 3\n");
  ASSERT_EQ(Count("ammo_9mmclip"), 0) << "picked up";
  ASSERT_LE(Player()->v.health, 0);

  EXPECT_TRUE(Contains(Play("load start\n"), "loaded start\n"));
  EXPECT_EQ(Player()->v.health, 100);
  EXPECT_EQ(Player()->v.deadflag, 0);
  EXPECT_EQ(Player()->v.origin, saved);
  EXPECT_EQ(Count("ammo_9mmclip"), 1);
  EXPECT_EQ(Count("player"), 1);
  Play("walk 200 3\n");
  EXPECT_GT(Player()->v.origin.x, saved.x + 20);

  // A save from before he connected holds no player: he enters that level anew.
  Play("load empty\nwait 2\n");
  EXPECT_EQ(Count("player"), 1);
  EXPECT_EQ(Player()->v.health, 100);
  EXPECT_NEAR(Player()->v.origin.x, 0, 1);

  std::vector<vt::host::ScriptStep> steps = {{1, {"load", "nowhere"}}};
  std::string error;
  EXPECT_FALSE(run_->run(steps, &error));
  EXPECT_TRUE(Contains(error, "no save named \"nowhere\"")) << error;
}

// The game asks for "reload" when the dead player presses a button in single
// play: the run loads its last save, or starts the level over from its map
// without one.
TEST_F(ScriptedPlayTest, ReloadAfterDeathLoadsTheLastSaveOrStartsTheLevelOver) {
  const struct {
    const char *save;
    const char *told;
  } cases[] = {
      {"walk 200 2\nsave here\nsave there\n", "reloaded there\n"},
      {"", "restarted room\nann spawned at (0 0 38)\n"},
  };
  for (const auto &c : cases) {
    if (&c != cases) {
      End();
      Begin();
    }
    const std::string before = Play(std::string("connect ann\nwait 2\n") + c.save);
    const Vector at = *c.save ? Player()->v.origin : Vector(0, 0, 38);
    // The dying lasts 4 s; a button pressed after it asks for the reload.
    const std::string after = Play("walk 200 10\ncmd kill\nwait 45\nhold attack 1\n");
    EXPECT_TRUE(Contains(after.substr(before.size()), c.told)) << after;
    EXPECT_EQ(Player()->v.health, 100);
    EXPECT_EQ(Player()->v.origin, at);
    EXPECT_EQ(Count("ammo_9mmclip"), 1);
  }
}

// The body follows the view: it turns with the yaw and leans a third of the
// pitch the other way. A load turns the view back to where it looked when the
// game was saved, and the player walks on that way.
TEST_F(ScriptedPlayTest, TheBodyFollowsTheViewAndALoadTurnsItBack) {
  Play("connect ann\nlook 30 90\nwait 1\n");
  EXPECT_EQ(Player()->v.v_angle, Vector(30, 90, 0));
  EXPECT_EQ(Player()->v.angles.x, -10);
  EXPECT_EQ(Player()->v.angles.y, 90);
  Play("look -45 180\nwait 1\n");
  EXPECT_EQ(Player()->v.angles.x, 15);
  EXPECT_EQ(Player()->v.angles.y, 180);

  Play("look 0 90\nwait 1\nsave north\nlook 0 0\nwait 1\nload north\n");
  const Vector at = Player()->v.origin;
  Play("walk 200 3\n");
  EXPECT_GT(Player()->v.origin.y, at.y + 20);
  EXPECT_NEAR(Player()->v.origin.x, at.x, 1);
}

// A door that stays open for good keeps doing so through a save: the save
// moves its think of -1 onto the save time, which its clock has passed.
TEST_F(StockLevelTest, ADoorOpenForGoodStaysOpenThroughASave) {
  if (host.clientConnected(1)) host.disconnectClient(1);
  host.endLevel();
  host.clearLevel();
  host.brushModels["*door"] = {Vector(64, -32, 0), Vector(80, 32, 64)};
  host.startLevel("door", {{{{"classname", "worldspawn"}}},
                           {{{"classname", "func_door"}, {"model", "*door"}, {"targetname", "gate"},
                             {"angles", "0 -1 0"}, {"speed", "200"}, {"wait", "-1"}}},
                           {{{"classname", "trigger_auto"}, {"target", "gate"}}}});
  edict_t *door = NamedIn(host, "gate");
  ASSERT_NE(door, nullptr);
  Frames(30);
  const float open = door->v.origin.z;
  ASSERT_GT(open, 50) << "the door never opened";
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  Frames(30);
  EXPECT_EQ(door->v.origin.z, open);
}

// A creature blown apart by something that thinks before it in the frame is
// gibbed and freed in that same frame: the run still tells it was killed,
// naming it by its class, its index and its squad. One the map removes
// while alive, with half a point of health left, was not killed.
TEST_F(StockLevelTest, ACreatureGibbedInTheFrameItDiesIsToldKilled) {
  if (host.clientConnected(1)) host.disconnectClient(1);
  host.endLevel();
  host.clearLevel();
  std::ifstream in(std::string(VT_SOURCE_DIR) + "/host/game/models/headcrab.mdl.txt");
  host.files.addFile("models/headcrab.mdl.txt",
                     std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  host.startLevel("blast", {{{{"classname", "worldspawn"}}},
                            {{{"classname", "multi_manager"}, {"targetname", "later"}, {"blast", "1"}, {"gone", "1"}}},
                            {{{"classname", "trigger_auto"}, {"target", "later"}}},
                            {{{"classname", "env_explosion"}, {"targetname", "blast"}, {"origin", "0 0 16"},
                              {"iMagnitude", "500"}}},
                            {{{"classname", "trigger_relay"}, {"targetname", "gone"}, {"killtarget", "spared"}}},
                            {{{"classname", "monster_headcrab"}, {"origin", "0 0 1"}, {"netname", "pack"}}},
                            {{{"classname", "monster_headcrab"}, {"origin", "5000 0 1"}, {"netname", "kept"},
                              {"targetname", "spared"}}}});
  edict_t *spared = NamedIn(host, "spared");
  ASSERT_NE(spared, nullptr);
  spared->v.health = 0.5f;
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  {
    vt::host::ScriptedRun run(host, messages, out);
    std::string error;
    ASSERT_TRUE(run.run({{1, {"wait", "30"}}}, &error)) << error;
  }
  std::fclose(out);
  const std::string told(text, size);
  std::free(text);
  const size_t killed = told.find(" of squad \"pack\" was killed\n");
  ASSERT_NE(killed, std::string::npos) << told;
  EXPECT_EQ(told.rfind("monster_headcrab #", killed), told.rfind('\n', killed) + 1) << told;
  EXPECT_EQ(NamedIn(host, "spared"), nullptr) << "the map removed it";
  EXPECT_EQ(told.find(" of squad \"kept\" was killed"), std::string::npos) << told;
  EXPECT_EQ(host.onFreeEntity, nullptr);
}
