// Two-state movers moved by the host's frames: linear and angular moves, the
// final correction, Blocked, keys, axes and the save record.
#include "save_fixture.h"
#include "toggle_fixture.h"

namespace {

// A door-like mover that counts its arrivals and blocks.
class CTestDoor : public CBaseToggle {
 public:
  // As a MOVETYPE_PUSH entity the door runs its thinks on its own clock, pev->ltime, which the
  // tests compare against. SetMoveDone must be in place before a move starts, or the arrival would
  // go uncounted.
  void Spawn() override {
    pev->movetype = MOVETYPE_PUSH;
    pev->solid = SOLID_BSP;
    UTIL_SetSize(pev, Vector(-8, -8, -8), Vector(8, 8, 8));
    SetMoveDone(&CTestDoor::Arrived);
  }
  void Arrived() {
    ++m_arrivals;
    m_arrivalLtime = pev->ltime;
  }
  // Only records the block and leaves the velocity alone, so the move goes on once the way is
  // free.
  void Blocked(CBaseEntity *other) override {
    ++m_blocks;
    m_blocker = other;
  }
  int m_arrivals;
  float m_arrivalLtime;
  int m_blocks;
  CBaseEntity *m_blocker;
};

class ToggleTest : public ToggleFixture {
 protected:
  CTestDoor *Door(const Vector &origin = {0, 0, 0}) {
    CTestDoor *door = Make<CTestDoor>("func_door");
    door->Spawn();
    UTIL_SetOrigin(door->pev, origin);
    return door;
  }
  CBaseEntity *Crate(const Vector &origin) {
    CBaseEntity *crate = Make<CBaseEntity>("crate");
    crate->pev->solid = SOLID_BBOX;
    UTIL_SetSize(crate->pev, Vector(-4, -4, -4), Vector(4, 4, 4));
    UTIL_SetOrigin(crate->pev, origin);
    return crate;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) host.runFrame(0.1f);
  }
};

}  // namespace

TEST_F(ToggleTest, LinearMoveReachesItsTargetExactlyOnTheMoversClock) {
  CTestDoor *door = Door();
  const Vector goal(0.3f, 17.7f, 90.37f);
  door->LinearMove(goal, 37);
  const float travel = goal.Length() / 37;
  EXPECT_FLOAT_EQ(door->pev->nextthink, travel);
  EXPECT_NEAR(door->pev->velocity.Length(), 37, 1e-3);

  // The distance is about 92.09 units, so the move takes about 2.489 s; 24 frames plus 2 carry it
  // past the end.
  Frames(static_cast<int>(travel * 10) + 2);
  EXPECT_EQ(door->m_arrivals, 1);
  EXPECT_EQ(door->pev->origin, goal);
  EXPECT_EQ(door->pev->velocity, Vector(0, 0, 0));
  EXPECT_EQ(door->pev->nextthink, -1);
  // About 2.489, not 2.5: the last step is cut at the think time instead of running the frame out.
  EXPECT_FLOAT_EQ(door->m_arrivalLtime, travel);
  Frames(3);
  EXPECT_EQ(door->m_arrivals, 1);
}

TEST_F(ToggleTest, AMoveEndingShortIsCorrectedAtSpeed100) {
  CTestDoor *door = Door(Vector(63.9f, 0, 0));
  // LinearMoveDone compares the origin with this field, so setting it by hand stands for a move
  // that stopped early.
  door->m_vecFinalDest = Vector(64, 0, 0);
  door->pev->ltime = 4;
  door->LinearMoveDone();  // 0.1 units short
  EXPECT_EQ(door->m_arrivals, 0);
  EXPECT_NEAR(door->pev->velocity.x, 100, 1e-2);
  // 0.1 units at 100 units per second take 0.001 s, added to the ltime of 4.
  EXPECT_NEAR(door->pev->nextthink, 4.001f, 1e-5);

  Frames(1);
  EXPECT_EQ(door->m_arrivals, 1);
  EXPECT_EQ(door->pev->origin, Vector(64, 0, 0));

  // Within 1/32 unit the mover is simply set on its goal.
  UTIL_SetOrigin(door->pev, Vector(64.03f, 0, 0));
  // An overshoot of 0.03 is under 1/32 = 0.03125, so the arrival runs inside this call without
  // another frame.
  door->LinearMoveDone();
  EXPECT_EQ(door->m_arrivals, 2);
  EXPECT_EQ(door->pev->origin, Vector(64, 0, 0));
}

