// The framework's scripts: which monsters they may take, how same-named
// scripts start together, and the script tasks a possessed monster runs;
// squads' fire, the creatures' map-given class and model, a stock-built graph.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basemonster.h"
#include "kx_fixture.h"
#include "movewith.h"
#include "scripted.h"
#include "squadmonster.h"

// Drives monsters through scripts, squad fire checks and animation events by calling the
// framework's steps directly instead of waiting for its schedule loop. A script test starts a
// level from key lists, builds an actor by hand, lets the script find and then possess it, and
// only then starts single tasks and reads the task status, the script's state and the alerts. That
// order matters, because the script tasks work through the monster's m_pCine, which possession
// sets. The other fixtures build squads, reload a stored node graph and spawn creatures from map
// keys.
extern "C" void scripted_sequence(entvars_t *pev);
extern "C" void aiscripted_sequence(entvars_t *pev);
extern "C" void scripted_action(entvars_t *pev);

namespace {

// Holds the builders that the script tests and the creature tests share: actors, script keys and
// single task steps.
class ScriptTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    // Registered after the base SetUp and before any test calls Start, since the level's entities
    // are made through these entries.
    factories["scripted_sequence"] = scripted_sequence;
    factories["aiscripted_sequence"] = aiscripted_sequence;
    factories["scripted_action"] = scripted_action;
  }

  int AlertCount(const std::string &text) const {
    int n = 0;
    // The whole text must match, including the newline; a comparison adds 1 when true and 0 when
    // false.
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

  // A living monster with a model of an idle, a walk and a ten-frame play.
  CBaseMonster *Actor(const char *name, const Vector &origin = Vector(0, 0, 0)) {
    // The actor is made without a monster's own spawn code, so the model, health, flags and states
    // that a script looks at are filled in by hand below. Its name serves as targetname and as
    // model file name.
    CBaseMonster *monster = Make<CBaseMonster>("monster_actor", name);
    const std::string path = std::string("models/") + name + ".mdl";
    vt::host::StudioModelDesc desc;
    desc.sequences = {Sequence("idle", ACT_IDLE, true), Sequence("walk", ACT_WALK, true),
                      Sequence("wave", 0, false)};
    // The model is registered with the host before the monster refers to its path.
    host.addStudioModel(path, desc);
    monster->pev->model = host.allocString(path.c_str());
    monster->pev->health = 20;
    monster->pev->flags |= FL_MONSTER;
    monster->pev->movetype = MOVETYPE_STEP;
    // The current and the ideal state are set together, so that the monster has no state change
    // outstanding when a script examines it.
    monster->m_MonsterState = MS_IDLE;
    monster->m_IdealMonsterState = MS_IDLE;
    UTIL_SetOrigin(monster->pev, origin);
    return monster;
  }

  // Sequences differ only in label, activity and looping; the fixed ten frames leave room for a
  // repeat frame such as 3.
  static vt::host::StudioSequence Sequence(const char *label, int activity, bool loops) {
    vt::host::StudioSequence sequence;
    sequence.label = label;
    sequence.activity = activity;
    sequence.weight = 1;
    sequence.loops = loops;
    sequence.frames = 10;
    return sequence;
  }

  // The cast is unchecked, so the name must belong to a script. When several share a name, as in
  // the duo test, the scripts are collected by a search instead.
  CCineMonster *Script(const char *name) { return static_cast<CCineMonster *>(Named(name)); }

  static Keys ScriptKeys(const char *classname, const char *name, const char *actor, Keys more = {}) {
    Keys keys = {{"classname", classname}, {"targetname", name}, {"m_iszEntity", actor}};
    // The extra keys go last, after the three that each script needs.
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  }

  // Runs one task of the monster's script schedule, as the schedule loop
  // starts it.
  static void StartTask(CBaseMonster *monster, int task, float data = 0) {
    const Task_t t{task, data};
    // The status is reset first, so a TS_COMPLETE seen afterwards comes from this task and not
    // from the one before it.
    monster->m_iTaskStatus = TS_NEW;
    monster->StartTask(&t);
  }
  // Unlike StartTask this leaves the status alone: it continues a task already started, and the
  // change from running to complete is what the tests look for.
  static void RunTask(CBaseMonster *monster, int task) {
    const Task_t t{task, 0};
    monster->RunTask(&t);
  }
};

