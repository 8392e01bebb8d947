// Creatures that mostly watch or drift: the gman in its scripts, the
// bloater and the flocking flyers.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "aflock.h"
#include "monsters_fixture.h"
#include "weapons.h"

namespace {

using AmbientTest = MonsterLevel;

// The head's yaw as the gman's model controller 0 (-90 .. 90) holds it.
float HeadYaw(const CBaseEntity *gman) { return -90 + gman->pev->controller[0] * 180.0f / 255.0f; }

// A scripted sentence turns the head to its listener while it lasts; then
// the head follows the player while the gman idles in its first sequence;
// in a scripted sequence it faces straight ahead.
TEST_F(AmbientTest, TheGmanLooksAtItsListenerThenAtThePlayer) {
  const Vector at(0, 0, 0);
  StartLevel({Keys("monster_gman", at, {{"targetname", "gman"}}),
              Keys("info_target", Vector(200, 200, 0), {{"targetname", "friend"}}),
              Keys("scripted_sentence", at,
                   {{"targetname", "talk"}, {"entity", "gman"}, {"sentence", "!GM_HELLO"}, {"duration", "2"},
                    {"listener", "friend"}, {"radius", "512"}}),
              Keys("scripted_sequence", at,
                   {{"targetname", "wave"}, {"m_iszEntity", "gman"}, {"m_iszPlay", "wave"}, {"m_fMoveTo", "0"}})},
             Vector(300, -300, 37));
  CBaseMonster *gman = All("monster_gman").at(0);
  Frames(20);
  EXPECT_NEAR(HeadYaw(gman), -45, 1) << "idle: towards the player";

  FireTargets("talk", nullptr, nullptr, USE_TOGGLE, 0);
  Frames(5);
  EXPECT_NEAR(HeadYaw(gman), 45, 1) << "talking: towards the listener";
  Frames(20);
  EXPECT_NEAR(HeadYaw(gman), -45, 1) << "the sentence is over";

  FireTargets("wave", nullptr, nullptr, USE_TOGGLE, 0);
  bool waved = false;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    if (gman->pev->sequence != 2) continue;
    waved = true;
    EXPECT_NEAR(HeadYaw(gman), 0, 1) << "straight ahead in a script";
  }
  EXPECT_TRUE(waved);
}

struct GmanHit {
  float damage;
  int conditions;
};

// No hit hurts it: health stays at half its maximum, and the hit's size
// still shows in its conditions; bullets ricochet off it.
TEST_F(AmbientTest, TheGmanCannotBeHurt) {
  StartLevel({Keys("monster_gman", Vector(0, 0, 0))}, Vector(300, 0, 37));
  CBaseMonster *gman = All("monster_gman").at(0);
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  const GmanHit kHits[] = {{0, 0}, {5, COND_LIGHT_DAMAGE}, {20, COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE},
                           {5000, COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE}};
  for (const GmanHit &hit : kHits) {
    gman->ClearConditions(COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE);
    EXPECT_EQ(gman->TakeDamage(player->pev, player->pev, hit.damage, DMG_BULLET), 1);
    EXPECT_EQ(gman->pev->health, 50) << hit.damage;
    EXPECT_EQ(gman->m_afConditions & (COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE), hit.conditions) << hit.damage;
    EXPECT_TRUE(gman->IsAlive());
  }

  messages.clear();
  ClearMultiDamage();
  UTIL_MakeVectors(Vector(0, 180, 0));
  player->FireBullets(1, Vector(200, 0, 40), Vector(-1, 0, 0), Vector(0, 0, 0), 1024, BULLET_PLAYER_9MM, 0, 0,
                      player->pev);
  EXPECT_EQ(messages.decodedNamed("ricochet").size(), 1u);
  EXPECT_EQ(gman->pev->health, 50);
  EXPECT_TRUE(messages.decodedNamed("blood").empty());
}

