// Music entities and the trigger camera on maps loaded by the host, with a
// real client whose console commands and view entity the host records.
#include <cmath>
#include <string>
#include <vector>

#include "player_map_fixture.h"

extern "C" {
void trigger_camera(entvars_t *pev);
void trigger_cdaudio(entvars_t *pev);
void target_cdaudio(entvars_t *pev);
void path_corner(entvars_t *pev);
}

namespace {

const NamedFactory kShowFactories[] = {
    {"trigger_camera", trigger_camera},
    {"trigger_cdaudio", trigger_cdaudio},
    {"target_cdaudio", target_cdaudio},
    {"path_corner", path_corner},
};

class CameraMusicTest : public PlayerMapTest {
 protected:
  void SetUp() override {
    PlayerMapTest::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kShowFactories, name); };
    host.worldBoxes.push_back({Vector(-2000, -2000, -64), Vector(2000, 2000, 0), CONTENTS_SOLID});
    host.brushModels["*1"] = {Vector(-64, -64, 0), Vector(64, 64, 128)};
  }

  CBasePlayer *StandingPlayer(const Vector &at = Vector(0, 0, 36)) {
    CBasePlayer *player = Connect(1, "ann");
    UTIL_SetOrigin(player->pev, at);
    player->pev->flags |= FL_ONGROUND;
    return player;
  }

  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto &[client, text] : messages.clientCommands) out.push_back(std::to_string(client) + ":" + text);
    return out;
  }

  int ViewOf(int slot) { return host.clientSlot(host.edict(slot))->view_entity; }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) host.runFrame(0.1f);
  }
};

// --- music ----------------------------------------------------------------------------------

TEST_F(CameraMusicTest, TracksPlayPaddedToThreePlacesStopAt_1AndOutOfRangeIsOnlyReported) {
  Load(R"(
{ "classname" "trigger_cdaudio" "targetname" "five" "model" "*1" "health" "5" "origin" "1000 0 0" }
{ "classname" "trigger_cdaudio" "targetname" "twelve" "model" "*1" "health" "12" "origin" "1000 0 0" }
{ "classname" "target_cdaudio" "targetname" "stop" "health" "-1" }
{ "classname" "target_cdaudio" "targetname" "far" "health" "31" }
)");
  StandingPlayer();
  for (const char *name : {"five", "twelve", "stop", "far"}) {
    FireTargets(name, nullptr, nullptr, USE_TOGGLE, 0);
    EXPECT_TRUE(Removed(name)) << name;  // each plays once, in range or not
  }
  EXPECT_EQ(Commands(), (std::vector<std::string>{"1:cd play   5\n", "1:cd play  12\n", "1:cd stop\n"}));
  EXPECT_TRUE(host.hasAlert("TriggerCDAudio - Track 31 out of range\n"));
}

TEST_F(CameraMusicTest, PlayerWalkingInOrComingNearStartsTheMusicOnce) {
  Load(R"(
{ "classname" "trigger_cdaudio" "targetname" "hall" "model" "*1" "health" "2" "origin" "0 0 0" }
{ "classname" "target_cdaudio" "targetname" "near" "health" "3" "radius" "200" "origin" "150 0 36" }
{ "classname" "target_cdaudio" "targetname" "deaf" "health" "4" "radius" "0" "origin" "0 0 36" }
)");
  StandingPlayer();
  usercmd_s cmd{};
  cmd.msec = 100;
  host.runCommand(1, cmd);  // the player's move touches the volume he stands in
  EXPECT_TRUE(Removed("hall"));
  Frames(9);
  EXPECT_FALSE(Removed("near"));  // it first looks after a second
  Frames(2);
  EXPECT_TRUE(Removed("near"));
  Frames(20);
  EXPECT_FALSE(Removed("deaf"));  // no radius: only a use plays it
  EXPECT_EQ(Named("deaf")->v.nextthink, 0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"1:cd play   2\n", "1:cd play   3\n"}));
}

// Nobody has joined at its first looks: it keeps looking every half second
// and plays for a player who joins two seconds into the level.
TEST_F(CameraMusicTest, APointLooksOnUntilAPlayerJoinsLater) {
  Load(R"({ "classname" "target_cdaudio" "targetname" "near" "health" "3" "radius" "200" "origin" "150 0 36" })");
  Frames(20);
  EXPECT_FALSE(Removed("near"));
  StandingPlayer();
  Frames(6);
  EXPECT_TRUE(Removed("near"));
  EXPECT_EQ(Commands(), std::vector<std::string>{"1:cd play   3\n"});
}

