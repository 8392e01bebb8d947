// The framework's monster core: the classes a map gives monsters and how they
// treat each other and players; the monster target, makers and talkers.
#include <cstdlib>
#include <vector>

#include "basemonster.h"
#include "graph_builder.h"
#include "kx_fixture.h"
#include "movewith.h"
#include "scientist.h"
#include "scripted.h"
#include "support/vtable_slot.h"
#include "talkmonster.h"
#include "vehicle.h"
#include "zazezu.h"

// The game exports one spawn function per classname under its plain C name. The fixtures put these
// in their factories map so that a map entry with that classname can be created.
extern "C" void monster_target(entvars_t *pev);
extern "C" void monster_furniture(entvars_t *pev);
extern "C" void scripted_sentence(entvars_t *pev);
extern "C" void info_node(entvars_t *pev);
extern "C" void node_viewer(entvars_t *pev);

namespace {

class MonsterCoreTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["monster_target"] = monster_target;
  }

  // The relationship tests need only a class and a reaction, so this helper does not call Spawn on
  // the monster. Tests that need a thinking monster use CKxThinker and spawn it themselves.
  CBaseMonster *Monster(int classification, int react = 0) {
    CBaseMonster *monster = Make<CBaseMonster>("monster_core_test");
    monster->m_iClass = classification;
    monster->m_iPlayerReact = react;
    return monster;
  }

  // The match is on the whole text, newline included. A reworded alert therefore breaks the checks
  // that expect one, while a check that expects none would go on passing, so change both together.
  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

  // A monster target of that class, placed by the map.
  CBaseEntity *Target(const char *name, const char *frags, const char *spawnflags = "0") {
    // The class travels in the frags key, so "16" here makes a target that reports class 16.
    // Values are strings because they go through the same key parsing as a map file.
    Start({{{"classname", "monster_target"}, {"targetname", name}, {"frags", frags}, {"spawnflags", spawnflags}}});
    return Named(name);
  }
};

// A monster that counts its thinks.
class CKxThinker : public CBaseMonster {
 public:
  int thinks;
  // Health, solidity, movement type and hull are all in place before MonsterInit, which builds the
  // monster's starting state on them. The hull is 32 units wide and 72 tall with the origin at the
  // feet.
  void Spawn() override {
    pev->health = 20;
    pev->solid = SOLID_SLIDEBOX;
    pev->movetype = MOVETYPE_STEP;
    UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(pev, pev->origin);
    MonsterInit();
  }
  // The count goes up before the base think runs, so a think is recorded whatever the base does
  // with the monster afterwards.
  void MonsterThink() override {
    ++thinks;
    CBaseMonster::MonsterThink();
  }
};

// A class that adds the first virtual operation after the monster's.
class CKxSlotProbe : public CBaseMonster {
 public:
  // A new virtual function takes the slot after all inherited ones, so the slot number of this one
  // equals the number of slots in the monster class.
  virtual void FirstOwnOperation() {}
};

TEST(MonsterSlots, TheMonsterHasItsOperationsInOrderIn141Slots) {
  using M = CBaseMonster;
  // The list follows the expected table order, so entry i must sit in slot 71 + i: HandleAnimEvent
  // in 71, StopFollowing, the seventieth entry, in 140. A virtual function inserted or moved in
  // the middle shifts every later entry. The casts on FInViewCone pick one of its two overloads,
  // since the bare name would be ambiguous.
  const long slots[] = {
      VtableSlotOf(&M::HandleAnimEvent),
      VtableSlotOf(&M::PlaySentence),
      VtableSlotOf(&M::PlayScriptedSentence),
      VtableSlotOf(&M::SentenceStop),
      VtableSlotOf(&M::IsAllowedToSpeak),
      VtableSlotOf(&M::Look),
      VtableSlotOf(&M::RunAI),
      VtableSlotOf(&M::ShouldFadeOnDeath),
      VtableSlotOf(&M::ChangeYaw),
      VtableSlotOf(&M::MonsterThink),
      VtableSlotOf(&M::IRelationship),
      VtableSlotOf(&M::MonsterInit),
      VtableSlotOf(&M::MonsterInitDead),
      VtableSlotOf(&M::BecomeDead),
      VtableSlotOf(&M::StartMonster),
      VtableSlotOf(&M::BestVisibleEnemy),
      VtableSlotOf(static_cast<int (M::*)(CBaseEntity *)>(&M::FInViewCone)),
      VtableSlotOf(static_cast<int (M::*)(const Vector &)>(&M::FInViewCone)),
      VtableSlotOf(&M::CheckLocalMove),
      VtableSlotOf(&M::Move),
      VtableSlotOf(&M::MoveExecute),
      VtableSlotOf(&M::ShouldAdvanceRoute),
      VtableSlotOf(&M::GetStoppedActivity),
      VtableSlotOf(&M::Stop),
      VtableSlotOf(&M::CheckRangeAttack1),
      VtableSlotOf(&M::CheckRangeAttack2),
      VtableSlotOf(&M::CheckMeleeAttack1),
      VtableSlotOf(&M::CheckMeleeAttack2),
      VtableSlotOf(&M::ScheduleFromName),
      VtableSlotOf(&M::StartTask),
      VtableSlotOf(&M::RunTask),
      VtableSlotOf(&M::GetScheduleOfType),
      VtableSlotOf(&M::GetSchedule),
      VtableSlotOf(&M::ScheduleChange),
      VtableSlotOf(&M::CanPlaySequence),
      VtableSlotOf(&M::CanPlaySentence),
      VtableSlotOf(&M::GetIdealState),
      VtableSlotOf(&M::SetActivity),
      VtableSlotOf(&M::ReportAIState),
      VtableSlotOf(&M::CheckEnemy),
      VtableSlotOf(&M::FTriangulate),
      VtableSlotOf(&M::SetYawSpeed),
      VtableSlotOf(&M::BuildNearestRoute),
      VtableSlotOf(&M::FindCover),
      VtableSlotOf(&M::FValidateCover),
      VtableSlotOf(&M::CoverRadius),
      VtableSlotOf(&M::FCanCheckAttacks),
      VtableSlotOf(&M::CheckAmmo),
      VtableSlotOf(&M::IgnoreConditions),
      VtableSlotOf(&M::FValidateHintType),
      VtableSlotOf(&M::FCanActiveIdle),
      VtableSlotOf(&M::ISoundMask),
      VtableSlotOf(&M::PBestSound),
      VtableSlotOf(&M::PBestScent),
      VtableSlotOf(&M::HearingSensitivity),
      VtableSlotOf(&M::BarnacleVictimBitten),
      VtableSlotOf(&M::BarnacleVictimReleased),
      VtableSlotOf(&M::PrescheduleThink),
      VtableSlotOf(&M::GetDeathActivity),
      VtableSlotOf(&M::GibMonster),
      VtableSlotOf(&M::HasCustomGibs),
      VtableSlotOf(&M::HasHumanGibs),
      VtableSlotOf(&M::HasAlienGibs),
      VtableSlotOf(&M::FadeMonster),
      VtableSlotOf(&M::GetGunPosition),
      VtableSlotOf(&M::DeathSound),
      VtableSlotOf(&M::AlertSound),
      VtableSlotOf(&M::IdleSound),
      VtableSlotOf(&M::PainSound),
      VtableSlotOf(&M::StopFollowing),
  };
  // The entity base's 71 slots come first.
  for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], 71 + static_cast<long>(i)) << "operation " << i;
  // The list alone would not notice a virtual function added after StopFollowing. The probe does,
  // because 71 + 70 leaves 141 as the first free slot.
  EXPECT_EQ(VtableSlotOf(&CKxSlotProbe::FirstOwnOperation), 141);
}

