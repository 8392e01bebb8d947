// kx_amd64's effect entities as the engine runs them: what they send the
// clients, frame by frame, across a save and load, read back with the
// decoder and with glint_amd64's own message readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client_host.h"
#include "console.h"
#include "host.h"
#include "loaded_library.h"
#include "messages.h"
#include "save_game.h"
#include "studio_builder.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

class KxEffectsTest : public ::testing::Test {
 protected:
  KxEffectsTest()
      : game(LoadedLibrary::Of(VT_KX_LIBRARY)), host(game.host), console(game.console), messages(game.messages) {}
  void SetUp() override {
    ASSERT_TRUE(game.loaded) << game.error;
    host.makeCurrent();
    console.install(host.engine());
    messages.install(host.engine());
    host.clearAlerts();
    messages.clear();
  }
  void TearDown() override {
    host.forgetLevel();
    host.worldBoxes = {};
    host.clearAlerts();
    messages.clear();
  }

  // A level of the world, a start spot and `entities`, with ann in slot 1.
  void Start(std::vector<Keys> entities, const char *playerAt = "0 0 -1000") {
    std::vector<vt::host::MapEntity> map{{{{"classname", "worldspawn"}}},
                                         {{{"classname", "info_player_start"}, {"origin", playerAt}}}};
    for (Keys &keys : entities) map.push_back({std::move(keys)});
    host.startLevel("effects", map);
    std::string reject;
    ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
  }

  // Server frames as the engine runs them: the frame, then ann's command.
  void Frames(int count, float frame_time = 0.1f) {
    for (int i = 0; i < count; ++i) {
      host.runFrame(frame_time);
      usercmd_s cmd{};
      cmd.msec = static_cast<uint8_t>(frame_time * 1000);
      host.runCommand(1, cmd);
    }
  }

  edict_t *Named(const char *name) {
    for (int i = 1; i < host.globals().max_entities; ++i) {
      edict_t *e = host.edict(i);
      if (!e->free && e->private_data && std::strcmp(host.string(e->v.targetname), name) == 0) return e;
    }
    return nullptr;
  }
  void Use(const char *name) { host.game().DispatchUse(Named(name), host.edict(1)); }

  // The decoded messages of one name since the last call.
  std::vector<vt::host::DecodedMessage> Take(const std::string &name) {
    std::vector<vt::host::DecodedMessage> taken = messages.decodedNamed(name);
    messages.clear();
    return taken;
  }

  void SaveAndLoad() {
    vt::host::RestoreReport report;
    std::string error;
    ASSERT_TRUE(game.SaveAndLoad(&report, &error)) << error;
    EXPECT_TRUE(report.refused.empty());
  }

  LoadedLibrary &game;
  vt::host::Host &host;
  vt::host::Console &console;
  vt::host::Messages &messages;
};

struct FogStep {
  float seconds;       // run this long first
  int fade;            // then one "SetFog" with this fade time
  int start;           // and start distance (0: the fog is off)
  int spawnflags;      // on/off and fading bits after it
};

// Fade in over 5 s, hold 10 s, fade out over 3 s: each switch is one
// message to the player, and the state bits follow.
TEST_F(KxEffectsTest, FogRunsThroughItsTimeline) {
  Start({{{"classname", "env_fog"}, {"targetname", "fog"}, {"rendercolor", "10 20 30"}, {"startdist", "100"},
          {"enddist", "900"}, {"fadein", "5.7"}, {"holdtime", "10"}, {"fadeout", "3"}}});
  Frames(3);
  EXPECT_TRUE(Take("SetFog").empty()) << "a named fog waits for its use";
  Use("fog");
  const FogStep steps[] = {{0, 5, 100, 0x8001}, {5.2f, 0, 100, 0x1}, {10.1f, -3, 100, 0x8000}, {3.1f, 0, 0, 0}};
  for (const FogStep &step : steps) {
    SCOPED_TRACE(step.fade);
    Frames(static_cast<int>(step.seconds * 10 + 0.5f));
    const auto fogs = Take("SetFog");
    ASSERT_EQ(fogs.size(), 1u);
    EXPECT_EQ(fogs[0].integer("fadetime", 99), step.fade);
    EXPECT_EQ(fogs[0].integer("start"), step.start);
    EXPECT_EQ(fogs[0].integer("r"), step.start ? 10 : 0);
    EXPECT_EQ(Named("fog")->v.spawnflags & 0x8001, step.spawnflags);
  }
  Frames(20);
  EXPECT_TRUE(Take("SetFog").empty());
}

// Fog without a name comes on in the first frame with a player; after a load
// it is sent again, fully on, once.
TEST_F(KxEffectsTest, FogIsSentAgainAfterALoad) {
  Start({{{"classname", "env_fog"}, {"rendercolor", "1 2 3"}, {"startdist", "0"}, {"enddist", "500"}}});
  Frames(2);
  auto fogs = Take("SetFog");
  ASSERT_EQ(fogs.size(), 1u);
  EXPECT_EQ(fogs[0].integer("fadetime", 99), 0);
  EXPECT_EQ(fogs[0].integer("start"), 1) << "a start of 0 is raised to 1";
  SaveAndLoad();
  messages.clear();
  Frames(5);
  fogs = Take("SetFog");
  ASSERT_EQ(fogs.size(), 1u);
  EXPECT_EQ(fogs[0].integer("fadetime", 99), 0);
  EXPECT_EQ(fogs[0].integer("end"), 500);
}

