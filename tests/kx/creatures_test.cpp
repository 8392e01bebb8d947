// The framework's creatures in the creatures' test level (its room, models,
// sentences and skill values): what a map gives them, their scripted aims and
// their lights.
#include <cmath>
#include <string>
#include <vector>

#include "agrunt.h"
#include "apache.h"
#include "basemonster.h"
#include "bigmomma.h"
#include "controller.h"
#include "creature_fixture.h"
#include "gargantua.h"
#include "hassassin.h"
#include "hgrunt.h"
#include "zazezu.h"

namespace {

// What a map gives a creature, by the creature: a model it wears and alone
// precaches, a health it keeps unless its own is fixed, a class it answers
// unless its own is fixed.
struct ConventionRow {
  const char *classname;
  const char *model;  // its own
  float health;       // its own, when the map gives none
  int cls;            // its own
  bool mapHealth;     // keeps a map's health
  bool mapClass;      // answers a map's class
};

// Each row is played in two levels, once bare and once with a model, health and class from the
// map. The health column follows the skill values the fixture loads: 250 for the helicopter, 200
// for the ichthyosaur and 2 for the leech are the ones SetUp sets itself, so changing them there
// means changing the row here too.
const ConventionRow kConventions[] = {
    {"monster_alien_grunt", "models/agrunt.mdl", 90, CLASS_ALIEN_MILITARY, true, true},
    {"monster_apache", "models/apache.mdl", 250, CLASS_HUMAN_MILITARY, true, false},
    {"monster_zazezu", "models/zazezu.mdl", 35, CLASS_PLAYER_ALLY, true, true},
    {"monster_bigmomma", "models/big_mom.mdl", 150, CLASS_ALIEN_MONSTER, true, true},
    {"monster_bullchicken", "models/bullsquid.mdl", 40, CLASS_ALIEN_PREDATOR, true, true},
    {"monster_bullsquid", "models/bullsquid.mdl", 40, CLASS_ALIEN_PREDATOR, true, true},
    {"monster_alien_controller", "models/controller.mdl", 60, CLASS_ALIEN_MILITARY, true, true},
    {"monster_gargantua", "models/garg.mdl", 800, CLASS_ALIEN_MONSTER, true, true},
    {"monster_human_assassin", "models/hassassin.mdl", 50, CLASS_HUMAN_MILITARY, true, true},
    {"monster_headcrab", "models/headcrab.mdl", 10, CLASS_ALIEN_PREY, true, true},
    {"monster_babycrab", "models/baby_headcrab.mdl", 2.5f, CLASS_ALIEN_PREY, false, true},
    {"monster_human_grunt", "models/hgrunt.mdl", 50, CLASS_HUMAN_MILITARY, true, true},
    {"monster_gman", "models/gman.mdl", 100, CLASS_NONE, false, true},
    {"monster_barnacle", "models/barnacle.mdl", 25, CLASS_ALIEN_MONSTER, false, true},
    {"monster_bloater", "models/floater.mdl", 40, CLASS_ALIEN_MONSTER, false, true},
    {"monster_generic", "models/scientist.mdl", 8, CLASS_PLAYER_ALLY, true, true},
    {"monster_zazezu_dead", "models/zazezu.mdl", 4, CLASS_PLAYER_ALLY, false, false},  // a corpse's half of 8
    {"monster_scientist", "models/scientist.mdl", 20, CLASS_HUMAN_PASSIVE, true, true},
    {"monster_houndeye", "models/houndeye.mdl", 20, CLASS_ALIEN_MONSTER, true, true},
    {"monster_ichthyosaur", "models/icky.mdl", 200, CLASS_ALIEN_MONSTER, true, true},
    {"monster_leech", "models/leech.mdl", 2, CLASS_INSECT, true, false},
    {"monster_alien_slave", "models/islave.mdl", 30, CLASS_ALIEN_MILITARY, true, true},
    {"monster_vortigaunt", "models/islave.mdl", 30, CLASS_ALIEN_MILITARY, true, true},
    {"monster_zombie", "models/zombie.mdl", 50, CLASS_ALIEN_MONSTER, true, true},
    {"monster_rat", "models/bigrat.mdl", 8, CLASS_INSECT, false, true},
    {"monster_cockroach", "models/roach.mdl", 1, CLASS_INSECT, false, true},
    {"monster_turret", "models/turret.mdl", 50, CLASS_NONE, true, true},
    {"monster_miniturret", "models/miniturret.mdl", 40, CLASS_NONE, true, true},
    {"monster_sentry", "models/sentry.mdl", 60, CLASS_NONE, true, true},
    {"monster_nihilanth", "models/nihilanth.mdl", 800, CLASS_ALIEN_MILITARY, true, false},
    {"monster_osprey", "models/osprey.mdl", 400, CLASS_MACHINE, false, false},
    {"monster_tentacle", "models/tentacle2.mdl", 75, CLASS_ALIEN_MONSTER, false, true},
};

// Walks the table and builds two levels per row. The first checks the creature's own values, the
// second gives it three keys at once and checks each against the row. The ASSERTs end the whole
// test when a creature fails to spawn, since the checks after them read through the pointer.
TEST_F(KxCreatureTest, EachCreatureTakesTheModelHealthAndClassTheMapGives) {
  for (const ConventionRow &row : kConventions) {
    SCOPED_TRACE(row.classname);
    // The generic monster's own model is the map's; the plain one names one.
    Keys plain = At(row.classname, Vector(0, 0, 8));
    if (std::string(row.classname) == "monster_generic") plain.push_back({"model", row.model});
    // Level, not Start, because it empties the host's list of models first. Without that a model
    // left by an earlier row would satisfy WasPrecached: the two bullsquid rows, for instance,
    // name the same file.
    Level({plain});
    CBaseMonster *own = First(row.classname);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(STRING(own->pev->model), row.model);
    EXPECT_TRUE(WasPrecached(row.model));
    EXPECT_FLOAT_EQ(own->pev->health, row.health);
    EXPECT_EQ(own->Classify(), row.cls);

    // These two are excused from the model checks alone; their health and class are still compared
    // below.
    const bool fixedModel =
        std::string(row.classname) == "monster_zazezu_dead" || std::string(row.classname) == "monster_tentacle";
    // 123 is no row's own health, so a creature that ignores the key cannot pass by coincidence
    // where a map's health is expected.
    Level({At(row.classname, Vector(0, 0, 8),
              {{"model", "models/custom.mdl"}, {"health", "123"}, {"m_iClass", "14"}})});
    CBaseMonster *told = First(row.classname);
    ASSERT_NE(told, nullptr);
    if (!fixedModel) {
      EXPECT_STREQ(STRING(told->pev->model), "models/custom.mdl");
      EXPECT_FALSE(WasPrecached(row.model)) << "only the map's model is precached";
    }
    // The two flags are independent. The baby crab ignores the 123 and stays at 2.5 yet answers
    // class 14, while the helicopter takes the 123 but keeps its own class.
    EXPECT_FLOAT_EQ(told->pev->health, row.mapHealth ? 123 : row.health);
    EXPECT_EQ(told->Classify(), row.mapClass ? 14 : row.cls);
  }
}

// The hornets fight on the soldier's side: his class and reaction, his
// provocation, and under a script that aims, the script's target.
TEST_F(KxCreatureTest, AnAlienGruntsHornetsTakeItsSideAndAScriptsTarget) {
  // The first grunt carries the map's class and reaction, the second has neither, so the same
  // event can be compared with and without them. The recorder named "mark" serves later as the
  // script's target.
  Start({At("monster_alien_grunt", Vector(0, 0, 8), {{"m_iClass", "7"}, {"m_iPlayerReact", "2"}}),
         At("monster_alien_grunt", Vector(300, 0, 8)), At("monster_headcrab", Vector(200, 200, 8)),
         Recorder("mark")});
  CBaseMonster *told = First("monster_alien_grunt");
  // Searching on from the first grunt finds the second; starting from null again would return the
  // first once more.
  CBaseMonster *plain = static_cast<CBaseMonster *>(UTIL_FindEntityByClassname(told, "monster_alien_grunt"));
  CBaseEntity *foe = First("monster_headcrab");
  // Provocation and enemy are set before the event because the hornet is made while the event is
  // handled, and it must already show both when the call returns.
  told->Remember(MEM_PROVOKED);
  told->m_hEnemy = foe;
  // Both records are emptied here so that the one light and the absent firing sound are counted
  // for this shot alone, not for anything sent while the level started.
  messages.messages.clear();
  messages.sounds.clear();
  Event(told, 1);
  CBaseMonster *hornet = First("hornet");
  ASSERT_NE(hornet, nullptr);
  EXPECT_EQ(hornet->m_iClass, 7);
  EXPECT_EQ(hornet->m_iPlayerReact, 2);
  EXPECT_TRUE(hornet->HasMemory(MEM_PROVOKED));
  EXPECT_EQ(static_cast<CBaseEntity *>(hornet->m_hEnemy), foe);
  EXPECT_EQ(Lights(), 1);
  EXPECT_EQ(Heard("agrunt/ag_fire"), 0) << "no firing sound";

  // The enemy stays the headcrab while the script points at the mark. The two differ, so the
  // hornet's enemy shows which of them was chosen.
  plain->m_hEnemy = foe;
  CBaseEntity *mark = Named("mark");
  UnderScript(plain, mark, true, "scripted_sequence");
  Event(plain, 1);
  // The first grunt's hornet is still in the level, so First would return that one and the checks
  // below would read the wrong entity.
  hornet = Last<CBaseMonster>("hornet");
  ASSERT_NE(hornet, nullptr);
  EXPECT_EQ(hornet->m_iClass, 0);
  EXPECT_FALSE(hornet->HasMemory(MEM_PROVOKED));
  EXPECT_EQ(static_cast<CBaseEntity *>(hornet->m_hEnemy), mark) << "homes on the script's target";
}

// Only a soldier the map arms drops a hornet gun.
TEST_F(KxCreatureTest, AnAlienGruntDropsAHornetGunByItsFlag) {
  // The two deaths differ in the gib argument as well: the plain grunt dies with GIB_NEVER and the
  // armed one with GIB_ALWAYS, so the gun has to fall even from a body that is blown apart. The
  // body number tells the two apart too, 0 for plain and 1 for armed.
  Start({At("monster_alien_grunt", Vector(0, 0, 8), {{"targetname", "plain"}}),
         At("monster_alien_grunt", Vector(300, 0, 8), {{"targetname", "armed"}, {"spawnflags", "1024"}})});
  CBaseMonster *plain = Named("plain")->MyMonsterPointer();
  plain->Killed(plain->pev, GIB_NEVER);
  EXPECT_EQ(Count("weapon_hornetgun"), 0);
  EXPECT_EQ(plain->pev->body, 0);
  CBaseMonster *armed = Named("armed")->MyMonsterPointer();
  armed->Killed(armed->pev, GIB_ALWAYS);
  EXPECT_EQ(Count("weapon_hornetgun"), 1);
  EXPECT_EQ(armed->pev->body, 1);
}

// Loads two rockets and fires three times. The first two calls each add a rocket and a light; the
// third finds the count used up and must add neither, which leaves both totals at 2.
TEST_F(KxCreatureTest, AHelicopterLightsItselfOncePerRocket) {
  Start({At("monster_apache", Vector(0, 0, 200))});
  CApache *apache = First<CApache>("monster_apache");
  apache->m_iRockets = 2;
  messages.messages.clear();
  for (int i = 0; i < 3; ++i) apache->FireRocket();
  EXPECT_EQ(Count("hvr_rocket"), 2);
  EXPECT_EQ(Lights(), 2) << "none once the rockets are gone";
}

// Under a script with nowhere to toss to, the assassin leaps ahead; under any
// gravity the leap has a finite speed, the one of the server's gravity where
// that pulls down.
TEST_F(KxCreatureTest, AnAssassinsScriptedLeapIsFiniteUnderAnyGravity) {
  Start({At("monster_human_assassin", Vector(0, 0, 8))});
  CHAssassin *assassin = First<CHAssassin>("monster_human_assassin");
  // The aim test is set to hold but the target is null, which is the case of a script with nowhere
  // to toss to.
  UnderScript(assassin, nullptr, true, "scripted_sequence");
  // Zero and negative gravity are the risky inputs for a leap worked out from gravity: one invites
  // a division by zero, the other the square root of a negative number. Either would show up as a
  // speed that is not finite.
  for (const float gravity : {800.0f, 0.0f, -800.0f}) {
    console.set("sv_gravity", std::to_string(gravity).c_str());
    // Facing is reset for each leap so that ahead is +x, which is what the check on v.x relies on.
    assassin->pev->angles = Vector(0, 0, 0);
    Event(assassin, 3);
    const Vector v = assassin->pev->velocity;
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z)) << gravity;
    EXPECT_GT(v.z, 0) << gravity;
    if (gravity == 800) {
      // The numbers agree with a rise of 160 units under gravity 800: sqrt(2 * 800 * 160) is about
      // 506, the same as 160 * sqrt(10). That peak comes after about 0.632 seconds, in which 32 *
      // sqrt(10), about 101, covers 64 units forward.
      EXPECT_NEAR(v.x, 32 * std::sqrt(10.0f), 1e-3f);
      EXPECT_NEAR(v.z, 160 * std::sqrt(10.0f), 1e-3f);
    }
  }
  // The loop ends at -800. Its checks are EXPECTs, which do not leave the test on failure, so this
  // line is still reached and puts the usual pull back.
  console.set("sv_gravity", "800");
}

