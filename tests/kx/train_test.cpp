// Path trains and train sequences of the framework as a level runs them:
// timed, added and set speeds at corners, turning to a corner's angles, uses
// by state, and a sequence's ways to its destination.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kx_fixture.h"
#include "movewith.h"
#include "trains.h"
#include "vehicle.h"

extern "C" void func_train(entvars_t *pev);
extern "C" void path_corner(entvars_t *pev);
extern "C" void scripted_trainsequence(entvars_t *pev);
extern "C" void func_tracktrain(entvars_t *pev);
extern "C" void path_track(entvars_t *pev);
extern "C" void func_guntarget(entvars_t *pev);
extern "C" void func_traincontrols(entvars_t *pev);
extern "C" void func_vehicle(entvars_t *pev);
extern "C" void func_vehiclecontrols(entvars_t *pev);

namespace {

class KxTrainTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["func_train"] = func_train;
    factories["path_corner"] = path_corner;
    factories["scripted_trainsequence"] = scripted_trainsequence;
    host.brushModels["*1"] = {Vector(-16, -16, -16), Vector(16, 16, 16)};
  }

  static Keys Corner(const std::string &name, const std::string &origin, const std::string &target,
                     Keys extra = {}) {
    Keys keys{{"classname", "path_corner"}, {"targetname", name}, {"origin", origin}, {"target", target}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }
  static Keys Train(const char *name, const char *target, Keys extra = {}) {
    Keys keys{{"classname", "func_train"}, {"model", "*1"}, {"target", target}, {"speed", "100"}};
    if (name) keys.push_back({"targetname", name});
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }
  CFuncTrain *TrainNamed(const char *name) { return static_cast<CFuncTrain *>(Named(name)); }
  // The first func_train of the level.
  CFuncTrain *FirstTrain() {
    for (int i = 1; i < gpGlobals->max_entities; ++i) {
      edict_t *e = host.edict(i);
      if (!e->free && e->private_data && FClassnameIs(&e->v, "func_train"))
        return static_cast<CFuncTrain *>(CBaseEntity::Instance(e));
    }
    return nullptr;
  }
  // Frames until the train starts a leg; the frames run.
  int FramesUntilMoving(CFuncTrain *train, int limit = 40) {
    for (int i = 0; i < limit; ++i) {
      if (train->GetState() == STATE_ON) return i;
      RunFrame();
    }
    return limit;
  }
};

TEST(KxFixupAngles, BringsEachAngleIntoOneTurn) {
  const struct {
    float in, out;
  } cases[] = {{-30, 330}, {725, 5}, {360, 360}, {0, 0}, {-720, 0}};
  for (const auto &c : cases) {
    Vector v(c.in, c.in, c.in);
    FixupAngles(v);
    EXPECT_FLOAT_EQ(v.x, c.out) << c.in;
    EXPECT_FLOAT_EQ(v.z, c.out) << c.in;
  }
  // A huge angle is reduced first instead of stepping for ever.
  Vector huge(3e30f, -3e30f, 1e9f);
  FixupAngles(huge);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(huge[i] >= 0 && huge[i] <= 360) << i;
}

// A corner with "speed" 2 and "armortype" 2 takes the train to the next one
// in exactly 2 seconds; "armortype" 1 adds its speed on the next leg.
TEST_F(KxTrainTest, TimedAndAddedSpeeds) {
  StartWithPlayer({Train(nullptr, "c1", {{"spawnflags", "2"}}),
                   Corner("c1", "0 0 0", "c2", {{"speed", "2"}, {"armortype", "2"}}),
                   Corner("c2", "300 0 0", "c3", {{"speed", "50"}, {"armortype", "1"}}),
                   Corner("c3", "300 400 0", "c4"), Corner("c4", "300 400 100", "")});
  CFuncTrain *train = FirstTrain();
  ASSERT_NE(train, nullptr);
  EXPECT_EQ(train->pev->origin, Vector(0, 0, 0));  // its origin, not its middle, on the corner
  FramesUntilMoving(train);
  EXPECT_FLOAT_EQ(train->pev->speed, 150);
  for (int i = 0; i < 19; ++i) RunFrame();
  EXPECT_LT(train->pev->origin.x, 300);
  RunFrame();
  EXPECT_EQ(train->pev->origin, Vector(300, 0, 0));
  RunFrame();
  EXPECT_FLOAT_EQ(train->pev->speed, 200);  // 150 + 50 from c2 on
}