TEST_F(ScriptTest, AnAiScriptTakesAFightingMonsterThatAPlainOneMayNot) {
  Start({ScriptKeys("scripted_sequence", "plain", "fighter"), ScriptKeys("aiscripted_sequence", "ai", "fighter"),
         ScriptKeys("scripted_sequence", "forced", "fighter", {{"spawnflags", "64"}})});
  CBaseMonster *fighter = Actor("fighter");
  // Combat is the state that separates the three scripts: the plain one is refused, the AI script
  // and the one with spawnflag 64 are not.
  fighter->m_MonsterState = fighter->m_IdealMonsterState = MS_COMBAT;
  host.clearAlerts();
  EXPECT_FALSE(Script("plain")->FindEntity());
  // Both alerts are expected: the monster gives its reason for refusing, then the script reports
  // that it found the monster but cannot use it.
  EXPECT_EQ(AlertCount("CANTPLAY: non-interruptable state.\n"), 1);
  EXPECT_EQ(AlertCount("Found fighter, but can't play!\n"), 1);
  // FindEntity only chooses a monster and does not take it, so several scripts can pick the same
  // fighter one after another.
  EXPECT_TRUE(Script("ai")->FindEntity());
  EXPECT_TRUE(Script("forced")->FindEntity());

  // An alert monster asked by name may be taken; a dead one never.
  fighter->m_MonsterState = fighter->m_IdealMonsterState = MS_ALERT;
  EXPECT_TRUE(Script("plain")->FindEntity());
  fighter->pev->deadflag = DEAD_DEAD;
  host.clearAlerts();
  // The AI script is used here because it accepted the fighting monster above; its refusal shows
  // that death outranks the right to interrupt.
  EXPECT_FALSE(Script("ai")->FindEntity());
  EXPECT_EQ(AlertCount("CANTPLAY: Dead/Barnacled!\n"), 1);
}

TEST_F(ScriptTest, OnlyTheOverrideFlagTakesAMonsterFromAnotherScript) {
  Start({ScriptKeys("scripted_sequence", "first", "busy"),
         ScriptKeys("scripted_sequence", "second", "busy", {{"m_iPriority", "4"}})});
  // The actor is made after Start, which is early enough because the scripts look for it only when
  // FindEntity is called.
  CBaseMonster *busy = Actor("busy");
  ASSERT_TRUE(Script("first")->FindEntity());
  Script("first")->PossessEntity();
  ASSERT_EQ(static_cast<CCineMonster *>(busy->m_pCine), Script("first"));
  host.clearAlerts();
  // Permission to interrupt any state does not cover a monster that already belongs to a script;
  // that takes the priority the second script was given.
  EXPECT_FALSE(busy->CanPlaySequence(SCRIPT_TAKE_ANY_STATE));
  EXPECT_EQ(AlertCount("CANTPLAY: Already playing scripted_sequence \"first\"!\n"), 1);
  ASSERT_TRUE(Script("second")->FindEntity());
  Script("second")->PossessEntity();
  EXPECT_EQ(static_cast<CCineMonster *>(busy->m_pCine), Script("second"));
  // Taking the monster also ends the first script's hold: it goes to off and does not stay on
  // without an actor.
  EXPECT_EQ(Script("first")->GetState(), STATE_OFF);
  EXPECT_EQ(Script("second")->GetState(), STATE_ON);
}