// Monsters think through the framework's passes: the engine's think time
// stays clear and the monster thinks once a frame on its own schedule.
TEST_F(MonsterCoreTest, AMonsterThinksThroughTheFrameworksPassesEachTenthOfASecond) {
  StartWithPlayer();
  CKxThinker *monster = Make<CKxThinker>("monster_thinker");
  monster->pev->spawnflags = MONSTER_SF_NO_DROP;
  monster->Spawn();
  // The due time is held in m_fNextThink while pev->nextthink stays at zero, which keeps the
  // engine from running the think itself. LF_ASSIST marks the monster for the framework's pass.
  EXPECT_FLOAT_EQ(monster->m_fNextThink, host.globals().time + 0.1f);
  EXPECT_EQ(monster->pev->nextthink, 0);
  EXPECT_TRUE(monster->m_iLFlags & LF_ASSIST);
  // The start adds its spread to the think time the pass left: none.
  host.scriptedFloats.push_back(0.25f);
  // The first frame only starts the monster and hands it over to CallMonsterThink. The queued 0.25
  // takes the place of the random spread, and as it is added to zero the due time is 0.25 itself,
  // not the current time plus 0.25. The next frame finds it due and gives the first think.
  RunFrame();
  EXPECT_EQ(monster->m_pfnThink, static_cast<BASEPTR>(&CBaseMonster::CallMonsterThink));
  EXPECT_FLOAT_EQ(monster->ScheduledThink(), 0.25f);
  RunFrame();
  ASSERT_EQ(monster->thinks, 1);
  // The checks come before each frame, so they see what the previous think left behind. One think
  // from before the loop plus one for each of the ten frames gives exactly 11; a skipped or
  // doubled think changes the total.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(monster->pev->nextthink, 0) << "think " << monster->thinks;
    EXPECT_FLOAT_EQ(monster->m_fNextThink, host.globals().time + 0.1f);
    RunFrame();
  }
  EXPECT_EQ(monster->thinks, 11);
}

TEST_F(MonsterCoreTest, FlagOneHundredTwentyEightKeepsAMonsterStuckInAWallQuiet) {
  StartWithPlayer();
  // The solid box reaches up to z 40, and the monster is given no origin of its own, so its hull
  // from z 0 to 72 starts inside the solid.
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 40)});
  console.set("developer", "1");
  for (int flags : {0, 128}) {
    host.clearAlerts();
    CKxThinker *monster = Make<CKxThinker>("monster_thinker");
    monster->pev->spawnflags = flags;
    monster->Spawn();
    RunFrame();
    // This shows that the start really ran for both flag values. Without it the flagged monster
    // could pass as quiet merely because it had not yet reached the wall check.
    ASSERT_EQ(monster->m_pfnThink, static_cast<BASEPTR>(&CBaseMonster::CallMonsterThink)) << flags;
    EXPECT_EQ(AlertCount("Monster monster_thinker stuck in wall--level design error\n"), flags ? 0 : 1) << flags;
    // The bright field is the visible half of the stuck report, so the flag has to suppress it
    // along with the message.
    EXPECT_EQ(monster->pev->effects, flags ? 0 : EF_BRIGHTFIELD) << flags;
    UTIL_Remove(monster);
  }
}

// A monster with a target patrols from the corner the name resolves to,
// aliases included; a name that leads nowhere is reported with its quotes.
TEST_F(MonsterCoreTest, AMonsterWithATargetStartsItsPatrolAtTheNamedCorner) {
  StartWithPlayer({{{"classname", "info_alias"}, {"targetname", "route"}, {"target", "corner"}},
                   Recorder("corner")});
  struct Case {
    const char *target;
    const char *corner;
  };
  // The asterisk asks for the alias, so "*route" goes through info_alias to "corner", while
  // "corner" is found directly and "nowhere" matches nothing. The corner is a recorder and not a
  // real path corner, which shows that the goal is picked by name and not by class.
  for (const Case &c : {Case{"*route", "corner"}, Case{"corner", "corner"}, Case{"nowhere", nullptr}}) {
    host.clearAlerts();
    CKxThinker *monster = Make<CKxThinker>("monster_thinker");
    monster->pev->spawnflags = MONSTER_SF_NO_DROP;
    // The target has to be set before the monster starts, since the start is where the name is
    // turned into a goal entity. The frame after Spawn lets that start run.
    monster->pev->target = host.allocString(c.target);
    monster->Spawn();
    RunFrame();
    CBaseEntity *goal = monster->m_pGoalEnt;
    if (c.corner) {
      ASSERT_NE(goal, nullptr) << c.target;
      EXPECT_EQ(goal, Named(c.corner)) << c.target;
      EXPECT_EQ(monster->m_movementGoal, GOAL_PATH_CORNER);
      EXPECT_EQ(monster->m_movementActivity, ACT_WALK);
    } else {
      EXPECT_EQ(goal, nullptr);
      EXPECT_EQ(AlertCount("ReadyMonster()--monster_thinker couldn't find target \"nowhere\"\n"), 1);
    }
    UTIL_Remove(monster);
  }
}

