// Relationships, enemy choice and memory, attack checks, monster states and
// the corpse hooks.
#include <gtest/gtest.h>

#include "ai_fixture.h"
#include "scripted.h"

namespace {

// A monster of any classification, using the table for its relationships.
class CClassMonster : public CBaseMonster {
 public:
  // The class is read on every call, so a test can turn one monster into another kind between two
  // checks by writing m_class.
  int Classify() override { return m_class; }
  int m_class;
};

// The single task only gives the schedules something to point at, as the tests set conditions by
// hand. Its enum value shows up as "Task 83" in the expected report text.
const Task_t kWaitTask[] = {{TASK_WAIT_FOREVER, 0}};
// The mask holds the conditions that the state tests raise, and the sound mask lets every sound
// type through, so a result under this schedule depends on the condition and not on the masking.
// The name is what ReportAIState prints.
const Schedule_t kWatching = {kWaitTask, 1, COND_NEW_ENEMY | COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE | COND_HEAR_SOUND |
                                                COND_SMELL | COND_SMELL_FOOD | COND_SEE_ENEMY | COND_TASK_FAILED,
                              AISOUND_ALL_SOUNDS, "Watching"};
// With both masks at zero, every condition is filtered out, which makes this the counterpart to
// kWatching. The null name is deliberate too: the report must print "Unknown" for it.
const Schedule_t kBlind = {kWaitTask, 1, 0, 0, nullptr};

class RelationshipTest : public AiFixture {
 protected:
  // Builds a live monster 32 units wide and 72 high without running a spawn routine. The origin
  // defaults to the world origin, so monsters made without one stand inside each other; that is
  // fine where only class, flags or memory count. The health of 10 is also what the report test
  // expects to read.
  CClassMonster *Classed(int classification, const Vector &origin = Vector(0, 0, 0)) {
    CClassMonster *monster = Make<CClassMonster>("monster_classed");
    monster->m_class = classification;
    monster->pev->health = 10;
    monster->pev->flags |= FL_MONSTER;
    UTIL_SetSize(monster->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(monster->pev, origin);
    return monster;
  }
};

}  // namespace

TEST_F(RelationshipTest, TableAnswersEveryPairAndNothingOutsideIt) {
  // The row is the monster that feels and the column the one it looks at, so the table is not
  // symmetric: expected[3][4] is 2 while expected[4][3] is 1. The values are plain numbers instead
  // of the R_ names, so renumbering those constants fails here.
  const int expected[14][14] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1},
      {0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1},          {0, 0, -2, -2, 2, -1, 0, 2, 1, -1, 0, -2, 0, 0},
      {0, 0, 2, 1, 0, 2, 1, 1, 1, 1, 0, 2, 0, 0},          {0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {0, 0, 1, 1, 1, 0, 0, 0, 0, -1, 0, 1, 0, 0},         {0, 0, 1, 1, 1, 0, 0, 0, 2, 1, 0, 1, 0, 0},
      {-1, -1, -1, -1, -1, 0, -1, -1, -1, -1, 0, -1, 0, 0}, {0, 1, -2, -2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
      {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1},          {0, 0, 1, 1, 1, -2, 0, 1, 1, 0, 0, 1, 1, 0},
  };
  // Two monsters serve all 196 pairs, because the relationship is looked up from what Classify()
  // returns at the moment of the call.
  CClassMonster *self = Classed(0);
  CClassMonster *other = Classed(0);
  for (int own = 0; own < 14; ++own) {
    for (int theirs = 0; theirs < 14; ++theirs) {
      self->m_class = own;
      other->m_class = theirs;
      EXPECT_EQ(self->IRelationship(other), expected[own][theirs]) << own << " -> " << theirs;
    }
  }
  // Vehicles, plants and anything out of range feel nothing and are felt nothing for.
  for (int outside : {int{CLASS_VEHICLE}, int{CLASS_PLANT}, -1, 1000}) {
    // The class outside the table is tried as the target first and as the viewer next, since it
    // would index a column in one case and a row in the other. Both -1 and 1000 must be caught
    // before any lookup.
    self->m_class = CLASS_HUMAN_MILITARY;
    other->m_class = outside;
    EXPECT_EQ(self->IRelationship(other), R_NONE) << outside;
    self->m_class = outside;
    other->m_class = CLASS_PLAYER;
    EXPECT_EQ(self->IRelationship(other), R_NONE) << outside;
  }
}

TEST_F(RelationshipTest, BestVisibleEnemyPrefersHatredThenNearness) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  // No link has been set yet, so the chain of seen entities is empty and the answer is null.
  EXPECT_EQ(grunt->BestVisibleEnemy(), nullptr);
  CClassMonster *far_player = Classed(CLASS_PLAYER, Vector(500, 0, 0));     // hate
  CClassMonster *near_player = Classed(CLASS_PLAYER, Vector(200, 0, 0));    // hate, nearer
  CClassMonster *scientist = Classed(CLASS_HUMAN_PASSIVE, Vector(50, 0, 0)); // dislike, nearest
  CClassMonster *dead_player = Classed(CLASS_PLAYER, Vector(10, 0, 0));
  // At 10 units and of a hated class, this player would beat all the others if the dead were not
  // passed over.
  dead_player->pev->deadflag = DEAD_DEAD;
  // The chain as sight leaves it: the last seen first.
  grunt->m_pLink = dead_player;
  // In this order the disliked scientist at 50 is met before the hated players at 500 and 200. The
  // stronger feeling must therefore outweigh distance first, and only then may nearness decide
  // between the two players.
  dead_player->m_pLink = scientist;
  scientist->m_pLink = far_player;
  far_player->m_pLink = near_player;
  near_player->m_pLink = nullptr;
  EXPECT_EQ(grunt->BestVisibleEnemy(), near_player);

