// The troop transport on a path of three points (a slow one, a stop, a fast
// one) over a level with two soldiers: it passes the slow points while its
// soldiers live, stops and drops a new soldier into the place of a dead or
// vanished one, takes hits on its engines and is shot down.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "effects.h"
#include "monsters_fixture.h"
#include "osprey.h"
#include "weapons.h"

namespace {

const Vector kStart(-600, -300, 400);

class OspreyTest : public MonsterLevel {
 protected:
  static MapKeys Point(const char *name, const Vector &at, int speed, const char *next) {
    return {{"classname", "path_corner"}, {"targetname", name}, {"origin", Text(at)},
            {"speed", std::to_string(speed)}, {"target", next}};
  }
  static MapKeys Grunt(const Vector &at) { return {{"classname", "monster_human_grunt"}, {"origin", Text(at)}}; }

  // The aircraft, its path and two soldiers; after its census.
  COsprey *StartOsprey(bool soldiers = true) {
    std::vector<MapKeys> map = {{{"classname", "monster_osprey"}, {"origin", Text(kStart)}, {"target", "p1"}},
                                Point("p1", Vector(-300, -300, 400), 200, "p2"),
                                Point("p2", Vector(0, -300, 400), 0, "p3"),
                                Point("p3", Vector(300, -300, 400), 400, "p1")};
    if (soldiers) {
      map.push_back(Grunt(Vector(-600, 600, 0)));
      map.push_back(Grunt(Vector(600, 600, 0)));
    }
    player_ = StartLevel(map, Vector(0, -800, 37));
    player_->pev->flags |= FL_NOTARGET;
    Frames(11);
    const auto aircraft = All<COsprey>("monster_osprey");
    return aircraft.empty() ? nullptr : aircraft[0];
  }

  std::string GoalName(COsprey *osprey) {
    CBaseEntity *goal = osprey->m_hGoalEnt;
    return goal ? STRING(goal->pev->targetname) : "";
  }

  // A traced hit from the player.
  void Hit(COsprey *osprey, float damage, int hitGroup) {
    ClearMultiDamage();
    TraceResult tr{};
    tr.hit = osprey->edict();
    tr.end_position = osprey->pev->origin;
    tr.hit_group = hitGroup;
    osprey->TraceAttack(player_->pev, damage, Vector(0, 1, 0), &tr, DMG_BULLET);
    ApplyMultiDamage(player_->pev, player_->pev);
  }

