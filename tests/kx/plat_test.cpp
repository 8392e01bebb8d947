// Platforms and track changers of the framework as a level runs them: uses
// that move a lift at its next think, custom sounds, a turning lift that
// turns in its travel time, and a changer that carries a train onto its top
// track.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kx_fixture.h"
#include "movewith.h"
#include "trains.h"

extern "C" void func_plat(entvars_t *pev);
extern "C" void func_platrot(entvars_t *pev);
extern "C" void func_trackchange(entvars_t *pev);
extern "C" void func_tracktrain(entvars_t *pev);
extern "C" void path_track(entvars_t *pev);

namespace {

class KxPlatTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["func_plat"] = func_plat;
    factories["func_platrot"] = func_platrot;
    factories["func_trackchange"] = func_trackchange;
    factories["func_tracktrain"] = func_tracktrain;
    factories["path_track"] = path_track;
    host.brushModels["*1"] = {Vector(-8, -8, 0), Vector(8, 8, 8)};
    host.brushModels["*2"] = {Vector(-32, -32, -8), Vector(32, 32, 0)};
  }
  CFuncPlat *Plat(const char *name) { return static_cast<CFuncPlat *>(Named(name)); }
};

// A toggle lift used at the bottom rises a hundredth of a second later, not
// inside the use; a custom movement sound plays unless a numbered one is
// chosen.
TEST_F(KxPlatTest, UseMovesAtTheNextThinkWithItsSound) {
  StartWithPlayer({{{"classname", "func_plat"}, {"model", "*2"}, {"targetname", "lift"}, {"spawnflags", "1"},
                    {"height", "64"}, {"custommovesnd", "plats/mine.wav"}},
                   {{"classname", "func_plat"}, {"model", "*2"}, {"targetname", "numbered"}, {"spawnflags", "1"},
                    {"movesnd", "3"}, {"custommovesnd", "plats/mine.wav"}}});
  CFuncPlat *lift = Plat("lift");
  EXPECT_STREQ(STRING(lift->pev->noise), "plats/mine.wav");
  EXPECT_STREQ(STRING(Plat("numbered")->pev->noise), "plats/elevmove1.wav");
  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);  // at the top: down
  EXPECT_EQ(lift->m_toggle_state, TS_AT_TOP);
  RunFrame();
  EXPECT_EQ(lift->m_toggle_state, TS_GOING_DOWN);
}

// Blocked while going down, the lift turns back at its next think through a
// handler a save can name.
TEST_F(KxPlatTest, BlockedLiftTurnsBackAtItsNextThink) {
  StartWithPlayer({{{"classname", "func_plat"}, {"model", "*2"}, {"targetname", "lift"}, {"spawnflags", "1"},
                    {"height", "64"}}});
  CFuncPlat *lift = Plat("lift");
  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunFrame();
  RunFrame();
  ASSERT_EQ(lift->m_toggle_state, TS_GOING_DOWN);
  lift->Blocked(CBaseEntity::Instance(host.edict(1)));
  EXPECT_EQ(lift->m_toggle_state, TS_GOING_DOWN);
  EXPECT_EQ(lift->m_pfnThink, static_cast<BASEPTR>(&CFuncPlat::CallGoUp));
  RunFrame();
  EXPECT_EQ(lift->m_toggle_state, TS_GOING_UP);
}

