// The framework's world entity as a level start runs it, its start-up
// variables, lights with four states, and the screen effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alias.h"
#include "client.h"
#include "gamerules.h"
#include "kx_fixture.h"
#include "lights.h"
#include "movewith.h"
#include "user_messages.h"
#include "world.h"

extern "C" void env_message(entvars_t *pev);
extern "C" void env_shake(entvars_t *pev);
extern "C" void env_fade(entvars_t *pev);
extern "C" void light(entvars_t *pev);
extern "C" void light_glow(entvars_t *pev);
extern "C" void light_environment(entvars_t *pev);

namespace {

using Names = std::vector<std::string>;

class KxWorldTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["env_message"] = env_message;
    factories["env_shake"] = env_shake;
    factories["env_fade"] = env_fade;
    factories["light"] = light;
    factories["light_glow"] = light_glow;
    factories["light_environment"] = light_environment;
  }

  // A level whose world carries `worldKeys`.
  void StartWorld(Keys worldKeys, std::vector<Keys> entities = {}) {
    worldKeys.insert(worldKeys.begin(), {"classname", "worldspawn"});
    std::vector<vt::host::MapEntity> map{{worldKeys}};
    for (Keys &keys : entities) map.push_back({std::move(keys)});
    host.startLevel("kx_world", map);
  }

  std::string Style(int style) { return messages.lightStyles[style]; }
  std::string Cvar(const char *name) {
    const cvar_t *record = console.find(name);
    return record ? record->string : "<none>";
  }
};

TEST_F(KxWorldTest, PrecacheSetsTheLevelUpInOrder) {
  g_startSuit = 0;
  StartWorld({{"chaptertitle", "CHAPTER1"}, {"startdark", "1"}, {"defaultteam", "1"}, {"startsuit", "1"},
              {"allowmonsters", "0"}, {"allow_sp_gjump", "1"}, {"MaxRange", "8000"}});
  CBaseEntity *world = CBaseEntity::Instance(host.edict(0));
  EXPECT_EQ(static_cast<CBaseEntity *>(g_pWorld), world);
  EXPECT_NE(g_pGameRules, nullptr);
  EXPECT_EQ(Cvar("sv_gravity"), "800");
  for (int style = 0; style < 14; ++style) EXPECT_EQ(Style(style), STRING(GetStdLightStyle(style))) << style;
  EXPECT_EQ(Style(13), "a");
  EXPECT_EQ(Style(63), "a");
  EXPECT_EQ(messages.lightStyles.count(14), 0u);
  EXPECT_TRUE(host.isPrecachedSound("fx/whizz_bullet1.wav"));
  EXPECT_TRUE(host.isPrecachedSound("fx/whizz_bullet18.wav"));
  EXPECT_TRUE(host.isPrecachedSound("weapons/ric5.wav"));
  EXPECT_EQ(g_startSuit, 1);
  EXPECT_EQ(g_allowGJump, 1);
  EXPECT_EQ(host.cvarValue("mp_allowmonsters"), 0);
  EXPECT_EQ(host.cvarValue("sv_zmax"), 8000);
  EXPECT_EQ(host.cvarValue("v_dark"), 1);
  EXPECT_EQ(host.cvarValue("mp_defaultteam"), 1);
  EXPECT_EQ(world->pev->netname, 0);

  // The chapter title waits 0.3 s, shows once and goes.
  edict_t *title = g_engfuncs.find_entity_by_string(nullptr, "classname", "env_message");
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(STRING(title->v.message), "CHAPTER1");
  EXPECT_EQ(title->v.spawnflags, 1);
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  EXPECT_EQ(g_engfuncs.find_entity_by_string(nullptr, "classname", "env_message"), nullptr);
}

// A level cleared without being ended is ended by the clearing: the game lets
// go of the world and its lists before they are freed.
TEST_F(KxWorldTest, ALevelClearedWithoutEndingLeavesNoListBehind) {
  StartWorld({}, {{{"classname", "info_alias"}, {"targetname", "al"}, {"target", "x"}}});
  CBaseEntity *alias = Named("al");
  alias->pev->flags |= FL_MONSTER;
  alias->SetNextThink(5);
  ASSERT_EQ(UTIL_AssistListFirst(), alias);
  host.clearLevel();
  EXPECT_EQ(g_pWorld, nullptr);
  EXPECT_EQ(UTIL_AssistListFirst(), nullptr);
}

