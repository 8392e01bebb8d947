// Trains on maps loaded by the host: path-corner trains with their waits,
// fired corners and teleports; track trains with speed steps, engine sound
// events and dead ends; the track sections that carry a train between tracks;
// the shooting-range target that travels path corners.
#include <cmath>
#include <string>
#include <vector>

#include "map_file.h"
#include "trains.h"
#include "world_fixture.h"

extern "C" {
void path_corner(entvars_t *pev);
void path_track(entvars_t *pev);
void func_train(entvars_t *pev);
void func_tracktrain(entvars_t *pev);
void func_traincontrols(entvars_t *pev);
void func_trackchange(entvars_t *pev);
void func_trackautochange(entvars_t *pev);
void func_guntarget(entvars_t *pev);
}

namespace {

// Load fails on a class the host cannot resolve, so a class used in a test map needs its row here.
const NamedFactory kTrainFactories[] = {
    {"path_corner", path_corner},         {"path_track", path_track},
    {"func_train", func_train},           {"func_tracktrain", func_tracktrain},
    {"func_traincontrols", func_traincontrols}, {"func_trackchange", func_trackchange},
    {"func_trackautochange", func_trackautochange}, {"func_guntarget", func_guntarget},
};

// Tests describe a level as map text, load it, run frames and read the entities back by
// targetname. Recorders named after a target note each use in gUses, and sounds and events collect
// in messages.
class TrainTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    // The host asks this for the function behind a class name while it loads a level, so it has to
    // be set before the first Load.
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kTrainFactories, name); };
    // Model *1 is a 16 unit cube about its origin. Model *2, the track train, is 128 long with its
    // floor at z 0, and *3, the changer's platform, is 256 square with its top at z 0.
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
    host.brushModels["*2"] = {Vector(-64, -16, 0), Vector(64, 16, 32)};
    host.brushModels["*3"] = {Vector(-128, -128, -8), Vector(128, 128, 0)};
    PrecacheWorldSounds();
  }

  // ASSERT macros return from the function they stand in, so this one has to be void, and a
  // failure here ends the helper but not the calling test.
  void Load(const std::string &text) {
    std::vector<vt::host::MapEntity> entities;
    std::string error;
    ASSERT_TRUE(vt::host::ParseMap(text, &entities, &error)) << error;
    const auto report = host.startLevel("trains", entities);
    ASSERT_TRUE(report.unknown.empty()) << report.unknown.front();
  }

  // The engine's search may answer "not found" with the world entity instead of null; FNullEnt
  // covers both, and callers get a plain null.
  edict_t *Named(const char *name) {
    edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "targetname", name);
    return FNullEnt(e) ? nullptr : e;
  }
  template <class T>
  T *NamedObject(const char *name) {
    edict_t *e = Named(name);
    return e ? Object<T>(e) : nullptr;
  }

  // Counts sounds whose flags match exactly. The default of 0 takes plain starts only and leaves
  // out stops and changes. Each comparison adds 0 or 1.
  int SoundsPlayed(const std::string &sample, int flags = 0) const {
    int n = 0;
    for (const auto &s : messages.sounds) n += s.sample == sample && s.flags == flags;
    return n;
  }

};

// --- path-corner train -----------------------------------------------------------------

constexpr const char *kCornerMap = R"(
{ "classname" "path_corner" "targetname" "c1" "origin" "0 0 0" "target" "c2" }
{ "classname" "path_corner" "targetname" "c2" "origin" "100 0 0" "target" "c3" "message" "fired" "spawnflags" "4" }
{ "classname" "path_corner" "targetname" "c3" "origin" "200 0 0" "target" "c4" "wait" "1" "speed" "200" }
{ "classname" "path_corner" "targetname" "c4" "origin" "500 0 0" "spawnflags" "2" }
)";