TEST_F(MonsterCoreTest, TheSeventeenClassesRelateByTheTableAndNothingOutsideIt) {
  struct Case {
    // The first number is the class that judges and the second the class being judged. Valid
    // classes run from 0 to 16, so 17 is the first one past the end on either side, and -1 the
    // first below it. The smallest and largest int check that the range test itself holds at the
    // extremes; the smallest is written as a subtraction because its digits alone do not fit an
    // int.
    int own, other, expected;
  };
  const Case cases[] = {
      // the stock rows and columns
      {4, 2, R_HATE}, {11, 2, R_ALLY}, {10, 0, R_FEAR}, {3, 9, R_FEAR}, {13, 5, R_ALLY}, {0, 7, R_NONE},
      // the three added classes
      {14, 14, R_ALLY}, {15, 15, R_ALLY}, {16, 16, R_ALLY}, {14, 15, R_DISLIKE}, {16, 14, R_DISLIKE},
      {14, 0, R_NONE}, {15, 10, R_NONE}, {16, 2, R_DISLIKE}, {14, 13, R_DISLIKE},
      {0, 15, R_NONE}, {10, 14, R_FEAR}, {10, 16, R_FEAR}, {5, 16, R_DISLIKE}, {11, 15, R_DISLIKE},
      {13, 14, R_DISLIKE},
      // classes a map, a save or a class gives that are not in the table
      {17, 4, R_NONE}, {4, 17, R_NONE}, {99, 2, R_NONE}, {2, 99, R_NONE}, {-1, 4, R_NONE}, {4, -2, R_NONE},
      {-2147483647 - 1, 14, R_NONE}, {14, 2147483647, R_NONE},
  };
  for (const Case &c : cases) EXPECT_EQ(ClassRelationship(c.own, c.other), c.expected) << c.own << " -> " << c.other;
}

TEST_F(MonsterCoreTest, AMonsterJudgesOthersByTheirClassesAndKeepsAnOutOfRangeClassAsGiven) {
  CBaseEntity *target = Target("mark", "16");
  ASSERT_NE(target, nullptr);
  CBaseMonster *judge = Monster(14);
  EXPECT_EQ(judge->IRelationship(target), R_DISLIKE);
  judge->m_iClass = 16;
  EXPECT_EQ(judge->IRelationship(target), R_ALLY);
  // The class is not clamped or reset when it lies outside the table: Classify still reports 99,
  // and only the relationship falls back to no feeling.
  judge->m_iClass = 99;
  EXPECT_EQ(judge->Classify(), 99);
  EXPECT_EQ(judge->IRelationship(target), R_NONE);
  // The float is cut toward zero when it becomes a class, so -7.9 gives -7 and not -8.
  target->pev->frags = -7.9f;
  EXPECT_EQ(target->Classify(), -7);
  // The judge goes back to a class inside the table, so the missing feeling in the next check can
  // come only from the target's negative class.
  judge->m_iClass = 4;
  EXPECT_EQ(judge->IRelationship(target), R_NONE);
  EXPECT_EQ(judge->IRelationship(nullptr), R_NONE);
}

// A vehicle reports the class past the table: no creature, of a stock class
// or of an added one, feels anything about it.
TEST_F(MonsterCoreTest, AVehicleStandsOutsideTheRelationshipTable) {
  Start({});
  CFuncVehicle *vehicle = Make<CFuncVehicle>("func_vehicle");
  EXPECT_EQ(vehicle->Classify(), 17);
  // The insect is a telling judge here, as the table gives it fear toward classes as different as
  // 0, 14 and 16. Getting no feeling from it shows that class 17 is kept out of the lookup.
  for (int judge : {int{CLASS_HUMAN_MILITARY}, int{CLASS_INSECT}, 14, 15, 16})
    EXPECT_EQ(Monster(judge)->IRelationship(vehicle), R_NONE) << judge;
}

TEST_F(MonsterCoreTest, PlayerReactionOverridesTheTableTowardPlayersOnly) {
  StartWithPlayer();
  // Entity 0 is the world and the player slots follow it, so index 1 is the first player.
  CBaseEntity *player = CBaseEntity::Instance(INDEXENT(1));
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->Classify(), CLASS_PLAYER);
  struct Case {
    // Reaction 0 leaves the table's answer, 1 gives no feeling and 4 gives hate, provoked or not.
    // With 2 and 3, and with the unlisted -5, the monster feels nothing until it is provoked and
    // hates the player afterwards.
    int react;
    bool provoked;
    int expected;
  };
  // A scientist's class is an ally of players by the table.
  const Case cases[] = {
      {0, false, R_ALLY}, {0, true, R_ALLY}, {1, false, R_NONE}, {1, true, R_NONE}, {4, false, R_HATE},
      {4, true, R_HATE},  {2, false, R_NONE}, {2, true, R_HATE}, {3, false, R_NONE}, {3, true, R_HATE},
      {-5, false, R_NONE}, {-5, true, R_HATE},
  };
  for (const Case &c : cases) {
    CBaseMonster *monster = Monster(CLASS_HUMAN_PASSIVE, c.react);
    // The memory bit is set directly, so the test needs no damage and no combat to make a provoked
    // monster.
    if (c.provoked) monster->Remember(MEM_PROVOKED);
    EXPECT_EQ(monster->IRelationship(player), c.expected) << "react " << c.react << " provoked " << c.provoked;
    // Toward anything else the table still decides.
    CBaseMonster *soldier = Monster(CLASS_HUMAN_MILITARY);
    // The expected hate holds for every row, including the ones whose reaction makes the monster
    // indifferent to players. A reaction that leaked into other relationships would show up here.
    EXPECT_EQ(monster->IRelationship(soldier), R_HATE);
  }
}

