// Schedules as data, the schedule loop with its limit and its fail path, the
// choice of a schedule by state and by type, and tasks with nothing to act on.
#include <sstream>

#include "ai_fixture.h"
#include "scripted.h"

namespace {

// Not const because TenInstantTasksPerThinkTheRestOnTheNext fills it at run time. kFifteen only
// points here, so the entries must be written before a monster runs that schedule.
Task_t kFifteenRemembers[15];
const Schedule_t kFifteen = {kFifteenRemembers, 15, 0, 0, "Fifteen"};

// The two remember tasks bracket the one that fails. Memory equal to 1 then proves that the first
// ran and that the loop stopped before the third, which would have added bit 2.
const Task_t kFailingTasks[] = {{TASK_REMEMBER, 1}, {TASK_FIND_HINT_NODE, 0}, {TASK_REMEMBER, 2}};
const Schedule_t kFailing = {kFailingTasks, 3, 0, 0, "Failing"};

// A monster whose own choice of schedule a test sets.
class CChoosingMonster : public CTestMonster {
 public:
  // A null choice falls through to the base class, so a test can force one schedule and later hand
  // the decision back by clearing m_choice.
  const Schedule_t *GetSchedule() override { return m_choice ? m_choice : CBaseMonster::GetSchedule(); }
  const Schedule_t *m_choice;
};

class ScheduleTest : public AiFixture {
 protected:
  // Current and ideal state start out equal, so the first MaintainSchedule sees no state change
  // and takes the schedule the test asked for. A test that wants a state change sets
  // m_IdealMonsterState afterwards.
  CChoosingMonster *Chooser(const Schedule_t *choice) {
    CChoosingMonster *monster = Make<CChoosingMonster>("monster_test");
    monster->pev->health = 20;
    monster->m_choice = choice;
    monster->m_MonsterState = MS_IDLE;
    monster->m_IdealMonsterState = MS_IDLE;
    return monster;
  }
};

TEST_F(ScheduleTest, TenInstantTasksPerThinkTheRestOnTheNext) {
  // Memory bits from 0x100 up: stopping to move forgets a lower one.
  for (int i = 0; i < 15; ++i) kFifteenRemembers[i] = {TASK_REMEMBER, static_cast<float>(0x100 << i)};
  CChoosingMonster *monster = Chooser(&kFifteen);
  monster->MaintainSchedule();
  EXPECT_EQ(monster->m_pSchedule, &kFifteen);
  // The index still names the tenth task, the last one run; moving on to index 10 is left to the
  // next call.
  EXPECT_EQ(monster->m_iScheduleIndex, 9);
  // Tasks 0 to 9 set the bits 0x100 to 0x20000, ten ones shifted up by eight, which is 0x3ff00.
  EXPECT_EQ(monster->m_afMemory, ((1 << 10) - 1) << 8);

  // Cleared before the second think because the monster chooses again once the last five tasks are
  // done. Those five and the three tasks of IdleStand make eight, within the limit of ten, so both
  // fit in one call.
  monster->m_choice = nullptr;
  monster->MaintainSchedule();
  EXPECT_EQ(monster->m_afMemory, ((1 << 15) - 1) << 8);
  ASSERT_NE(monster->m_pSchedule, nullptr);
  EXPECT_STREQ(monster->m_pSchedule->pName, "IdleStand");  // done: chosen again in the same think
  EXPECT_EQ(monster->m_iScheduleIndex, 2);                  // stop, set activity, now waiting
  EXPECT_EQ(monster->m_iTaskStatus, TS_RUNNING);
}

TEST_F(ScheduleTest, ChangingScheduleClearsEveryConditionAndTheFailSchedule) {
  CChoosingMonster *monster = Chooser(nullptr);
  // Leaves something stale in every field that ChangeSchedule must reset, so that a reset which
  // does nothing cannot pass by luck.
  monster->SetConditions(COND_SEE_ENEMY | COND_NEW_ENEMY | COND_TASK_FAILED);
  monster->m_failSchedule = SCHEDULE_CHASE_ENEMY_FAILED;
  monster->m_iScheduleIndex = 3;
  monster->m_iTaskStatus = TS_COMPLETE;
  monster->ChangeSchedule(monster->GetScheduleOfType(SCHEDULE_AMBUSH));
  EXPECT_EQ(monster->m_afConditions, 0);
  // A fail schedule belongs to the schedule that set it. If it survived the change, a later
  // failure in another schedule would take the wrong way out.
  EXPECT_EQ(monster->m_failSchedule, SCHEDULE_NONE);
  EXPECT_EQ(monster->m_iScheduleIndex, 0);
  EXPECT_EQ(monster->m_iTaskStatus, TS_NEW);

  // Static, as the monster keeps a pointer to its schedule and must not be left with one into a
  // finished stack frame.
  static const Task_t kWait[] = {{TASK_WAIT_FOREVER, 0}};
  // The two schedules are mirror images: this one can be interrupted by a sound but names no kind
  // of sound, the next names a kind but lacks the interrupt bit. Each mismatch has its own alert.
  static const Schedule_t kDeaf = {kWait, 1, COND_HEAR_SOUND, 0, "Deaf"};
  static const Schedule_t kListening = {kWait, 1, 0, AISOUND_COMBAT, "Listening"};
  monster->ChangeSchedule(&kDeaf);
  monster->ChangeSchedule(&kListening);
  EXPECT_EQ(monster->m_pSchedule, &kListening);  // installed anyway
  EXPECT_EQ(AlertCount("COND_HEAR_SOUND with no sound mask!\n"), 1);
  EXPECT_EQ(AlertCount("Sound mask without COND_HEAR_SOUND!\n"), 1);
}

TEST_F(ScheduleTest, AFailedTaskLogsItsIndexAndTakesTheFailSchedule) {
  CChoosingMonster *monster = Chooser(&kFailing);
  // The first call only gets as far as the failure: task 0 sets memory bit 1, task 1 fails, and
  // the index stays there with COND_TASK_FAILED set. Replacing the schedule is the work of the
  // next call.
  monster->MaintainSchedule();
  EXPECT_EQ(monster->m_iScheduleIndex, 1);
  EXPECT_TRUE(monster->HasConditions(COND_TASK_FAILED));
  EXPECT_EQ(monster->m_afMemory, 1);

  // The failure is handled here, and it goes past GetSchedule: m_choice is still kFailing, yet the
  // monster ends up in Fail.
  monster->MaintainSchedule();
  EXPECT_EQ(AlertCount("Schedule Failed at 1!\n"), 1);
  ASSERT_NE(monster->m_pSchedule, nullptr);
  EXPECT_STREQ(monster->m_pSchedule->pName, "Fail");

  // So is a wait for a script that has gone.
  static const Task_t kScripted[] = {{TASK_REMEMBER, 1}, {TASK_REMEMBER, 2}, {TASK_WAIT_FOR_SCRIPT, 0}};
  static const Schedule_t kScriptWait = {kScripted, 3, 0, 0, "ScriptWait"};
  monster->ChangeSchedule(&kScriptWait);
  // Again two calls, one to run into the failure and one to log it. The two remember tasks in
  // front put the failing task at index 2, so the alert text differs from the one counted above.
  monster->MaintainSchedule();
  monster->MaintainSchedule();
  EXPECT_EQ(AlertCount("Schedule Failed at 2!\n"), 1);

  // A fail schedule set by a task is taken instead.
  static const Task_t kChase[] = {{TASK_SET_FAIL_SCHEDULE, SCHEDULE_ALERT_FACE}, {TASK_FIND_HINT_NODE, 0}};
  // The task that sets the fail schedule has to come before the one that can fail, and in the same
  // schedule, since ChangeSchedule clears m_failSchedule.
  static const Schedule_t kChaseLike = {kChase, 2, 0, 0, "ChaseLike"};
  monster->ChangeSchedule(&kChaseLike);
  monster->MaintainSchedule();
  monster->MaintainSchedule();
  EXPECT_STREQ(monster->m_pSchedule->pName, "Alert Face");
}

TEST_F(ScheduleTest, DeadAndScriptedMonstersUseTheBaseChoice) {
  CChoosingMonster *monster = Chooser(&kFifteen);
  // Only the ideal state is set. MaintainSchedule sees that it differs from MS_IDLE, adopts it and
  // picks Die, although m_choice still offers kFifteen.
  monster->m_IdealMonsterState = MS_DEAD;
  monster->MaintainSchedule();
  EXPECT_EQ(monster->m_MonsterState, MS_DEAD);
  ASSERT_NE(monster->m_pSchedule, nullptr);
  EXPECT_STREQ(monster->m_pSchedule->pName, "Die");
}

TEST_F(ScheduleTest, WaitForeverNeverCompletes) {
  CChoosingMonster *monster = Chooser(nullptr);
  monster->ChangeSchedule(monster->GetScheduleOfType(SCHEDULE_AMBUSH));
  // The same schedule is also the monster's own choice, so a fresh selection during the loop would
  // not bring in a different one.
  monster->m_choice = monster->GetScheduleOfType(SCHEDULE_AMBUSH);
  for (int i = 0; i < 50; ++i) {
    host.runFrame(0.1f);
    monster->MaintainSchedule();
  }
  // Ambush has three tasks, so index 2 is the last, the endless wait. It is still running after 50
  // frames of 0.1 s, five seconds in all.
  EXPECT_EQ(monster->m_iScheduleIndex, 2);
  EXPECT_EQ(monster->m_iTaskStatus, TS_RUNNING);
}

// The states and the conditions that pick each schedule.
TEST_F(ScheduleTest, GetScheduleByStateAndConditions) {
  // Each row is one call of GetSchedule. Rows with several conditions pin the priority: a new
  // enemy beats light damage, the first melee attack beats the second ranged one, and in each pair
  // of attacks the first wins.
  const struct {
    MONSTERSTATE state;
    int conditions;
    int memory;
    bool routed;
    bool victoryDance;
    // Becomes the ideal yaw in degrees. The values 29 and 31 lie on either side of the 30 degree
    // limit that separates taking cover from flinching.
    float yawDifference;
    const char *schedule;
  } kCases[] = {
      {MS_NONE, 0, 0, false, false, 0, "Error"},
      {MS_HUNT, 0, 0, false, false, 0, "Error"},
      {MS_PLAYDEAD, 0, 0, false, false, 0, "Error"},
      {MS_IDLE, COND_HEAR_SOUND, 0, true, false, 0, "Alert Face"},
      {MS_IDLE, 0, 0, false, false, 0, "IdleStand"},
      {MS_IDLE, 0, 0, true, false, 0, "Idle Walk"},
      {MS_COMBAT, COND_NEW_ENEMY | COND_LIGHT_DAMAGE, 0, false, false, 0, "Wake Angry"},
      {MS_COMBAT, COND_LIGHT_DAMAGE | COND_SEE_ENEMY, 0, false, false, 0, "Small Flinch"},
      {MS_COMBAT, COND_LIGHT_DAMAGE | COND_SEE_ENEMY, MEM_FLINCHED, false, false, 0, "Chase Enemy"},
      {MS_COMBAT, COND_ENEMY_OCCLUDED, 0, false, false, 0, "Chase Enemy"},
      {MS_COMBAT, 0, 0, false, false, 0, "Combat Face"},
      {MS_COMBAT, COND_SEE_ENEMY | COND_CAN_MELEE_ATTACK1 | COND_CAN_RANGE_ATTACK2, 0, false, false, 0,
       "Range Attack2"},
      {MS_COMBAT, COND_SEE_ENEMY | COND_CAN_MELEE_ATTACK2 | COND_CAN_MELEE_ATTACK1, 0, false, false, 0,
       "Primary Melee Attack"},
      {MS_COMBAT, COND_SEE_ENEMY | COND_CAN_MELEE_ATTACK2, 0, false, false, 0, "Secondary Melee Attack"},
      {MS_COMBAT, COND_SEE_ENEMY | COND_CAN_RANGE_ATTACK1 | COND_CAN_RANGE_ATTACK2, 0, false, false, 0,
       "Range Attack1"},
      {MS_COMBAT, COND_ENEMY_DEAD, 0, false, false, 0, "Alert Stand"},  // no other enemy: alert, chosen again
      {MS_ALERT, COND_ENEMY_DEAD | COND_HEAR_SOUND, 0, false, true, 0, "Victory Dance"},
      {MS_ALERT, COND_ENEMY_DEAD | COND_HEAR_SOUND, 0, false, false, 0, "Alert Face"},
      {MS_ALERT, COND_HEAVY_DAMAGE, 0, false, false, 29, "TakeCoverFromOrigin"},
      {MS_ALERT, COND_LIGHT_DAMAGE, 0, false, false, 31, "Alert Small Flinch"},
      {MS_ALERT, 0, 0, false, false, 0, "Alert Stand"},
      {MS_PRONE, 0, 0, false, false, 0, "Barnacle Victim"},
      {MS_SCRIPT, 0, 0, false, false, 0, "IdleStand"},  // no script holds it
      {MS_DEAD, 0, 0, false, false, 0, "Die"},
  };
  for (const auto &c : kCases) {
    std::vector<vt::host::StudioSequence> sequences = {Sequence(ACT_IDLE, true)};
    // The dance depends on the model: with the same state and conditions, a monster lacking this
    // sequence gets Alert Face instead.
    if (c.victoryDance) sequences.push_back(Sequence(ACT_VICTORY_DANCE));
    CTestMonster *monster = Monster(Vector(0, 0, 0), sequences);
    monster->m_MonsterState = c.state;
    // Written straight into the fields, and GetSchedule is called directly, so the row tests the
    // choice alone without the schedule loop changing state or conditions first.
    monster->m_afConditions = c.conditions;
    monster->m_afMemory = c.memory;
    monster->m_flFieldOfView = 0.5f;  // cover within 30 degrees
    monster->pev->ideal_yaw = c.yawDifference;
    if (c.routed) {
      // Gives the monster a route of one waypoint that is also its goal. In the idle state this
      // turns IdleStand into Idle Walk, unless a heard sound comes first.
      monster->m_movementGoal = GOAL_LOCATION;
      monster->m_Route[0].iType = WAYPOINT_LOCATION | WAYPOINT_GOAL;
    }
    // Drops any random number an earlier row left unused, so that it cannot decide this one.
    host.scriptedLongs.clear();
    if (std::string(c.schedule) == "IdleStand") host.scriptedLongs.push_back(1);  // no active idle
    const Schedule_t *schedule = monster->GetSchedule();
    ASSERT_NE(schedule, nullptr);
    EXPECT_STREQ(schedule->pName, c.schedule) << "state " << c.state << " conditions " << std::hex << c.conditions;
  }
  EXPECT_EQ(AlertCount("MONSTERSTATE IS NONE!\n"), 1);
  // Two, for MS_HUNT and MS_PLAYDEAD. MS_NONE has its own alert, and all three states still return
  // the Error schedule rather than null.
  EXPECT_EQ(AlertCount("Invalid State for GetSchedule!\n"), 2);
  EXPECT_EQ(AlertCount("Script failed for monster_test\n"), 1);
}

// One row per schedule: name, tasks as "number" or "number:data", interrupt
// mask, sound mask. The rows follow the list order.
struct AiScheduleRow {
  const char *name;
  // For example "84 57:1 1:5" is three tasks: 84 without data, 57 with data 1, then 1 with data 5.
  const char *tasks;
  int interrupts;
  int sounds;
};
// Tasks and masks are plain numbers rather than enumerators, so renumbering a task or a condition
// fails the test as well as editing a schedule does. A schedule added to the list needs its row at
// the same position.
const AiScheduleRow kDefaultSchedules[] = {
    {"IdleStand", "84 57:1 1:5", 0x78344, 0x7f},
    {"Idle Trigger", "84 57:1 1:5", 0x300, 0},
    {"Idle Walk", "19:9999 89", 0x78340, 0x59},
    {"Ambush", "84 57:1 83", 0x18300, 0},
    {"Active Idle", "25 14 22 19 89 31 24 15 19 89 23 26", 0x38300, 0x27},
    {"Wake Angry", "84 57:1 65 28", 0, 0},
    {"Alert Face", "84 57:1 28", 0x18304, 0},
    {"Alert Small Flinch", "84 87:64 27 58:5", 0, 0},
    {"Alert Stand", "84 57:1 1:20 4:1", 0x78354, 0x7f},
    {"InvestigateSound", "84 22 16 28 19 89 61:1 1:10 15 19 89 23", 0x30304, 0x20},
    {"Combat Stand", "84 57:1 83", 0x113f00, 0},
    {"Combat Face", "84 57:1 30", 0x113c00, 0},
    {"Standoff", "84 57:1 2:2", 0x131400, 0x20},
    {"Arm Weapon", "84 61:33", 0, 0},
    {"Reload", "84 61:32", 0x200, 0},
    {"Range Attack1", "84 30 34", 0x130321, 0x20},
    {"Range Attack2", "84 30 35", 0x130320, 0x20},
    {"Primary Melee Attack", "84 30 36", 0x110320, 0},
    {"Secondary Melee Attack", "84 30 37", 0x110320, 0},
    {"Special Attack1", "84 30 44", 0x130321, 0x20},
    {"Special Attack2", "84 30 45", 0x130321, 0x20},
    {"Chase Enemy", "59:13 8 18 89", 0x40033c00, 0x20},
    {"tlChaseEnemyFailed", "84 1:0.2 69 18 89 87:2 30 1:1", 0x33c00, 0x20},
    {"Small Flinch", "87:64 84 27", 0, 0},
    {"Die", "84 67 76", 0, 0},
    {"Victory Dance", "84 61:65 1", 0, 0},
    {"Barnacle Victim", "84 61:40 57:41 83", 0, 0},
    {"Barnacle Chomp", "84 61:42 57:43 83", 0, 0},
    {"Error", "84 83", 0, 0},
    {"WalkToScript", "5:1 89 80 81 28 79 77 78", 0x300, 0},
    {"RunToScript", "6:1 89 80 81 28 79 77 78", 0x300, 0},
    {"WaitForScript", "84 77 78", 0x300, 0},
    {"FaceScript", "84 81 28 77 78", 0x300, 0},
    {"Cower", "84 61:25", 0, 0},
    {"TakeCoverFromOrigin", "84 74 18 89 87:2 85:179", 0x10000, 0},
    {"TakeCoverFromBestSound", "84 68 18 89 87:2 85:179", 0x10000, 0},
    {"tlTakeCoverFromEnemy", "84 1:0.2 69 18 89 87:2 30 1:1", 0x10000, 0},
    {"Fail", "84 57:1 1:2 3", 0x3c00, 0},
};

// Writes a schedule in the form of the table's tasks column. Data of zero is left out, and default
// stream formatting prints 0.2f as "0.2" and 9999 as "9999"; data needing more than six
// significant digits would be rounded.
std::string TaskText(const Schedule_t &schedule) {
  std::ostringstream out;
  for (int i = 0; i < schedule.cTasks; ++i) {
    if (i) out << ' ';
    out << schedule.pTasklist[i].iTask;
    if (schedule.pTasklist[i].flData != 0) out << ':' << schedule.pTasklist[i].flData;
  }
  return out.str();
}

TEST(DefaultSchedules, TheListHoldsEachScheduleAsWritten) {
  // Must be an ASSERT: the loop below indexes the table by the list's count, and a longer list
  // would read past the table's end.
  ASSERT_EQ(CBaseMonster::m_scheduleCount, static_cast<int>(ARRAYSIZE(kDefaultSchedules)));
  for (int i = 0; i < CBaseMonster::m_scheduleCount; ++i) {
    const Schedule_t &s = *CBaseMonster::m_scheduleList[i];
    const AiScheduleRow &row = kDefaultSchedules[i];
    EXPECT_STREQ(s.pName, row.name) << i;
    EXPECT_EQ(TaskText(s), row.tasks) << row.name;
    EXPECT_EQ(s.iInterruptMask, row.interrupts) << row.name;
    EXPECT_EQ(s.iSoundMask, row.sounds) << row.name;
  }
  // Idle stand and idle trigger share one task list.
  EXPECT_EQ(CBaseMonster::m_scheduleList[0]->pTasklist, CBaseMonster::m_scheduleList[1]->pTasklist);
}

// Covers both ways to a schedule, by type and by name. They need not agree: the type
// SCHEDULE_CHASE_ENEMY_FAILED gives Fail here, while tlChaseEnemyFailed is found by its name.
TEST_F(ScheduleTest, ScheduleTypesAndNames) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  const struct {
    int type;
    const char *name;
  } kTypes[] = {
      {SCHEDULE_IDLE_WALK, "Idle Walk"},         {SCHEDULE_CHASE_ENEMY_FAILED, "Fail"},
      {SCHEDULE_WAIT_TRIGGER, "Idle Trigger"},   {SCHEDULE_TAKE_COVER_FROM_ENEMY, "tlTakeCoverFromEnemy"},
      {SCHEDULE_ALERT_SMALL_FLINCH, "Alert Small Flinch"}, {SCHEDULE_FAIL, "Fail"},
      {4, "IdleStand"},                          {SCHEDULE_TARGET_FACE, "IdleStand"},
  };
  for (const auto &t : kTypes) {
    // A roll other than 0 keeps the idle types from turning into Active Idle. Types that do not
    // roll leave theirs queued, and as every one is 3 the order does not matter.
    host.scriptedLongs.push_back(3);
    EXPECT_STREQ(monster->GetScheduleOfType(t.type)->pName, t.name) << t.type;
  }
  // A type without a case is reported by its number and answered with IdleStand, so the caller
  // still gets a schedule to run.
  EXPECT_EQ(AlertCount("GetScheduleOfType()\nNo CASE for Schedule Type 4!\n"), 1);

