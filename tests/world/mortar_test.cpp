// The mortar field on maps loaded by the host: where a barrage lands by the
// field's control mode, how many shells fall and when, and what a shell does
// when it lands.
#include <cmath>
#include <string>
#include <vector>

#include "map_player_fixture.h"

extern "C" {
// The spawn functions have C linkage, so these declarations need it too; with C++ name mangling
// the linker would not find them.
void func_mortar_field(entvars_t *pev);
void monster_mortar(entvars_t *pev);
void info_target(entvars_t *pev);
void env_explosion(entvars_t *pev);
}

namespace {

// The test maps name neither monster_mortar nor env_explosion. They are listed for the entities
// that a barrage and a landing shell create while the game runs.
const NamedFactory kMortarFactories[] = {
    {"func_mortar_field", func_mortar_field},
    {"monster_mortar", monster_mortar},
    {"info_target", info_target},
    {"env_explosion", env_explosion},
};

// A field over x and y -256..256, its top at 256, above a floor at 0.
std::string Field(const std::string &keys) {
  return R"({ "classname" "func_mortar_field" "targetname" "field" "model" "*3" )" + keys + " }\n";
}

class MortarTest : public MapPlayerTest {
 protected:
  void SetUp() override {
    MapPlayerTest::SetUp();
    LinkFactories(kMortarFactories);
    // Both the brush and the floor must be known to the host before a map is loaded. The floor's
    // top at z 0 is why the shells below are expected at height 0.
    host.brushModels["*3"] = {Vector(-256, -256, 0), Vector(256, 256, 256)};
    host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0), CONTENTS_SOLID});
  }

  std::vector<edict_t *> Shells() { return OfClass("monster_mortar"); }
};

}  // namespace

TEST_F(MortarTest, BarrageLandsByItsControlModeScatteredByItsSpread) {
  // The rows script the same numbers, so only the control mode can move the centre. Modes 1 and 2
  // still take the two centre values first: otherwise 100 and -50 would turn up as the first
  // shell's offsets. A controller's ideal_yaw is a fraction of the field's width: 0.25 gives -256
  // + 0.25 * 512 = -128, and 0.875 gives 192. In the last row no entity is called "none", so y
  // falls back to the scripted -50.
  const struct {
    const char *keys;
    std::vector<float> scripted;  // centre x, centre y, then each shell's x and y offsets and the next delay
    float x, y;                   // the barrage's centre
  } kCases[] = {
      {R"("m_fControl" "0" "m_iCount" "2" "m_flSpread" "40")", {100, -50, 40, -40, 0.3f, -40, 0}, 100, -50},
      {R"("m_fControl" "1" "m_iCount" "2" "m_flSpread" "40")", {100, -50, 40, -40, 0.3f, -40, 0}, 30, 20},
      {R"("m_fControl" "2" "m_iCount" "2" "m_flSpread" "40" "m_iszXController" "wx" "m_iszYController" "wy")",
       {100, -50, 40, -40, 0.3f, -40, 0}, -128, 192},
      {R"("m_fControl" "2" "m_iCount" "2" "m_flSpread" "40" "m_iszXController" "wx" "m_iszYController" "none")",
       {100, -50, 40, -40, 0.3f, -40, 0}, -128, -50},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.keys);
    Load(Field(c.keys) + R"({ "classname" "info_target" "targetname" "wx" "ideal_yaw" "0.25" })"
                         R"({ "classname" "info_target" "targetname" "wy" "ideal_yaw" "0.875" })");
    CBasePlayer *player = StandingPlayer(1, Vector(30, 20, 36));
    // Filled after the map and player are set up, so that the barrage starts reading at the head
    // of the list.
    host.scriptedFloats.assign(c.scripted.begin(), c.scripted.end());
    NamedObject("field")->Use(player, player, USE_TOGGLE, 0);
    const auto shells = Shells();
    ASSERT_EQ(shells.size(), 2u);
    // In mode 0 the shells land at 100 + 40, -50 - 40 and then at 100 - 40, -50 + 0. The 0.3
    // between the two pairs is the delay and shifts no position.
    EXPECT_EQ(shells[0]->v.origin, Vector(c.x + 40, c.y - 40, 0));
    EXPECT_EQ(shells[1]->v.origin, Vector(c.x - 40, c.y, 0));
    EXPECT_EQ(shells[0]->v.owner, player->edict());
    NextLevel();
  }
}

