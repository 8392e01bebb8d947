// Logic entities of the framework as frames drive them: relays with their use
// types and masters, the automatic trigger, the multi-manager's time table,
// loops, bursts and copies, and the changers of targets, keys, console
// variables and commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_fixture.h"
#include "talkmonster.h"

extern "C" void trigger_relay(entvars_t *pev);
extern "C" void trigger_auto(entvars_t *pev);
extern "C" void multi_manager(entvars_t *pev);
extern "C" void fireanddie(entvars_t *pev);
extern "C" void trigger_changetarget(entvars_t *pev);
extern "C" void trigger_changevalue(entvars_t *pev);
extern "C" void trigger_changecvar(entvars_t *pev);
extern "C" void trigger_command(entvars_t *pev);
extern "C" void calc_ratio(entvars_t *pev);
extern "C" void env_customize(entvars_t *pev);
extern "C" void trigger_multiple(entvars_t *pev);
extern "C" void trigger_hevcharge(entvars_t *pev);
extern "C" void trigger_hurt(entvars_t *pev);
extern "C" void func_ladder(entvars_t *pev);
extern "C" void trigger_counter(entvars_t *pev);
extern "C" void trigger_monsterjump(entvars_t *pev);

namespace {

using Names = std::vector<std::string>;

struct Fired {
  std::string name;
  float time;
};

class KxLogicTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    for (const auto &[name, factory] : std::vector<std::pair<const char *, void (*)(entvars_t *)>>{
             {"trigger_relay", trigger_relay}, {"trigger_auto", trigger_auto}, {"multi_manager", multi_manager},
             {"trigger_changetarget", trigger_changetarget}, {"trigger_changevalue", trigger_changevalue},
             {"trigger_changecvar", trigger_changecvar}, {"trigger_command", trigger_command},
             {"calc_ratio", calc_ratio}, {"env_customize", env_customize}, {"fireanddie", fireanddie}})
      factories[name] = factory;
  }

  // Runs frames for `seconds`, noting when each recorded use came.
  std::vector<Fired> Run(float seconds) {
    std::vector<Fired> fired;
    for (int frame = 0; frame < static_cast<int>(seconds * 10 + 0.5f); ++frame) {
      const size_t before = CKxRecorder::sUses.size();
      RunFrame();
      for (size_t i = before; i < CKxRecorder::sUses.size(); ++i)
        fired.push_back({CKxRecorder::sUses[i].name, host.globals().time});
    }
    return fired;
  }

  void Use(const char *name, USE_TYPE type = USE_TOGGLE, CBaseEntity *activator = nullptr, float value = 0) {
    Named(name)->Use(activator, nullptr, type, value);
  }

  int Count(const char *name) {
    int count = 0;
    for (edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "targetname", name); !FNullEnt(e);
         e = g_engfuncs.find_entity_by_string(e, "targetname", name))
      count += (e->v.flags & FL_KILLME) == 0;
    return count;
  }
};

TEST_F(KxLogicTest, RelaysSendTheirUseTypes) {
  StartWithPlayer({Recorder("t"),
                   {{"classname", "calc_ratio"}, {"targetname", "half"}, {"target", "0.5"}},
                   {{"classname", "trigger_relay"}, {"targetname", "r0"}, {"target", "t"}, {"triggerstate", "0"}},
                   {{"classname", "trigger_relay"}, {"targetname", "r1"}, {"target", "t"}, {"triggerstate", "1"}},
                   {{"classname", "trigger_relay"}, {"targetname", "r3"}, {"target", "t"}, {"triggerstate", "3"}},
                   {{"classname", "trigger_relay"}, {"targetname", "r5"}, {"target", "t"}, {"triggerstate", "5"}},
                   {{"classname", "trigger_relay"}, {"targetname", "r7"}, {"target", "t"}, {"triggerstate", "7"}},
                   {{"classname", "trigger_relay"}, {"targetname", "r7m"}, {"target", "t"}, {"triggerstate", "7"},
                    {"message", "half"}}});
  struct Case {
    const char *relay;
    USE_TYPE in;
    float value;
    USE_TYPE out;
    float sent;
  } cases[] = {
      {"r0", USE_ON, 1, USE_OFF, 0},      {"r1", USE_OFF, 1, USE_ON, 0},   {"r3", USE_OFF, 1, USE_ON, 0},
      {"r5", USE_OFF, 0.25f, USE_OFF, 0.25f}, {"r7", USE_ON, 0.75f, USE_VALUE, 0.75f},
      {"r7m", USE_ON, 0.75f, USE_VALUE, 0.5f},
  };
  for (const Case &c : cases) {
    CKxRecorder::sUses.clear();
    Use(c.relay, c.in, nullptr, c.value);
    ASSERT_EQ(CKxRecorder::sUses.size(), 1u) << c.relay;
    EXPECT_EQ(CKxRecorder::sUses[0].type, c.out) << c.relay;
    EXPECT_FLOAT_EQ(CKxRecorder::sUses[0].value, c.sent) << c.relay;
  }
}