TEST_F(ScriptTest, SameNamedScriptsStartTogetherWhenTheLastMonsterArrives) {
  Start({ScriptKeys("scripted_sequence", "duo", "ann_actor", {{"m_fMoveTo", "1"}, {"m_iszFireOnBegin", "began_a"}}),
         ScriptKeys("scripted_sequence", "duo", "bob_actor", {{"m_fMoveTo", "1"}, {"m_iszFireOnBegin", "began_b"}}),
         Recorder("began_a"), Recorder("began_b")});
  Actor("ann_actor");
  Actor("bob_actor", Vector(200, 0, 0));
  std::vector<CCineMonster *> scripts;
  // Passing the last find back in continues the search behind it, and null ends it; this is how
  // both scripts of one name are reached.
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, "duo"); e; e = UTIL_FindEntityByTargetname(e, "duo"))
    scripts.push_back(static_cast<CCineMonster *>(e));
  ASSERT_EQ(scripts.size(), 2u);
  // Both scripts take their actors before either one arrives, so that each is counted among those
  // to wait for.
  for (CCineMonster *script : scripts) {
    ASSERT_TRUE(script->FindEntity());
    script->PossessEntity();
    EXPECT_EQ(script->GetState(), STATE_TURN_ON);
  }
  // Each script holds the number of monsters still on their way, here two, and not just its own.
  for (CCineMonster *script : scripts) EXPECT_EQ(script->m_iDelay, 2);

  // The first arrival only lowers the count from 2 to 1, so nothing fires and both scripts stay in
  // the turning-on state.
  scripts[0]->DelayStart(0);  // the first monster arrives
  EXPECT_TRUE(CKxRecorder::sUses.empty());
  for (CCineMonster *script : scripts) EXPECT_EQ(script->GetState(), STATE_TURN_ON);
  scripts[1]->DelayStart(0);  // the last one
  // Two uses, both of began_b: the target fired belongs to the script whose monster came last,
  // once for each script started. A change that made each script fire its own would alter this
  // order and these names.
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"began_b", "began_b"}));
  for (CCineMonster *script : scripts) {
    EXPECT_EQ(script->GetState(), STATE_ON);
    // Both scripts get the same start time, 0.05 s ahead, so the two animations begin together.
    EXPECT_FLOAT_EQ(script->m_startTime, gpGlobals->time + 0.05f);
  }
}

TEST_F(ScriptTest, PlantingByMoveModeMovesOrOnlyTurnsTheMonster) {
  // The place to stand and the thing to face are separate entities, so moving and turning can be
  // told apart.
  Start({ScriptKeys("scripted_sequence", "place", "mover", {{"m_iszMoveTarget", "spot"}, {"m_iszAttack", "face"}}),
         Recorder("spot"), Recorder("face")});
  Named("spot")->pev->origin = Vector(100, 50, 0);
  Named("face")->pev->origin = Vector(0, 300, 0);
  Named("face")->pev->angles = Vector(0, 45, 0);
  struct Case {
    int moveTo, turnType;
    Vector origin;
    float yaw;
  };
  // With turn type 0 the yaw is copied from the faced entity's angles, 45. With type 1 it points
  // at that entity from the monster's place before the move: from (0, 0) to (0, 300) is 90,
  // whereas from (100, 50) it would be about 112. Type 3 keeps the old yaw of 10, and mode 6 turns
  // without moving. Mode 1 moves but leaves the yaw alone.
  const Case cases[] = {{4, 0, Vector(100, 50, 0), 45},
                        {4, 1, Vector(100, 50, 0), 90},
                        {6, 0, Vector(0, 0, 0), 45},
                        {6, 1, Vector(0, 0, 0), 90},
                        {6, 3, Vector(0, 0, 0), 10},
                        {1, 1, Vector(100, 50, 0), 10}};
  for (const Case &c : cases) {
    CBaseMonster *mover = Actor("mover");
    // The starting yaw equals neither 45 nor 90, so an untouched yaw cannot be mistaken for a
    // turn.
    mover->pev->angles.y = 10;
    // A speed in all three directions makes the stop visible in the check below.
    mover->pev->velocity = Vector(5, 5, 5);
    CCineMonster *script = Script("place");
    script->m_fMoveTo = c.moveTo;
    script->m_fTurnType = c.turnType;
    ASSERT_TRUE(script->FindEntity());
    script->PossessEntity();
    StartTask(mover, TASK_PLANT_ON_SCRIPT);
    EXPECT_EQ(mover->m_iTaskStatus, TS_COMPLETE);
    EXPECT_EQ(mover->pev->origin, c.origin) << c.moveTo << " " << c.turnType;
    EXPECT_FLOAT_EQ(mover->pev->angles.y, c.yaw) << c.moveTo << " " << c.turnType;
    // Mode 1 is the walk, where the monster has come by itself; only the instant modes need the
    // stop, the mark against interpolation and a new ideal yaw.
    if (c.moveTo != 1) {
      EXPECT_EQ(mover->pev->velocity, Vector(0, 0, 0));
      // Without this effect clients would draw the jump to the new place as a fast slide.
      EXPECT_TRUE(mover->pev->effects & EF_NOINTERP);
      // The ideal yaw has to follow, or the monster would turn back to its old heading on its next
      // yaw change.
      EXPECT_FLOAT_EQ(mover->pev->ideal_yaw, c.yaw);
    }
    // Removal only marks the entity until a frame frees it. The name is cleared first so that the
    // next case's search for "mover" cannot find the old one.
    mover->pev->targetname = 0;
    UTIL_Remove(mover);
    host.runFrame(0.1f);
  }
}