  // Names match whatever their case but must otherwise be exact: the added space in "Idle Stand"
  // finds nothing.
  EXPECT_STREQ(monster->ScheduleFromName("idlestand")->pName, "IdleStand");
  EXPECT_STREQ(monster->ScheduleFromName("TLCHASEENEMYFAILED")->pName, "tlChaseEnemyFailed");
  EXPECT_EQ(monster->ScheduleFromName("Idle Stand"), nullptr);
  EXPECT_EQ(monster->ScheduleFromName(nullptr), nullptr);
  EXPECT_EQ(AlertCount("monster_test set to unnamed schedule!\n"), 1);
}

TEST_F(ScheduleTest, ActiveIdleOnceInFifteenWhenTheClassAllows) {
  struct CIdler : CTestMonster {
    int FCanActiveIdle() override { return 1; }
  };
  CIdler *idler = Make<CIdler>("monster_idler");
  CTestMonster *plain = Monster(Vector(0, 0, 0));
  // One roll for each of the three calls below. The plain monster uses up the second 0 although
  // its class refuses the active idle; otherwise the last call would draw that 0 and not the 1.
  host.scriptedLongs = {0, 0, 1};
  EXPECT_STREQ(idler->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "Active Idle");
  EXPECT_STREQ(plain->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "IdleStand");
  EXPECT_STREQ(idler->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "IdleStand");
}