// A turning lift whose travel takes 2 seconds turns its whole rotation in
// them and ends exactly at its end angles.
TEST_F(KxPlatTest, TurningLiftTurnsInItsTravelTime) {
  StartWithPlayer({{{"classname", "func_platrot"}, {"model", "*2"}, {"targetname", "rot"}, {"spawnflags", "65"},
                    {"height", "64"}, {"speed", "32"}, {"rotation", "90"}}});
  CFuncPlat *rot = Plat("rot");
  rot->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunFrame();
  EXPECT_NEAR(rot->pev->avelocity.z, -45, 1e-3);
  for (int i = 0; i < 22; ++i) RunFrame();
  EXPECT_EQ(rot->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(rot->pev->angles, Vector(0, 0, 0));
  EXPECT_EQ(rot->pev->avelocity, Vector(0, 0, 0));
}

// A lift moving with a parent keeps its stops where the parent takes them:
// moved 100 along and 50 up with it, it comes down to its bottom there.
TEST_F(KxPlatTest, ALiftWithAParentStopsWhereTheParentTookIt) {
  StartWithPlayer({{{"classname", "info_movewith"}, {"targetname", "carrier"}, {"origin", "0 0 100"}},
                   {{"classname", "func_plat"}, {"model", "*2"}, {"targetname", "lift"}, {"spawnflags", "1"},
                    {"height", "64"}, {"movewith", "carrier"}},
                   {{"classname", "func_plat"}, {"model", "*2"}, {"targetname", "still"}, {"spawnflags", "1"},
                    {"height", "64"}, {"origin", "0 500 0"}}});
  CFuncPlat *lift = Plat("lift");
  CFuncPlat *still = Plat("still");
  ASSERT_EQ(lift->m_pMoveWith, Named("carrier"));
  UTIL_AssignOrigin(Named("carrier"), Vector(100, 0, 150));
  EXPECT_EQ(lift->pev->origin, Vector(100, 0, 50));
  lift->Use(nullptr, nullptr, USE_TOGGLE, 0);
  still->Use(nullptr, nullptr, USE_TOGGLE, 0);
  for (int i = 0; i < 40; ++i) RunFrame();
  ASSERT_EQ(still->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(lift->pev->origin, Vector(100, 0, still->pev->origin.z + 50));
}

// A train standing on a changer at the bottom track rides up with it, turned
// by the changer's quarter turn, and ends still on the nearest node of the top
// track; a changer that only turns (flag 16) turns it the same. A changer
// whose top track names a train reports it and never works.
TEST_F(KxPlatTest, ChangerCarriesATrainOntoTheTopTrack) {
  struct Case {
    const char *what;
    const char *spawnflags;
    const char *bottom;
    const char *bottom2;
  };
  for (const Case &c : {Case{"rises and turns", "8", "0 0 -64", "200 0 -64"}, Case{"turns only", "24", "0 0 0", "200 0 0"}}) {
    SCOPED_TRACE(c.what);
    host.clearAlerts();
    StartWithPlayer({{{"classname", "func_trackchange"}, {"model", "*2"}, {"targetname", "change"},
                      {"spawnflags", c.spawnflags}, {"height", "64"}, {"speed", "32"}, {"rotation", "90"},
                      {"toptrack", "top"}, {"bottomtrack", "bot"}, {"train", "tt"}},
                     {{"classname", "func_trackchange"}, {"model", "*2"}, {"targetname", "wrong"},
                      {"origin", "0 500 0"}, {"toptrack", "tt"}, {"bottomtrack", "bot"}, {"train", "tt"}},
                     {{"classname", "path_track"}, {"targetname", "bot"}, {"origin", c.bottom}, {"target", "bot2"}},
                     {{"classname", "path_track"}, {"targetname", "bot2"}, {"origin", c.bottom2}},
                     {{"classname", "path_track"}, {"targetname", "top"}, {"origin", "0 0 0"}, {"target", "top2"}},
                     {{"classname", "path_track"}, {"targetname", "top2"}, {"origin", "0 200 0"}},
                     {{"classname", "func_tracktrain"}, {"model", "*1"}, {"targetname", "tt"}, {"target", "bot"},
                      {"wheels", "10"}}});
    for (int i = 0; i < 25; ++i) RunFrame();  // the changer finds its pieces after 2 seconds
    EXPECT_TRUE(host.hasAlert("Can't find top track for track change! tt\n"));
    auto *train = static_cast<CFuncTrackTrain *>(Named("tt"));
    const Vector start = train->pev->origin;
    const float yaw = train->pev->angles.y;
    Named("change")->Use(nullptr, nullptr, USE_TOGGLE, 0);
    for (int i = 0; i < 35; ++i) RunFrame();  // a quarter turn at 32 degrees a second
    EXPECT_NEAR(train->pev->origin.z, 0, 0.5f);
    EXPECT_NEAR(train->pev->origin.x, start.x, 0.5f);
    EXPECT_NEAR(train->pev->origin.y, start.y, 0.5f);
    EXPECT_NEAR(std::fmod(train->pev->angles.y - yaw + 720, 360.0f), 90, 0.5f) << "turned with its changer";
    EXPECT_EQ(train->pev->avelocity, Vector(0, 0, 0));
    ASSERT_NE(static_cast<CPathTrack *>(train->m_ppath), nullptr);
    EXPECT_STREQ(STRING(static_cast<CPathTrack *>(train->m_ppath)->pev->targetname), "top");
    const float turned = train->pev->angles.y;
    for (int i = 0; i < 30; ++i) RunFrame();
    EXPECT_EQ(train->pev->angles.y, turned) << "and still";
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
  }
}

}  // namespace
