// The framework's aliens and machines in the creatures' test level: the
// swimmers in the walked-in contents, the slave's temper, the boss's pace,
// the troop transport's path and drop, the turrets' state and the sentry's
// wake, the tentacle's scripts.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "creature_fixture.h"
#include "support/saved_level.h"
#include "hornet.h"
#include "islave.h"
#include "nihilanth.h"
#include "osprey.h"
#include "swimmers.h"
#include "tentacle.h"
#include "turret.h"
#include "xen.h"

namespace {

class KxAlienTest : public KxCreatureTest {
 protected:
  static Keys Corner(const std::string &name, const Vector &at, int speed, const std::string &next) {
    return {{"classname", "path_corner"}, {"targetname", name}, {"origin", creature_level::Text(at)},
            {"speed", std::to_string(speed)}, {"target", next}};
  }
};

// Deep in the walked-in contents a leech is out of water: it flops and dies
// lying; in water it swims and dies floating.
TEST_F(KxAlienTest, ALeechInTheWalkedInContentsFlopsAndDiesOutOfWater) {
  host.worldBoxes.push_back({Vector(-512, -512, 0), Vector(0, 512, 300), CONTENTS_WALK});
  host.worldBoxes.push_back({Vector(0, -512, 0), Vector(512, 512, 300), CONTENTS_WATER});
  StartWithPlayer({At("monster_leech", Vector(-256, 0, 100), {{"targetname", "dry"}}),
                   At("monster_leech", Vector(256, 0, 100), {{"targetname", "wet"}})});
  for (int i = 0; i < 10; ++i) RunFrame();
  for (const auto &[name, contents] : {std::pair{"dry", int{CONTENTS_WALK}}, std::pair{"wet", int{CONTENTS_WATER}}}) {
    SCOPED_TRACE(name);
    CLeech *leech = static_cast<CLeech *>(Named(name));
    ASSERT_NE(leech, nullptr);
    EXPECT_EQ(leech->pev->watertype, contents);
    EXPECT_GT(leech->pev->waterlevel, 0);
    const bool dry = contents == CONTENTS_WALK;
    EXPECT_EQ(leech->pev->movetype == MOVETYPE_TOSS, dry);
    EXPECT_EQ(leech->m_IdealActivity == ACT_TWITCH, dry);
    leech->Killed(leech->pev, GIB_NEVER);
    EXPECT_EQ(leech->m_Activity, dry ? ACT_DIEFORWARD : ACT_DIESIMPLE);
  }
  host.worldBoxes.pop_back();
  host.worldBoxes.pop_back();
}

// A leech hunts only prey in water: a player deep in the walked-in contents
// is none.
TEST_F(KxAlienTest, ALeechIgnoresAPlayerInTheWalkedInContents) {
  host.worldBoxes.push_back({Vector(-512, -512, 0), Vector(512, 512, 300), CONTENTS_WATER});
  StartWithPlayer({At("monster_leech", Vector(0, 0, 100))});
  CLeech *leech = First<CLeech>("monster_leech");
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  player->pev->origin = Vector(200, 0, 60);
  g_engfuncs.set_origin(player->edict(), player->pev->origin);
  leech->pev->angles = Vector(0, 0, 0);
  RunFrame();  // both in the water, as the engine tells them
  for (const auto &[contents, hunted] : {std::pair{int{CONTENTS_WALK}, false}, std::pair{int{CONTENTS_WATER}, true}}) {
    SCOPED_TRACE(contents);
    player->pev->waterlevel = 3;
    player->pev->watertype = contents;
    leech->m_hEnemy = nullptr;
    leech->m_MonsterState = MS_IDLE;
    leech->SwitchLeechState();
    EXPECT_EQ(static_cast<CBaseEntity *>(leech->m_hEnemy) == player, hunted);
  }
  host.worldBoxes.pop_back();
}

// A dead ichthyosaur floats up in water and sinks in the walked-in contents.
TEST_F(KxAlienTest, ADeadIchthyosaurSinksInTheWalkedInContents) {
  for (const auto &[contents, rises] : {std::pair{int{CONTENTS_WALK}, false}, std::pair{int{CONTENTS_WATER}, true}}) {
    SCOPED_TRACE(contents);
    Level({At("monster_ichthyosaur", Vector(0, 0, 100))});
    CIchthyosaur *ichy = First<CIchthyosaur>("monster_ichthyosaur");
    ichy->pev->waterlevel = 3;
    ichy->pev->watertype = contents;
    ichy->pev->velocity = Vector(0, 0, 0);
    const Task_t floatUp{TaskOfStockNumber(93), 0};
    ichy->RunTask(&floatUp);
    EXPECT_EQ(ichy->pev->velocity.z > 0, rises);
  }
}

// A slave the map makes indifferent to players is hurt but not stirred; a
// slave brought back by another is a plain one whatever the dead one was.
TEST_F(KxAlienTest, AnAlienSlavesTemperAndRevivalByTheMap) {
  Start({At("monster_alien_slave", Vector(0, 0, 8), {{"targetname", "calm"}, {"m_iPlayerReact", "1"}}),
         At("monster_vortigaunt", Vector(200, 0, 8), {{"targetname", "plain"}})});
  CISlave *calm = static_cast<CISlave *>(Named("calm"));
  CISlave *plain = static_cast<CISlave *>(Named("plain"));
  const float health = calm->pev->health;
  calm->TakeDamage(plain->pev, plain->pev, 1, DMG_BULLET);
  EXPECT_FLOAT_EQ(calm->pev->health, health - 1);
  EXPECT_FALSE(calm->HasMemory(MEM_PROVOKED));
  plain->TakeDamage(calm->pev, calm->pev, 1, DMG_BULLET);
  EXPECT_TRUE(plain->HasMemory(MEM_PROVOKED));
  EXPECT_EQ(calm->TakeDamage(nullptr, nullptr, 1, DMG_SLASH), 1) << "no attacker to spare";
}

// The boss's pace by its hurt, measured by the skill health: at a crawl but
// moving when the map gives it three times that, even without a skill health.
TEST_F(KxAlienTest, TheBossKeepsAPaceWhateverItsHealthAndSkill) {
  struct Case {
    const char *skill, *health;
    float rate;  // 0: slow but positive
    int spheresAbsorbed;
  };
  const Case cases[] = {{"800", "400", 1.5f, 1}, {"800", "2400", 0, 0}, {"0", "100", 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.skill) + " / " + c.health);
    console.set("sk_nihilanth_health1", c.skill);
    Level({At("monster_nihilanth", Vector(0, 0, 200), {{"health", c.health}})});
    CNihilanth *boss = First<CNihilanth>("monster_nihilanth");
    ASSERT_NE(boss, nullptr);
    boss->StartupThink();
    const int spheres = boss->m_iActiveSpheres;
    boss->pev->frame = 255;  // its activity ends with this think
    boss->pev->animtime = gpGlobals->time - 1;
    boss->HuntThink();
    EXPECT_EQ(spheres - boss->m_iActiveSpheres, c.spheresAbsorbed);
    if (c.rate > 0) {
      EXPECT_NEAR(boss->pev->framerate, c.rate + (c.spheresAbsorbed ? -0.05f : 0), 1e-4f);
    } else {
      EXPECT_GT(boss->pev->framerate, 0);
      EXPECT_LT(boss->pev->framerate, 1);
    }
  }
  console.set("sk_nihilanth_health1", "800");
}