TEST_F(TrainTest, CornerTrainWaitsFiresOnceChangesSpeedLeavingACornerAndTeleports) {
  // The recorder bears the name in c2's "message", so the corner's firing shows up as a use of it.
  CUseRecorder *fired = Make<CUseRecorder>("fired", "fired");
  Load(std::string(kCornerMap) + R"(
{ "classname" "func_train" "model" "*1" "target" "c1" "speed" "100" "movesnd" "1" "stopsnd" "1" }
)");
  edict_t *train = g_engfuncs.find_entity_by_string(nullptr, "classname", "func_train");
  ASSERT_NE(train, nullptr);
  EXPECT_EQ(train->v.origin, Vector(0, 0, 0));
  const std::string stop = "plats/bigstop1.wav";

  // At speed 100 the leg to c2 takes one second, so after 1.3 s the train is well on its way to
  // c3.
  RunSeconds(1.3f);  // past c2, which has no wait
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].used, fired);
  // c2 carries spawnflag 4, and its message is emptied once it has fired, so a later pass would
  // find nothing to fire.
  EXPECT_TRUE(FStringNull(NamedObject<CBaseEntity>("c2")->pev->message));  // fires once
  EXPECT_EQ(SoundsPlayed(stop), 0);
  EXPECT_GT(train->v.origin.x, 100);

  // The train reaches c3 after 2 s and waits until 3 s; this looks at it at 2.3 s.
  RunSeconds(1.0f);  // at c3 for its second of waiting
  EXPECT_NEAR(train->v.origin.x, 200, 0.01f);
  EXPECT_EQ(SoundsPlayed(stop), 1);
  // c3's own speed of 200 applies to the leg that leaves it, so during the wait the old speed
  // still stands.
  EXPECT_EQ(train->v.speed, 100);

  RunSeconds(1.0f);  // left c3 at its speed, and c4 is a jump
  EXPECT_EQ(train->v.speed, 200);
  // Driving the 300 units at speed 200 would take 1.5 s. Spawnflag 2 on c4 makes the move a jump,
  // so the train is there at once.
  EXPECT_EQ(train->v.origin, Vector(500, 0, 0));
  // Without this effect clients would draw the jump as a slide between the two places.
  EXPECT_TRUE(train->v.effects & EF_NOINTERP);
  EXPECT_EQ(SoundsPlayed(stop), 2);  // the end of the chain
  EXPECT_TRUE(host.hasAlert("Train  speed to 200.00\n"));
}

TEST_F(TrainTest, NamedCornerTrainStartsStopsWhereItIsAndHeadsOnForTheSameCorner) {
  Load(std::string(kCornerMap) + R"(
{ "classname" "func_train" "model" "*1" "target" "c1" "targetname" "tr" "stopsnd" "2" }
)");
  // This train has a targetname, so unlike the unnamed one it stands until it is used. It has no
  // speed key and runs at 100: half a second takes it 50 units.
  CFuncTrain *train = NamedObject<CFuncTrain>("tr");
  RunSeconds(1);
  EXPECT_EQ(train->pev->origin.x, 0);  // waits for its first trigger
  train->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunSeconds(0.5f);
  train->Use(nullptr, nullptr, USE_TOGGLE, 0);
  const float stoppedAt = train->pev->origin.x;
  EXPECT_NEAR(stoppedAt, 50, 0.01f);
  EXPECT_EQ(SoundsPlayed("plats/bigstop2.wav"), 1);
  RunSeconds(1);
  EXPECT_EQ(train->pev->origin.x, stoppedAt);
  // This use takes up the leg that was cut at 50. Had the stop counted as an arrival, the train
  // would now be bound for c3 at 200.
  train->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunSeconds(0.6f);
  EXPECT_NEAR(train->pev->origin.x, 100, 1);  // reached c2 again, not c3

  // A blocker is hurt at most twice a second.
  CBaseEntity *victim = Make<CBaseEntity>("victim");
  victim->pev->takedamage = DAMAGE_YES;
  victim->pev->health = 100;
  // Ten calls are spread over one second of game time, one in each frame. Two of them land, each
  // with the train's damage of 2, which leaves 96.
  for (int i = 0; i < 10; ++i) {
    train->Blocked(victim);
    host.runFrame(0.1f);
  }
  EXPECT_EQ(victim->pev->health, 100 - 2 * 2);
}

// --- track train -----------------------------------------------------------------------

