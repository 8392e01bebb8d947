// Weapon fire events as the engine delivers them to the hooked handlers:
// what the shooter sees and hears, and the local player's bullets traced
// into a wall of the view's world.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "client_fixture.h"
#include "ev_hldm.h"
#include "pm_defs.h"

namespace {

// Plays weapon event scripts through the host and checks the effects, engine calls and sounds it
// recorded. The fixture sets a wall 100 units ahead, so a straight shot from the origin must end
// at x = 100. The numbers given to effectsOf and callsOf select the recorded engine function. The
// records pile up within a test, so tests that fire repeatedly either clear them between shots or
// expect running totals. The beam tests build on the same wall and also reset the client's global
// beam, flare and push-back variables.
enum { kWall = 5 };  // the physics entity of the wall

class EventsTest : public ClientTest {
 protected:
  // The base class must come first, as it attaches the client entry points that StartUp then runs.
  // The shell model is registered before any event is played, and its index is kept to compare
  // with the shell thrown.
  void SetUp() override {
    ClientTest::SetUp();
    host.console.defineEngineVariable("r_decals", "1");
    StartUp();
    shell = host.addStudioModelBytes("models/9mm_shell.mdl", {});
    // A wall 100 units ahead along +x, of physics entity kWall.
    vt::host::WorldBox wall;
    wall.mins = Vector(100, -100, -100);
    wall.maxs = Vector(116, 100, 100);
    wall.entity = kWall;
    wall.texture = "metalwall";
    host.worldBoxes.push_back(wall);
    // The box carries only the entity's number; what the bullet struck is described by the
    // physents entry of that number. The two must agree, or tests that change the wall's class,
    // render mode or solidity would have no effect on the shot.
    physent_s brush{};
    brush.solid = 4;
    host.physents[kWall] = brush;
  }
  void TearDown() override {
    // The muzzle flash is a bit left set on the view model, so it is cleared before the base
    // teardown.
    host.viewModel.curstate.effects = 0;
    ClientTest::TearDown();
  }

  // All other fields stay zero: origin at the world's origin, view along +x, no spread, not
  // ducking and both flags off. Tests set just the fields they are about.
  static event_args_s Shot(int entity) {
    event_args_s args{};
    args.entindex = entity;
    return args;
  }
  std::vector<std::string> SoundsPlayed() const {
    std::vector<std::string> samples;
    for (const auto &sound : host.sounds) samples.push_back(sound.sample);
    return samples;
  }
  size_t Count(const std::string &sample) const {
    size_t n = 0;
    // The comparison yields 0 or 1, so the sum is the number of matching sounds.
    for (const auto &sound : host.sounds) n += sound.sample == sample;
    return n;
  }

  int shell = 0;
};

TEST_F(EventsTest, LocalPistolShotShowsOnceWithItsBulletInTheWall) {
  event_args_s args = Shot(1);
  args.bparam1 = 1;  // the clip emptied
  ASSERT_TRUE(host.playEvent("events/glock1.sc", args));

  const auto anims = host.callsOf(66);
  ASSERT_EQ(anims.size(), 1u);
  // The recorded detail is the animation's number followed by the view model's body.
  EXPECT_EQ(anims[0]->detail, "4 0") << "the empty clip's shot";
  EXPECT_EQ(host.viewModel.curstate.effects & 2, 2) << "muzzle flash";
  const auto shells = host.effectsOf(48);
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0]->model, shell);
  EXPECT_EQ(Count("weapons/pl_gun3.wav"), 1u);
  EXPECT_EQ(host.sounds[0].channel, 1);
  // The pitch varies from shot to shot, so a range is accepted instead of one value.
  EXPECT_GE(host.sounds[0].pitch, 98);
  EXPECT_LE(host.sounds[0].pitch, 101);

  const auto decals = host.effectsOf(53);
  ASSERT_EQ(decals.size(), 1u);
  // Only the prefix is compared, as the decal is one of several variants whose names go on
  // differently.
  EXPECT_EQ(decals[0]->name.substr(0, 5), "{shot");
  EXPECT_EQ(decals[0]->entity, kWall);
  EXPECT_EQ(decals[0]->model, 0) << "on the entity's own model";
  EXPECT_FLOAT_EQ(decals[0]->a.x, 100) << "on the wall's face";
  // A push left without its pop would keep the movement state of the trace in force for whatever
  // runs next.
  EXPECT_EQ(host.pmStateDepth, 0) << "every push of the movement states popped";
}

