// Turrets and sentry guns in a level: they deploy on sight or on a use, spin
// up, fire and retract when the search runs out; nearly destroyed they go
// berserk; armour makes them ricochet; the sentry wakes when bumped.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "monsters_fixture.h"
#include "effects.h"
#include "turret.h"

namespace {

// Handlers belong to different classes, and C++ does not implicitly turn a pointer to a derived
// member into one to a base member. The cast brings each handler to the type of m_pfnThink, so the
// two can be compared.
template <class F>
BASEPTR Think(F f) {
  return static_cast<BASEPTR>(f);
}

// The tests read a turret's state from its think pointer: each phase (Deploy, SearchThink,
// ActiveThink, Retire, AutoSearchThink) has its own handler, so a changed pointer marks a change
// of phase.
class TurretTest : public MonsterLevel {
 protected:
  // The handlers a turret's save names, by their exported names.
  void SetUp() override {
    MonsterLevel::SetUp();
    // The strings are mangled names, which encode the class, the method and its parameter types.
    // Renaming a handler or changing its parameters changes its string, which must then be updated
    // here.
    NameHandlers({
        {"_ZN11CBaseTurret9TurretUseEP11CBaseEntityS1_8USE_TYPEf", HandlerAddress(&CBaseTurret::TurretUse)},
        {"_ZN11CBaseTurret11SearchThinkEv", HandlerAddress(&CBaseTurret::SearchThink)},
    });
  }