// Two guards raise the alarm over the same unseen headcrab. GUARD has an attack sentence in the
// fixture's sentence file, so the first speaks from that group; the second is given a voice of 28
// letters that names no sentence there and must fall back to BA_ATTACK.
TEST_F(KxCreatureTest, AZazezuSpeaksInTheVoiceAMapGivesWhenItNamesASentence) {
  const std::string tooLong(28, 'G');
  StartWithPlayer({At("monster_zazezu", Vector(0, 0, 8), {{"SpeakAs", "GUARD"}, {"targetname", "voiced"}}),
                   At("monster_zazezu", Vector(100, 0, 8), {{"SpeakAs", tooLong}, {"targetname", "long"}}),
                   At("monster_headcrab", Vector(1500, 0, 8))});  // behind a wall: unseen
  for (const auto &[name, group] : {std::pair{"voiced", "GUARD_ATTACK"}, std::pair{"long", "BA_ATTACK"}}) {
    CZazezu *guard = static_cast<CZazezu *>(Named(name));
    guard->m_hEnemy = First("monster_headcrab");
    // The wait time belongs to the class, not to one guard, so it is cleared on each round;
    // otherwise what one guard said could keep the next one quiet.
    CTalkMonster::g_talkWaitTime = 0;
    // Called for its side effect: Said empties the sound record, so the call after AlertSound
    // returns just the alarm.
    Said();
    guard->AlertSound();
    EXPECT_EQ(Said(), std::vector<std::string>{group}) << name;
  }
}

