// Buttons, sparks and simple brushes of the framework as a level runs them:
// the use and touch handlers by flags, light styles switched with buttons and
// walls, the no-movement press, sparks by state, the shine message, and
// wheels and pendulums as their master and uses allow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_fixture.h"
#include "save_game.h"

extern "C" void func_button(entvars_t *pev);
extern "C" void env_spark(entvars_t *pev);
extern "C" void func_wall(entvars_t *pev);
extern "C" void func_wall_toggle(entvars_t *pev);
extern "C" void func_shine(entvars_t *pev);
extern "C" void func_breakable(entvars_t *pev);
extern "C" void func_pushable(entvars_t *pev);
extern "C" void func_rotating(entvars_t *pev);
extern "C" void momentary_rot_button(entvars_t *pev);
extern "C" void func_pendulum(entvars_t *pev);
extern "C" void info_target(entvars_t *pev);

namespace {

class KxButtonTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["func_button"] = func_button;
    factories["env_spark"] = env_spark;
    factories["func_wall"] = func_wall;
    factories["func_wall_toggle"] = func_wall_toggle;
    factories["func_shine"] = func_shine;
    factories["func_rotating"] = func_rotating;
    host.brushModels["*1"] = {Vector(0, 0, 0), Vector(16, 16, 16)};
    // The engine widens a brush's absolute box by a unit each way: 0..128, 0..64, 0..8.
    host.brushModels["*2"] = {Vector(1, 1, 1), Vector(127, 63, 7)};
  }
  static Keys Button(const std::string &name, const std::string &flags, Keys extra = {}) {
    Keys keys{{"classname", "func_button"}, {"model", "*1"}, {"targetname", name}, {"spawnflags", flags},
              {"angles", "0 0 0"}, {"wait", "3"}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }
  CBaseToggle *Toggle(const std::string &name) { return static_cast<CBaseToggle *>(Named(name.c_str())); }
  CBaseEntity *Player() { return CBaseEntity::Instance(host.edict(1)); }
  std::string Style(int style) { return messages.lightStyles[style]; }
};

// Flags 256 and 512 choose who may press: a player's use key counts with
// both or neither, a trigger's use always, a touch only with 256.
TEST_F(KxButtonTest, TheHandlerTable) {
  const struct {
    const char *flags;
    bool byPlayer, byTrigger, byTouch;
  } rows[] = {{"0", true, true, false}, {"512", false, true, false}, {"256", false, true, true},
              {"768", true, true, true}};
  std::vector<Keys> map;
  for (const auto &row : rows)
    for (const char *way : {"player", "trigger", "touch"})
      map.push_back(Button(std::string(way) + row.flags, row.flags));
  map.push_back(Recorder("relay"));
  StartWithPlayer(map);
  CBaseEntity *relay = Named("relay");
  for (const auto &row : rows) {
    Toggle(std::string("player") + row.flags)->Use(Player(), Player(), USE_TOGGLE, 0);
    Toggle(std::string("trigger") + row.flags)->Use(Player(), relay, USE_TOGGLE, 0);
    Toggle(std::string("touch") + row.flags)->Touch(Player());
    EXPECT_EQ(Toggle(std::string("player") + row.flags)->m_toggle_state == TS_GOING_UP, row.byPlayer) << row.flags;
    EXPECT_EQ(Toggle(std::string("trigger") + row.flags)->m_toggle_state == TS_GOING_UP, row.byTrigger) << row.flags;
    EXPECT_EQ(Toggle(std::string("touch") + row.flags)->m_toggle_state == TS_GOING_UP, row.byTouch) << row.flags;
  }
}