// Lists of an earlier level are never walked: the new world empties both.
TEST_F(KxWorldTest, ANewLevelStartsWithEmptyLists) {
  StartWorld({}, {{{"classname", "info_alias"}, {"targetname", "al"}, {"target", "x"}}});
  CBaseEntity *alias = Named("al");
  UTIL_AddToAliasList(alias);
  alias->pev->flags |= FL_MONSTER;
  alias->SetNextThink(5);
  ASSERT_EQ(UTIL_AssistListFirst(), alias);
  host.endLevel();
  host.clearLevel();
  StartWorld({});
  EXPECT_EQ(UTIL_AssistListFirst(), nullptr);
  EXPECT_EQ(g_pWorld->m_pAliasHead, nullptr);
  UTIL_FlushAliases();
  CheckAssistList();
  // A map without "startsuit" keeps the value an earlier map set.
  g_startSuit = 1;
  host.endLevel();
  host.clearLevel();
  StartWorld({});
  EXPECT_EQ(g_startSuit, 1);
}

TEST_F(KxWorldTest, StartUpVariablesOfTheZombieModification) {
  const std::vector<std::string> &order = console.registrationOrder();
  ASSERT_EQ(order.size(), 369u);
  const std::pair<size_t, const char *> pinned[] = {
      {1, "dev_light"},          {5, "mp_minecolorblue"},           {6, "sv_game_build_commit"},
      {32, "mp_allowmonsters"},  {33, "mp_allowblood"},             {34, "wisp_impulsetarget"},
      {35, "wisp_mwdebug"},      {37, "mp3volume"},                 {38, "mp_bhopcap"},
      {51, "sk_apache_blackop_health1"}, {56, "sk_zazezu_suit_health3"}, {65, "sk_barniel_health3"},
      {123, "sk_hgrunt_blackop_health1"}, {186, "sk_scientist_suit_health1"}, {207, "sk_zombie_zazezu_health1"},
      {233, "sk_zombie_soldier_dmg_both_slash3"}, {246, "sk_plr_shock1"}, {254, "sk_plr_swort3"},
      {258, "sk_plr_eagel_bullet1"}, {267, "sk_plr_minigun_bullet1"}, {278, "sk_plr_9mm41a_grenade3"},
      {284, "sk_50cal_bullet3"},  {369, "sv_pushable_fixed_tick_fudge"},
  };
  for (const auto &[position, name] : pinned) EXPECT_EQ(order[position - 1], name) << position;
  const std::pair<const char *, const char *> defaults[] = {
      {"mp_fraglimit", "30"}, {"mp_timelimit", "20"}, {"mp_teamlist", "Blue;Red"}, {"decalfrequency", "100"},
      {"mp_tripmine", "64"},  {"mp_minecolorgreen", "214"}, {"mp3player", "1"}, {"wisp_mwdebug", "0"},
      {"mp_teamoverride", "1"}, {"sv_game_build_branch", "ashgrove"},
  };
  for (const auto &[name, text] : defaults) EXPECT_EQ(Cvar(name), text) << name;
  EXPECT_EQ(console.find("wisp_mwdebug")->flags, 4);
  EXPECT_EQ(console.find("dev_light")->flags, 0);
}

TEST_F(KxWorldTest, MoveWithDebugReportsOriginAndAngleChanges) {
  StartWorld({}, {Recorder("box")});
  CBaseEntity *box = Named("box");
  console.set("wisp_mwdebug", "1");
  UTIL_AssignOrigin(box, Vector(1, 2, 3));
  UTIL_AssignOrigin(box, Vector(1, 2, 3.005f));
  UTIL_SetAngles(box, Vector(0, 90, 0));
  console.set("wisp_mwdebug", "0");
  int lines = 0;
  for (const auto &alert : host.alerts())
    lines += alert.text.rfind("AssignOrigin test_recorder box:", 0) == 0 ||
             alert.text.rfind("SetAngles test_recorder box:", 0) == 0;
  EXPECT_EQ(lines, 2);
}

// After a move the host tells how deep a tossed entity is in a liquid: 1 at
// its feet, 2 at its middle, 3 at its eyes. Water, slime and lava are liquid,
// and so are the float, swim and walk contents (-17 to -19); sky (-6) and the
// contents just beyond those are not.
TEST_F(KxWorldTest, AMoveTellsHowDeepAnEntityIsInALiquid) {
  Start({});
  struct Case {
    int contents;
    float top;  // of the contents' box; the entity's feet at 0, middle 8, eyes 12
    int level;
  } const cases[] = {
      {CONTENTS_WATER, 100, 3}, {CONTENTS_SLIME, 100, 3}, {CONTENTS_LAVA, 100, 3}, {CONTENTS_FLOAT, 100, 3},
      {CONTENTS_SWIM, 100, 3},  {CONTENTS_WALK, 100, 3},  {-6, 100, 0},  {CONTENTS_FLOAT + 1, 100, 0},
      {CONTENTS_WALK - 1, 100, 0}, {CONTENTS_WATER, 4, 1}, {CONTENTS_WATER, 10, 2}, {CONTENTS_FLOAT, 4, 1},
      {CONTENTS_WALK, 10, 2},
  };
  for (const Case &c : cases) {
    host.worldBoxes.push_back({Vector(-512, -512, -100), Vector(512, 512, c.top), c.contents});
    CBaseEntity *thing = Make<CPointEntity>("test_thing");
    ASSERT_NE(thing, nullptr);
    thing->pev->movetype = MOVETYPE_TOSS;
    thing->pev->gravity = 0.0001f;  // it stays where it is for the frame
    thing->pev->view_ofs = Vector(0, 0, 12);
    UTIL_SetSize(thing->pev, Vector(-8, -8, 0), Vector(8, 8, 16));
    UTIL_SetOrigin(thing->pev, Vector(0, 0, 0));
    host.runFrame(0.1f);
    EXPECT_EQ(thing->pev->waterlevel, c.level) << c.contents << " up to " << c.top;
    EXPECT_EQ(thing->pev->watertype, c.level ? c.contents : CONTENTS_EMPTY) << c.contents << " up to " << c.top;
    UTIL_Remove(thing);
    host.runFrame(0.1f);
    host.worldBoxes.pop_back();
  }
}

