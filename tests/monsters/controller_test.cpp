// Controllers in a level: which attack a distance allows, the lead of the
// energy balls, the head ball that homes in on the enemy and zaps him, balls
// that outlive their launcher, and the hand orbs.
#include <cmath>
#include <string>
#include <vector>

#include "controller.h"
#include "monsters_fixture.h"

namespace {

class ControllerTest : public MonsterLevel {
 protected:
  static MapKeys Controller(const Vector &at) {
    return {{"classname", "monster_alien_controller"}, {"origin", Text(at)}};
  }
  CController *It() { return All<CController>("monster_alien_controller").at(0); }
  // Frames until an entity of the class exists; null when none comes.
  CBaseEntity *UntilMade(const char *classname, int most) {
    for (int frame = 0; frame < most; ++frame) {
      if (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, classname)) return e;
      Frames(1);
    }
    return UTIL_FindEntityByClassname(nullptr, classname);
  }
};

// At 300 units both attacks; between 64 and 256 only the head ball; beyond
// 2048 or outside the cone neither; never a melee attack.
TEST_F(ControllerTest, TheDistanceChoosesTheAttack) {
  StartLevel({Controller(Vector(0, 0, 100))}, Vector(600, 600, 37));
  CController *controller = It();
  const struct {
    float distance, dot;
    bool balls, head;
  } kCases[] = {{300, 1, true, true},   {256, 1, false, true},  {65, 1, false, true}, {64, 1, false, false},
                {2048, 1, true, true},  {2049, 1, false, false}, {300, 0.5f, false, false}};
  for (const auto &c : kCases) {
    EXPECT_EQ(controller->CheckRangeAttack1(c.dot, c.distance) != 0, c.balls) << c.distance << " " << c.dot;
    EXPECT_EQ(controller->CheckRangeAttack2(c.dot, c.distance) != 0, c.head) << c.distance << " " << c.dot;
    EXPECT_FALSE(controller->CheckMeleeAttack1(c.dot, c.distance));
  }
}

// The lead: straight at a target that stands; ahead of one that moves across;
// straight at one that outruns the ball, never a broken direction.
TEST(ControllerIntersect, LeadsAMovingTarget) {
  const Vector start(0, 0, 0);
  const Vector target(1000, 0, 0);
  const Vector still = Intersect(start, target, Vector(0, 0, 0), 500);
  EXPECT_NEAR(still.x, 500, 0.01f);
  EXPECT_NEAR(still.y, 0, 0.01f);

  const Vector across = Intersect(start, target, Vector(0, 300, 0), 500);
  EXPECT_NEAR(across.Length(), 500, 0.01f);
  // Met after t = 1000 / 400 = 2.5 s at (1000, 750).
  EXPECT_NEAR(across.y / across.x, 750.0f / 1000.0f, 0.001f);

  const Vector fleeing = Intersect(start, target, Vector(800, 0, 0), 500);
  EXPECT_FALSE(std::isnan(fleeing.x) || std::isnan(fleeing.y) || std::isnan(fleeing.z));
  EXPECT_NEAR(fleeing.x, 500, 0.01f) << "straight at it";

  const Vector far = Intersect(start, Vector(100000, 0, 0), Vector(0, 1000, 0), 100000);
  EXPECT_NEAR(far.y / far.x, 1000 * 1.0f / 100000, 0.0001f) << "met after 1 s";
  const Vector late = Intersect(start, Vector(10000, 0, 0), Vector(0, 100, 0), 200);
  EXPECT_NEAR(late.y / late.x, 100 * 10.0f / 10000, 0.0001f) << "the meeting held to 10 s";
}