TEST_F(EventsTest, AnotherPlayersPistolShotIsHeardButNotTraced) {
  // Player 2 fires while the local player is 1, so the handler must take the path for somebody
  // else's shot: sound and shell, but nothing on the view model.
  host.playEvent("events/glock2.sc", Shot(2));
  EXPECT_EQ(Count("weapons/pl_gun3.wav"), 1u);
  EXPECT_EQ(host.effectsOf(48).size(), 1u) << "its shell";
  EXPECT_TRUE(host.callsOf(66).empty()) << "no animation of the local view model";
  EXPECT_EQ(host.viewModel.curstate.effects & 2, 0);
  EXPECT_TRUE(host.callsOf(15, vt::host::ClientCall::Events).empty()) << "no bullet traced";
}

TEST_F(EventsTest, LocalBulletPuffsSmokeFromTheWallItStrikes) {
  // The sprite has to be registered before the shot, for the puff is expected to carry this very
  // index.
  const int smoke = host.addStudioModelBytes("sprites/wallsmoke.spr", {});
  host.playEvent("events/glock1.sc", Shot(1));
  const auto puffs = host.effectsOf(50);
  ASSERT_EQ(puffs.size(), 1u);
  EXPECT_EQ(puffs[0]->model, smoke);
  EXPECT_FLOAT_EQ(puffs[0]->a.x, 100) << "on the wall's face";
}

TEST_F(EventsTest, BulletHolesByWhatTheWallIs) {
  struct Case {
    int classNumber, renderMode;
    const char *decal;
    bool decals;
  } const cases[] = {{0, 0, "{shot", true}, {1, 0, "{break", true}, {0, 2, "{bproof1", true}, {0, 0, "", false}};
  // Each case sets class, render mode and r_decals afresh. The last one returns the wall to plain
  // values, so that the missing hole can come only from r_decals being 0.
  for (const Case &c : cases) {
    host.effectsMade.clear();
    host.physents[kWall].class_number = c.classNumber;
    host.physents[kWall].rendermode = c.renderMode;
    host.console.find("r_decals")->value = c.decals ? 1 : 0;
    host.playEvent("events/glock1.sc", Shot(1));
    EXPECT_EQ(host.effectsOf(8).size(), 1u) << "impact particles";
    const auto decals = host.effectsOf(53);
    // An assertion that ends the test, because decals[0] is read right after it.
    ASSERT_EQ(decals.size(), c.decals ? 1u : 0u) << c.decal;
    if (c.decals) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // that the name begins with the prefix.
      EXPECT_EQ(decals[0]->name.rfind(c.decal, 0), 0u) << decals[0]->name;
    }
  }
}