TEST_F(MonsterCoreTest, AMonsterTargetIsSeenAsAMonsterAndTogglesOnAndOff) {
  CBaseEntity *off = Target("post", "5", "1");
  ASSERT_NE(off, nullptr);
  EXPECT_TRUE(off->pev->flags & FL_MONSTER);
  // The target carries the monster flag but has no monster object behind it. Code that finds
  // entities by FL_MONSTER must therefore check this pointer before using it.
  EXPECT_EQ(off->MyMonsterPointer(), nullptr);
  // Health doubles as the on and off state: 0 is off and 1 is on. That is why IsAlive follows the
  // toggle without any state of its own.
  EXPECT_EQ(off->pev->health, 0);
  EXPECT_EQ(off->GetState(), STATE_OFF);
  EXPECT_EQ(Monster(CLASS_HUMAN_MILITARY)->IRelationship(off), R_HATE);  // judged as an alien soldier
  off->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(off->pev->health, 1);
  EXPECT_EQ(off->GetState(), STATE_ON);
  EXPECT_TRUE(off->IsAlive());
  // USE_ON asks for a state and not a change, so a target that is already on must stay on.
  // Treating it as a toggle would switch it off here.
  off->Use(nullptr, nullptr, USE_ON, 0);  // already on
  EXPECT_EQ(off->GetState(), STATE_ON);
  off->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(off->GetState(), STATE_OFF);
}

}  // namespace

namespace {

TEST(MonsterTasks, TheFrameworkNumbersTheStockTasksWithTwoInserted) {
  struct Row {
    int task, stock, derived;
  };
  // Two insertions shift the numbers. TASK_GET_PATH_TO_SCRIPT takes 14, so stock 14 to 81 move up
  // by one, and TASK_END_SCRIPT takes 83, so stock 82 and above move up by two. For example, stock
  // 13 stays 13, stock 14 becomes 15, stock 81 becomes 82 and stock 82 becomes 84.
  const Row rows[] = {
      {TASK_WAIT_SECONDS, 1, 1},           {TASK_WALK_TO_TARGET, 5, 5},        {TASK_RUN_TO_TARGET, 6, 6},
      {TASK_PATH_TO_SPOT, 12, 12},         {TASK_PATH_TO_TARGET, 13, 13},      {TASK_GET_PATH_TO_SCRIPT, -1, 14},
      {TASK_PATH_TO_HINT_NODE, 14, 15},    {TASK_FACE_IDEAL, 28, 29},          {TASK_SPECIAL_ATTACK2, 45, 46},
      {TASK_GUARD, 48, 49},                {TASK_SOUND_NOTE, 55, 56},          {TASK_FIND_COVER_FROM_ENEMY, 71, 72},
      {TASK_DIE, 76, 77},                  {TASK_WAIT_FOR_SCRIPT, 77, 78},     {TASK_PLAY_SCRIPT, 78, 79},
      {TASK_ENABLE_SCRIPT, 79, 80},        {TASK_PLANT_ON_SCRIPT, 80, 81},     {TASK_FACE_SCRIPT, 81, 82},
      {TASK_END_SCRIPT, -1, 83},           {TASK_WAIT_RANDOM, 82, 84},         {TASK_STOP_MOVING, 84, 86},
      {TASK_WAIT_FOR_MOVEMENT, 89, 91},    {LAST_COMMON_TASK, 90, 92},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(row.task, row.derived) << "stock " << row.stock;
    // The inserted tasks are marked -1 because they have no stock number to translate. For them
    // only the derived number is checked.
    if (row.stock > 0) {
      EXPECT_EQ(TaskOfStockNumber(row.stock), row.derived) << "stock " << row.stock;
    }
  }
  // A creature's own tasks follow the last common one: the stock 91 is 93.
  EXPECT_EQ(TaskOfStockNumber(91), 93);
  EXPECT_EQ(TaskOfStockNumber(104), 106);
}

}  // namespace

// The script's move mode picks the schedule a monster follows when it is asked for
// SCHEDULE_SCRIPT. The first half checks the lists task by task, the second half the modes that
// have none.
TEST_F(MonsterCoreTest, ScriptScheduleByMoveModeEndsWithItsOwnTaskAndFallsBackWithoutOne) {
  Start({});
  CBaseMonster *monster = Monster(0);
  CCineMonster *script = Make<CCineMonster>("scripted_sequence");
  monster->m_pCine = script;
  struct Case {
    int moveTo;
    const char *schedule;
    std::vector<int> tasks;
  };
  // The lists use the framework's task numbers. Walking reads as: walk to the target (5), wait for
  // the movement (91), plant (81), face the script (82), face the ideal yaw (29), enable (80),
  // wait (78), play (79), end (83). Modes 4 and 6 share one schedule, and each list closes with
  // the inserted task 83.
  const Case cases[] = {
      {0, "WaitForScript", {86, 78, 79, 83}},
      {1, "WalkToScript", {5, 91, 81, 82, 29, 80, 78, 79, 83}},
      {2, "RunToScript", {6, 91, 81, 82, 29, 80, 78, 79, 83}},
      {4, "TeleportToScript", {81, 78, 79, 83}},
      {5, "FaceScript", {86, 82, 29, 78, 79, 83}},
      {6, "TeleportToScript", {81, 78, 79, 83}},
  };
  for (const Case &c : cases) {
    script->m_fMoveTo = c.moveTo;
    const Schedule_t *schedule = monster->GetScheduleOfType(SCHEDULE_SCRIPT);
    ASSERT_NE(schedule, nullptr) << c.moveTo;
    EXPECT_STREQ(schedule->pName, c.schedule);
    EXPECT_EQ(schedule->iInterruptMask, 0x300);
    EXPECT_EQ(schedule->iSoundMask, 0);
    std::vector<int> tasks;
    for (int i = 0; i < schedule->cTasks; ++i) tasks.push_back(schedule->pTasklist[i].iTask);
    EXPECT_EQ(tasks, c.tasks) << c.schedule;
    EXPECT_EQ(schedule->pTasklist[0].flData, c.moveTo == 1 || c.moveTo == 2 ? 1.0f : 0.0f);
  }
  // This relies on the loop above ending with mode 6, which leaves the teleport schedule selected.
  // The lookup by name has to return the very same schedule object, not an equal copy.
  EXPECT_EQ(monster->ScheduleFromName("TeleportToScript"), monster->GetScheduleOfType(SCHEDULE_SCRIPT));
  // Modes without a schedule, and a monster whose script is gone, stand idle.
  for (int moveTo : {3, 7, 100, -1}) {
    // A failed lookup clears the monster's script, as the last check in this loop shows, so each
    // round has to attach it again. Otherwise later rounds would test a monster without a script
    // and not the mode in question.
    monster->m_pCine = script;
    script->m_fMoveTo = moveTo;
    host.clearAlerts();
    const Schedule_t *schedule = monster->GetScheduleOfType(SCHEDULE_SCRIPT);
    ASSERT_NE(schedule, nullptr) << moveTo;
    // Either idle schedule is a valid fallback, so the test accepts both names and does not depend
    // on which one the idle choice lands on.
    EXPECT_TRUE(FStrEq(schedule->pName, "IdleStand") || FStrEq(schedule->pName, "Active Idle")) << moveTo;
    EXPECT_EQ(AlertCount("Script failed for monster_core_test\n"), 1) << moveTo;
    EXPECT_EQ(static_cast<CCineMonster *>(monster->m_pCine), nullptr);
  }
}