// A script whose move-to mode has no schedule cannot hold its monster: the
// monster lets go of it and stands idle, as one without a script does.
TEST_F(ScheduleTest, AScriptModeWithoutScheduleLetsTheMonsterGo) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  CCineMonster *script = Make<CCineMonster>("scripted_sequence");
  for (int mode : {0, 1, 2, 4, 5}) {
    // Set again on every pass, and in the second loop this is essential: the pass for mode 3 ends
    // with m_pCine null, so mode 6 would otherwise start without a script.
    monster->m_pCine = script;
    script->m_fMoveTo = mode;
    EXPECT_NE(monster->GetScheduleOfType(SCHEDULE_SCRIPT), nullptr) << mode;
    EXPECT_EQ(monster->m_pCine, script) << mode;
  }
  for (int mode : {3, 6}) {
    monster->m_pCine = script;
    script->m_fMoveTo = mode;
    // Asking for the schedule is itself what releases the monster: m_pCine is null when the call
    // returns, with one alert for each of the two modes.
    const Schedule_t *schedule = monster->GetScheduleOfType(SCHEDULE_SCRIPT);
    ASSERT_NE(schedule, nullptr) << mode;
    EXPECT_STREQ(schedule->pName, "IdleStand");
    EXPECT_EQ(monster->m_pCine, nullptr) << mode;
  }
  EXPECT_EQ(AlertCount("Script failed for monster_test\n"), 2);
}