// A wheel moving with a parent, held by continuous uses: its target hears
// where the wheel will stand at its next think, a position within its turn,
// and the wheel stops soon after the uses stop.
TEST_F(KxButtonTest, AHeldWheelWithAParentTurnsAndStops) {
  factories["momentary_rot_button"] = momentary_rot_button;
  StartWithPlayer({{{"classname", "info_movewith"}, {"targetname", "base"}},
                   {{"classname", "momentary_rot_button"}, {"targetname", "wheel"}, {"model", "*1"},
                    {"target", "valve"}, {"distance", "90"}, {"speed", "90"}, {"movewith", "base"}},
                   Recorder("valve")});
  CBaseEntity *wheel = Named("wheel");
  ASSERT_EQ(wheel->m_pMoveWith, Named("base"));
  for (int i = 0; i < 5; ++i) {
    wheel->Use(Player(), Player(), USE_SET, 1);
    RunFrame();
  }
  EXPECT_NEAR(wheel->pev->angles.y, 45, 10);
  ASSERT_FALSE(CKxRecorder::sUses.empty());
  for (const KxUse &use : CKxRecorder::sUses) {
    EXPECT_GT(use.value, 0);
    EXPECT_LE(use.value, 0.75f);
  }
  for (int i = 0; i < 4; ++i) RunFrame();
  EXPECT_EQ(wheel->pev->avelocity, Vector(0, 0, 0));
  const float stopped = wheel->pev->angles.y;
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(wheel->pev->angles.y, stopped);
}

// A button's light style is lit at rest and dark while pressed ("style" 40),
// or the other way round (-40); it switches back when the return starts.
TEST_F(KxButtonTest, LightStylesFollowThePress) {
  StartWithPlayer({Button("up", "0", {{"style", "40"}, {"speed", "160"}}),
                   Button("down", "0", {{"style", "-41"}, {"speed", "160"}})});
  EXPECT_EQ(Style(40), "z");
  EXPECT_EQ(Style(41), "a");
  Toggle("up")->Use(Player(), Player(), USE_TOGGLE, 0);
  Toggle("down")->Use(Player(), Player(), USE_TOGGLE, 0);
  for (int i = 0; i < 3; ++i) RunFrame();
  ASSERT_EQ(Toggle("up")->m_toggle_state, TS_AT_TOP);
  EXPECT_EQ(Style(40), "a");
  EXPECT_EQ(Style(41), "z");
  for (int i = 0; i < 30; ++i) RunFrame();
  EXPECT_EQ(Toggle("up")->m_toggle_state, TS_GOING_DOWN);
  EXPECT_EQ(Style(40), "z");
}

// Flag 1: the press and the return take no movement; the targets fire at the
// press, and a toggle button comes back at once on the next use.
TEST_F(KxButtonTest, NoMovementPress) {
  StartWithPlayer({Button("still", "33", {{"target", "t"}}), Recorder("t")});
  CBaseToggle *button = Toggle("still");
  const Vector rest = button->pev->origin;
  button->Use(Player(), Player(), USE_TOGGLE, 0);
  EXPECT_EQ(button->m_toggle_state, TS_AT_TOP);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"t"});
  button->Use(Player(), Player(), USE_TOGGLE, 0);
  EXPECT_EQ(button->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(button->pev->origin, rest);
}

// A toggled spark reads on only between its start and its stop; a cyclic
// spark makes one spark at the first use and one more after its pause,
// however many uses come in between.
TEST_F(KxButtonTest, SparksByStateAndCycle) {
  StartWithPlayer({{{"classname", "env_spark"}, {"targetname", "toggled"}, {"spawnflags", "32"}},
                   {{"classname", "env_spark"}, {"targetname", "cyclic"}, {"spawnflags", "16"}, {"MaxDelay", "2"}}});
  CBaseEntity *toggled = Named("toggled");
  EXPECT_EQ(toggled->GetState(), STATE_OFF);
  toggled->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(toggled->GetState(), STATE_ON);
  toggled->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(toggled->GetState(), STATE_OFF);

  auto sparks = [this] {
    int count = 0;
    for (const auto &sound : messages.sounds)
      if (sound.sample.rfind("buttons/spark", 0) == 0) ++count;
    return count;
  };
  messages.clear();
  for (int i = 0; i < 30; ++i) RunFrame();
  EXPECT_EQ(sparks(), 0) << "a stopped spark makes none";
  CBaseEntity *cyclic = Named("cyclic");
  for (int i = 0; i < 5; ++i) {
    cyclic->Use(nullptr, nullptr, USE_TOGGLE, 0);
    RunFrame();
  }
  EXPECT_EQ(sparks(), 1);
  for (int i = 0; i < 20; ++i) RunFrame();
  EXPECT_EQ(sparks(), 2);
  for (int i = 0; i < 30; ++i) RunFrame();
  EXPECT_EQ(sparks(), 2);
}