namespace {

// The monster the makers make.
using CKxMadeMonster = CKxThinker;

extern "C" void monstermaker(entvars_t *pev);

class MonsterMakerTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["monstermaker"] = monstermaker;
    // The maker creates its children by classname, so the test monster needs a factory of its own.
    // GetClassPtr attaches a new object of the class to the entity variables it is handed.
    factories["monster_kx_made"] = [](entvars_t *pev) { GetClassPtr(reinterpret_cast<CKxMadeMonster *>(pev)); };
  }

  // The defaults describe a maker that decides after half a second, makes up to three monsters and
  // fires "heard", where a recorder notes each use. A test's own keys are appended after the
  // defaults.
  void Level(Keys maker) {
    Keys all = {{"classname", "monstermaker"}, {"monstertype", "monster_kx_made"}, {"origin", "0 0 40"},
                {"delay", "0.5"},              {"monstercount", "3"},              {"target", "heard"},
                {"m_iClass", "14"},            {"m_iPlayerReact", "1"}};
    all.insert(all.end(), maker.begin(), maker.end());
    Start({all, Recorder("heard")});
  }

  std::vector<CBaseMonster *> Made() {
    std::vector<CBaseMonster *> out;
    // Each search continues after the entity found last, and null starts from the beginning of the
    // entity list.
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "monster_kx_made"); e;
         e = UTIL_FindEntityByClassname(e, "monster_kx_made"))
      out.push_back(e->MyMonsterPointer());
    return out;
  }

  void Seconds(float seconds) {
    // Adding a half before the cast rounds to the nearest tenth, so a product that lands just
    // under a whole number does not lose a frame. For example, 1.8 seconds give 18 frames.
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) host.runFrame(0.1f);
  }

  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }
};

TEST_F(MonsterMakerTest, ChildrenTakeTheMakersClassAndReactionAndMeetItsTarget) {
  Level({});
  // Six frames pass the half second delay once but stay short of a second interval, so exactly one
  // child is expected although the count allows three.
  Seconds(0.6f);
  const auto made = Made();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->m_iClass, 14);
  EXPECT_EQ(made[0]->Classify(), 14);
  EXPECT_EQ(made[0]->m_iPlayerReact, 1);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].activator, made[0]) << "the target meets the new monster";
}

TEST_F(MonsterMakerTest, ASpawnDelayFiresTheTargetAtTheDecisionAndMakesTheMonsterLater) {
  Level({{"spawndelay", "2"}});
  Seconds(0.6f);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  CBaseEntity *maker = CBaseEntity::Instance(g_engfuncs.find_entity_by_string(nullptr, "classname", "monstermaker"));
  // At the moment of the decision there is no monster yet, so the maker itself stands as the
  // activator. Without a spawn delay the child takes that place.
  EXPECT_EQ(CKxRecorder::sUses[0].activator, maker);
  EXPECT_TRUE(Made().empty());
  // The decision falls at about 0.5 seconds, so the monster is due at about 2.5. The clock stands
  // at 2.4 here, still too early, and at 2.7 after the next step.
  Seconds(1.8f);
  EXPECT_TRUE(Made().empty());
  Seconds(0.3f);
  ASSERT_EQ(Made().size(), 1u);
  EXPECT_EQ(Made()[0]->m_iClass, 14);
}

TEST_F(MonsterMakerTest, ChildrenFadeByTheirCountAndTheKeepFlag) {
  struct Case {
    const char *count, *flags;
    bool fades;
  };
  // A maker with a single child leaves the body, and flag 16 keeps the bodies of a maker with a
  // count of three. An endless maker, with count -1, fades its children even with that flag, since
  // its bodies would pile up without limit.
  const Case cases[] = {{"1", "0", false}, {"1", "16", false}, {"3", "0", true},
                        {"3", "16", false}, {"-1", "16", true}, {"-1", "0", true}};
  std::vector<Keys> makers;
  for (int i = 0; i < 6; ++i) {
    // The makers stand 300 units apart, so each 32 unit wide child has its own free place and none
    // blocks its neighbour. The netname gives each child a name the test can look it up by.
    const std::string x = std::to_string(i * 300);
    makers.push_back({{"classname", "monstermaker"}, {"monstertype", "monster_kx_made"}, {"origin", x + " 0 40"},
                      {"delay", "0.5"}, {"monstercount", cases[i].count}, {"spawnflags", cases[i].flags},
                      {"netname", "child" + std::to_string(i)}});
  }
  Start(makers);
  Seconds(0.6f);
  for (int i = 0; i < 6; ++i) {
    CBaseEntity *child = Named(("child" + std::to_string(i)).c_str());
    ASSERT_NE(child, nullptr) << i;
    // The owner link is read after the death: a child that still has its owner then is one that
    // fades, and one without it keeps its body.
    child->MyMonsterPointer()->Killed(child->pev, 0);
    EXPECT_EQ(!FNullEnt(child->pev->owner), cases[i].fades) << cases[i].count << " " << cases[i].flags;
  }
}

// Its start-on flag neither starts it nor keeps it going after a use: each
// use makes one monster and the intervals after it make none.
TEST_F(MonsterMakerTest, ACyclicMakerDoesNotStartOnItsOwn) {
  // The value 5 combines bit 1, start on, with bit 4, cyclic. A name is also given so that the
  // maker can be used.
  Level({{"targetname", "gate"}, {"spawnflags", "5"}});
  Seconds(2);
  EXPECT_TRUE(Made().empty());
  // No frame runs between the use and the check, so the monster has to be made within the use
  // itself.
  Named("gate")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  ASSERT_EQ(Made().size(), 1u);
  UTIL_SetOrigin(Made()[0]->pev, Vector(500, 0, 40));  // it walks off, leaving the place free
  Seconds(2);
  EXPECT_EQ(Made().size(), 1u) << "nothing more without a use";
  Named("gate")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Made().size(), 2u);
}