TEST_F(ToggleTest, MovesThatNeedNoTimeEndAtOnce) {
  CTestDoor *door = Door(Vector(5, 5, 5));
  door->LinearMove(Vector(5, 5, 5), 100);  // already there
  // Counted with no frame run: code that starts a move must expect its arrival callback before
  // LinearMove returns.
  EXPECT_EQ(door->m_arrivals, 1);
  EXPECT_EQ(door->pev->velocity, Vector(0, 0, 0));
}

TEST_F(ToggleTest, AtSpeedZeroAMoverStaysWhereItIs) {
  CTestDoor *door = Door(Vector(5, 5, 5));
  // 45 units at speed 0 have no finite travel time, so no think is set and the arrival never
  // comes, however many frames run.
  door->LinearMove(Vector(5, 5, 50), 0);
  EXPECT_EQ(door->pev->velocity, Vector(0, 0, 0));
  EXPECT_EQ(door->pev->nextthink, -1);
  Frames(10);
  door->AngularMove(Vector(0, 90, 0), 0);
  EXPECT_EQ(door->pev->avelocity, Vector(0, 0, 0));
  EXPECT_EQ(door->pev->nextthink, -1);
  Frames(10);
  EXPECT_EQ(door->m_arrivals, 0);
  EXPECT_EQ(door->pev->origin, Vector(5, 5, 5));
  EXPECT_EQ(door->pev->angles, Vector(0, 0, 0));
}

TEST_F(ToggleTest, AtANegativeSpeedTheArrivalIsDueAtOnceAndTheCorrectionBringsItHome) {
  CTestDoor *door = Door(Vector(5, 5, 5));
  // With the clock at 10, the 45 units at -100 give a travel time of -0.45 s, and a think at 9.55
  // would lie in the past.
  door->pev->ltime = 10;
  door->LinearMove(Vector(5, 5, 50), -100);
  // The arrival ran at once: its correction heads home at 100, due ahead of
  // the clock (a think behind it would never come).
  EXPECT_NEAR(door->pev->nextthink, 10.45f, 1e-5);
  EXPECT_NEAR(door->pev->velocity.z, 100, 1e-3);
  EXPECT_EQ(door->m_arrivals, 0);
  Frames(6);
  EXPECT_EQ(door->m_arrivals, 1);
  EXPECT_EQ(door->pev->origin, Vector(5, 5, 50));

  door->AngularMove(Vector(0, 90, 0), -45);
  // Turning gets no correction move here: the arrival sets the final angles within the call.
  EXPECT_EQ(door->m_arrivals, 2);
  EXPECT_EQ(door->pev->angles, Vector(0, 90, 0));
}

TEST_F(ToggleTest, AngularMoveTurnsToItsAngles) {
  CTestDoor *door = Door();
  door->AngularMove(Vector(0, 90, 0), 45);
  EXPECT_EQ(door->pev->avelocity, Vector(0, 45, 0));
  EXPECT_FLOAT_EQ(door->pev->nextthink, 2.0f);
  Frames(10);
  EXPECT_EQ(door->m_arrivals, 0);
  EXPECT_NEAR(door->pev->angles.y, 45, 1e-3);
  // One frame more than the second half needs, in case the summed frame times fall just short of 2
  // s.
  Frames(11);
  EXPECT_EQ(door->m_arrivals, 1);
  EXPECT_EQ(door->pev->angles, Vector(0, 90, 0));
  EXPECT_EQ(door->pev->avelocity, Vector(0, 0, 0));
}