// His gun's bodies count from the map's; a magnum falls as a 357, a flag
// keeps it in his hand; a player's shots hurt a calm guard but stir nothing.
TEST_F(KxCreatureTest, AZazezusGunByTheMapsOptions) {
  // Three guards, one option each: "frags" 1 marks the magnum, spawnflag 1024 keeps the gun, and
  // reaction 1 makes the calm one. They stand 200 units apart and are told apart by targetname, as
  // they share a classname.
  StartWithPlayer({At("monster_zazezu", Vector(0, 0, 8), {{"body", "3"}, {"frags", "1"}, {"targetname", "magnum"}}),
                   At("monster_zazezu", Vector(200, 0, 8), {{"spawnflags", "1024"}, {"targetname", "keeper"}}),
                   At("monster_zazezu", Vector(-200, 0, 8), {{"m_iPlayerReact", "1"}, {"targetname", "calm"}})});
  CZazezu *magnum = static_cast<CZazezu *>(Named("magnum"));
  // The map's body 3 is the base for the gun's states: 3 at the start, 4 after event 2, 5 once he
  // is dead and the gun has left him. Counting from 0 instead would give 1 and 2 and lose the body
  // the map chose.
  EXPECT_EQ(magnum->pev->body, 3);
  Event(magnum, 2);
  EXPECT_EQ(magnum->pev->body, 4);
  magnum->Killed(magnum->pev, GIB_NEVER);
  EXPECT_EQ(magnum->pev->body, 5);
  EXPECT_EQ(Count("weapon_357"), 1);

  CZazezu *keeper = static_cast<CZazezu *>(Named("keeper"));
  keeper->Killed(keeper->pev, GIB_NEVER);
  // His body stays at 0 rather than moving on to the gunless one, which matches the absent
  // handgun: the flag must stop both the drop and the change of body.
  EXPECT_EQ(keeper->pev->body, 0);
  EXPECT_EQ(Count("weapon_9mmhandgun"), 0);

  CZazezu *calm = static_cast<CZazezu *>(Named("calm"));
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  Said();
  const float health = calm->pev->health;
  // Two hits, because with some reactions the first merely raises suspicion and the second
  // provokes. Both points of damage must be taken, while the memory, the speech and the tally of
  // player damage stay untouched.
  calm->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  calm->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_FLOAT_EQ(calm->pev->health, health - 2);
  EXPECT_TRUE(Said().empty());
  EXPECT_FALSE(calm->HasMemory(MEM_PROVOKED));
  EXPECT_EQ(calm->m_flPlayerDamage, 0);
}

