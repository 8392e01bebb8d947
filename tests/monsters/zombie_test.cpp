// Zombies in a level: bullets barely hurt but shove, claws land through the
// attack animation, and a flinch buys two seconds of attacks that damage
// does not break.
#include "monsters_fixture.h"

namespace {

using ZombieTest = MonsterLevel;

struct ZombieHitCase {
  const char *what;
  int bits;
  float lost;   // of 20 damage
  bool pushed;  // away from the player, who stands at +x
};

const ZombieHitCase kHits[] = {
    {"bullet: three tenths, pushed", DMG_BULLET, 6, true},
    {"slash: all of it, not pushed", DMG_SLASH, 20, false},
    {"bullet with another bit: not a bullet", DMG_BULLET | DMG_SLASH, 20, false},
};

TEST_F(ZombieTest, BulletsAloneAreCutAndShove) {
  CBasePlayer *player = StartLevel({{{"classname", "monster_zombie"}, {"origin", "0 0 8"}}}, Vector(600, 0, 37));
  CBaseMonster *zombie = All("monster_zombie").at(0);
  ASSERT_EQ(zombie->pev->health, 50);
  for (const ZombieHitCase &c : kHits) {
    SCOPED_TRACE(c.what);
    zombie->pev->health = 50;
    zombie->pev->velocity = Vector(0, 0, 0);
    zombie->TakeDamage(player->pev, player->pev, 20, c.bits);
    EXPECT_FLOAT_EQ(zombie->pev->health, 50 - c.lost);
    if (c.pushed) {
      EXPECT_LT(zombie->pev->velocity.x, 0);
    } else {
      EXPECT_EQ(zombie->pev->velocity, Vector(0, 0, 0));
    }
  }
}

TEST_F(ZombieTest, ClawsThePlayerWithinReach) {
  CBasePlayer *player = StartLevel({{{"classname", "monster_zombie"}, {"origin", "0 0 8"}}}, Vector(50, 0, 37));
  for (int frame = 0; frame < 60 && player->pev->health == 100; ++frame) Frames(1);
  EXPECT_EQ(player->pev->health, 90) << "one claw of sk_zombie_dmg_one_slash";
  int strikes = 0, misses = 0;
  for (const auto &sound : messages.sounds) {
    strikes += sound.sample.rfind("zombie/claw_strike", 0) == 0;
    misses += sound.sample.rfind("zombie/claw_miss", 0) == 0;
  }
  EXPECT_EQ(strikes, 1);
  EXPECT_EQ(misses, 0);
}

// A flinch at T keeps damage from breaking an attack until T + 2.
TEST_F(ZombieTest, AFlinchShieldsAttacksForTwoSeconds) {
  StartLevel({{{"classname", "monster_zombie"}, {"origin", "0 0 8"}}}, Vector(600, 600, 37));
  CBaseMonster *zombie = All("monster_zombie").at(0);
  const int kDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
  // The zombie's own thinking sets its activity between frames.
  const auto ignoredIn = [zombie](Activity activity) {
    zombie->m_Activity = activity;
    return zombie->IgnoreConditions();
  };
  EXPECT_EQ(ignoredIn(ACT_MELEE_ATTACK1) & kDamage, 0) << "never flinched";
  ignoredIn(ACT_SMALL_FLINCH);
  Frames(1);
  ignoredIn(ACT_BIG_FLINCH);  // still within the window: it keeps its start
  Frames(18);
  EXPECT_EQ(ignoredIn(ACT_MELEE_ATTACK1) & kDamage, kDamage) << "1.9 s after the flinch";
  Frames(2);
  EXPECT_EQ(ignoredIn(ACT_MELEE_ATTACK1) & kDamage, 0) << "2.1 s after the flinch";
}

}  // namespace