// An unnamed light with a lifetime: on at once with its key, position, radius
// and colour, off after 2 s, then gone; keys follow the order of activation.
TEST_F(KxEffectsTest, AKeyedLightLivesItsLifetime) {
  Start({{{"classname", "env_dlight"}, {"targetname", "lamp"}, {"origin", "8 16 -32"}, {"renderamt", "200"},
          {"rendercolor", "255 128 64.9"}, {"health", "2"}, {"spawnflags", "3"}},
         {{"classname", "env_dlight"}, {"targetname", "other"}, {"message", "1 2 3"}}});
  Frames(1);
  auto lights = Take("KeyedDLight");
  ASSERT_EQ(lights.size(), 1u) << "the named light without the on flag waits";
  const auto key = lights[0].integer("key");
  EXPECT_EQ(lights[0].integer("on"), 1);
  EXPECT_EQ(lights[0].number("x"), 8);
  EXPECT_EQ(lights[0].number("z"), -32);
  EXPECT_EQ(lights[0].integer("radius"), 200);
  EXPECT_EQ(lights[0].integer("b"), 64);
  Frames(15);
  EXPECT_TRUE(Take("KeyedDLight").empty());
  Frames(6);
  lights = Take("KeyedDLight");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].integer("key"), key);
  EXPECT_EQ(lights[0].integer("on"), 0);
  Frames(2);
  EXPECT_EQ(Named("lamp"), nullptr) << "a light of one life goes";

  Use("other");
  lights = Take("KeyedDLight");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].integer("key"), key + 1);
  EXPECT_EQ(lights[0].number("y"), 2) << "the position its locus gives";
  Frames(30);
  EXPECT_TRUE(Take("KeyedDLight").empty()) << "without a lifetime it stays on";
  Use("other");
  lights = Take("KeyedDLight");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].integer("on"), 0);
}

// An entity light follows the entity its target names: sent at its own
// place, with the attachment in the high bits of the entity's index, life 1
// when switched on and 0 when off. A target that names nothing sends nothing
// and says so.
TEST_F(KxEffectsTest, AnEntityLightFollowsItsTarget) {
  Start({{{"classname", "info_target"}, {"targetname", "post"}, {"origin", "40 0 0"}},
         {{"classname", "env_elight"}, {"targetname", "glow"}, {"target", "post"}, {"origin", "8 16 -32"},
          {"impulse", "2"}, {"renderamt", "64"}, {"rendercolor", "255 128 0"}, {"frags", "5"}},
         {{"classname", "env_elight"}, {"targetname", "lost"}, {"target", "nothing"}}});
  Frames(1);
  EXPECT_TRUE(Take("entity light").empty()) << "named lights wait for a use";
  Use("glow");
  auto lights = Take("entity light");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].integer("entity"), host.indexOf(Named("post")) + 4096 * 2);
  EXPECT_EQ(lights[0].number("x"), 8);
  EXPECT_EQ(lights[0].number("z"), -32);
  EXPECT_EQ(lights[0].number("radius"), 64);
  EXPECT_EQ(lights[0].integer("g"), 128);
  EXPECT_EQ(lights[0].integer("life"), 1);
  EXPECT_EQ(lights[0].number("decay"), 5);
  Use("glow");
  lights = Take("entity light");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].integer("life"), 0);
  Use("lost");
  EXPECT_TRUE(Take("entity light").empty());
  EXPECT_TRUE(host.hasAlert("env_elight \"lost\" can't find target nothing\n"));
}

// A particle definition is sent once, a second after the first frame; a use
// then only switches the entity's body.
TEST_F(KxEffectsTest, AParticleIsSentOnceThenToggled) {
  Start({{{"classname", "env_particle"}, {"targetname", "smoke"}, {"message", "aurora/smoke.aur"},
          {"spawnflags", "1"}}});
  Frames(5);
  EXPECT_TRUE(Take("Particle").empty());
  Frames(7);
  const auto sent = Take("Particle");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].integer("entity"), host.indexOf(Named("smoke")));
  EXPECT_EQ(sent[0].text("definition"), "aurora/smoke.aur");
  EXPECT_EQ(Named("smoke")->v.body, 1);
  Use("smoke");
  EXPECT_EQ(Named("smoke")->v.body, 0);
  Use("smoke");
  EXPECT_EQ(Named("smoke")->v.body, 1);
  Frames(20);
  EXPECT_TRUE(Take("Particle").empty());
}