TEST_F(TrainTest, SpeedStepsMoveInQuartersOfTheTopSpeed) {
  // One step is a quarter of the top speed. From 30 the whole quarters below are counted first, 30
  // * 4 / 100 = 1, and one is added: 50. Spawnflag 4 forbids reverse, so a step back from 0 stays
  // at 0 where it otherwise gives -25. At either end the speed is held at the top.
  const struct {
    float top;
    float current;
    float step;
    int spawnflags;
    float result;
  } kSteps[] = {
      {100, 50, 1, 0, 75},    {100, 30, 1, 0, 50},  // snapped to the quarter below first
      {100, 0, -1, 4, 0},     {100, 0, -1, 0, -25}, {100, 100, 1, 0, 100}, {100, -100, -1, 0, -100},
      {0.5f, 0, 1, 0, 0.125f},  // a top speed below 1 divides by 1
  };
  for (const auto &s : kSteps) {
    edict_t *e = Spawn(func_tracktrain, "func_tracktrain",
                       {{"model", "*2"}, {"speed", std::to_string(s.top)}, {"spawnflags", std::to_string(s.spawnflags)}});
    CFuncTrackTrain *train = Object<CFuncTrackTrain>(e);
    // The top speed is also kept in impulse as a whole number, so 0.5 is stored there as 0.
    EXPECT_EQ(e->v.impulse, static_cast<int>(s.top));
    // The speed is set directly, so each row starts from its own value without running frames.
    train->pev->speed = s.current;
    train->Use(nullptr, nullptr, USE_SET, s.step);
    EXPECT_FLOAT_EQ(train->pev->speed, s.result) << s.top << " " << s.current << " " << s.step;
    host.freeEntity(e);
  }
}

TEST_F(TrainTest, EngineSoundStartsThenBendsAndStopsThroughTrainEvents) {
  edict_t *e = Spawn(func_tracktrain, "func_tracktrain", {{"model", "*2"}, {"sounds", "2"}, {"volume", "7"}});
  CFuncTrackTrain *train = Object<CFuncTrackTrain>(e);
  EXPECT_NEAR(train->m_flVolume, 0.7f, 1e-6f);
  EXPECT_EQ(STRING(e->v.noise), std::string("plats/ttrain2.wav"));
  // Both signs give the same pitch, since the sound follows the size of the speed and not its
  // direction.
  for (const float speed : {500.0f, -500.0f}) {
    messages.events.clear();
    // With the sound marked inactive, the next UpdateSound takes its starting branch: it plays the
    // sample and sends no event. The call after that finds it active and sends the change as an
    // event.
    train->m_soundActive = 0;
    e->v.speed = speed;
    train->UpdateSound();
    EXPECT_EQ(messages.sounds.back().pitch, 130);
    EXPECT_TRUE(messages.events.empty());
    train->UpdateSound();
    ASSERT_EQ(messages.events.size(), 1u);
    // The event packs three values into one integer: the sound number 2 from bit 12, the pitch 130
    // in tens as 13 from bit 6, and the volume in the low bits, where 0.7 * 40 gives 28.
    EXPECT_EQ(messages.events[0].i1, (2 << 12) | (13 << 6) | 28);
    EXPECT_EQ(messages.events[0].b1, 0);
    EXPECT_EQ(messages.events[0].flags, 10);
    train->StopSound();
    ASSERT_EQ(messages.events.size(), 2u);
    // A stop needs only the sound number; b1 tells it from a change.
    EXPECT_EQ(messages.events[1].i1, 2 << 12);
    EXPECT_EQ(messages.events[1].b1, 1);
    EXPECT_EQ(messages.sounds.back().sample, "plats/ttrain_brake1.wav");
  }
  // No sample belongs to number 9, so noise stays empty, and without a volume key the volume is 1.
  edict_t *silent = Spawn(func_tracktrain, "func_tracktrain", {{"model", "*2"}, {"sounds", "9"}});
  EXPECT_EQ(Object<CFuncTrackTrain>(silent)->m_flVolume, 1);
  EXPECT_TRUE(FStringNull(silent->v.noise));
}

constexpr const char *kTrackMap = R"(
{ "classname" "path_track" "targetname" "a" "origin" "0 0 0" "target" "b" "netname" "end_a" }
{ "classname" "path_track" "targetname" "b" "origin" "200 0 0" "target" "c" "message" "passed_b" }
{ "classname" "path_track" "targetname" "c" "origin" "400 0 0" "netname" "end_c" }
)";