// A relay locked by its master fires its alternate target and, when it fires
// once, goes; without an alternate target it stays. A relay whose targets lead
// back to it fires once.
TEST_F(KxLogicTest, RelayMastersAlternatesAndLoops) {
  StartWithPlayer({Recorder("alt"), Recorder("t"),
                   {{"classname", "trigger_relay"}, {"targetname", "once"}, {"target", "t"}, {"master", "shut"},
                    {"m_iszAltTarget", "alt"}, {"spawnflags", "3"}},
                   {{"classname", "trigger_relay"}, {"targetname", "stays"}, {"target", "t"}, {"master", "shut"},
                    {"spawnflags", "1"}},
                   {{"classname", "trigger_relay"}, {"targetname", "self"}, {"target", "self"}},
                   Recorder("shut")});
  Use("once");
  Use("stays");
  EXPECT_EQ(UsedNames(), Names{"alt"});
  EXPECT_TRUE(host.hasAlert("DEBUG: trigger_relay \"once\" locked by master shut - fired alternate target alt\n"));
  RunFrame();
  EXPECT_EQ(Count("once"), 0);
  EXPECT_EQ(Count("stays"), 1);
  Use("self");
  EXPECT_TRUE(host.hasAlert("trigger_relay self: its targets lead back to it, use ignored\n"));
}

// The one-shot firer a level change carries over waits its delay once, not
// once more through the delayed firing its delay would otherwise ask for.
TEST_F(KxLogicTest, FireAndDieFiresOnceItsDelayHasPassed) {
  StartWithPlayer({Recorder("t"), {{"classname", "fireanddie"}, {"targetname", "fd"}, {"target", "t"}, {"delay", "1"}}});
  const float start = host.globals().time;
  Named("fd")->Precache();  // as its restore in the next map does
  const std::vector<Fired> fired = Run(3);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_NEAR(fired[0].time - start, 1.0f, 0.15f);
  EXPECT_EQ(Count("fd"), 0);
}

TEST_F(KxLogicTest, AutomaticTriggersWaitForTheirGlobalState) {
  gGlobalState.EntityAdd(host.allocString("power"), host.allocString("kx_test"), GLOBAL_OFF);
  StartWithPlayer({Recorder("a"), Recorder("b"),
                   {{"classname", "trigger_auto"}, {"targetname", "wait"}, {"target", "a"}, {"globalstate", "power"},
                    {"spawnflags", "1"}},
                   {{"classname", "trigger_auto"}, {"targetname", "now"}, {"target", "b"}, {"spawnflags", "3"}}});
  Run(0.3f);
  ASSERT_EQ(UsedNames(), Names{"b"});
  EXPECT_EQ(CKxRecorder::sUses[0].activator, CBaseEntity::Instance(host.edict(1)));  // "From Player"
  EXPECT_EQ(Count("wait"), 1);
  EXPECT_EQ(Count("now"), 0);
}