TEST_F(ScriptTest, AMoveTargetRemovedMidWalkIsGoneAndAScriptlessTaskFails) {
  Start({ScriptKeys("scripted_sequence", "walk", "walker", {{"m_iszMoveTarget", "spot"}, {"m_fMoveTo", "1"}}),
         Recorder("spot")});
  // The spot is half a unit away, inside the distance of 1 that the walk task is given, so the
  // task completes without building a route.
  Named("spot")->pev->origin = Vector(0.5f, 0, 0);
  CBaseMonster *walker = Actor("walker");
  CCineMonster *script = Script("walk");
  ASSERT_TRUE(script->FindEntity());
  script->PossessEntity();
  EXPECT_EQ(script->MoveTarget(), Named("spot"));
  StartTask(walker, TASK_WALK_TO_TARGET, 1);
  EXPECT_EQ(walker->m_iTaskStatus, TS_COMPLETE) << "within a unit: no route";
  EXPECT_FALSE(walker->IsMoving());

  UTIL_Remove(Named("spot"));
  // The frame lets the engine free the removed entity; after that the script must answer with null
  // and not with a stale pointer.
  host.runFrame(0.1f);
  EXPECT_EQ(script->MoveTarget(), nullptr);
  // Moved well away from the old spot, so any use of its remembered position would show as a jump
  // back.
  walker->pev->origin = Vector(300, 0, 0);
  StartTask(walker, TASK_PLANT_ON_SCRIPT);
  EXPECT_EQ(walker->pev->origin, Vector(300, 0, 0)) << "a removed move target is not followed";

  // A monster can lose its script between two tasks. These tasks must then report failure, so that
  // the schedule is dropped, and must not reach through the null pointer.
  walker->m_pCine = nullptr;
  walker->m_afConditions = 0;
  for (int task : {TASK_WAIT_FOR_SCRIPT, TASK_PLAY_SCRIPT, TASK_END_SCRIPT, TASK_GET_PATH_TO_SCRIPT}) {
    // The failure bit is cleared for each task, or the first failure would satisfy the checks of
    // the remaining three.
    walker->m_afConditions = 0;
    StartTask(walker, task);
    EXPECT_TRUE(walker->HasConditions(COND_TASK_FAILED)) << task;
  }
}

TEST_F(ScriptTest, WaitingPlayingRepeatingAndEnding) {
  // Idle and play name the same sequence, which is the case where the idle must not run ahead of
  // the play.
  Start({ScriptKeys("scripted_sequence", "show", "player_actor",
                    {{"m_iszIdle", "wave"}, {"m_iszPlay", "wave"}, {"m_iRepeats", "2"}, {"m_fRepeatFrame", "3"},
                     {"spawnflags", "4"}, {"target", "done"}}),
         Recorder("done")});
  CBaseMonster *actor = Actor("player_actor");
  CCineMonster *script = Script("show");
  ASSERT_TRUE(script->FindEntity());
  script->PossessEntity();

  // Waiting for the trigger: the idle holds its first frame when it is the play.
  script->m_startTime = gpGlobals->time + 100;
  StartTask(actor, TASK_WAIT_FOR_SCRIPT);
  EXPECT_NE(actor->m_iTaskStatus, TS_COMPLETE);
  EXPECT_EQ(actor->pev->framerate, 0);
  script->m_startTime = gpGlobals->time - 1;
  StartTask(actor, TASK_WAIT_FOR_SCRIPT);
  EXPECT_EQ(actor->m_iTaskStatus, TS_COMPLETE) << "started already: no idle";

  // Playing sets the frame rate back to 1, since the held idle had left it at 0.
  StartTask(actor, TASK_PLAY_SCRIPT);
  EXPECT_EQ(actor->pev->framerate, 1.0f);
  EXPECT_EQ(actor->m_scriptState, SCRIPT_PLAYING);
  host.clearAlerts();
  // Two repeats mean three endings. The first takes the count from 2 to 1 and the second from 1 to
  // 0, each going back to frame 3; the third finds none left and completes the task.
  for (int end = 0; end < 3; ++end) {
    // The end of the animation is signalled by hand, so the test does not depend on frame timing.
    actor->m_fSequenceFinished = 1;
    RunTask(actor, TASK_PLAY_SCRIPT);
    if (end < 2) {
      EXPECT_NE(actor->m_iTaskStatus, TS_COMPLETE) << end;
      EXPECT_FLOAT_EQ(actor->pev->frame, 3) << end;
      // The flag must be cleared on a repeat, or the next run of the task would take the old
      // ending for a new one.
      EXPECT_FALSE(actor->m_fSequenceFinished);
    }
  }
  EXPECT_EQ(actor->m_iTaskStatus, TS_COMPLETE);
  EXPECT_EQ(AlertCount("Anim Finished\n"), 3);
  EXPECT_EQ(script->m_iRepeatsLeft, 0);
  EXPECT_TRUE(CKxRecorder::sUses.empty()) << "playing does not end the script";

  // Ending is a task of its own: it fires the target, restores the count to 2 for another showing,
  // turns the script off and releases the monster.
  StartTask(actor, TASK_END_SCRIPT);
  EXPECT_EQ(actor->m_iTaskStatus, TS_COMPLETE);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"done"});
  EXPECT_EQ(script->m_iRepeatsLeft, 2);
  EXPECT_EQ(script->GetState(), STATE_OFF);
  EXPECT_EQ(static_cast<CCineMonster *>(actor->m_pCine), nullptr);
}