  CBasePlayer *player_ = nullptr;
};

// While every soldier lives the slow point and the stop are passed; the
// rotor's pitch follows the closing speed, is never the plain 100 and keeps
// within 50 and 250.
TEST_F(OspreyTest, WithEverySoldierAliveItPassesTheSlowPoints) {
  COsprey *osprey = StartOsprey();
  ASSERT_NE(osprey, nullptr);
  EXPECT_EQ(osprey->m_iUnits, 2);
  std::vector<std::string> goals;
  for (int frame = 0; frame < 80; ++frame) {
    Frames(1);
    if (goals.empty() || goals.back() != GoalName(osprey)) goals.push_back(GoalName(osprey));
  }
  EXPECT_EQ(goals, (std::vector<std::string>{"p1", "p3"}));
  EXPECT_TRUE(All("monster_human_grunt").size() == 2u) << "nobody dropped";

  const Vector toward = (player_->pev->origin - osprey->pev->origin).Normalize();
  player_->pev->velocity = toward * -30000;
  host.runFrame(0.1f);
  player_->pev->velocity = toward * 30000;
  host.runFrame(0.1f);
  std::vector<int> pitches;
  for (const auto &sound : messages.sounds)
    if (sound.sample == "apache/ap_rotor4.wav") pitches.push_back(sound.pitch);
  ASSERT_GE(pitches.size(), 4u);
  EXPECT_EQ(pitches[0], 110) << "the rotor starts";
  EXPECT_EQ(pitches[1], 101) << "at rest: 100 is sent as 101";
  EXPECT_EQ(pitches[pitches.size() - 2], 250);
  EXPECT_EQ(pitches.back(), 50);
  for (int pitch : pitches) {
    EXPECT_NE(pitch, 100);
    EXPECT_GE(pitch, 50);
    EXPECT_LE(pitch, 250);
  }
}

struct LossCase {
  const char *what;
  bool removed;  // gone from the level rather than dead
};

const LossCase kLosses[] = {{"killed", false}, {"removed", true}};

class OspreyLossTest : public OspreyTest, public ::testing::WithParamInterface<LossCase> {};

// A soldier lost after the census stops the aircraft at the next stop, where
// one new soldier slides down a rope into his place and is sent where he was
// last seen; the aircraft hovers still until he is down, then flies on.
TEST_P(OspreyLossTest, ALostSoldierIsReplacedAtTheNextStop) {
  COsprey *osprey = StartOsprey();
  ASSERT_NE(osprey, nullptr);
  auto grunts = All("monster_human_grunt");
  ASSERT_EQ(grunts.size(), 2u);
  const Vector lastSeen = grunts[0]->pev->origin;
  edict_t *lost = grunts[0]->edict();
  if (GetParam().removed) {
    host.freeEntity(lost);
  } else {
    grunts[0]->TakeDamage(player_->pev, player_->pev, grunts[0]->pev->health + 5, DMG_BULLET);
  }

  for (int frame = 0; frame < 80 && GoalName(osprey) != "p2"; ++frame) Frames(1);
  ASSERT_EQ(GoalName(osprey), "p2") << "the stop is not passed";
  CBaseMonster *fresh = nullptr;
  for (int frame = 0; frame < 60 && !fresh; ++frame) {
    Frames(1);
    for (CBeam *rope : All<CBeam>("beam"))
      fresh = CBaseEntity::Instance(INDEXENT(rope->GetEndEntity()))->MyMonsterPointer();
  }
  ASSERT_NE(fresh, nullptr) << "no soldier dropped";
  EXPECT_EQ(All<CBeam>("beam").size(), 1u) << "one soldier, four ropes";
  EXPECT_EQ(All("monster_human_grunt").size(), GetParam().removed ? 2u : 3u);
  EXPECT_EQ(static_cast<CBaseEntity *>(osprey->m_hGrunt[0]), fresh);
  EXPECT_EQ(static_cast<CBaseEntity *>(osprey->m_hGrunt[1]), grunts[1]);
  EXPECT_TRUE(FClassnameIs(fresh->pev, "monster_human_grunt"));
  EXPECT_EQ(fresh->m_vecLastPosition, lastSeen);
  EXPECT_EQ(fresh->pev->movetype, MOVETYPE_FLY);
  EXPECT_LT(fresh->pev->velocity.z, 0);
  if (!GetParam().removed) { EXPECT_NE(lost->v.rendermode, 0) << "the dead one fades"; }

  const Vector hovering = osprey->pev->origin;
  int still = 0;
  for (; still < 100 && !(fresh->pev->flags & FL_ONGROUND); ++still) {
    Frames(1);
    EXPECT_EQ(osprey->pev->origin, hovering);
  }
  EXPECT_GT(still, 5) << "a slide of some seconds";
  ASSERT_TRUE(fresh->pev->flags & FL_ONGROUND) << "the soldier landed";
  EXPECT_NEAR(fresh->pev->origin.z, 0, 1);
  Frames(2);
  EXPECT_NE(osprey->pev->origin, hovering) << "flies on";
  Frames(15);
  EXPECT_NEAR(osprey->pev->origin.x, 300, 1) << "at the next point";
  EXPECT_EQ(GoalName(osprey), "p3");
}

INSTANTIATE_TEST_SUITE_P(Losses, OspreyLossTest, ::testing::ValuesIn(kLosses));

// With one free entity left at the stop the new soldier takes it and comes
// down without his rope: the rope that could not be made is not used.
TEST_F(OspreyTest, WithOneEntityLeftTheSoldierComesDownWithoutARope) {
  COsprey *osprey = StartOsprey();
  ASSERT_NE(osprey, nullptr);
  auto grunts = All("monster_human_grunt");
  ASSERT_EQ(grunts.size(), 2u);
  grunts[0]->TakeDamage(player_->pev, player_->pev, grunts[0]->pev->health + 5, DMG_BULLET);
  for (int frame = 0; frame < 80 && GoalName(osprey) != "p2"; ++frame) Frames(1);
  ASSERT_EQ(GoalName(osprey), "p2");
  std::vector<edict_t *> taken;
  for (edict_t *e; (e = host.createEntity()) != nullptr;) taken.push_back(e);
  host.freeEntity(taken.back());
  taken.pop_back();
  for (int frame = 0; frame < 60 && All("monster_human_grunt").size() < 3; ++frame) Frames(1);
  EXPECT_EQ(All("monster_human_grunt").size(), 3u) << "the soldier came down";
  EXPECT_TRUE(All<CBeam>("beam").empty());
  Frames(5);
  for (edict_t *e : taken) host.freeEntity(e);
}

struct EngineHitCase {
  const char *what;
  int hitGroup;
  float damage;
  float leftReserve;   // before the hit
  float health;        // after
  float leftAfter;
  int leftPuffs;
  bool sparks;
};

const EngineHitCase kEngineHits[] = {
    {"the body for 50", 0, 50, 200, 400, 200, 0, true},
    {"the body for 51", 0, 51, 200, 349, 200, 0, false},
    {"the cockpit", 1, 10, 200, 390, 200, 0, false},
    {"the left engine", 2, 40, 200, 360, 160, 11, false},
    {"a spent left engine", 2, 40, -1, 400, -1, 0, false},
};

class OspreyEngineTest : public OspreyTest, public ::testing::WithParamInterface<EngineHitCase> {};

TEST_P(OspreyEngineTest, EnginesTakeHitsUntilSpent) {
  const EngineHitCase &c = GetParam();
  COsprey *osprey = StartOsprey();
  ASSERT_NE(osprey, nullptr);
  osprey->m_flLeftHealth = c.leftReserve;
  messages.clear();
  Hit(osprey, c.damage, c.hitGroup);
  EXPECT_EQ(osprey->pev->health, c.health);
  EXPECT_EQ(osprey->m_flLeftHealth, c.leftAfter);
  EXPECT_EQ(osprey->m_flRightHealth, 200);
  EXPECT_EQ(osprey->m_iDoLeftSmokePuff, c.leftPuffs);
  EXPECT_EQ(messages.decodedNamed("sparks").empty(), !c.sparks);
}

INSTANTIATE_TEST_SUITE_P(EngineHits, OspreyEngineTest, ::testing::ValuesIn(kEngineHits));

// Shot down, it tumbles and burns, shedding its tail; the floor ends the fall
// at once: a blast that hurts what stands near, a shower of the body, gone.
TEST_F(OspreyTest, ShotDownItFallsBurnsAndExplodes) {
  COsprey *osprey = StartOsprey();
  ASSERT_NE(osprey, nullptr);
  Frames(10);
  osprey->TakeDamage(player_->pev, player_->pev, 1000, DMG_BULLET);
  EXPECT_EQ(osprey->pev->movetype, MOVETYPE_TOSS);
  EXPECT_EQ(osprey->pev->takedamage, DAMAGE_NO);
  messages.clear();
  UTIL_SetOrigin(player_->pev, Vector(osprey->pev->origin.x + 300, osprey->pev->origin.y, 37));
  const float health = player_->pev->health;
  int frames = 0;
  for (; frames < 60 && !All("monster_osprey").empty(); ++frames) Frames(1);
  EXPECT_TRUE(All("monster_osprey").empty()) << "exploded";
  EXPECT_LT(frames, 40) << "the floor ended the fall before its four seconds";

  const auto pieces = messages.decodedNamed("break model");
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces.front().integer("count"), 8) << "the tail while falling";
  EXPECT_EQ(pieces.back().integer("count"), 128) << "the body at the end";
  EXPECT_EQ(messages.decodedNamed("beam cylinder").size(), 1u);
  EXPECT_TRUE(std::any_of(messages.sounds.begin(), messages.sounds.end(),
                          [](const auto &s) { return s.sample == "weapons/mortarhit.wav"; }));
  EXPECT_LT(player_->pev->health, health) << "caught in the blast";
}