// Without a soldier in the level the transport still flies its path and, at
// its stop, lets four new ones down.
TEST_F(KxAlienTest, ATroopTransportWithoutSoldiersDeploysFour) {
  StartWithPlayer({At("monster_osprey", Vector(-600, -300, 400), {{"target", "p1"}}),
                   Corner("p1", Vector(-300, -300, 400), 200, "p2"), Corner("p2", Vector(0, -300, 400), 0, "p3"),
                   Corner("p3", Vector(300, -300, 400), 400, "p1")});
  UTIL_PlayerByIndex(1)->pev->flags |= FL_NOTARGET;
  int most = 0;
  for (int i = 0; i < 200 && most < 4; ++i) {
    RunFrame();
    most = std::max(most, Count("monster_human_grunt"));
  }
  COsprey *osprey = First<COsprey>("monster_osprey");
  ASSERT_NE(osprey, nullptr) << "the transport stays without soldiers to keep up";
  EXPECT_EQ(osprey->m_iUnits, 4);
  EXPECT_EQ(most, 4);
}

// A corner that gives no speed keeps the transport's own: 80 from its spawn
// (whatever the map says), or the last corner's that gave one.
TEST_F(KxAlienTest, ATroopTransportFliesAtItsOwnSpeedWhereACornerGivesNone) {
  Start({At("monster_osprey", Vector(-600, -300, 400), {{"target", "p1"}, {"speed", "300"}}),
         Corner("p1", Vector(-300, -300, 400), 0, "p2"), Corner("p2", Vector(0, -300, 400), 500, "p3"),
         Corner("p3", Vector(300, -300, 400), 0, "p1")});
  COsprey *osprey = First<COsprey>("monster_osprey");
  EXPECT_FLOAT_EQ(osprey->pev->speed, 80);
  osprey->m_hGoalEnt = Named("p1");
  osprey->UpdateGoal();
  EXPECT_FLOAT_EQ(osprey->m_vel2.Length(), 80);
  osprey->m_hGoalEnt = Named("p2");
  osprey->UpdateGoal();
  osprey->m_hGoalEnt = Named("p3");
  osprey->UpdateGoal();
  EXPECT_FLOAT_EQ(osprey->pev->speed, 500);
  EXPECT_FLOAT_EQ(osprey->m_vel2.Length(), 500);
}