// Tasks that act on a script or a target fail when there is none; the failed
// schedule stays for the loop to replace.
TEST_F(ScheduleTest, TasksWithNothingToActOnFail) {
  // The model can idle and run but has no walk, which the last part of this test relies on.
  CTestMonster *monster = Monster(Vector(0, 0, 0), {Sequence(ACT_IDLE, true), Sequence(ACT_RUN, true)});
  const Schedule_t *wait = monster->GetScheduleOfType(SCHEDULE_AMBUSH);
  for (int task : {TASK_WAIT_FOR_SCRIPT, TASK_PLAY_SCRIPT, TASK_ENABLE_SCRIPT}) {
    // Clears COND_TASK_FAILED from the pass before, so each task has to raise it itself.
    monster->ChangeSchedule(wait);
    const Task_t t = {task, 0};
    monster->StartTask(&t);
    EXPECT_TRUE(monster->HasConditions(COND_TASK_FAILED)) << task;
    EXPECT_EQ(monster->m_pSchedule, wait) << task;
  }
  for (int task : {TASK_WALK_TO_TARGET, TASK_RUN_TO_TARGET, TASK_MOVE_TO_TARGET_RANGE}) {
    monster->ChangeSchedule(wait);
    // ChangeSchedule leaves the status at TS_NEW; a started task is running, and the check below
    // shows that failing does not also mark it complete.
    monster->m_iTaskStatus = TS_RUNNING;
    const Task_t t = {task, 1};
    monster->StartTask(&t);
    EXPECT_TRUE(monster->HasConditions(COND_TASK_FAILED)) << task;
    EXPECT_NE(monster->m_iTaskStatus, TS_COMPLETE) << task;
  }
  // All three tasks fail, but just two of them report it.
  EXPECT_EQ(AlertCount("monster_test Failed to reach target!!!\n"), 2);

  // A model without a walk completes the walk at once.
  CTestMonster *target = Monster(Vector(300, 0, 0));
  // The target is 300 units away, so the walk cannot be complete because the monster is already
  // there.
  monster->m_hTargetEnt = target;
  monster->ChangeSchedule(wait);
  const Task_t walk = {TASK_WALK_TO_TARGET, 1};
  monster->StartTask(&walk);
  EXPECT_FALSE(monster->HasConditions(COND_TASK_FAILED));
  EXPECT_EQ(monster->m_iTaskStatus, TS_COMPLETE);
}

}  // namespace