// No soldier to keep up: the aircraft leaves the level.
TEST_F(OspreyTest, WithoutSoldiersItLeaves) {
  EXPECT_EQ(StartOsprey(false), nullptr);
  EXPECT_EQ(AlertCount("osprey error: no grunts to resupply\n"), 1);
}

// A soldier count from a damaged save keeps to the aircraft's table: the
// slots past its soldiers are empty places to fill. A leg without end from
// such a save is over at once.
TEST_F(OspreyTest, ASavedSoldierCountStaysInTheTable) {
  NameHandlers({{"_ZN7COsprey12FindAllThinkEv", HandlerAddress(&COsprey::FindAllThink)},
                {"_ZN7COsprey8FlyThinkEv", HandlerAddress(&COsprey::FlyThink)},
                {"_ZN7COsprey11DeployThinkEv", HandlerAddress(&COsprey::DeployThink)},
                {"_ZN7COsprey10HoverThinkEv", HandlerAddress(&COsprey::HoverThink)},
                {"_ZN7COsprey10CommandUseEP11CBaseEntityS1_8USE_TYPEf", HandlerAddress(&COsprey::CommandUse)}});
  COsprey *osprey = StartOsprey();
  ASSERT_NE(osprey, nullptr);
  osprey->m_iUnits = 1000;
  osprey->m_dTime = std::numeric_limits<float>::infinity();
  SaveAndRestore();
  if (HasFatalFailure()) return;
  osprey = All<COsprey>("monster_osprey").at(0);
  EXPECT_EQ(osprey->m_iUnits, COsprey::kMaxUnits);
  EXPECT_EQ(osprey->m_dTime, 0) << "a leg without end is over";
  EXPECT_TRUE(osprey->HasDead());
  for (int frame = 0; frame < 60 && GoalName(osprey) != "p2"; ++frame) Frames(1);
  EXPECT_EQ(GoalName(osprey), "p2") << "stops to fill the empty places";
}

}  // namespace
