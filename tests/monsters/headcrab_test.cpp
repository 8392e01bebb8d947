// Headcrabs in a level: the leap at the enemy's eyes by distance, height and
// gravity, and the one bite of a leap.
#include <cmath>

#include "monsters_fixture.h"

namespace {

struct LeapCase {
  const char *what;
  float distance;  // from the crab to the player, along +x
  float ledge;     // height of the block the crab stands on
  const char *gravity;
  Vector velocity;  // at the jump
};

// The player's eyes stand 64 above the floor; the crab jumps from 1 above
// its ground.
const LeapCase kLeaps[] = {
    {"near", 100, 0, "800", Vector(251.976f, 0, 317.490f)},
    {"farther", 200, 0, "800", Vector(503.953f, 0, 317.490f)},
    {"too fast, scaled to 650", 250, 0, "800", Vector(580.44f, 0, 292.54f)},
    {"below the crab: rises 16 at least", 150, 100, "800", Vector(635.68f, 0, 135.61f)},
    {"lighter gravity", 100, 0, "400", Vector(178.174f, 0, 224.499f)},
    {"gravity below 1 counts as 1", 100, 0, "0.5", Vector(8.909f, 0, 11.225f)},
    {"no gravity counts as 1", 100, 0, "0", Vector(8.909f, 0, 11.225f)},
};

class HeadcrabLeapTest : public MonsterLevel, public ::testing::WithParamInterface<LeapCase> {};

TEST_P(HeadcrabLeapTest, LeapsAtTheEnemysEyes) {
  const LeapCase &c = GetParam();
  if (c.ledge > 0) host.worldBoxes.push_back({Vector(-16, -16, 0), Vector(16, 16, c.ledge)});
  CBasePlayer *player = StartLevel({{{"classname", "monster_headcrab"}, {"origin", Text(Vector(0, 0, c.ledge + 8))}}},
                                   Vector(c.distance, 0, 37));
  ASSERT_NE(player, nullptr);
  console.set("sv_gravity", c.gravity);
  CBaseMonster *crab = All("monster_headcrab").at(0);
  UTIL_SetOrigin(player->pev, Vector(c.distance, 0, 36));
  ASSERT_FLOAT_EQ(player->pev->origin.z + player->pev->view_ofs.z, 64);

  const float gravity = std::strtof(c.gravity, nullptr);
  for (int frame = 0; frame < 60 && crab->pev->velocity == Vector(0, 0, 0); ++frame) Frames(1);
  ASSERT_NE(crab->pev->velocity, Vector(0, 0, 0)) << "never leapt";
  // The host let it fall for the rest of the frame it jumped in.
  const Vector jump = crab->pev->velocity + Vector(0, 0, gravity * 0.1f);
  EXPECT_NEAR(jump.x, c.velocity.x, 0.05f);
  EXPECT_NEAR(jump.y, c.velocity.y, 0.05f);
  EXPECT_NEAR(jump.z, c.velocity.z, 0.05f);
  EXPECT_LE(jump.Length(), 650.01f);
}

INSTANTIATE_TEST_SUITE_P(Leaps, HeadcrabLeapTest, ::testing::ValuesIn(kLeaps));

using HeadcrabTest = MonsterLevel;

// The bite lands once per leap, on the player it flies into.
TEST_F(HeadcrabTest, ALeapBitesThePlayerOnce) {
  CBasePlayer *player =
      StartLevel({{{"classname", "monster_headcrab"}, {"origin", "0 0 8"}}}, Vector(120, 0, 37));
  UTIL_SetOrigin(player->pev, Vector(120, 0, 36));
  CBaseMonster *crab = All("monster_headcrab").at(0);
  int leaps = 0;
  std::vector<float> healths;
  for (int frame = 0; frame < 60 && leaps == 0; ++frame) {
    Frames(1);
    if (crab->pev->velocity != Vector(0, 0, 0)) ++leaps;
  }
  ASSERT_EQ(leaps, 1);
  Frames(10);
  EXPECT_EQ(player->pev->health, 90) << "one bite of sk_headcrab_dmg_bite";
  int bites = 0;
  for (const auto &sound : messages.sounds) bites += sound.sample == "headcrab/hc_headbite.wav";
  EXPECT_EQ(bites, 1);
}

}  // namespace

namespace {

// Acid hurts neither kind, though the hit is still taken as one.
TEST_F(HeadcrabTest, AcidDoesNoHarm) {
  StartLevel({{{"classname", "monster_headcrab"}, {"origin", "0 0 8"}},
              {{"classname", "monster_babycrab"}, {"origin", "100 0 8"}}},
             Vector(600, 600, 37));
  for (const char *classname : {"monster_headcrab", "monster_babycrab"}) {
    CBaseMonster *crab = All(classname).at(0);
    const float health = crab->pev->health;
    crab->TakeDamage(crab->pev, crab->pev, 5, 0x100000);
    EXPECT_EQ(crab->pev->health, health) << classname;
    crab->TakeDamage(crab->pev, crab->pev, 1, DMG_SLASH);
    EXPECT_EQ(crab->pev->health, health - 1) << classname;
  }
}

}  // namespace
