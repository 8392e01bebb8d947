// Every entity class the stock library exports, once each, in one box level
// the host runs: a player joins, 300 frames pass, and the level is saved and
// loaded and runs on. The list of classes is the library's own factory list,
// so every class the library gains is in here the day it is exported.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "console.h"
#include "file_system.h"
#include "host.h"
#include "messages.h"
#include "save_game.h"

namespace {

constexpr float kHalf = 1536;   // the box level's half width
constexpr float kSpacing = 96;  // between the entities' places
constexpr int kFrames = 300;

// Classes the engine makes itself: the world heads every map, a player comes
// with each client.
const std::set<std::string> kEngineMade = {"worldspawn", "player"};

// Classes drawn by the level's brushes rather than by a model of their own.
bool IsBrushClass(const std::string &name) {
  static const char *const kPrefixes[] = {"func_", "trigger_", "momentary_"};
  for (const char *prefix : kPrefixes)
    if (name.rfind(prefix, 0) == 0) return true;
  static const std::set<std::string> kOthers = {"button_target", "env_bubbles", "game_zone_player"};
  return kOthers.count(name) != 0;
}

// The least keys a class needs beyond its place to do its work in a level.
std::vector<std::pair<std::string, std::string>> ExtraKeys(const std::string &name) {
  if (name == "monstermaker") return {{"monstertype", "monster_headcrab"}, {"monstercount", "2"}};
  return {};
}

// The node viewers show a built node graph and refuse to spawn without one;
// the level's graph is still being built when its entities spawn.
bool NeedsABuiltGraph(const std::string &refused) { return refused.rfind("node_viewer", 0) == 0; }

std::vector<std::string> ExportedFactories(vt::host::Host &host) {
  std::ifstream in(std::string(VT_SOURCE_DIR) + "/variants/exports/stock-factories.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#' && !kEngineMade.count(line) && host.gameSymbol(line.c_str()))
      names.push_back(line);
  return names;
}

std::string Text(const Vector &v) {
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// The host with its console and messages. The game stays loaded until the
// process ends, as under an engine: what it keeps for its lifetime (the
// rules, the node graph) is never unloaded from under it.
struct StockLibraryGame {
  vt::host::Host host;
  // The sample game folder: its skill values give every creature its health.
  vt::host::Console console{std::string(VT_SOURCE_DIR) + "/host/game"};
  vt::host::Messages messages;
};

class StockLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.install(host.engine());
    messages.install(host.engine());
    // What the game writes (its node graph report) goes to a folder of its own.
    ASSERT_TRUE(host.files.setRoot(folder_.path()));
    std::string error;
    ASSERT_TRUE(host.loadGame(VT_SM_LIBRARY, &error)) << error;
    host.game().GameDLLInit();
    console.execute();
    host.worldBoxes.push_back({Vector(-kHalf, -kHalf, -64), Vector(kHalf, kHalf, 0)});
    host.worldBoxes.push_back({Vector(-kHalf, -kHalf, 1024), Vector(kHalf, kHalf, 1088)});
    host.worldBoxes.push_back({Vector(-kHalf - 64, -kHalf, 0), Vector(-kHalf, kHalf, 1024)});
    host.worldBoxes.push_back({Vector(kHalf, -kHalf, 0), Vector(kHalf + 64, kHalf, 1024)});
    host.worldBoxes.push_back({Vector(-kHalf, -kHalf - 64, 0), Vector(kHalf, -kHalf, 1024)});
    host.worldBoxes.push_back({Vector(-kHalf, kHalf, 0), Vector(kHalf, kHalf + 64, 1024)});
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
      if (IsBrushClass(classes[i])) {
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

  static StockLibraryGame *Loaded() {
    static StockLibraryGame *const loaded = new StockLibraryGame;
    return loaded;
  }
  vt::host::ScratchFolder folder_;
  StockLibraryGame *game_ = Loaded();
  vt::host::Host &host = game_->host;
  vt::host::Console &console = game_->console;
  vt::host::Messages &messages = game_->messages;
};

TEST_F(StockLevelTest, EveryExportedClassSpawnsRunsAndComesBackFromASave) {
  const std::vector<std::string> classes = ExportedFactories(host);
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
}

}  // namespace