// Keys a = 2, b = 0.5 and a#1 = 1 with a wait of 1: waiting for a second,
// then b at 1.5 s and a at 2 s and 3 s.
TEST_F(KxLogicTest, ManagerTimeTableSortsItsTargetsAfterTheWait) {
  StartWithPlayer({Recorder("a"), Recorder("b"),
                   {{"classname", "multi_manager"}, {"targetname", "mm"}, {"a", "2"}, {"b", "0.5"}, {"a#1", "1"},
                    {"wait", "1"}}});
  CBaseEntity *mm = Named("mm");
  const float start = host.globals().time;
  Use("mm");
  EXPECT_EQ(mm->GetState(), STATE_TURN_ON);
  std::vector<Fired> fired = Run(0.9f);
  EXPECT_EQ(mm->GetState(), STATE_TURN_ON);
  const std::vector<Fired> rest = Run(2.4f);
  fired.insert(fired.end(), rest.begin(), rest.end());
  ASSERT_EQ(fired.size(), 3u);
  const std::pair<const char *, float> expected[] = {{"b", 1.5f}, {"a", 2}, {"a", 3}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fired[i].name, expected[i].first);
    EXPECT_NEAR(fired[i].time - start, expected[i].second, 0.11f) << i;
  }
  EXPECT_EQ(mm->GetState(), STATE_OFF);
}

// A loop fires its table again until a use halts it; USE_ON is refused.
TEST_F(KxLogicTest, ManagerLoopRunsUntilHalted) {
  StartWithPlayer({Recorder("x"),
                   {{"classname", "multi_manager"}, {"targetname", "loop"}, {"x", "0.2"}, {"spawnflags", "36"}}});
  Use("loop");
  EXPECT_GE(Run(1.0f).size(), 3u);
  Use("loop", USE_ON);
  EXPECT_TRUE(host.hasAlert("DEBUG: multi_manager \"loop\": Loop already active.\n"));
  Use("loop", USE_TOGGLE);
  EXPECT_TRUE(host.hasAlert("DEBUG: multi_manager \"loop\": loop halted.\n"));
  EXPECT_TRUE(Run(1.0f).empty());
  EXPECT_EQ(Named("loop")->GetState(), STATE_OFF);
}

// Each trigger of a threaded manager runs a copy under the thread name; the
// copies go once their targets have fired, the manager stays.
TEST_F(KxLogicTest, ManagerCopiesRunInItsPlace) {
  StartWithPlayer({Recorder("x"),
                   {{"classname", "multi_manager"}, {"targetname", "mt"}, {"x", "0.5"}, {"spawnflags", "1"},
                    {"m_iszThreadName", "t1"}, {"triggerstate", "4"}}});
  Use("mt", USE_OFF);
  RunFrame();
  Use("mt", USE_OFF);
  EXPECT_EQ(Count("t1"), 2);
  EXPECT_EQ(Named("mt")->GetState(), STATE_OFF);
  const std::vector<Fired> fired = Run(1.0f);
  ASSERT_EQ(fired.size(), 2u);
  for (const KxUse &use : CKxRecorder::sUses) EXPECT_EQ(use.type, USE_OFF);
  EXPECT_EQ(Count("t1"), 0);
  EXPECT_EQ(Count("mt"), 1);
}

// Managers whose targets lead back to them, once or through copies, start
// again in a later think instead of inside their own firing.
TEST_F(KxLogicTest, ManagersThatLeadBackToThemselvesEnd) {
  StartWithPlayer({Recorder("x"),
                   {{"classname", "multi_manager"}, {"targetname", "me"}, {"me", "0"}, {"x", "0"}},
                   {{"classname", "multi_manager"}, {"targetname", "threads"}, {"threads", "0"}, {"spawnflags", "1"}}});
  Use("me");
  EXPECT_EQ(CKxRecorder::sUses.size(), 1u);
  Run(0.3f);
  EXPECT_LE(CKxRecorder::sUses.size(), 8u);
  const int before = host.entitiesInUse();
  Use("threads");
  EXPECT_EQ(host.entitiesInUse() - before, 2);
}

TEST_F(KxLogicTest, ManagerBurstsAndItsStartByItself) {
  StartWithPlayer({Recorder("x"), Recorder("y"),
                   {{"classname", "multi_manager"}, {"targetname", "all"}, {"x", "0"}, {"y", "5"}, {"mode", "3"}},
                   {{"classname", "multi_manager"}, {"targetname", "sure"}, {"y", "100"}, {"mode", "2"}},
                   {{"classname", "multi_manager"}, {"x", "0"}, {"spawnflags", "16"}}});
  Run(0.2f);
  ASSERT_EQ(UsedNames(), Names{"x"});  // the one that starts by itself
  EXPECT_STREQ(STRING(CKxRecorder::sUses[0].activator->pev->classname), "multi_manager");
  CKxRecorder::sUses.clear();
  Use("all");
  EXPECT_EQ(UsedNames(), (Names{"x", "y"}));
  CKxRecorder::sUses.clear();
  for (int i = 0; i < 5; ++i) {
    Use("sure");
    RunFrame();
  }
  EXPECT_EQ(CKxRecorder::sUses.size(), 5u);
}

