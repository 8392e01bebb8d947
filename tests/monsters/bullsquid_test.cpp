// Bullsquids in a level: the spit at the player and on the world, when it
// may spit and which melee attack it picks, and its taste for headcrabs:
// the threat display, forgetting them while something else hurts it and
// giving up on one that fights back.
#include <cmath>
#include <string>
#include <vector>

#include "bullsquid.h"
#include "monsters_fixture.h"
#include "weapons.h"

namespace {

class SquidTest : public MonsterLevel {
 protected:
  static MapKeys Squid(const Vector &at) { return {{"classname", "monster_bullchicken"}, {"origin", Text(at)}}; }
  static MapKeys Crab(const Vector &at) { return {{"classname", "monster_headcrab"}, {"origin", Text(at)}}; }
  CBullsquid *It() { return All<CBullsquid>("monster_bullchicken").at(0); }
  const char *ScheduleName(CBaseMonster *monster) {
    return monster->m_pSchedule ? monster->m_pSchedule->pName : "";
  }
};

// The spit leaves the mouth toward the player's eyes at 900 units a second,
// spread a little and never upward, with a spray of 15; it hurts him by the
// spit's damage and leaves no decal.
TEST_F(SquidTest, SpitsAcidThatHurtsThePlayer) {
  CBasePlayer *player = StartLevel({Squid(Vector(0, 0, 8))}, Vector(400, 0, 37));
  CBullsquid *squid = It();
  CBaseEntity *spit = nullptr;
  for (int frame = 0; frame < 80 && !spit; ++frame) {
    Frames(1);
    spit = UTIL_FindEntityByClassname(nullptr, "squidspit");
  }
  ASSERT_NE(spit, nullptr) << "never spat";
  EXPECT_EQ(spit->pev->owner, squid->edict());
  const Vector velocity = spit->pev->velocity;
  EXPECT_NEAR(velocity.Length(), 900, 900 * 0.09f);
  const Vector toEyes = (player->pev->origin + player->pev->view_ofs - spit->pev->origin).Normalize();
  EXPECT_GT(DotProduct(velocity.Normalize(), toEyes), 0.98f) << "aimed at the eyes";
  const auto sprays = messages.decodedNamed("sprite spray");
  ASSERT_EQ(sprays.size(), 1u);
  EXPECT_EQ(sprays[0].integer("count"), 15);
  EXPECT_EQ(sprays[0].integer("speed"), 210);
  EXPECT_EQ(sprays[0].integer("noise"), 25);
  EXPECT_EQ(sprays[0].integer("sprite"), iSquidSpitSprite);

  const edict_t *flying = spit->edict();
  for (int frame = 0; frame < 10 && !flying->free && flying->private_data; ++frame) Frames(1);
  EXPECT_FLOAT_EQ(player->pev->health, 100 - 10) << "sk_bullsquid_dmg_spit";
  EXPECT_TRUE(messages.decodedNamed("world decal").empty());
  EXPECT_TRUE(messages.decodedNamed("decal").empty());
}

// On the world the spit leaves a spit decal and a small spray, and is gone.
TEST_F(SquidTest, SpitOnAWallLeavesADecal) {
  StartLevel({Squid(Vector(-600, -600, 8))}, Vector(-600, 600, 37));
  CBullsquid *squid = It();
  messages.clear();
  CSquidSpit::Shoot(squid->pev, Vector(900, 0, 60), Vector(900, 0, 0));
  Frames(3);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "squidspit"), nullptr);
  const auto sprays = messages.decodedNamed("sprite spray");
  ASSERT_EQ(sprays.size(), 1u);
  EXPECT_EQ(sprays[0].integer("count"), 5);
  EXPECT_EQ(sprays[0].integer("speed"), 30);
  EXPECT_EQ(sprays[0].integer("noise"), 80);
  EXPECT_NEAR(sprays[0].number("dirx"), -1, 0.01f) << "off the wall's face";
  auto decals = messages.decodedNamed("world decal");
  const auto onEntities = messages.decodedNamed("decal");
  decals.insert(decals.end(), onEntities.begin(), onEntities.end());
  ASSERT_EQ(decals.size(), 1u);
  const int decal = static_cast<int>(decals[0].integer("decal"));
  EXPECT_TRUE(decal == gDecals[33].index || decal == gDecals[34].index) << "a spit decal";
}

struct SquidSpitCase {
  const char *what;
  bool moving;
  float distance;
  float dot;
  float enemyAbove;
  bool spits;
  float wait;  // until the next spit, when it spits
};

const SquidSpitCase kSquidSpitCases[] = {
    {"standing", false, 300, 1, 0, true, 0.5f},
    {"on the move", true, 300, 1, 0, true, 5},
    {"on the move from 512", true, 512, 1, 0, false, 0},
    {"standing at 600", false, 600, 1, 0, true, 0.5f},
    {"too close", false, 64, 1, 0, false, 0},
    {"beyond 784", false, 785, 1, 0, false, 0},
    {"outside the cone", false, 300, 0.49f, 0, false, 0},
    {"an enemy 300 above", false, 300, 1, 300, false, 0},
    {"an enemy 256 above", false, 300, 1, 256, true, 0.5f},
    {"an enemy 256 below", false, 300, 1, -256, true, 0.5f},
    {"an enemy 257 below", false, 300, 1, -257, false, 0},
};