// Each added message as its entity writes it is read by the client library's
// own hook, and the client's light is the one the server described.
TEST_F(KxEffectsTest, TheClientReadsWhatTheEffectsSend) {
  vt::host::ClientHost client;
  std::string error;
  ASSERT_TRUE(client.loadClient(VT_GLINT_AMD64, &error)) << error;
  client.files.addFile("sprites/hud.txt", "");
  ASSERT_TRUE(client.startUp(&error)) << error;
  host.makeCurrent();
  Start({{{"classname", "env_fog"}, {"rendercolor", "10 20 30"}, {"startdist", "50"}, {"enddist", "800"}},
         {{"classname", "env_sky"}, {"origin", "64 0 512"}},
         {{"classname", "env_dlight"}, {"targetname", "lamp"}, {"renderamt", "90"}, {"rendercolor", "1 2 3"}},
         {{"classname", "env_particle"}, {"message", "aurora/smoke.aur"}}});
  messages.clear();
  Frames(15);
  Use("lamp");
  Use("lamp");
  std::vector<std::string> names;
  for (const auto &m : messages.messages) {
    if (m.name.empty() || (m.client != 1 && m.client != -1)) continue;
    if (m.name != "SetFog" && m.name != "SetSky" && m.name != "KeyedDLight" && m.name != "Particle") continue;
    names.push_back(m.name);
    const auto decoded = messages.decode(m);
    EXPECT_TRUE(decoded.known && decoded.complete && decoded.unread == 0) << decoded.describe();
    EXPECT_EQ(client.deliverMessage(m.name, m.payload), 1) << m.name;
    if (m.name == "KeyedDLight" && decoded.integer("on") == 1) {
      ASSERT_EQ(client.dlights.count(static_cast<int>(decoded.integer("key"))), 1u);
      EXPECT_EQ(client.dlights[static_cast<int>(decoded.integer("key"))].radius, 90);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SetFog", "SetSky", "Particle", "KeyedDLight", "KeyedDLight"}));
  client.entries().HUD_Shutdown();
  host.makeCurrent();
}

// Drips of an env_rain: the beam effects it sent since the last call.
std::vector<vt::host::DecodedMessage> Drips(vt::host::Messages &messages) {
  std::vector<vt::host::DecodedMessage> drips = messages.decodedNamed("beam points");
  messages.clear();
  return drips;
}

// Rain that stops at the first obstacle only where there is one: over the
// floor its drips end on it, over the hole none falls; a burst every 0.5 s of
// drips that live 1.5 s, each scrolling within a quarter of its speed.
TEST_F(KxEffectsTest, RainEndsOnTheFloorAndNotOverAHole) {
  host.worldBoxes = {{Vector(-128, -64, -16), Vector(0, 64, 0)}};
  host.brushModels["*1"] = {Vector(-128, -64, -64), Vector(128, 64, 256)};
  Start({{{"classname", "env_rain"}, {"targetname", "rain"}, {"model", "*1"}, {"texture", "sprites/rain.spr"},
          {"m_iExtent", "2"}, {"m_burstSize", "4"}, {"m_dripSpeed", "10"}, {"m_flUpdateTime", "0.5"}}});
  messages.clear();
  Frames(21);
  const auto drips = Drips(messages);
  ASSERT_GE(drips.size(), 4u);
  EXPECT_LE(drips.size(), 20u) << "four bursts of at most four";
  for (const auto &drip : drips) {
    EXPECT_LE(drip.number("x"), 0) << "over the floor only";
    EXPECT_EQ(drip.number("z"), 0) << "ending on it";
    EXPECT_EQ(drip.number("endz"), 256);
    EXPECT_EQ(drip.number("endx"), drip.number("x")) << "straight down";
    EXPECT_EQ(drip.integer("life"), 15);
    EXPECT_GE(drip.integer("scroll"), 8);
    EXPECT_LE(drip.integer("scroll"), 12);
    EXPECT_EQ(drip.integer("r"), 255) << "white without a colour";
  }
  Use("rain");
  Frames(10);
  EXPECT_TRUE(Drips(messages).empty()) << "switched off";
}

// A fall that never crosses the volume along its axis (pitch 180 is
// horizontal) sends no drip and says so once; nothing infinite reaches the wire.
TEST_F(KxEffectsTest, RainWithAHorizontalAngleSendsNothing) {
  host.brushModels["*1"] = {Vector(-128, -64, -64), Vector(128, 64, 256)};
  Start({{{"classname", "env_rain"}, {"targetname", "sleet"}, {"model", "*1"}, {"texture", "sprites/rain.spr"},
          {"pitch", "180"}, {"m_flUpdateTime", "0.2"}}});
  messages.clear();
  Frames(20);
  EXPECT_TRUE(Drips(messages).empty());
  int alerts = 0;
  for (const auto &alert : host.alerts())
    alerts += alert.text.rfind("env_rain \"sleet\": its angles do not cross", 0) == 0;
  EXPECT_EQ(alerts, 1);
}

// Counts a map gives near the integer limit: a burst of rain (three times the
// size without times) and a warp ball's beams are cut to the work of one
// think, with one alert for each entity however often it thinks.
TEST_F(KxEffectsTest, BurstsNearTheIntegerLimitAreCutToOneThinksWork) {
  host.brushModels["*1"] = {Vector(-128, -64, -64), Vector(128, 64, 256)};
  Start({{{"classname", "env_rain"}, {"targetname", "storm"}, {"model", "*1"}, {"texture", "sprites/rain.spr"},
          {"m_burstSize", "715827883"}},
         {{"classname", "env_rain"}, {"targetname", "drizzle"}, {"model", "*1"}, {"texture", "sprites/rain.spr"},
          {"m_burstSize", "715827882"}, {"m_iExtent", "2"}, {"m_flUpdateTime", "0.2"}},
         {{"classname", "env_warpball"}, {"targetname", "warp"}, {"origin", "0 0 64"}, {"frags", "2147483647"},
          {"health", "100"}}});
  messages.clear();
  Frames(11);
  EXPECT_EQ(Drips(messages).size(), 1024u) << "the storm's one burst; the drizzle finds no floor";
  Use("warp");
  Use("warp");
  for (const char *start : {"env_rain \"storm\": ", "env_rain \"drizzle\": ", "env_warpball \"warp\": "}) {
    int alerts = 0;
    for (const auto &alert : host.alerts()) alerts += alert.text.rfind(start, 0) == 0;
    EXPECT_EQ(alerts, 1) << start;
  }
}

// The value of one physics key of a client, or "" when it has none.
std::string PhysicsKey(vt::host::Host &host, int slot, const std::string &key) {
  const std::string info = host.physicsInfo(slot) + "\\";
  const std::string marker = "\\" + key + "\\";
  const size_t at = info.find(marker);
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size();
  return info.substr(from, info.find('\\', from) - from);
}

// Two players each change their own steps and switch them back; a type
// number wins over the step sound; a name too long for its variants is not
// precached, the others are in all four.
TEST_F(KxEffectsTest, FootstepsChangeEachPlayersOwnSteps) {
  const std::string longName = "player/" + std::string(190, 'l') + "?.wav";
  Start({{{"classname", "env_footsteps"}, {"targetname", "steps"}, {"frags", "3"}, {"noise", "player/pl_mud?.wav"},
          {"noise1", "player/pl_rope?.wav"}, {"noise2", longName}},
         {{"classname", "env_footsteps"}, {"targetname", "setonce"}, {"noise3", "player/pl_swim1.wav"},
          {"spawnflags", "3"}}});
  std::string reject;
  ASSERT_TRUE(host.connectClient(2, "bob", &reject)) << reject;
  EXPECT_TRUE(host.isPrecachedSound("player/pl_rope3.wav"));
  EXPECT_FALSE(host.isPrecachedSound("player/pl_rope?.wav"));
  EXPECT_TRUE(host.hasAlert("env_footsteps \"steps\": sound name too long, not precached: " + longName + "\n"));

  edict_t *steps = Named("steps");
  host.game().DispatchUse(steps, host.edict(0));
  EXPECT_EQ(PhysicsKey(host, 1, "stype"), "") << "only players";
  host.game().DispatchUse(steps, host.edict(1));
  EXPECT_EQ(PhysicsKey(host, 1, "stype"), "3");
  EXPECT_EQ(PhysicsKey(host, 1, "ssnd"), "");
  EXPECT_EQ(PhysicsKey(host, 1, "lsnd"), "player/pl_rope?.wav");
  EXPECT_EQ(PhysicsKey(host, 2, "lsnd"), "") << "bob's steps are his own";
  host.game().DispatchUse(steps, host.edict(2));
  EXPECT_EQ(PhysicsKey(host, 2, "lsnd"), "player/pl_rope?.wav");
  EXPECT_EQ(steps->v.impulse, 3) << "a bit for each";
  host.game().DispatchUse(steps, host.edict(1));
  EXPECT_EQ(PhysicsKey(host, 1, "stype"), "0");
  EXPECT_EQ(PhysicsKey(host, 1, "lsnd"), "0");
  EXPECT_EQ(PhysicsKey(host, 2, "lsnd"), "player/pl_rope?.wav");
  EXPECT_EQ(steps->v.impulse, 2);

  host.game().DispatchUse(Named("setonce"), host.edict(2));
  EXPECT_EQ(PhysicsKey(host, 2, "psnd"), "player/pl_swim1.wav");
  Frames(1);
  EXPECT_EQ(Named("setonce"), nullptr) << "set once, then gone";
}

// The entities of one class name in the level.
std::vector<edict_t *> OfClass(vt::host::Host &host, const char *classname) {
  std::vector<edict_t *> found;
  for (int i = 1; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e->free && e->private_data && std::strcmp(host.string(e->v.classname), classname) == 0) found.push_back(e);
  }
  return found;
}

// A warp ball in a small room: its beams end on the walls and go after a
// second, its two sprites glow, and its targets fire half a second later.
TEST_F(KxEffectsTest, AWarpBallArcsToTheWallsAndFiresLater) {
  host.addClosedRoom(64, 128);
  Start({{{"classname", "env_warpball"}, {"targetname", "warp"}, {"origin", "0 0 64"}, {"frags", "10"},
          {"health", "200"}, {"target", "arrived"}},
         {{"classname", "env_shockwave"}, {"targetname", "arrived"}, {"netname", "sprites/shockwave.spr"},
          {"m_iHeight", "32"}, {"m_iRadius", "300"}, {"m_iTime", "5"}, {"origin", "0 0 8"}}});
  Use("warp");
  const auto beams = OfClass(host, "beam");
  EXPECT_EQ(beams.size(), 10u) << "every direction meets a wall of a small room";
  for (edict_t *beam : beams) {
    const Vector end = beam->v.angles;
    const bool onAWall = std::fabs(end.x) >= 63.9f || std::fabs(end.y) >= 63.9f || end.z <= 0.1f || end.z >= 127.9f;
    EXPECT_TRUE(onAWall) << end.x << " " << end.y << " " << end.z;
  }
  EXPECT_EQ(OfClass(host, "env_sprite").size(), 2u);
  Frames(4);
  EXPECT_TRUE(messages.decodedNamed("beam cylinder").empty()) << "not yet";
  Frames(2);
  const auto rings = Take("beam cylinder");
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].number("z"), 24) << "raised by half the height";
  EXPECT_EQ(rings[0].number("axisz"), 324);
  EXPECT_EQ(rings[0].integer("width"), 16);
  EXPECT_EQ(rings[0].integer("life"), 5);
  Frames(6);
  EXPECT_TRUE(OfClass(host, "beam").empty()) << "the beams live a second";
  EXPECT_EQ(Named("arrived"), nullptr) << "a shock wave used once goes";
  EXPECT_NE(Named("warp"), nullptr) << "a warp ball stays";
}