  // On equal distance (whole units) the one met later wins.
  UTIL_SetOrigin(far_player->pev, Vector(200.4f, 0, 0));
  // The distances 200.4 and 200 both count as 200. near_player is last in the chain, so it keeps
  // its place although it now only ties.
  EXPECT_EQ(grunt->BestVisibleEnemy(), near_player);
  far_player->m_pLink = nullptr;
  near_player->m_pLink = far_player;
  EXPECT_EQ(grunt->BestVisibleEnemy(), far_player);
}

TEST_F(RelationshipTest, EnemyMemoryPushesIntoTheFirstFreeSlotAndPopsTheLastLiving) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  CClassMonster *a = Classed(CLASS_PLAYER);
  CClassMonster *b = Classed(CLASS_PLAYER);
  CClassMonster *c = Classed(CLASS_PLAYER);
  // A null enemy must be ignored and not take up a slot, so the first real push below still lands
  // in slot 0.
  grunt->PushEnemy(nullptr, Vector(9, 9, 9));
  EXPECT_FALSE(grunt->m_hOldEnemy[0]);
  grunt->PushEnemy(a, Vector(1, 0, 0));
  grunt->PushEnemy(a, Vector(2, 0, 0));  // already held: nothing changes
  grunt->PushEnemy(b, Vector(3, 0, 0));
  // The position is still that of the first push. Pushing an enemy already held does not refresh
  // where it was last known to be.
  EXPECT_EQ(grunt->m_vecOldEnemy[0], Vector(1, 0, 0));
  EXPECT_EQ(static_cast<CBaseEntity *>(grunt->m_hOldEnemy[1]), b);
  // A gap is filled first, even when the entity sits in a later slot.
  grunt->m_hOldEnemy[0] = nullptr;
  // After this push b sits in slots 0 and 1 at once, with positions (4, 0, 0) and (3, 0, 0). The
  // search stops at the first empty slot and so does not see the later duplicate.
  grunt->PushEnemy(b, Vector(4, 0, 0));
  EXPECT_EQ(static_cast<CBaseEntity *>(grunt->m_hOldEnemy[0]), b);

  // Slot 2 is filled directly, so that a dead enemy lies behind the living one and PopEnemy, which
  // works from the end, has to get past it.
  grunt->m_hOldEnemy[2] = c;
  grunt->m_vecOldEnemy[2] = Vector(7, 0, 0);
  c->pev->deadflag = DEAD_DEAD;
  EXPECT_EQ(grunt->PopEnemy(), 1);  // slot 2 is dead and cleared; slot 1 comes back
  EXPECT_FALSE(grunt->m_hOldEnemy[2]);
  EXPECT_EQ(static_cast<CBaseEntity *>(grunt->m_hEnemy), b);
  // This tells the two copies of b apart: (3, 0, 0) belongs to slot 1, while (4, 0, 0) would mean
  // that slot 0 had been taken.
  EXPECT_EQ(grunt->m_vecEnemyLKP, Vector(3, 0, 0));
  EXPECT_TRUE(grunt->m_hOldEnemy[1]);  // the slot keeps it

  CClassMonster *fresh = Classed(CLASS_HUMAN_MILITARY);
  EXPECT_EQ(fresh->PopEnemy(), 0);
}