// At its end a script with flag 256 leaves its monster dead: a corpse that
// fades, or with flag 8 as well one that stays as it fell.
TEST_F(ScriptTest, AScriptThatEndsInDeathLeavesACorpseThatFadesOrStays) {
  // 264 is 256 + 8, so the last case has both flags set.
  const struct {
    const char *flags;
    bool dead, fades;
  } kCases[] = {{"0", false, false}, {"256", true, true}, {"264", true, false}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.flags);
    StartWithPlayer({ScriptKeys("scripted_sequence", "last", "victim", {{"spawnflags", c.flags}})});
    CBaseMonster *victim = Actor("victim");
    CCineMonster *script = Script("last");
    ASSERT_TRUE(script->FindEntity());
    script->PossessEntity();
    StartTask(victim, TASK_END_SCRIPT);
    EXPECT_EQ(victim->pev->deadflag, c.dead ? DEAD_DEAD : DEAD_NO);
    EXPECT_EQ(victim->m_MonsterState == MS_DEAD, c.dead);
    for (int i = 0; i < 10; ++i) RunFrame();
    // Strictly between 0 and 255 means that a fade has begun and not yet finished after ten
    // frames.
    EXPECT_EQ(victim->pev->renderamt < 255 && victim->pev->renderamt > 0, c.fades) << victim->pev->renderamt;
    // A corpse that stays has no think, touch or use function left, so nothing can start its fade
    // or wake it later.
    if (c.dead && !c.fades) {
      EXPECT_EQ(victim->m_pfnThink, nullptr);
      EXPECT_EQ(victim->m_pfnTouch, nullptr);
      EXPECT_EQ(victim->m_pfnUse, nullptr);
    }
    // Each case starts a level of its own with the same names, so the old level is dropped first.
    host.forgetLevel();
  }
}

// A script moves with its parent like any entity.
TEST_F(ScriptTest, AScriptMovesWithItsParent) {
  Start({ScriptKeys("scripted_sequence", "ride", "nobody", {{"movewith", "lift"}}), Recorder("lift")});
  CBaseEntity *lift = Named("lift");
  // The helper is used because it carries the followers along; writing pev->origin directly would
  // move the lift alone.
  UTIL_AssignOrigin(lift, lift->pev->origin + Vector(0, 0, 38));
  EXPECT_EQ(Script("ride")->pev->origin, Vector(0, 0, 38));
  EXPECT_EQ(Script("ride")->m_pMoveWith, lift);
}