// A repeatable quake effect sends its type and, for a particle burst, its
// radius, colour and duration, each time it is used.
TEST_F(KxEffectsTest, AQuakeEffectSendsItsBurstEachUse) {
  Start({{{"classname", "env_quakefx"}, {"targetname", "burst"}, {"origin", "16 0 32"}, {"impulse", "122"},
          {"armortype", "40"}, {"frags", "250"}, {"health", "1.5"}, {"spawnflags", "1"}}});
  for (int use = 0; use < 2; ++use) {
    Use("burst");
    Frames(1);
    const auto bursts = Take("particle burst");
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].number("x"), 16);
    EXPECT_EQ(bursts[0].integer("radius"), 40);
    EXPECT_EQ(bursts[0].integer("color"), 250);
    EXPECT_EQ(bursts[0].integer("duration"), 15);
  }
}

// A trail on two named entities: one use gives both a trail that follows
// them, the next takes both away; its state follows.
TEST_F(KxEffectsTest, ABeamTrailFollowsItsTargetsUntilUsedAgain) {
  Start({{{"classname", "env_beamtrail"}, {"targetname", "trail"}, {"target", "mover"}, {"spawnflags", "1"},
          {"netname", "sprites/smoke.spr"}, {"health", "2.5"}, {"armorvalue", "6"}, {"rendercolor", "9 8 7"},
          {"renderamt", "200"}},
         {{"classname", "info_target"}, {"targetname", "mover"}, {"origin", "10 0 0"}},
         {{"classname", "info_target"}, {"targetname", "mover"}, {"origin", "20 0 0"}, {"spawnflags", "1"}}});
  EXPECT_EQ(messages.decodedNamed("beam follow").size(), 0u) << "a trail that starts off waits";
  Use("trail");
  auto trails = Take("beam follow");
  ASSERT_EQ(trails.size(), 2u);
  EXPECT_EQ(trails[0].integer("life"), 25);
  EXPECT_EQ(trails[0].integer("width"), 6);
  EXPECT_EQ(trails[1].integer("brightness"), 200);
  EXPECT_EQ(Named("trail")->v.spawnflags & 1, 0) << "on";
  Use("trail");
  EXPECT_EQ(messages.decodedNamed("beam follow").size(), 0u);
  EXPECT_EQ(Take("kill beam").size(), 2u);
  EXPECT_EQ(Named("trail")->v.spawnflags & 1, 1) << "off";
}