// Travelling to a corner with "armorvalue" the train turns to its angles and
// has them on arrival; a leg of no length gives no turn rather than a
// rate that is not a number.
TEST_F(KxTrainTest, TurnsToACornersAngles) {
  StartWithPlayer({Train(nullptr, "a", {{"spawnflags", "2"}}), Corner("a", "0 0 0", "b"),
                   Corner("b", "200 0 0", "c", {{"armorvalue", "1"}, {"angles", "0 90 0"}}),
                   Corner("c", "200 0 0", "", {{"armorvalue", "1"}, {"angles", "0 180 0"}})});
  CFuncTrain *train = FirstTrain();
  FramesUntilMoving(train);
  EXPECT_NEAR(train->pev->avelocity.y, 45, 1e-3);  // 90 degrees over 2 seconds
  for (int i = 0; i < 25; ++i) RunFrame();
  EXPECT_NEAR(train->pev->angles.y, 90, 1e-2);
  EXPECT_TRUE(std::isfinite(train->pev->angles.y));
  EXPECT_EQ(train->pev->avelocity, Vector(0, 0, 0));
}

// Uses go by state: on does nothing to a moving train, off stops it, and a
// train pausing at a corner is stopped by on as well.
TEST_F(KxTrainTest, UsesFollowTheState) {
  StartWithPlayer({Train("t", "a", {{"spawnflags", "6"}}), Corner("a", "0 0 0", "b"),
                   Corner("b", "100 0 0", "c", {{"wait", "5"}}), Corner("c", "200 0 0", "")});
  CFuncTrain *train = TrainNamed("t");
  FramesUntilMoving(train);
  train->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(train->GetState(), STATE_ON);
  for (int i = 0; i < 12; ++i) RunFrame();
  ASSERT_EQ(train->pev->origin, Vector(100, 0, 0));
  ASSERT_EQ(train->GetState(), STATE_OFF);  // pausing
  train->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_TRUE(train->pev->spawnflags & 1);
  for (int i = 0; i < 60; ++i) RunFrame();
  EXPECT_EQ(train->pev->origin, Vector(100, 0, 0));
  train->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(train->GetState(), STATE_ON);
}

// A gun target moving with a parent is linked to it once it stands on its
// first corner, and with spawn flag 1 it sets off 0.3 seconds after spawn.
TEST_F(KxTrainTest, AGunTargetStandsOnItsCornerWithItsParent) {
  factories["func_guntarget"] = func_guntarget;
  StartWithPlayer({{{"classname", "info_movewith"}, {"targetname", "carrier"}, {"origin", "0 0 0"}},
                   {{"classname", "func_guntarget"}, {"targetname", "gt"}, {"model", "*1"}, {"target", "a"},
                    {"movewith", "carrier"}, {"spawnflags", "1"}, {"health", "10"}},
                   Corner("a", "0 50 0", "b"), Corner("b", "100 50 0", "")});
  CBaseEntity *target = Named("gt");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->m_pMoveWith, Named("carrier"));
  EXPECT_EQ(target->pev->origin, Vector(0, 50, 0));
  EXPECT_EQ(target->m_vecMoveWithOffset, Vector(0, 50, 0));
  RunFrame();
  RunFrame();
  EXPECT_EQ(target->pev->velocity, Vector(0, 0, 0));
  RunFrame();
  RunFrame();
  EXPECT_GT(target->pev->velocity.x, 0);
}

class KxTrainSequenceTest : public KxTrainTest {
 protected:
  // Ten corners on a ring of 100-unit legs: r0 (0 0) .. r4 (400 0), r5 (400
  // 100) .. r9 (0 100), and a named train standing at r0.
  std::vector<Keys> Ring(Keys sequence) {
    const char *origins[] = {"0 0 0",     "100 0 0",   "200 0 0",   "300 0 0", "400 0 0",
                             "400 100 0", "300 100 0", "200 100 0", "100 100 0", "0 100 0"};
    std::vector<Keys> map;
    names_.clear();
    for (int i = 0; i < 10; ++i) names_.push_back("r" + std::to_string(i));
    for (int i = 0; i < 10; ++i) map.push_back(Corner(names_[i], origins[i], names_[(i + 1) % 10]));
    map.push_back(Train("t", "r0", {{"spawnflags", "2"}}));
    sequence.insert(sequence.begin(), {{"classname", "scripted_trainsequence"}, {"targetname", "seq"},
                                       {"m_iszEntity", "t"}});
    map.push_back(sequence);
    map.push_back(Recorder("end"));
    map.push_back(Recorder("done"));
    return map;
  }
  std::vector<std::string> names_;