TEST_F(RelationshipTest, GetEnemyTakesANewEnemyOnlyWhenTheScheduleListensForOne) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  CClassMonster *old_enemy = Classed(CLASS_ALIEN_MILITARY, Vector(300, 0, 0));
  CClassMonster *shooter = Classed(CLASS_ALIEN_MILITARY, Vector(600, 0, 0));
  CClassMonster *projectile = Classed(CLASS_PLAYER, Vector(100, 0, 0));
  // The shooter itself is not in the chain of seen entities. It can enter memory only as the owner
  // of the projectile that was seen.
  projectile->pev->owner = shooter->edict();
  grunt->m_hEnemy = old_enemy;
  // The last known position is 5 units off the enemy's real origin in y, so the checks on memory
  // can tell a saved position from one read afresh from the entity.
  grunt->m_vecEnemyLKP = Vector(300, 5, 0);
  grunt->m_pLink = projectile;

  grunt->m_pSchedule = &kBlind;
  grunt->SetConditions(COND_SEE_HATE);
  // The result says that the monster has an enemy, not that it has changed: the old one is kept
  // and 1 still comes back.
  EXPECT_EQ(grunt->GetEnemy(), 1);
  EXPECT_EQ(static_cast<CBaseEntity *>(grunt->m_hEnemy), old_enemy);
  EXPECT_FALSE(grunt->HasConditions(COND_NEW_ENEMY));
  EXPECT_EQ(static_cast<CBaseEntity *>(grunt->m_hOldEnemy[0]), shooter);  // remembered all the same

  // A second monster is needed because the first already remembers the shooter in slot 0. With
  // empty memory the order of the pushes shows: the old enemy first, then the shooter.
  CClassMonster *listening = Classed(CLASS_HUMAN_MILITARY);
  listening->m_hEnemy = old_enemy;
  listening->m_vecEnemyLKP = Vector(300, 5, 0);
  listening->m_pLink = projectile;
  listening->m_pSchedule = &kWatching;
  listening->SetConditions(COND_SEE_HATE);
  EXPECT_EQ(listening->GetEnemy(), 1);
  EXPECT_TRUE(listening->HasConditions(COND_NEW_ENEMY));
  EXPECT_EQ(static_cast<CBaseEntity *>(listening->m_hEnemy), projectile);
  // A newly taken enemy brings its own origin as the last known position, replacing the (300, 5,
  // 0) that goes into memory with the old enemy.
  EXPECT_EQ(listening->m_vecEnemyLKP, Vector(100, 0, 0));
  EXPECT_EQ(static_cast<CBaseEntity *>(listening->m_hOldEnemy[0]), old_enemy);
  EXPECT_EQ(listening->m_vecOldEnemy[0], Vector(300, 5, 0));
  EXPECT_EQ(static_cast<CBaseEntity *>(listening->m_hOldEnemy[1]), shooter);

  // Without sight and without an enemy, memory brings the last one back.
  listening->ClearConditions(COND_SEE_HATE | COND_NEW_ENEMY);
  listening->m_hEnemy = nullptr;
  EXPECT_EQ(listening->GetEnemy(), 1);
  // Memory holds old_enemy in slot 0 and shooter in slot 1, both alive. PopEnemy works from the
  // end, so the shooter comes back.
  EXPECT_EQ(static_cast<CBaseEntity *>(listening->m_hEnemy), shooter);
  EXPECT_TRUE(listening->HasConditions(COND_NEW_ENEMY));
}