// A decal of the blood group, sprayed where the entity's forward direction
// meets a wall within 4000 units; nothing where it meets none.
TEST_F(KxEffectsTest, ADecalIsSprayedWhereItsLineMeetsTheWorld) {
  host.worldBoxes = {{Vector(300, -64, 0), Vector(316, 64, 128)}};
  Start({{{"classname", "env_decal"}, {"targetname", "splat"}, {"impulse", "2"}, {"origin", "0 0 64"}},
         {{"classname", "env_decal"}, {"targetname", "miss"}, {"impulse", "2"}, {"origin", "0 0 64"},
          {"angles", "0 180 0"}}});
  Use("miss");
  Use("splat");
  const auto decals = Take("bsp decal");
  ASSERT_EQ(decals.size(), 1u);
  EXPECT_EQ(decals[0].number("x"), 300);
  EXPECT_EQ(decals[0].integer("entity"), 0) << "the world";
  std::vector<int64_t> blood;
  for (int i = 1; i <= 6; ++i) blood.push_back(messages.decalIndex(("{blood" + std::to_string(i)).c_str()));
  EXPECT_NE(std::find(blood.begin(), blood.end(), decals[0].integer("decal")), blood.end());
}

// Blood without a colour is red, and bleeds at the locus its target names;
// a repeatable funnel plays at its position each use; a dispenser drops its
// can there and no second one before the first is taken.
TEST_F(KxEffectsTest, BloodFunnelAndCanComeAtTheirLocus) {
  Start({{{"classname", "info_target"}, {"targetname", "spot"}, {"origin", "100 20 30"}},
         {{"classname", "env_blood"}, {"targetname", "bleed"}, {"target", "spot"}, {"amount", "20"}},
         {{"classname", "env_funnel"}, {"targetname", "funnel"}, {"message", "spot"}, {"spawnflags", "2"}},
         {{"classname", "env_beverage"}, {"targetname", "soda"}, {"target", "spot"}}});
  Use("bleed");
  const auto drops = Take("blood sprite");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].integer("color"), 247);
  EXPECT_EQ(drops[0].number("x"), 100);
  for (int use = 0; use < 2; ++use) {
    Use("funnel");
    Frames(1);
    const auto funnels = Take("large funnel");
    ASSERT_EQ(funnels.size(), 1u);
    EXPECT_EQ(funnels[0].number("y"), 20);
  }
  Use("soda");
  Use("soda");
  const auto cans = OfClass(host, "item_sodacan");
  ASSERT_EQ(cans.size(), 1u);
  EXPECT_EQ(cans[0]->v.origin.z, 30);
  EXPECT_EQ(Named("soda")->v.health, 9);
}

// A blood stream aims along the velocity its "netname" gives, and a funnel
// shows the sprite its "netname" names.
TEST_F(KxEffectsTest, BloodAimsAndAFunnelShowsWhatTheirKeysName) {
  Start({{{"classname", "env_blood"}, {"targetname", "bleed"}, {"netname", "0 0 -1"}, {"spawnflags", "2"},
          {"amount", "20"}},
         {{"classname", "env_funnel"}, {"targetname", "funnel"}, {"netname", "sprites/glow01.spr"}}});
  Use("bleed");
  const auto streams = Take("blood stream");
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].integer("dirx"), 0);
  EXPECT_EQ(streams[0].integer("dirz"), -1);
  Use("funnel");
  const auto funnels = Take("large funnel");
  ASSERT_EQ(funnels.size(), 1u);
  const auto glow = std::find(host.models.begin(), host.models.end(), "sprites/glow01.spr");
  ASSERT_NE(glow, host.models.end());
  EXPECT_EQ(funnels[0].integer("sprite"), glow - host.models.begin() + 1);
}