// A bloater waits unseen until the player has looked at it; it never makes a
// sound when hurt and keeps 40 health whatever the skill.
TEST_F(AmbientTest, ABloaterWaitsUntilThePlayerHasSeenIt) {
  console.set("skill", "3");
  StartLevel({Keys("monster_bloater", Vector(300, 0, 64), {{"angles", "0 180 0"}})}, Vector(0, 0, 37));
  CBaseMonster *bloater = All("monster_bloater").at(0);
  EXPECT_EQ(bloater->pev->health, 40);
  EXPECT_EQ(bloater->pev->movetype, MOVETYPE_FLY);

  FramesLooking(20, 180);
  EXPECT_TRUE(bloater->pev->spawnflags & MONSTER_SF_WAIT_UNTIL_SEEN);
  EXPECT_FALSE(bloater->m_hEnemy) << "the player looked away";
  EXPECT_EQ(bloater->pev->origin.z, 64) << "a flyer is not dropped to the floor";

  FramesLooking(20, 0);
  EXPECT_FALSE(bloater->pev->spawnflags & MONSTER_SF_WAIT_UNTIL_SEEN);
  EXPECT_TRUE(bloater->m_hEnemy);
  for (int i = 0; i < 30; ++i) {
    FramesLooking(1, 0);
    EXPECT_FALSE(bloater->HasConditions(COND_CAN_RANGE_ATTACK1 | COND_CAN_RANGE_ATTACK2));
  }

  messages.clear();
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  bloater->TakeDamage(player->pev, player->pev, 5, DMG_BULLET);
  EXPECT_EQ(bloater->pev->health, 35);
  EXPECT_TRUE(messages.sounds.empty());
}

// A flock of eight flies as one list behind its leader. The leader dead,
// the next in line leads with the old leader's last known enemy position
// and the whole flock is alarmed; a flyer removed from the level is never
// read again; a flock down to two falls apart into single flyers that each
// fly by the leader's rules.
TEST_F(AmbientTest, AFlockOfEightKeepsALeaderToTheEnd) {
  CBasePlayer *player = StartLevel(
      {Keys("monster_flyer_flock", Vector(0, 0, 256), {{"iFlockSize", "8"}, {"flFlockRadius", "128"}})},
      Vector(-900, -900, 37));
  EXPECT_TRUE(All("monster_flyer_flock").empty()) << "the spawner removes itself";
  auto flyers = All<CFlockingFlyer>("monster_flyer");
  ASSERT_EQ(flyers.size(), 8u);
  CFlockingFlyer *leader = flyers[0]->Leader();
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->SquadCount(), 8);
  for (CFlockingFlyer *flyer : flyers) EXPECT_EQ(flyer->Leader(), leader);

  Frames(150);
  for (CFlockingFlyer *flyer : flyers) {
    EXPECT_GT(flyer->pev->velocity.Length(), 5) << "on the wing";
    EXPECT_LT((flyer->pev->origin - leader->pev->origin).Length(), 700) << "keeps up with the leader";
  }

  leader->m_vecEnemyLKP = Vector(1, 2, 3);
  CFlockingFlyer *heir = leader->Next();
  leader->Killed(player->pev, 0);
  EXPECT_EQ(heir->Leader(), heir);
  EXPECT_EQ(heir->m_vecEnemyLKP, Vector(1, 2, 3));
  EXPECT_EQ(heir->SquadCount(), 7);
  for (CFlockingFlyer *flyer : flyers) {
    EXPECT_EQ(flyer->m_flAlertTime, gpGlobals->time + 15) << "the whole flock is alarmed";
    if (flyer != leader) {
      EXPECT_EQ(flyer->Leader(), heir);
    }
  }
  EXPECT_EQ(leader->Leader(), nullptr);
  EXPECT_EQ(leader->pev->movetype, MOVETYPE_TOSS);
  Frames(20);
  EXPECT_TRUE(heir->m_pfnThink == static_cast<BASEPTR>(&CFlockingFlyer::FlockLeaderThink));

  // The last of the list taken away by the map, its slot used again.
  CFlockingFlyer *last = heir;
  while (last->Next()) last = last->Next();
  host.freeEntity(last->edict());
  edict_t *reused = host.createEntity();
  reused->v.classname = host.allocString("info_target");
  Frames(20);
  EXPECT_EQ(heir->SquadCount(), 6);

  std::vector<CFlockingFlyer *> left;
  for (CFlockingFlyer *f = heir; f; f = f->Next()) left.push_back(f);
  for (size_t i = left.size() - 1; i >= 2; --i) left[i]->Killed(player->pev, 0);
  EXPECT_EQ(heir->SquadCount(), 2);
  left[1]->Killed(player->pev, 0);
  EXPECT_EQ(heir->Leader(), nullptr) << "a flock of one is none";
  Frames(2);
  EXPECT_TRUE(heir->m_pfnThink == static_cast<BASEPTR>(&CFlockingFlyer::FlockLeaderThink));
  Frames(30);
  EXPECT_GT(heir->pev->velocity.Length(), 50) << "flies on alone";
}