TEST_F(RelationshipTest, DefaultAttackChecksHoldTheirLimits) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  // Both monsters stand at the world origin. The checks take facing and distance as arguments, so
  // the positions play no part in the results.
  CClassMonster *enemy = Classed(CLASS_PLAYER);
  grunt->m_hEnemy = enemy;
  // Most limits are tried on both sides of the edge. Range attack 1, for example, refuses 64 but
  // allows 64.5, and allows 784 but refuses 784.5, so the lower bound is exclusive and the upper
  // one inclusive.
  struct Case {
    int (CBaseMonster::*check)(float, float);
    float dot, distance;
    int expected;
  } cases[] = {
      {&CBaseMonster::CheckRangeAttack1, 0.5f, 64, 0},     {&CBaseMonster::CheckRangeAttack1, 0.5f, 64.5f, 1},
      {&CBaseMonster::CheckRangeAttack1, 0.5f, 784, 1},    {&CBaseMonster::CheckRangeAttack1, 0.5f, 784.5f, 0},
      {&CBaseMonster::CheckRangeAttack1, 0.49f, 300, 0},   {&CBaseMonster::CheckRangeAttack2, 0.5f, 512, 1},
      {&CBaseMonster::CheckRangeAttack2, 0.5f, 513, 0},    {&CBaseMonster::CheckRangeAttack2, 0.9f, 64, 0},
      {&CBaseMonster::CheckMeleeAttack2, 0.7f, 64, 1},     {&CBaseMonster::CheckMeleeAttack2, 0.69f, 10, 0},
      {&CBaseMonster::CheckMeleeAttack2, 1.0f, 64.5f, 0},  {&CBaseMonster::CheckMeleeAttack1, 0.9f, 30, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ((grunt->*c.check)(c.dot, c.distance), c.expected) << c.dot << " " << c.distance;
  enemy->pev->flags |= FL_ONGROUND;  // melee 1 reaches only an enemy standing on the ground
  // These are the arguments of the last table row, which gave 0, so the ground flag alone makes
  // the difference.
  EXPECT_EQ(grunt->CheckMeleeAttack1(0.9f, 30), 1);
}

TEST_F(RelationshipTest, CheckEnemyUpdatesWhatIsKnownAndTheAttacksThatReach) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  CClassMonster *enemy = Classed(CLASS_PLAYER, Vector(300, 0, 0));
  // Only these two attacks are within the monster's capability, one reaching far and one near, so
  // a single distance can allow the first and refuse the second.
  grunt->m_afCapability = CAP_RANGE_ATTACK1 | CAP_MELEE_ATTACK2;
  grunt->m_flDistTooFar = 1024;
  grunt->m_hEnemy = enemy;

  // COND_CAN_MELEE_ATTACK2 is planted as a stale result of an earlier check. At 300 units it must
  // be withdrawn, since melee 2 ends at 64.
  grunt->SetConditions(COND_SEE_ENEMY | COND_CAN_MELEE_ATTACK2);
  EXPECT_EQ(grunt->CheckEnemy(enemy), 1);
  EXPECT_EQ(grunt->m_vecEnemyLKP, Vector(300, 0, 0));
  EXPECT_TRUE(grunt->HasConditions(COND_CAN_RANGE_ATTACK1));   // facing +x, 300 away
  EXPECT_FALSE(grunt->HasConditions(COND_CAN_MELEE_ATTACK2));  // cleared: out of reach
  EXPECT_FALSE(grunt->HasConditions(COND_ENEMY_TOO_FAR | COND_ENEMY_OCCLUDED));

  // Behind the monster: no attack reaches; far off: too far, no checks at all.
  UTIL_SetOrigin(enemy->pev, Vector(-300, 0, 0));
  grunt->CheckEnemy(enemy);
  // The call before had set COND_CAN_RANGE_ATTACK1. With the enemy straight behind, the dot
  // product is -1, below the 0.5 that attack needs, so the condition has to go.
  EXPECT_FALSE(grunt->HasConditions(COND_CAN_ATTACK));
  UTIL_SetOrigin(enemy->pev, Vector(2000, 0, 0));
  // The previous call cleared this condition, so it is set again by hand. Its survival at 2000
  // units, beyond the m_flDistTooFar of 1024, shows that the attack checks did not run.
  grunt->SetConditions(COND_CAN_RANGE_ATTACK1);
  grunt->CheckEnemy(enemy);
  EXPECT_TRUE(grunt->HasConditions(COND_ENEMY_TOO_FAR));
  EXPECT_TRUE(grunt->HasConditions(COND_CAN_RANGE_ATTACK1));  // left as it was

  // Unseen but near and not hidden: still known; further off: not.
  grunt->ClearConditions(COND_SEE_ENEMY);
  UTIL_SetOrigin(enemy->pev, Vector(0, 250, 0));
  EXPECT_EQ(grunt->CheckEnemy(enemy), 1);
  EXPECT_EQ(grunt->m_vecEnemyLKP, Vector(0, 250, 0));
  UTIL_SetOrigin(enemy->pev, Vector(0, 400, 0));
  EXPECT_EQ(grunt->CheckEnemy(enemy), 0);

  enemy->pev->deadflag = DEAD_DEAD;
  // The condition is set so that its removal can be seen: a dead enemy must end up with
  // COND_ENEMY_DEAD and no longer count as seen.
  grunt->SetConditions(COND_SEE_ENEMY);
  EXPECT_EQ(grunt->CheckEnemy(enemy), 0);
  EXPECT_TRUE(grunt->HasConditions(COND_ENEMY_DEAD));
  EXPECT_FALSE(grunt->HasConditions(COND_SEE_ENEMY));
}