// Close to its enemy it throws the head ball, which curves toward him, zaps
// him once in reach for the shock damage and is gone soon after.
TEST_F(ControllerTest, AHeadBallHomesInAndZaps) {
  CBasePlayer *player = StartLevel({Controller(Vector(0, 0, 100))}, Vector(200, 0, 37));
  CController *controller = It();
  CBaseEntity *ball = UntilMade("controller_head_ball", 80);
  ASSERT_NE(ball, nullptr) << "never threw a head ball";
  EXPECT_EQ(ball->pev->owner, controller->edict());
  auto *head = static_cast<CControllerHeadBall *>(ball);
  EXPECT_EQ(static_cast<CBaseEntity *>(head->m_hEnemy), player);
  EXPECT_EQ(static_cast<CBaseEntity *>(head->m_hLauncher), controller);

  EHANDLE alive;
  alive = ball;
  const float health = player->pev->health;
  float lastDot = -2;
  bool turned = false;
  for (int frame = 0; frame < 40 && alive && player->pev->health == health; ++frame) {
    Frames(1);
    if (!alive || ball->pev->velocity.Length() == 0) continue;
    const float dot = DotProduct(ball->pev->velocity.Normalize(), (player->Center() - ball->pev->origin).Normalize());
    turned = turned || (lastDot > -2 && dot > lastDot);
    lastDot = dot;
    EXPECT_LE(ball->pev->velocity.Length(), 400 + 100 + 0.01f) << "steered at 400 at most, plus a pull";
  }
  EXPECT_TRUE(turned) << "curved toward him";
  EXPECT_FLOAT_EQ(player->pev->health, health - 15) << "sk_controller_dmgzap";
  EXPECT_EQ(messages.decodedNamed("beam entity point").size(), 1u) << "the zap";
  Frames(4);
  EXPECT_FALSE(alive) << "gone after the zap";
}

// A volley: energy balls at the ball speed from the hand toward the player;
// each that reaches him hurts him by the ball damage and is gone.
TEST_F(ControllerTest, AVolleyOfEnergyBalls) {
  CBasePlayer *player = StartLevel({Controller(Vector(0, 0, 100))}, Vector(600, 0, 37));
  CController *controller = It();
  CBaseEntity *ball = UntilMade("controller_energy_ball", 80);
  ASSERT_NE(ball, nullptr) << "never fired";
  EXPECT_EQ(ball->pev->owner, controller->edict());
  EXPECT_NEAR(ball->pev->velocity.Length(), 650, 650 * 0.07f);
  EXPECT_GT(DotProduct(ball->pev->velocity.Normalize(), (player->Center() - ball->pev->origin).Normalize()), 0.95f);
  const float health = player->pev->health;
  Frames(20);
  const float taken = health - player->pev->health;
  EXPECT_GT(taken, 0);
  EXPECT_FLOAT_EQ(std::fmod(taken, 3), 0) << "sk_controller_dmgball a ball";
}

// Balls hold their launcher and target by handle: a launcher gone, a head
// ball vanishes at its next think and an energy ball credits itself.
TEST_F(ControllerTest, BallsOutliveTheirLauncherSafely) {
  CBasePlayer *player = StartLevel({Controller(Vector(0, 0, 100))}, Vector(200, 0, 37));
  CController *controller = It();
  CBaseEntity *ball = UntilMade("controller_head_ball", 80);
  ASSERT_NE(ball, nullptr);
  EHANDLE head;
  head = ball;
  CBaseEntity *zap = CBaseEntity::Create("controller_energy_ball", player->Center() + Vector(-40, 0, 0),
                                         Vector(0, 0, 0), controller->edict());
  ASSERT_NE(zap, nullptr);
  zap->pev->velocity = Vector(600, 0, 0);
  UTIL_Remove(controller);
  const float health = player->pev->health;
  Frames(3);
  EXPECT_FALSE(head) << "a head ball without its launcher";
  EXPECT_LT(player->pev->health, health) << "the energy ball still hurts";
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "controller_energy_ball"), nullptr);
}