// His talk by the pre-disaster flag; declining, he says so.
TEST_F(KxCreatureTest, AZazezusGroupsByThePreDisasterFlag) {
  StartWithPlayer({At("monster_zazezu", Vector(0, 0, 8), {{"spawnflags", "256"}, {"targetname", "early"}}),
                   At("monster_zazezu", Vector(100, 0, 8), {{"targetname", "late"}})});
  CZazezu *early = static_cast<CZazezu *>(Named("early"));
  CZazezu *late = static_cast<CZazezu *>(Named("late"));
  // The groups are read straight from the guard's table, indexed by the SG_ values, so the flag's
  // effect is seen without making him speak.
  EXPECT_STREQ(early->m_szGroup[SG_OK], "BA_PFOLLOW");
  EXPECT_STREQ(early->m_szGroup[SG_WAIT], "BA_PWAIT");
  EXPECT_STREQ(late->m_szGroup[SG_OK], "BA_OK");
  EXPECT_STREQ(late->m_szGroup[SG_STOP], "BA_STOP");
  Said();
  // Both decline before the record is read, so the single Said call below returns the two groups
  // in the order of these calls.
  early->DeclineFollowing();
  late->DeclineFollowing();
  EXPECT_EQ(Said(), (std::vector<std::string>{"BA_POK", "BA_NOTOK"}));
}

