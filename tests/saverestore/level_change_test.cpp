// A level change through the stock library: the player uses the change
// level volume, the host saves the level with the game's connection list and
// table flags, spawns the next map and restores what travels, shifted from
// one landmark to the other.
#include <gtest/gtest.h>

#include "console.h"
#include "host.h"
#include "messages.h"
#include "save_game.h"

using vt::host::Host;

namespace {

// The landmark and the transition volume *2 share the name hall, and the volume decides what
// travels with the player. The crate at x 110 lies inside its range of 0 to 200; far and tag at x
// 900 lie outside.
const char kFirstMap[] = R"({
"classname" "info_landmark"
"targetname" "hall"
"origin" "100 0 0"
}
{
"classname" "trigger_changelevel"
"targetname" "exit"
"map" "second"
"landmark" "hall"
"model" "*1"
"changetarget" "lights"
"changedelay" "2"
}
{
"classname" "trigger_transition"
"targetname" "hall"
"model" "*2"
}
{
"classname" "env_render"
"targetname" "crate"
"origin" "110 5 0"
}
{
"classname" "env_render"
"targetname" "far"
"origin" "900 0 0"
}
{
"classname" "env_render"
"targetname" "tag"
"origin" "900 0 0"
})";

// The change target lights exists only on this map, so it can fire only after the arrival; it then
// gives lamp its renderamt of 200.
const char kSecondMap[] = R"({
"classname" "info_landmark"
"targetname" "hall"
"origin" "-400 50 10"
}
{
"classname" "env_render"
"targetname" "lights"
"target" "lamp"
"renderamt" "200"
}
{
"classname" "env_render"
"targetname" "lamp"
})";

class LevelChange : public ::testing::Test {
 protected:
  // The console and message hooks go into the engine table before the library is loaded, so they
  // are in place when GameDLLInit runs. The brush models have no map file behind them, so their
  // bounds are given by hand.
  void SetUp() override {
    console.install(host.engine());
    messages.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.loadGame(VT_SM_LIBRARY, &error)) << error;
    host.game().GameDLLInit();
    host.brushModels["*1"] = {Vector(64, -64, 0), Vector(200, 64, 128)};
    host.brushModels["*2"] = {Vector(0, -100, -50), Vector(200, 100, 150)};
  }

  std::vector<vt::host::MapEntity> Parse(const char *text) {
    std::vector<vt::host::MapEntity> entities;
    std::string error;
    EXPECT_TRUE(vt::host::ParseMap(text, &entities, &error)) << error;
    return entities;
  }

  // Slot 0, the world, is skipped, and the first match in slot order wins. Look a name up again
  // after a level change instead of keeping the pointer, since the entities are created anew.
  edict_t *Named(const char *name) {
    for (int i = 1; i < host.globals().max_entities; ++i) {
      edict_t *e = host.edict(i);
      if (!e->free && e->v.targetname && std::string(host.string(e->v.targetname)) == name) return e;
    }
    return nullptr;
  }

  Host host;
  vt::host::Console console;
  vt::host::Messages messages;
};

}  // namespace

TEST_F(LevelChange, EntitiesNearTheLandmarkTravelShiftedToTheNewLandmark) {
  host.startLevel("first", Parse(kFirstMap));
  edict_t *tag = Named("tag");
  tag->v.movetype = 12;  // follows the crate, which stands in the transition volume
  // At x 900 the tag is outside the volume, so it can travel only because it follows the crate.
  tag->v.aiment = Named("crate");
  ASSERT_TRUE(host.connectClient(1, "ann"));
  edict_t *player = host.edict(1);
  host.engine().set_origin(player, Vector(120, 0, 40));
  player->v.health = 42;

  host.runFrame();
  host.game().DispatchUse(Named("exit"), player);
  ASSERT_TRUE(host.levelChange.pending);
  EXPECT_EQ(host.levelChange.map, "second");

  vt::host::LevelChangeReport report;
  std::string error;
  ASSERT_TRUE(vt::host::ChangeLevel(host, Parse(kSecondMap), &report, &error)) << error;
  EXPECT_EQ(report.connection_count, 1);
  EXPECT_EQ(report.connection, 0);
  EXPECT_TRUE(report.refused.empty()) << report.refused.front();
  EXPECT_EQ(report.spawned.created, 3);
  EXPECT_STREQ(host.string(host.globals().map_name), "second");

  // The shift is the new landmark minus the old, (-500, 50, 10), which puts the crate at (-390,
  // 55, 10) and the player at (-380, 50, 50).
  const Vector shift = Vector(-400, 50, 10) - Vector(100, 0, 0);
  ASSERT_NE(Named("crate"), nullptr);
  EXPECT_EQ(Named("crate")->v.origin, Vector(110, 5, 0) + shift);
  ASSERT_NE(Named("tag"), nullptr);
  EXPECT_EQ(Named("tag")->v.aiment, Named("crate"));
  EXPECT_EQ(Named("far"), nullptr);
  EXPECT_EQ(Named("exit"), nullptr);

  // The player keeps its slot and state.
  ASSERT_NE(host.edict(1)->private_data, nullptr);
  EXPECT_STREQ(host.string(host.edict(1)->v.classname), "player");
  EXPECT_EQ(host.edict(1)->v.origin, Vector(120, 0, 40) + shift);
  EXPECT_EQ(host.edict(1)->v.health, 42);
  EXPECT_EQ(report.carried, 4);  // crate, tag, the change target's firer and the player

  // The change target fires two seconds after the arrival.
  edict_t *lamp = Named("lamp");
  // With frames of a tenth of a second, 19 frames make 1.9 s, just short of the delay of 2. Two
  // more run before the second check, so rounding in the summed frame times cannot decide it.
  for (int i = 0; i < 19; ++i) host.runFrame();
  EXPECT_EQ(lamp->v.renderamt, 0);
  host.runFrame();
  host.runFrame();
  EXPECT_EQ(lamp->v.renderamt, 200);
}