TEST_F(ToggleTest, AMoverCarriesWhatItMeetsAndIsBlockedByWhatCannotMove) {
  CTestDoor *door = Door();
  CBaseEntity *crate = Crate(Vector(32, 0, 0));
  door->LinearMove(Vector(64, 0, 0), 100);
  // The door's face starts at 8 and the crate's is at 28, so the gap equals the 20 units
  // travelled.
  Frames(2);  // 20 units: touching the crate's face is no contact yet
  EXPECT_EQ(crate->pev->origin, Vector(32, 0, 0));
  Frames(2);
  EXPECT_EQ(door->m_blocks, 0);
  EXPECT_NEAR(crate->pev->origin.x, 52, 1e-3);

  // The crate's far face is at 56, so the next step of 10 units would drive it past this wall at
  // 58.
  host.worldBoxes.push_back({Vector(58, -50, -50), Vector(80, 50, 50), CONTENTS_SOLID});
  const Vector stopped = door->pev->origin;
  const float ltime = door->pev->ltime;
  Frames(1);
  EXPECT_EQ(door->m_blocks, 1);
  EXPECT_EQ(door->m_blocker, crate);
  EXPECT_EQ(door->pev->origin, stopped);
  // A blocked frame does not advance ltime, so no travel time is lost: the remaining 24 units
  // still take 0.24 s once the wall is gone.
  EXPECT_EQ(door->pev->ltime, ltime);
  EXPECT_NEAR(crate->pev->origin.x, 52, 1e-3);

  host.worldBoxes.clear();
  Frames(4);
  EXPECT_EQ(door->m_arrivals, 1);
  EXPECT_EQ(door->pev->origin, Vector(64, 0, 0));
}

TEST_F(ToggleTest, ATurningMoverIsBlockedByWhatItOverlaps) {
  CTestDoor *door = Door();
  // The crate spans 2 to 10 on x and the door -8 to 8, so they overlap before the turn starts.
  CBaseEntity *crate = Crate(Vector(6, 0, 0));
  door->AngularMove(Vector(0, 90, 0), 90);
  Frames(1);
  EXPECT_EQ(door->m_blocks, 1);
  EXPECT_EQ(door->m_blocker, crate);
  EXPECT_EQ(door->pev->angles, Vector(0, 0, 0));
  crate->pev->solid = SOLID_NOT;
  // The blocked frame turned nothing, so all 90 degrees, 1 s at this speed, are still to go; the
  // eleventh frame is slack.
  Frames(11);
  EXPECT_EQ(door->pev->angles, Vector(0, 90, 0));
}

TEST_F(ToggleTest, KeyValuesOfTheMover) {
  CBaseToggle *door = Make<CBaseToggle>("func_door");
  // CBaseDelay takes delay and killtarget, so the table also checks that its keys still work
  // through CBaseToggle.
  const struct {
    const char *key, *value;
  } keys[] = {{"lip", "2.5"}, {"wait", "-1"}, {"distance", "90"}, {"delay", "0.5"},
              {"master", "gate"}, {"killtarget", "old"}};
  for (const auto &k : keys) {
    KeyValueData kvd{"func_door", k.key, k.value, 0};
    door->KeyValue(&kvd);
    EXPECT_EQ(kvd.fHandled, 1) << k.key;
  }
  KeyValueData unknown{"func_door", "speed", "100", 0};
  door->KeyValue(&unknown);
  EXPECT_EQ(unknown.fHandled, 0);
  EXPECT_EQ(door->m_flLip, 2.5f);
  EXPECT_EQ(door->m_flWait, -1.0f);
  // GetDelay reports m_flWait, not m_flDelay, which was set to 0.5.
  EXPECT_EQ(door->GetDelay(), -1.0f);
  EXPECT_EQ(door->m_flMoveDistance, 90.0f);
  EXPECT_EQ(door->m_flDelay, 0.5f);
  EXPECT_STREQ(STRING(door->m_sMaster), "gate");
  EXPECT_STREQ(STRING(door->m_iszKillTarget), "old");
  EXPECT_EQ(door->MyTogglePointer(), door);
  EXPECT_EQ(door->IsAllowedToSpeak(), 0);
}

