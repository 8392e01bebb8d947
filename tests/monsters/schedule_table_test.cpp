// Every creature's own schedules, task by task, with the conditions that
// interrupt them and the sounds they listen to. A creature family adds its
// rows to the one table.
#include <string>
#include <vector>

#include "monsters_fixture.h"

namespace {

// One expected schedule. The first two fields say where to look, which creature to make and which
// of its schedules to ask for, and the other three are what the test compares with the answer. The
// rows fill the fields by position, so a field added or moved here means changing every row.
struct ScheduleRow {
  // Used twice by the test: as the entity's classname and as the name of the exported function
  // that builds the creature. It must be spelled exactly like that export, or the row fails before
  // its schedule is looked up.
  const char *classname;
  // A name alone does not pick a schedule: "Follow" belongs to both monster_scientist and
  // monster_zazezu with different tasks, so the lookup goes through a creature of the row's class.
  const char *name;
  // The tasks in the order they run, each a task number and its float argument. Where the argument
  // is an activity, the ACT_ constant is converted to float, as in {57, ACT_IDLE}.
  std::vector<Task_t> tasks;
  // A bit mask of conditions, compared whole: 0x21 is the bits 0x20 and 0x01 together, and one bit
  // more or less fails the row. Zero means no condition is in the mask. As a signed int in a
  // braced row it takes values up to 0x7FFFFFFF; a larger hex constant would not compile.
  int interrupts;
  // A second bit mask with bits of its own, not to be mixed with the conditions: 0x26 here is
  // 0x20, 0x04 and 0x02.
  int sounds;
};

// Writes a group of tasks out five times inside a braced list. The macro has to be variadic
// because the preprocessor splits arguments at commas even inside braces, so {30, 0} alone arrives
// as two arguments; __VA_ARGS__ puts them back with their commas. No comma follows the last copy,
// so the caller writes one if more tasks come after. In "Suppress" one task and five groups of
// three make 16 tasks.
#define VT_FIVE_TIMES(...) __VA_ARGS__, __VA_ARGS__, __VA_ARGS__, __VA_ARGS__, __VA_ARGS__
// The same for three copies. "Range Attack1A" has four tasks of its own and three groups of three,
// 13 in all; in "SquidEat" the group is a single task.
#define VT_THREE_TIMES(...) __VA_ARGS__, __VA_ARGS__, __VA_ARGS__

// Each row is checked on its own, so their order carries no meaning and a new row can go beside
// its creature's others. A schedule that has no row here is not looked at. A name repeated under
// another class, such as "HCRAFast" for monster_headcrab and monster_babycrab, checks that the
// second class finds the same schedule through its own lookup. The tasks and masks are written out
// as plain values rather than taken from the game's tables, so a change there shows up as a
// failure and must be repeated here on purpose.
const ScheduleRow kSchedules[] = {
    {"monster_headcrab", "HCRangeAttack1", {{84, 0}, {28, 0}, {34, 0}, {57, ACT_IDLE}, {28, 0}, {82, 0.5f}}, 0x21, 0},
    {"monster_headcrab", "HCRAFast", {{84, 0}, {28, 0}, {34, 0}, {57, ACT_IDLE}}, 0x21, 0},
    {"monster_babycrab", "HCRAFast", {{84, 0}, {28, 0}, {34, 0}, {57, ACT_IDLE}}, 0x21, 0},

    {"monster_human_grunt", "Grunt Fail", {{84, 0}, {57, ACT_IDLE}, {1, 2}, {3, 0}}, 0x3C00, 0},
    {"monster_human_grunt", "Grunt Combat Fail", {{84, 0}, {57, ACT_IDLE}, {2, 2}, {3, 0}}, 0x1400, 0},
    {"monster_human_grunt", "GruntVictoryDance",
     {{84, 0}, {30, 0}, {1, 1.5f}, {10, 0}, {19, 0}, {89, 0}, {30, 0}, {61, ACT_VICTORY_DANCE}}, 0x10300, 0},
    {"monster_human_grunt", "GruntEstablishLineOfFire", {{59, 53}, {8, 0}, {92, 0}, {18, 0}, {89, 0}}, 0x133C00,
     0x20},
    {"monster_human_grunt", "GruntFoundEnemy", {{84, 0}, {30, 0}, {62, ACT_SIGNAL1}}, 0x20000, 0x20},
    {"monster_human_grunt", "Combat Face", {{84, 0}, {57, ACT_IDLE}, {30, 0}, {1, 1.5f}, {58, 46}}, 0x111400, 0},
    {"monster_human_grunt", "SignalSuppress",
     {{84, 0}, {28, 0}, {62, ACT_SIGNAL2}, VT_FIVE_TIMES({30, 0}, {93, 0}, {34, 0})}, 0x10120301, 0x20},
    {"monster_human_grunt", "Suppress", {{84, 0}, VT_FIVE_TIMES({30, 0}, {93, 0}, {34, 0})}, 0x10120301, 0x20},
    {"monster_human_grunt", "GruntWaitInCover", {{84, 0}, {57, ACT_IDLE}, {2, 1}}, 0x33C00, 0x20},
    {"monster_human_grunt", "TakeCover",
     {{84, 0}, {59, 52}, {1, 0.2f}, {69, 0}, {92, 0}, {18, 0}, {89, 0}, {87, 2}, {58, 51}}, 0, 0},
    {"monster_human_grunt", "GrenadeCover",
     {{84, 0}, {69, 99}, {73, 384}, {61, ACT_SPECIAL_ATTACK1}, {21, 0}, {18, 0}, {89, 0}, {58, 51}}, 0, 0},
    {"monster_human_grunt", "TossGrenadeCover", {{30, 0}, {35, 0}, {58, 18}}, 0, 0},
    {"monster_human_grunt", "GruntTakeCoverFromBestSound",
     {{59, 21}, {84, 0}, {68, 0}, {18, 0}, {89, 0}, {87, 2}, {85, 179}}, 0, 0},
    {"monster_human_grunt", "GruntHideReload",
     {{84, 0}, {59, 30}, {69, 0}, {18, 0}, {89, 0}, {87, 2}, {30, 0}, {61, ACT_RELOAD}}, 0x20200, 0x20},
    {"monster_human_grunt", "Grunt Sweep", {{85, 179}, {1, 1}, {85, 179}, {1, 1}}, 0x31700, 0x26},
    {"monster_human_grunt", "Range Attack1A",
     {{84, 0}, {62, ACT_CROUCH}, {93, 0}, {34, 0}, VT_THREE_TIMES({30, 0}, {93, 0}, {34, 0})}, 0x10130221, 0x20},
    {"monster_human_grunt", "Range Attack1B",
     {{84, 0}, {62, ACT_IDLE_ANGRY}, {93, 0}, {34, 0}, VT_THREE_TIMES({30, 0}, {93, 0}, {34, 0})}, 0x10130221, 0x20},
    {"monster_human_grunt", "RangeAttack2", {{84, 0}, {91, 0}, {61, ACT_RANGE_ATTACK2}, {58, 51}}, 0, 0},
    {"monster_human_grunt", "Repel", {{84, 0}, {28, 0}, {61, ACT_GLIDE}}, 0x30310, 0x25},
    {"monster_human_grunt", "Repel Attack", {{84, 0}, {30, 0}, {61, ACT_FLY}}, 0x20, 0},
    {"monster_human_grunt", "Repel Land", {{84, 0}, {61, ACT_LAND}, {15, 0}, {18, 0}, {89, 0}, {23, 0}}, 0x30310,
     0x25},

    {"monster_alien_slave", "Slave Range Attack1", {{84, 0}, {28, 0}, {34, 0}}, 0x20A00, 0x20},
    {"monster_vortigaunt", "Slave Range Attack1", {{84, 0}, {28, 0}, {34, 0}}, 0x20A00, 0x20},

    {"monster_houndeye", "GuardPack", {{84, 0}, {48, 0}}, 0x28302, 0x17},
    {"monster_houndeye", "HoundRangeAttack1", {{84, 0}, {28, 0}, {34, 0}, {58, 43}}, 0x300, 0},
    {"monster_houndeye", "HoundRangeAttack2", {{84, 0}, {28, 0}, {34, 0}}, 0x300, 0},
    {"monster_houndeye", "Hound Sleep",
     {{84, 0}, {57, ACT_IDLE}, {82, 5}, {61, ACT_CROUCH}, {57, ACT_CROUCHIDLE}, {94, 0}, {82, 25}, {91, 0}, {83, 0}},
     0x30300, 0x7},
    {"monster_houndeye", "WakeLazy", {{84, 0}, {92, 0}, {82, 2.5f}, {61, ACT_STAND}, {95, 0}}, 0, 0},
    {"monster_houndeye", "WakeUrgent", {{92, 0}, {61, ACT_HOP}, {28, 0}, {95, 0}}, 0, 0},
    {"monster_houndeye", "Hound Special Attack1", {{84, 0}, {28, 0}, {44, 0}, {61, ACT_IDLE_ANGRY}}, 0x10320, 0},
    {"monster_houndeye", "Hound Agitated", {{84, 0}, {93, 0}}, 0x10300, 0},
    {"monster_houndeye", "Hound Hop Retreat", {{84, 0}, {96, 0}, {58, 18}}, 0, 0},
    {"monster_houndeye", "HoundCombatFailPVS", {{84, 0}, {93, 0}, {2, 1}}, 0x10300, 0},
    {"monster_houndeye", "HoundCombatFailNoPVS", {{84, 0}, {93, 0}, {2, 2}, {57, ACT_IDLE}, {3, 0}}, 0x10300, 0},
    {"monster_human_assassin", "AssassinFail", {{84, 0}, {57, ACT_IDLE}, {2, 2}, {58, 12}}, 0x29F00, 0x24},
    {"monster_human_assassin", "AssassinExposed", {{84, 0}, {34, 0}, {59, 44}, {58, 18}}, 0x800, 0},
    {"monster_human_assassin", "AssassinTakeCoverFromEnemy",
     {{84, 0}, {1, 0.2f}, {59, 24}, {69, 0}, {18, 0}, {89, 0}, {87, 2}, {30, 0}}, 0x30800, 0x20},
    {"monster_human_assassin", "AssassinTakeCoverFromEnemy2",
     {{84, 0}, {1, 0.2f}, {30, 0}, {34, 0}, {59, 25}, {73, 384}, {18, 0}, {89, 0}, {87, 2}, {30, 0}}, 0x32000, 0x20},
    {"monster_human_assassin", "AssassinTakeCoverFromBestSound",
     {{59, 22}, {84, 0}, {68, 0}, {18, 0}, {89, 0}, {87, 2}, {85, 179}}, 0x10000, 0},
    {"monster_human_assassin", "AssassinHide", {{84, 0}, {57, ACT_IDLE}, {1, 2}, {58, 12}}, 0x38314, 0x20},
    {"monster_human_assassin", "AssassinHunt", {{8, 0}, {18, 0}, {89, 0}}, 0x30400, 0x20},
    {"monster_human_assassin", "AssassinJump", {{84, 0}, {61, ACT_HOP}, {58, 45}}, 0, 0},
    {"monster_human_assassin", "AssassinJumpAttack", {{59, 46}, {91, 0}}, 0, 0},
    {"monster_human_assassin", "AssassinJumpLand",
     {{59, 43}, {57, ACT_IDLE}, {87, 2147483648.0f}, {71, 0}, {18, 0}, {88, 2147483648.0f}, {89, 0}, {87, 2},
      {30, 0}, {59, 24}},
     0, 0},
    {"monster_alien_grunt", "AGrunt Fail", {{84, 0}, {57, ACT_IDLE}, {1, 2}, {3, 0}}, 0xC00, 0},
    {"monster_alien_grunt", "AGrunt Combat Fail", {{84, 0}, {57, ACT_IDLE}, {2, 2}, {3, 0}}, 0xC00, 0},
    {"monster_alien_grunt", "Agrunt Standoff", {{84, 0}, {57, ACT_IDLE}, {2, 2}}, 0x30C10, 0x20},
    {"monster_alien_grunt", "AGrunt Suppress Hornet", {{84, 0}, {34, 0}}, 0, 0},
    {"monster_alien_grunt", "AGrunt Range Attack1", {{84, 0}, {30, 0}, {34, 0}}, 0x110200, 0},
    {"monster_alien_grunt", "AGrunt Hidden Range Attack1", {{59, 28}, {91, 0}, {84, 0}, {28, 0}, {39, 0}}, 0x30200,
     0x20},
    {"monster_alien_grunt", "AGruntTakeCoverFromEnemy",
     {{84, 0}, {1, 0.2f}, {69, 0}, {18, 0}, {89, 0}, {87, 2}, {30, 0}}, 0x10000, 0},
    {"monster_alien_grunt", "AGruntVictoryDance",
     {{84, 0}, {59, 44}, {1, 0.2f}, {92, 0}, {19, 0}, {89, 0}, {30, 0}, {61, ACT_CROUCH}, {61, ACT_VICTORY_DANCE},
      {61, ACT_VICTORY_DANCE}, {61, ACT_STAND}, {61, ACT_THREAT_DISPLAY}, {61, ACT_CROUCH}, {61, ACT_VICTORY_DANCE},
      {61, ACT_VICTORY_DANCE}, {61, ACT_VICTORY_DANCE}, {61, ACT_VICTORY_DANCE}, {61, ACT_VICTORY_DANCE},
      {61, ACT_STAND}},
     0x10300, 0},
    {"monster_alien_grunt", "AGruntThreatDisplay", {{84, 0}, {30, 0}, {61, ACT_THREAT_DISPLAY}}, 0x10300, 0x7},

    {"monster_gargantua", "GargFlame",
     {{84, 0}, {30, 0}, {91, 0}, {57, ACT_MELEE_ATTACK2}, {92, 4.5f}, {57, ACT_IDLE}}, 0, 0},
    {"monster_gargantua", "GargSwipe", {{84, 0}, {30, 0}, {36, 0}}, 0x2000, 0},
    {"monster_bigmomma", "Big Node",
     {{59, 44}, {84, 0}, {92, 0}, {93, 0}, {91, 0}, {84, 0}, {98, 0}, {28, 0}, {96, 0}, {94, 0}, {95, 0},
      {57, ACT_IDLE}},
     0, 0},
    {"monster_bigmomma", "NodeFail", {{97, 10}, {57, ACT_IDLE}}, 0, 0},
    {"monster_scientist", "Follow", {{59, 43}, {7, 128}}, 0x30300, 0x21},
    {"monster_scientist", "FaceTarget", {{84, 0}, {32, 0}, {57, ACT_IDLE}, {58, 16}}, 0x10030000, 0x21},
    {"monster_scientist", "IdleSciStand", {{84, 0}, {57, ACT_IDLE}, {1, 2}, {97, 0}}, 0x10078300, 0x79},
    {"monster_scientist", "Fear", {{84, 0}, {30, 0}, {108, 0}}, 0x10000, 0},
    {"monster_scientist", "ScientistCover", {{59, 50}, {84, 0}, {69, 0}, {109, 0}, {85, 179}, {58, 48}}, 0x10000, 0},
    {"monster_scientist", "ScientistHide",
     {{59, 50}, {84, 0}, {61, ACT_CROUCH}, {57, ACT_CROUCHIDLE}, {82, 10}}, 0x3001E, 0x20},
    {"monster_scientist", "ScientistStartle",
     {{59, 50}, {111, 0.3f}, {84, 0}, {62, ACT_CROUCH}, {111, 0.1f}, {62, ACT_CROUCHIDLE}, {82, 1}}, 0x1001E, 0},
    {"monster_scientist", "Heal",
     {{7, 50}, {59, 16}, {28, 0}, {106, 0}, {63, ACT_ARM}, {107, 0}, {63, ACT_DISARM}}, 0, 0},
    {"monster_scientist", "StopFollowing", {{91, 0}}, 0, 0},
    {"monster_scientist", "SciPanic", {{84, 0}, {30, 0}, {110, 0}, {62, ACT_EXCITED}, {57, ACT_IDLE}}, 0, 0},
    {"monster_scientist", "FollowScared", {{59, 16}, {112, 128}}, 0x30300, 0x20},
    {"monster_scientist", "FaceTargetScared", {{32, 0}, {57, ACT_CROUCHIDLE}, {58, 52}}, 0x30000, 0x20},
    {"monster_sitting_scientist", "FollowScared", {{59, 16}, {112, 128}}, 0x30300, 0x20},
    {"monster_ichthyosaur", "SwimAround", {{57, ACT_WALK}, {92, 0}}, 0x30310, 0x5},
    {"monster_ichthyosaur", "SwimAgitated", {{84, 0}, {57, ACT_RUN}, {1, 2}}, 0, 0},
    {"monster_ichthyosaur", "CircleEnemy", {{57, ACT_WALK}, {91, 0}}, 0x10F00, 0},
    {"monster_ichthyosaur", "Die", {{84, 0}, {67, 0}, {76, 0}, {93, 0}}, 0, 0},
    {"monster_bullchicken", "Squid Range Attack1", {{84, 0}, {28, 0}, {34, 0}, {57, ACT_IDLE}}, 0x110221, 0},
    {"monster_bullchicken", "Squid Chase Enemy", {{59, 24}, {8, 0}, {18, 0}, {89, 0}}, 0x40132C40, 0x30},
    {"monster_bullchicken", "SquidHurtHop", {{84, 0}, {65, 0}, {91, 0}, {30, 0}}, 0, 0},
    {"monster_bullchicken", "SquidSeeCrab", {{84, 0}, {65, 0}, {61, ACT_EXCITED}, {30, 0}}, 0x300, 0},
    {"monster_bullchicken", "SquidEat",
     {{84, 0}, {75, 10}, {22, 0}, {17, 0}, {19, 0}, {89, 0}, VT_THREE_TIMES({61, ACT_EAT}), {75, 50}, {15, 0},
      {19, 0}, {89, 0}, {23, 0}},
     0x10300, 0x18},
    {"monster_bullchicken", "SquidSniffAndEat",
     {{84, 0}, {75, 10}, {61, ACT_DETECT_SCENT}, {22, 0}, {17, 0}, {19, 0}, {89, 0}, VT_THREE_TIMES({61, ACT_EAT}),
      {75, 50}, {15, 0}, {19, 0}, {89, 0}, {23, 0}},
     0x10300, 0x18},
    {"monster_bullchicken", "SquidWallow",
     {{84, 0}, {75, 10}, {22, 0}, {17, 0}, {19, 0}, {89, 0}, {61, ACT_INSPECT_FLOOR}, {75, 50}, {15, 0}, {19, 0},
      {89, 0}, {23, 0}},
     0x10300, 0x40},

    {"monster_zazezu", "Follow", {{7, 128}, {58, 15}}, 0x38300, 0x20},
    {"monster_zazezu", "Zazezu Enemy Draw", {{84, 0}, {30, 0}, {62, ACT_ARM}}, 0, 0},
    {"monster_zazezu", "FaceTarget", {{57, ACT_IDLE}, {32, 0}, {57, ACT_IDLE}, {58, 16}}, 0x10038300, 0x20},
    {"monster_zazezu", "IdleStand", {{84, 0}, {57, ACT_IDLE}, {1, 2}, {97, 0}}, 0x78300, 0x79},

    {"monster_alien_controller", "ControllerChaseEnemy", {{8, 128}, {89, 0}}, 0x40010000, 0},
    {"monster_alien_controller", "ControllerStrafe", {{1, 0.2f}, {8, 128}, {89, 0}, {1, 1}}, 0x10000, 0},
    {"monster_alien_controller", "ControllerTakeCover", {{1, 0.2f}, {69, 0}, {89, 0}, {1, 1}}, 0x10000, 0},
    {"monster_alien_controller", "ControllerFail", {{84, 0}, {57, ACT_IDLE}, {1, 2}, {3, 0}}, 0, 0},
};

#undef VT_FIVE_TIMES
#undef VT_THREE_TIMES

using ScheduleTableTest = MonsterLevel;

// Builds one bare creature for each row, asks it for the schedule by name and compares the result
// field by field. The test does not spawn the creature or run frames; it only needs an object of
// the right class to answer the lookup. An EXPECT that fails lets the remaining checks go on,
// while an ASSERT that fails leaves the whole test, so the rows after it are not checked in that
// run.
TEST_F(ScheduleTableTest, EveryCreatureScheduleMatchesItsTable) {
  for (const ScheduleRow &row : kSchedules) {
    // The failing lines below are the same for every row, so this adds the class and the
    // schedule's name to each failure message until the end of the iteration.
    SCOPED_TRACE(std::string(row.classname) + " \"" + row.name + "\"");
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString(row.classname);
    // The lookup hands back an untyped address, so the cast supplies the signature that entity
    // exports share: one entvars_t pointer in, nothing returned.
    auto *factory = reinterpret_cast<void (*)(entvars_t *)>(host.linkedSymbols(row.classname));
    // Must stop here when nothing is exported under the classname, since the next line calls
    // through the pointer.
    ASSERT_NE(factory, nullptr);
    // Attaches the creature object to the entity. Instance reads that object back from the entity,
    // so it has to come after this call.
    factory(&e->v);
    CBaseMonster *monster = CBaseEntity::Instance(e)->MyMonsterPointer();
    const Schedule_t *schedule = monster->ScheduleFromName(row.name);
    // Every check below reads through this pointer, so an unknown name ends the test here.
    ASSERT_NE(schedule, nullptr);
    // Compares the characters, not the pointers, and heeds upper and lower case.
    EXPECT_STREQ(schedule->pName, row.name);
    EXPECT_EQ(schedule->iInterruptMask, row.interrupts);
    EXPECT_EQ(schedule->iSoundMask, row.sounds);
    // The loop below indexes the game's task list by the row's length, so the lengths must agree
    // first: a shorter list would be read past its end, and extra tasks at the end of a longer one
    // would go unnoticed. The cast keeps the comparison between two signed ints.
    ASSERT_EQ(schedule->cTasks, static_cast<int>(row.tasks.size()));
    for (size_t i = 0; i < row.tasks.size(); ++i) {
      // The index in the message counts from 0 and over the expanded macros: in "Suppress" task 4
      // is the first task of the second group.
      EXPECT_EQ(schedule->pTasklist[i].iTask, row.tasks[i].iTask) << "task " << i;
      // Allows only a few steps of float rounding, so times such as 0.2f match while neighbouring
      // activity numbers still differ.
      EXPECT_FLOAT_EQ(schedule->pTasklist[i].flData, row.tasks[i].flData) << "task " << i;
    }
    // Gives the entity back before the next row takes one. The level has a limited number of them,
    // and the table is long.
    host.freeEntity(e);
  }
}

}  // namespace