// It keeps an orb in each hand, following its attachments; when it dies,
// gibbed or not, they fade away.
TEST_F(ControllerTest, HandOrbsFadeAwayAtDeath) {
  CBasePlayer *player = StartLevel({Controller(Vector(0, 0, 100)), Controller(Vector(-600, -600, 100))},
                                   Vector(900, 900, 37));
  player->pev->flags |= FL_NOTARGET;
  Frames(5);
  const auto controllers = All<CController>("monster_alien_controller");
  ASSERT_EQ(All<CBaseEntity>("env_sprite").size(), 4u);
  std::vector<CBaseEntity *> orbs;
  for (CController *c : controllers)
    for (int hand = 0; hand < 2; ++hand) {
      CBaseEntity *orb = c->m_pBall[hand];
      ASSERT_NE(orb, nullptr);
      EXPECT_EQ(orb->pev->aiment, c->edict());
      EXPECT_EQ(orb->pev->body, hand + 3);
      orbs.push_back(orb);
    }
  controllers[0]->TakeDamage(player->pev, player->pev, 1000, DMG_BULLET);
  controllers[1]->TakeDamage(player->pev, player->pev, 1000, DMG_ALWAYSGIB);
  for (CController *c : controllers)
    for (const EHANDLE &ball : c->m_pBall) EXPECT_FALSE(ball);
  for (CBaseEntity *orb : orbs) EXPECT_EQ(orb->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut));
  Frames(40);
  EXPECT_TRUE(All<CBaseEntity>("env_sprite").empty()) << "faded away";
}

// On a long leg it gains 10 a step up to 400; near a waypoint it loses 40 a
// step but never goes below 100.
TEST_F(ControllerTest, ItSpeedsUpOnALongLegAndSlowsNearAWaypoint) {
  StartLevel({Controller(Vector(-900, 0, 200))}, Vector(900, 900, 37));
  CController *controller = It();
  const Vector waypoint(900, 0, 200);
  auto Leg = [&] {
    controller->m_Route[0].vecLocation = waypoint;
    controller->m_Route[0].iType = WAYPOINT_LOCATION | WAYPOINT_GOAL;
    controller->m_iRouteIndex = 0;
    controller->m_movementGoal = GOAL_LOCATION;
    controller->m_flMoveWaitFinished = 0;
  };
  Leg();
  controller->m_flGroundSpeed = 100;
  std::vector<float> speeds;
  for (int step = 0; step < 32; ++step) {
    controller->Move(0.01f);
    speeds.push_back(controller->m_flGroundSpeed);
  }
  EXPECT_EQ(speeds.front(), 110);
  EXPECT_EQ(speeds[29], 400);
  EXPECT_EQ(speeds.back(), 400) << "400 at most";

  UTIL_SetOrigin(controller->pev, waypoint - Vector(100, 0, 0));
  Leg();
  controller->Move(0.01f);
  EXPECT_EQ(controller->m_flGroundSpeed, 360);
  for (float speed : {140.0f, 100.0f}) {
    Leg();
    controller->m_flGroundSpeed = speed;
    controller->Move(0.01f);
    EXPECT_EQ(controller->m_flGroundSpeed, 100) << speed;
  }
}

// A ball whose map sets a frame beyond what a whole number holds animates on
// from the last whole number there is.
TEST_F(ControllerTest, ABallFramedBeyondAWholeNumberAnimatesOn) {
  StartLevel({{{"classname", "controller_energy_ball"}, {"origin", "0 0 200"}, {"frame", "1e30"}}},
             Vector(600, 600, 37));
  CBaseEntity *ball = UTIL_FindEntityByClassname(nullptr, "controller_energy_ball");
  ASSERT_NE(ball, nullptr);
  ball->pev->velocity = Vector(0, 0, 100);
  ball->pev->nextthink = gpGlobals->time;
  Frames(1);
  EXPECT_EQ(ball->pev->frame, (2147483647LL + 1) % 11);
}

}  // namespace