  // Way 4 from r0 to the destination: which way the train sets off, and that
  // it arrives, hands itself back and the sequence fires its target.
  void RunShortestWay(const char *destination, bool forwards) {
    StartWithPlayer(Ring({{"m_iDirection", "4"}, {"m_iszDestination", destination}, {"target", "done"}}));
    CFuncTrain *train = TrainNamed("t");
    CBaseEntity *sequence = Named("seq");
    sequence->Use(nullptr, nullptr, USE_ON, 0);
    EXPECT_EQ(sequence->GetState(), STATE_ON) << destination;
    for (int i = 0; i < 8; ++i) RunFrame();
    if (forwards)
      EXPECT_GT(train->pev->origin.x, 10) << destination;
    else
      EXPECT_GT(train->pev->origin.y, 10) << destination;
    for (int i = 0; i < 60; ++i) RunFrame();
    EXPECT_EQ(train->pev->origin, Named(destination)->pev->origin) << destination;
    EXPECT_EQ(sequence->GetState(), STATE_OFF) << destination;
    EXPECT_EQ(train->m_pSequence, nullptr);
    EXPECT_EQ(UsedNames(), std::vector<std::string>{"done"}) << destination;
  }
};

// Way 4 takes the shorter way: two corners ahead against eight behind goes
// forwards, five against five too; the other way round goes backwards.
TEST_F(KxTrainSequenceTest, ShortestWayForwards) { RunShortestWay("r2", true); }
TEST_F(KxTrainSequenceTest, ShortestWayTieGoesForwards) { RunShortestWay("r5", true); }
TEST_F(KxTrainSequenceTest, ShortestWayBackwards) { RunShortestWay("r8", false); }

// A destination neither walker reaches within ten steps stops the train:
// 0.1 seconds after the use the sequence ends and fires its terminate target
// and then its own.
TEST_F(KxTrainSequenceTest, ShortestWayGivesUpAfterTenSteps) {
  std::vector<Keys> map = Ring({{"m_iDirection", "4"}, {"m_iszDestination", "x0"}, {"target", "done"},
                                {"m_iszTerminate", "end"}});
  for (int i = 0; i < 12; ++i)
    map.push_back(Corner("x" + std::to_string(i), std::to_string(i * 50) + " 500 0", "x" + std::to_string(i + 1)));
  StartWithPlayer(map);
  CBaseEntity *sequence = Named("seq");
  sequence->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(sequence->GetState(), STATE_ON);
  EXPECT_TRUE(CKxRecorder::sUses.empty());
  RunFrame();
  RunFrame();
  EXPECT_EQ(sequence->GetState(), STATE_OFF);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"end", "done"}));
  EXPECT_EQ(TrainNamed("t")->pev->origin, Vector(0, 0, 0));
}

// A train already driven by one sequence is left alone by another; a use of
// the running sequence hands it back at once, and with flag 2 the sequence
// is gone afterwards.
TEST_F(KxTrainSequenceTest, BusyTrainsAndStopping) {
  std::vector<Keys> map = Ring({{"m_iDirection", "1"}, {"spawnflags", "2"}, {"m_iszTerminate", "end"}});
  map.push_back({{"classname", "scripted_trainsequence"}, {"targetname", "other"}, {"m_iszEntity", "t"},
                 {"m_iDirection", "2"}});
  StartWithPlayer(map);
  CBaseEntity *sequence = Named("seq");
  sequence->Use(nullptr, nullptr, USE_ON, 0);
  CBaseEntity *other = Named("other");
  other->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(other->GetState(), STATE_OFF);
  sequence->Use(nullptr, nullptr, USE_ON, 0);  // on to a running sequence: nothing
  EXPECT_EQ(sequence->GetState(), STATE_ON);
  sequence->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"end"});
  EXPECT_EQ(TrainNamed("t")->m_pSequence, nullptr);
  RunFrame();
  EXPECT_EQ(Named("seq"), nullptr);
}

class KxTrackTrainTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["func_tracktrain"] = func_tracktrain;
    factories["path_track"] = path_track;
    host.brushModels["*1"] = {Vector(-16, -16, 0), Vector(16, 16, 16)};
  }
  static Keys Track(const std::string &name, const std::string &origin, const std::string &target, Keys extra = {}) {
    Keys keys{{"classname", "path_track"}, {"targetname", name}, {"origin", origin}, {"target", target}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }
  CFuncTrackTrain *Start(Keys second, Keys train = {}, Keys third = {}) {
    Keys trainKeys{{"classname", "func_tracktrain"}, {"model", "*1"}, {"targetname", "tt"}, {"target", "p1"},
                   {"speed", "100"}};
    trainKeys.insert(trainKeys.end(), train.begin(), train.end());
    StartWithPlayer({trainKeys, Track("p1", "0 0 0", "p2"), Track("p2", "100 0 0", "p3", second),
                     Track("p3", "300 0 0", "p4", third), Track("p4", "500 0 0", "")});
    RunFrame();
    RunFrame();
    return static_cast<CFuncTrackTrain *>(Named("tt"));
  }
  // Frames until the train has passed `x`, at most `limit`.
  void RunPast(CFuncTrackTrain *train, float x, int limit = 60) {
    for (int i = 0; i < limit && train->pev->origin.x <= x; ++i) RunFrame();
  }

  // Each throttle step is a quarter of the top speed, within -1..1, and a
  // forward-only train never gets a negative speed.
  void StepThrottle(bool forwardOnly) {
    CFuncTrackTrain *train = Start({}, {{"spawnflags", forwardOnly ? "4" : "0"}});
    const struct {
      float value, speed;
    } steps[] = {{1, 25}, {1, 50}, {4, 100}, {1, 100}, {-2, 50}, {-3, forwardOnly ? 0.0f : -25.0f},
                 {-8, forwardOnly ? 0.0f : -100.0f}};
    for (const auto &step : steps) {
      train->Use(nullptr, nullptr, USE_VALUE, step.value);
      EXPECT_FLOAT_EQ(train->pev->speed, step.speed) << step.value << (forwardOnly ? " forward only" : "");
    }
  }
};

TEST_F(KxTrackTrainTest, ThrottleMovesInQuarters) { StepThrottle(false); }
TEST_F(KxTrackTrainTest, ForwardOnlyThrottle) { StepThrottle(true); }

// A track's master speed becomes the top speed at the driver's throttle; an
// added speed that brings the top speed to 0 stops the train without a
// division by zero, and the throttle still steps.
TEST_F(KxTrackTrainTest, SpeedModesAtATrack) {
  CFuncTrackTrain *train = Start({{"speed", "200"}, {"armortype", "3"}});
  train->Use(nullptr, nullptr, USE_VALUE, 2);  // half throttle
  RunPast(train, 110);
  EXPECT_FLOAT_EQ(train->m_speed, 200);
  EXPECT_FLOAT_EQ(train->pev->speed, 100);
}

TEST_F(KxTrackTrainTest, AddedSpeedDownToNothing) {
  CFuncTrackTrain *train = Start({{"speed", "-100"}, {"armortype", "1"}});
  train->Use(nullptr, nullptr, USE_VALUE, 4);
  RunPast(train, 110);
  EXPECT_FLOAT_EQ(train->m_speed, 0);
  EXPECT_FLOAT_EQ(train->pev->speed, 0);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(train->pev->velocity, Vector(0, 0, 0));
  train->Use(nullptr, nullptr, USE_VALUE, 1);
  EXPECT_FLOAT_EQ(train->pev->speed, 0);
}