// A spark that thinks on its own sparks again after a pause of a tenth of a
// second and up to its "MaxDelay" more.
TEST_F(KxButtonTest, ASparkOnItsOwnSparksWithinItsPause) {
  StartWithPlayer({{{"classname", "env_spark"}, {"targetname", "free"}, {"MaxDelay", "0.5"}}});
  messages.clear();
  for (int i = 0; i < 40; ++i) RunFrame();
  int count = 0;
  for (const auto &sound : messages.sounds)
    if (sound.sample.rfind("buttons/spark", 0) == 0) ++count;
  EXPECT_GE(count, 4);
}

// A wall's style switches with its frame; a toggle wall starting off reads
// off and comes on solid and visible.
TEST_F(KxButtonTest, WallsSwitchStyles) {
  StartWithPlayer({{{"classname", "func_wall"}, {"model", "*1"}, {"targetname", "w"}, {"style", "33"}},
                   {{"classname", "func_wall"}, {"model", "*1"}, {"targetname", "v"}, {"style", "-40"}},
                   {{"classname", "func_wall_toggle"}, {"model", "*1"}, {"targetname", "g"}, {"spawnflags", "1"}}});
  EXPECT_EQ(Style(33), "a");
  EXPECT_EQ(Style(40), "z");
  Named("w")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  Named("v")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Named("w")->GetState(), STATE_ON);
  EXPECT_EQ(Style(33), "z");
  EXPECT_EQ(Style(40), "a");
  Named("w")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Style(33), "a");
  EXPECT_TRUE(Named("w")->pev->flags & 0x2000000);

  CBaseEntity *gate = Named("g");
  EXPECT_EQ(gate->GetState(), STATE_OFF);
  gate->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(gate->GetState(), STATE_ON);
  EXPECT_EQ(gate->pev->solid, SOLID_BSP);
  EXPECT_FALSE(gate->pev->effects & EF_NODRAW);
}

// A shine sends its image and area once, 1.5 seconds after play begins; one
// without an image sends nothing.
TEST_F(KxButtonTest, ShineIsSentOnce) {
  StartWithPlayer({{{"classname", "func_shine"}, {"model", "*2"}, {"message", "sprites/shine.spr"},
                    {"scale", "2"}, {"renderamt", "200"}},
                   {{"classname", "func_shine"}, {"model", "*2"}, {"scale", "2"}, {"renderamt", "200"}}});
  for (int i = 0; i < 30; ++i) RunFrame();
  const auto sent = messages.decodedNamed("AddShine");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].integer("scale"), 2);
  EXPECT_EQ(sent[0].integer("alpha"), 200);
  EXPECT_EQ(sent[0].number("minx"), 2);
  EXPECT_EQ(sent[0].number("maxx"), 126);
  EXPECT_EQ(sent[0].number("miny"), 2);
  EXPECT_EQ(sent[0].number("maxy"), 62);
  EXPECT_EQ(sent[0].number("z"), 2);
  EXPECT_EQ(sent[0].text("texture"), "sprites/shine.spr");
}

