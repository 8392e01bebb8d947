// Houndeye packs in a level: the sonic blast's damage and ring colour by pack
// size and distance, what a blast spares out of sight, and the sleeper that
// wakes before anything else.
#include <cmath>
#include <string>
#include <vector>

#include "houndeye.h"
#include "monsters_fixture.h"

namespace {

class HoundTest : public MonsterLevel {
 protected:
  static MapKeys Hound(const Vector &at) { return {{"classname", "monster_houndeye"}, {"origin", Text(at)}}; }

  // A pack of `count` hounds side by side along y at x = 0, the player
  // `distance` from the first one's centre line along +x.
  std::vector<CHoundeye *> Pack(int count, float distance, CBasePlayer **player) {
    std::vector<MapKeys> map;
    for (int i = 0; i < count; ++i) map.push_back(Hound(Vector(0, i * 48.0f, 8)));
    *player = StartLevel(map, Vector(distance, 0, 37));
    Frames(1);
    UTIL_SetOrigin((*player)->pev, Vector(distance, 0, 36));
    return All<CHoundeye>("monster_houndeye");
  }
};

struct BlastCase {
  const char *what;
  int hounds;
  int dead;        // members killed before the blast
  float distance;  // from the first hound to the player
  float pack;      // the blast's strength in sk_houndeye_dmg_blast
  int r, g, b;
  bool unsupported;
};

const BlastCase kBlasts[] = {
    {"alone, at its centre", 1, 0, 0, 1, 188, 220, 255, false},
    {"alone, halfway out", 1, 0, 192, 1, 188, 220, 255, false},
    {"a pack of two", 2, 0, 192, 2.1f, 101, 133, 221, false},
    {"a pack of three", 3, 0, 192, 3.2f, 67, 85, 255, false},
    {"a pack of four", 4, 0, 192, 4.3f, 62, 33, 211, false},
    {"a pack of five", 5, 0, 192, 5.4f, 62, 33, 211, false},
    {"the rim", 3, 0, 384, 3.2f, 67, 85, 255, false},
    {"a leader whose pack died", 2, 1, 192, 1, 188, 220, 255, true},
};

class HoundBlastTest : public HoundTest, public ::testing::WithParamInterface<BlastCase> {};

// One blast of the pack's first hound, the player standing still.
TEST_P(HoundBlastTest, BlastsByPackSizeAndDistance) {
  const BlastCase &c = GetParam();
  CBasePlayer *player = nullptr;
  const auto hounds = Pack(c.hounds, c.distance, &player);
  ASSERT_EQ(static_cast<int>(hounds.size()), c.hounds);
  CHoundeye *hound = static_cast<CHoundeye *>(hounds[0]->MySquadLeader());
  for (int i = 0; i < c.dead; ++i) {
    CHoundeye *member = hounds[0] == hound ? hounds[1 + i] : hounds[i];
    member->TakeDamage(player->pev, player->pev, 1000, DMG_CLUB);
  }
  EXPECT_EQ(hound->SquadCount(), c.hounds == 1 ? 0 : c.hounds - c.dead);
  UTIL_SetOrigin(player->pev, hound->pev->origin + Vector(c.distance, 0, 0) +
                                  Vector(0, 0, player->pev->origin.z - hound->pev->origin.z));
  const float centreDistance = (hound->pev->origin - player->Center()).Length();
  const float expected = std::fmax(0.0f, 20 * c.pack * (1 - centreDistance / 384));
  messages.clear();
  host.clearAlerts();
  const float health = player->pev->health;

  hound->SonicAttack();

  EXPECT_NEAR(health - player->pev->health, expected, 1.0f);
  const auto rings = messages.decodedNamed("beam cylinder");
  ASSERT_EQ(rings.size(), 2u);
  for (const auto &ring : rings) {
    EXPECT_EQ(ring.integer("r"), c.r);
    EXPECT_EQ(ring.integer("g"), c.g);
    EXPECT_EQ(ring.integer("b"), c.b);
    EXPECT_EQ(ring.integer("brightness"), 255);
  }
  EXPECT_NEAR(rings[0].number("axisz") - rings[0].number("z"), 1920, 1);
  EXPECT_NEAR(rings[1].number("axisz") - rings[1].number("z"), 960, 1);
  EXPECT_EQ(AlertCount("Unsupported Houndeye SquadSize!\n"), c.unsupported ? 2 : 0) << "once per ring";
  for (CHoundeye *other : hounds)
    if (other->IsAlive()) { EXPECT_EQ(other->pev->health, other->pev->max_health) << "hounds never hurt hounds"; }
}

INSTANTIATE_TEST_SUITE_P(Blasts, HoundBlastTest, ::testing::ValuesIn(kBlasts));

// Behind a wall the player still takes half; a crab there takes nothing.
TEST_F(HoundTest, ABlastOutOfSightSparesAllButThePlayer) {
  host.worldBoxes.push_back({Vector(100, -200, 0), Vector(116, 200, 300)});
  CBasePlayer *player = StartLevel({Hound(Vector(0, 0, 8)), {{"classname", "monster_headcrab"}, {"origin", "150 100 8"}}},
                                   Vector(192, 0, 37));
  Frames(1);
  CHoundeye *hound = All<CHoundeye>("monster_houndeye").at(0);
  CBaseMonster *crab = All("monster_headcrab").at(0);
  ASSERT_FALSE(hound->FVisible(player));
  const float health = player->pev->health, crabHealth = crab->pev->health;
  const float expected = 20 * (1 - (hound->pev->origin - player->Center()).Length() / 384) * 0.5f;
  hound->SonicAttack();
  EXPECT_NEAR(health - player->pev->health, expected, 1.0f);
  EXPECT_EQ(crab->pev->health, crabHealth);
}

// Whatever a sleeping hound is asked to do, it wakes first.
TEST_F(HoundTest, ASleepingHoundWakesFirst) {
  StartLevel({Hound(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CHoundeye *hound = All<CHoundeye>("monster_houndeye").at(0);
  hound->m_fAsleep = 1;
  for (int type : {SCHEDULE_IDLE_STAND, SCHEDULE_RANGE_ATTACK1, SCHEDULE_TAKE_COVER_FROM_ENEMY, SCHEDULE_FAIL}) {
    hound->ClearConditions(~0);
    EXPECT_STREQ(hound->GetScheduleOfType(type)->pName, "WakeLazy") << type;
    hound->SetConditions(COND_NEW_ENEMY);
    EXPECT_STREQ(hound->GetScheduleOfType(type)->pName, "WakeUrgent") << type;
  }
}

}  // namespace