TEST_F(KxLogicTest, TooManyManagerTargetsKeepTheFirstSixteen) {
  Keys keys{{"classname", "multi_manager"}, {"targetname", "big"}};
  for (int i = 0; i < 18; ++i) keys.push_back({"t" + std::to_string(i), std::to_string(18 - i)});
  StartWithPlayer({keys});
  EXPECT_TRUE(host.hasAlert("WARNING: multi_manager \"big\" has too many targets (limit is 16, it has 18)\n"));
  EXPECT_FALSE(Named("big")->HasTarget(host.allocString("t16")));
  EXPECT_TRUE(Named("big")->HasTarget(host.allocString("t15")));
}

// What each changer changes, and what it leaves alone.
TEST_F(KxLogicTest, ChangersTargetsAndKeys) {
  StartWithPlayer({Recorder("who"),
                   {{"classname", "trigger_changetarget"}, {"targetname", "ct"}, {"target", "door"},
                    {"m_iszNewTarget", "*locus"}},
                   {{"classname", "trigger_changevalue"}, {"targetname", "cv"}, {"target", "mm"}, {"netname", "wait"},
                    {"m_iszNewValue", "3"}},
                   {{"classname", "trigger_changevalue"}, {"targetname", "ctarget"}, {"target", "door"},
                    {"netname", "target"}, {"m_iszNewValue", "elsewhere"}},
                   {{"classname", "multi_manager"}, {"targetname", "mm"}, {"who", "0"}},
                   {{"classname", "info_landmark"}, {"targetname", "door"}, {"target", "old"}}});
  CBaseEntity *door = Named("door");
  Use("ct", USE_TOGGLE, Named("who"));
  EXPECT_STREQ(STRING(door->pev->target), "who");
  Use("ct");
  EXPECT_TRUE(host.hasAlert("trigger_changetarget \"ct\" requires a locus!\n"));
  EXPECT_STREQ(STRING(door->pev->target), "who");
  Use("ctarget");
  EXPECT_STREQ(STRING(door->pev->target), "who");  // not a key of its own handler
  Use("cv");
  Use("mm");
  EXPECT_EQ(Named("mm")->GetState(), STATE_TURN_ON);
}

// A console variable is set and put back; text from the map stays one value
// of an existing variable, and a command runs as the map gives it.
TEST_F(KxLogicTest, ChangersOfVariablesAndCommands) {
  int probes = 0;
  console.addCommand("vt_probe", [&] { ++probes; });
  console.set("mp_flashlight", "1");
  const std::string longCommand(600, 'v');
  StartWithPlayer({{{"classname", "trigger_changecvar"}, {"targetname", "keep"}, {"netname", "mp_flashlight"},
                    {"message", "0"}, {"armorvalue", "-1"}},
                   {{"classname", "trigger_changecvar"}, {"targetname", "brief"}, {"netname", "mp_flashlight"},
                    {"message", "7"}},
                   {{"classname", "trigger_changecvar"}, {"targetname", "sneaky"}, {"netname", "mp_flashlight"},
                    {"message", "2\"; vt_probe; \"3"}, {"armorvalue", "-1"}},
                   {{"classname", "trigger_changecvar"}, {"targetname", "notvar"}, {"netname", "vt_probe"},
                    {"message", "1"}},
                   {{"classname", "trigger_command"}, {"targetname", "cmd"}, {"netname", "vt_probe"}},
                   {{"classname", "trigger_command"}, {"targetname", "toolong"}, {"netname", longCommand}}});
  auto value = [&] {
    console.execute();
    return std::string(console.find("mp_flashlight")->string);
  };
  Use("keep");
  EXPECT_EQ(value(), "0");
  Use("keep", USE_ON);
  Use("keep");
  EXPECT_EQ(value(), "1");
  Use("brief");
  EXPECT_EQ(value(), "7");
  RunFrame();
  RunFrame();
  EXPECT_EQ(value(), "1");  // the next frame puts it back
  Use("sneaky");
  EXPECT_EQ(value(), "2 vt_probe 3");
  EXPECT_EQ(probes, 0);
  Use("sneaky");
  Use("notvar");
  console.execute();
  EXPECT_EQ(probes, 0);
  EXPECT_TRUE(host.hasAlert("trigger_changecvar \"notvar\": \"vt_probe\" is not a console variable it may set\n"));
  Use("cmd");
  Use("toolong");
  console.execute();
  EXPECT_EQ(probes, 1);
  EXPECT_TRUE(host.hasAlert("trigger_command \"toolong\": command too long, not run\n"));
}