TEST_F(MortarTest, ShellsFallTwoAndAHalfSecondsAfterTheLaunchAndThenOneAfterAnother) {
  Load(Field(R"("m_iCount" "5" "m_flSpread" "100")"));
  NamedObject("field")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  ASSERT_EQ(messages.sounds.size(), 1u);
  const auto &launch = messages.sounds[0];
  EXPECT_EQ(launch.sample, "weapons/mortar.wav");
  EXPECT_EQ(launch.channel, CHAN_VOICE);
  EXPECT_EQ(launch.attenuation, 0);
  EXPECT_GE(launch.pitch, 95);
  EXPECT_LE(launch.pitch, 124);

  const auto shells = Shells();
  ASSERT_EQ(shells.size(), 5u);
  // No frame has run since the use, so the clock still shows the launch time and the difference is
  // the full delay.
  EXPECT_FLOAT_EQ(shells[0]->v.nextthink - gpGlobals->time, 2.5f);
  for (size_t i = 1; i < shells.size(); ++i) {
    const float gap = shells[i]->v.nextthink - shells[i - 1]->v.nextthink;
    // The slack of 1e-4 absorbs the rounding of float times when two of them are subtracted.
    EXPECT_GE(gap, 0.2f - 1e-4f);
    EXPECT_LE(gap, 0.5f + 1e-4f);
    EXPECT_TRUE(shells[i]->v.owner == nullptr || FNullEnt(shells[i]->v.owner)) << "no activator, no owner";
    // The centre lies at most 256 from the middle and the spread adds at most 100, hence 356.
    EXPECT_LE(std::fabs(shells[i]->v.origin.x), 356);
  }
}

TEST_F(MortarTest, FieldWithoutShellsOnlySoundsAndAHugeCountEndsWhenNoEntityIsLeft) {
  Load(Field(R"("m_iCount" "0")"));
  NamedObject("field")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(messages.sounds.size(), 1u);
  EXPECT_TRUE(Shells().empty());
  NextLevel();

  // A loop that trusted the count would not end in useful time. The barrage has to stop at the
  // first shell it cannot create, which the host's alert confirms.
  Load(Field(R"("m_iCount" "2000000000")"));
  NamedObject("field")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_GT(Shells().size(), 100u);
  EXPECT_TRUE(host.hasAlert("no free entity slot\n"));
}

TEST_F(MortarTest, LandingShellDrawsItsColumnBurstsAndShakesPlayersNearby) {
  Load(Field(R"("m_fControl" "1" "m_iCount" "1")"));
  CBasePlayer *near = StandingPlayer(1, Vector(0, 0, 36));
  StandingPlayer(2, Vector(600, 0, 36));  // within the shake, beyond the blast
  StandingPlayer(3, Vector(1500, 0, 36));
  NamedObject("field")->Use(near, near, USE_TOGGLE, 0);
  edict_t *shell = Shells().at(0);
  // Drops what the launch sent, so that the checks below see the landing alone.
  messages.clear();
  // 26 steps of 0.1 make 2.6 seconds, just past the 2.5 seconds that a first shell takes to fall.
  for (int i = 0; i < 26; ++i) host.runFrame(0.1f);

  const auto columns = Sent("beam points");
  ASSERT_EQ(columns.size(), 1u);
  const auto &column = columns[0];
  EXPECT_EQ(column.integer("endz") - column.integer("z"), 1024);
  // Precaching the sprite again returns the index it already has, so the expected value need not
  // be written out as a number.
  const std::pair<const char *, int64_t> kBytes[] = {{"sprite", g_engfuncs.precache_model("sprites/lgtning.spr")},
                                                     {"startframe", 0}, {"framerate", 0}, {"life", 1},
                                                     {"width", 40}, {"noise", 0}, {"r", 255}, {"g", 160},
                                                     {"b", 100}, {"brightness", 128}, {"scroll", 0}};
  for (const auto &[field, value] : kBytes) EXPECT_EQ(column.integer(field), value) << field;
  EXPECT_EQ(Sent("explosion").size(), 1u);
  ASSERT_EQ(messages.screenShakes[2].size(), 1u);
  // The amplitude travels as an unsigned 16-bit number with 12 fraction bits. Its largest value is
  // 65535 / 4096, about 15.9998, which the tolerance of 0.001 accepts as 16.
  EXPECT_NEAR(messages.screenShakes[2][0].amplitude, 16, 0.001f);  // 25, as much as the wire holds
  EXPECT_FLOAT_EQ(messages.screenShakes[2][0].frequency, 150);
  EXPECT_FLOAT_EQ(messages.screenShakes[2][0].duration, 1);
  EXPECT_EQ(messages.screenShakes.count(3), 0u);
  EXPECT_LT(near->pev->health, 100) << "it landed at his feet";
  // Any of three states counts as gone: freed already, marked for removal, or merely hidden while
  // the entity still has something to finish.
  EXPECT_TRUE(shell->free || (shell->v.flags & FL_KILLME) || (shell->v.effects & EF_NODRAW));
}