// Round a ring of slow corners with every soldier alive the look-ahead stops
// after a hundred; a corner naming nothing ends it with two alerts at most.
TEST_F(KxAlienTest, ATroopTransportsLookAheadIsBounded) {
  std::vector<Keys> map = {At("monster_osprey", Vector(-600, -300, 400), {{"target", "r0"}}),
                           At("monster_human_grunt", Vector(0, 600, 8))};
  constexpr int kRing = 7;
  for (int i = 0; i < kRing; ++i) {
    const std::string name = "r" + std::to_string(i), next = "r" + std::to_string((i + 1) % kRing);
    map.push_back(Corner(name, Vector(i * 50.0f, -300, 400), 100, next));
  }
  map.push_back(Corner("lost", Vector(0, 300, 400), 100, "nowhere"));
  Start(map);
  COsprey *osprey = First<COsprey>("monster_osprey");
  osprey->FindAllThink();
  osprey->m_hGoalEnt = Named("r0");
  osprey->m_startTime = gpGlobals->time - 10;
  osprey->m_dTime = 0;
  osprey->FlyThink();
  CBaseEntity *goal = osprey->m_hGoalEnt;
  ASSERT_NE(goal, nullptr);
  EXPECT_STREQ(STRING(goal->pev->targetname), ("r" + std::to_string(100 % kRing)).c_str());

  osprey->m_hGoalEnt = Named("lost");
  osprey->m_startTime = gpGlobals->time - 10;
  osprey->m_dTime = 0;
  osprey->pev->target = host.allocString("nowhere");
  host.clearAlerts();
  osprey->FlyThink();
  EXPECT_EQ(static_cast<CBaseEntity *>(osprey->m_hGoalEnt), nullptr);
  EXPECT_EQ(AlertCount("osprey missing target\n"), 1);
  host.clearAlerts();
  osprey->FlyThink();
  EXPECT_EQ(AlertCount("osprey missing target\n"), 2);
}

// A turret's class by the map even while off; its state on exactly while
// active; a sentry shot while off takes the hurt and deploys a tenth later.
TEST_F(KxAlienTest, TurretsReportTheirStateAndASentryWakesWhenShot) {
  StartWithPlayer({At("monster_turret", Vector(0, 0, 8), {{"targetname", "told"}, {"m_iClass", "5"}}),
                   At("monster_miniturret", Vector(200, 0, 8), {{"targetname", "mini"}}),
                   At("monster_sentry", Vector(-200, 0, 8), {{"targetname", "sentry"}})});
  UTIL_PlayerByIndex(1)->pev->flags |= FL_NOTARGET;
  CBaseTurret *told = static_cast<CBaseTurret *>(Named("told"));
  CBaseTurret *mini = static_cast<CBaseTurret *>(Named("mini"));
  EXPECT_EQ(told->Classify(), 5);
  EXPECT_EQ(mini->Classify(), CLASS_NONE);
  EXPECT_EQ(mini->GetState(), STATE_OFF);
  mini->TurretUse(nullptr, nullptr, USE_ON, 0);
  RunFrame();
  EXPECT_EQ(mini->GetState(), STATE_ON) << "deploying";
  mini->TurretUse(nullptr, nullptr, USE_OFF, 0);
  RunFrame();
  EXPECT_EQ(mini->GetState(), STATE_ON) << "retracting";
  for (int i = 0; i < 30; ++i) RunFrame();
  EXPECT_EQ(mini->GetState(), STATE_OFF);

  CBaseTurret *sentry = static_cast<CBaseTurret *>(Named("sentry"));
  sentry->m_iOn = 0;
  const float health = sentry->pev->health;
  sentry->TakeDamage(sentry->pev, sentry->pev, 5, DMG_BULLET);
  EXPECT_FLOAT_EQ(sentry->pev->health, health - 5);
  EXPECT_NEAR(sentry->ScheduledThink(), gpGlobals->time + 0.1f, 1e-4f);
  RunFrame();
  RunFrame();
  EXPECT_EQ(sentry->m_iOn, 1) << "deploying";
}