// A track's turn speed with "frags" 1 turns the train at that rate times the
// throttle, also when the throttle changes later; "frags" 0 turns it at the
// rate itself; a later track's "frags" 2 gives the steering back.
TEST_F(KxTrackTrainTest, TurnSpeedModes) {
  for (const char *mode : {"1", "0"}) {
    CFuncTrackTrain *train = Start({{"turnspeed", "0 30 0"}, {"frags", mode}});
    train->Use(nullptr, nullptr, USE_VALUE, 2);  // half throttle
    RunPast(train, 110);
    const bool scaled = mode[0] == '1';
    EXPECT_NEAR(train->pev->avelocity.y, scaled ? 15 : 30, 1e-3) << mode;
    EXPECT_TRUE(train->pev->spawnflags & SF_TRACKTRAIN_FIXED_TURN) << mode;
    train->Use(nullptr, nullptr, USE_VALUE, 1);  // three quarters
    RunFrame();
    EXPECT_NEAR(train->pev->avelocity.y, scaled ? 22.5 : 30, 1e-3) << mode;
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
  }
}

// The map's turn rate drives the axes the track does not steer: a train
// without a bank keeps rolling at its own rate as it runs.
TEST_F(KxTrackTrainTest, TheMapsTurnRateDrivesTheRollTheTrackLeaves) {
  CFuncTrackTrain *train = Start({}, {{"avelocity", "0 0 20"}});
  train->Use(nullptr, nullptr, USE_VALUE, 2);  // half throttle
  RunPast(train, 50);
  ASSERT_GT(train->pev->origin.x, 50);
  EXPECT_NEAR(train->pev->avelocity.z, 20, 1e-3);
}

TEST_F(KxTrackTrainTest, TurnSpeedEndsAtATrackOfFrags2) {
  CFuncTrackTrain *train = Start({{"turnspeed", "0 30 0"}, {"frags", "1"}}, {}, {{"frags", "2"}});
  train->Use(nullptr, nullptr, USE_VALUE, 4);
  RunPast(train, 310);
  EXPECT_FALSE(train->pev->spawnflags & (SF_TRACKTRAIN_FIXED_TURN | SF_TRACKTRAIN_SCALED_TURN));
}

// Train controls find their train through an alias, tell it and go.
TEST_F(KxTrackTrainTest, TrainControlsFindTheirTrainThroughAnAlias) {
  factories["func_traincontrols"] = func_traincontrols;
  host.brushModels["*2"] = {Vector(-8, -8, 0), Vector(8, 8, 8)};
  StartWithPlayer({{{"classname", "func_tracktrain"}, {"model", "*1"}, {"targetname", "tt"}, {"target", "p1"},
                    {"speed", "100"}},
                   Track("p1", "0 0 0", "p2"), Track("p2", "100 0 0", ""),
                   {{"classname", "info_alias"}, {"targetname", "drive"}, {"target", "tt"}},
                   {{"classname", "func_traincontrols"}, {"targetname", "ctl"}, {"model", "*2"},
                    {"target", "*drive"}}});
  EXPECT_GT(Named("ctl")->ScheduledThink(), 0);  // scheduled on the framework's clock
  RunFrame();
  RunFrame();
  EXPECT_EQ(Named("ctl"), nullptr);  // told the train and went
  EXPECT_FALSE(host.hasAlert("No train *drive\n"));
}

// Under a parent that goes across a level change, vehicles, their controls
// and gun targets still stay in their level. A vehicle takes "movewith" and
// finds its first track by the track's own name: an alias finds nothing.
TEST_F(KxTrackTrainTest, VehiclesAndGunTargetsUnderAParent) {
  factories["func_vehicle"] = func_vehicle;
  factories["func_vehiclecontrols"] = func_vehiclecontrols;
  factories["func_guntarget"] = func_guntarget;
  factories["test_base"] = [](entvars_t *pev) { GetClassPtr(reinterpret_cast<CBaseEntity *>(pev)); };
  StartWithPlayer({{{"classname", "test_base"}, {"targetname", "carrier"}},
                   {{"classname", "func_vehicle"}, {"targetname", "car"}, {"model", "*1"}, {"target", "p1"},
                    {"movewith", "carrier"}},
                   {{"classname", "func_vehicle"}, {"targetname", "lost"}, {"model", "*1"}, {"target", "*way"}},
                   {{"classname", "func_vehiclecontrols"}, {"targetname", "wheel"}, {"model", "*1"},
                    {"target", "car"}, {"movewith", "carrier"}},
                   {{"classname", "func_guntarget"}, {"targetname", "gt"}, {"model", "*1"}, {"movewith", "carrier"}},
                   Track("p1", "0 0 0", "p2"), Track("p2", "100 0 0", ""),
                   {{"classname", "info_alias"}, {"targetname", "way"}, {"target", "p1"}}});
  ASSERT_EQ(Named("carrier")->ObjectCaps(), FCAP_ACROSS_TRANSITION);
  EXPECT_EQ(Named("car")->m_pMoveWith, Named("carrier"));
  EXPECT_EQ(Named("car")->ObjectCaps(), FCAP_DIRECTIONAL_USE);
  EXPECT_EQ(Named("wheel")->ObjectCaps(), 0);
  EXPECT_EQ(Named("gt")->ObjectCaps(), 0);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_NE(static_cast<CFuncVehicle *>(Named("car"))->m_ppath, nullptr);
  EXPECT_EQ(static_cast<CFuncVehicle *>(Named("lost"))->m_ppath, nullptr);
}

