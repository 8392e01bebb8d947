// Flying and swimming monsters over the host's box world: local moves of
// swimmers and flyers, speed from wing beats and rest, banking, death and
// the probes for water, floor and ceiling.
#include <cmath>
#include <limits>

#include "ai_fixture.h"
#include "flyingmonster.h"

namespace {

class CTestFlyer : public CFlyingMonster {
 public:
  int Classify() override { return CLASS_ALIEN_MONSTER; }
};

class FlyingTest : public AiFixture {
 protected:
  void SetUp() override {
    AiFixture::SetUp();
    RegisterGameCvars();
    host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0)});
    WorldBox water;
    water.mins = Vector(-1024, -1024, 0);
    water.maxs = Vector(1024, 1024, 200);
    water.contents = CONTENTS_WATER;
    host.worldBoxes.push_back(water);
  }
  void TearDown() override {
    console.set("monsteryawspeedfix", "0");
    AiFixture::TearDown();
  }

  CTestFlyer *Flyer(const Vector &origin, bool swims) {
    CTestFlyer *m = Make<CTestFlyer>("monster_flyer");
    m->pev->health = 20;
    m->pev->solid = SOLID_SLIDEBOX;
    m->pev->movetype = MOVETYPE_FLY;
    if (swims) m->pev->flags |= FL_SWIM;
    UTIL_SetSize(m->pev, Vector(-8, -8, 0), Vector(8, 8, 16));
    UTIL_SetOrigin(m->pev, origin);
    m->m_movementActivity = ACT_FLY;
    return m;
  }

  using WorldBox = vt::host::WorldBox;
};

TEST_F(FlyingTest, ASwimmerStaysInTheWaterAndMayBumpIntoItsTarget) {
  CTestFlyer *fish = Flyer(Vector(0, 0, 100), true);
  EXPECT_EQ(fish->CheckLocalMove(fish->pev->origin, Vector(0, 0, 300), nullptr, nullptr), MOVECHECK_BLOCKED);
  EXPECT_EQ(fish->CheckLocalMove(fish->pev->origin, Vector(200, 0, 100), nullptr, nullptr), MOVECHECK_CLEAR);

  CTestMonster *prey = Monster(Vector(100, 0, 60));
  float distance = 0;
  EXPECT_EQ(fish->CheckLocalMove(fish->pev->origin, Vector(200, 0, 100), nullptr, &distance), MOVECHECK_BLOCKED);
  EXPECT_LT(distance, 100);
  EXPECT_EQ(fish->CheckLocalMove(fish->pev->origin, Vector(200, 0, 100), prey, nullptr), MOVECHECK_CLEAR);
}

// A wing beat sets the speed to 400; moving on, it decays toward 20 by 300
// a second; after more than a second of rest a move starts at 200.
TEST_F(FlyingTest, WingBeatsAndRestSetTheSpeed) {
  CTestFlyer *bird = Flyer(Vector(0, 0, 500), false);
  gpGlobals->frame_time = 0.1f;
  bird->m_IdealActivity = ACT_FLY;
  bird->m_flStopTime = gpGlobals->time;
  MonsterEvent_t beat = {8, nullptr};
  for (int round = 0; round < 2; ++round) {
    bird->HandleAnimEvent(&beat);
    EXPECT_EQ(bird->m_flFlySpeed, 400);
    bird->m_flGroundSpeed = bird->m_flFlySpeed;
    bird->MoveExecute(nullptr, Vector(1, 0, 0), 0.1f);
    EXPECT_FLOAT_EQ(bird->m_flFlySpeed, 370);
    bird->MoveExecute(nullptr, Vector(1, 0, 0), 0.1f);
    EXPECT_FLOAT_EQ(bird->m_flFlySpeed, 340);
  }
  EXPECT_GT(bird->pev->origin.x, 0);

  bird->Stop();
  EXPECT_EQ(bird->m_IdealActivity, ACT_HOVER);
  EXPECT_EQ(bird->m_flFlySpeed, 0);
  bird->m_flStopTime = gpGlobals->time - 1.5f;
  bird->MoveExecute(nullptr, Vector(1, 0, 0), 0.1f);
  EXPECT_EQ(bird->m_IdealActivity, ACT_FLY);
  EXPECT_FLOAT_EQ(bird->m_flFlySpeed, 170) << "200, less one step of decay";
}

// The bank turns toward 90 degrees against the turn, by 220 a second, or by
// at most 55 after a long pause with the turning fix.
TEST_F(FlyingTest, BankingIntoTurnsIsLimited) {
  const struct {
    const char *fix;
    float sinceLast;
    float roll;
  } kCases[] = {{"0", 0.1f, -22}, {"1", 0.1f, -22}, {"1", 2.0f, -55}};
  for (const auto &c : kCases) {
    console.set("monsteryawspeedfix", c.fix);
    CTestFlyer *bird = Flyer(Vector(0, 0, 500), false);
    gpGlobals->frame_time = 0.1f;
    bird->m_IdealActivity = ACT_FLY;
    bird->pev->ideal_yaw = 90;
    bird->m_flLastRollTime = gpGlobals->time - c.sinceLast;
    bird->ChangeYaw(10);
    EXPECT_NEAR(bird->pev->angles.z, c.roll, 0.01f) << c.fix << " " << c.sinceLast;
    host.freeEntity(bird->edict());
  }
}

TEST_F(FlyingTest, ADeadFlyerFalls) {
  CTestFlyer *bird = Flyer(Vector(0, 0, 500), false);
  bird->pev->flags |= FL_ONGROUND;
  bird->pev->angles = Vector(20, 0, 30);
  bird->Killed(bird->pev, 1);
  EXPECT_EQ(bird->pev->movetype, MOVETYPE_STEP);
  EXPECT_FALSE(bird->pev->flags & FL_ONGROUND);
  EXPECT_EQ(bird->pev->angles.x, 0);
  EXPECT_EQ(bird->pev->angles.z, 0);
}

// The probes find the surface within a unit, and end for any input.
TEST_F(FlyingTest, ProbesFindSurfacesAndAlwaysEnd) {
  CTestFlyer *fish = Flyer(Vector(0, 0, 100), true);
  float fraction = -1;
  EXPECT_EQ(fish->ProbeZ(Vector(0, 0, 100), Vector(0, 0, 500), &fraction), 1);
  EXPECT_NEAR(100 + fraction * 400, 200, 1);
  EXPECT_EQ(fish->ProbeZ(Vector(0, 0, 100), Vector(0, 0, 150), &fraction), 0);
  EXPECT_EQ(fraction, 1);
  EXPECT_EQ(fish->ProbeZ(Vector(0, 0, 300), Vector(0, 0, 100), &fraction), 1) << "a fish out of water";
  EXPECT_EQ(fraction, 0);
  EXPECT_NEAR(fish->CeilingZ(Vector(0, 0, 100)), 200, 1) << "the water's surface";
  EXPECT_FLOAT_EQ(fish->FloorZ(Vector(0, 0, 100)), 0);

  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vector &far : {Vector(0, 0, inf), Vector(nan, 0, 0), Vector(0, 0, 1e30f)}) {
    fish->ProbeZ(Vector(0, 0, 100), far, &fraction);
    SUCCEED();
  }
}

}  // namespace