// Going forward from a, the train ends at c; going backward from c, it ends at a. The end node it
// reaches fires its netname, and b fires its message on the way in both runs.
TEST_F(TrainTest, TrackTrainRunsIntoADeadEndEitherWayAndStopsAtTheEnd) {
  const struct {
    const char *start;
    const char *speed;
    float endX;
    const char *fired;
  } kRuns[] = {{"a", "100", 400, "end_c"}, {"c", "-100", 0, "end_a"}};
  for (const auto &run : kRuns) {
    // Both runs share one test, so the uses and entities of the first are dropped. The recorders
    // are made after the clearing, which would take them along.
    gUses.clear();
    host.clearLevel();
    for (const char *name : {"end_a", "end_c", "passed_b"}) Make<CUseRecorder>(name, name);
    Load(std::string(kTrackMap) + "{ \"classname\" \"func_tracktrain\" \"model\" \"*2\" \"targetname\" \"tt\" "
                                  "\"target\" \"" + run.start + "\" \"startspeed\" \"" + run.speed +
         "\" \"speed\" \"200\" \"wheels\" \"50\" }");
    CFuncTrackTrain *train = NamedObject<CFuncTrackTrain>("tt");
    ASSERT_NE(train, nullptr);
    // The 400 units take 4 s at speed 100, so the last second finds the train already at the end.
    RunSeconds(5);
    EXPECT_NEAR(train->pev->origin.x, run.endX, 0.5f) << run.start;
    EXPECT_EQ(train->pev->velocity, Vector(0, 0, 0)) << run.start;
    EXPECT_EQ(train->pev->speed, 0);
    std::vector<std::string> used = UsedNames();
    // Exactly two uses also shows that the opposite end did not fire, though a run starts on it.
    ASSERT_EQ(used.size(), 2u) << run.start;
    EXPECT_EQ(used[0], "passed_b");
    EXPECT_EQ(used[1], run.fired);
    RunSeconds(1);
    EXPECT_NEAR(train->pev->origin.x, run.endX, 0.5f) << "it stays at the end";
  }
}

// A train on a closed loop that a saved game left bound for a dead end (its
// end handler is one a save can name) stops its search for the end within a
// bounded walk, and stands.
TEST_F(TrainTest, ADeadEndOnALoopedTrackEndsItsWalk) {
  Load(R"(
{ "classname" "path_track" "targetname" "a" "origin" "0 0 0" "target" "b" }
{ "classname" "path_track" "targetname" "b" "origin" "200 0 0" "target" "c" }
{ "classname" "path_track" "targetname" "c" "origin" "200 200 0" "target" "a" }
{ "classname" "func_tracktrain" "model" "*2" "targetname" "tt" "target" "a" "speed" "100" "wheels" "50" }
)");
  CFuncTrackTrain *train = NamedObject<CFuncTrackTrain>("tt");
  ASSERT_NE(train, nullptr);
  RunSeconds(0.2f);
  // The walk starts at the train's current node, so without one the test would prove nothing.
  ASSERT_NE(static_cast<CPathTrack *>(train->m_ppath), nullptr);
  // The sign of the old speed decides which way the end is sought. On this loop neither way has
  // one.
  for (const float oldSpeed : {100.0f, -100.0f}) {
    train->m_oldSpeed = oldSpeed;
    // A velocity is given first, so that zero afterwards can only come from DeadEnd.
    train->pev->velocity = Vector(50, 0, 0);
    train->DeadEnd();
    EXPECT_EQ(train->pev->velocity, Vector(0, 0, 0)) << oldSpeed;
  }
}

TEST_F(TrainTest, ControlsMarkWhereAPlayerDrivesAndAStopStepHaltsTheTrain) {
  Load(std::string(kTrackMap) + R"(
{ "classname" "func_tracktrain" "model" "*2" "targetname" "tt" "target" "a" "speed" "100" "wheels" "50" }
{ "classname" "func_traincontrols" "model" "*1" "target" "tt" "origin" "32 0 40" }
)");
  CFuncTrackTrain *train = NamedObject<CFuncTrackTrain>("tt");
  RunSeconds(0.2f);
  // The controls entity hands its box to the train and removes itself.
  EXPECT_EQ(g_engfuncs.find_entity_by_string(nullptr, "classname", "func_traincontrols"), nullptr);
  // The cube's lower corner of -8 on each axis, moved by the controls' origin 32 0 40, gives 24 -8
  // 32. The box thus spans 24 to 40 in x and 32 to 48 in z.
  EXPECT_EQ(train->m_controlMins, Vector(24, -8, 32));
  // The model faces backwards along the track: local x runs the other way.
  entvars_t at{};
  // A world offset of -30 becomes 30 along the train's own x, inside 24 to 40. The offset of +30
  // below becomes -30 and misses the box.
  at.origin = train->pev->origin + Vector(-30, 0, 40);
  EXPECT_TRUE(train->OnControls(&at));
  at.origin = train->pev->origin + Vector(30, 0, 40);
  EXPECT_FALSE(train->OnControls(&at));

  // One step is a quarter of 100, so the train covers about 12 units in half a second. The single
  // step back then brings it to exactly 0.
  train->Use(nullptr, nullptr, USE_SET, 1);
  RunSeconds(0.5f);
  EXPECT_GT(train->pev->origin.x, 5);
  train->Use(nullptr, nullptr, USE_SET, -1);
  EXPECT_EQ(train->pev->speed, 0);
  const float x = train->pev->origin.x;
  RunSeconds(0.5f);
  EXPECT_EQ(train->pev->origin.x, x) << "a train stepped down to speed 0 stands";
}