// A change whose landmark the next map lacks, or whose landmark the game did
// not list among the level's connections, carries no entity but the player:
// the crate in the transition volume stays behind.
TEST_F(LevelChange, WithoutTheLandmarkOrItsConnectionOnlyThePlayerTravels) {
  // In the first case the connection is found at index 0, but the next map has no hall to place
  // things by. In the second the next map has cellar, but the game listed only hall, so the index
  // is -1 and nothing is even refused.
  const struct {
    const char *what;
    const char *landmark;  // the change asked for
    const char *nextMap;
    int connection;
    size_t refused;
  } cases[] = {
      {"no such landmark on the next map", "hall", R"({
"classname" "env_render"
"targetname" "lamp"
})", 0, 1},
      {"a landmark the game did not list", "cellar", R"({
"classname" "info_landmark"
"targetname" "cellar"
"origin" "-400 50 10"
})", -1, 0},
  };
  for (const auto &c : cases) {
    host.startLevel("first", Parse(kFirstMap));
    ASSERT_TRUE(host.connectClient(1, "ann")) << c.what;
    edict_t *player = host.edict(1);
    host.engine().set_origin(player, Vector(120, 0, 40));
    host.runFrame();
    host.game().DispatchUse(Named("exit"), player);
    ASSERT_TRUE(host.levelChange.pending) << c.what;
    // The landmark is replaced only after the game has made its request, so the game's own
    // connection still names hall.
    host.levelChange.landmark = c.landmark;

    vt::host::LevelChangeReport report;
    std::string error;
    ASSERT_TRUE(vt::host::ChangeLevel(host, Parse(c.nextMap), &report, &error)) << c.what << ": " << error;
    EXPECT_EQ(report.connection, c.connection) << c.what;
    EXPECT_EQ(report.refused.size(), c.refused) << c.what;
    EXPECT_EQ(report.carried, 1) << c.what;
    EXPECT_EQ(Named("crate"), nullptr) << c.what;
    EXPECT_STREQ(host.string(host.edict(1)->v.classname), "player") << c.what;
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
  }
}

TEST_F(LevelChange, NothingTravelsWithoutAChangeAskedFor) {
  host.startLevel("first", Parse(kFirstMap));
  vt::host::LevelChangeReport report;
  std::string error;
  // With no request pending the call fails and the first map stays current.
  EXPECT_FALSE(vt::host::ChangeLevel(host, Parse(kSecondMap), &report, &error));
  EXPECT_EQ(error, "the game asked for no level change");
  EXPECT_STREQ(host.string(host.globals().map_name), "first");
}

TEST_F(LevelChange, SavedRunningManagerResumesOnItsOwnClock) {
  const char kMap[] = R"({
"classname" "multi_manager"
"targetname" "mm"
"early" "1"
"late" "3"
}
{
"classname" "env_render"
"targetname" "early"
"target" "first"
"renderamt" "100"
}
{
"classname" "env_render"
"targetname" "late"
"target" "second"
"renderamt" "200"
}
{
"classname" "env_render"
"targetname" "first"
}
{
"classname" "env_render"
"targetname" "second"
})";
  host.startLevel("first", Parse(kMap));
  host.game().DispatchUse(Named("mm"), nullptr);
  for (int i = 0; i < 15; ++i) host.runFrame();
  EXPECT_EQ(Named("first")->v.renderamt, 100);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  // With the clock moved on by 100 s, late would be overdue at once if its saved time were taken
  // as absolute; it has to count from the moment of the save.
  host.globals().time += 100;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  EXPECT_EQ(report.restored, 5);
  // The save came 1.5 s into the manager's run, so late, due at 3 s, has 1.5 s left. After 14
  // frames, 1.4 s, it must not have fired; after 16, 1.6 s, it must.
  for (int i = 0; i < 14; ++i) host.runFrame();
  EXPECT_EQ(Named("second")->v.renderamt, 0);
  host.runFrame();
  host.runFrame();
  EXPECT_EQ(Named("second")->v.renderamt, 200);
}
