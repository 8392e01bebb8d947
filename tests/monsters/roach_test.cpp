// Cockroaches in a level: squashed only by a moving foot, thinking slowly
// while no player can see them, and running from light at least 128 units.
#include <algorithm>
#include <vector>

#include "monsters_fixture.h"

namespace {

class RoachTest : public MonsterLevel {
 protected:
  // How far ahead each think set the next one, over the given frames; the
  // first think, which only waits for the world to spawn, left out.
  std::vector<float> ThinkIntervals(CBaseMonster *roach, int frames) {
    std::vector<float> intervals;
    for (int frame = 0; frame < frames; ++frame) {
      const float before = roach->pev->nextthink;
      Frames(1);
      if (roach->pev->nextthink != before) intervals.push_back(roach->pev->nextthink - gpGlobals->time);
    }
    if (!intervals.empty()) intervals.erase(intervals.begin());
    return intervals;
  }
};

TEST_F(RoachTest, AStillPlayerSparesItAndAWalkingOneSquashesIt) {
  CBasePlayer *player = StartLevel({{{"classname", "monster_cockroach"}, {"origin", "0 0 0"}}}, Vector(-100, 0, 37));
  CBaseMonster *roach = All("monster_cockroach").at(0);
  player->pev->velocity = Vector(0, 0, 0);
  roach->Touch(player);
  EXPECT_EQ(roach->pev->health, 1) << "a still foot";

  usercmd_s walk{};
  walk.msec = 100;
  walk.forward_move = 320;
  for (int frame = 0; frame < 20 && !All("monster_cockroach").empty(); ++frame) {
    host.runFrame(0.1f);
    host.runCommand(1, walk);
  }
  EXPECT_TRUE(All("monster_cockroach").empty()) << "walked over and squashed";
  EXPECT_TRUE(Heard("roach/rch_smash.wav") || Heard("roach/rch_die.wav"));
}

TEST_F(RoachTest, ThinksSlowlyUnseen) {
  host.visibility = [](const Vector &, const edict_t *) { return false; };
  StartLevel({{{"classname", "monster_cockroach"}, {"origin", "0 0 0"}}}, Vector(500, 500, 37));
  const auto unseen = ThinkIntervals(All("monster_cockroach").at(0), 100);
  ASSERT_GE(unseen.size(), 4u);
  for (float gap : unseen) {
    EXPECT_GE(gap, 0.99f);
    EXPECT_LE(gap, 1.61f);
  }
  host.visibility = nullptr;
  const auto seen = ThinkIntervals(All("monster_cockroach").at(0), 20);
  ASSERT_GE(seen.size(), 10u);
  EXPECT_NEAR(seen.back(), 0.1f, 0.001f);
}

// A light that comes on sends it off to a place drawn at random, drawn again
// while it lies nearer than 128 units: a draw 125 units off is refused, one
// exactly 128 off taken.
TEST_F(RoachTest, RunsFromTheLightAtLeastItsLeastWanderAway) {
  int light = 10;
  host.illumination = [&light](const edict_t *) { return light; };
  StartLevel({{{"classname", "monster_cockroach"}, {"origin", "0 0 0"}}}, Vector(500, 500, 37));
  CBaseMonster *roach = All("monster_cockroach").at(0);
  Frames(25);  // its first think waits, the next one takes the light it likes
  const Vector from = roach->pev->origin;
  light = 50;
  // No look round; the walk drawn twice (x, y, then the distance 256 + 0);
  // no walking sound, no probe ahead, no skitter.
  host.scriptedFloats = {0.49f, 0, 0.5f, 0};
  host.scriptedLongs = {0, 0, 0, 0, 0, 0};
  Frames(1);
  EXPECT_TRUE(host.scriptedFloats.empty());
  EXPECT_EQ(roach->m_Route[0].vecLocation, from + Vector(128, 0, 0));
  EXPECT_EQ(roach->m_Activity, ACT_WALK);
  host.illumination = nullptr;
}

}  // namespace