// --- track changers --------------------------------------------------------------------

// A top track ending at the changer's centre, a bottom track starting under it.
constexpr const char *kChangeMap = R"(
{ "classname" "path_track" "targetname" "t1" "origin" "-300 0 0" "target" "t2" }
{ "classname" "path_track" "targetname" "t2" "origin" "0 0 0" }
{ "classname" "path_track" "targetname" "b1" "origin" "0 0 -100" "target" "b2" }
{ "classname" "path_track" "targetname" "b2" "origin" "300 0 -100" }
{ "classname" "func_tracktrain" "model" "*2" "targetname" "tt" "target" "t2" "speed" "100" "wheels" "80" }
)";

TEST_F(TrainTest, ChangerCarriesAStoppedTrainFromTheTopTrackToTheBottomOne) {
  Load(std::string(kChangeMap) + R"(
{ "classname" "func_trackchange" "model" "*3" "targetname" "lift" "toptrack" "t1" "bottomtrack" "b1" "train" "tt" "height" "100" "speed" "100" }
)");
  CFuncTrackChange *lift = NamedObject<CFuncTrackChange>("lift");
  CFuncTrackTrain *train = NamedObject<CFuncTrackTrain>("tt");
  // The changer looks up its tracks and its train some time after the level starts, not at spawn,
  // so they can be read only after this wait.
  RunSeconds(2.5f);
  // The map names t1, but the changer follows the chain from there and settles on t2, the node at
  // its own centre.
  ASSERT_EQ(lift->m_trackTop, NamedObject<CPathTrack>("t2"));  // the ends nearest the changer
  ASSERT_EQ(lift->m_trackBottom, NamedObject<CPathTrack>("b1"));
  // Only the track at the platform's present level is open; the other end is disabled, so no train
  // drives into the empty shaft.
  EXPECT_FALSE(lift->m_trackTop->pev->spawnflags & SF_PATH_DISABLED);
  EXPECT_TRUE(lift->m_trackBottom->pev->spawnflags & SF_PATH_DISABLED);

  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);
  // The train stands still within its own length of the changer, so it rides along.
  EXPECT_EQ(lift->m_code, TRAIN_FOLLOWING);
  EXPECT_EQ(train->m_ppath, nullptr);  // off its track while carried
  // While the platform is between levels both ends are closed; the bottom one opens on arrival.
  EXPECT_TRUE(lift->m_trackTop->pev->spawnflags & SF_PATH_DISABLED);
  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);  // refused while moving
  EXPECT_EQ(lift->m_toggle_state, TS_GOING_DOWN);
  // A height of 100 at speed 100 takes one second, so the platform has arrived by now.
  RunSeconds(1.5f);
  EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_NEAR(train->pev->origin.z, -100, 0.5f);
  // On arrival the train is put on the node at the new level. Without a node it could not be
  // driven away.
  EXPECT_EQ(train->m_ppath, NamedObject<CPathTrack>("b1"));
  EXPECT_FALSE(lift->m_trackBottom->pev->spawnflags & SF_PATH_DISABLED);

  // One step gives 25 units per second, so after a second the train is clearly past x 10.
  train->Use(nullptr, nullptr, USE_SET, 1);
  RunSeconds(1);
  EXPECT_GT(train->pev->origin.x, 10);  // away along the bottom track
  EXPECT_NEAR(train->pev->origin.z, -100, 0.5f);
}