// --- camera ---------------------------------------------------------------------------------

constexpr const char *kCameraMap = R"(
{ "classname" "path_corner" "targetname" "p1" "origin" "0 0 100" "target" "p2" }
{ "classname" "path_corner" "targetname" "p2" "origin" "400 0 100" "speed" "200" "message" "reached" "spawnflags" "4" }
{ "classname" "trigger_camera" "targetname" "cam" "target" "look" "moveto" "p1" "wait" "5" "speed" "100"
  "origin" "0 0 100" "angles" "0 350 0" }
{ "classname" "trigger_camera" "targetname" "grab" "target" "look" "wait" "5" "spawnflags" "5" }
)";

TEST_F(CameraMusicTest, CameraFliesItsPathTurnsTheShortWayAndHandsTheViewBack) {
  Load(kCameraMap);
  // The target sits at yaw 10 from the camera's start, level with it.
  CUseRecorder *look = Listener("look");
  UTIL_SetOrigin(look->pev, Vector(500 * std::cos(10 * M_PI / 180), 500 * std::sin(10 * M_PI / 180), 100));
  CUseRecorder *reached = Listener("reached");
  CBasePlayer *player = StandingPlayer();
  edict_t *cam = Named("cam");

  FireTargets("cam", player, player, USE_TOGGLE, 0);
  EXPECT_EQ(ViewOf(1), ENTINDEX(cam));
  EXPECT_STREQ(STRING(cam->v.model), STRING(player->pev->model));

  Frames(1);
  EXPECT_NEAR(cam->v.avelocity.y, 20 * 0.4f, 0.01f) << "350 to 10 is 20 degrees the short way";
  // Toward the last corner's speed at 500 a second per second, from its own 100.
  EXPECT_EQ(cam->v.speed, 200);
  std::vector<float> xs;
  for (int i = 0; i < 34; ++i) {
    Frames(1);
    xs.push_back(cam->v.origin.x);
  }
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
  ASSERT_EQ(ToggleFixture::gUses.size(), 1u);  // the last corner fired, once
  EXPECT_EQ(ToggleFixture::gUses[0].used, reached);
  EXPECT_EQ(cam->v.velocity, Vector(0, 0, 0)) << "it coasted to a stop";
  // Its velocity is damped as it follows, so it lags well behind the corners.
  EXPECT_GT(cam->v.origin.x, 150);
  EXPECT_LT(cam->v.origin.x, 400);
  EXPECT_EQ(ViewOf(1), ENTINDEX(cam));

  Frames(16);  // past its five seconds
  EXPECT_EQ(ViewOf(1), 0);
  ASSERT_EQ(ToggleFixture::gUses.size(), 2u);
  EXPECT_EQ(ToggleFixture::gUses[1].used, look);
  EXPECT_EQ(ToggleFixture::gUses[1].type, USE_TOGGLE);
  EXPECT_EQ(cam->v.avelocity, Vector(0, 0, 0));
}

// Just either side of half a turn away the camera still takes the shorter way
// round: a target half a degree past it is reached by turning right.
TEST_F(CameraMusicTest, CameraTurnsTheShortWayEitherSideOfHalfATurn) {
  struct Case {
    const char *camera;
    float start, target;  // yaws
    float turn;           // the short way, positive to the left
  } const cases[] = {
      {"short_left", 0, 179.5f, 179.5f},
      {"short_right", 0, 180.5f, -179.5f},
      {"across_north", 10, 190.5f, -179.5f},
      {"quarter_right", 0, 270, -90},
  };
  std::string map;
  for (const Case &c : cases)
    map += std::string(R"({ "classname" "trigger_camera" "targetname" ")") + c.camera + R"(" "target" "look_)" +
           c.camera + R"(" "wait" "5" "origin" "0 0 100" "angles" "0 )" + std::to_string(c.start) + R"( 0" })" +
           "\n";
  Load(map);
  CBasePlayer *player = StandingPlayer();
  for (const Case &c : cases) {
    const float yaw = c.target * static_cast<float>(M_PI / 180);
    CUseRecorder *look = Listener((std::string("look_") + c.camera).c_str());
    UTIL_SetOrigin(look->pev, Vector(500 * std::cos(yaw), 500 * std::sin(yaw), 100));
    FireTargets(c.camera, player, player, USE_TOGGLE, 0);
  }
  Frames(1);
  for (const Case &c : cases)
    EXPECT_NEAR(Named(c.camera)->v.avelocity.y, c.turn * 0.4f, 0.05f) << c.camera;
}