class CKxTalker : public CTalkMonster {};

// A customizer changes a monster's model (keeping its size), its voice, its
// allegiance and its visibility; names and class names both reach monsters.
TEST_F(KxLogicTest, CustomizerChangesMonsters) {
  StartWithPlayer({{{"classname", "env_customize"}, {"targetname", "dress"}, {"target", "monster_scientist"},
                    {"m_iszModel", "models/other.mdl"}, {"m_voicePitch", "120"}, {"m_iClass", "5"},
                    {"m_iPlayerReact", "-1"}, {"m_fFramerate", "-1"}, {"body", "-1"}, {"skin", "-2"},
                    {"m_iVisible", "3"}, {"m_iSolid", "4"}, {"m_fController1", "1024"}, {"spawnflags", "4"}},
                   {{"classname", "env_customize"}, {"m_iVisible", "2"}, {"body", "-1"},
                    {"skin", "-1"}, {"m_fFramerate", "-1"}, {"m_iPlayerReact", "-1"}},
                   {{"classname", "env_customize"}, {"targetname", "hush"}, {"target", "grunt"},
                    {"m_voicePitch", "90"}, {"m_iPlayerReact", "-1"}, {"m_fFramerate", "-1"}, {"body", "-1"},
                    {"skin", "-1"}, {"spawnflags", "4"}}});
  CKxTalker *sci = Make<CKxTalker>("monster_scientist", "sci");
  sci->pev->solid = SOLID_SLIDEBOX;
  sci->pev->skin = 3;
  sci->m_voicePitch = 100;
  UTIL_SetSize(sci->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  CBaseMonster *grunt = Make<CBaseMonster>("monster_human_grunt", "grunt");
  CBaseMonster *corpse = Make<CKxTalker>("monster_scientist", "corpse");
  corpse->m_MonsterState = MS_DEAD;
  RunFrame();

  Named("dress")->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_STREQ(STRING(sci->pev->model), "models/other.mdl");
  EXPECT_EQ(sci->pev->mins, Vector(-16, -16, 0));
  EXPECT_EQ(sci->pev->maxs, Vector(16, 16, 72));
  EXPECT_EQ(sci->m_voicePitch, 120);
  EXPECT_EQ(sci->Classify(), 5);
  EXPECT_NE(sci->pev->effects & EF_NODRAW, 0);
  EXPECT_EQ(sci->pev->solid, SOLID_NOT);
  EXPECT_EQ(sci->pev->skin, 0);
  EXPECT_TRUE(host.hasAlert("DEBUG: env_customize dress does nothing; can't apply to a corpse.\n"));
  EXPECT_EQ(corpse->m_iClass, 0);

  Named("dress")->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(sci->pev->effects & EF_NODRAW, 0);
  EXPECT_EQ(sci->pev->solid, SOLID_SLIDEBOX);
  EXPECT_EQ(sci->pev->skin, 1);

  Named("hush")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_TRUE(host.hasAlert(" voicePitch=unchanged"));
  EXPECT_EQ(grunt->Classify(), 0);

  // The unnamed one without a target took itself at the level's start.
  bool hidden = false;
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "env_customize"); e;
       e = UTIL_FindEntityByClassname(e, "env_customize"))
    hidden = hidden || (FStringNull(e->pev->targetname) && (e->pev->effects & EF_NODRAW));
  EXPECT_TRUE(hidden);
}