TEST_F(TrainTest, ChangerWeighsTheTrainByItsTrackSpeedAndDistance) {
  Load(std::string(kChangeMap) + R"(
{ "classname" "func_trackchange" "model" "*3" "targetname" "lift" "toptrack" "t2" "bottomtrack" "b1" "train" "tt" "height" "100" }
)");
  CFuncTrackChange *lift = NamedObject<CFuncTrackChange>("lift");
  CFuncTrackTrain *train = NamedObject<CFuncTrackTrain>("tt");
  RunSeconds(2.5f);
  CPathTrack *top = lift->m_trackTop;
  // With a length of 80, a train standing nearer than 80 is on the platform and follows. From
  // there up to 80 + 150 = 230 it is in the way, and beyond that it is safe: an offset of 100 puts
  // it at 180, one of 151 at 231. A train that moves on the platform blocks as well.
  const struct {
    float offset;  // from the changer, beyond the train's length (80)
    float speed;
    int code;
  } kCases[] = {{-10, 0, TRAIN_FOLLOWING}, {100, 0, TRAIN_BLOCKING}, {151, 0, TRAIN_SAFE}, {-10, 50, TRAIN_BLOCKING}};
  for (const auto &c : kCases) {
    UTIL_SetOrigin(train->pev, lift->pev->origin + Vector(80 + c.offset, 0, 0));
    train->pev->speed = c.speed;
    EXPECT_EQ(lift->EvaluateTrain(top), c.code) << c.offset << " " << c.speed;
  }
  // Place and speed are those of the last case, which blocked. Only the track asked about differs.
  EXPECT_EQ(lift->EvaluateTrain(lift->m_trackBottom), TRAIN_SAFE);  // not on that track

  // A moving train on the way blocks: the alarm sounds and nothing moves.
  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);
  // The train is still as the last case left it, 70 units off and moving at 50.
  EXPECT_EQ(lift->m_toggle_state, TS_AT_TOP);
  EXPECT_EQ(SoundsPlayed("buttons/button11.wav"), 1);
  // Far enough, it moves alone.
  train->pev->speed = 0;
  // At 300 units from the changer the train is beyond the 230 that still count as in the way.
  UTIL_SetOrigin(train->pev, Vector(-300, 0, 0));
  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(lift->m_toggle_state, TS_GOING_DOWN);
  // The platform has started down without giving the train its velocity.
  EXPECT_EQ(train->pev->velocity, Vector(0, 0, 0));
}

// A train that found no track of its own stands on none: beside a section
// whose top end has no next node it neither rides along nor blocks it.
TEST_F(TrainTest, ChangerMovesAloneBesideATrainThatHasNoTrack) {
  Load(std::string(kChangeMap) + R"(
{ "classname" "func_tracktrain" "model" "*2" "targetname" "lost" "target" "nowhere" "speed" "100" "wheels" "80" }
{ "classname" "func_trackchange" "model" "*3" "targetname" "lift" "toptrack" "t2" "bottomtrack" "b1" "train" "lost" "height" "100" "speed" "100" }
)");
  CFuncTrackChange *lift = NamedObject<CFuncTrackChange>("lift");
  CFuncTrackTrain *lost = NamedObject<CFuncTrackTrain>("lost");
  RunSeconds(2.5f);
  // Both pointers have to be null for this test to mean anything: a plain comparison of the
  // train's node with the neighbours of the top end would find them equal and take the train to be
  // on that track.
  ASSERT_EQ(lost->m_ppath, nullptr);
  ASSERT_EQ(lift->m_trackTop->m_pnext.Get(), nullptr);
  for (const float offset : {-10.0f, 100.0f}) {  // where a train on the track would ride along, or block
    UTIL_SetOrigin(lost->pev, lift->pev->origin + Vector(80 + offset, 0, 0));
    EXPECT_EQ(lift->EvaluateTrain(lift->m_trackTop), TRAIN_SAFE) << offset;
  }
  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(SoundsPlayed("buttons/button11.wav"), 0) << "no alarm";
  RunSeconds(1.5f);
  EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM);
  // The platform went down 100 units; a train carried along would be at -100.
  EXPECT_NEAR(lost->pev->origin.z, 0, 0.5f) << "left where it stood";
  EXPECT_EQ(lost->m_ppath, nullptr);
}