// A laser for each value of "m_iStoppedBy" across a glass pane and a player:
// even values stop at the glass, odd ones pass it; values below 4 stop at
// the player, 4 and above pass through; 5 reaches the wall.
TEST_F(KxEffectsTest, WhatStopsALaser) {
  host.addClosedRoom(512, 256);
  host.brushModels["*1"] = {Vector(50, -64, 0), Vector(60, 64, 128)};
  std::vector<Keys> entities{{{"classname", "func_wall"}, {"model", "*1"}, {"rendermode", "2"}},
                             {{"classname", "info_target"}, {"targetname", "aim"}, {"origin", "600 0 36"}}};
  for (int stoppedBy = 0; stoppedBy <= 5; ++stoppedBy)
    entities.push_back({{"classname", "env_laser"}, {"targetname", "laser" + std::to_string(stoppedBy)},
                        {"spawnflags", "1"}, {"texture", "sprites/laserbeam.spr"}, {"LaserTarget", "aim"},
                        {"origin", "-200 0 36"}, {"m_iStoppedBy", std::to_string(stoppedBy)}});
  Start(entities, "100 0 37");
  Frames(3);
  ASSERT_NEAR(host.edict(1)->v.origin.x, 100, 1) << "ann stands in the line";
  const float glass = 50, player = 84, wall = 512;
  const float expected[] = {glass, player, glass, player, glass, wall};
  for (int stoppedBy = 0; stoppedBy <= 5; ++stoppedBy) {
    edict_t *laser = Named(("laser" + std::to_string(stoppedBy)).c_str());
    ASSERT_NE(laser, nullptr);
    EXPECT_NEAR(laser->v.angles.x, expected[stoppedBy], 0.5f) << "m_iStoppedBy " << stoppedBy;
  }
}

// A laser aiming along a velocity keeps doing so after a load: moved, its
// beam still ends that far from its start.
TEST_F(KxEffectsTest, ALaserKeepsItsTowardsModeAcrossALoad) {
  Start({{{"classname", "env_laser"}, {"targetname", "pointer"}, {"spawnflags", "1"},
          {"texture", "sprites/laserbeam.spr"}, {"origin", "0 0 36"}, {"m_iTowardsMode", "1"},
          {"LaserTarget", "100 0 0"}}});
  Frames(2);
  EXPECT_EQ(Named("pointer")->v.angles.x, 100);
  SaveAndLoad();
  Named("pointer")->v.origin = Vector(0, 50, 36);
  Frames(2);
  const Vector end = Named("pointer")->v.angles;
  EXPECT_EQ(end.x, 100);
  EXPECT_EQ(end.y, 50);
}

// A smooth laser without sprite names carries its beam between two invisible
// sprites; an end sprite given as a file glows in the laser's colour.
TEST_F(KxEffectsTest, ALasersEndSprites) {
  Start({{{"classname", "env_laser"}, {"targetname", "smooth"}, {"spawnflags", "1025"},
          {"texture", "sprites/laserbeam.spr"}, {"origin", "0 0 36"}, {"LaserTarget", "far"}},
         {{"classname", "env_laser"}, {"targetname", "glowing"}, {"spawnflags", "1"}, {"rendercolor", "255 10 20.7"},
          {"texture", "sprites/laserbeam.spr"}, {"origin", "0 0 36"}, {"LaserTarget", "far"},
          {"EndSprite", "sprites/glow01.spr"}},
         {{"classname", "info_target"}, {"targetname", "far"}, {"origin", "200 0 36"}}});
  Frames(3);
  edict_t *smooth = Named("smooth");
  EXPECT_EQ(smooth->v.rendermode & 0x0F, 2) << "a beam between two entities";
  const auto sprites = OfClass(host, "env_sprite");
  ASSERT_EQ(sprites.size(), 3u);
  int glows = 0;
  for (edict_t *sprite : sprites) {
    if (std::strcmp(host.string(sprite->v.model), "sprites/glow01.spr") != 0) continue;
    ++glows;
    EXPECT_EQ(sprite->v.rendermode, 3);
    EXPECT_EQ(sprite->v.rendercolor.z, 20);
    EXPECT_EQ(sprite->v.origin.x, 200) << "at the beam's end";
  }
  EXPECT_EQ(glows, 1);
}

// A "StartSprite" naming a map's env_sprite carries that sprite at the beam's
// start; once the map removes it, the laser runs on without it (a smooth one
// is then drawn between points). A name of another class is refused.
TEST_F(KxEffectsTest, ALaserOutlivesTheStartSpriteItNames) {
  Start({{{"classname", "env_sprite"}, {"targetname", "spot"}, {"model", "sprites/glow01.spr"}, {"origin", "50 50 50"}},
         {{"classname", "env_sprite"}, {"targetname", "spot2"}, {"model", "sprites/glow01.spr"}, {"origin", "50 50 50"}},
         {{"classname", "env_laser"}, {"targetname", "plain"}, {"spawnflags", "1"}, {"StartSprite", "spot"},
          {"texture", "sprites/laserbeam.spr"}, {"origin", "0 0 36"}, {"LaserTarget", "far"}},
         {{"classname", "env_laser"}, {"targetname", "smooth"}, {"spawnflags", "1025"}, {"StartSprite", "spot2"},
          {"texture", "sprites/laserbeam.spr"}, {"origin", "0 0 36"}, {"LaserTarget", "far"}},
         {{"classname", "env_laser"}, {"targetname", "wrong"}, {"spawnflags", "1"}, {"StartSprite", "far"},
          {"texture", "sprites/laserbeam.spr"}, {"origin", "0 0 36"}, {"LaserTarget", "far"}},
         {{"classname", "info_target"}, {"targetname", "far"}, {"origin", "200 0 36"}},
         {{"classname", "trigger_relay"}, {"targetname", "clear"}, {"killtarget", "spot"}},
         {{"classname", "trigger_relay"}, {"targetname", "clear2"}, {"killtarget", "spot2"}}});
  EXPECT_TRUE(host.hasAlert("env_laser \"wrong\" found startsprite far, but can't use: not an env_sprite\n"));
  Frames(3);
  EXPECT_EQ(Named("spot")->v.origin, Vector(0, 0, 36)) << "the named sprite sits at the start";
  EXPECT_EQ(Named("smooth")->v.rendermode & 0x0F, 2) << "drawn between its sprites";
  Use("clear");
  Use("clear2");
  Frames(5);
  ASSERT_EQ(Named("spot"), nullptr);
  ASSERT_EQ(Named("spot2"), nullptr);
  for (const char *name : {"plain", "smooth"}) {
    edict_t *laser = Named(name);
    ASSERT_NE(laser, nullptr) << name;
    EXPECT_EQ(laser->v.rendermode & 0x0F, 0) << name << ": drawn between points";
    EXPECT_EQ(laser->v.origin, Vector(0, 0, 36)) << name;
    EXPECT_EQ(laser->v.angles, Vector(200, 0, 36)) << name << ": still reaching its aim";
  }
}