TEST_F(CameraMusicTest, CameraRateThatIsNotPositiveStepsAtTheDefault) {
  // A rate of 0 would leave the camera at its start speed for ever, a negative
  // one would drive its speed away from the corner's.
  Load(R"(
{ "classname" "path_corner" "targetname" "p1" "origin" "0 0 100" "target" "p2" }
{ "classname" "path_corner" "targetname" "p2" "origin" "400 0 100" "speed" "200" }
{ "classname" "trigger_camera" "targetname" "still" "target" "look" "moveto" "p1" "wait" "5" "speed" "100" "acceleration" "0" }
{ "classname" "trigger_camera" "targetname" "astray" "target" "look" "moveto" "p1" "wait" "5" "speed" "100" "acceleration" "-500" }
)");
  Listener("look");
  CBasePlayer *player = StandingPlayer();
  FireTargets("still", player, player, USE_TOGGLE, 0);
  FireTargets("astray", player, player, USE_TOGGLE, 0);
  Frames(1);
  EXPECT_EQ(Named("still")->v.speed, 200);
  EXPECT_EQ(Named("astray")->v.speed, 200);
}

TEST_F(CameraMusicTest, ControllingCameraFreezesThePlayerKeepsHisVelocityAndLetsGoWhenHeDiesOrLeaves) {
  Load(kCameraMap);
  Listener("look");
  CBasePlayer *player = StandingPlayer(Vector(0, 0, 36));
  player->pev->velocity = Vector(100, 0, 0);
  edict_t *grab = Named("grab");

  FireTargets("grab", player, player, USE_ON, 0);
  EXPECT_TRUE(player->pev->flags & FL_FROZEN);
  EXPECT_EQ(grab->v.origin, player->pev->origin + player->pev->view_ofs);  // from his eyes
  Frames(3);
  EXPECT_EQ(grab->v.velocity, Vector(100, 0, 0)) << "not damped while it holds the controls";
  EXPECT_EQ(ViewOf(1), ENTINDEX(grab));

  // He dies watching: he gets his own eyes and his controls back at once.
  player->TakeDamage(player->pev, player->pev, 500, DMG_GENERIC);
  Frames(1);
  EXPECT_EQ(ViewOf(1), 0);
  EXPECT_FALSE(player->pev->flags & FL_FROZEN);

  // A player who leaves frees the camera for the next use.
  host.disconnectClient(1);
  CBasePlayer *bob = Connect(1, "bob");
  FireTargets("grab", bob, bob, USE_ON, 0);
  Frames(1);
  host.disconnectClient(1);
  Frames(1);
  CBasePlayer *cid = Connect(1, "cid");
  FireTargets("grab", cid, cid, USE_ON, 0);
  EXPECT_EQ(ViewOf(1), ENTINDEX(grab));
  // A second use ends it at the next look.
  FireTargets("grab", cid, cid, USE_TOGGLE, 0);
  Frames(1);
  EXPECT_EQ(ViewOf(1), 0);
}

TEST_F(CameraMusicTest, CameraUsedWithNobodyInTheGameRunsItsCourseWithoutAView) {
  Load(kCameraMap);
  GetClassPtr(reinterpret_cast<CBaseEntity *>(&host.edict(0)->v));  // the level's world
  CUseRecorder *look = Listener("look");
  FireTargets("cam", nullptr, nullptr, USE_TOGGLE, 0);
  Frames(60);
  ASSERT_FALSE(ToggleFixture::gUses.empty());
  EXPECT_EQ(ToggleFixture::gUses.back().used, look) << "it still fires its targets at the end";
  // Its next use starts it again.
  FireTargets("cam", nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(Named("cam")->v.nextthink, gpGlobals->time);
}

}  // namespace