// A tentacle answers yes to every script, playing one or dead, saying
// nothing; its class is the map's; its model and health its own.
TEST_F(KxAlienTest, ATentacleTakesEveryScript) {
  Start({At("monster_tentacle", Vector(0, 0, 8), {{"m_iClass", "14"}, {"health", "500"}})});
  CBaseMonster *tentacle = First("monster_tentacle");
  EXPECT_EQ(tentacle->Classify(), 14);
  EXPECT_FLOAT_EQ(tentacle->pev->health, 75);
  EXPECT_STREQ(STRING(tentacle->pev->model), "models/tentacle2.mdl");
  host.clearAlerts();
  EXPECT_TRUE(tentacle->CanPlaySequence(0));
  tentacle->m_pCine = Make<CCineMonster>("scripted_sequence", "scene");
  EXPECT_TRUE(tentacle->CanPlaySequence(0));
  tentacle->pev->deadflag = DEAD_DEAD;
  EXPECT_TRUE(tentacle->CanPlaySequence(0));
  for (const auto &a : host.alerts()) EXPECT_EQ(a.text.rfind("CANTPLAY", 0), std::string::npos) << a.text;
  tentacle->m_pCine = nullptr;
}

// Handlers the framework's own saved games may name, though nothing here
// installs them: a save naming them loads, and each does its part.
TEST_F(KxAlienTest, TheBossTransportAndTentacleHandlersOfASavedGame) {
  StartWithPlayer({At("monster_nihilanth", Vector(0, 0, 200), {{"targetname", "boss"}}),
                   At("monster_osprey", Vector(-600, -300, 400), {{"targetname", "transport"}, {"spawnflags", "64"}}),
                   At("monster_tentacle", Vector(300, 300, 8), {{"targetname", "tentacle"}})});
  const ExportedHandlers handlers = {
      {"_ZN10CNihilanth9NullThinkEv", HandlerAddress(&CNihilanth::NullThink)},
      {"_ZN10CNihilanth10StartupUseEP11CBaseEntityS1_8USE_TYPEf", HandlerAddress(&CNihilanth::StartupUse)},
      {"_ZN10CNihilanth10CrashTouchEP11CBaseEntity", HandlerAddress(&CNihilanth::CrashTouch)},
      {"_ZN7COsprey8HitTouchEP11CBaseEntity", HandlerAddress(&COsprey::HitTouch)},
      {"_ZN9CTentacle4TestEv", HandlerAddress(&CTentacle::Test)},
  };
  NameHandlers(host, handlers, host.linkedSymbols);
  auto *boss = static_cast<CNihilanth *>(Named("boss"));
  boss->SetThink(&CNihilanth::NullThink);
  boss->SetUse(&CNihilanth::StartupUse);
  boss->SetTouch(&CNihilanth::CrashTouch);
  Named("transport")->SetTouch(&COsprey::HitTouch);
  Named("tentacle")->SetThink(&CTentacle::Test);
  SaveAndRestore(host);

  boss = static_cast<CNihilanth *>(Named("boss"));
  CBaseEntity *transport = Named("transport");
  CBaseEntity *tentacle = Named("tentacle");
  ASSERT_TRUE(boss && transport && tentacle);
  ASSERT_EQ(boss->m_pfnThink, static_cast<BASEPTR>(&CNihilanth::NullThink));
  ASSERT_EQ(boss->m_pfnUse, static_cast<USEPTR>(&CNihilanth::StartupUse));
  ASSERT_EQ(boss->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CNihilanth::CrashTouch));
  ASSERT_EQ(transport->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&COsprey::HitTouch));
  ASSERT_EQ(tentacle->m_pfnThink, static_cast<BASEPTR>(&CTentacle::Test));

  const float now = gpGlobals->time;
  boss->Think();
  EXPECT_FLOAT_EQ(boss->ScheduledThink(), now + 0.5f) << "parked";
  tentacle->Think();
  EXPECT_FLOAT_EQ(tentacle->ScheduledThink(), now + 0.1f);
  transport->Touch(tentacle);
  EXPECT_FLOAT_EQ(transport->ScheduledThink(), now + 2);

  boss->Touch(tentacle);
  EXPECT_EQ(boss->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CNihilanth::CrashTouch)) << "a creature ends no fall";
  boss->Touch(CBaseEntity::Instance(INDEXENT(0)));
  EXPECT_EQ(boss->m_pfnTouch, nullptr) << "the level's brushes do";
  EXPECT_FLOAT_EQ(boss->ScheduledThink(), now);

  boss->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(boss->m_pfnThink, static_cast<BASEPTR>(&CNihilanth::HuntThink));
  EXPECT_EQ(boss->m_pfnUse, static_cast<USEPTR>(&CNihilanth::CommandUse));
  EXPECT_FLOAT_EQ(boss->ScheduledThink(), now + 0.1f);
}