// A sprite rides on the attachment of the entity it names and fires its
// targets as it is switched; one that names nothing never shows.
TEST_F(KxEffectsTest, ASpriteFollowsItsEntityAndFiresItsTargets) {
  Start({{{"classname", "info_target"}, {"targetname", "mover"}, {"origin", "10 0 0"}, {"spawnflags", "1"}},
         {{"classname", "env_sprite"}, {"targetname", "flare"}, {"model", "sprites/glow01.spr"}, {"message", "mover"},
          {"frags", "1.9"}, {"target", "whoosh"}},
         {{"classname", "env_sprite"}, {"targetname", "lost"}, {"model", "sprites/glow01.spr"}, {"message", "none"}},
         {{"classname", "env_funnel"}, {"targetname", "whoosh"}, {"spawnflags", "2"}}});
  edict_t *flare = Named("flare");
  EXPECT_EQ(flare->v.effects, 0x80) << "named: starts hidden";
  Use("flare");
  EXPECT_EQ(flare->v.effects, 0);
  EXPECT_EQ(flare->v.aiment, Named("mover"));
  EXPECT_EQ(flare->v.movetype, 12);
  EXPECT_EQ(flare->v.body, 1);
  Use("flare");
  EXPECT_EQ(flare->v.effects, 0x80);
  EXPECT_EQ(Take("large funnel").size(), 2u) << "its targets, on each switch";
  Use("lost");
  EXPECT_EQ(Named("lost")->v.effects, 0x80);
}

// A model with two sequences of 5 frames at 10 frames a second.
void AddSwingModel(vt::host::Host &host) {
  vt::host::StudioModelDesc model;
  model.name = "swing";
  vt::host::StudioSequence open, close;
  open.label = "open";
  open.frames = 5;
  close.label = "close";
  close.frames = 5;
  model.sequences = {open, close};
  host.addStudioModel("models/swing.mdl", model);
}

// Actions 2 and 2 alternate the two sequences without a use, and the state
// with them; action 0 freezes on the last frame until a use plays the other
// sequence; an unknown name plays the first with a message; the solid flag
// gives a 20-unit box.
TEST_F(KxEffectsTest, AnAnimatedModelPlaysFlipsAndFreezes) {
  AddSwingModel(host);
  Start({{{"classname", "env_model"}, {"targetname", "door"}, {"model", "models/swing.mdl"},
          {"m_iszSequence_On", "open"}, {"m_iszSequence_Off", "close"}, {"m_iAction_On", "2"},
          {"m_iAction_Off", "2"}, {"spawnflags", "4"}},
         {{"classname", "env_model"}, {"targetname", "lid"}, {"model", "models/swing.mdl"},
          {"m_iszSequence_On", "close"}, {"m_iszSequence_Off", "nosuch"}}});
  edict_t *door = Named("door");
  edict_t *lid = Named("lid");
  EXPECT_EQ(door->v.maxs, Vector(10, 10, 10));
  EXPECT_EQ(door->v.sequence, 0);
  std::vector<int> flips;
  for (int i = 0; i < 24; ++i) {
    Frames(1);
    if (flips.empty() || flips.back() != (door->v.spawnflags & 1)) flips.push_back(door->v.spawnflags & 1);
  }
  EXPECT_GE(flips.size(), 4u) << "about half a second each way";
  EXPECT_EQ(door->v.sequence, (door->v.spawnflags & 1) ? 1 : 0);

  EXPECT_EQ(lid->v.sequence, 1);
  EXPECT_EQ(lid->v.nextthink, 0) << "frozen";
  Use("lid");
  EXPECT_EQ(lid->v.spawnflags & 1, 1) << "off";
  EXPECT_EQ(lid->v.sequence, 0) << "the unknown name plays the first";
  EXPECT_TRUE(host.hasAlert("env_model lid: unknown sequence \"nosuch\"\n"));
}

int AlertsSaying(const vt::host::Host &host, const std::string &text) {
  return static_cast<int>(std::count_if(host.alerts().begin(), host.alerts().end(),
                                        [&](const vt::host::Alert &a) { return a.text == text; }));
}

// Delay 0 throws the whole volley in one frame: each gib named, flying at the
// locus velocity times the factor, each firing the spawn target; a
// non-repeating shooter then goes.
TEST_F(KxEffectsTest, AShooterWithoutDelayThrowsItsVolleyInOneFrame) {
  host.spriteFrames["models/hgibs.mdl"] = 6;
  Start({{{"classname", "gibshooter"}, {"targetname", "shooter"}, {"origin", "0 0 64"}, {"delay", "0"},
          {"m_iGibs", "5"}, {"m_iszVelocity", "300 0 0"}, {"m_flVelocity", "2"}, {"m_flVariance", "0"},
          {"m_iszTargetName", "piece"}, {"m_iszSpawnTarget", "whoosh"}},
         {{"classname", "env_funnel"}, {"targetname", "whoosh"}, {"spawnflags", "2"}}});
  Use("shooter");
  Frames(1);
  const std::vector<edict_t *> gibs = OfClass(host, "gib");
  ASSERT_EQ(gibs.size(), 5u);
  for (edict_t *gib : gibs) {
    EXPECT_STREQ(host.string(gib->v.targetname), "piece");
    EXPECT_NEAR(gib->v.velocity.x, 600, 0.5f);
    EXPECT_NEAR(gib->v.velocity.y, 0, 0.5f);
    EXPECT_GE(gib->v.body, 1) << "part 0 is the skull";
    EXPECT_LE(gib->v.body, 5);
  }
  EXPECT_EQ(Take("large funnel").size(), 5u);
  Frames(1);
  EXPECT_EQ(Named("shooter"), nullptr);
}