TEST_F(TrainTest, AutomaticChangerButtonChoosesTheExitEvenWithoutATrain) {
  Load(R"(
{ "classname" "path_track" "targetname" "t1" "origin" "0 0 0" "target" "t2" }
{ "classname" "path_track" "targetname" "t2" "origin" "300 0 0" }
{ "classname" "path_track" "targetname" "b1" "origin" "0 0 -100" "target" "b2" }
{ "classname" "path_track" "targetname" "b2" "origin" "300 0 -100" }
{ "classname" "func_trackautochange" "model" "*3" "targetname" "auto" "toptrack" "t1" "bottomtrack" "b1" "train" "none" "height" "100" }
)");
  CFuncTrackAuto *changer = NamedObject<CFuncTrackAuto>("auto");
  RunSeconds(2.5f);
  // A missing train is reported, yet the lookup goes on, so the tracks checked next are set.
  EXPECT_TRUE(host.hasAlert("Can't find train for track change! none\n"));
  ASSERT_NE(changer->m_trackTop, nullptr);
  // The platform starts at the top and has the bottom as its next goal.
  EXPECT_EQ(changer->m_targetState, TS_AT_BOTTOM);
  CBaseEntity *button = Make<CBaseEntity>("func_button");
  // An activator that is not a train only switches the goal. A train would ask to be carried.
  changer->Use(button, button, USE_TOGGLE, 0);
  EXPECT_EQ(changer->m_targetState, TS_AT_TOP);
  // The goal decides which exit is open. These are the nodes one beyond the ends at the changer:
  // t2 after t1 and b2 after b1.
  EXPECT_FALSE(NamedObject<CPathTrack>("t2")->pev->spawnflags & SF_PATH_DISABLED);
  EXPECT_TRUE(NamedObject<CPathTrack>("b2")->pev->spawnflags & SF_PATH_DISABLED);
  // A second use switches the goal back, and the open and closed exits change places with it.
  changer->Use(button, button, USE_TOGGLE, 0);
  EXPECT_EQ(changer->m_targetState, TS_AT_BOTTOM);
  EXPECT_TRUE(NamedObject<CPathTrack>("t2")->pev->spawnflags & SF_PATH_DISABLED);
}

// --- moving gun target -----------------------------------------------------------------

constexpr const char *kRangeMap = R"(
{ "classname" "path_corner" "targetname" "g1" "origin" "0 0 0" "target" "g2" }
{ "classname" "path_corner" "targetname" "g2" "origin" "100 0 0" "target" "g3" "wait" "1" "message" "at2" }
{ "classname" "path_corner" "targetname" "g3" "origin" "300 0 0" "target" "g4" }
{ "classname" "path_corner" "targetname" "g4" "origin" "400 0 0" }
)";

TEST_F(TrainTest, GunTargetTravelsItsCornersWaitsAsTheySayAndStopsAtTheEnd) {
  CUseRecorder *at2 = Make<CUseRecorder>("at2", "at2");
  Load(std::string(kRangeMap) + R"(
{ "classname" "func_guntarget" "targetname" "gt" "model" "*1" "target" "g1" "health" "50" "spawnflags" "1" }
)");
  edict_t *gt = Named("gt");
  // Loading alone puts the target on its first corner. It can't be hurt until it moves off.
  EXPECT_EQ(gt->v.origin, Vector(0, 0, 0));  // its box centred on the first corner
  EXPECT_EQ(gt->v.takedamage, DAMAGE_NO);
  // Spawnflag 1 spares it the use that the target in the next test has to wait for.
  RunSeconds(0.3f);  // starts by itself
  EXPECT_EQ(gt->v.takedamage, DAMAGE_AIM);
  RunSeconds(1.1f);
  EXPECT_NEAR(gt->v.origin.x, 100, 0.01f);
  // The corner's message fires on arrival, before its wait is over.
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].used, at2);
  RunSeconds(0.8f);
  EXPECT_NEAR(gt->v.origin.x, 100, 0.01f) << "waits a second at g2";
  // g3 has no wait: 200 units and 100 more without stopping.
  RunSeconds(2.4f);
  EXPECT_GT(gt->v.origin.x, 300);
  EXPECT_GT(gt->v.velocity.x, 0);
  RunSeconds(1);
  EXPECT_NEAR(gt->v.origin.x, 400, 0.01f);
  EXPECT_EQ(gt->v.velocity, Vector(0, 0, 0));
  EXPECT_EQ(gt->v.takedamage, DAMAGE_NO) << "the end of the chain stops it";
  // Stopping at the end is not a kill, so the health is untouched.
  EXPECT_EQ(gt->v.health, 50);
}