// A fan that speeds up ("fanfriction" 25, speed 100) reaches full speed on
// the fourth tenth of a second, its sound ramping through pitches 47, 65 and
// 82 to 100; on does nothing while it speeds up, off slows it down. One that
// nobody names starts by itself once the clock passes a second.
TEST_F(KxButtonTest, RotatingBrushRampsAndReportsItsState) {
  StartWithPlayer({{{"classname", "func_rotating"}, {"model", "*1"}, {"targetname", "fan"}, {"spawnflags", "16"},
                    {"fanfriction", "25"}, {"speed", "100"}, {"sounds", "1"}},
                   {{"classname", "func_rotating"}, {"model", "*1"}, {"speed", "50"}, {"origin", "100 0 0"}}});
  CBaseEntity *fan = Named("fan");
  EXPECT_EQ(fan->GetState(), STATE_OFF);
  messages.clear();
  fan->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(fan->GetState(), STATE_TURN_ON);
  for (int i = 0; i < 5; ++i) RunFrame();
  std::vector<int> pitches;
  for (const auto &sound : messages.sounds)
    if (sound.sample == "fans/fan1.wav") pitches.push_back(sound.pitch);
  EXPECT_EQ(pitches, (std::vector<int>{30, 47, 65, 82, 100}));
  EXPECT_EQ(fan->GetState(), STATE_ON);
  EXPECT_EQ(fan->pev->avelocity, Vector(0, 100, 0));
  fan->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(fan->GetState(), STATE_ON);
  fan->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(fan->GetState(), STATE_TURN_OFF);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(fan->GetState(), STATE_OFF);
  EXPECT_EQ(fan->pev->avelocity, Vector(0, 0, 0));

  for (int i = 0; i < 10; ++i) RunFrame();  // a pusher's own clock began at 0
  bool started = false;
  for (int i = 1; i < gpGlobals->max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e->free && FClassnameIs(&e->v, "func_rotating") && FStringNull(e->v.targetname))
      started = e->v.avelocity == Vector(0, 50, 0);
  }
  EXPECT_TRUE(started);
}

// A pendulum started on swings from its first tenth of a second and carries
// what moves with it; a damped one comes to rest at its centre, its rider
// with it, and says so.
TEST_F(KxButtonTest, APendulumSwingsWithItsRiderAndADampedOneRestsAtItsCentre) {
  factories["func_pendulum"] = func_pendulum;
  factories["info_target"] = info_target;
  StartWithPlayer({{{"classname", "func_pendulum"}, {"targetname", "swing"}, {"model", "*1"}, {"spawnflags", "1"},
                    {"distance", "90"}, {"speed", "100"}, {"damp", "300"}},
                   {{"classname", "info_target"}, {"targetname", "rider"}, {"movewith", "swing"}}});
  CBaseEntity *pendulum = Named("swing");
  CBaseEntity *rider = Named("rider");
  ASSERT_EQ(rider->m_pMoveWith, pendulum);
  for (int i = 0; i < 3; ++i) RunFrame();
  EXPECT_EQ(pendulum->GetState(), STATE_ON);
  EXPECT_NE(pendulum->pev->avelocity, Vector(0, 0, 0));
  EXPECT_EQ(rider->pev->avelocity, pendulum->pev->avelocity);
  for (int i = 0; i < 100 && pendulum->GetState() == STATE_ON; ++i) RunFrame();
  EXPECT_EQ(pendulum->GetState(), STATE_OFF);
  EXPECT_EQ(pendulum->pev->angles, Vector(0, 45, 0));
  EXPECT_EQ(rider->pev->angles, Vector(0, 45, 0));
  EXPECT_EQ(rider->pev->avelocity, Vector(0, 0, 0));
  EXPECT_TRUE(host.hasAlert("**CANCELLING pendulum think!\n"));
}

// A use that asks a pendulum for the state it is in does nothing: "on" leaves
// one swinging, "off" one at rest.
TEST_F(KxButtonTest, APendulumIgnoresAUseForTheStateItIsIn) {
  factories["func_pendulum"] = func_pendulum;
  StartWithPlayer({{{"classname", "func_pendulum"}, {"targetname", "swing"}, {"model", "*1"}, {"spawnflags", "1"},
                    {"distance", "90"}, {"speed", "100"}}});
  CBaseEntity *pendulum = Named("swing");
  const auto useAndRun = [&](USE_TYPE type) {
    pendulum->Use(Player(), Player(), type, 0);
    for (int i = 0; i < 3; ++i) RunFrame();
    return pendulum->GetState();
  };
  for (int i = 0; i < 3; ++i) RunFrame();
  ASSERT_EQ(pendulum->GetState(), STATE_ON);
  EXPECT_EQ(useAndRun(USE_ON), STATE_ON);
  EXPECT_EQ(useAndRun(USE_OFF), STATE_OFF);
  EXPECT_EQ(useAndRun(USE_OFF), STATE_OFF);
  EXPECT_EQ(useAndRun(USE_ON), STATE_ON);
}

