// Security guards in a level: following the player and stopping through his
// use key, the sentences of a guard the player shoots (suspicious, then
// provoked), the pistol drawn and fired at a provoking player, its drop at
// death, the cached line of fire and the posed corpse.
#include <algorithm>
#include <string>
#include <vector>

#include "monsters_fixture.h"
#include "zazezu.h"

namespace {

class GuardTest : public MonsterLevel {
 protected:
  static MapKeys Guard(const Vector &at, const MapKeys &more = {}) {
    MapKeys keys = {{"classname", "monster_zazezu"}, {"origin", Text(at)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  }
  CZazezu *It() { return All<CZazezu>("monster_zazezu").at(0); }

  // One frame with the player's buttons and view.
  void Step(int buttons, const Vector &view = Vector(0, 0, 0)) {
    host.runFrame(0.1f);
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.buttons = static_cast<unsigned short>(buttons);
    cmd.view_angles[0] = view.x;
    cmd.view_angles[1] = view.y;
    host.runCommand(1, cmd);
  }
  void PressUse(const Vector &view = Vector(0, 0, 0)) {
    Step(IN_USE, view);
    Step(0, view);
  }
  // The sentence groups spoken since the last call, in order.
  std::vector<std::string> Said() {
    std::vector<std::string> groups;
    for (const auto &sound : messages.sounds)
      if (!sound.group.empty()) groups.push_back(sound.group);
    messages.sounds.clear();
    return groups;
  }
  static bool Has(const std::vector<std::string> &said, const std::string &group) {
    for (const std::string &g : said)
      if (g == group) return true;
    return false;
  }
};

// Used, he says so and follows: left behind, he walks up to within reach of
// the player and faces him, by turns; used again, he stays.
TEST_F(GuardTest, FollowsAndStaysThroughTheUseKey) {
  CBasePlayer *player = StartLevel({Guard(Vector(60, 0, 8))}, Vector(0, 0, 37));
  CZazezu *guard = It();
  Frames(5);
  Said();
  PressUse();
  EXPECT_TRUE(Has(Said(), "BA_OK"));
  ASSERT_EQ(static_cast<CBaseEntity *>(guard->m_hTargetEnt), player);

  UTIL_SetOrigin(player->pev, Vector(-500, 0, 37));
  std::vector<std::string> schedules;
  for (int frame = 0; frame < 100; ++frame) {
    Frames(1);
    const std::string name = guard->m_pSchedule ? guard->m_pSchedule->pName : "";
    if (schedules.empty() || schedules.back() != name) schedules.push_back(name);
  }
  EXPECT_LT((guard->pev->origin - player->pev->origin).Length2D(), 128 + 40) << "walked up to him";
  EXPECT_TRUE(std::find(schedules.begin(), schedules.end(), "Follow") != schedules.end());
  EXPECT_TRUE(std::find(schedules.begin(), schedules.end(), "FaceTarget") != schedules.end());

  UTIL_SetOrigin(player->pev, Vector(guard->pev->origin.x - 50, guard->pev->origin.y, 37));
  Said();
  PressUse();
  EXPECT_TRUE(Has(Said(), "BA_WAIT"));
  EXPECT_FALSE(guard->m_hTargetEnt);
}

struct GuardShotCase {
  const char *what;
  Vector playerAt;    // relative to the guard
  bool facing;        // the player looks at the guard
  const char *first;  // said after the first hit
  const char *second; // after the second
};

const GuardShotCase kGuardShots[] = {
    {"from behind his back", Vector(-200, 0, 0), false, "BA_SHOT", "BA_MAD"},
    {"face to face", Vector(-200, 0, 0), true, "BA_MAD", nullptr},
    {"from straight above", Vector(0, 0, 200), true, "BA_SHOT", "BA_MAD"},
};

class GuardShotTest : public GuardTest, public ::testing::WithParamInterface<GuardShotCase> {};

// The first unmeant hit makes him suspicious, the next provokes him; a hit
// from a player who faces him provokes him at once (never from above).
// Provoked, he stops following and takes the player for an enemy.
TEST_P(GuardShotTest, AShotPlayerIsSuspectedThenHated) {
  const GuardShotCase &c = GetParam();
  CBasePlayer *player = StartLevel({Guard(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CZazezu *guard = It();
  Frames(2);
  guard->m_hTargetEnt = player;  // following him
  UTIL_SetOrigin(player->pev, guard->pev->origin + c.playerAt);
  player->pev->v_angle = Vector(0, c.facing ? UTIL_VecToYaw(guard->pev->origin - player->pev->origin) : 180, 0);
  Said();
  guard->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_TRUE(Has(Said(), c.first)) << "first hit";
  if (c.second) {
    EXPECT_FALSE(guard->HasMemory(MEM_PROVOKED));
    EXPECT_TRUE(guard->m_hTargetEnt) << "still following";
    guard->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
    EXPECT_TRUE(Has(Said(), c.second)) << "second hit";
  }
  EXPECT_TRUE(guard->HasMemory(MEM_PROVOKED));
  EXPECT_FALSE(guard->m_hTargetEnt) << "no longer following";
  EXPECT_EQ(guard->IRelationship(player), R_HATE);
  EXPECT_FLOAT_EQ(guard->m_flPlayerDamage, c.second ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Shots, GuardShotTest, ::testing::ValuesIn(kGuardShots));

// Busy with a monster, he takes a player's hits for crossfire.
TEST_F(GuardTest, AHitInAFightIsCrossfire) {
  CBasePlayer *player = StartLevel({Guard(Vector(0, 0, 8)), {{"classname", "monster_headcrab"},
                                                              {"origin", Text(Vector(900, -900, 8))}}},
                                   Vector(-200, 0, 37));
  CZazezu *guard = It();
  guard->m_hEnemy = All("monster_headcrab").at(0);
  player->pev->v_angle = Vector(0, 0, 0);  // facing him
  Said();
  for (int i = 0; i < 3; ++i) guard->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  const auto said = Said();
  EXPECT_EQ(said, std::vector<std::string>(3, "BA_SHOT"));
  EXPECT_FALSE(guard->HasMemory(MEM_PROVOKED));
}

// Provoked, he draws his pistol and fires at the player, faster than he would
// at a monster; killed, he drops it and can no longer be used.
TEST_F(GuardTest, AProvokedGuardShootsAndDropsHisPistolAtDeath) {
  CBasePlayer *player = StartLevel({Guard(Vector(0, 0, 8))}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CZazezu *guard = It();
  Frames(2);
  guard->Remember(MEM_PROVOKED);
  bool fastShot = false;
  for (int frame = 0; frame < 80 && !fastShot; ++frame) {
    Frames(1);
    fastShot = guard->m_Activity == ACT_RANGE_ATTACK1 && guard->pev->framerate == 1.5f;
  }
  EXPECT_EQ(guard->pev->body, 1) << "drawn";
  EXPECT_TRUE(guard->m_fGunDrawn);
  EXPECT_TRUE(fastShot) << "fires at a player at 1.5 times the rate";
  Frames(5);
  int shots = 0;
  for (const auto &sound : messages.sounds) shots += sound.sample == "zazezu/ba_attack2.wav";
  EXPECT_GE(shots, 1);

  guard->TakeDamage(player->pev, player->pev, 1000, DMG_BULLET);
  EXPECT_EQ(guard->pev->body, 2) << "the gun is gone from his hand";
  EXPECT_NE(UTIL_FindEntityByClassname(nullptr, "weapon_9mmhandgun"), nullptr);
  EXPECT_EQ(guard->m_pfnUse, nullptr);
}

// Killed with the pistol holstered he still drops it.
TEST_F(GuardTest, AHolsteredPistolDropsToo) {
  CBasePlayer *player = StartLevel({Guard(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CZazezu *guard = It();
  ASSERT_EQ(guard->pev->body, 0);
  guard->TakeDamage(player->pev, player->pev, 1000, DMG_BULLET);
  EXPECT_EQ(guard->pev->body, 2);
  EXPECT_NE(UTIL_FindEntityByClassname(nullptr, "weapon_9mmhandgun"), nullptr);
}

// The line of fire is traced at most every 1.5 s; a target too far or off to
// the side is refused without one.
TEST_F(GuardTest, TheLineOfFireIsCheckedEveryOneAndAHalfSeconds) {
  CBasePlayer *player = StartLevel({Guard(Vector(0, 0, 8))}, Vector(400, 0, 37));
  CZazezu *guard = It();
  guard->m_hEnemy = player;
  guard->m_vecEnemyLKP = player->pev->origin;
  EXPECT_FALSE(guard->CheckRangeAttack1(1, 1025));
  EXPECT_FALSE(guard->CheckRangeAttack1(0.49f, 400));
  EXPECT_EQ(guard->m_checkAttackTime, 0) << "refused without a trace";
  EXPECT_TRUE(guard->CheckRangeAttack1(1, 400));
  host.worldBoxes.push_back({Vector(150, -64, 0), Vector(200, 64, 200)});
  EXPECT_TRUE(guard->CheckRangeAttack1(1, 400)) << "the cached answer";
  Frames(16);
  EXPECT_FALSE(guard->CheckRangeAttack1(1, 400)) << "the wall, seen by a new trace";
}

// A dead guard lies in his pose; a pose he has no sequence for is reported.
TEST_F(GuardTest, ADeadGuardLiesInItsPose) {
  StartLevel({{{"classname", "monster_zazezu_dead"}, {"pose", "2"}},
              {{"classname", "monster_zazezu_dead"}, {"pose", "7"}}},
             Vector(600, 600, 37));
  const auto dead = All("monster_zazezu_dead");
  ASSERT_EQ(dead.size(), 2u);
  EXPECT_EQ(dead[0]->pev->sequence, dead[0]->LookupSequence("lying_on_stomach"));
  EXPECT_EQ(dead[1]->pev->sequence, 0);
  EXPECT_EQ(AlertCount("Dead zazezu with bad pose\n"), 1);
  EXPECT_EQ(dead[0]->Classify(), CLASS_PLAYER_ALLY);
}

}  // namespace