// The alien plants think on their own delays: without a parent the engine's
// think time is the plant's, as on the stock line; one that moves with a
// parent keeps thinking through the framework's pass. A large spore turned
// in the map turns its five hulls with it.
TEST_F(KxAlienTest, AlienPlantsThinkOnTheirDelaysAndTurnWithTheMap) {
  struct Case {
    const char *classname;
    float delay;
  };
  const Case cases[] = {{"xen_plantlight", 0.1f}, {"xen_hair", 0.5f}, {"xen_tree", 0.1f}, {"xen_spore_small", 0.1f}};
  std::vector<Keys> map = {{{"classname", "info_landmark"}, {"targetname", "base"}, {"origin", "0 400 8"}},
                           At("xen_spore_large", Vector(-400, -400, 8), {{"angles", "0 90 0"}})};
  float x = -300;
  for (const Case &c : cases) {
    map.push_back(At(c.classname, Vector(x, 0, 8), {{"targetname", std::string(c.classname) + "_free"}}));
    map.push_back(At(c.classname, Vector(x, 400, 8),
                     {{"targetname", std::string(c.classname) + "_carried"}, {"movewith", "base"}}));
    x += 200;
  }
  StartWithPlayer(map);
  const float start = gpGlobals->time;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.classname);
    CBaseEntity *free = Named((std::string(c.classname) + "_free").c_str());
    ASSERT_NE(free, nullptr);
    free->Think();
    EXPECT_FLOAT_EQ(free->ScheduledThink(), start + c.delay);
    EXPECT_FLOAT_EQ(free->pev->nextthink, start + c.delay) << "the engine's own";
  }
  for (int frame = 0; frame < 15; ++frame) RunFrame();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.classname);
    CBaseEntity *carried = Named((std::string(c.classname) + "_carried").c_str());
    ASSERT_NE(carried, nullptr);
    EXPECT_NE(static_cast<CBaseEntity *>(carried->m_pMoveWith), nullptr);
    EXPECT_GT(carried->ScheduledThink(), start + 1) << "still thinking";
  }

  CBaseEntity *spore = First<CBaseEntity>("xen_spore_large");
  UTIL_MakeVectors(spore->pev->angles);
  const Vector forward = gpGlobals->forward, right = gpGlobals->right;
  std::vector<CBaseEntity *> hulls;
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "xen_hull"); e;
       e = UTIL_FindEntityByClassname(e, "xen_hull"))
    hulls.push_back(e);
  ASSERT_EQ(hulls.size(), 5u);
  for (size_t i = 0; i < hulls.size(); ++i) {
    const Vector offset = forward * CXenSporeLarge::m_hullSizes[i].x + right * CXenSporeLarge::m_hullSizes[i].y;
    EXPECT_LT((hulls[i]->pev->origin - (spore->pev->origin + offset)).Length(), 0.01f) << i;
  }
}

// A hornet's thinks are the entity's: each one scheduled through it, on the
// base game's delays, and run by the framework's pass.
TEST_F(KxAlienTest, AHornetThinksOnItsDelaysThroughTheFrameworksPass) {
  StartWithPlayer();
  CBaseEntity *hornet = CBaseEntity::Create("hornet", Vector(0, 0, 100), Vector(0, 0, 0));
  ASSERT_NE(hornet, nullptr);
  EXPECT_NEAR(hornet->ScheduledThink(), gpGlobals->time + 0.1f, 1e-4f);
  RunFrame();
  RunFrame();
  EXPECT_GT(hornet->ScheduledThink(), gpGlobals->time) << "tracking: its next think is ahead";
  EXPECT_LE(hornet->ScheduledThink(), gpGlobals->time + 0.3f + 1e-4f);
  static_cast<CHornet *>(hornet)->DieTouch(nullptr);
  EXPECT_NEAR(hornet->ScheduledThink(), gpGlobals->time + 1, 1e-4f) << "gone a second after a hit";
}

}  // namespace