// Yellow blood throws alien gibs; an env_shooter's sticky pieces (physics 1)
// fall without bouncing and stick where they land; a shooter without a model
// loads none.
TEST_F(KxEffectsTest, ShootersThrowTheGibsOfTheirBloodAndStickyPieces) {
  host.spriteFrames["models/agibs.mdl"] = 4;
  Start({{{"classname", "gibshooter"}, {"targetname", "alien"}, {"origin", "0 0 64"}, {"delay", "0"},
          {"m_iGibs", "2"}, {"m_iBloodColor", "195"}, {"m_iszTargetName", "alien_gib"}},
         {{"classname", "env_shooter"}, {"targetname", "sticky"}, {"origin", "0 0 64"}, {"delay", "0"},
          {"m_iGibs", "1"}, {"shootmodel", "models/hgibs.mdl"}, {"m_iPhysics", "1"}, {"m_iszTargetName", "stuck"}},
         {{"classname", "env_shooter"}, {"targetname", "bare"}}});
  EXPECT_EQ(std::count(host.models.begin(), host.models.end(), std::string()), 0);
  Use("alien");
  Use("sticky");
  Frames(1);
  int aliens = 0, stuck = 0;
  for (edict_t *gib : OfClass(host, "gib")) {
    const std::string name = host.string(gib->v.targetname);
    if (name == "alien_gib") {
      ++aliens;
      EXPECT_STREQ(host.string(gib->v.model), "models/agibs.mdl");
    } else if (name == "stuck") {
      ++stuck;
      EXPECT_EQ(gib->v.movetype, 6) << "tossed, not bouncing";
      EXPECT_EQ(gib->v.solid, 2);
      EXPECT_EQ(gib->v.maxs, Vector(0, 0, 0));
    }
  }
  EXPECT_EQ(aliens, 2);
  EXPECT_EQ(stuck, 1);
}

// Shots fire their touch targets at most once a tenth of a second, the other
// one with what they touched as activator (the player: the marker shooter
// throws at its activator's place); a load makes them again.
TEST_F(KxEffectsTest, ShotsFireTheirTouchTargetsAndOutliveASaveAndLoad) {
  Start({{{"classname", "env_shooter"}, {"targetname", "gun"}, {"origin", "0 0 64"}, {"delay", "0"},
          {"m_iGibs", "1"}, {"shootmodel", "sprites/glow01.spr"}, {"m_iPhysics", "3"}, {"m_vecSize", "16 16 16"},
          {"m_iszTouch", "whoosh"}, {"m_iszTouchOther", "marker"}, {"m_flGibLife", "100"}},
         {{"classname", "env_funnel"}, {"targetname", "whoosh"}, {"spawnflags", "2"}},
         {{"classname", "env_shooter"}, {"targetname", "marker"}, {"delay", "0"}, {"m_iGibs", "1"},
          {"spawnflags", "1"}, {"shootmodel", "sprites/glow01.spr"}, {"m_iPhysics", "2"}, {"m_iszPosition", "*locus"},
          {"m_iszTargetName", "mark"}}},
        "0 0 -1000");
  Use("gun");
  Frames(1);
  SaveAndLoad();
  const std::vector<edict_t *> shots = OfClass(host, "shot");
  ASSERT_EQ(shots.size(), 1u);
  edict_t *shot = shots[0];
  EXPECT_EQ(shot->v.movetype, 9);
  EXPECT_EQ(shot->v.solid, 3);
  EXPECT_EQ(shot->v.mins, Vector(-8, -8, -8));
  EXPECT_EQ(shot->v.maxs, Vector(8, 8, 8));
  messages.clear();
  edict_t *player = host.edict(1);
  host.game().DispatchTouch(shot, player);
  host.game().DispatchTouch(shot, player);
  EXPECT_EQ(Take("large funnel").size(), 1u) << "once within a tenth of a second";
  Frames(1);
  edict_t *mark = Named("mark");
  ASSERT_NE(mark, nullptr);
  EXPECT_LT((mark->v.origin - player->v.origin).Length(), 40) << "at the player";
  Frames(1);
  host.game().DispatchTouch(shot, host.edict(0));
  EXPECT_EQ(Take("large funnel").size(), 1u);
  EXPECT_EQ(OfClass(host, "shot").size(), 2u) << "the world fires no touch-other target";
}

// A volley larger than the free entities, of shots that live long: the
// shooter stops with one alert when no entity is left, refills, and stops
// again on its next use; the server runs on.
TEST_F(KxEffectsTest, AShooterStopsWhenNoEntityIsLeft) {
  Start({{{"classname", "env_shooter"}, {"targetname", "gun"}, {"delay", "0"}, {"m_iGibs", "5000"},
          {"spawnflags", "1"}, {"shootmodel", "sprites/glow01.spr"}, {"m_iPhysics", "2"}, {"m_flGibLife", "1000"}}});
  const std::string stop = "env_shooter \"gun\" has no free entity for its pieces: it stops\n";
  for (int use = 1; use <= 2; ++use) {
    Use("gun");
    Frames(1);
    EXPECT_EQ(AlertsSaying(host, stop), use);
    EXPECT_EQ(AlertsSaying(host, "no free entity slot\n"), use) << "one failed request per volley";
  }
  EXPECT_GT(OfClass(host, "shot").size(), 900u);
  EXPECT_NE(Named("gun"), nullptr);
  Frames(3);
}

}  // namespace