TEST_F(ToggleTest, AxesAndMoveDirections) {
  const Vector angles(10, 20, 30);
  const Vector other(1, 2, 3);
  const struct {
    int flags;
    Vector dir;
    // The delta is the first angle minus the second on the chosen axis: 30 - 3, 10 - 1 and 20 - 2.
    // With no flag the axis is y.
    float value, delta;
  } axes[] = {{SF_DOOR_ROTATE_Z, {0, 0, 1}, 30, 27}, {SF_DOOR_ROTATE_X, {1, 0, 0}, 10, 9}, {0, {0, 1, 0}, 20, 18}};
  CBaseToggle *door = Make<CBaseToggle>("func_door_rotating");
  for (const auto &a : axes) {
    door->pev->spawnflags = a.flags;
    CBaseToggle::AxisDir(door->pev);
    EXPECT_EQ(door->pev->movedir, a.dir) << a.flags;
    EXPECT_EQ(CBaseToggle::AxisValue(a.flags, angles), a.value);
    EXPECT_EQ(CBaseToggle::AxisDelta(a.flags, angles, other), a.delta);
  }

  // A y angle of -1 stands for straight up and -2 for straight down; neither is read as a yaw.
  const struct {
    Vector angles, movedir;
  } dirs[] = {{{0, -1, 0}, {0, 0, 1}}, {{0, -2, 0}, {0, 0, -1}}};
  for (const auto &d : dirs) {
    door->pev->angles = d.angles;
    // Turns the angles into movedir and then zeroes them, so a second call would no longer find
    // the direction.
    SetMovedir(door->pev);
    EXPECT_EQ(door->pev->movedir, d.movedir);
    EXPECT_EQ(door->pev->angles, Vector(0, 0, 0));
  }
}

TEST_F(ToggleTest, OtherAnglesMoveForward) {
  CBaseToggle *door = Make<CBaseToggle>("func_door");
  door->pev->angles = Vector(0, 90, 0);
  SetMovedir(door->pev);
  EXPECT_NEAR(door->pev->movedir.x, 0, 1e-6);
  EXPECT_NEAR(door->pev->movedir.y, 1, 1e-6);
  EXPECT_NEAR(door->pev->movedir.z, 0, 1e-6);
  EXPECT_EQ(door->pev->angles, Vector(0, 0, 0));
}

TEST_F(ToggleTest, SentenceStopSilencesTheVoiceChannel) {
  CBaseToggle *door = Make<CBaseToggle>("func_door");
  door->PlaySentence("!HG_ALERT0", 1, 1, 1);  // base movers never speak
  EXPECT_TRUE(host.emittedSounds.empty());
  door->SentenceStop();
  // Silencing is itself a sound: a null sample started on channel 2 takes the place of what plays
  // there.
  ASSERT_EQ(host.emittedSounds.size(), 1u);
  const vt::host::EmittedSound &s = host.emittedSounds[0];
  EXPECT_EQ(s.entity, door->entindex());
  EXPECT_EQ(s.channel, 2);
  EXPECT_EQ(s.sample, "common/null.wav");
  EXPECT_EQ(s.volume, 1.0f);
  EXPECT_EQ(s.attenuation, 2.0f);
  EXPECT_EQ(s.pitch, 100);
}

namespace {
class ToggleSaveTest : public SaveFixture {};
}  // namespace