// The AI sound list keeps its think on the framework's schedule: a second
// after the level starts, then every 0.3 s, each think freeing what has
// expired and, with the report on, counting both chains.
TEST_F(MonsterMakerTest, TheSoundListThinksOnTheFrameworksScheduleFreeingWhatExpired) {
  console.set("displaysoundlist", "1");
  StartWithPlayer();
  CSoundEnt *list = pSoundEnt;
  ASSERT_NE(list, nullptr);
  const float start = host.globals().time;
  EXPECT_FLOAT_EQ(list->m_fNextThink, start + 1);
  EXPECT_FLOAT_EQ(list->ScheduledThink(), start + 1);
  // The first sound runs out at 0.5 seconds and the second at 1.2, but expiry takes effect only
  // when the list thinks, at about 1.0 and 1.3. So the first think frees the combat sound alone
  // and the second frees the danger. The third sound counted as active was in the list before
  // these two.
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(0, 0, 0), 10, 0.5f);
  CSoundEnt::InsertSound(AISOUND_DANGER, Vector(0, 0, 0), 10, 1.2f);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 3);
  Seconds(0.9f);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 3) << "nothing expires before the first think";
  Seconds(0.1f);
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 2);
  EXPECT_FLOAT_EQ(list->m_fNextThink, host.globals().time + 0.3f);
  // The report gives the active sounds, the free ones and the change since the last report. Active
  // and free add up to 64 both times: 2 and 62, then 1 and 63. The change is 2 at first and 1 - 2
  // = -1 at the second think.
  EXPECT_EQ(AlertCount("Soundlist: 2 / 62  (2)\n"), 1);
  Seconds(0.4f);  // past the second think, 0.3 s later
  EXPECT_EQ(list->ISoundsInList(SOUNDLIST_ACTIVE), 1) << "the danger expired by the second think";
  EXPECT_EQ(AlertCount("Soundlist: 1 / 63  (-1)\n"), 1);
}

}  // namespace

namespace {

class TalkerTest : public KxFixture {
 protected:
  // The keys go in before TalkInit and Precache, because those turn the voice and the map's
  // sentences into the group names. Called in another order, the groups checked by the tests would
  // not be filled from the keys.
  CTalkMonster *Talker(const Keys &keys) {
    CTalkMonster *talker = Make<CTalkMonster>("monster_talker");
    for (const auto &[key, value] : keys) {
      KeyValueData kvd{"monster_talker", key.c_str(), value.c_str(), 0};
      // Spawn flags live in the shared entity variables and not among the keys handled by the
      // class, so they are written directly.
      if (key == "spawnflags") {
        talker->pev->spawnflags = std::atoi(value.c_str());
        continue;
      }
      talker->KeyValue(&kvd);
    }
    talker->pev->health = 20;
    talker->pev->flags |= FL_MONSTER;
    // Both the current and the ideal state are set to idle, so that no pending change of state
    // gets in the way of a use.
    talker->m_MonsterState = talker->m_IdealMonsterState = MS_IDLE;
    talker->TalkInit();
    talker->CTalkMonster::Precache();
    return talker;
  }
};

TEST_F(TalkerTest, AVoiceOfItsOwnNamesNineteenGroupsWithTheRefusalSeventh) {
  Start({});
  CTalkMonster *plain = Talker({{"SpeakAs", "BA"}});
  EXPECT_STREQ(plain->m_szGroup[0], "BA_ANSWER");
  EXPECT_STREQ(plain->m_szGroup[4], "BA_OK");
  EXPECT_STREQ(plain->m_szGroup[6], "BA_NOTOK");
  EXPECT_STREQ(plain->m_szGroup[7], "BA_STOP");
  EXPECT_STREQ(plain->m_szGroup[18], "BA_MORTAL");
  // Flag 256 marks a pre-disaster talker, which draws on a different set of groups for being used.
  // The map's sentences replace entries 4 and 6, while entry 5 has no override and keeps the
  // pre-disaster name.
  CTalkMonster *early = Talker({{"SpeakAs", "BA"}, {"spawnflags", "256"}, {"UseSentence", "GO_ON"},
                                {"RefusalSentence", "NO_WAY"}});
  EXPECT_STREQ(early->m_szGroup[4], "GO_ON") << "the map's use sentence wins";
  EXPECT_STREQ(early->m_szGroup[5], "BA_PWAIT");
  EXPECT_STREQ(early->m_szGroup[6], "NO_WAY");
  // Without the map's sentences the same flag leaves its own groups in entries 4 and 6, where the
  // plain talker has BA_OK and BA_NOTOK.
  CTalkMonster *other = Talker({{"SpeakAs", "BA"}, {"spawnflags", "256"}});
  EXPECT_STREQ(other->m_szGroup[4], "BA_PFOLLOW");
  EXPECT_STREQ(other->m_szGroup[6], "BA_POK");
  EXPECT_EQ(SG_COUNT, 19);
}

TEST_F(TalkerTest, APreDisasterTalkerFollowsAPlayerOnlyWhileItsMasterIsOn) {
  StartWithPlayer({Recorder("gate")});
  CBaseEntity *player = CBaseEntity::Instance(INDEXENT(1));
  // The recorder serves as the master, since its state can be set by hand to open or close the
  // gate.
  auto *gate = static_cast<CKxRecorder *>(Named("gate"));
  CTalkMonster *alone = Talker({{"spawnflags", "256"}});
  alone->FollowerUse(player, player, USE_TOGGLE, 0);
  EXPECT_FALSE(alone->IsFollowing()) << "pre-disaster without a master declines";

  CTalkMonster *guarded = Talker({{"spawnflags", "256"}, {"master", "gate"}});
  gate->state = STATE_OFF;
  guarded->FollowerUse(player, player, USE_TOGGLE, 0);
  EXPECT_FALSE(guarded->IsFollowing()) << "held by its master";
  gate->state = STATE_ON;
  guarded->FollowerUse(player, player, USE_TOGGLE, 0);
  EXPECT_TRUE(guarded->IsFollowing());
  EXPECT_EQ(static_cast<CBaseEntity *>(guarded->m_hTargetEnt), player);
  guarded->FollowerUse(player, player, USE_TOGGLE, 0);
  EXPECT_FALSE(guarded->IsFollowing()) << "a second use stops it";

  // A scripted monster without a script it may leave ignores the use.
  guarded->FollowerUse(player, player, USE_TOGGLE, 0);
  ASSERT_TRUE(guarded->IsFollowing());
  // Only the ideal state changes; the current one is still idle. The use must be refused already
  // when a script is on its way, before the monster has entered it.
  guarded->m_IdealMonsterState = MS_SCRIPT;
  guarded->FollowerUse(player, player, USE_TOGGLE, 0);
  EXPECT_TRUE(guarded->IsFollowing());
}

// A creature names its own groups only when the map gave it no voice.
TEST_F(TalkerTest, ACreatureKeepsTheVoiceTheMapGaveIt) {
  Start({});
  // The lambda is generic because the two creatures are different classes. It samples the first,
  // an inner and the last group, so a creature that overwrote only part of the voice would be
  // noticed at one of these three.
  const auto groups = [this](auto *talker, const char *speakAs) {
    if (speakAs) {
      KeyValueData kvd{"monster_talker", "SpeakAs", speakAs, 0};
      talker->KeyValue(&kvd);
    }
    talker->TalkInit();
    return std::vector<std::string>{talker->m_szGroup[0], talker->m_szGroup[7], talker->m_szGroup[18]};
  };
  const std::vector<std::string> voiced = {"BA_ANSWER", "BA_STOP", "BA_MORTAL"};
  EXPECT_EQ(groups(Make<CScientist>("monster_scientist"), "BA"), voiced);
  EXPECT_EQ(groups(Make<CZazezu>("monster_zazezu"), "BA"), voiced);
  CScientist *own = Make<CScientist>("monster_scientist");
  own->TalkInit();
  EXPECT_STREQ(own->m_szGroup[0], "SC_ANSWER");
}

TEST_F(TalkerTest, FiveClassesAreFriends) {
  EXPECT_EQ(ARRAYSIZE(CTalkMonster::m_szFriends), 5u);
  EXPECT_STREQ(CTalkMonster::m_szFriends[3], "monster_zazezu_suit");
  EXPECT_STREQ(CTalkMonster::m_szFriends[4], "monster_barniel");
}

}  // namespace