// A corpse never shows a sequence its model lacks; one without a model has
// nothing to show and goes.
TEST_F(KxCreatureTest, ADeadGenericMonsterLiesInAPoseItsModelHas) {
  Start({At("monster_generic_dead", Vector(0, 0, 8),
            {{"model", "models/custom.mdl"}, {"netname", "missing"}, {"targetname", "bad"}}),
         At("monster_generic_dead", Vector(100, 0, 8),
            {{"model", "models/custom.mdl"}, {"netname", "lying"}, {"targetname", "named"}}),
         At("monster_generic_dead", Vector(200, 0, 8),
            {{"model", "models/custom.mdl"}, {"frags", "1"}, {"targetname", "idle"}}),
         At("monster_generic_dead", Vector(300, 0, 8), {{"targetname", "bare"}})});
  // The fixture gives custom.mdl the sequences idle, die and lying, numbered 0, 1 and 2. A missing
  // name therefore falls back to 0 with one alert, "lying" gives 2, and the corpse with "frags" 1
  // rests in sequence 0 at frame 255.
  EXPECT_EQ(Named("bad")->pev->sequence, 0);
  EXPECT_EQ(AlertCount("Invalid sequence name \"missing\" in monster_generic_dead\n"), 1);
  EXPECT_EQ(Named("named")->pev->sequence, 2);
  EXPECT_EQ(Named("idle")->pev->sequence, 0);
  EXPECT_EQ(Named("idle")->pev->frame, 255);
  EXPECT_EQ(Named("bare"), nullptr) << "removed";
  // The alert carries the entity's origin with two decimals, so a mapper can find the spot; moving
  // the entity above changes this text.
  EXPECT_EQ(AlertCount("No model specified for monster_generic_dead at 300.00 0.00 8.00\n"), 1);
}

// Spawns one generic monster per case and compares its box, solidity and damage state with the
// row, then tries one without a model.
TEST_F(KxCreatureTest, AGenericMonstersBoxAndDamageByTheMap) {
  struct Case {
    const char *size, *flags;
    Vector mins, maxs;
    bool solid, hurt;
  };
  const Case cases[] = {
      {"32 32 100", "0", Vector(-16, -16, 0), Vector(16, 16, 100), true, true},
      {"32 32 100", "8", Vector(-16, -16, -50), Vector(16, 16, 50), true, true},
      {"0 0 0", "32", Vector(-16, -16, 0), Vector(16, 16, 72), true, false},
      {"0 0 0", "4", Vector(-16, -16, 0), Vector(16, 16, 72), false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.size) + " / " + c.flags);
    Level({At("monster_generic", Vector(0, 0, 8),
              {{"model", "models/custom.mdl"}, {"size", c.size}, {"spawnflags", c.flags}})});
    CBaseMonster *generic = First("monster_generic");
    EXPECT_EQ(generic->pev->mins, c.mins);
    EXPECT_EQ(generic->pev->maxs, c.maxs);
    EXPECT_EQ(generic->pev->solid != SOLID_NOT, c.solid);
    EXPECT_EQ(generic->pev->takedamage != DAMAGE_NO, c.hurt);
  }
  // Unlike the dead generic monster, which is removed, the living one reports the lack and stays
  // in the level wearing the player model.
  Level({At("monster_generic", Vector(1, 2, 8))});
  EXPECT_EQ(AlertCount("No model specified for monster_generic at 1.00 2.00 8.00\n"), 1);
  EXPECT_STREQ(STRING(First("monster_generic")->pev->model), "models/player.mdl");
}

// A scripted flame starts afresh: the beams of one still burning go out.
TEST_F(KxCreatureTest, AGargantuasScriptedFlameEndsTheRunningOne) {
  Start({At("monster_gargantua", Vector(0, 0, 8)), Recorder("mark")});
  CGargantua *garg = First<CGargantua>("monster_gargantua");
  UnderScript(garg, Named("mark"), true, "scripted_action")->m_fAction = 3;
  const Task_t play{TASK_PLAY_SCRIPT, 0};
  garg->StartTask(&play);
  // The number of beams is taken from the first flame instead of being written down, so the test
  // holds however many a flame uses. Count leaves out entities flagged for removal, so the old
  // beams drop out at once with no frame run between the two starts.
  const int beams = Count("beam");
  EXPECT_GT(beams, 0);
  garg->StartTask(&play);
  EXPECT_EQ(Count("beam"), beams) << "no beams left behind";
}