// A track whose target is an alias links to what the alias names, and that
// track takes it as its previous one; a target naming nothing is a dead end
// and says so. A track with "movewith" is carried by its parent.
TEST_F(KxTrackTrainTest, TracksLinkThroughAnAliasAndMoveWithAParent) {
  StartWithPlayer({Track("a", "0 0 0", "*next"), {{"classname", "info_alias"}, {"targetname", "next"}, {"target", "b"}},
                   Track("b", "100 0 0", "nowhere"), {{"classname", "info_movewith"}, {"targetname", "carrier"}},
                   Track("c", "0 100 0", "", {{"movewith", "carrier"}})});
  auto *a = static_cast<CPathTrack *>(Named("a"));
  auto *b = static_cast<CPathTrack *>(Named("b"));
  EXPECT_EQ(static_cast<CBaseEntity *>(a->m_pnext), b);
  EXPECT_EQ(static_cast<CBaseEntity *>(b->m_pprevious), a);
  EXPECT_EQ(static_cast<CBaseEntity *>(b->m_pnext), nullptr);
  EXPECT_TRUE(host.hasAlert("Dead end link nowhere\n"));
  CBaseEntity *c = Named("c");
  ASSERT_EQ(c->m_pMoveWith, Named("carrier"));
  UTIL_AssignOrigin(Named("carrier"), Vector(0, 0, 50));
  EXPECT_EQ(c->pev->origin, Vector(0, 100, 50));
}

// With a custom movement sound the train plays its custom start sound as it
// sets off and its custom brake sound as it stops; without them, the stock
// start and brake sounds.
TEST_F(KxTrackTrainTest, CustomStartAndBrakeSounds) {
  const struct {
    Keys keys;
    const char *start, *brake;
  } cases[] = {
      {{{"custommovesound", "plats/hum.wav"}, {"customstartsound", "plats/go.wav"},
        {"custombrakesound", "plats/halt.wav"}},
       "plats/go.wav", "plats/halt.wav"},
      {{{"custommovesound", "plats/hum.wav"}}, "plats/ttrain_start1.wav", "plats/ttrain_brake1.wav"},
  };
  for (const auto &c : cases) {
    CFuncTrackTrain *train = Start({}, c.keys);
    messages.clear();
    train->Use(nullptr, nullptr, USE_VALUE, 4);
    RunFrame();
    RunFrame();
    train->Use(nullptr, nullptr, USE_TOGGLE, 0);
    std::vector<std::string> heard;
    for (const auto &sound : messages.sounds)
      if (sound.sample != "plats/hum.wav") heard.push_back(sound.sample);
    EXPECT_EQ(heard, (std::vector<std::string>{c.start, c.brake}));
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
  }
}

// A timed track sets the top speed that covers the way to the next track in
// its time at full throttle.
TEST_F(KxTrackTrainTest, TimedSpeed) {
  CFuncTrackTrain *train = Start({{"speed", "4"}, {"armortype", "2"}});
  train->Use(nullptr, nullptr, USE_VALUE, 4);
  RunPast(train, 100);
  EXPECT_NEAR(train->m_speed, (300 - train->pev->origin.x) / 4, 5);
}

}  // namespace