namespace {

class ScriptedSentenceTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["scripted_sentence"] = scripted_sentence;
    factories["monster_furniture"] = monster_furniture;
    // A group's number is queued negated: the first group (0) cannot be.
    host.files.addFile("sound/sentences.txt", "HEV_ZZZ0 a\nHEV_AAA0 a\n");
  }

  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

  // Frames without the player's commands: the suit keeps what it was given.
  void Seconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) host.runFrame(0.1f);
  }
};

// Without a speaker the sentence goes to the player's suit; the entity is on
// while it plays and takes no use until its refire delay has passed.
TEST_F(ScriptedSentenceTest, WithoutASpeakerTheSuitSaysItAndTheStateFollowsIt) {
  StartWithPlayer({{{"classname", "scripted_sentence"}, {"targetname", "say"}, {"sentence", "HEV_AAA"},
                    {"duration", "1"}, {"refire", "2"}}});
  auto *ann = static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1)));
  // Bit 31 of the weapons mask is the suit, without which the player has no voice to speak
  // through. The shift is done unsigned because a signed 1 would be moved into the sign bit.
  ann->pev->weapons |= static_cast<int>(1u << 31);
  CBaseEntity *say = Named("say");
  const auto queued = [ann] {
    int n = 0;
    // Zero marks an empty place in the play list, which is also why a group numbered 0 cannot be
    // told apart from nothing once queued.
    for (int entry : ann->m_rgSuitPlayList) n += entry != 0;
    return n;
  };
  EXPECT_EQ(say->GetState(), STATE_OFF);
  say->Use(ann, ann, USE_TOGGLE, 0);
  Seconds(0.1f);
  EXPECT_EQ(say->GetState(), STATE_ON);
  EXPECT_EQ(queued(), 1);
  Seconds(1.1f);
  EXPECT_EQ(say->GetState(), STATE_OFF);
  // The list is emptied by hand so that the next count shows only what the later use adds, not the
  // first sentence still waiting.
  for (int &entry : ann->m_rgSuitPlayList) entry = 0;
  say->Use(ann, ann, USE_TOGGLE, 0);  // within the refire delay
  Seconds(0.1f);
  EXPECT_EQ(queued(), 0);
  // This brings the clock to more than three seconds after the first use, past the duration of 1
  // and the refire delay of 2 even when they are added together.
  Seconds(2);
  say->Use(ann, ann, USE_TOGGLE, 0);
  Seconds(0.1f);
  EXPECT_EQ(queued(), 1);
}

TEST_F(ScriptedSentenceTest, WithoutSpeakerOrPlayerItSaysSoOnceAndGivesUp) {
  // There is no targetname and nothing uses the entity, so it has to start on its own. Four
  // seconds with no refire delay give it ample time to repeat the message, and the count of one
  // shows that it stops trying.
  Start({{{"classname", "scripted_sentence"}, {"sentence", "HEV_AAA"}, {"refire", "0"}}});
  for (int i = 0; i < 40; ++i) host.runFrame(0.1f);
  EXPECT_EQ(AlertCount("ScriptedSentence: can't find \"player\" to play HEV sentence!?\n"), 1);
}

// A sentence whose speaker is "*locus" is said by what used it; a use
// without an activator finds no one.
TEST_F(ScriptedSentenceTest, ALocusSpeakerIsTheActivatorOfTheUse) {
  Start({{{"classname", "scripted_sentence"}, {"targetname", "say"}, {"sentence", "HEV_AAA"}, {"entity", "*locus"},
          {"duration", "1"}},
         {{"classname", "monster_furniture"}, {"targetname", "chair"}}});
  CBaseEntity *say = Named("say");
  say->Use(nullptr, nullptr, USE_TOGGLE, 0);
  Seconds(0.1f);
  EXPECT_EQ(AlertCount("Playing sentence HEV_AAA (1.0)\n"), 0);
  EXPECT_EQ(say->GetState(), STATE_OFF);
  // The chair is passed as the activator, the first argument, and that is the one "*locus" stands
  // for. The caller stays null in both uses, so it cannot be what makes the difference.
  say->Use(Named("chair"), nullptr, USE_TOGGLE, 0);
  Seconds(0.1f);
  EXPECT_EQ(AlertCount("Playing sentence HEV_AAA (1.0)\n"), 1);
  EXPECT_EQ(say->GetState(), STATE_ON);
}