TEST_F(TrainTest, GunTargetShotDownStopsAndFiresAndAUseStartsItAgainWhole) {
  CUseRecorder *dead = Make<CUseRecorder>("dead", "dead");
  Load(std::string(kRangeMap) + R"(
{ "classname" "func_guntarget" "targetname" "gt" "model" "*1" "target" "g1" "health" "50" "message" "dead" }
)");
  CBaseEntity *gt = NamedObject<CBaseEntity>("gt");
  RunSeconds(1);
  EXPECT_EQ(gt->pev->origin.x, 0) << "waits for a use";
  EXPECT_EQ(gt->pev->takedamage, DAMAGE_NO) << "not damageable before it starts";

  // An off to a target that isn't running must not start it, as a toggle would.
  FireTargets("gt", nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(gt->pev->takedamage, DAMAGE_NO) << "off does nothing";
  FireTargets("gt", nullptr, nullptr, USE_TOGGLE, 0);
  RunSeconds(0.5f);
  // 50 - 20 leaves 30, and a target that still has health keeps moving.
  gt->TakeDamage(gt->pev, gt->pev, 20, DMG_BULLET);
  EXPECT_EQ(gt->pev->health, 30);
  EXPECT_GT(gt->pev->velocity.x, 0);
  // The 40 exceed the 30 left, and the health is held at 0 and not -10. The target stops, can no
  // longer be hurt and fires its message once.
  EXPECT_EQ(gt->TakeDamage(gt->pev, gt->pev, 40, DMG_BULLET), 0);
  EXPECT_EQ(gt->pev->health, 0);
  EXPECT_EQ(gt->pev->velocity, Vector(0, 0, 0));
  EXPECT_EQ(gt->pev->takedamage, DAMAGE_NO);
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].used, dead);
  const float stoppedAt = gt->pev->origin.x;
  RunSeconds(1);
  EXPECT_EQ(gt->pev->origin.x, stoppedAt);

  FireTargets("gt", nullptr, nullptr, USE_ON, 0);
  // A new start restores the health given in the map and goes on from where the target stopped,
  // not from the first corner.
  EXPECT_EQ(gt->pev->health, 50);
  RunSeconds(0.3f);
  EXPECT_GT(gt->pev->origin.x, stoppedAt);
}

TEST_F(TrainTest, GunTargetWhoseCornerIsRemovedOnTheWayStopsThere) {
  Load(std::string(kRangeMap) + R"(
{ "classname" "func_guntarget" "targetname" "gt" "model" "*1" "target" "g1" "health" "50" "spawnflags" "1" }
)");
  edict_t *gt = Named("gt");
  // After 0.6 s the target is between g1 and g2, so the corner vanishes while a move towards it is
  // under way.
  RunSeconds(0.6f);
  UTIL_Remove(NamedObject<CBaseEntity>("g2"));
  RunSeconds(1.5f);
  EXPECT_EQ(gt->v.velocity, Vector(0, 0, 0));
  EXPECT_EQ(gt->v.takedamage, DAMAGE_NO);
  // The move already begun is finished. Only on arrival at x 100 does the target find no corner to
  // go on from, and it stops for good.
  EXPECT_NEAR(gt->v.origin.x, 100, 0.01f);
}

TEST_F(TrainTest, GunTargetOnALoopOfCornersOnOneSpotWaitsAFrameNowAndThen) {
  // Corner a fires this on each pass, so the number of uses tells how often the loop was run
  // through.
  Make<CUseRecorder>("tick", "tick");
  // Both corners lie on one spot and have no wait, so each leg takes no time. Followed without a
  // limit, the chain would never leave the frame.
  Load(R"(
{ "classname" "path_corner" "targetname" "a" "origin" "50 0 0" "target" "b" "message" "tick" }
{ "classname" "path_corner" "targetname" "b" "origin" "50 0 0" "target" "a" }
{ "classname" "func_guntarget" "targetname" "gt" "model" "*1" "target" "a" "health" "5" "spawnflags" "1" }
)");
  RunSeconds(1);
  edict_t *gt = Named("gt");
  EXPECT_EQ(gt->v.origin, Vector(50, 0, 0));
  // Still open to damage, so the target counts as running and was not ended by the cut.
  EXPECT_EQ(gt->v.takedamage, DAMAGE_AIM);
  // Cut each frame, the chain goes on in the next one.
  const size_t ticks = gUses.size();
  // The first second has to show some passes, or the growth checked below could be a late start.
  EXPECT_GT(ticks, 0u);
  RunSeconds(0.5f);
  EXPECT_GT(gUses.size(), ticks);
}

}  // namespace