// A wheel whose master is off neither turns for a player's use nor tells its
// target anything.
TEST_F(KxButtonTest, AWheelLockedByItsMasterStaysStill) {
  factories["momentary_rot_button"] = momentary_rot_button;
  StartWithPlayer({{{"classname", "momentary_rot_button"}, {"targetname", "wheel"}, {"model", "*1"},
                    {"target", "valve"}, {"distance", "90"}, {"speed", "90"}, {"master", "shut"}},
                   Recorder("valve"), Recorder("shut")});
  CBaseEntity *wheel = Named("wheel");
  for (int i = 0; i < 5; ++i) {
    wheel->Use(Player(), Player(), USE_SET, 1);
    RunFrame();
  }
  EXPECT_EQ(wheel->pev->angles.y, 0);
  EXPECT_EQ(wheel->pev->avelocity, Vector(0, 0, 0));
  EXPECT_TRUE(CKxRecorder::sUses.empty());
}

class KxBreakableTest : public KxButtonTest {
 protected:
  void SetUp() override {
    KxButtonTest::SetUp();
    factories["func_breakable"] = func_breakable;
  }
  static Keys Breakable(const std::string &name, Keys extra) {
    Keys keys{{"classname", "func_breakable"}, {"model", "*2"}, {"targetname", name}, {"health", "20"},
              {"material", "1"}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }
};

// Coming back on a use: off does nothing, any other use brings it back a
// tenth of a second later, or two seconds later again and again while a
// player stands in its place; present, it ignores "on" but breaks on a
// toggle. One that does not come back loses its name.
TEST_F(KxBreakableTest, RespawnsOnAUseIntoAFreePlace) {
  StartWithPlayer({Breakable("crate", {{"respawn", "-1"}, {"netname", "back"}}), Breakable("once", {}),
                   Recorder("back")});
  CBaseEntity *crate = Named("crate");
  EXPECT_EQ(crate->GetState(), STATE_ON);
  crate->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(crate->GetState(), STATE_ON);
  crate->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(crate->GetState(), STATE_OFF);
  EXPECT_EQ(crate->pev->solid, SOLID_NOT);
  crate->Use(nullptr, nullptr, USE_OFF, 0);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(crate->GetState(), STATE_OFF);

  CBaseEntity *player = Player();
  UTIL_SetOrigin(player->pev, Vector(64, 32, 40));
  crate->Use(nullptr, nullptr, USE_TOGGLE, 0);
  for (int i = 0; i < 25; ++i) {
    player->pev->origin = Vector(64, 32, 40);  // she stays in its place
    RunFrame();
  }
  EXPECT_EQ(crate->GetState(), STATE_OFF);
  UTIL_SetOrigin(player->pev, Vector(0, 0, -1000));
  for (int i = 0; i < 21; ++i) RunFrame();
  EXPECT_EQ(crate->GetState(), STATE_ON);
  EXPECT_EQ(crate->pev->solid, SOLID_BSP);
  EXPECT_FLOAT_EQ(crate->pev->health, 20);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"back"});

  CBaseEntity *once = Named("once");
  once->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_TRUE(FStringNull(once->pev->targetname));
}

// A breakable of a monster class is a monster itself: its own place does not
// hold it back, and after a load it is still a target of its class. A
// breakable crate comes back as the box it was.
TEST_F(KxBreakableTest, AClassedBreakableComesBackAndKeepsItsClassAcrossALoad) {
  factories["func_pushable"] = func_pushable;
  StartWithPlayer({Breakable("classed", {{"respawn", "2"}, {"m_iClass", "7"}}),
                   {{"classname", "func_pushable"}, {"targetname", "crate"}, {"model", "*1"}, {"origin", "300 0 0"},
                    {"spawnflags", "128"}, {"health", "20"}, {"respawn", "-1"}}});
  CBaseEntity *classed = Named("classed");
  classed->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(classed->GetState(), STATE_OFF);
  for (int i = 0; i < 25; ++i) RunFrame();
  EXPECT_EQ(classed->GetState(), STATE_ON);

  CBaseEntity *crate = Named("crate");
  ASSERT_EQ(crate->pev->solid, SOLID_BBOX);
  crate->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(crate->pev->solid, SOLID_NOT);
  crate->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunFrame();
  RunFrame();
  EXPECT_EQ(crate->GetState(), STATE_ON);
  EXPECT_EQ(crate->pev->solid, SOLID_BBOX);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  classed = Named("classed");
  EXPECT_EQ(classed->Classify(), 7);
  EXPECT_NE(classed->pev->flags & FL_MONSTER, 0);
}