TEST_F(KxWorldTest, LightsSwitchThroughFourStates) {
  StartWorld({}, {
      {{"classname", "light"}, {"style", "40"}},
      {{"classname", "light"}, {"targetname", "shared"}, {"style", "5"}},
      {{"classname", "light"}, {"targetname", "plain"}, {"style", "33"}, {"pattern", "abc"}, {"target", "door"}},
      {{"classname", "light"}, {"targetname", "slow"}, {"style", "34"}, {"spawnflags", "1"},
       {"m_iTurnOnTime", "3"}, {"m_iTurnOnStyle", "14"}, {"m_iTurnOffTime", "2"}, {"firetarget", "door"}},
      Recorder("door"),
  });
  EXPECT_EQ(messages.lightStyles.count(40), 0u);  // no name: gone at spawn
  CBaseEntity *shared = Named("shared");
  ASSERT_NE(shared, nullptr);
  shared->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(shared->GetState(), STATE_ON);
  EXPECT_EQ(messages.lightStyles.count(5), 1u);  // the world's, untouched by the light

  CBaseEntity *plain = Named("plain");
  EXPECT_EQ(Style(33), "abc");
  plain->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Style(33), "a");
  plain->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(Style(33), "abc");
  EXPECT_TRUE(CKxRecorder::sUses.empty());

  CBaseEntity *slow = Named("slow");
  EXPECT_EQ(Style(34), "a");
  slow->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(slow->GetState(), STATE_TURN_ON);
  EXPECT_EQ(Style(34), STRING(GetStdLightStyle(14)));
  for (int i = 0; i < 31; ++i) host.runFrame(0.1f);
  EXPECT_EQ(slow->GetState(), STATE_ON);
  EXPECT_EQ(Style(34), "m");
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].type, USE_ON);
  // A use while turning on turns off at once; the turn-on is forgotten.
  slow->Use(nullptr, nullptr, USE_TOGGLE, 0);
  slow->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(slow->GetState(), STATE_TURN_ON);
  slow->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(slow->GetState(), STATE_TURN_OFF);
  for (int i = 0; i < 21; ++i) host.runFrame(0.1f);
  EXPECT_EQ(slow->GetState(), STATE_OFF);
  ASSERT_EQ(CKxRecorder::sUses.size(), 2u);
  EXPECT_EQ(CKxRecorder::sUses[1].type, USE_OFF);
  EXPECT_STREQ(STRING(GetStdLightStyle(-1)), "m");
  EXPECT_STREQ(STRING(GetStdLightStyle(20)), "m");
}

TEST_F(KxWorldTest, LightGlowCarriesADynamicLight) {
  StartWorld({}, {{{"classname", "light_glow"}, {"targetname", "glow"}, {"frags", "1"}, {"spawnflags", "2"}},
                  {{"classname", "light_glow"}, {"targetname", "dark"}, {"spawnflags", "1"}}});
  CBaseEntity *glow = Named("glow");
  EXPECT_EQ(glow->pev->effects & (4 | 8 | 64), 8 | 64);
  glow->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(glow->pev->effects & (4 | 8 | 64), 0);
  EXPECT_EQ(glow->GetState(), STATE_OFF);
  glow->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(glow->pev->effects & (4 | 8 | 64), 8 | 64);
  EXPECT_EQ(Named("dark")->GetState(), STATE_OFF);
}