TEST_F(RelationshipTest, IdealStateFollowsTheConditionsTheScheduleListensFor) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  CClassMonster *enemy = Classed(CLASS_PLAYER, Vector(0, 100, 0));
  // Each row gives the whole input of GetIdealState. States such as MS_PRONE, MS_HUNT and MS_DEAD
  // must come back unchanged whatever the conditions say.
  struct Case {
    MONSTERSTATE state;
    int conditions;
    bool has_enemy;
    const Schedule_t *schedule;
    MONSTERSTATE expected;
  } cases[] = {
      {MS_IDLE, COND_NEW_ENEMY, true, &kWatching, MS_COMBAT},
      {MS_IDLE, COND_NEW_ENEMY, true, &kBlind, MS_IDLE},  // masked by the schedule
      {MS_IDLE, COND_LIGHT_DAMAGE, false, &kWatching, MS_ALERT},
      {MS_IDLE, COND_HEAVY_DAMAGE, false, &kWatching, MS_ALERT},
      {MS_IDLE, COND_SMELL, false, &kWatching, MS_ALERT},
      {MS_IDLE, COND_SMELL_FOOD, false, &kWatching, MS_ALERT},
      {MS_IDLE, 0, false, &kWatching, MS_IDLE},
      {MS_COMBAT, 0, false, &kWatching, MS_ALERT},
      {MS_COMBAT, 0, true, &kWatching, MS_COMBAT},
      {MS_ALERT, COND_SEE_ENEMY, true, &kWatching, MS_COMBAT},
      {MS_ALERT, COND_NEW_ENEMY, true, &kWatching, MS_COMBAT},
      {MS_ALERT, COND_SMELL, false, &kWatching, MS_ALERT},
      {MS_DEAD, 0, false, &kWatching, MS_DEAD},
      {MS_PRONE, COND_NEW_ENEMY, true, &kWatching, MS_PRONE},
      {MS_HUNT, COND_NEW_ENEMY, true, &kWatching, MS_HUNT},
  };
  for (const Case &c : cases) {
    grunt->m_MonsterState = c.state;
    // The ideal state starts equal to the current one, because a row in which nothing calls for a
    // change returns this field as it was left.
    grunt->m_IdealMonsterState = c.state;
    // This is an assignment and not SetConditions, so nothing carries over from the row before.
    grunt->m_afConditions = c.conditions;
    grunt->m_hEnemy = c.has_enemy ? enemy : nullptr;
    grunt->m_pSchedule = c.schedule;
    EXPECT_EQ(grunt->GetIdealState(), c.expected) << c.state << " " << c.conditions;
  }
  // The table row for combat without an enemy has already logged the message counted below, so the
  // log is emptied to make the count exactly 1.
  host.clearAlerts();
  grunt->m_MonsterState = MS_COMBAT;
  grunt->m_hEnemy = nullptr;
  grunt->m_afConditions = 0;
  grunt->GetIdealState();
  EXPECT_EQ(AlertCount("***Combat state with no enemy!\n"), 1);

  // Damage in idle turns the monster toward where its enemy was last known.
  grunt->m_MonsterState = MS_IDLE;
  // The schedule is still kWatching from the last table row, which lets the damage through the
  // mask. From the origin, (0, 100, 0) lies along +y, hence a yaw of 90.
  grunt->m_afConditions = COND_LIGHT_DAMAGE;
  grunt->m_vecEnemyLKP = Vector(0, 100, 0);
  grunt->GetIdealState();
  EXPECT_FLOAT_EQ(grunt->pev->ideal_yaw, 90);
}