TEST_F(ScriptedSentenceTest, FurnitureTakesTheClassTheMapGivesIt) {
  Start({{{"classname", "monster_furniture"}, {"targetname", "chair"}, {"m_iClass", "5"}},
         {{"classname", "monster_furniture"}, {"targetname", "table"}}});
  EXPECT_EQ(Named("chair")->Classify(), 5);
  EXPECT_EQ(Named("table")->Classify(), CLASS_NONE);
  EXPECT_EQ(Named("chair")->ObjectCaps(), 0);
}

}  // namespace

namespace {

// A flyer in the framework's walking contents (-19) is not in water: it keeps
// to the air nodes; other water sends it to the water nodes.
TEST(KxNodeGraph, AFlyerInWalkingContentsUsesAirNodes) {
  // The entity is built on the stack without the engine, which works because the node type is
  // chosen from the movement type and the water fields set here.
  entvars_t vars{};
  CBaseEntity flyer;
  flyer.pev = &vars;
  struct Case {
    int movetype, waterlevel, watertype, expected;
  };
  // The second and third rows differ only in the kind of contents, so the water level alone must
  // not send a flyer to the water nodes. The last row shows that a walker stays on land nodes even
  // in deep water.
  const Case cases[] = {
      {MOVETYPE_FLY, 0, CONTENTS_EMPTY, NODE_TYPE_AIR},   {MOVETYPE_FLY, 2, CONTENTS_WALK, NODE_TYPE_AIR},
      {MOVETYPE_FLY, 2, CONTENTS_WATER, NODE_TYPE_WATER}, {MOVETYPE_FLY, 1, CONTENTS_SWIM, NODE_TYPE_WATER},
      {MOVETYPE_STEP, 2, CONTENTS_WATER, NODE_TYPE_LAND},
  };
  for (const Case &c : cases) {
    vars.movetype = c.movetype;
    vars.waterlevel = c.waterlevel;
    vars.watertype = c.watertype;
    EXPECT_EQ(WorldGraph.NodeType(&flyer), c.expected) << c.movetype << " " << c.waterlevel << " " << c.watertype;
  }
}

// A node keeps the hint type the map gives it; the framework's entity keys
// then report the key as not theirs.
TEST(KxNodeGraph, ANodeKeepsItsHintTypeThoughTheKeyIsReportedUnhandled) {
  entvars_t vars{};
  CNodeEnt node;
  node.pev = &vars;
  // The handled mark starts at 1 here and at 0 for the activity key below. Each begins at the
  // opposite of what is expected, so the checks prove that the call wrote the mark and did not
  // just leave it.
  KeyValueData hint{"info_node", "hinttype", "104", 1};
  node.KeyValue(&hint);
  EXPECT_EQ(node.m_sHintType, 104);
  EXPECT_EQ(hint.fHandled, 0);
  KeyValueData activity{"info_node", "activity", "7", 0};
  node.KeyValue(&activity);
  EXPECT_EQ(node.m_sHintActivity, 7);
  EXPECT_EQ(activity.fHandled, 1);
}

// A level of nodes without a graph: the test hull waits a second, tells the
// clients the graph is out of date, builds it a second later and goes. A
// node viewer then draws ten of the graph's node pairs a frame and goes.
TEST_F(MonsterCoreTest, TheTestHullBuildsTheGraphAndAViewerDrawsItTenPairsAFrame) {
  vt::host::ScratchFolder folder;  // where the graph is written
  ASSERT_TRUE(host.files.setRoot(folder.path()));
  factories["info_node"] = info_node;
  factories["node_viewer"] = node_viewer;
  // The top of the box is a floor at z 0, and the nodes are placed 20 units above it. Fourteen
  // nodes 120 units apart run along it from x -800 to 760.
  host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0)});
  std::vector<Keys> map;
  for (int i = 0; i < 14; ++i)
    map.push_back({{"classname", "info_node"}, {"origin", std::to_string(-800 + 120 * i) + " 0 20"}});
  StartWithPlayer(map);
  const float start = gpGlobals->time;
  auto told = [&] {
    for (const auto &m : messages.messages)
      if (messages.decode(m).name == "TextMsg" &&
          messages.decode(m).text("message") == "Node Graph out of Date. Rebuilding...")
        return true;
    return false;
  };
  // A time of -1 means the event has not happened yet, so only the first frame that shows it is
  // recorded. The loop stops at the build or after 40 frames, and a graph that never comes then
  // fails the time checks instead of hanging.
  float toldAt = -1, builtAt = -1;
  for (int frame = 0; frame < 40 && builtAt < 0; ++frame) {
    RunFrame();
    if (toldAt < 0 && told()) toldAt = gpGlobals->time - start;
    if (WorldGraph.m_fGraphBuilt) builtAt = gpGlobals->time - start;
  }
  // The times are sampled once a frame, so the tolerance leaves room for an event seen one tenth
  // of a second late.
  EXPECT_NEAR(toldAt, 1, 0.15f);
  EXPECT_NEAR(builtAt, 2, 0.15f);
  RunFrame();
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "testhull"), nullptr) << "gone once the graph is built";

  CBaseEntity *viewer = CBaseEntity::Create("node_viewer", Vector(-800, 0, 20), Vector(0, 0, 0), nullptr);
  ASSERT_NE(viewer, nullptr);
  // The viewer removes itself, after which a plain pointer would refer to a dead entity. The
  // handle turns null at that point and ends the loop.
  EHANDLE held;
  held = viewer;
  std::vector<size_t> beams;
  for (int frame = 0; frame < 6 && held; ++frame) {
    // Clearing the messages before each frame makes every count the beams of that frame alone,
    // which is what the limit of ten applies to.
    messages.messages.clear();
    RunFrame();
    size_t n = 0;
    for (const auto &m : messages.messages)
      n += vt::host::DecodeEngineMessage(m.type, m.payload.data(), m.payload.size()).name == "beam points";
    beams.push_back(n);
  }
  EXPECT_EQ(static_cast<CBaseEntity *>(held), nullptr);
  ASSERT_GE(beams.size(), 2u);
  EXPECT_EQ(beams[0], 10u) << "ten pairs a frame";
  EXPECT_GT(beams[1], 0u) << "and the rest the next frame";
}

}  // namespace
