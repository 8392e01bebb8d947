// Creatures of the water in a flooded room: the ichthyosaur circling and
// biting, the leech in its band of water.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "monsters_fixture.h"
#include "swimmers.h"

namespace {

class SwimmerTest : public MonsterLevel {
 protected:
  static constexpr float kWaterTop = 400;

  void SetUp() override {
    MonsterLevel::SetUp();
    host.worldBoxes.push_back({Vector(-1024, -1024, 0), Vector(1024, 1024, kWaterTop), -3});
    console.set("sk_ichthyosaur_health1", "200");
    console.set("sk_ichthyosaur_shake1", "20");
    console.set("sk_leech_health1", "2");
    console.set("sk_leech_dmg_bite1", "2");
    CIchthyosaur::s_yawAdj = 0;
  }

  // The player under water, with air to breathe.
  void Dive(int count, float yaw = 0) { FramesLooking(count, yaw, true); }
};

float YawTo(const Vector &from, const Vector &to) { return UTIL_VecToYaw(to - from); }

// Watched, it keeps its distance and circles at up to 384 units; ignored, it
// closes to 128 and comes in for the bite, which jolts the player's view.
TEST_F(SwimmerTest, AnIchthyosaurCirclesFartherWhileWatchedAndBitesWhenIgnored) {
  CBasePlayer *player =
      StartLevel({Keys("monster_ichthyosaur", Vector(500, 0, 200), {{"angles", "0 180 0"}})}, Vector(0, 0, 100));
  player->pev->health = 1000;
  CIchthyosaur *ichy = All<CIchthyosaur>("monster_ichthyosaur").at(0);

  std::vector<float> distances;
  for (int i = 0; i < 300; ++i) {
    Dive(1, YawTo(player->pev->origin, ichy->pev->origin));
    if (i >= 200) distances.push_back((ichy->pev->origin - player->EyePosition()).Length());
  }
  ASSERT_TRUE(ichy->m_hEnemy) << "never noticed the player";
  EXPECT_EQ(ichy->m_idealDist, 384) << "watched: as far as it goes";
  std::sort(distances.begin(), distances.end());
  EXPECT_GT(distances[distances.size() / 2], 250) << "keeps its distance";
  EXPECT_LT(distances[distances.size() / 2], 550);

  // The view the game forced on the player so far (his spawn) has reached him.
  Vector view;
  host.takeForcedView(1, &view);
  float closest = ichy->m_idealDist;
  bool bitten = false;
  for (int i = 0; i < 600 && !bitten; ++i) {
    Dive(1, YawTo(ichy->pev->origin, player->pev->origin));
    closest = std::min(closest, ichy->m_idealDist);
    bitten = player->pev->health < 1000;
  }
  EXPECT_EQ(closest, 128) << "ignored, it closes in";
  ASSERT_TRUE(bitten);
  EXPECT_EQ(player->pev->health, 1000 - 20);
  EXPECT_LT(player->pev->punchangle.z, -12) << "shaken (the punch fades from -18)";
  // The host hands the forced view to the client at the end of the frame.
  EXPECT_TRUE(host.takeForcedView(1, &view)) << "the bite jolts the view";
  EXPECT_TRUE(ichy->m_bOnAttack);
}

struct BiteCase {
  const char *what;
  float distance;   // of the player from the ichthyosaur, along its facing
  bool touched;     // the player touched it just now
  bool behind;      // the player lies behind it
  bool sound;
  bool hurts;
};

// The shake event bites only a victim that touched it just now or is within
// 80 units, and only ahead of it; out of reach it does nothing at all.
TEST_F(SwimmerTest, TheIchthyosaurBitesOnlyWhatItReaches) {
  const BiteCase kCases[] = {
      {"out of reach", 300, false, false, false, false},
      {"within reach", 60, false, false, true, true},
      {"touched from afar", 300, true, false, true, true},
      {"within reach, behind", 60, false, true, true, false},
  };
  CBasePlayer *player = StartLevel({Keys("monster_ichthyosaur", Vector(0, 0, 200))}, Vector(-600, 0, 100));
  CIchthyosaur *ichy = All<CIchthyosaur>("monster_ichthyosaur").at(0);
  for (const BiteCase &c : kCases) {
    SCOPED_TRACE(c.what);
    player->pev->health = 100;
    player->pev->fixangle = 0;
    ichy->pev->angles = Vector(0, 0, 0);
    const float x = c.behind ? -c.distance : c.distance;
    UTIL_SetOrigin(player->pev, ichy->pev->origin + Vector(x, 0, 0) - player->pev->view_ofs * 0.5f);
    ichy->m_hEnemy = player;
    ichy->m_vecEnemyLKP = player->pev->origin;
    ichy->m_flEnemyTouched = c.touched ? gpGlobals->time : 0;
    messages.clear();
    MonsterEvent_t shake{1, ""};
    ichy->HandleAnimEvent(&shake);
    EXPECT_EQ(Heard("ichy/ichy_bite") > 0, c.sound);
    EXPECT_EQ(messages.decodedNamed("bubbles").size(), c.sound ? 1u : 0u);
    EXPECT_EQ(player->pev->health, c.hurts ? 80 : 100);
    EXPECT_EQ(player->pev->fixangle, c.hurts ? 1 : 0);
  }
}

// A stranded ichthyosaur flips back toward the water; dead, it stops where
// it was killed, floats belly up and can be shot to pieces.
TEST_F(SwimmerTest, AStrandedIchthyosaurJumpsBackAndADeadOneFloats) {
  StartLevel({Keys("monster_ichthyosaur", Vector(0, 0, 200))}, Vector(-600, 0, 100));
  CIchthyosaur *ichy = All<CIchthyosaur>("monster_ichthyosaur").at(0);
  Dive(5);
  const float yaw = ichy->pev->angles.y;
  ichy->pev->flags |= FL_ONGROUND;
  ichy->Swim();
  EXPECT_NEAR(ichy->pev->velocity.z, 200, 0.01f);
  EXPECT_NEAR(ichy->pev->velocity.Length2D(), 200, 0.01f);
  EXPECT_LE(std::fabs(UTIL_AngleDiff(ichy->pev->angles.y, yaw)), 45);
  EXPECT_FALSE(ichy->pev->flags & FL_ONGROUND);

  CBaseEntity *player = UTIL_PlayerByIndex(1);
  const Vector struck = ichy->pev->origin;
  ichy->TakeDamage(player->pev, player->pev, ichy->pev->health + 1, DMG_BULLET | DMG_NEVERGIB);
  Dive(30);
  EXPECT_EQ(ichy->pev->deadflag, DEAD_DEAD);
  EXPECT_EQ(ichy->pev->max_health, 5);
  EXPECT_EQ(ichy->pev->takedamage, DAMAGE_YES);
  EXPECT_EQ(ichy->pev->sequence, ichy->LookupSequence("bellyup"));
  const float z = ichy->pev->origin.z;
  Dive(10);
  EXPECT_GT(ichy->pev->origin.z, z) << "rises toward the surface";
  EXPECT_LT((ichy->pev->origin - struck).Length2D(), 0.1f) << "it stops dead where it is killed and rises straight";
}

// The band lies between the floor and the surface, a fifth in from each;
// an idle leech keeps to it, and one in combat chases a swimming player's
// eyes within it and bites him, its attack sound at most twice a second.
TEST_F(SwimmerTest, ALeechKeepsToItsBandAndBitesSwimmers) {
  CBasePlayer *player = StartLevel({Keys("monster_leech", Vector(300, 0, 200))}, Vector(-800, 0, 100));
  player->pev->flags |= FL_NOTARGET;
  player->pev->health = 1000;
  CLeech *leech = All<CLeech>("monster_leech").at(0);
  Dive(1);
  EXPECT_NEAR(leech->m_bottom, 1 * 0.8f + (kWaterTop - 1) * 0.2f, 1);
  EXPECT_NEAR(leech->m_top, 1 * 0.2f + (kWaterTop - 1) * 0.8f, 1);

  for (int i = 0; i < 300; ++i) {
    Dive(1);
    ASSERT_GE(leech->m_height, leech->m_bottom);
    ASSERT_LE(leech->m_height, leech->m_top);
    EXPECT_GT(leech->pev->origin.z, leech->m_bottom - 30);
    EXPECT_LT(leech->pev->origin.z, leech->m_top + 30);
  }
  EXPECT_EQ(leech->m_MonsterState, MS_IDLE) << "the player was not a target";

  player->pev->flags &= ~FL_NOTARGET;
  UTIL_SetOrigin(player->pev, leech->pev->origin + Vector(-150, 0, 0));
  bool bitten = false;
  for (int i = 0; i < 600 && !bitten; ++i) {
    Dive(1);
    bitten = player->pev->health < 1000;
  }
  ASSERT_TRUE(bitten);
  EXPECT_EQ(leech->m_MonsterState, MS_COMBAT);
  EXPECT_EQ(player->pev->health, 1000 - 2);
  messages.clear();
  Dive(20);
  EXPECT_LE(Heard("leech/leech_bite"), 4) << "at most every 0.5 s";
}

// It looks 750 units around it (the framework's start-up would give it
// farther sight) and sees all but the third behind it.
TEST_F(SwimmerTest, ALeechSeesSwimmersWithinItsOwnReachAndNotBehindIt) {
  CBasePlayer *player = StartLevel({Keys("monster_leech", Vector(-300, 0, 200))}, Vector(-800, 0, 100));
  CLeech *leech = All<CLeech>("monster_leech").at(0);
  Dive(2);
  ASSERT_TRUE(UTIL_InLiquid(player->pev));
  const struct {
    Vector offset;  // from the leech, which faces +x
    bool hunted;
  } kCases[] = {
      {{700, 0, 0}, true}, {{800, 0, 0}, false}, {{0, 300, 0}, true}, {{-300, 0, 0}, false}, {{-150, 300, 0}, true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(Text(c.offset));
    leech->m_hEnemy = nullptr;
    leech->m_MonsterState = MS_IDLE;
    leech->m_stateTime = 0;  // the next think looks round
    leech->pev->angles = Vector(0, 0, 0);
    UTIL_SetOrigin(leech->pev, Vector(-300, 0, 200));
    UTIL_SetOrigin(player->pev, leech->pev->origin + c.offset - player->pev->view_ofs);
    Dive(1);
    EXPECT_EQ(leech->m_MonsterState == MS_COMBAT, c.hunted);
  }
}

// With no player in its visible set the leech stops and thinks only every
// 1 to 1.5 s; it never bleeds.
TEST_F(SwimmerTest, ALeechRestsWhileNoOneCanSeeIt) {
  StartLevel({Keys("monster_leech", Vector(300, 0, 200))}, Vector(-800, 0, 100));
  CLeech *leech = All<CLeech>("monster_leech").at(0);
  Dive(10);
  host.visibility = [](const Vector &, const edict_t *) { return false; };
  Dive(2);
  for (int i = 0; i < 5; ++i) {
    const float next = leech->pev->nextthink;
    EXPECT_EQ(leech->pev->velocity, Vector(0, 0, 0));
    while (leech->pev->nextthink == next) Dive(1);
    EXPECT_GE(leech->pev->nextthink - next, 1.0f - 0.11f);
    EXPECT_LE(leech->pev->nextthink - next, 1.6f);
  }
  host.visibility = nullptr;

  messages.clear();
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  TraceResult tr{};
  tr.end_position = leech->pev->origin;
  ClearMultiDamage();
  leech->TraceAttack(player->pev, 1, Vector(1, 0, 0), &tr, DMG_BULLET);
  EXPECT_TRUE(messages.decodedNamed("blood sprite").empty());
  EXPECT_TRUE(messages.decodedNamed("blood stream").empty());
}

}  // namespace