TEST_F(ScriptTest, AScriptedActionPlaysAnActivityByItsNumber) {
  Start({ScriptKeys("scripted_action", "act", "doer")});
  CBaseMonster *doer = Actor("doer");
  CCineMonster *script = Script("act");
  ASSERT_TRUE(script->FindEntity());
  script->PossessEntity();
  // The number counts activities onward from the first ranged attack. Numbers outside the known
  // list, here 9 and -1, leave the ideal activity at the walk set before each case.
  const struct {
    int action;
    Activity expected;
  } cases[] = {{0, ACT_RANGE_ATTACK1}, {3, ACT_MELEE_ATTACK2}, {4, ACT_SPECIAL_ATTACK1}, {6, ACT_RELOAD},
               {7, ACT_HOP},           {9, ACT_WALK},          {-1, ACT_WALK}};
  for (const auto &c : cases) {
    script->m_fAction = c.action;
    doer->m_IdealActivity = ACT_WALK;
    // Put back on the ground each time, so the check that the task lifts the flag is a real one
    // for every number.
    doer->pev->flags |= FL_ONGROUND;
    StartTask(doer, TASK_PLAY_SCRIPT);
    EXPECT_EQ(doer->m_IdealActivity, c.expected) << c.action;
    // The change to flying happens for the unknown numbers as well as for the known ones.
    EXPECT_EQ(doer->pev->movetype, MOVETYPE_FLY);
    EXPECT_FALSE(doer->pev->flags & FL_ONGROUND);
  }
}

}  // namespace