// A name filter takes only that class or name; flag 8 lets anything else in;
// flags 2 and 1 keep players out and let monsters in.
TEST_F(KxLogicTest, TriggerVolumesFilterTheirTouchers) {
  host.brushModels["*1"] = {Vector(0, 0, 0), Vector(64, 64, 64)};
  auto volume = [](const char *name, Keys extra) {
    Keys keys{{"classname", "trigger_multiple"}, {"model", "*1"}, {"targetname", name}, {"target", name}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  };
  factories["trigger_multiple"] = trigger_multiple;
  StartWithPlayer({volume("byname", {{"netname", "monster_zazezu"}}), volume("anything", {{"spawnflags", "8"}}),
                   volume("monsters", {{"spawnflags", "3"}}), volume("plain", {}), Recorder("byname"),
                   Recorder("anything"), Recorder("monsters"), Recorder("plain")});
  CBaseEntity *player = CBaseEntity::Instance(host.edict(1));
  CBaseEntity *zazezu = Make<CBaseEntity>("monster_zazezu");
  zazezu->pev->flags |= FL_MONSTER;
  CBaseEntity *grenade = Make<CBaseEntity>("grenade");
  struct Case {
    const char *volume;
    CBaseEntity *toucher;
    bool fires;
  } cases[] = {
      {"byname", player, false},  {"byname", zazezu, true},  {"anything", grenade, true},
      {"plain", grenade, false},  {"monsters", player, false}, {"monsters", zazezu, true},
      {"plain", player, true},
  };
  for (const Case &c : cases) {
    CKxRecorder::sUses.clear();
    for (edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "targetname", c.volume); !FNullEnt(e);
         e = g_engfuncs.find_entity_by_string(e, "targetname", c.volume))
      if (FClassnameIs(&e->v, "trigger_multiple")) CBaseEntity::Instance(e)->Touch(c.toucher);
    EXPECT_EQ(CKxRecorder::sUses.size(), c.fires ? 1u : 0u) << c.volume << " " << STRING(c.toucher->pev->classname);
    RunFrame();
    RunFrame();
    RunFrame();
  }
}

// A volume waits its "wait" between firings whether or not it moves with a
// parent: touched every frame for 5 s, each fires 5 times.
TEST_F(KxLogicTest, AVolumeWaitsBetweenFiringsAlsoWithAParent) {
  host.brushModels["*1"] = {Vector(-64, -64, -64), Vector(64, 64, 64)};
  factories["trigger_multiple"] = trigger_multiple;
  StartWithPlayer({{{"classname", "info_movewith"}, {"targetname", "carrier"}},
                   {{"classname", "trigger_multiple"}, {"model", "*1"}, {"target", "plain"}, {"wait", "1"}},
                   {{"classname", "trigger_multiple"}, {"model", "*1"}, {"target", "carried"}, {"wait", "1"},
                    {"movewith", "carrier"}},
                   Recorder("plain"), Recorder("carried")});
  edict_t *player = host.edict(1);
  for (int i = 0; i < 50; ++i) {
    UTIL_SetOrigin(&player->v, Vector(0, 0, 0));
    host.touchTriggers(player);
    RunFrame();
  }
  int plain = 0, carried = 0;
  for (const KxUse &use : CKxRecorder::sUses) (use.name == "plain" ? plain : carried) += 1;
  EXPECT_EQ(plain, 5);
  EXPECT_EQ(carried, 5);
}

// A charger fills a suited player's armour to 200 at most, half a second
// apart, and drains with a negative charge; "damagetype" keys add up.
TEST_F(KxLogicTest, ArmourChargeAndHurtKeys) {
  host.brushModels["*1"] = {Vector(0, 0, 0), Vector(64, 64, 64)};
  factories["trigger_hevcharge"] = trigger_hevcharge;
  factories["trigger_hurt"] = trigger_hurt;
  StartWithPlayer({{{"classname", "trigger_hevcharge"}, {"model", "*1"}, {"targetname", "fill"}, {"frags", "15"}},
                   {{"classname", "trigger_hevcharge"}, {"model", "*1"}, {"targetname", "drain"}, {"frags", "-10"}},
                   {{"classname", "trigger_hurt"}, {"model", "*1"}, {"targetname", "hurt"}, {"damagetype", "2"},
                    {"damagetype", "16"}, {"cangib", "1"}}});
  CBaseEntity *player = CBaseEntity::Instance(host.edict(1));
  CBaseEntity *fill = Named("fill");
  fill->Touch(player);
  EXPECT_EQ(player->pev->armorvalue, 0);  // no suit, no charge
  player->pev->weapons |= static_cast<int>(1u << 31);
  player->pev->armorvalue = 190;
  fill->Touch(player);
  EXPECT_EQ(player->pev->armorvalue, 200);
  fill->Touch(player);
  for (int i = 0; i < 6; ++i) RunFrame();
  fill->Touch(player);
  EXPECT_EQ(player->pev->armorvalue, 200);
  CBaseEntity *drain = Named("drain");
  player->pev->armorvalue = 15;
  for (int i = 0; i < 3; ++i) {
    drain->Touch(player);
    for (int f = 0; f < 6; ++f) RunFrame();
  }
  EXPECT_EQ(player->pev->armorvalue, 0);
  EXPECT_EQ(static_cast<CBaseToggle *>(Named("hurt"))->m_bitsDamageInflict, 2 | 16 | DMG_ALWAYSGIB);
}