// It burns while its animation runs and goes out when the animation ends,
// and the script lets it go.
TEST_F(KxCreatureTest, AGargantuasScriptedFlameBurnsUntilItsAnimationEnds) {
  Start({At("monster_gargantua", Vector(0, 0, 8)), Recorder("mark")});
  CGargantua *garg = First<CGargantua>("monster_gargantua");
  CCineMonster *script = UnderScript(garg, Named("mark"), true, "scripted_action");
  script->m_fAction = 3;
  // With no repeats left, the end of the animation is also the end of the script, which the last
  // check needs.
  script->m_iRepeatsLeft = 0;
  const Task_t play{TASK_PLAY_SCRIPT, 0};
  garg->StartTask(&play);
  const int beams = Count("beam");
  ASSERT_GT(beams, 0);
  // No frame is run here, so the finished flag is set by hand: false for a flame that must go on,
  // true for the one that must stop. RunTask decides on it each time.
  garg->m_fSequenceFinished = false;
  garg->RunTask(&play);
  EXPECT_EQ(Count("beam"), beams) << "still burning";
  EXPECT_EQ(static_cast<CCineMonster *>(garg->m_pCine), script);
  garg->m_fSequenceFinished = true;
  garg->RunTask(&play);
  EXPECT_EQ(Count("beam"), 0);
  EXPECT_EQ(static_cast<CCineMonster *>(garg->m_pCine), nullptr) << "the script goes on";
}

// Sends the same breathing event twice to a gargantua with spawnflag 2. Idle, it must make no
// sound; in combat, one. The second half shows that the flag silences the idle state and not the
// event itself.
TEST_F(KxCreatureTest, AGaggedIdleGargantuaBreathesSilently) {
  Start({At("monster_gargantua", Vector(0, 0, 8), {{"spawnflags", "2"}})});
  CGargantua *garg = First<CGargantua>("monster_gargantua");
  garg->m_MonsterState = MS_IDLE;
  messages.sounds.clear();
  Event(garg, 6);
  EXPECT_EQ(Heard("garg/gar_breathe"), 0);
  garg->m_MonsterState = MS_COMBAT;
  Event(garg, 6);
  EXPECT_EQ(Heard("garg/gar_breathe"), 1);
}

// A grunt with an empty magazine clicks and fires nothing; under a script he
// lobs his grenade onto the script's target, or up ahead when it fails.
TEST_F(KxCreatureTest, AHumanGruntsScriptedAndEmptyAttacks) {
  // The mark stands 400 units along +x, the way the grunt is turned before he throws, so a grenade
  // onto the target and one thrown ahead both move along +x. They are told apart by the shape of
  // the throw.
  Start({At("monster_human_grunt", Vector(0, 0, 8), {{"weapons", "3"}}),
         At("info_target", Vector(400, 0, 8), {{"targetname", "mark"}})});
  CHGrunt *grunt = First<CHGrunt>("monster_human_grunt");
  UnderScript(grunt, Named("mark"), true, "scripted_sequence");
  grunt->m_cAmmoLoaded = 0;
  messages.sounds.clear();
  Event(grunt, 4);
  EXPECT_EQ(Heard("weapons/dryfire1.wav"), 1);
  EXPECT_EQ(Heard("hgrunt/gr_mgun"), 0);
  EXPECT_EQ(grunt->m_cAmmoLoaded, 0) << "nothing fired";

  grunt->pev->angles = Vector(0, 0, 0);
  Event(grunt, 7);
  CBaseEntity *grenade = First<CBaseEntity>("grenade");
  ASSERT_NE(grenade, nullptr);
  EXPECT_GT(grenade->pev->velocity.x, 0);
  EXPECT_GT(grenade->pev->velocity.z, 0);
  // The throw used when the aim test fails has equal forward and upward speed, as checked further
  // down. Unequal speeds here therefore mean that the arc was worked out for the target.
  EXPECT_NE(grenade->pev->velocity.x, grenade->pev->velocity.z) << "an arc onto the target, not the lob";

  static_cast<CCineMonster *>(grunt->m_pCine)->m_fMoveTo = 2;  // the test fails: the same turn and move targets
  Event(grunt, 7);
  // The first grenade is still in the level, so the newest has to be asked for.
  grenade = Last("grenade");
  ASSERT_NE(grenade, nullptr);
  // A throw at speed 600 tilted up 45 degrees: 600 * sqrt(0.5) is about 424.26 along each of the
  // two axes.
  EXPECT_NEAR(grenade->pev->velocity.x, 600 * std::sqrt(0.5f), 0.01f);
  EXPECT_NEAR(grenade->pev->velocity.z, 600 * std::sqrt(0.5f), 0.01f);
}