  // Returns the first turret of that classname. at() throws if there is none, so a turret that
  // failed to spawn ends the test instead of giving a bad pointer.
  CBaseTurret *Turret(const char *classname) { return All<CBaseTurret>(classname).at(0); }
};

// Follows one turret through its whole cycle. Each wait starts from the state the wait before it
// reached, so the order of the steps matters, and a phase that never comes ends the test at that
// step.
TEST_F(TurretTest, AnAutomaticTurretDeploysOnSightFiresAndRetractsWhenTheSearchRunsOut) {
  CBasePlayer *player = StartLevel({{{"classname", "monster_turret"},
                                     {"origin", "-900 0 16"},
                                     {"spawnflags", "32"},
                                     {"maxsleep", "2"}}},
                                   Vector(-600, 0, 37));
  CBaseTurret *turret = Turret("monster_turret");
  EXPECT_EQ(turret->Classify(), CLASS_MACHINE) << "watching counts as on";
  EXPECT_EQ(turret->pev->maxs.z, 16);

  // The frame count is an upper limit, not a delay: the wait ends as soon as the condition holds,
  // and ASSERT stops the test if it never does.
  ASSERT_TRUE(FramesUntil(20, [&] { return turret->m_pfnThink == Think(&CBaseTurret::Deploy); }));
  EXPECT_EQ(Heard("turret/tu_alert.wav"), 1);
  // Leaving Deploy is the sign that the turret is fully out; only then is the taller box, 32
  // instead of 16, checked.
  ASSERT_TRUE(FramesUntil(30, [&] { return turret->m_pfnThink != Think(&CBaseTurret::Deploy); }));
  EXPECT_EQ(turret->pev->maxs.z, 32) << "deployed to its full height";
  EXPECT_EQ(turret->m_iOn, 1);

  // Lost health proves that shots landed, so the player has to stay vulnerable up to here.
  ASSERT_TRUE(FramesUntil(60, [&] { return player->pev->health < 100; })) << "spun up and fired";
  EXPECT_EQ(Heard("turret/tu_spinup.wav"), 1);
  EXPECT_GE(Heard("turret/tu_active2.wav"), 1);
  EXPECT_GE(Heard("turret/tu_fire1.wav"), 1);
  // Set only after the damage has been seen; from now on the turret may go on firing without
  // killing the player and upsetting the rest of the cycle.
  player->pev->flags |= FL_GODMODE;

  // Out of range: kept half a second, searched for two, then put away.
  UTIL_SetOrigin(player->pev, Vector(900, 0, 37));
  ASSERT_TRUE(FramesUntil(20, [&] { return turret->m_pfnThink == Think(&CBaseTurret::SearchThink); }));
  ASSERT_TRUE(FramesUntil(30, [&] { return turret->m_pfnThink == Think(&CBaseTurret::Retire); }));
  // Ending in AutoSearchThink, not in an idle think, shows that an automatic turret goes back to
  // watching after it has retracted.
  ASSERT_TRUE(FramesUntil(200, [&] { return turret->m_pfnThink == Think(&CBaseTurret::AutoSearchThink); }));
  EXPECT_EQ(Heard("turret/tu_spindown.wav"), 1);
  EXPECT_EQ(turret->m_iOn, 0);
  EXPECT_EQ(turret->m_iSpin, 0);
  EXPECT_EQ(turret->pev->maxs.z, 16) << "retracted";
  EXPECT_NEAR(turret->m_vecCurAngles.y, turret->m_flStartYaw, 0.01f);
}

struct StartCase {
  const char *what;
  const char *spawnflags;
  bool watching;         // deploys on sight by itself
  bool autoAfterUse;     // a use on the waiting turret leaves it in automatic mode
};

// 96 is 32 + 64: the automatic bit and a second one that holds the turret back until it is used.
// The rows are matched to the spawned turrets by index, so their order counts.
const StartCase kStarts[] = {
    {"automatic", "32", true, true},
    {"automatic but inactive: waits for a use, then is automatic", "96", false, true},
    {"plain: waits for a use", "0", false, false},
};

TEST_F(TurretTest, SpawnFlagsChooseBetweenWatchingAndWaitingForAUse) {
  std::vector<MapKeys> map;
  float x = -600;
  for (const StartCase &c : kStarts) {
    // The turrets stand at x = -600, -300 and 0, in the order of the table.
    map.push_back({{"classname", "monster_miniturret"}, {"origin", Text(Vector(x, 0, 16))},
                   {"spawnflags", c.spawnflags}});
    x += 300;
  }
  StartLevel(map, Vector(600, 600, 37));
  Player(1)->pev->flags |= FL_NOTARGET;  // nothing to deploy for
  // A few frames let the new turrets settle into the think they wait with, which the loop below
  // checks.
  Frames(4);
  const auto turrets = All<CBaseTurret>("monster_miniturret");
  // A fatal check, because the loop uses one index for both lists and would read past the end of
  // kStarts if there were more turrets than rows.
  ASSERT_EQ(turrets.size(), std::size(kStarts));
  for (size_t i = 0; i < turrets.size(); ++i) {
    const StartCase &c = kStarts[i];
    CBaseTurret *turret = turrets[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(turret->m_iAutoStart, c.watching);
    EXPECT_EQ(turret->Classify(), c.watching ? CLASS_MACHINE : CLASS_NONE);
    if (c.watching) {
      EXPECT_EQ(turret->m_pfnThink, Think(&CBaseTurret::AutoSearchThink));
      // A watching turret is done here; the use checks below are for those that wait.
      continue;
    }
    EXPECT_EQ(turret->m_pfnThink, Think(&CBaseEntity::SUB_DoNothing));
    // The off use comes first, while the turret is still waiting. After the toggle it deploys, and
    // there would be no idle state left to test.
    turret->Use(Player(1), Player(1), USE_OFF, 0);
    EXPECT_EQ(turret->m_pfnThink, Think(&CBaseEntity::SUB_DoNothing)) << "off is what it is already";
    turret->Use(Player(1), Player(1), USE_TOGGLE, 0);
    EXPECT_EQ(turret->m_pfnThink, Think(&CBaseTurret::Deploy));
    // With flags 96 m_iAutoStart goes from 0 before the use to 1 after it; with flags 0 it stays
    // 0.
    EXPECT_EQ(turret->m_iAutoStart, c.autoAfterUse);
  }
}

// The health at spawn and after a hit of 10 while off: the turret loses 10 / 10 = 1 and goes from
// 50 to 49, the sentry loses all 10 and goes from 60 to 50.
struct HurtWhileOff {
  const char *classname;
  float health, after10;
};

TEST_F(TurretTest, AnInactiveTurretTakesATenthButASentryTakesItAll) {
  const HurtWhileOff kCases[] = {{"monster_turret", 50, 49}, {"monster_sentry", 60, 50}};
  std::vector<MapKeys> map;
  for (const HurtWhileOff &c : kCases) map.push_back({{"classname", c.classname}, {"origin", "0 0 64"}});
  // Moves the second entity away from the first. The index [1][1] means the second key of the
  // second entity, so origin must stay the second key in the list above.
  map[1][1].second = "300 0 64";
  StartLevel(map, Vector(600, 600, 37));
  Frames(4);
  for (const HurtWhileOff &c : kCases) {
    SCOPED_TRACE(c.classname);
    CBaseTurret *turret = Turret(c.classname);
    EXPECT_EQ(turret->pev->health, c.health);
    EXPECT_EQ(turret->TakeDamage(Player(1)->pev, Player(1)->pev, 10, DMG_BULLET), 1);
    EXPECT_FLOAT_EQ(turret->pev->health, c.after10);
  }
}

TEST_F(TurretTest, NearlyDestroyedItGoesBerserkShreddingItselfAndDiesInSmoke) {
  CBasePlayer *player = StartLevel(
      {{{"classname", "monster_miniturret"}, {"origin", "0 0 16"}, {"spawnflags", "32"}}}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CBaseTurret *turret = Turret("monster_miniturret");
  // Waits until the turret is on and engaged. An inactive one may take only a tenth of a hit, and
  // the damage below would then leave it far from destroyed.
  ASSERT_TRUE(FramesUntil(40, [&] { return turret->m_pfnThink == Think(&CBaseTurret::ActiveThink); }));

  // Dealing all but 10 points leaves the turret alive with 10, low enough to go berserk.
  turret->TakeDamage(player->pev, player->pev, turret->pev->health - 10, DMG_BULLET);
  EXPECT_EQ(turret->m_fBeserk, 1);
  EXPECT_EQ(turret->m_pfnThink, Think(&CBaseTurret::SearchThink));
  // Berserk, it fires whether it aims at its enemy or not, and hurts itself
  // on its random turns until nothing is left.
  const size_t shotsBefore = static_cast<size_t>(Heard("weapons/hks1.wav") + Heard("weapons/hks2.wav") +
                                                 Heard("weapons/hks3.wav"));
  // The limit is generous because the turret wears itself down on random turns, so the number of
  // frames until its death varies.
  ASSERT_TRUE(FramesUntil(400, [&] { return turret->pev->deadflag == DEAD_DEAD; }));
  // The three samples are added up, so it does not matter which of them a shot plays.
  EXPECT_GT(static_cast<size_t>(Heard("weapons/hks1.wav") + Heard("weapons/hks2.wav") + Heard("weapons/hks3.wav")),
            shotsBefore + 10);
  EXPECT_EQ(turret->pev->takedamage, DAMAGE_NO);
  EXPECT_FALSE(turret->pev->flags & FL_MONSTER);
  // A sum of 1 means exactly one of the three death sounds was played, whichever it was.
  EXPECT_EQ(Heard("turret/tu_die.wav") + Heard("turret/tu_die2.wav") + Heard("turret/tu_die3.wav"), 1);

  const auto smoke = messages.decodedNamed("smoke");
  // Fatal if empty, since front() on an empty list is undefined.
  ASSERT_FALSE(smoke.empty());
  EXPECT_EQ(smoke.front().integer("scale"), 25);
  ASSERT_TRUE(FramesUntil(100, [&] { return turret->m_pfnThink == nullptr; })) << "stops thinking at last";
  // The wreck goes on thinking until more than five seconds after dmgtime. A later hit that renews
  // dmgtime therefore prolongs this phase.
  EXPECT_GT(gpGlobals->time, turret->pev->dmgtime + 5);
  EXPECT_EQ(turret->TakeDamage(player->pev, player->pev, 10, DMG_BULLET), 0) << "a wreck takes no damage";
}

struct TurnCase {
  float cur, goal;
  float after;  // one step at turn rate 100
};

// Calls MoveTurret directly, one step per call, so yaw and rate can be followed without the
// turret's own thinks choosing a goal.
TEST_F(TurretTest, TheGunTurnsTheShortWayAndRampsItsRate) {
  StartLevel({{{"classname", "monster_turret"}, {"origin", "0 0 16"}}}, Vector(600, 600, 37));
  CBaseTurret *turret = Turret("monster_turret");
  Frames(4);
  // Near the goal the rate falls from 90 to 80 before the step.
  const TurnCase kTurns[] = {{10, 350, 2}, {350, 10, 358}, {100, 200, 110}, {200, 100, 190}};
  turret->m_iBaseTurnRate = 10;
  // From 10 to 350 the short way is 20 degrees down through zero: the rate drops to 80, a step of
  // 0.1 s turns 8 degrees, and 10 - 8 = 2. From 100 to 200 the goal is 100 degrees off: the rate
  // rises to 100, the step is 10 degrees, and the yaw becomes 110.
  for (const TurnCase &c : kTurns) {
    SCOPED_TRACE(c.goal);
    // Yaw, goal and rate are all set anew, because MoveTurret changes the yaw and the rate and the
    // next case must not start from what the last one left.
    turret->m_vecCurAngles = Vector(0, c.cur, 0);
    turret->m_vecGoalAngles = Vector(0, c.goal, 0);
    turret->m_fTurnRate = 90;  // ramps by the base rate before the step
    EXPECT_EQ(turret->MoveTurret(), 1);
    // Adding 360 and taking the remainder brings the yaw into 0 to 360, so -2 and 358 count as the
    // same direction.
    EXPECT_NEAR(std::fmod(turret->m_vecCurAngles.y + 360, 360.0f), c.after, 0.01f);
  }

  // Far from the goal the rate climbs by the base rate to ten times it;
  // within 30 degrees it falls back.
  turret->m_iBaseTurnRate = 30;
  turret->m_fTurnRate = 30;
  turret->m_vecCurAngles = Vector(0, 0, 0);
  turret->m_vecGoalAngles = Vector(0, 180, 0);
  std::vector<float> rates;
  // Records the rate after each step that moved. MoveTurret returns 0 once nothing is left to
  // turn, which ends the loop; the limit of 200 stops a gun that never arrives.
  for (int i = 0; i < 200 && turret->MoveTurret(); ++i) rates.push_back(turret->m_fTurnRate);
  ASSERT_GE(rates.size(), 10u);
  // The first step already ramps from 30 to 60, so the list runs 60, 90 and so on up to 60 + 30 *
  // 8 = 300, which is ten times the base rate.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rates[i], 60 + 30 * i);
  EXPECT_EQ(*std::max_element(rates.begin(), rates.end()), 300);
  const auto top = std::find(rates.begin(), rates.end(), 300.0f);
  // The search starts at the first 300, because the rates of the climb are below 300 as well. The
  // first lower one after it must be a single base rate down, 300 - 30 = 270.
  const auto slower = std::find_if(top, rates.end(), [](float r) { return r < 300; });
  ASSERT_NE(slower, rates.end());
  EXPECT_EQ(*slower, 270) << "slows down near the goal";
  EXPECT_EQ(turret->m_vecCurAngles.y, 180);
  EXPECT_EQ(turret->m_fTurnRate, 30) << "back to the base rate on the goal";
}

// A waiting turret's gun rests, as the clients draw it, where the gun comes
// back to when it turns home from aiming away.
TEST_F(TurretTest, AWaitingGunRestsWhereItTurnsHomeTo) {
  // One turret has a yaw of its own and the other has none, so home is tested away from zero and
  // at the default.
  StartLevel({{{"classname", "monster_turret"}, {"origin", "0 0 16"}, {"angles", "0 90 0"}},
              {{"classname", "monster_miniturret"}, {"origin", "300 0 16"}}},
             Vector(600, 600, 37));
  Player(1)->pev->flags |= FL_NOTARGET;
  Frames(4);
  // Turns the gun until MoveTurret reports no more movement, then returns a copy of the first two
  // controller bytes, the values the clients pose the model by.
  auto turnTo = [](CBaseTurret *turret, const Vector &goal) {
    turret->m_vecGoalAngles = goal;
    for (int i = 0; i < 200 && turret->MoveTurret(); ++i) {
    }
    return std::vector<int>(turret->pev->controller, turret->pev->controller + 2);
  };
  for (CBaseTurret *turret : {Turret("monster_turret"), Turret("monster_miniturret")}) {
    SCOPED_TRACE(STRING(turret->pev->classname));
    ASSERT_EQ(turret->m_pfnThink, Think(&CBaseEntity::SUB_DoNothing)) << "waiting for a use";
    // Copied before the gun is moved, since the turns below overwrite the controllers.
    const std::vector<int> resting(turret->pev->controller, turret->pev->controller + 2);
    // Aiming away first proves that the controllers do follow the gun. Without it the next check
    // would also pass if they never changed.
    EXPECT_NE(turnTo(turret, Vector(40, turret->m_flStartYaw + 60, 0)), resting) << "aimed away";
    EXPECT_EQ(turnTo(turret, Vector(0, turret->m_flStartYaw, 0)), resting);
  }
}

struct AimCase {
  int orientation;
  float pitch, yaw;
  float goalPitch, goalYaw;
};

TEST_F(TurretTest, AimIsHeldToWhatTheMountReaches) {
  StartLevel({{{"classname", "monster_turret"}, {"origin", "0 0 16"}}}, Vector(600, 600, 37));
  CBaseTurret *turret = Turret("monster_turret");
  // The first number picks the mount. Orientation 0 holds pitch between -15 and 90: 100 becomes
  // 90, and 340, which is -20, becomes -15. Orientation 1 holds it between -90 and 15: 30 becomes
  // 15, and 260, which is -100, becomes -90. Yaw is not limited, only brought into 0 to 360: 370
  // becomes 10 and -10 becomes 350.
  const AimCase kAims[] = {
      {0, 100, 370, 90, 10},  {0, 340, -10, -15, 350}, {0, 10, 45, 10, 45},
      {1, 30, 90, 15, 90},    {1, 260, 90, -90, 90},  {1, 315, 90, -45, 90},
  };
  for (const AimCase &c : kAims) {
    SCOPED_TRACE(testing::Message() << c.orientation << " " << c.pitch);
    turret->m_iOrientation = c.orientation;
    turret->AimAtSight(Vector(c.pitch, c.yaw, 0));
    EXPECT_FLOAT_EQ(turret->m_vecGoalAngles.x, c.goalPitch);
    EXPECT_FLOAT_EQ(turret->m_vecGoalAngles.y, c.goalYaw);
  }
}

TEST_F(TurretTest, ArmourRicochetsOncePerInstantAndTakesATenthOfAPoint) {
  StartLevel({{{"classname", "monster_turret"}, {"origin", "0 0 16"}}}, Vector(600, 600, 37));
  CBaseTurret *turret = Turret("monster_turret");
  Frames(4);
  turret->Use(Player(1), Player(1), USE_ON, 0);  // on: the full tenth of a point
  Frames(2);
  ASSERT_EQ(turret->m_iOn, 1);
  // Fires one bullet of 20 points at the given hit group. TraceAttack only collects the damage and
  // ApplyMultiDamage deals it; clearing first keeps leftovers of an earlier hit out of the sum.
  const auto hit = [&](int group) {
    TraceResult tr{};
    tr.hit = turret->edict();
    tr.hit_group = group;
    tr.end_position = turret->pev->origin;
    ClearMultiDamage();
    turret->TraceAttack(Player(1)->pev, 20, Vector(1, 0, 0), &tr, DMG_BULLET);
    ApplyMultiDamage(Player(1)->pev, Player(1)->pev);
  };
  const auto ricochets = [&] { return messages.decodedNamed("ricochet").size(); };
  const float health = turret->pev->health;
  hit(10);
  EXPECT_EQ(ricochets(), 1u);
  EXPECT_FLOAT_EQ(turret->pev->health, health - 0.1f);
  // No frame runs between these hits, so they share one instant with the first. Each further
  // armour hit then depends on a random draw, whose result is queued here beforehand.
  host.scriptedLongs.push_back(1);  // the 1-in-11 draw fails
  hit(10);
  EXPECT_EQ(ricochets(), 1u) << "one an instant";
  host.scriptedLongs.push_back(0);
  hit(10);
  EXPECT_EQ(ricochets(), 2u) << "unless the draw allows another";
  // Group 0 is not armour, so all 20 points count, on top of three armour hits of 0.1 each.
  hit(0);
  EXPECT_FLOAT_EQ(turret->pev->health, health - 0.3f - 20);

  turret->TakeDamage(Player(1)->pev, Player(1)->pev, 1000, DMG_BULLET);
  // The frames move the clock on, so the next hit falls in a new instant and needs no queued draw
  // to ricochet.
  Frames(3);
  hit(10);
  EXPECT_EQ(ricochets(), 3u) << "a wreck still ricochets";
  EXPECT_EQ(turret->pev->dmgtime, gpGlobals->time) << "which keeps it smoking longer";
}

TEST_F(TurretTest, ASavedSearchingTurretComesBackWithItsEyeGlow) {
  StartLevel({{{"classname", "monster_turret"}, {"origin", "0 0 16"}}}, Vector(600, 600, 37));
  CBaseTurret *turret = Turret("monster_turret");
  Frames(4);
  Player(1)->pev->flags |= FL_NOTARGET;  // it keeps searching
  turret->Use(Player(1), Player(1), USE_ON, 0);
  ASSERT_TRUE(FramesUntil(30, [&] { return turret->m_pfnThink == Think(&CBaseTurret::SearchThink); }));
  // Kept in a local, because the turret has to be looked up again after the restore and the old
  // pointer must not be read.
  const float startYaw = turret->m_flStartYaw;

  ASSERT_NO_FATAL_FAILURE(SaveAndRestore());

  turret = Turret("monster_turret");
  // The think is restored by its exported name, which is why SearchThink is registered in SetUp.
  EXPECT_EQ(turret->m_pfnThink, Think(&CBaseTurret::SearchThink));
  EXPECT_EQ(turret->m_iOn, 1);
  EXPECT_EQ(turret->m_flStartYaw, startYaw);
  CBaseEntity *glow = turret->m_pEyeGlow;
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->pev->aiment, turret->edict());
  Frames(20);  // pings light the eye
  EXPECT_GE(Heard("turret/tu_ping.wav"), 1);
  UTIL_Remove(turret);
  // UTIL_Remove only marks the entity; the frame after it carries the removal out.
  Frames(1);
  EXPECT_EQ(All<CBaseEntity>("env_sprite").size(), 0u) << "the glow goes with its turret";
}

// A player walking into a sentry from any side stops with his body against
// its 32-unit column.
TEST_F(TurretTest, ASentryStopsAWalkingPlayerAtEachOfItsSides) {
  CBasePlayer *player = StartLevel({{{"classname", "monster_sentry"}, {"origin", "0 0 64"}}}, Vector(-100, 0, 37));
  player->pev->flags |= FL_GODMODE;
  const struct {
    const char *side;
    Vector start;
    float yaw;  // toward the sentry
  } cases[] = {{"west", Vector(-100, 0, 37), 0},
               {"east", Vector(100, 0, 37), 180},
               {"south", Vector(0, -100, 37), 90},
               {"north", Vector(0, 100, 37), 270}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.side);
    UTIL_SetOrigin(player->pev, c.start);
    // Stops what is left of the last walk, which would otherwise push him sideways in the next
    // case.
    player->pev->velocity = Vector(0, 0, 0);
    usercmd_s walk{};
    walk.msec = 100;
    walk.forward_move = 320;
    walk.view_angles[1] = c.yaw;
    // Fifteen commands of 0.1 s at a requested speed of 320 ask for up to 480 units, far more than
    // the gap, so he has time to arrive and press against the sentry.
    for (int frame = 0; frame < 15; ++frame) {
      host.runFrame(0.1f);
      host.runCommand(1, walk);
    }
    const Vector at = player->pev->origin;
    // Half the sentry's width plus half the player's, 16 + 16 = 32 between the centres. The larger
    // coordinate is the one he walked along; the smaller shows any sideways slip.
    EXPECT_NEAR(std::max(std::fabs(at.x), std::fabs(at.y)), 16 + 16, 0.1f) << "against the sentry";
    EXPECT_NEAR(std::min(std::fabs(at.x), std::fabs(at.y)), 0, 0.1f) << "straight on";
  }
}

TEST_F(TurretTest, ASentryWakesWhenAPlayerWalksIntoIt) {
  CBasePlayer *player = StartLevel({{{"classname", "monster_sentry"}, {"origin", "0 0 64"}, {"angles", "0 90 0"}}}, Vector(-100, 0, 37));
  CBaseTurret *sentry = Turret("monster_sentry");
  Frames(4);
  // The sentry must be idle beforehand, or the Deploy seen later would not prove that the bump
  // woke it.
  ASSERT_EQ(sentry->m_pfnThink, Think(&CBaseEntity::SUB_DoNothing));
  usercmd_s walk{};
  walk.msec = 100;
  walk.forward_move = 320;
  // Stops in the very frame it wakes, so the checks below see the sentry before it has fought or
  // been hurt.
  for (int frame = 0; frame < 20 && sentry->m_pfnThink != Think(&CBaseTurret::Deploy); ++frame) {
    host.runFrame(0.1f);
    host.runCommand(1, walk);
  }
  EXPECT_EQ(sentry->m_pfnThink, Think(&CBaseTurret::Deploy));
  EXPECT_EQ(sentry->pev->health, 60) << "a bump hurts nothing";
  EXPECT_EQ(sentry->m_pfnUse, nullptr) << "once awake it cannot be switched off";
  EXPECT_EQ(sentry->m_flMaxWait, 1e6f);
  player->pev->flags |= FL_GODMODE;
  ASSERT_TRUE(FramesUntil(40, [&] { return sentry->m_pfnThink == Think(&CBaseTurret::ActiveThink); }));

  // A sentry takes damage in full, so 60 - 55 leaves 5, less than the 10 points at which the
  // miniturret above went berserk.
  sentry->TakeDamage(player->pev, player->pev, 55, DMG_BULLET);
  EXPECT_EQ(sentry->m_fBeserk, 0) << "a sentry never goes berserk";
  const float yaw = sentry->pev->angles.y;
  // More than the 5 points left, so this hit destroys it. The yaw is read beforehand because dying
  // may turn the wreck.
  sentry->TakeDamage(player->pev, player->pev, 10, DMG_BULLET);
  Frames(2);
  EXPECT_EQ(sentry->pev->deadflag, DEAD_DEAD);
  EXPECT_EQ(sentry->pev->solid, SOLID_NOT);
  const float turned = std::fmod(sentry->pev->angles.y - yaw + 360, 360.0f);
  // The wreck is turned by 0, 120 or 240 degrees, and the test accepts each of them since the
  // choice is not fixed here.
  EXPECT_TRUE(turned < 0.01f || std::fabs(turned - 120) < 0.01f || std::fabs(turned - 240) < 0.01f) << turned;
  const auto smoke = messages.decodedNamed("smoke");
  ASSERT_FALSE(smoke.empty());
  EXPECT_EQ(smoke.back().integer("scale"), 15);
}

}  // namespace