// The damage keys are the hurting volume's and the count the counting
// volume's: any other volume leaves them to the toggle class, which knows
// none of them. Their thinks run on the framework's own clock.
TEST_F(KxLogicTest, OnlyTheHurtingAndCountingVolumesTakeTheirKeys) {
  host.brushModels["*1"] = {Vector(0, 0, 0), Vector(64, 64, 64)};
  factories["trigger_multiple"] = trigger_multiple;
  factories["trigger_hurt"] = trigger_hurt;
  factories["trigger_counter"] = trigger_counter;
  factories["trigger_monsterjump"] = trigger_monsterjump;
  const Keys keys{{"damage", "25"}, {"damagetype", "262144"}, {"count", "3"}};
  std::vector<Keys> map;
  for (const char *name : {"trigger_multiple", "trigger_hurt", "trigger_counter", "trigger_monsterjump"}) {
    Keys volume{{"classname", name}, {"model", "*1"}, {"targetname", name}};
    volume.insert(volume.end(), keys.begin(), keys.end());
    map.push_back(volume);
  }
  StartWithPlayer(map);
  const struct {
    const char *name;
    float damage;
    int bits, count;
  } cases[] = {{"trigger_multiple", 0, 0, 0},
               {"trigger_hurt", 25, 262144, 0},
               {"trigger_counter", 0, 0, 3},
               {"trigger_monsterjump", 0, 0, 0}};
  for (const auto &c : cases) {
    auto *volume = static_cast<CBaseToggle *>(Named(c.name));
    EXPECT_EQ(volume->pev->dmg, c.damage) << c.name;
    EXPECT_EQ(volume->m_bitsDamageInflict, c.bits) << c.name;
    EXPECT_EQ(volume->m_cTriggersLeft, c.count) << c.name;
  }
  // The radiation think of the hurting volume, and the think that puts a
  // used jump pad off again.
  const float now = host.globals().time;
  const float radiation = Named("trigger_hurt")->ScheduledThink();
  EXPECT_GE(radiation, now - 0.5f);
  EXPECT_LE(radiation, now + 0.5f);
  EXPECT_GT(radiation, 0);
  CBaseEntity *monster = Make<CBaseEntity>("monster_zazezu");
  monster->pev->flags |= FL_MONSTER;
  CBaseEntity *pad = Named("trigger_monsterjump");
  pad->Touch(monster);
  EXPECT_EQ(pad->ScheduledThink(), host.globals().time);
  RunFrame();
  EXPECT_EQ(pad->pev->solid, SOLID_NOT);
}

// A ladder is drawn only with its flag 1 (or while triggers are shown).
TEST_F(KxLogicTest, LaddersAreDrawnOnlyWhenAsked) {
  host.brushModels["*1"] = {Vector(0, 0, 0), Vector(16, 16, 128)};
  factories["func_ladder"] = func_ladder;
  StartWithPlayer({{{"classname", "func_ladder"}, {"model", "*1"}, {"targetname", "shown"}, {"spawnflags", "1"}},
                   {{"classname", "func_ladder"}, {"model", "*1"}, {"targetname", "hidden"}}});
  EXPECT_EQ(Named("shown")->pev->effects & EF_NODRAW, 0);
  EXPECT_NE(Named("hidden")->pev->effects & EF_NODRAW, 0);
}

}  // namespace