// A flyer's wings beat fastest while it speeds up and slow down step by
// step as it settles at its cruising speed, to the slowest beat.
TEST_F(AmbientTest, AFlyersWingBeatSlowsGraduallyAtCruisingSpeed) {
  StartLevel({Keys("monster_flyer_flock", Vector(0, 0, 256), {{"iFlockSize", "1"}})}, Vector(-900, -900, 37));
  CFlockingFlyer *flyer = All<CFlockingFlyer>("monster_flyer").at(0);
  std::vector<float> rates;
  for (int frame = 0; frame < 60; ++frame) {
    Frames(1);
    if (flyer->m_pfnThink != static_cast<BASEPTR>(&CFlockingFlyer::FlockLeaderThink)) continue;
    if (rates.empty() || flyer->pev->framerate != rates.back()) rates.push_back(flyer->pev->framerate);
  }
  // It takes off from a standstill: the beat rises at once to the fastest.
  const size_t fastest = std::max_element(rates.begin(), rates.end()) - rates.begin();
  ASSERT_LT(fastest + 1, rates.size());
  EXPECT_FLOAT_EQ(rates[fastest], 1.9f) << "speeding up";
  EXPECT_FLOAT_EQ(rates.back(), 0.25f) << "cruising";
  int between = 0;
  for (size_t i = fastest + 1; i < rates.size(); ++i) {
    EXPECT_LT(rates[i], rates[i - 1]) << "never faster again";
    EXPECT_GE(rates[i], rates[i - 1] * 0.6f) << "no sudden drop, from " << rates[i - 1];
    between += rates[i] > 0.25f && rates[i] < 1.9f;
  }
  EXPECT_GE(between, 8) << "the beat eases down";
}

// A lone flyer holds its heading while the air ahead is clear, and turns
// away from the walls as it meets them, so it stays inside the room.
TEST_F(AmbientTest, AFlyerFliesStraightInTheOpenAndTurnsAtWalls) {
  StartLevel({Keys("monster_flyer_flock", Vector(0, 0, 256), {{"iFlockSize", "1"}})}, Vector(-900, -900, 37));
  CFlockingFlyer *flyer = All<CFlockingFlyer>("monster_flyer").at(0);
  Frames(2);
  const float heading = flyer->pev->angles.y;
  for (int frame = 0; frame < 30; ++frame) {
    Frames(1);
    ASSERT_FLOAT_EQ(flyer->pev->angles.y, heading) << "nothing ahead, yet it turns at frame " << frame;
  }
  EXPECT_GT((flyer->pev->origin - Vector(0, 0, 256)).Length2D(), 200) << "it flew on";
  float turned = 0;
  for (int frame = 0; frame < 300; ++frame) {
    Frames(1);
    turned = std::max(turned, std::abs(flyer->pev->angles.y - heading));
    for (int axis = 0; axis < 2; ++axis)
      ASSERT_LT(std::abs(flyer->pev->origin[axis]), creature_level::kHalf) << "left the room at frame " << frame;
  }
  EXPECT_GT(turned, 45) << "it turned from a wall";
}

// A spawner of no flyers makes none and still goes.
TEST_F(AmbientTest, AnEmptyFlockSpawnsNothing) {
  StartLevel({Keys("monster_flyer_flock", Vector(0, 0, 256), {{"iFlockSize", "0"}})}, Vector(-900, -900, 37));
  EXPECT_TRUE(All("monster_flyer_flock").empty());
  EXPECT_TRUE(All("monster_flyer").empty());
}

}  // namespace
