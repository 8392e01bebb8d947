// Female assassins in a level: the leap by gravity and the roof that refuses
// it, fading on the hardest skill, the tightening spread of her shots and the
// grenade she throws only once frustrated.
#include <cmath>
#include <string>
#include <vector>

#include "hassassin.h"
#include "monsters_fixture.h"

namespace {

class AssassinTest : public MonsterLevel {
 protected:
  static MapKeys Assassin(const Vector &at) {
    return {{"classname", "monster_human_assassin"}, {"origin", Text(at)}};
  }
  CHAssassin *Her() { return All<CHAssassin>("monster_human_assassin").at(0); }
};

class AssassinLeapTest : public AssassinTest, public ::testing::WithParamInterface<const char *> {};

// Close to her enemy she leaps 160 up and at most 64 aside, reaching the top
// of the arc, then lands and stands again; the next leap waits 3 s.
TEST_P(AssassinLeapTest, LeapsToAPoint160Up) {
  const float gravity = std::strtof(GetParam(), nullptr);
  CBasePlayer *player = StartLevel({Assassin(Vector(0, 0, 8))}, Vector(100, 0, 37));
  player->pev->flags |= FL_GODMODE;
  console.set("sv_gravity", GetParam());
  CHAssassin *her = Her();
  int frame = 0;
  for (; frame < 60 && her->pev->movetype != MOVETYPE_TOSS; ++frame) Frames(1);
  ASSERT_EQ(her->pev->movetype, MOVETYPE_TOSS) << "never leapt";
  const float leapt = gpGlobals->time;
  const Vector jump = her->m_vecJumpVelocity;
  const float speed = std::sqrt(2 * gravity * 160) / 160;  // per unit of the way to the point
  EXPECT_NEAR(jump.z, 160 * speed, 0.05f);
  EXPECT_LE(std::fabs(jump.x), 64 * speed + 0.01f);
  EXPECT_LE(std::fabs(jump.y), 64 * speed + 0.01f);
  EXPECT_NEAR(her->pev->velocity.x, jump.x, 0.01f);
  EXPECT_NEAR(her->pev->velocity.y, jump.y, 0.01f);
  EXPECT_NEAR(her->m_flNextJump, leapt + 3, 0.11f);

  const float ground = her->pev->origin.z;
  float top = ground;
  for (; frame < 120 && her->pev->movetype == MOVETYPE_TOSS; ++frame) {
    Frames(1);
    top = std::fmax(top, her->pev->origin.z);
  }
  EXPECT_EQ(her->pev->movetype, MOVETYPE_STEP) << "landed";
  // The host's 0.1 s steps of falling keep the arc below the exact 160.
  EXPECT_GT(top - ground, 80) << "the arc rises toward the point";
  EXPECT_LE(top - ground, 161);
}

INSTANTIATE_TEST_SUITE_P(Gravity, AssassinLeapTest, ::testing::Values("800", "400"));

// Under a low roof the hull's way up is blocked: no leap.
TEST_F(AssassinTest, ALowRoofRefusesTheLeap) {
  Room(120);
  CBasePlayer *player = StartLevel({Assassin(Vector(0, 0, 8))}, Vector(100, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CHAssassin *her = Her();
  for (int frame = 0; frame < 40; ++frame) {
    Frames(1);
    ASSERT_NE(her->pev->movetype, MOVETYPE_TOSS) << "leapt into the roof, frame " << frame;
  }
  EXPECT_EQ(her->m_vecJumpVelocity, Vector(0, 0, 0));
}

struct FadeCase {
  const char *skill;
  bool fades;
};

class AssassinFadeTest : public AssassinTest, public ::testing::WithParamInterface<FadeCase> {};

// Below the hardest skill she fades in and stays solid; on it she fades out
// in steps of 50 while she stands with an enemy, with a sound only when a
// fade starts from full opacity.
TEST_P(AssassinFadeTest, FadesOnlyOnTheHardestSkill) {
  const FadeCase &c = GetParam();
  console.set("skill", c.skill);
  for (const char *name : {"sk_hassassin_health", "sk_9mm_bullet"})
    console.set(std::string(name) + c.skill, "10");
  CBasePlayer *player = StartLevel({Assassin(Vector(0, 0, 8))}, Vector(600, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CHAssassin *her = Her();
  her->pev->renderamt = 255;
  her->pev->rendermode = 0;
  float least = 255;
  int fadeStarts = 0;
  size_t heard = 0;
  for (int frame = 0; frame < 40; ++frame) {
    const float before = her->pev->renderamt;
    Frames(1);
    const float after = her->pev->renderamt;
    least = std::fmin(least, after);
    if (after < before) { EXPECT_GE(after, std::fmax(20.0f, before - 50)) << "frame " << frame; }
    if (after > before) { EXPECT_LE(after, std::fmin(255.0f, before + 50)) << "frame " << frame; }
    fadeStarts += before == 255 && after < 255;
    int sounds = 0;
    for (; heard < messages.sounds.size(); ++heard) sounds += messages.sounds[heard].sample == "debris/beamstart1.wav";
    EXPECT_EQ(sounds, before == 255 && after < 255 ? 1 : 0) << "frame " << frame;
    if (after == 255) { EXPECT_EQ(her->pev->rendermode, 0); }
  }
  if (c.fades) {
    EXPECT_EQ(least, 20);
    EXPECT_GE(fadeStarts, 1);
  } else {
    EXPECT_EQ(least, 255);
    EXPECT_EQ(fadeStarts, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Skills, AssassinFadeTest,
                         ::testing::Values(FadeCase{"1", false}, FadeCase{"2", false}, FadeCase{"3", true}));

// Shots within 2 s of each other tighten to 0.02; a pause resets to 0.1.
TEST_F(AssassinTest, QuickShotsTightenTheSpread) {
  CBasePlayer *player = StartLevel({Assassin(Vector(0, 0, 8))}, Vector(600, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CHAssassin *her = Her();
  for (int frame = 0; frame < 30 && !her->m_hEnemy.Get(); ++frame) Frames(1);
  ASSERT_TRUE(her->m_hEnemy.Get());
  her->m_flLastShot = gpGlobals->time - 2.5f;
  const float expected[] = {0.1f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f, 0.02f};
  for (float spread : expected) {
    her->Shoot();
    EXPECT_NEAR(her->m_flDiviation, spread, 1e-6f);
  }
  her->m_flLastShot = gpGlobals->time - 2.1f;
  her->Shoot();
  EXPECT_NEAR(her->m_flDiviation, 0.1f, 1e-6f);
}

struct GrenadeCase {
  const char *what;
  int frustration;
  bool enemyInAir;
  bool throws;
};

const GrenadeCase kGrenades[] = {
    {"calm", 0, false, false},
    {"twice frustrated", 2, false, false},
    {"three times frustrated", 3, false, true},
    {"at an enemy in the air", 5, true, false},
};

class AssassinGrenadeTest : public AssassinTest, public ::testing::WithParamInterface<GrenadeCase> {};

TEST_P(AssassinGrenadeTest, ThrowsOnlyOnceFrustratedAtAnEnemyOnTheGround) {
  const GrenadeCase &c = GetParam();
  CBasePlayer *player = StartLevel({Assassin(Vector(0, 0, 8))}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CHAssassin *her = Her();
  for (int frame = 0; frame < 30 && !her->m_hEnemy.Get(); ++frame) Frames(1);
  ASSERT_TRUE(her->m_hEnemy.Get());
  her->m_iFrustration = c.frustration;
  her->m_flNextGrenadeCheck = 0;
  her->ClearConditions(COND_ENEMY_OCCLUDED);
  if (c.enemyInAir) player->pev->flags &= ~FL_ONGROUND;
  else player->pev->flags |= FL_ONGROUND;
  EXPECT_EQ(her->CheckRangeAttack2(1, 300) != 0, c.throws);
  EXPECT_EQ(her->m_fThrowGrenade != 0, c.throws);
  if (c.throws) { EXPECT_NE(her->m_vecTossVelocity, Vector(0, 0, 0)); }
}

INSTANTIATE_TEST_SUITE_P(Grenades, AssassinGrenadeTest, ::testing::ValuesIn(kGrenades));

}  // namespace