TEST_F(EventsTest, ImpactSoundsByTheWallsMaterial) {
  // A static initializer runs once per process, so the materials are loaded a single time even
  // when the test is repeated in the same run.
  static const bool materials = [this] {
    host.files.addFile("sound/materials.txt", "M metalwall\nW woodwall\nT tilewallwithalongname\n");
    host.playerMoveInit();
    return true;
  }();
  ASSERT_TRUE(materials);
  host.worldBoxes[0].entity = 0;  // only the world's textures have materials
  struct Case {
    const char *texture;
    std::set<std::string> sounds;
  } const cases[] = {
      {"metalwall", {"player/pl_metal1.wav", "player/pl_metal2.wav"}},
      {"+0{woodwall", {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"}},
      {"tilewallwithX", {"player/pl_tile1.wav", "player/pl_tile2.wav", "player/pl_tile3.wav", "player/pl_tile4.wav"}},
      {"unknown", {"player/pl_step1.wav", "player/pl_step2.wav"}},
  };
  // The second case shows that the leading "+0" and "{" are skipped before the lookup. The third
  // shows that long names match on their beginning: "tilewallwithX" and the listed name share
  // their first 12 characters, "tilewallwith", and differ after that. A texture not in the list
  // falls back to the plain step sounds.
  for (const Case &c : cases) {
    host.worldBoxes[0].texture = c.texture;
    host.sounds.clear();
    host.playEvent("events/glock1.sc", Shot(1));
    std::vector<std::string> impacts;
    // The gun's own sound goes out on channel 1 and the impact on channel 6, so the channel
    // separates them.
    for (const auto &sound : host.sounds)
      if (sound.channel == 6) impacts.push_back(sound.sample);
    ASSERT_EQ(impacts.size(), 1u) << c.texture;
    EXPECT_TRUE(c.sounds.count(impacts[0])) << c.texture << ": " << impacts[0];
  }
}

TEST_F(EventsTest, ShotgunPelletsByTheNumberOfClients) {
  host.addStudioModelBytes("models/shotgunshell.mdl", {});
  for (int clients : {1, 2}) {
    host.maxClients = clients;
    host.calls.clear();
    host.effectsMade.clear();
    host.sounds.clear();
    host.playEvent("events/shotgun2.sc", Shot(1));
    // Every pellet is traced once, so the trace calls count the pellets: 12 when alone, 8 with a
    // second client.
    EXPECT_EQ(host.callsOf(15, vt::host::ClientCall::Events).size(), clients == 1 ? 12u : 8u);
    EXPECT_TRUE(host.effectsOf(43).empty()) << "no tracers";
    EXPECT_EQ(host.effectsOf(48).size(), 2u) << "two shells";
    EXPECT_FALSE(host.effectsOf(53).empty()) << "pellet holes";
    for (const auto &sound : host.sounds) EXPECT_NE(sound.channel, 6) << "pellets make no impact sound";
  }
  host.maxClients = 1;
}

// The single-barrel shot: six pellets in a round cone alone, four in a cone
// half as tall with more clients. The same draws make the same pellets, so
// their hits on the wall ahead lie as far apart sideways and half as far
// apart in height.
TEST_F(EventsTest, SingleBarrelPelletsSpreadFlatterWithMoreClients) {
  host.addStudioModelBytes("models/shotgunshell.mdl", {});
  std::vector<Vector> hits[2];
  for (int clients : {1, 2}) {
    host.maxClients = clients;
    host.effectsMade.clear();
    // The state is set again before each shot; otherwise the second shot would continue the first
    // one's random sequence and its pellets could not be paired with them.
    host.randomState = 76;  // the same draws for both shots
    host.playEvent("events/shotgun1.sc", Shot(1));
    for (const auto *impact : host.effectsOf(8)) hits[clients - 1].push_back(impact->a);
  }
  host.maxClients = 1;
  ASSERT_EQ(hits[0].size(), 6u);
  ASSERT_EQ(hits[1].size(), 4u);
  // Only the first four pellets have a partner in both shots; the last two of the six fired alone
  // are left out.
  for (size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Measuring from pellet 0 cancels whatever is common to a shot, such as the height of the gun,
    // and leaves the spread alone.
    const Vector alone = hits[0][i] - hits[0][0], shared = hits[1][i] - hits[1][0];
    EXPECT_NEAR(shared.y, alone.y, 1e-3f);
    // The ratio of the two cone heights is about 0.5, so a pellet 4 units above the first when
    // alone must be about 2 units above it here.
    EXPECT_NEAR(shared.z, alone.z * (0.04362f / 0.08716f), 1e-3f);
  }
}

// What each gun's shot shows its shooter with more than one client: a muzzle
// flash or none, the view model's body (the revolver's scope), the shells
// thrown and the bullets traced. A gun of one bullet spreads it as far as the
// event says: a spread shot hits the wall away from a straight one.
TEST_F(EventsTest, LocalShotOfEachGunAsTable) {
  for (const char *model : {"models/shell.mdl", "models/shotgunshell.mdl", "models/autoshotgunshell.mdl",
                            "models/ak47_shell.mdl", "models/12mm_shell.mdl"})
    host.addStudioModelBytes(model, {});
  // The pellet counts and the revolver's body in the table hold for more than one client; a single
  // client would get 6 and 12 pellets from the shotgun.
  host.maxClients = 2;
  struct Case {
    const char *script;
    bool flash;
    char body;
    size_t shells, bullets;
  } const cases[] = {
      {"events/glock1.sc", true, '0', 1, 1},      {"events/eagel1.sc", false, '0', 1, 1},
      {"events/eagel2.sc", false, '0', 1, 1},     {"events/shotgun1.sc", true, '0', 1, 4},
      {"events/shotgun2.sc", true, '0', 2, 8},    {"events/autoshotgun1.sc", true, '0', 1, 4},
      {"events/autoshotgun2.sc", true, '0', 2, 8}, {"events/uzi.sc", true, '0', 1, 1},
      {"events/mp5.sc", true, '0', 1, 1},         {"events/ak47.sc", true, '0', 1, 1},
      {"events/minigun.sc", true, '0', 1, 1},     {"events/mp41a.sc", true, '0', 1, 1},
      {"events/python.sc", true, '1', 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    host.calls.clear();
    host.effectsMade.clear();
    // The flash bit stays set after a shot, so a gun without a flash would seem to have one from
    // the gun before it.
    host.viewModel.curstate.effects = 0;
    ASSERT_TRUE(host.playEvent(c.script, Shot(1)));
    EXPECT_EQ((host.viewModel.curstate.effects & 2) != 0, c.flash);
    const auto anims = host.callsOf(66);
    ASSERT_EQ(anims.size(), 1u);
    // The body is the last character of the detail, which works because the bodies here have a
    // single digit.
    EXPECT_EQ(anims[0]->detail.back(), c.body) << anims[0]->detail;
    EXPECT_EQ(host.effectsOf(48).size(), c.shells);
    EXPECT_EQ(host.callsOf(15, vt::host::ClientCall::Events).size(), c.bullets);
    // The pellets of a shotgun are spread already, so there is no straight hit to compare with.
    if (c.bullets != 1) continue;
    // Where the bullet ended: its impact, or the end of its tracer.
    const auto hit = [this] {
      const auto impacts = host.effectsOf(8), tracers = host.effectsOf(43);
      // With neither an impact nor a tracer the origin is returned, which the check for x = 100
      // then reports as a failure.
      return !impacts.empty() ? impacts[0]->a : !tracers.empty() ? tracers[0]->b : Vector(0, 0, 0);
    };
    const Vector straight = hit();
    EXPECT_FLOAT_EQ(straight.x, 100) << "on the wall";
    event_args_s spread = Shot(1);
    spread.fparam1 = spread.fparam2 = 0.1f;
    // The lambda reads the first impact on record, so the straight shot's effects must go or the
    // distance would be measured from that hit to itself.
    host.effectsMade.clear();
    host.playEvent(c.script, spread);
    EXPECT_GT((hit() - straight).Length(), 1) << "spread by the event";
  }
  host.maxClients = 1;
}

TEST_F(EventsTest, MachineGunTracersEveryOtherBulletLeaveNoHole) {
  host.addStudioModelBytes("models/shell.mdl", {});
  // The count of bullets is kept by player and lasts from test to test. A player who had already
  // fired an odd number would start on the other half of the pattern.
  host.localPlayer = 7;  // a player whose bullets no other test counted
  std::vector<std::pair<size_t, size_t>> shots;  // tracers and holes of each shot
  for (int i = 0; i < 4; ++i) {
    host.effectsMade.clear();
    // The entity must equal the local player set above, since another player's bullets are not
    // traced at all.
    host.playEvent("events/mp5.sc", Shot(7));
    shots.emplace_back(host.effectsOf(43).size(), host.effectsOf(53).size());
  }
  // The 1st and 3rd bullets are traced; only the others mark the wall.
  EXPECT_EQ(shots, (std::vector<std::pair<size_t, size_t>>{{1, 0}, {0, 1}, {1, 0}, {0, 1}}));
  host.localPlayer = 1;
}

TEST_F(EventsTest, TrainSoundsUnpackTheirParameters) {
  event_args_s args = Shot(30);
  // The top four bits give the sound, the next six the pitch in tens and the low six the volume in
  // fortieths. 0x12A0 >> 12 is 1; the remaining 0x2A0 is 672 = 10 * 64 + 32, hence pitch 10 * 10 =
  // 100 and volume 32 / 40 = 0.8.
  args.iparam1 = 0x12A0;  // sound 1, pitch field 10, volume field 32
  host.playEvent("events/train.sc", args);
  ASSERT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(host.sounds[0].sample, "plats/ttrain1.wav");
  EXPECT_EQ(host.sounds[0].pitch, 100);
  EXPECT_FLOAT_EQ(host.sounds[0].volume, 0.8f);
  EXPECT_EQ(host.sounds[0].channel, 6);
  EXPECT_EQ(host.sounds[0].flags, 128);
  // This flag turns the event into a stop. The packed value is still needed, for it tells which
  // sample to stop.
  args.bparam1 = 1;
  host.playEvent("events/vehicle.sc", args);
  ASSERT_EQ(host.sounds.size(), 2u);
  EXPECT_TRUE(host.sounds[1].stop);
  EXPECT_EQ(host.sounds[1].sample, "plats/vehicle1.wav");
  // Sound number 7 has no sample, so the event must add neither a sound nor a stop, and the total
  // stays at two.
  args.iparam1 = 7 << 12;  // no such sound
  host.playEvent("events/train.sc", args);
  EXPECT_EQ(host.sounds.size(), 2u);
}

TEST_F(EventsTest, CrowbarSwingsCycleTheirAnimations) {
  std::vector<std::string> anims;
  for (int i = 0; i < 4; ++i) host.playEvent("events/crowbar.sc", Shot(1));
  for (const auto *call : host.callsOf(66)) anims.push_back(call->detail);
  ASSERT_EQ(anims.size(), 4u);
  const std::vector<std::string> cycle = {"4 0", "5 0", "7 0"};
  // The place in the cycle is kept between tests, so the first animation may be any of the three.
  // The search finds where this run begins; from "5 0" the four swings must be 5, 7, 4, 5.
  size_t start = 0;
  while (start < 3 && cycle[start] != anims[0]) ++start;
  // If the first animation is not in the cycle the search ends at 3, and the test stops here.
  ASSERT_LT(start, 3u);
  for (size_t i = 0; i < anims.size(); ++i) EXPECT_EQ(anims[i], cycle[(start + i) % 3]);
}

TEST_F(EventsTest, GunPositionsByWhoFired) {
  host.maxClients = 4;
  host.localViewHeight = Vector(0, 0, 17);
  struct Case {
    int entity, ducking;
    float height;
  } const cases[] = {{0, 1, 28}, {40, 1, 28}, {2, 1, 12}, {2, 0, 28}, {1, 1, 17}};
  // With four clients, entities 0 and 40 are not players and get 28 even when ducking. Player 2
  // gets 12 ducked and 28 standing, while the local player, 1, uses the view height itself: 3 + 17
  // = 20. The 3 is the z of the origin passed in.
  for (const Case &c : cases) {
    event_args_s args = Shot(c.entity);
    args.ducking = c.ducking;
    const float origin[3] = {1, 2, 3};
    float gun[3];
    EV_GetGunPosition(&args, gun, origin);
    EXPECT_FLOAT_EQ(gun[2], 3 + c.height) << c.entity << " " << c.ducking;
  }
  host.maxClients = 1;
}

TEST(EventHelpers, PointsNearABulletsPath) {
  struct Case {
    Vector point;
    bool near;
  } const cases[] = {{{500, 100, 0}, true}, {{500, 200, 0}, false}, {{1100, 10, 0}, false}, {{-50, 10, 0}, true}};
  // The line runs 1000 units along x with a reach of 150. A point 100 aside is near and one 200
  // aside is not. The ends differ: past the far end even 10 units aside is refused, but 50 units
  // behind the start is accepted.
  for (const Case &c : cases) {
    Vector nearest;
    EXPECT_EQ(EV_PointLineIntersect(Vector(0, 0, 0), Vector(1000, 0, 0), c.point, 150, &nearest), c.near)
        << c.point.x << " " << c.point.y;
  }
}

// --- beam weapons -----------------------------------------------------------------

class BeamEventsTest : public EventsTest {
 protected:
  // The beam and flare pointers are globals that outlast a test. While they are set, egon_fire
  // starts nothing new, so one left over from an earlier test would leave this one without beams.
  void SetUp() override {
    EventsTest::SetUp();
    pBeam = pBeam2 = nullptr;
    pFlare = nullptr;
    g_flApplyVel = 0;
  }
  void TearDown() override {
    pBeam = pBeam2 = nullptr;
    pFlare = nullptr;
    g_flApplyVel = 0;
    EventsTest::TearDown();
  }

  // A gauss shot of the local player from the origin along `yaw`.
  void FireGauss(float damage, bool primary, float yaw = 0, const Vector &origin = Vector(0, 0, 0)) {
    event_args_s args = Shot(1);
    args.origin = origin;
    args.angles = Vector(0, yaw, 0);
    args.fparam1 = damage;
    // The flag separates the two kinds of shot: a primary one neither pierces the wall nor pushes
    // the shooter, and a charged one can do both.
    args.bparam1 = primary ? 1 : 0;
    host.playEvent("events/gauss.sc", args);
  }
  // The beams drawn, in order: their start (the muzzle's for the first),
  // end and brightness.
  struct Drawn {
    Vector start, end;
    float brightness;
  };
  std::vector<Drawn> Beams() const {
    std::vector<Drawn> beams;
    // Two engine functions draw the beams: slot 57 starts at an entity and slot 62 at a point.
    // Both keep the brightness at values[3], and at() throws if a record is shorter than that.
    for (const auto &effect : host.effectsMade)
      if (effect.slot == 57 || effect.slot == 62) beams.push_back({effect.a, effect.b, effect.values.at(3)});
    return beams;
  }
  // Each wall is 16 units thick in x, which is also the charge a piercing shot loses in it. Use a
  // number of its own for every wall, as the physents entry of that number is overwritten.
  void AddWall(float x, int entity) {
    vt::host::WorldBox wall;
    wall.mins = Vector(x, -1000, -100);
    wall.maxs = Vector(x + 16, 1000, 100);
    wall.entity = entity;
    host.worldBoxes.push_back(wall);
    physent_s brush{};
    brush.solid = 4;
    host.physents[entity] = brush;
  }
};

// A charged shot of 200 through the 16-unit wall ahead goes on with 184 and
// is stopped by the next wall: one punch-through per shot.
TEST_F(BeamEventsTest, ChargedGaussPunchesOnceThroughAThinWall) {
  AddWall(200, 6);
  FireGauss(200, false);
  const auto beams = Beams();
  ASSERT_EQ(beams.size(), 2u);
  // The start entity packs two numbers: the index in the low 12 bits and the attachment above
  // them, so this is player 1 at attachment 1.
  EXPECT_EQ(host.effectsOf(57).at(0)->entity, 1 | 0x1000) << "from the shooter's gun";
  EXPECT_FLOAT_EQ(beams[0].end.x, 100);
  EXPECT_FLOAT_EQ(beams[0].brightness, 200 / 255.0f);
  // The wall spans x = 100 to 116, and the beam goes on one unit beyond its far face.
  EXPECT_FLOAT_EQ(beams[1].start.x, 117) << "on from the far side";
  EXPECT_FLOAT_EQ(beams[1].end.x, 200);
  EXPECT_FLOAT_EQ(beams[1].brightness, 184 / 255.0f);
  EXPECT_EQ(host.effectsOf(53).size(), 3u) << "scorches where it went in and out, and on the second wall";
  EXPECT_FLOAT_EQ(g_flApplyVel, 200) << "the push back asked of the prediction";
  EXPECT_EQ(Count("weapons/gauss2.wav"), 1u);
  EXPECT_EQ(host.viewAngles[0], -3);
}

// At 80 degrees from the wall's normal the beam is mirrored and keeps
// 1 - cos 80 of its strength.
TEST_F(BeamEventsTest, GaussGlancesOffAWall) {
  const float yaw = 80;
  const float n = std::cos(yaw * static_cast<float>(M_PI) / 180);
  // Starting at y = -100 * tan 80, about -567, the beam travels 100 units in x and 567 in y, and
  // so meets the wall at y = 0, well within its width.
  const float y0 = -100 * std::tan(yaw * static_cast<float>(M_PI) / 180);
  FireGauss(200, false, yaw, Vector(0, y0, 0));
  const auto beams = Beams();
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_NEAR(beams[0].end.x, 100, 1e-3);
  EXPECT_NEAR(beams[0].end.y, 0, 0.05);
  // The beam restarts 8 units back along its old direction, and n is the x part of that direction:
  // 100 - 8 * 0.174 is about 98.6.
  EXPECT_NEAR(beams[1].start.x, 100 - 8 * n, 1e-3) << "back off the wall";
  EXPECT_LT(beams[1].end.x, beams[1].start.x);
  EXPECT_GT(beams[1].end.y, beams[1].start.y);
  // With n about 0.174 the mirrored beam keeps 200 * 0.826, about 165, so its brightness is near
  // 0.65.
  EXPECT_NEAR(beams[1].brightness, 200 * (1 - n) / 255, 1e-4);
  const auto glows = host.effectsOf(50);
  ASSERT_EQ(glows.size(), 1u);
  EXPECT_NEAR(glows[0]->a.x, 100, 1e-3);
  const auto trails = host.effectsOf(40);
  ASSERT_EQ(trails.size(), 1u);
  EXPECT_EQ(trails[0]->values.at(1), 3) << "three balls";
  EXPECT_TRUE(host.effectsOf(53).empty()) << "no scorch on a glancing hit";
}

// A charge no gun fires (infinite, or beyond any ball count) is drawn as the
// strongest beam there is; a charge that is no number draws nothing.
TEST_F(BeamEventsTest, GaussChargesNoGunFiresAreHeldAtTheStrongestBeam) {
  AddWall(200, 6);
  struct Case {
    float damage;
    size_t beams;
    float balls;
  } const cases[] = {{INFINITY, 2, 299995}, {1e30f, 2, 299995}, {NAN, 0, 0}};
  // The charge is held at 1,000,000, which gives the first beam's brightness. The 16 units of wall
  // leave 999,984, and three tenths of that, truncated, is 299995 balls. NAN passes no ordinary
  // comparison, so it needs its own case: no beams and no balls.
  for (const Case &c : cases) {
    host.effectsMade.clear();
    FireGauss(c.damage, false);
    const auto beams = Beams();
    ASSERT_EQ(beams.size(), c.beams) << c.damage;
    if (c.beams) {
      EXPECT_FLOAT_EQ(beams[0].brightness, 1e6f / 255) << c.damage;
    }
    float balls = 0;
    // The shot leaves several trails, so the largest count is taken; it stays 0 when there is no
    // trail, as the NAN case expects.
    for (const auto *trail : host.effectsOf(40)) balls = std::max(balls, trail->values.at(1));
    EXPECT_FLOAT_EQ(balls, c.balls) << c.damage;
  }
}

TEST_F(BeamEventsTest, WeakPrimaryAndStoppingGaussEvents) {
  FireGauss(20, true);
  ASSERT_EQ(Beams().size(), 1u) << "a primary shot never goes through";
  // The brightness of a primary shot does not follow its charge: 20 still gives 128.
  EXPECT_FLOAT_EQ(Beams()[0].brightness, 128 / 255.0f);
  EXPECT_EQ(host.effectsOf(50).size(), 2u) << "the scorch's glow and the spark's";
  ASSERT_EQ(host.effectsOf(40).size(), 1u);
  EXPECT_EQ(host.effectsOf(40)[0]->values.at(1), 8);
  EXPECT_FLOAT_EQ(g_flApplyVel, 0) << "no push back";

  host.effectsMade.clear();
  host.sounds.clear();
  // A charge of 10 is too weak to draw a beam, but the shot's sound must not depend on that.
  FireGauss(10, false);
  EXPECT_TRUE(Beams().empty());
  EXPECT_EQ(Count("weapons/gauss2.wav"), 1u) << "heard all the same";

  host.sounds.clear();
  event_args_s stop = Shot(1);
  // This flag makes the event a stop and not a shot: the spinning event is killed and its sound
  // stopped, with no gauss shot heard.
  stop.bparam2 = 1;
  host.playEvent("events/gauss.sc", stop);
  ASSERT_EQ(host.killedEvents.size(), 1u);
  EXPECT_EQ(host.killedEvents[0].second, "events/gaussspin.sc");
  ASSERT_EQ(host.sounds.size(), 1u);
  EXPECT_TRUE(host.sounds[0].stop);
  EXPECT_EQ(host.sounds[0].sample, "ambience/pulsemachine.wav");
}

TEST_F(BeamEventsTest, EgonBeamsLiveFromStartUpToStop) {
  event_args_s start = Shot(1);
  start.iparam2 = 1;  // wide
  start.bparam1 = 1;
  host.playEvent("events/egon_fire.sc", start);
  ASSERT_NE(pBeam, nullptr);
  ASSERT_NE(pBeam2, nullptr);
  ASSERT_NE(pFlare, nullptr);
  EXPECT_EQ(host.effectsOf(57).size(), 2u);
  EXPECT_FLOAT_EQ(host.effectsOf(57)[0]->b.x, 100) << "on the wall ahead";
  EXPECT_EQ(pBeam->flags & 0x10, 0x10);
  EXPECT_EQ(pFlare->x, 1) << "wide";
  // The stop event sets the globals to null, so copies are kept to see what became of the beam and
  // flare themselves.
  BEAM *const beam = pBeam;
  TEMPENTITY *const flare = pFlare;

  host.playEvent("events/egon_fire.sc", start);
  EXPECT_EQ(host.effectsOf(57).size(), 2u) << "nothing new while they live";

  host.clientTime = 10;  // the flare's clock starts away from zero
  event_args_s stop = Shot(1);
  // This asks for the switching-off sound as well; the last stop below leaves it at 0 and only
  // silences the running sound.
  stop.iparam1 = 1;
  host.playEvent("events/egon_stop.sc", stop);
  EXPECT_EQ(pBeam, nullptr);
  EXPECT_EQ(pFlare, nullptr);
  EXPECT_EQ(beam->die, 0);
  EXPECT_EQ(flare->callback, EV_EgonFlareCallback) << "a wide flare swells as it goes";
  EXPECT_EQ(flare->z, 10) << "from the time it was let go";
  EXPECT_EQ(Count("weapons/egon_off1.wav"), 1u);

  // It swells by its rate times the time since it last grew, each tenth of a second.
  flare->entity.curstate.scale = 1;
  // Half a tenth of a second is too soon, so the scale stays at 1 and z must not move either, as
  // the next call measures from it. After 0.1 seconds the scale gains 1, a rate of 10 a second.
  EV_EgonFlareCallback(flare, 0.05f, flare->z + 0.05f);
  EXPECT_EQ(flare->entity.curstate.scale, 1);
  EV_EgonFlareCallback(flare, 0.05f, flare->z + 0.1f);
  EXPECT_NEAR(flare->entity.curstate.scale, 2, 1e-5);

  host.effectsMade.clear();
  host.sounds.clear();
  host.playEvent("events/egon_stop.sc", Shot(1));
  EXPECT_TRUE(host.effectsMade.empty());
  ASSERT_EQ(host.sounds.size(), 1u) << "only the running sound stops";
  EXPECT_TRUE(host.sounds[0].stop);
}

// With other players about, the egon's flare shows only where the beam ends on
// something that can be hurt: not on the world's brushes nor on a mover.
TEST_F(BeamEventsTest, EgonFlareInMultiplayerShowsOnlyOnWhatCanBeHurt) {
  struct Case {
    int clients, solid, movetype;
    bool unseen;
  } const cases[] = {{1, 4, 0, false}, {4, 4, 0, true}, {4, 2, 0, false}, {4, 2, 13, true}};
  for (const Case &c : cases) {
    // The globals are dropped so that each case starts its own beams; with the last case's flare
    // still set, the event would create nothing.
    pBeam = pBeam2 = nullptr;
    pFlare = nullptr;
    host.maxClients = c.clients;
    host.physents[kWall].solid = c.solid;
    host.physents[kWall].movetype = c.movetype;
    event_args_s start = Shot(1);
    start.bparam1 = 1;
    host.playEvent("events/egon_fire.sc", start);
    ASSERT_NE(pFlare, nullptr);
    // The flare is shown or hidden in this per-frame update and not by the fire event, so the flag
    // is read only after it.
    Game_AddObjects();
    EXPECT_EQ((pFlare->flags & 0x40000) != 0, c.unseen) << c.clients << " " << c.solid << " " << c.movetype;
  }
}

TEST_F(BeamEventsTest, ShockCracklesOnTheViewModelWhoeverFired) {
  host.viewModel.index = 300;
  event_args_s args = Shot(2);
  args.iparam2 = 42;
  host.playEvent("events/shock.sc", args);
  ASSERT_EQ(host.callsOf(66).size(), 1u);
  EXPECT_EQ(host.callsOf(66)[0]->detail, "1 0");
  const auto beams = host.effectsOf(58);
  ASSERT_EQ(beams.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The three beams start at attachments 2, 3 and 4 of the view model and meet at attachment 1.
    // For i = 0 the start is 300 + 2 * 4096 = 8492.
    EXPECT_EQ(beams[i]->entity, 300 | (i + 2) << 12);
    EXPECT_EQ(beams[i]->endEntity, 300 | 0x1000);
    EXPECT_EQ(beams[i]->model, 42);
  }
  EXPECT_EQ(Count("weapons/shock_fire.wav"), 1u);
  EXPECT_EQ(Count("weapons/shock_reload.wav"), 1u);

  args = Shot(1);
  args.iparam1 = 1;
  host.playEvent("events/shock.sc", args);
  // The first event made one animation call, and the local player's adds two: the one made for any
  // shooter and one more of its own.
  EXPECT_EQ(host.callsOf(66).size(), 3u) << "the local shooter's view model animates again";
}

}  // namespace