namespace {

class SquadFireTest : public KxFixture {
 protected:
  CSquadMonster *Squaddie(const Vector &origin) {
    CSquadMonster *monster = Make<CSquadMonster>("monster_squaddie");
    monster->pev->health = 20;
    // The line of fire is tested against boxes, so the soldier needs a size; 16 units to each side
    // and 72 high is a standing figure.
    UTIL_SetSize(monster->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(monster->pev, origin);
    return monster;
  }
};

TEST_F(SquadFireTest, ASquadHoldsFireWhileAMateOrAProtectedPlayerStandsInTheLine) {
  StartWithPlayer();
  CBaseEntity *player = CBaseEntity::Instance(INDEXENT(1));
  ASSERT_NE(player, nullptr);
  // The player starts far off to the side, so the first checks concern the mate alone.
  UTIL_SetOrigin(player->pev, Vector(0, 2000, 0));
  CBaseMonster *enemy = Make<CBaseMonster>("monster_enemy");
  UTIL_SetOrigin(enemy->pev, Vector(600, 0, 0));
  CSquadMonster *shooter = Squaddie(Vector(0, 0, 0));
  CSquadMonster *mate = Squaddie(Vector(300, 0, 0));
  shooter->m_hEnemy = enemy;
  EXPECT_TRUE(shooter->NoFriendlyFire()) << "no squad: nothing to spare";

  // A leader is its own leader and holds the members in its slots, while a member points back at
  // the leader. All three links are set by hand here because no recruiting takes place.
  shooter->m_hSquadLeader = shooter;
  shooter->m_hSquadMember[0] = mate;
  mate->m_hSquadLeader = shooter;
  EXPECT_FALSE(shooter->NoFriendlyFire()) << "the mate stands in the line";
  // At 200 units to the side the mate is clear of the line along the x axis.
  UTIL_SetOrigin(mate->pev, Vector(300, 200, 0));
  EXPECT_TRUE(shooter->NoFriendlyFire());
  // The mate is back on the axis but on the far side from the enemy, so distance from the axis
  // alone is not the test.
  UTIL_SetOrigin(mate->pev, Vector(-100, 0, 0));
  EXPECT_TRUE(shooter->NoFriendlyFire()) << "behind the shooter";

  // Out of the squad, only the flag protects the player.
  shooter->m_hSquadLeader = nullptr;
  shooter->m_hSquadMember[0] = nullptr;
  // 20 units off the axis still counts as in the line. The plain call ignores the player, and only
  // the call with 1 holds fire for him.
  UTIL_SetOrigin(player->pev, Vector(300, 20, 0));
  EXPECT_TRUE(shooter->NoFriendlyFire());
  EXPECT_FALSE(shooter->NoFriendlyFire(1));
  UTIL_SetOrigin(player->pev, Vector(300, 300, 0));
  EXPECT_TRUE(shooter->NoFriendlyFire(1));
  shooter->m_hEnemy = nullptr;
  // Without an enemy there is no line to judge, and the answer is to hold fire and not to allow
  // it.
  EXPECT_FALSE(shooter->NoFriendlyFire(1)) << "no enemy to fire at";
}

}  // namespace


namespace {

using FrameworkGraphTest = KxFixture;

// The graph file the stock library wrote for the first sample level.
TEST_F(FrameworkGraphTest, AStockBuiltGraphLoadsAndIsWrittenBackByteForByte) {
  // Opened as binary, since a text mode that translates line ends would change bytes and spoil the
  // comparison.
  std::ifstream in(VT_KX_TEST_DATA "/sample_stock.nod", std::ios::binary);
  ASSERT_TRUE(in.good());
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<uint8_t> stock((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(stock.size(), 1000u);
  Start({});
  ASSERT_TRUE(WorldGraph.FLoadGraphBytes(stock.data(), static_cast<int64_t>(stock.size())));
  EXPECT_GT(WorldGraph.m_cNodes, 0);
  // The flag is part of what gets written, so it has to match the stored file before the graph is
  // built back.
  WorldGraph.m_fLinkEntitiesBound = 1;  // as the first player's precache leaves it
  int64_t length = 0;
  uint8_t *written = WorldGraph.BuildGraphFile(&length);
  ASSERT_NE(written, nullptr);
  // The lengths must agree before memcmp, which would otherwise read past the shorter buffer.
  ASSERT_EQ(length, static_cast<int64_t>(stock.size()));
  EXPECT_EQ(std::memcmp(written, stock.data(), stock.size()), 0);
  // The buffer belongs to the caller and is released with free, not delete.
  std::free(written);
}

}  // namespace

extern "C" void monster_barnacle(entvars_t *pev);
extern "C" void monster_bloater(entvars_t *pev);

namespace {

// Builds on the script fixture because the aim test below needs its scripts and actors as well as
// the two creatures.
class CreatureConventionTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    factories["monster_barnacle"] = monster_barnacle;
    factories["monster_bloater"] = monster_bloater;
  }
};

TEST_F(CreatureConventionTest, AMapGivesClassAndModelButNotTheFixedHealth) {
  // The first barnacle is given only a health, which it ignores; the second is given a class and a
  // model, which it keeps. The bloater's class lies outside the relationship table.
  Start({{{"classname", "monster_barnacle"}, {"targetname", "plain"}, {"health", "500"}},
         {{"classname", "monster_barnacle"}, {"targetname", "told"}, {"m_iClass", "14"}, {"model", "models/odd.mdl"}},
         {{"classname", "monster_bloater"}, {"targetname", "floater"}, {"m_iClass", "99"}}});
  CBaseEntity *plain = Named("plain");
  CBaseEntity *told = Named("told");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(plain->Classify(), CLASS_ALIEN_MONSTER);
  EXPECT_EQ(plain->pev->health, 25) << "the barnacle's health is its own";
  EXPECT_STREQ(STRING(plain->pev->model), "models/barnacle.mdl");
  EXPECT_EQ(told->Classify(), 14);
  EXPECT_STREQ(STRING(told->pev->model), "models/odd.mdl");
  EXPECT_EQ(Named("floater")->Classify(), 99) << "kept as given; the table judges it as nothing";
  // A class beyond the table must be answered with no relationship and must not be used as an
  // index.
  EXPECT_EQ(told->MyMonsterPointer()->IRelationship(Named("floater")), R_NONE);
}

TEST_F(CreatureConventionTest, HealthFromTheMapUnlessNoneWasGiven) {
  // Made without spawning, so health and class are still 0, which both helpers take to mean that
  // the map gave none and the default passed in applies.
  CBaseMonster *monster = Make<CBaseMonster>("monster_any");
  EXPECT_EQ(monster->CreatureHealth(80), 80);
  monster->pev->health = 33;
  EXPECT_EQ(monster->CreatureHealth(80), 33);
  EXPECT_EQ(monster->CreatureClass(5), 5);
  monster->m_iClass = 9;
  EXPECT_EQ(monster->CreatureClass(5), 9);
}

TEST_F(CreatureConventionTest, TheScriptedAimTestByTurnTypeMoveModeAndTargets) {
  Start({ScriptKeys("scripted_sequence", "aim", "aimer"), Recorder("a"), Recorder("b")});
  CBaseMonster *aimer = Actor("aimer");
  CCineMonster *script = Script("aim");
  EXPECT_FALSE(aimer->ScriptedAimHolds()) << "no script";
  // The script is attached directly, without possession, so the target stays as the next line sets
  // it.
  aimer->m_pCine = script;
  aimer->m_hTargetEnt = Named("a");
  struct Case {
    int turnType, moveTo;
    const char *attack, *move;
    bool holds;
  };
  // The aim holds only with turn type 1 and a move mode other than 0. When the faced and the move
  // target share a name it fails, except in mode 5. The names are compared by case, so "a" and "A"
  // count as different.
  const Case cases[] = {
      {1, 2, "a", "a", false}, {1, 2, "a", "b", true}, {1, 5, "a", "a", true}, {1, 0, "a", "b", false},
      {0, 2, "a", "b", false}, {1, 1, "a", "A", true}, {1, 4, "", "b", true},
  };
  for (const Case &c : cases) {
    script->m_fTurnType = c.turnType;
    script->m_fMoveTo = c.moveTo;
    script->m_iszAttack = host.allocString(c.attack);
    script->m_iszMoveTarget = host.allocString(c.move);
    EXPECT_EQ(aimer->ScriptedAimHolds(), c.holds) << c.turnType << " " << c.moveTo << " " << c.attack << c.move;
  }
  // A matching script is not enough: the entity to aim at must still exist.
  aimer->m_hTargetEnt = nullptr;
  EXPECT_FALSE(aimer->ScriptedAimHolds()) << "no target";
}

}  // namespace

namespace {

TEST_F(ScriptTest, AGaggedIdleMonsterPlaysNoScriptSoundsUntilAlert) {
  Start({});
  CBaseMonster *monster = Actor("gagged");
  monster->pev->spawnflags |= MONSTER_SF_GAG;
  auto soundsOf = [&](const char *sample) {
    int n = 0;
    for (const auto &s : messages.sounds) n += s.sample == sample;
    return n;
  };
  for (int event : {EVENT_SCRIPT_BODY_SOUND, EVENT_SCRIPT_VOICE_SOUND}) {
    // Each event gets a sample name of its own, so the sounds counted for one cannot be taken for
    // the other's.
    const std::string sample = "test/sound" + std::to_string(event) + ".wav";
    // The engine plays only precached sounds, so without this the silent case would pass for the
    // wrong reason.
    g_engfuncs.precache_sound(sample.c_str());
    MonsterEvent_t e{event, sample.c_str()};
    monster->m_MonsterState = MS_IDLE;
    monster->HandleAnimEvent(&e);
    EXPECT_EQ(soundsOf(sample.c_str()), 0) << event;
    // The same event with the gag still set now plays: the gag covers the idle state and not the
    // alert one.
    monster->m_MonsterState = MS_ALERT;
    monster->HandleAnimEvent(&e);
    EXPECT_EQ(soundsOf(sample.c_str()), 1) << event;
  }
}

TEST_F(ScriptTest, AScriptFacingATargetAimsAtItsBoxCentre) {
  Start({ScriptKeys("scripted_sequence", "aim", "shooter", {{"m_fTurnType", "1"}, {"m_iszAttack", "wall"}}),
         Recorder("wall")});
  CBaseEntity *wall = Named("wall");
  // The box's centre is (110, 0, 20), level with the gun at (0, 0, 20), so the aim is exactly (1,
  // 0, 0). Aiming at the entity's origin would point along y instead.
  wall->pev->absmin = Vector(100, -10, 0);
  wall->pev->absmax = Vector(120, 10, 40);  // a brush whose origin is elsewhere
  wall->pev->origin = Vector(0, 500, 0);
  CBaseMonster *shooter = Actor("shooter");
  CCineMonster *script = Script("aim");
  ASSERT_TRUE(script->FindEntity());
  script->PossessEntity();
  ASSERT_EQ(static_cast<CBaseEntity *>(shooter->m_hTargetEnt), wall);
  const Vector aim = shooter->ShootAtEnemy(Vector(0, 0, 20));
  EXPECT_NEAR(aim.x, 1, 1e-5);
  EXPECT_NEAR(aim.y, 0, 1e-5);
  EXPECT_NEAR(aim.z, 0, 1e-5);
  // With turn type 0 the script no longer asks for an aim, and as the shooter has no enemy the
  // global forward vector is returned.
  script->m_fTurnType = 0;
  EXPECT_EQ(shooter->ShootAtEnemy(Vector(0, 0, 20)), gpGlobals->forward) << "no enemy: straight ahead";
}

}  // namespace