TEST_F(KxWorldTest, ShakeAndFadeStatesFollowTheEffect) {
  StartWithPlayer({{{"classname", "env_shake"}, {"targetname", "quake"}, {"duration", "1"}, {"amplitude", "4"}},
                   {{"classname", "env_fade"}, {"targetname", "black"}, {"duration", "0.5"}, {"holdtime", "1"},
                    {"spawnflags", "8"}},
                   {{"classname", "env_message"}, {"targetname", "note"}, {"movewith", "quake"}}});
  CBaseEntity *quake = Named("quake");
  quake->Use(nullptr, nullptr, USE_TOGGLE, 0);
  for (int i = 0; i < 5; ++i) RunFrame();
  quake->Use(nullptr, nullptr, USE_TOGGLE, 0);  // restarts the duration
  for (int i = 0; i < 8; ++i) RunFrame();
  EXPECT_EQ(quake->GetState(), STATE_ON);
  for (int i = 0; i < 3; ++i) RunFrame();
  EXPECT_EQ(quake->GetState(), STATE_OFF);

  CBaseEntity *black = Named("black");
  black->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(black->GetState(), STATE_TURN_ON);
  for (int i = 0; i < 40; ++i) RunFrame();
  EXPECT_EQ(black->GetState(), STATE_ON);  // stays faded

  EXPECT_STREQ(STRING(Named("note")->m_MoveWith), "quake");
}

// The stock code's mends reach the framework's entities through the code they
// share: a sky colour too large for an integer is held to one (and one below 0
// gives none), a text longer than one message is cut to it, and an alpha too
// large for an integer is held rather than converted without a result.
TEST_F(KxWorldTest, SkyMessageAndFadeKeepTheStockMends) {
  const std::string longText(600, 'T');
  StartWithPlayer({{{"classname", "light_environment"}, {"_light", "2000000000 -5 0 2000000000"}},
                   {{"classname", "env_message"}, {"targetname", "note"}, {"message", longText}},
                   {{"classname", "env_fade"}, {"targetname", "black"}, {"renderamt", "1e10"}, {"spawnflags", "4"}}});
  EXPECT_EQ(Cvar("sv_skycolor_r"), "2147483647");
  EXPECT_EQ(Cvar("sv_skycolor_g"), "0");
  EXPECT_EQ(Cvar("sv_skycolor_b"), "0");
  CBaseEntity *player = CBaseEntity::Instance(host.edict(1));
  // The game registers its messages once a process; this test's host learns
  // their names again.
  for (int i = 0; i < gUserMessageCount; ++i) *gUserMessages[i].type = 0;
  LinkUserMessages();
  messages.clear();
  Named("note")->Use(player, player, USE_TOGGLE, 0);
  const auto shown = messages.decodedNamed("HudText");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text("text"), longText.substr(0, 191));
  Named("black")->Use(player, player, USE_TOGGLE, 0);
  ASSERT_EQ(messages.screenFades[1].size(), 1u);
  EXPECT_EQ(messages.screenFades[1][0].a, 255);
  EXPECT_TRUE(messages.protocolErrors.empty()) << messages.protocolErrors.front();
}

// A start spot with flag 1 hands out the suit, in the first spawn already and
// in every spawn after it; a plain start does not.
TEST_F(KxWorldTest, AStartSpotWithFlagOneGivesTheSuit) {
  constexpr int kSuit = static_cast<int>(1u << 31);
  for (const char *flags : {"0", "1"}) {
    g_startSuit = 0;
    StartWorld({}, {{{"classname", "info_player_start"}, {"origin", "0 0 -1000"}, {"spawnflags", flags}}});
    std::string reject;
    ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
    const bool suit = flags[0] == '1';
    EXPECT_EQ(g_startSuit, suit ? 1 : 0);
    EXPECT_EQ((host.edict(1)->v.weapons & kSuit) != 0, suit) << flags;
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
  }
  g_startSuit = 0;
}

// Impulses 90 to 92 fire the target the console names, with toggle, on and
// off; without a name or without cheats nothing fires. Frames are counted.
TEST_F(KxWorldTest, ImpulsesFireTheConsolesTargetAndFramesAreCounted) {
  StartWithPlayer({Recorder("lamp")});
  const unsigned frames = g_ulFrameCount;
  auto impulse = [&](int number) {
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.impulse = static_cast<unsigned char>(number);
    host.runFrame(0.1f);
    host.runCommand(1, cmd);
  };
  console.set("sv_cheats", "1");
  impulse(90);  // no target named yet
  console.set("wisp_impulsetarget", "lamp");
  for (int number : {90, 91, 92}) impulse(number);
  console.set("sv_cheats", "0");
  impulse(90);
  console.set("wisp_impulsetarget", "");
  ASSERT_EQ(CKxRecorder::sUses.size(), 3u);
  const USE_TYPE expected[] = {USE_TOGGLE, USE_ON, USE_OFF};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(CKxRecorder::sUses[i].type, expected[i]);
    EXPECT_EQ(CKxRecorder::sUses[i].activator, CBaseEntity::Instance(host.edict(1)));
  }
  EXPECT_EQ(g_ulFrameCount - frames, 5u);
}

}  // namespace