// It spits again after 0.5 s standing, 5 s on the move; never from 512 on
// the move, nor at an enemy more than 256 above or below.
TEST_F(SquidTest, SpitsOnlyWithinItsReachAndPace) {
  CBasePlayer *player = StartLevel({Squid(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CBullsquid *squid = It();
  for (const SquidSpitCase &c : kSquidSpitCases) {
    SCOPED_TRACE(c.what);
    squid->m_hEnemy = player;
    player->pev->origin.z = squid->pev->origin.z + c.enemyAbove;
    squid->m_movementGoal = c.moving ? GOAL_ENEMY : GOAL_NONE;
    squid->m_flNextSpitTime = gpGlobals->time;
    EXPECT_EQ(squid->CheckRangeAttack1(c.dot, c.distance) != 0, c.spits);
    if (!c.spits) continue;
    EXPECT_FLOAT_EQ(squid->m_flNextSpitTime, gpGlobals->time + c.wait);
    EXPECT_EQ(squid->CheckRangeAttack1(c.dot, c.distance), 0) << "not again at once";
  }
  squid->m_movementGoal = GOAL_NONE;
}

// Within reach the whip is for an enemy it would kill; the bite for the rest.
TEST_F(SquidTest, WhipsTheWeakAndBitesTheHealthy) {
  CBasePlayer *player = StartLevel({Squid(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CBullsquid *squid = It();
  squid->m_hEnemy = player;
  const struct {
    float health;
    bool whip;
  } kCases[] = {{25, true}, {26, false}};
  for (const auto &c : kCases) {
    player->pev->health = c.health;
    squid->ClearConditions(COND_CAN_MELEE_ATTACK1);
    const bool whip = squid->CheckMeleeAttack1(0.8f, 80);
    if (whip) squid->SetConditions(COND_CAN_MELEE_ATTACK1);
    EXPECT_EQ(whip, c.whip) << c.health;
    EXPECT_EQ(squid->CheckMeleeAttack2(0.8f, 80) != 0, !c.whip) << c.health;
    EXPECT_FALSE(squid->CheckMeleeAttack1(0.8f, 86)) << "out of reach";
  }
}

// A headcrab in sight gets one threat display in the bullsquid's life; a
// crab's bite leaves its grudge as it was, and one that fights back is
// dropped as the enemy. Hurt by anything else, it has no mind for crabs for
// 5 s.
TEST_F(SquidTest, HuntsHeadcrabsUntilTheyFightBack) {
  CBasePlayer *player = StartLevel({Squid(Vector(0, 0, 8)), Crab(Vector(300, 0, 8))}, Vector(-900, -900, 37));
  player->pev->flags |= FL_NOTARGET;
  CBullsquid *squid = It();
  CBaseMonster *crab = All("monster_headcrab").at(0);
  crab->pev->flags |= FL_GODMODE;
  int displays = 0;
  const char *last = "";
  for (int frame = 0; frame < 150; ++frame) {
    Frames(1);
    const char *name = ScheduleName(squid);
    if (std::string(name) == "SquidSeeCrab" && std::string(last) != "SquidSeeCrab") ++displays;
    last = name;
    if (displays && static_cast<CBaseEntity *>(squid->m_hEnemy) == crab && squid->m_MonsterState == MS_COMBAT) break;
  }
  EXPECT_EQ(displays, 1) << "a threat display, once";
  EXPECT_FALSE(squid->m_fCanThreatDisplay);
  ASSERT_EQ(static_cast<CBaseEntity *>(squid->m_hEnemy), crab);

  const float hurtBefore = squid->m_flLastHurtTime;
  squid->TakeDamage(crab->pev, crab->pev, 1, DMG_SLASH);
  EXPECT_FLOAT_EQ(squid->m_flLastHurtTime, hurtBefore) << "a crab's bite is no reason to forget crabs";
  bool dropped = false;
  for (int frame = 0; frame < 3 && !dropped; ++frame) {
    Frames(1);
    dropped = static_cast<CBaseEntity *>(squid->m_hEnemy) != crab || squid->m_MonsterState == MS_ALERT;
  }
  EXPECT_TRUE(dropped) << "gave up on the crab";

  squid->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(squid->IRelationship(crab), R_NONE);
  Frames(51);
  EXPECT_EQ(squid->IRelationship(crab), R_HATE);
}

// Meat nearby draws it to eat; for 20 s after a hurt it pays smells no heed.
TEST_F(SquidTest, SmellsMeatUnlessHurtLately) {
  CBasePlayer *player = StartLevel({Squid(Vector(0, 0, 8))}, Vector(-900, -900, 37));
  player->pev->flags |= FL_NOTARGET;
  CBullsquid *squid = It();
  auto Feeds = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      CSoundEnt::InsertSound(AISOUND_MEAT, Vector(150, 0, 8), 400, 1);
      Frames(1);
      const std::string name = ScheduleName(squid);
      if (name == "SquidEat" || name == "SquidSniffAndEat") return true;
    }
    return false;
  };
  Frames(5);
  squid->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_FALSE(Feeds(150)) << "hurt 15 s ago";
  Frames(60);
  EXPECT_TRUE(Feeds(100)) << "hurt over 20 s ago";
}

}  // namespace