// Tries two ways a grunt can lose his gun, event 11 and being gibbed, one after the other on the
// same grunt. Spawnflag 1024 has to hold for both, so the level is searched once at the end for
// the rifle and its grenades.
TEST_F(KxCreatureTest, AGruntTheMapTellsToKeepHisGunDropsNothing) {
  Start({At("monster_human_grunt", Vector(0, 0, 8), {{"weapons", "5"}, {"spawnflags", "1024"}})});
  CHGrunt *grunt = First<CHGrunt>("monster_human_grunt");
  Event(grunt, 11);
  grunt->GibMonster();
  EXPECT_EQ(Count("weapon_9mmAR"), 0);
  EXPECT_EQ(Count("ammo_ARgrenades"), 0);
}

// Compares a plain grunt with one the map gives class 4. The plain one holds alien grunts as
// nemesis; the other must not. Towards the gargantua the hatred stays whatever his class, so a
// change that drops both relations together fails on the last check.
TEST_F(KxCreatureTest, AGruntOnAnotherSideHasNoQuarrelOfHisOwnWithAlienGrunts) {
  Start({At("monster_human_grunt", Vector(0, 0, 8), {{"targetname", "plain"}}),
         At("monster_human_grunt", Vector(100, 0, 8), {{"targetname", "told"}, {"m_iClass", "4"}}),
         At("monster_alien_grunt", Vector(400, 0, 8)), At("monster_gargantua", Vector(-400, 0, 8))});
  CBaseEntity *agrunt = First<CBaseEntity>("monster_alien_grunt");
  CBaseEntity *garg = First<CBaseEntity>("monster_gargantua");
  CBaseMonster *plain = Named("plain")->MyMonsterPointer();
  CBaseMonster *told = Named("told")->MyMonsterPointer();
  EXPECT_EQ(plain->IRelationship(agrunt), R_NEMESIS);
  EXPECT_NE(told->IRelationship(agrunt), R_NEMESIS);
  EXPECT_EQ(told->IRelationship(garg), R_NEMESIS);
}

// Under a script the bullsquid spits at the script's target, or straight
// ahead when the aim test fails, whatever its enemy.
TEST_F(KxCreatureTest, ABullsquidsScriptedSpit) {
  // Squid, enemy and mark are laid out so that each possible aim has its own axis: ahead is +x,
  // the headcrab lies along +y and the mark along -y. The sign and axis of the spit's velocity
  // then tell which was used.
  Start({At("monster_bullsquid", Vector(0, 0, 8)), At("monster_headcrab", Vector(0, 300, 8)),
         At("info_target", Vector(0, -400, 8), {{"targetname", "mark"}})});
  CBaseMonster *squid = First("monster_bullsquid");
  squid->pev->angles = Vector(0, 0, 0);
  squid->m_hEnemy = First("monster_headcrab");
  UnderScript(squid, Named("mark"), false, "scripted_sequence");
  Event(squid, 1);
  CBaseEntity *spit = First<CBaseEntity>("squidspit");
  ASSERT_NE(spit, nullptr);
  EXPECT_GT(spit->pev->velocity.x, 800) << "straight ahead";
  // Switching the move mode on the running script turns the failing aim test into one that holds,
  // with the same squid, enemy and target as before.
  static_cast<CCineMonster *>(squid->m_pCine)->m_fMoveTo = 5;
  Event(squid, 1);
  spit = Last("squidspit");
  ASSERT_NE(spit, nullptr);
  EXPECT_LT(spit->pev->velocity.y, -800) << "at the target";
}

