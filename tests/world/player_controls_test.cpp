// What a player works by holding keys over many frames, through the host's
// user commands on maps it loads: wheels turned while the use key is held,
// and vehicles driven from their controls.
#include <cmath>
#include <string>
#include <vector>

#include "player_map_fixture.h"

extern "C" {
void momentary_rot_button(entvars_t *pev);
void momentary_door(entvars_t *pev);
}

namespace {

const NamedFactory kControlFactories[] = {
    {"momentary_rot_button", momentary_rot_button},
    {"momentary_door", momentary_door},
};

class PlayerControlsTest : public PlayerMapTest {
 protected:
  void SetUp() override {
    PlayerMapTest::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kControlFactories, name); };
    host.worldBoxes.push_back({Vector(-2000, -2000, -64), Vector(2000, 2000, 0), CONTENTS_SOLID});
    // A wheel on the wall ahead of a player standing at the origin, at eye height.
    host.brushModels["*1"] = {Vector(40, -8, 48), Vector(48, 8, 80)};
    host.brushModels["*2"] = {Vector(40, 100, 48), Vector(48, 116, 80)};
    g_engfuncs.precache_sound("common/null.wav");
  }

  CBasePlayer *StandingPlayer() {
    CBasePlayer *player = Connect(1, "ann");
    UTIL_SetOrigin(player->pev, Vector(0, 0, 36));
    player->pev->flags |= FL_ONGROUND;
    return player;
  }

  // Frames of `frame` seconds, each with one command of client 1.
  void Frames(int count, unsigned short buttons, float frame = 0.05f) {
    usercmd_s cmd{};
    cmd.msec = static_cast<unsigned char>(frame * 1000);
    cmd.buttons = buttons;
    for (int i = 0; i < count; ++i) {
      host.runFrame(frame);
      host.runCommand(1, cmd);
    }
  }

  static std::vector<float> Values() {
    std::vector<float> values;
    for (const UseRecord &u : ToggleFixture::gUses) values.push_back(u.value);
    return values;
  }
};

// --- wheels ------------------------------------------------------------------------------

TEST_F(PlayerControlsTest, HeldWheelSendsItsPredictedPositionAndReturnsAtItsOwnSpeed) {
  Load(R"(
{ "classname" "momentary_rot_button" "targetname" "wheel" "model" "*1" "target" "valve" "distance" "90"
  "speed" "90" "returnspeed" "45" "spawnflags" "16" }
)");
  Listener("valve");
  edict_t *wheel = Named("wheel");
  StandingPlayer();

  Frames(10, IN_USE);  // half a second held
  ASSERT_GE(ToggleFixture::gUses.size(), 9u);
  const UseRecord &last = ToggleFixture::gUses.back();
  EXPECT_EQ(last.activator, CBaseEntity::Instance(wheel));
  EXPECT_EQ(last.type, USE_SET);
  // The value is where the wheel will stand at its next think.
  const float predicted = (wheel->v.angles.y + wheel->v.avelocity.y * (wheel->v.nextthink - wheel->v.ltime)) / 90;
  EXPECT_NEAR(last.value, predicted, 1e-5f);
  EXPECT_NEAR(wheel->v.avelocity.y, 90, 1e-4f);
  EXPECT_FLOAT_EQ(wheel->v.ideal_yaw, wheel->v.angles.y / 90);
  const float turned = wheel->v.angles.y;
  EXPECT_NEAR(turned, 45, 5);

  // Let go: it stops within 0.2 s, then turns back at 45 degrees a second.
  ToggleFixture::gUses.clear();
  Frames(4, 0);
  EXPECT_EQ(wheel->v.avelocity.y, 0.0f);
  Frames(4, 0);
  EXPECT_NEAR(wheel->v.avelocity.y, -45, 1e-4f);
  Frames(40, 0);
  EXPECT_EQ(wheel->v.angles.y, 0.0f);  // exactly at the start
  EXPECT_EQ(wheel->v.avelocity.y, 0.0f);
  const std::vector<float> values = Values();
  ASSERT_GE(values.size(), 5u);
  for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i], values[i - 1]);
  EXPECT_GT(values.back(), 0.0f);
  // It went on for the 0.2 s it was told, to where its targets were told it would.
  EXPECT_NEAR(values.front(), predicted, 1e-5f);
}

TEST_F(PlayerControlsTest, WheelStopsAtItsEndWhileHeldAndTheNextPressTurnsItBack) {
  Load(R"(
{ "classname" "momentary_rot_button" "targetname" "a" "model" "*1" "target" "door" "distance" "-30" "speed" "60" }
{ "classname" "momentary_rot_button" "targetname" "b" "model" "*2" "target" "door" "distance" "-30" "speed" "60" }
{ "classname" "momentary_door" "targetname" "door" "model" "*2" "speed" "100" }
)");
  edict_t *a = Named("a");
  edict_t *b = Named("b");
  StandingPlayer();
  // A negative distance turns it toward lower angles, starting from the end.
  Frames(20, IN_USE);
  EXPECT_EQ(a->v.angles.y, -30.0f);
  EXPECT_EQ(a->v.avelocity.y, 0.0f);
  EXPECT_EQ(b->v.angles.y, a->v.angles.y);  // the other wheel of the same target turned along

  Frames(6, 0);
  Frames(4, IN_USE);
  EXPECT_GT(a->v.angles.y, -30.0f);
  EXPECT_GT(a->v.avelocity.y, 0.0f);
  EXPECT_EQ(b->v.avelocity.y, a->v.avelocity.y);
}

}  // namespace