// Flag 512 keeps the player's use key from pulling a crate, not his walking
// into it. Off the ground he moves it only while it floats: in a liquid, not
// in the walked-in contents.
TEST_F(KxBreakableTest, WhoMovesACrate) {
  factories["func_pushable"] = func_pushable;
  StartWithPlayer({{{"classname", "func_pushable"}, {"targetname", "free"}, {"model", "*1"}},
                   {{"classname", "func_pushable"}, {"targetname", "nouse"}, {"model", "*1"}, {"spawnflags", "512"},
                    {"origin", "200 0 0"}}});
  RunFrame();
  CBaseEntity *player = Player();
  const struct {
    const char *crate;
    bool touch, onGround;
    int waterlevel, watertype;
    bool moves;
  } cases[] = {
      {"free", false, true, 0, -1, true},    {"nouse", false, true, 0, -1, false},
      {"nouse", true, true, 0, -1, true},    {"free", true, false, 0, -1, false},
      {"free", true, false, 1, -3, true},    {"free", true, false, 1, -18, false},
      {"free", true, false, 1, -19, false},
  };
  for (const auto &c : cases) {
    CBaseEntity *crate = Named(c.crate);
    crate->pev->velocity = Vector(0, 0, 0);
    crate->pev->waterlevel = c.waterlevel;
    crate->pev->watertype = c.watertype;
    player->pev->velocity = Vector(100, 0, 0);
    player->pev->button = 0;
    player->pev->groundentity = nullptr;
    if (c.onGround)
      player->pev->flags |= FL_ONGROUND;
    else
      player->pev->flags &= ~FL_ONGROUND;
    if (c.touch)
      crate->Touch(player);
    else
      crate->Use(player, player, USE_SET, 1);
    EXPECT_EQ(crate->pev->velocity.x != 0, c.moves)
        << c.crate << (c.touch ? " touched" : " used") << " water " << c.waterlevel << " " << c.watertype;
  }
}

// After its time a breakable drawn normally comes back solid at amount 0 in
// texture mode, reaches full in six tenths of a second and is drawn normally
// again; one drawn in another mode fades to the amount it had.
TEST_F(KxBreakableTest, FadesInOnRespawn) {
  StartWithPlayer({Breakable("plain", {{"respawn", "5"}, {"spawnflags", "8"}}),
                   Breakable("tinted", {{"respawn", "5"}, {"spawnflags", "8"}, {"rendermode", "2"},
                                        {"renderamt", "120"}})});
  CBaseEntity *plain = Named("plain");
  CBaseEntity *tinted = Named("tinted");
  plain->Use(nullptr, nullptr, USE_TOGGLE, 0);
  tinted->Use(nullptr, nullptr, USE_TOGGLE, 0);
  int frames = 0;
  while (plain->GetState() == STATE_OFF && frames < 80) {
    RunFrame();
    ++frames;
  }
  EXPECT_NEAR(frames, 50, 1);
  EXPECT_EQ(plain->pev->rendermode, 2);
  EXPECT_EQ(plain->pev->renderamt, 0);
  EXPECT_EQ(plain->pev->solid, SOLID_BSP);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(plain->pev->rendermode, 2);
  RunFrame();
  EXPECT_EQ(plain->pev->renderamt, 255);
  EXPECT_EQ(plain->pev->rendermode, 0);
  RunFrame();
  EXPECT_EQ(tinted->pev->renderamt, 120);
  EXPECT_EQ(tinted->pev->rendermode, 2);
}

}  // namespace