// Under a script the controller's volley flies at the script's target even
// with no enemy at all; every ball lights itself each think.
TEST_F(KxCreatureTest, AControllersScriptedVolleyAndItsLights) {
  Start({At("monster_alien_controller", Vector(0, 0, 100)),
         At("info_target", Vector(0, 500, 100), {{"targetname", "mark"}})});
  CController *controller = First<CController>("monster_alien_controller");
  controller->m_hEnemy = nullptr;
  UnderScript(controller, Named("mark"), true, "scripted_sequence");
  // The volley is put in mid-course: the next ball has been due for 0.05 seconds and the end is
  // still a second away, so a single RunTask call has a ball to launch.
  controller->m_zapTime = gpGlobals->time - 0.05f;
  controller->m_zapEndTime = gpGlobals->time + 1;
  const Task_t wait{TASK_WAIT_SECONDS, 0};
  controller->RunTask(&wait);
  CBaseEntity *ball = First<CBaseEntity>("controller_energy_ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_GT(ball->pev->velocity.y, 500);
  messages.messages.clear();
  // Think is called directly, with no frame run, so the one light counted belongs to one think of
  // this ball.
  ball->Think();
  EXPECT_EQ(Lights(), 1);
}

// With no room left for another entity, a hornet, a rocket or a repelling
// grunt is not made, and nothing is done with it.
TEST_F(KxCreatureTest, WhatCouldNotBeMadeIsNotUsed) {
  Start({At("monster_alien_grunt", Vector(0, 0, 8)), At("monster_apache", Vector(0, 0, 300)),
         At("monster_grunt_repel", Vector(300, 0, 300), {{"targetname", "rope"}})});
  CApache *apache = First<CApache>("monster_apache");
  apache->m_iRockets = 2;
  // Takes entities until the host has none left to give; the loop needs no body. It must come
  // after Start and the lookups, because the grunt, the helicopter and the rope need their own
  // places first.
  while (host.createEntity()) {
  }
  Event(First("monster_alien_grunt"), 1);
  apache->FireRocket();
  Named("rope")->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(Count("hornet"), 0);
  EXPECT_EQ(Count("hvr_rocket"), 0);
  // A rocket that could not be made must not be spent either, so the two loaded above remain.
  EXPECT_EQ(apache->m_iRockets, 2);
  EXPECT_EQ(Count("monster_human_grunt"), 0);
}

// Her hop is the sequence named "jump", whatever its tag; without one she
// says so and stands in her first sequence.
TEST_F(KxCreatureTest, ABigMommaHopsByTheSequenceNamedJump) {
  // The sequence "jump" is number 2 and carries activity 0, so a search by activity cannot find it
  // and a hop that lands on 2 was found by name. The model is added before Start because the map's
  // creature wears it from its spawn.
  creature_level::AddModel(host, "models/momjump.mdl", Vector(0, 0, 128),
                           {{"idle", ACT_IDLE, 10, true}, {"walk", ACT_WALK, 10, true}, {"jump", 0, 10}}, {});
  Start({At("monster_bigmomma", Vector(0, 0, 8), {{"model", "models/momjump.mdl"}, {"targetname", "jumper"}}),
         At("monster_bigmomma", Vector(400, 0, 8), {{"targetname", "plain"}})});
  CBaseMonster *jumper = Named("jumper")->MyMonsterPointer();
  jumper->SetActivity(ACT_HOP);
  EXPECT_EQ(jumper->pev->sequence, 2);
  EXPECT_EQ(jumper->m_Activity, ACT_HOP);
  CBaseMonster *plain = Named("plain")->MyMonsterPointer();
  // Starts her away from 0, so the check below proves that the missing hop moved her to the first
  // sequence instead of finding her already there.
  plain->pev->sequence = 3;
  plain->SetActivity(ACT_HOP);
  EXPECT_EQ(plain->pev->sequence, 0);
  EXPECT_EQ(AlertCount("monster_bigmomma has no sequence for act:" + std::to_string(ACT_HOP) + "\n"), 1);
}

// A head ball launched under a script hunts the script's target, and
// nothing when that is empty.
TEST_F(KxCreatureTest, AControllersScriptedHeadBallHuntsTheScriptsTarget) {
  Start({At("monster_alien_controller", Vector(0, 0, 100)), At("monster_headcrab", Vector(300, 0, 8))});
  CController *controller = First<CController>("monster_alien_controller");
  // She has a living enemy while the script's target is null. A ball that fell back on her enemy
  // would hunt the headcrab, so the empty enemy below shows that the script's choice stands even
  // when it is nothing.
  controller->m_hEnemy = First("monster_headcrab");
  UnderScript(controller, nullptr, true, "scripted_sequence");
  Event(controller, 2);
  CBaseMonster *ball = Last<CBaseMonster>("controller_head_ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->m_hEnemy.Get(), nullptr);
}

// Under a script her mortar arcs onto the script's target.
TEST_F(KxCreatureTest, ABigMommasScriptedMortar) {
  Start({At("monster_bigmomma", Vector(0, 0, 8)), At("info_target", Vector(600, 0, 8), {{"targetname", "mark"}})});
  CBigMomma *momma = First<CBigMomma>("monster_bigmomma");
  // With the launch direction zeroed and the script's aim test set to fail, neither can account
  // for the mortar's course. Speed along +x, towards the mark 600 units away, and upwards must
  // come from an arc reckoned to the target.
  momma->pev->movedir = Vector(0, 0, 0);
  UnderScript(momma, Named("mark"), false, "scripted_sequence");
  momma->LaunchMortar();
  CBaseEntity *mortar = First<CBaseEntity>("bmortar");
  ASSERT_NE(mortar, nullptr);
  EXPECT_GT(mortar->pev->velocity.x, 0);
  EXPECT_GT(mortar->pev->velocity.z, 0);
}

}  // namespace