TEST_F(RelationshipTest, IdleMonsterTurnsToCombatSoundsAndAScriptedOneLeavesOnDamage) {
  CSoundEnt *sounds = SoundList();
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  grunt->m_pSchedule = &kWatching;
  // The sound lies at -x, so the yaw becomes 180. A world sound makes the monster face it but
  // leaves it idle, unlike the combat sound that follows.
  CSoundEnt::InsertSound(AISOUND_WORLD, Vector(-100, 0, 0), 500, 5);
  grunt->Listen();
  grunt->m_MonsterState = grunt->m_IdealMonsterState = MS_IDLE;
  EXPECT_EQ(grunt->GetIdealState(), MS_IDLE);
  EXPECT_FLOAT_EQ(grunt->pev->ideal_yaw, 180);
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(0, -50, 0), 500, 5);
  grunt->Listen();
  // Both sounds are still alive. The combat sound at 50 units is nearer than the world sound at
  // 100, and it decides both the state and the yaw, 270 for -y.
  EXPECT_EQ(grunt->GetIdealState(), MS_ALERT);
  EXPECT_FLOAT_EQ(grunt->pev->ideal_yaw, 270);
  (void)sounds;

  CCineMonster *script = Make<CCineMonster>("scripted_sequence");
  grunt->m_MonsterState = grunt->m_IdealMonsterState = MS_SCRIPT;
  // Monster and script point at each other, as they do while a script has hold of its target. Both
  // links are needed for the release checked at the end.
  grunt->m_pCine = script;
  script->m_hTargetEnt = grunt;  // the script holds it
  grunt->m_afConditions = COND_LIGHT_DAMAGE;
  grunt->pev->deadflag = DEAD_DYING;
  grunt->GetIdealState();
  EXPECT_EQ(grunt->m_IdealMonsterState, MS_DEAD);  // dying keeps its script until dead
  EXPECT_EQ(grunt->m_pCine, script);
  grunt->pev->deadflag = DEAD_NO;
  // The call above left the ideal state at MS_DEAD, so it is put back before the living case. With
  // the same light damage still set, the monster now leaves its script.
  grunt->m_IdealMonsterState = MS_SCRIPT;
  grunt->GetIdealState();
  EXPECT_EQ(grunt->m_pCine, nullptr);
}