// Every field of the record, and the records before it, survive a save;
// times and positions are converted on the way.
TEST_F(ToggleSaveTest, TheMoverRecordComesBackFieldByField) {
  auto make = [&] {
    edict_t *e = host.createEntity();
    return GetClassPtr(reinterpret_cast<CBaseToggle *>(&e->v));
  };
  CBaseToggle *door = make();
  CBaseEntity *activator = NewEntity();
  AddRow(door->edict());
  AddRow(activator->edict());
  door->m_flDelay = 1.5f;
  door->m_flFrameRate = 25.6f;
  door->m_fSequenceLoops = 1;
  door->m_toggle_state = TS_GOING_DOWN;
  // A point in time, kept relative to block.time: 12 - 10 leaves 2, and restoring at 30 gives 32.
  // The wait below is a duration and comes back unshifted.
  door->m_flActivateFinished = 12;
  door->m_flMoveDistance = 3;
  door->m_flWait = 4;
  door->m_flLip = 5;
  door->m_flTWidth = 6;
  door->m_flTLength = 7;
  door->m_vecPosition1 = Vector(1, 2, 3);
  door->m_vecPosition2 = Vector(4, 5, 6);
  door->m_vecAngle1 = Vector(7, 8, 9);
  door->m_vecAngle2 = Vector(10, 11, 12);
  door->m_cTriggersLeft = 13;
  door->m_flHeight = 14;
  door->m_hActivator = activator;
  door->m_vecFinalDest = Vector(15, 16, 17);
  door->m_vecFinalAngle = Vector(18, 19, 20);
  door->m_sMaster = host.allocString("gate");
  door->m_bitsDamageInflict = 21;
  block.time = 10;
  CSave save(&block);
  ASSERT_EQ(door->Save(save), 1);

  Rewind();
  block.time = 30;
  block.use_landmark = 1;
  // Added to positions only: x of m_vecPosition1 goes from 1 to 101 and of m_vecFinalDest from 15
  // to 115, while angles stay as saved.
  block.landmark_offset = Vector(100, 0, 0);
  CBaseToggle *copy = make();
  CRestore restore(&block);
  ASSERT_EQ(copy->Restore(restore), 1);
  EXPECT_EQ(copy->m_flDelay, 1.5f);
  EXPECT_EQ(copy->m_flFrameRate, 25.6f);
  EXPECT_EQ(copy->m_fSequenceLoops, 1);
  EXPECT_EQ(copy->m_toggle_state, TS_GOING_DOWN);
  EXPECT_EQ(copy->m_flActivateFinished, 32.0f);
  EXPECT_EQ(copy->m_flMoveDistance, 3.0f);
  EXPECT_EQ(copy->m_flWait, 4.0f);
  EXPECT_EQ(copy->m_flLip, 5.0f);
  EXPECT_EQ(copy->m_flTWidth, 6.0f);
  EXPECT_EQ(copy->m_flTLength, 7.0f);
  EXPECT_EQ(copy->m_vecPosition1, Vector(101, 2, 3));
  EXPECT_EQ(copy->m_vecPosition2, Vector(104, 5, 6));
  EXPECT_EQ(copy->m_vecAngle1, Vector(7, 8, 9));
  EXPECT_EQ(copy->m_vecAngle2, Vector(10, 11, 12));
  EXPECT_EQ(copy->m_cTriggersLeft, 13);
  EXPECT_EQ(copy->m_flHeight, 14.0f);
  EXPECT_EQ(static_cast<CBaseEntity *>(copy->m_hActivator), activator);
  EXPECT_EQ(copy->m_vecFinalDest, Vector(115, 16, 17));
  EXPECT_EQ(copy->m_vecFinalAngle, Vector(18, 19, 20));
  EXPECT_STREQ(STRING(copy->m_sMaster), "gate");
  EXPECT_EQ(copy->m_bitsDamageInflict, 21);
}