TEST_F(RelationshipTest, CanPlaySequenceByStateScriptAndLife) {
  CClassMonster *monster = Classed(CLASS_HUMAN_PASSIVE);
  CCineMonster *script = Make<CCineMonster>("scripted_sequence");
  // Combat needs the disregard flag or an ideal state of idle, and interrupt level 2 does not help
  // there; alert accepts level 1. The prone, scripted and dead rows are refused with both
  // arguments at 1, so nothing overrides those.
  struct Case {
    MONSTERSTATE state, ideal;
    int disregard, interrupt;
    bool scripted, dead;
    int expected;
  } cases[] = {
      {MS_IDLE, MS_IDLE, 0, 0, false, false, 1},   {MS_NONE, MS_NONE, 0, 0, false, false, 1},
      {MS_COMBAT, MS_COMBAT, 1, 0, false, false, 1}, {MS_COMBAT, MS_IDLE, 0, 0, false, false, 1},
      {MS_COMBAT, MS_COMBAT, 0, 2, false, false, 0}, {MS_ALERT, MS_ALERT, 0, 0, false, false, 0},
      {MS_ALERT, MS_ALERT, 0, 1, false, false, 1},   {MS_PRONE, MS_IDLE, 1, 1, false, false, 0},
      {MS_IDLE, MS_IDLE, 1, 1, true, false, 0},      {MS_IDLE, MS_IDLE, 1, 1, false, true, 0},
  };
  for (const Case &c : cases) {
    monster->m_MonsterState = c.state;
    monster->m_IdealMonsterState = c.ideal;
    monster->m_pCine = c.scripted ? script : nullptr;
    monster->pev->deadflag = c.dead ? DEAD_DEAD : DEAD_NO;
    EXPECT_EQ(monster->CanPlaySequence(c.disregard, c.interrupt), c.expected)
        << c.state << " " << c.ideal << " " << c.disregard << " " << c.interrupt;
  }
}

TEST_F(RelationshipTest, SetStateToIdleStripsTheEnemy) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  grunt->m_hEnemy = Classed(CLASS_PLAYER);
  // Alert is tried first to show that changing state keeps the enemy. The message count of 1 at
  // the end confirms that only the change to idle stripped it.
  grunt->SetState(MS_ALERT);
  EXPECT_TRUE(grunt->m_hEnemy);
  grunt->SetState(MS_IDLE);
  EXPECT_FALSE(grunt->m_hEnemy);
  EXPECT_EQ(grunt->m_IdealMonsterState, MS_IDLE);
  EXPECT_EQ(AlertCount("Stripped\n"), 1);
}

TEST_F(RelationshipTest, ReportNamesStateActivityScheduleEnemyAndFlags) {
  CClassMonster *grunt = Classed(CLASS_HUMAN_MILITARY);
  grunt->m_MonsterState = MS_SCRIPT;
  grunt->m_Activity = ACT_IDLE;
  grunt->m_pSchedule = &kWatching;
  grunt->m_iScheduleIndex = 0;
  grunt->m_hEnemy = Classed(CLASS_PLAYER);
  grunt->m_movementGoal = GOAL_ENEMY;
  // The wait ends 1.5 seconds from now, which the report turns into "Stopped for 1.50". The figure
  // is the time left, not the stored clock time.
  grunt->m_flMoveWaitFinished = gpGlobals->time + 1.5f;
  grunt->pev->yaw_speed = 90;
  grunt->pev->spawnflags = MONSTER_SF_PRISONER;
  host.clearAlerts();
  grunt->ReportAIState();
  // The report reaches the console in several pieces. They are joined before comparing, so the
  // test fixes the full text but not how it is split.
  std::string text;
  for (const auto &a : host.alerts()) {
    EXPECT_EQ(a.level, at_console);
    text += a.text;
  }
  EXPECT_EQ(text,
            "monster_classed: State: Scripted, Activity ACT_IDLE, Schedule Watching, Task 83 (#0), "
            "\nEnemy is monster_classed Moving : Stopped for 1.50. \nYaw speed:90.0,Health: 10.0\n PRISONER! \n");

  // The second report takes the branches that print less: MS_DEAD and activity 0 leave their parts
  // out entirely, while a schedule without a name still gets "Unknown".
  grunt->m_MonsterState = static_cast<MONSTERSTATE>(MS_DEAD);
  grunt->m_Activity = static_cast<Activity>(0);
  grunt->m_pSchedule = &kBlind;
  grunt->m_hEnemy = nullptr;
  // m_flMoveWaitFinished still lies in the future, yet without a goal neither "Moving" nor
  // "Stopped" may appear.
  grunt->m_movementGoal = GOAL_NONE;
  grunt->pev->spawnflags = 0;
  host.clearAlerts();
  grunt->ReportAIState();
  text.clear();
  for (const auto &a : host.alerts()) text += a.text;
  EXPECT_EQ(text, "monster_classed: Schedule Unknown, Task 83 (#0), No enemy\nYaw speed:90.0,Health: 10.0\n\n");
}

TEST_F(RelationshipTest, ProneAndBarnacleHooks) {
  CClassMonster *victim = Classed(CLASS_HUMAN_PASSIVE);
  victim->pev->flags |= FL_ONGROUND;
  EXPECT_EQ(victim->FBecomeProne(), 1);
  EXPECT_FALSE(victim->pev->flags & FL_ONGROUND);
  EXPECT_EQ(victim->m_IdealMonsterState, MS_PRONE);
  // The victim is left flying upward so that the release has something to undo: it must stop the
  // motion and give back MOVETYPE_STEP.
  victim->pev->velocity = Vector(0, 0, 50);
  victim->pev->movetype = MOVETYPE_FLY;
  victim->BarnacleVictimReleased();
  EXPECT_EQ(victim->m_IdealMonsterState, MS_IDLE);
  EXPECT_EQ(victim->pev->velocity, Vector(0, 0, 0));
  EXPECT_EQ(victim->pev->movetype, MOVETYPE_STEP);
}

TEST_F(RelationshipTest, BoxIsFlatWhenNoCornerDropsFurtherThanTheOneBefore) {
  CClassMonster *corpse = Classed(CLASS_HUMAN_MILITARY, Vector(0, 0, 10));
  host.worldBoxes.push_back({Vector(-256, -256, -64), Vector(256, 256, 0)});
  EXPECT_EQ(corpse->BBoxFlat(), 1);
  // Corners in order (+x +y), (-x -y), (-x +y), (+x -y). A step under the
  // last one only: it drops less than the one before, still flat.
  host.worldBoxes.push_back({Vector(8, -64, 0), Vector(64, -8, 5)});
  // The box is 32 units wide and stands 10 above the floor, so the four corners drop 10, 10, 10
  // and 5. No drop is larger than the one before it.
  EXPECT_EQ(corpse->BBoxFlat(), 1);
  // Under the second one only: the third drops further.
  host.worldBoxes.back() = {Vector(-64, -64, 0), Vector(-8, -8, 5)};
  // Replacing the last box moves the step and leaves the floor. The drops are now 10, 5, 10 and
  // 10, and the rise from 5 to 10 makes the box not flat.
  EXPECT_EQ(corpse->BBoxFlat(), 0);
}

TEST_F(RelationshipTest, APlacedCorpseFallsThenTakesItsSequenceBox) {
  RegisterGameCvars();
  host.worldBoxes.push_back({Vector(-256, -256, -64), Vector(256, 256, 0)});
  vt::host::StudioSequence lying = Sequence(ACT_DIESIMPLE);
  // The sequence box differs from the usual monster hull on every side, so the sizes read after
  // landing can only have come from this sequence.
  lying.bbmin = Vector(-30, -20, 0);
  lying.bbmax = Vector(30, 20, 12);
  CTestMonster *corpse = Monster(Vector(0, 0, 40), {lying});
  corpse->pev->health = 40;
  corpse->MonsterInitDead();
  EXPECT_EQ(corpse->pev->deadflag, DEAD_DEAD);
  EXPECT_EQ(corpse->pev->movetype, MOVETYPE_TOSS);
  EXPECT_EQ(corpse->pev->max_health, 5);
  // Half of the 40 set above. It cannot have been worked out from the new max_health of 5, so the
  // order in which the two values are written matters.
  EXPECT_EQ(corpse->pev->health, 20);
  // The corpse falls as a point and gets its real box only after landing, which the checks after
  // Frames() confirm.
  EXPECT_EQ(corpse->pev->size, Vector(0, 0, 0));
  Frames(10);
  EXPECT_TRUE(corpse->pev->flags & FL_ONGROUND);
  EXPECT_FLOAT_EQ(corpse->pev->origin.z, 0);
  EXPECT_EQ(corpse->pev->mins, Vector(-30, -20, 0));
  EXPECT_EQ(corpse->pev->maxs, Vector(30, 20, 1));  // a corpse's box is flat
  EXPECT_FALSE(corpse->m_pfnThink);
}
