// The rule sets as players meet them: the story game's weapon switch and
// falls; deathmatch scores, death notices, log lines, the message of the day,
// the limits, the intermission and the map cycle.
#include <string>
#include <vector>

#include "chargers.h"
#include "client.h"
#include "items.h"
#include "mapcycle.h"
#include "save_game.h"
#include "sentences.h"
#include "spectator.h"
#include "support/saved_level.h"
#include "vehicle.h"
#include "weapons_fixture.h"

namespace {

// Checks the rule sets, items, chargers, impulses, observers and map entities by what connected
// players get to see. A fixture starts a level, adds spawn spots and connects players; a test then
// causes a kill, a touch or a user command, runs frames and reads scores, messages, alerts and
// settings. GameRulesTest is the base of the more special fixtures, which add factories and
// helpers of their own. Its player member stands for slot 1 and has to be set again after a new
// level or a reconnection. Settings must be in place before the level starts wherever the rules
// read them at that point.
constexpr int kSuitBit = static_cast<int>(1u << 31);

// These factories build an entity's object on the variables they are given. The fixtures register
// them under their class names, because linked game code has no exported factories to look up.
extern "C" void item_suit(entvars_t *pev);
extern "C" void item_battery(entvars_t *pev);
extern "C" void item_antidote(entvars_t *pev);
extern "C" void item_security(entvars_t *pev);
extern "C" void item_longjump(entvars_t *pev);
extern "C" void world_items(entvars_t *pev);
extern "C" void item_healthkit(entvars_t *pev);
extern "C" void func_healthcharger(entvars_t *pev);
extern "C" void func_recharge(entvars_t *pev);
extern "C" void item_airtank(entvars_t *pev);
extern "C" void monster_hevsuit_dead(entvars_t *pev);
extern "C" void player_weaponstrip(entvars_t *pev);
extern "C" void player_loadsaved(entvars_t *pev);
extern "C" void info_intermission(entvars_t *pev);

class GameRulesTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    // Gives the console the host's files, so that a configuration added by a test can be executed.
    console.setFiles(&host.files);
    factories.insert({{"item_suit", item_suit},         {"item_battery", item_battery},
                      {"item_antidote", item_antidote}, {"item_security", item_security},
                      {"item_longjump", item_longjump}, {"world_items", world_items}});
  }
  void TearDown() override {
    // A global of the linked game: the tests that reach an intermission leave it at 1, and the
    // next test would start with its game already over.
    g_fGameOver = 0;
    WeaponsTest::TearDown();
  }

  // A deathmatch level with `count` players on spawn spots of their own; with
  // `equipped` the map has no equipment of its own, so everyone spawns with
  // the default crowbar and pistol.
  void Deathmatch(int count, bool equipped = false) {
    // The count may be 0 to 4, since there are four names and four spots. The steps are in order:
    // the level and its entities first, then the weapon tables, then the players, who spawn with
    // what they find there.
    StartLevel(1);
    for (const char *origin : {"100 0 0", "400 0 0", "700 0 0", "1000 0 0"}) AddSpot("info_player_deathmatch", origin);
    if (!equipped) host.createNamedEntity("game_player_equip");
    W_Precache();
    const char *const names[] = {"ann", "bo", "cy", "di"};
    for (int slot = 1; slot <= count; ++slot) Enter(slot, names[slot - 1]);
    player = Player(1);
  }
  CBasePlayer *Enter(int slot, const char *name) {
    CBasePlayer *entered = Connect(slot, name);
    entered->UpdateClientData();  // the first update runs the rules' InitHUD
    return entered;
  }
  // The killer is passed as both inflictor and attacker; passing the victim's own variables makes
  // it a suicide. The 500 points are far above a player's health of 100.
  void Kill(CBasePlayer *victim, entvars_t *killer) {
    victim->TakeDamage(killer, killer, 500, DMG_BULLET);
  }
  // Reads through the engine's function table, as the game does, and so also sees the values that
  // the rules publish.
  std::string Cvar(const char *name) const { return g_engfuncs.cvar_string(name); }
  std::vector<std::string> Consoled() const {
    std::vector<std::string> out;
    for (const auto &a : host.alerts())
      if (a.level == at_console) out.push_back(a.text);
    return out;
  }
  // The whole line has to match, with quotes and final newline.
  bool LoggedLine(const std::string &line) const {
    const auto lines = Logged();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// --- single player ----------------------------------------------------------------

TEST_F(GameRulesTest, FallDamageByRuleSetAndSetting) {
  // The story damage is (speed - 580) * 100 / 444. At 800 that is 22000 / 444 = 49.5, and 49 of
  // the 100 points are lost.
  const struct {
    float deathmatch;
    const char *falldamage;
    float speed;
    float health;
  } cases[] = {
      {0, "0", 1024, 0},   // (1024 - 580) * 100 / 444 = 100
      {0, "0", 800, 51},   // 49.5, taken as 49
      {1, "0", 1024, 90},  // a flat 10 in deathmatch
      {1, "1", 800, 51},   // or the story game's damage
  };
  for (const auto &c : cases) {
    console.set("mp_falldamage", c.falldamage);
    StartLevel(c.deathmatch);
    AddSpot(c.deathmatch ? "info_player_deathmatch" : "info_player_start", "100 0 0");
    CBasePlayer *faller = Connect(1, "ann");
    faller->pev->flags |= FL_ONGROUND;
    // The fall is made up: PostThink sees a player on the ground with this speed still stored and
    // treats it as a landing.
    faller->m_flFallVelocity = c.speed;
    faller->PostThink();
    EXPECT_FLOAT_EQ(faller->pev->health, c.health) << c.deathmatch << " " << c.speed;
    // Frees slot 1, so the next case can connect a new player with full health.
    host.disconnectClient(1);
  }
}

TEST_F(GameRulesTest, StoryGameSwitchesToAPickedUpWeaponByPreference) {
  CTestWeapon::sInfo = TestInfo("weapon_test", 6, WEAPON_NOCLIP, 2, 0, 0, nullptr, -1);  // always deployable
  // An empty preference or "1" switches whatever the buttons, "0" keeps the weapon in hand, and
  // "2" switches only while neither attack button is down.
  const struct {
    const char *preference;
    int buttons;
    bool switches;
  } cases[] = {
      {"", 0, true},           {"1", IN_ATTACK, true}, {"0", 0, false},
      {"2", IN_ATTACK, false}, {"2", IN_ATTACK2, false}, {"2", 0, true},
  };
  for (const auto &c : cases) {
    Begin(0);
    Register(CTestWeapon::sInfo);
    host.setClientInfo(1, "cl_autowepswitch", c.preference);
    auto *glock = PickUp<CGlock>("weapon_glock");
    // This holds even for the preference "0": the setting matters only when another weapon would
    // have to be put away.
    ASSERT_EQ(player->m_pActiveItem, glock) << "nothing in hand: always taken";
    // The buttons are written where the player keeps those of his last command, so no command has
    // to run between the two weapons.
    player->m_afButtonLast = c.buttons;
    auto *picked = PickUp<CTestWeapon>("weapon_test");
    EXPECT_EQ(player->m_pActiveItem == picked, c.switches) << '"' << c.preference << "\" " << c.buttons;
    host.disconnectClient(1);
  }
}

TEST_F(GameRulesTest, StoryGameAnswers) {
  Begin(0);
  CGameRules &rules = *g_pGameRules;
  EXPECT_EQ(rules.FAllowMonsters(), 1);
  EXPECT_EQ(rules.FlHealthChargerRechargeTime(), 0) << "chargers never refill";
  EXPECT_EQ(rules.DeadPlayerWeapons(player), GR_PLR_DROP_GUN_NO);
  // The story game gives this answer for any weapon, so the test can ask without having one.
  EXPECT_EQ(rules.WeaponShouldRespawn(nullptr), GR_WEAPON_RESPAWN_NO);
  auto *glock = PickUp<CGlock>("weapon_glock");
  EXPECT_EQ(rules.GetNextBestWeapon(player, glock), 0) << "only a used-up weapon gives way";
  // The grenade is the used-up kind of weapon here: asked to replace it, the rules find another,
  // while the pistol above stays in hand.
  auto *grenade = PickUp<CBasePlayerItem>("weapon_handgrenade");
  ASSERT_NE(grenade, nullptr);
  EXPECT_EQ(rules.GetNextBestWeapon(player, grenade), 1) << "a used-up weapon gives way";
}

// --- deathmatch -------------------------------------------------------------------

TEST_F(GameRulesTest, DeathmatchSpawnEquipsAndJoinIsAnnouncedAndLogged) {
  Deathmatch(2, true);
  EXPECT_TRUE(player->pev->weapons & kSuitBit);
  EXPECT_TRUE(player->HasPlayerItemFromID(WEAPON_GLOCK));
  EXPECT_TRUE(LoggedLine("\"ann<1><VT:1><1>\" entered the game\n"));
  EXPECT_TRUE(LoggedLine("\"bo<2><VT:2><2>\" entered the game\n"));

  std::vector<std::string> notes;
  for (const auto &m : Named("TextMsg")) notes.push_back(m.text("message"));
  EXPECT_NE(std::find(notes.begin(), notes.end(), "bo has joined the game\n"), notes.end());
  // bo hears of the mode, and of both scores.
  int scoresToBo = 0;
  // Counts only what was addressed to slot 2 itself, one score for ann and one for bo; broadcasts
  // do not count.
  for (const auto &m : messages.messages)
    if (m.client == 2 && m.name == "ScoreInfo") ++scoresToBo;
  EXPECT_EQ(scoresToBo, 2);
  // Plain deathmatch reports 0; team play reports 1.
  EXPECT_EQ(Named("GameMode").at(0).integer("mode"), 0);
}

TEST_F(GameRulesTest, DeathmatchKillsScoreAndAreNoticedAndLogged) {
  Deathmatch(3, true);
  CBasePlayer *bo = Player(2);
  CBasePlayer *cy = Player(3);
  messages.clear();
  // The alerts hold the log, so the lines from joining have to go before the kills are looked up.
  host.clearAlerts();

  Kill(bo, player->pev);
  EXPECT_EQ(player->pev->frags, 1);
  EXPECT_EQ(bo->m_iDeathCount, 1);
  const auto notice = Named("DeathMsg").at(0);
  EXPECT_EQ(notice.integer("killer"), 1);
  EXPECT_EQ(notice.integer("victim"), 2);
  // The killer is named as his own inflictor, so the notice takes the weapon he holds, which is
  // the default pistol.
  EXPECT_EQ(notice.text("weapon"), "9mmhandgun");
  EXPECT_TRUE(LoggedLine("\"ann<1><VT:1><1>\" killed \"bo<2><VT:2><2>\" with \"9mmhandgun\"\n"));
  // The director hears of the kill (besides the damage, flagged 5).
  const auto directed = messages.decodedNamed("director");
  const auto kill = std::find_if(directed.begin(), directed.end(),
                                 [](const auto &d) { return d.integer("flags") == 0x27; });
  ASSERT_NE(kill, directed.end());
  EXPECT_EQ(kill->integer("victim"), 2);
  EXPECT_EQ(kill->integer("inflictor"), 1);

  Kill(cy, cy->pev);
  // A suicide costs a frag, from 0 to -1, and counts as a death as well.
  EXPECT_EQ(cy->pev->frags, -1) << "suicide";
  EXPECT_EQ(cy->m_iDeathCount, 1);
  EXPECT_TRUE(LoggedLine("\"cy<3><VT:3><3>\" committed suicide with \"9mmhandgun\"\n"));

  // A monster's kill costs no player a frag; the log names the monster.
  edict_t *e = host.createEntity();
  // The class name is the source of the weapon name "tester" further down, where the "monster_" in
  // front is cut off.
  e->v.classname = host.allocString("monster_tester");
  GetClassPtr(reinterpret_cast<CPointEntity *>(&e->v));
  Kill(player, &e->v);
  EXPECT_EQ(player->pev->frags, 1);
  // The frag is taken from the monster's own variables, while ann keeps the one she earned.
  EXPECT_EQ(e->v.frags, -1);
  EXPECT_EQ(Named("DeathMsg").back().text("weapon"), "tester");
  EXPECT_EQ(Named("DeathMsg").back().integer("killer"), 0);
  EXPECT_TRUE(LoggedLine("\"ann<1><VT:1><1>\" committed suicide with \"tester\" (world)\n"));

  host.disconnectClient(3);
  EXPECT_TRUE(LoggedLine("\"cy<3><VT:3><3>\" disconnected\n"));

  const auto scores = Named("ScoreInfo");
  ASSERT_FALSE(scores.empty());
  // The last score sent is still the one from ann's death, with her one death in it; cy leaving
  // added none after it.
  EXPECT_EQ(scores.back().integer("player"), 1);
  EXPECT_EQ(scores.back().integer("deaths"), 1);
}

// A grenade or rocket launched by a player who then left credits no one with
// its kill: not the newcomer who took his slot.
TEST_F(GameRulesTest, AKillByALauncherWhoLeftIsCreditedToNoNewcomerInHisSlot) {
  for (const bool rocket : {false, true}) {
    SCOPED_TRACE(rocket ? "rocket" : "grenade");
    Deathmatch(2, true);
    CBasePlayer *bo = Player(2);
    // One point of health and no armour, so the blast kills however much of it reaches him.
    bo->pev->health = 1;
    bo->pev->armorvalue = 0;
    // Both are launched on bo's own position. The rocket goes off when it touches him, the grenade
    // by its 0.3 s timer.
    CBaseEntity *launched =
        rocket ? static_cast<CBaseEntity *>(CRpgRocket::CreateRpgRocket(bo->pev->origin, Vector(0, 0, 0), player,
                                                                         nullptr))
               : CGrenade::ShootTimed(player->pev, bo->pev->origin, Vector(0, 0, 0), 0.3f);
    ASSERT_NE(launched, nullptr);
    // The launcher leaves while the rocket or grenade is still live.
    host.disconnectClient(1);
    CBasePlayer *newcomer = Enter(1, "cy");
    // The owner is a slot, and the slot now belongs to cy. This makes sure that the confusion the
    // test is about is really possible.
    ASSERT_EQ(newcomer->edict(), launched->pev->owner) << "the same slot";
    if (rocket) host.game().DispatchTouch(launched->edict(), bo->edict());
    // Ten frames of a tenth of a second outlast the grenade's timer.
    for (int i = 0; i < 10; ++i) host.runFrame();
    ASSERT_FALSE(bo->IsAlive());
    EXPECT_EQ(newcomer->pev->frags, 0);
    // Both slots are emptied for the second pass, which connects ann and bo anew.
    host.disconnectClient(1);
    host.disconnectClient(2);
  }
}

// A vehicle's kill is its driver's while he is at the wheel: not once he
// has let go, and not the newcomer's who took the slot of a driver who left.
TEST_F(GameRulesTest, AVehiclesKillIsCreditedToTheDriverAtTheWheelOnly) {
  Deathmatch(4, true);
  edict_t *e = host.createEntity();
  auto *car = GetClassPtr(reinterpret_cast<CFuncVehicle *>(&e->v));
  car->pev->classname = host.allocString("func_vehicle");
  car->m_driver = player;
  // The credit needs two things, a driver stored in the car and this flag on that player; the two
  // kills that follow take them away one at a time.
  player->m_afPhysicsFlags |= PFLAG_ONTRAIN;
  messages.clear();
  Kill(Player(2), car->pev);
  EXPECT_EQ(Named("DeathMsg").back().integer("killer"), 1) << "at the wheel";
  EXPECT_EQ(player->pev->frags, 1);

  player->m_afPhysicsFlags &= ~PFLAG_ONTRAIN;
  Kill(Player(3), car->pev);
  EXPECT_EQ(Named("DeathMsg").back().integer("killer"), 0) << "let go";
  EXPECT_EQ(player->pev->frags, 1);

  // The flag goes back on, so that leaving the server is the one thing that differs from the first
  // kill.
  player->m_afPhysicsFlags |= PFLAG_ONTRAIN;
  host.disconnectClient(1);
  CBasePlayer *newcomer = Enter(1, "eve");
  // The newcomer sits in the same slot with the same flag, so nothing but his not being the stored
  // driver can deny him the frag.
  newcomer->m_afPhysicsFlags |= PFLAG_ONTRAIN;
  Kill(Player(4), car->pev);
  EXPECT_EQ(Named("DeathMsg").back().integer("killer"), 0) << "left";
  EXPECT_EQ(newcomer->pev->frags, 0);
}

TEST_F(GameRulesTest, ListenServersRunTheirConfigurationAndDedicatedOnesDoNot) {
  host.files.addFile("listen-test.cfg", "mp_fraglimit 7\n");
  console.set("lservercfgfile", "listen-test.cfg");
  // The dedicated pass comes first because the listen pass leaves mp_fraglimit at 7, and the
  // dedicated one expects it untouched at 0.
  for (const bool dedicated : {true, false}) {
    host.dedicated = dedicated;
    host.clearAlerts();
    StartLevel(1);
    // The configuration is queued when the level starts and takes effect when the console runs its
    // commands.
    console.execute();
    EXPECT_EQ(host.hasAlert("Executing listen server config file\n"), !dedicated);
    EXPECT_EQ(Cvar("mp_fraglimit"), dedicated ? "0" : "7");
  }
}

TEST_F(GameRulesTest, MessageOfTheDayGoesInChunksAMessageHolds) {
  const struct {
    size_t length;
    // The expected sizes of the pieces. 100 splits into 60 and 40. For 3000, 25 pieces make 1500,
    // still under 1535, and the 26th makes 1560 and is the last.
    std::vector<size_t> chunks;
  } cases[] = {
      {0, {}},
      {100, {60, 40}},
      {3000, std::vector<size_t>(26, 60)},  // cut after the chunk that passes 1535
  };
  console.set("motdfile", "motd-chunks.txt");
  console.set("hostname", std::string(300, 'h'));
  for (const auto &c : cases) {
    if (c.length)
      host.files.addFile("motd-chunks.txt", std::string(c.length, 'm'));
    else
      host.files.removeFile("motd-chunks.txt");
    // Cleared before Deathmatch, as the name and the message are sent while the player joins.
    messages.clear();
    Deathmatch(1);
    const auto names = Named("ServerName");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text("name"), std::string(191, 'h')) << "cut to what a message holds";
    const auto motd = Named("MOTD");
    ASSERT_EQ(motd.size(), c.chunks.size()) << c.length;
    for (size_t i = 0; i < motd.size(); ++i) {
      EXPECT_EQ(motd[i].text("chunk").size(), c.chunks[i]);
      // Exactly one piece carries the end mark, the last one that was sent, even when the text was
      // cut short.
      EXPECT_EQ(motd[i].integer("last"), i + 1 == motd.size() ? 1 : 0);
    }
    host.disconnectClient(1);
  }
}

TEST_F(GameRulesTest, FragLimitStartsTheIntermissionAndAButtonEndsIt) {
  console.set("mp_fraglimit", "3");
  // Below the range on purpose: the intermission raises it to 1, as checked further down.
  console.set("mp_chattime", "0");
  console.set("mapcyclefile", "no-cycle-here.txt");
  Deathmatch(2);
  // The frame lets the rules publish what is left of the limits. There is no time limit, so
  // mp_timeleft is 0.
  host.runFrame();
  EXPECT_EQ(Cvar("mp_fragsleft"), "3");
  EXPECT_EQ(Cvar("mp_timeleft"), "0");

  // The score is written directly; the limit counts as reached at 3, without having to be passed.
  player->pev->frags = 3;
  messages.clear();
  host.runFrame();
  EXPECT_EQ(g_fGameOver, 1);
  EXPECT_EQ(messages.decodedNamed("intermission").size(), 1u);
  EXPECT_EQ(Cvar("mp_chattime"), "1") << "held to 1..120";

  // A player joining now sees the intermission at once.
  messages.clear();
  Enter(3, "cy");
  std::vector<int> shownTo;
  for (const auto &m : messages.messages)
    if (m.type == SVC_INTERMISSION) shownTo.push_back(m.client);
  // Only the newcomer is sent the intermission again; the players who are already in it are not.
  EXPECT_EQ(shownTo, std::vector<int>{3});

  // The chat time passes; without a button nobody leaves before 120 s.
  for (int i = 0; i < 20; ++i) host.runFrame();
  // Twenty frames are two seconds, longer than the chat time of 1 s, and still nothing happens
  // without a button.
  EXPECT_FALSE(host.levelChange.pending);
  usercmd_s cmd{};
  cmd.buttons = IN_JUMP;
  cmd.msec = 10;
  host.runCommand(1, cmd);
  // The button never arrives among the player's pressed buttons, yet the rules take note of it,
  // and the next frame changes the level.
  EXPECT_EQ(player->m_afButtonPressed, 0) << "frozen: nothing acts";
  host.runFrame();
  ASSERT_TRUE(host.levelChange.pending);
  // There is no cycle file, so the rules fall back on vtdm1.
  EXPECT_EQ(host.levelChange.map, "vtdm1");
  EXPECT_TRUE(host.hasAlert("Unable to load map cycle file no-cycle-here.txt\n"));
  EXPECT_TRUE(host.hasAlert("CHANGE LEVEL: vtdm1\n"));
}

TEST_F(GameRulesTest, TimeLimitEndsTheGameAndTheIntermissionEndsAfterTwoMinutes) {
  // The limit is in minutes: 0.5 is 30 seconds.
  console.set("mp_timelimit", "0.5");
  console.set("mapcyclefile", "no-cycle-either.txt");
  Deathmatch(1);
  // Times well inside a whole second, so the frame's own step does not matter.
  gpGlobals->time = 10.5f;
  host.runFrame();
  host.runFrame();  // the published value follows a frame later
  // 30 - 10.5 leaves 19.5, and a frame or two takes off a little more; what is published is the
  // whole seconds, 19.
  EXPECT_EQ(Cvar("mp_timeleft"), "19");
  EXPECT_EQ(Cvar("mp_fragsleft"), "0");
  // Half a second short of the limit, so a frame's step cannot carry the clock past 30.
  gpGlobals->time = 29.5f;
  host.runFrame();
  EXPECT_EQ(g_fGameOver, 0);
  gpGlobals->time = 30.5f;
  host.runFrame();
  EXPECT_EQ(g_fGameOver, 1);
  // The two minutes count from the moment the intermission really began, which is not the 30 s of
  // the limit.
  const float start = g_flIntermissionStartTime;
  gpGlobals->time = start + 119;
  host.runFrame();
  EXPECT_FALSE(host.levelChange.pending);
  gpGlobals->time = start + 121;
  host.runFrame();
  EXPECT_TRUE(host.levelChange.pending);
}

// --- map cycle --------------------------------------------------------------------

std::vector<std::string> Tokens(const char *text) {
  std::vector<std::string> out;
  // COM_Parse returns the place to go on from, or null at the end, and leaves the token in the
  // global com_token. It is copied here because the next call overwrites it.
  for (const char *at = COM_Parse(text); at; at = COM_Parse(at)) out.push_back(com_token);
  return out;
}

TEST(MapCycleParse, TokensOfTheCycleFile) {
  const std::string longWord(2000, 'x');
  // Braces, brackets, quotes and commas are tokens by themselves, and bytes from 80 up separate
  // words as spaces do. The hex literals are split because a c, d, e or f straight after an escape
  // would be read as part of it.
  const struct {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a  b\n\tc", {"a", "b", "c"}},
      {"// all of it\nmap1 // and more\n", {"map1"}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"open quote to the end", {"open quote to the end"}},
      {"a{b}(c)'d,e", {"a", "{", "b", "}", "(", "c", ")", "'", "d", ",", "e"}},
      {"ab\xC8" "cd\x80\xFF" "ef", {"ab", "cd", "ef"}},
      {"", {}},
      {longWord, {std::string(COM_TOKEN_SIZE - 1, 'x')}},
  };
  for (const auto &c : cases) EXPECT_EQ(Tokens(c.text.c_str()), c.tokens) << c.text.substr(0, 40);

  // A token counts as waiting only if it comes before the end of the line; a comment or a newline
  // ends the search with 0.
  EXPECT_EQ(COM_TokenWaiting("  \"\\maxplayers\\4\"\n"), 1);
  EXPECT_EQ(COM_TokenWaiting("  \t\nnext"), 0);
  EXPECT_EQ(COM_TokenWaiting(""), 0);
  EXPECT_EQ(COM_TokenWaiting("  // a comment ends the line\nnext"), 0);
}

TEST(MapCycleParse, SettingsBecomeCommandLines) {
  // Keys and values alternate between backslashes, and the first backslash may be left out. A key
  // followed by a backslash but no value gives a bare command, while a key with nothing after it
  // gives none.
  const struct {
    const char *info, *commands;
  } cases[] = {
      {"\\mp_fraglimit\\30\\mp_timelimit\\", "mp_fraglimit 30\nmp_timelimit\n"},
      {"mp_fraglimit\\30", "mp_fraglimit 30\n"},
      {"\\lonely", ""},
      {"", ""},
  };
  for (const auto &c : cases) {
    char commands[64] = "";
    ExtractCommandString(c.info, commands, sizeof(commands));
    EXPECT_STREQ(commands, c.commands) << c.info;
  }
  // Eight bytes hold seven characters and the final zero, hence "mp_frag".
  char small[8] = "";
  ExtractCommandString("\\mp_fraglimit\\30", small, sizeof(small));
  EXPECT_STREQ(small, "mp_frag") << "cut to the buffer";
}

TEST_F(GameRulesTest, NextMapIsChosenByPlayerCount) {
  // The files are empty: a map counts as valid as soon as its file exists.
  for (const char *map : {"dm_a", "dm_b", "dm_c", "solo"}) host.files.addFile(std::string("maps/") + map + ".bsp", "");
  host.files.addFile("cycle-counts.txt",
                     "// the cycle\n"
                     "dm_a\n"
                     "dm_b \"\\minplayers\\4\"\n"
                     "nowhere\n"
                     "dm_c \"\\maxplayers\\99\\mp_fraglimit\\30\"\n");
  host.files.addFile("cycle-solo.txt", "solo\n");
  console.set("mapcyclefile", "cycle-counts.txt");
  Deathmatch(2);
  // ChangeLevel belongs to the multiplayer rules. The cast holds because Deathmatch has just
  // installed them.
  auto &rules = *static_cast<CVeltaneMultiplay *>(g_pGameRules);

  std::vector<std::string> chosen;
  // Three changes go once around the cycle: dm_a; then, past dm_b and the unknown map, dm_c; then
  // dm_a again.
  for (int i = 0; i < 3; ++i) {
    rules.ChangeLevel();
    chosen.push_back(host.levelChange.map);
  }
  // dm_b wants 4 players and is passed over; dm_c allows up to the 4 client
  // slots (99 is cut).
  EXPECT_EQ(chosen, (std::vector<std::string>{"dm_a", "dm_c", "dm_a"}));
  EXPECT_TRUE(host.hasAlert("Skipping nowhere from mapcycle, not a valid map\n"));
  EXPECT_TRUE(host.hasAlert("PLAYER COUNT:  min 0 max 4 current 2\n"));
  EXPECT_TRUE(host.hasAlert("RULES:  \\mp_fraglimit\\30\n"));
  // The settings of dm_c were queued as console commands and change nothing until they are run.
  console.execute();
  EXPECT_EQ(Cvar("mp_fraglimit"), "30");

  // Another file is read at the next change and starts at its first map.
  console.set("mapcyclefile", "cycle-solo.txt");
  rules.ChangeLevel();
  // With a single map the second change has nowhere else to go and must neither fail nor search on
  // forever.
  rules.ChangeLevel();
  EXPECT_EQ(host.levelChange.map, "solo") << "a cycle of one always plays it";

  // A map whose minimum is the player count itself is played.
  host.files.addFile("cycle-exact.txt", "dm_a\ndm_b \"\\minplayers\\2\"\ndm_c\n");
  console.set("mapcyclefile", "cycle-exact.txt");
  rules.ChangeLevel();
  EXPECT_EQ(host.levelChange.map, "dm_a");
  rules.ChangeLevel();
  EXPECT_EQ(host.levelChange.map, "dm_b");

  // A comment after a map ends its line: the next line is the next map.
  host.files.addFile("cycle-comments.txt", "dm_a // the first\ndm_c\nsolo // and the last\n");
  console.set("mapcyclefile", "cycle-comments.txt");
  chosen.clear();
  for (int i = 0; i < 3; ++i) {
    rules.ChangeLevel();
    chosen.push_back(host.levelChange.map);
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"dm_a", "dm_c", "solo"}));
}


// --- team play --------------------------------------------------------------------

class TeamPlayTest : public GameRulesTest {
 protected:
  // Like Deathmatch without the players, who join with a model of their own. mp_teamplay is set
  // before StartLevel, where the rules are chosen.
  void Teamplay() {
    console.set("mp_teamplay", "1");
    StartLevel(1);
    for (const char *origin : {"100 0 0", "400 0 0", "700 0 0", "1000 0 0"}) AddSpot("info_player_deathmatch", origin);
    host.createNamedEntity("game_player_equip");
    W_Precache();
  }
  // A player who comes wearing `model`.
  CBasePlayer *Join(int slot, const char *name, const char *model) {
    std::string reject;
    // The model is part of the information the client connects with, so the rules can already pick
    // a team by it while he joins.
    EXPECT_TRUE(host.connectClient(slot, name, &reject, "loopback", {{"model", model}})) << reject;
    CBasePlayer *joined = Player(slot);
    joined->UpdateClientData();
    return joined;
  }
  // Keeps the lines whose number before the colon is the given client and cuts that number off.
  // Comparing with the colon keeps client 1 apart from 10 and from -1, the number used for
  // broadcasts.
  std::vector<std::string> TextsTo(int client) const {
    std::vector<std::string> out;
    for (const auto &line : SayTexts())
      if (line.rfind(std::to_string(client) + ":", 0) == 0) out.push_back(line.substr(line.find(':') + 1));
    return out;
  }
};

TEST_F(TeamPlayTest, PlayersJoinTeamsByModelOrTheSmallestTeam) {
  Teamplay();
  CBasePlayer *ann = Join(1, "ann", "hgrunt");
  CBasePlayer *bo = Join(2, "bo", "Scientist");
  CBasePlayer *cy = Join(3, "cy", "zombie");
  EXPECT_STREQ(ann->m_szTeam, "hgrunt");
  EXPECT_STREQ(bo->m_szTeam, "Scientist") << "team names compare without case";
  // Both teams have one player at this point, and the tie goes to the one listed first.
  EXPECT_STREQ(cy->m_szTeam, "hgrunt") << "an unlisted model: the first of the smallest teams";
  EXPECT_EQ(host.clientInfo(3, "model"), "hgrunt");
  EXPECT_EQ(host.clientInfo(3, "team"), "hgrunt");
  EXPECT_EQ(TextsTo(1), std::vector<std::string>{"* you are on team 'hgrunt'\n"});
  EXPECT_EQ(TextsTo(3), std::vector<std::string>{"* assigned to team hgrunt\n"});
  // The join is logged before the model becomes the team.
  EXPECT_TRUE(LoggedLine("\"cy<3><VT:3><zombie>\" entered the game\n"));

  const auto names = Named("TeamNames");
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0].integer("count"), 2);
  EXPECT_EQ(Named("GameMode").at(0).integer("mode"), 1);
  CGameRules &rules = *g_pGameRules;
  // The second team of the list has index 1; the case of the letters does not matter.
  EXPECT_EQ(rules.GetTeamIndex("SCIENTIST"), 1);
  // An index outside the list gives an empty name and not null, so the caller can use the result
  // as text.
  EXPECT_STREQ(rules.GetIndexedTeamName(-1), "");
  EXPECT_STREQ(rules.GetIndexedTeamName(2), "");
  // A result of 1 means that the rules have dealt with the command themselves.
  EXPECT_EQ(rules.ClientCommand(ann, "menuselect"), 1);

  // Two teammates' frags together reach the limit that neither reaches alone.
  console.set("mp_fraglimit", "2");
  // Ann and cy are both on hgrunt: 1 + 1 reaches the limit of 2. Bo, on the other team, only
  // supplies the death.
  ann->pev->frags = 1;
  cy->pev->frags = 1;
  Kill(bo, bo->pev);  // a death recounts the teams
  host.runFrame();
  EXPECT_EQ(g_fGameOver, 1);
}

TEST_F(TeamPlayTest, TeammatesAreSparedUnlessFriendlyFireAndLoseAFragForAKill) {
  Teamplay();
  CBasePlayer *ann = Join(1, "ann", "hgrunt");
  CBasePlayer *bo = Join(2, "bo", "hgrunt");
  CBasePlayer *cy = Join(3, "cy", "scientist");
  bo->TakeDamage(ann->pev, ann->pev, 30, DMG_BULLET);
  // The same 30 points do nothing to a teammate but take cy, on the other team, from 100 to 70.
  EXPECT_EQ(bo->pev->health, 100) << "no friendly fire";
  cy->TakeDamage(ann->pev, ann->pev, 30, DMG_BULLET);
  EXPECT_EQ(cy->pev->health, 70);
  EXPECT_EQ(g_pGameRules->ShouldAutoAim(ann, bo->edict()), 0);
  EXPECT_EQ(g_pGameRules->ShouldAutoAim(ann, cy->edict()), 1);

  console.set("mp_friendlyfire", "1");
  messages.clear();
  host.clearAlerts();
  Kill(bo, ann->pev);
  // Killing a teammate takes away a frag, from 0 to -1; the notice gives "teammate" in place of
  // the weapon.
  EXPECT_EQ(ann->pev->frags, -1);
  const auto notice = Named("DeathMsg");
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0].text("weapon"), "teammate");
  EXPECT_TRUE(Logged().empty()) << "a teammate's kill is not logged";
}

TEST_F(TeamPlayTest, ChangingTeamsKillsWithoutPenaltyOrIsRefused) {
  Teamplay();
  Join(1, "ann", "hgrunt");
  CBasePlayer *bo = Join(2, "bo", "scientist");
  messages.clear();
  host.clearAlerts();

  // The model is the team, so a change of model is the request to change teams.
  host.setClientInfo(2, "model", "hgrunt");
  EXPECT_STREQ(bo->m_szTeam, "hgrunt");
  EXPECT_NE(bo->pev->deadflag, DEAD_NO) << "the change kills";
  // The death caused by the change is not counted, and the frags stay as they were, unlike in an
  // ordinary suicide.
  EXPECT_EQ(bo->m_iDeathCount, 0);
  EXPECT_EQ(bo->pev->frags, 0);
  EXPECT_TRUE(Named("DeathMsg").empty());
  EXPECT_EQ(Logged(), std::vector<std::string>{"\"bo<2><VT:2><scientist>\" joined team \"hgrunt\"\n"});
  EXPECT_EQ(TextsTo(-1), std::vector<std::string>{"* bo has changed to team 'hgrunt'\n"});

  messages.clear();
  host.setClientInfo(2, "model", "zombie");
  // The refused model is overwritten with the team's own, so what the other clients see stays in
  // line with the team.
  EXPECT_EQ(host.clientInfo(2, "model"), "hgrunt");
  EXPECT_EQ(TextsTo(2), (std::vector<std::string>{"* Can't change team to 'zombie'\n",
                                                  "* Server limits teams to 'hgrunt;scientist'\n"}));

  // With this setting even a team from the list is refused.
  console.set("mp_defaultteam", "1");
  messages.clear();
  host.setClientInfo(2, "model", "scientist");
  EXPECT_STREQ(bo->m_szTeam, "hgrunt");
  EXPECT_EQ(TextsTo(2), std::vector<std::string>{"* Not allowed to change teams in this game!\n"});
}

TEST_F(TeamPlayTest, LongTeamListsAreCutToWhatAMessageHolds) {
  std::string list;
  // Each name has 17 characters. Team names are cut to 15, so the xx at the end tells a cut name
  // from a whole one, and ann's model matches the cut form.
  for (int i = 0; i < 40; ++i) list += "team_number_" + std::to_string(100 + i) + "xx;";
  console.set("mp_teamlist", list);
  Teamplay();
  Join(1, "ann", "team_number_100");
  messages.clear();
  host.setClientInfo(1, "model", "zombie");
  const auto texts = TextsTo(1);
  ASSERT_EQ(texts.size(), 2u);
  // The refusal quotes the list as it was set, with the xx still there, and is cut only at its
  // end.
  EXPECT_EQ(texts[1].rfind("* Server limits teams to 'team_number_100xx;", 0), 0u);
  EXPECT_LT(texts[1].size(), 192u);

  messages.clear();
  Join(2, "bo", "");
  const auto sent = Named("TeamNames").at(0);
  EXPECT_GT(sent.integer("count"), 1);
  EXPECT_LT(sent.integer("count"), 32) << "32 names of 15 characters do not fit one message";
  EXPECT_TRUE(sent.complete);
  // The messages' own limit is checked by the fixture: no protocol error.
}

// --- observers --------------------------------------------------------------------

class ObserverTest : public GameRulesTest {
 protected:
  void SetUp() override {
    GameRulesTest::SetUp();
    console.set("allow_spectators", "1");
  }
  // Presses (and releases) a button through the client's commands, after the
  // observer's input delay.
  void Press(CBasePlayer *observer, int buttons) {
    // Each press comes a quarter of a second after the last, so the delay between an observer's
    // inputs cannot swallow it.
    gpGlobals->time += 0.25f;
    usercmd_s cmd{};
    cmd.msec = 10;
    cmd.buttons = static_cast<unsigned short>(buttons);
    host.runCommand(observer->entindex(), cmd);
    // The button is let go again, because holding it down would not count as a new press the next
    // time.
    cmd.buttons = 0;
    host.runCommand(observer->entindex(), cmd);
  }
  // The texts that appear in the middle of one client's screen, in the order sent; console and
  // chat texts are left out.
  std::vector<std::string> Centred(int slot) const {
    std::vector<std::string> out;
    for (const auto &m : messages.messages) {
      const auto d = messages.decode(m);
      if (d.name == "TextMsg" && m.client == slot && d.integer("destination") == HUD_PRINTCENTER)
        out.push_back(d.text("message"));
    }
    return out;
  }
};

TEST_F(ObserverTest, JumpCyclesTheModesAndRoamingHasNoTarget) {
  Deathmatch(3);
  host.clientCommand(1, "spectate");
  EXPECT_EQ(player->pev->observer_mode, 3) << "the last mode asked for";
  host.clientCommand(1, "specmode 1");
  EXPECT_EQ(player->pev->observer_mode, 1);
  // The first other player is chosen, which is bo in slot 2.
  EXPECT_EQ(player->pev->observer_target, 2);
  messages.clear();
  std::vector<int> modes, targets;
  for (int i = 0; i < 6; ++i) {
    Press(player, IN_JUMP);
    modes.push_back(player->pev->observer_mode);
    targets.push_back(player->pev->observer_target);
  }
  // Mode 1 is not part of the round: jump leads from it to 2, and six presses pass 4, 3, 5 and 6
  // and come back to 2.
  EXPECT_EQ(modes, (std::vector<int>{2, 4, 3, 5, 6, 2}));
  // The 0 belongs to roaming. The next mode needs a target again and finds bo.
  EXPECT_EQ(targets, (std::vector<int>{2, 2, 0, 2, 2, 2}));
  EXPECT_EQ(Centred(1), (std::vector<std::string>{"#Spec_Mode2", "#Spec_Mode4", "#Spec_Mode3", "#Spec_Mode5",
                                                  "#Spec_Mode6", "#Spec_Mode2"}));
  host.clientCommand(1, "specmode 9");
  EXPECT_EQ(player->pev->observer_mode, 4) << "an unknown mode is in-eye";
}

TEST_F(ObserverTest, AttackButtonsCycleTargetsAndADeadTargetIsLeftAfterTwoSeconds) {
  Deathmatch(3);
  CBasePlayer *bo = Player(2);
  host.clientCommand(1, "spectate");
  host.clientCommand(1, "specmode 2");
  ASSERT_EQ(player->pev->observer_target, 2);
  Press(player, IN_ATTACK);
  EXPECT_EQ(player->pev->observer_target, 3);
  Press(player, IN_ATTACK);
  EXPECT_EQ(player->pev->observer_target, 2) << "around, past the observer himself";
  Press(player, IN_ATTACK2);
  // The second attack button goes the other way round; from bo it passes the observer in slot 1
  // and lands on cy.
  EXPECT_EQ(player->pev->observer_target, 3);
  EXPECT_EQ(player->pev->origin, Player(3)->pev->origin);

  // Two presses within the input delay count once.
  gpGlobals->time += 0.25f;
  usercmd_s cmd{};
  cmd.msec = 10;
  // Press, release and press within 30 ms. The first press moves from 3 to 2; a second one that
  // counted would have led back to 3.
  for (const int buttons : {static_cast<int>(IN_ATTACK), 0, static_cast<int>(IN_ATTACK)}) {
    cmd.buttons = static_cast<unsigned short>(buttons);
    host.runCommand(1, cmd);
  }
  EXPECT_EQ(player->pev->observer_target, 2);

  // 110 points take the health from 100 to -10.
  bo->TakeDamage(bo->pev, bo->pev, 110, DMG_BULLET);  // dead, not gibbed
  // The fields set here let one call of PlayerDeathThink finish the dying, without playing the
  // animation or waiting for the body to land.
  bo->m_fSequenceFinished = 1;
  bo->pev->flags |= FL_ONGROUND;
  bo->pev->button = IN_ATTACK;  // a held button keeps him dead, not yet respawnable
  bo->PlayerDeathThink();
  ASSERT_EQ(bo->pev->deadflag, DEAD_DEAD);
  // The two seconds are counted from here. The first look comes after 1.5 + 0.25 = 1.75 s, the
  // second after 3 s.
  bo->m_flDeathTime = gpGlobals->time;
  gpGlobals->time += 1.5f;
  Press(player, 0);
  EXPECT_EQ(player->pev->observer_target, 2) << "a dead target is watched a while";
  gpGlobals->time += 1;
  Press(player, 0);
  EXPECT_EQ(player->pev->observer_target, 3);
}

TEST_F(ObserverTest, AloneAnObserverRoamsAndInEyeMirrorsTheTarget) {
  Deathmatch(1);
  host.clientCommand(1, "spectate");
  messages.clear();
  // In-eye needs somebody to look through. With nobody else on the server the request ends in
  // roaming, and the observer is told both things.
  host.clientCommand(1, "specmode 4");
  EXPECT_EQ(player->pev->observer_mode, 3);
  EXPECT_EQ(Centred(1), (std::vector<std::string>{"#Spec_NoTarget", "#Spec_Mode3"}));

  CBasePlayer *bo = Enter(2, "bo");
  auto *glock = Spawned<CGlock>("weapon_glock");
  host.game().DispatchTouch(glock->edict(), bo->edict());
  ASSERT_EQ(bo->m_pActiveItem, glock);
  bo->m_iFOV = 40;
  host.clientCommand(1, "specmode 4");
  messages.clear();
  // No button is pressed: the command is there only to let the observer's own update copy the
  // target's view and weapon.
  Press(player, 0);
  EXPECT_EQ(player->m_iFOV, 40);
  ASSERT_FALSE(Named("SetFOV").empty());
  EXPECT_EQ(Named("SetFOV").back().integer("fov"), 40);
  const auto weapon = Named("CurWeapon");
  ASSERT_FALSE(weapon.empty());
  EXPECT_EQ(weapon.back().integer("state"), 1);
  EXPECT_EQ(weapon.back().integer("id"), WEAPON_GLOCK);
  EXPECT_EQ(weapon.back().integer("clip"), 0);
  host.clientCommand(1, "specmode 3");
  Press(player, 0);
  // On leaving in-eye, the view goes back to 90 and does not keep bo's 40.
  EXPECT_EQ(player->m_iFOV, 90);

  messages.clear();
  host.clientCommand(1, "spectate");
  EXPECT_EQ(player->pev->observer_mode, 0);
  ASSERT_FALSE(Named("TeamInfo").empty());
  EXPECT_EQ(Named("TeamInfo").back().text("team"), "Players");
}

TEST_F(ObserverTest, EngineSpectatorsJumpBetweenDeathmatchSpots) {
  // The level has no spots yet, so that the first request has to fail.
  StartLevel(1);
  edict_t *e = host.createEntity();
  GetClassPtr(reinterpret_cast<CBaseSpectator *>(&e->v));
  host.game().SpectatorConnect(e);
  // Equality and not a bit test: connecting leaves no other flag set.
  EXPECT_EQ(e->v.flags, FL_SPECTATOR);
  EXPECT_EQ(e->v.movetype, MOVETYPE_NOCLIP);
  e->v.impulse = 1;
  host.game().SpectatorThink(e);
  EXPECT_TRUE(host.hasAlert("Could not find a spawn spot.\n")) << "a map without spots";
  // The impulse is used up even when it failed, or it would run again at the next think.
  EXPECT_EQ(e->v.impulse, 0);

  AddSpot("info_player_deathmatch", "100 0 0");
  AddSpot("info_player_deathmatch", "400 0 0");
  std::vector<float> visited;
  for (int i = 0; i < 3; ++i) {
    e->v.impulse = 1;
    host.game().SpectatorThink(e);
    visited.push_back(e->v.origin.x);
  }
  // After the last spot the search starts over, so the third jump is back at x = 100.
  EXPECT_EQ(visited, (std::vector<float>{100, 400, 100}));
  e->v.impulse = 7;
  host.game().SpectatorThink(e);
  EXPECT_TRUE(host.hasAlert("Unknown spectator impulse\n"));
}

// --- busting ----------------------------------------------------------------------

class BustingTest : public GameRulesTest {
 protected:
  void Busting(int count) {
    console.set("sv_busters", "1");
    // The class name weapon_egon is served by the test weapon, so the busting rules find a weapon
    // of that name without the real one being involved.
    factories["weapon_egon"] = weapon_test;
    CTestWeapon::sInfo = TestInfo("weapon_egon", 10, WEAPON_NOCLIP, 3, 20, 0, "uranium", 100);
    Register(CTestWeapon::sInfo);
    Deathmatch(count);
    // Registered a second time because Deathmatch has run W_Precache since the first.
    Register(CTestWeapon::sInfo);
  }
  // Frames until the rules' next weapon check has run.
  void AfterTenSeconds() {
    // 102 frames of a tenth of a second, a little more than ten seconds.
    for (int i = 0; i < 102; ++i) host.runFrame();
  }
  // The first player in slot order who is busting, or null. Empty slots are asked about as well,
  // so IsPlayerBusting is also called for them.
  CBasePlayer *Buster() const {
    for (int i = 1; i <= gpGlobals->max_clients; ++i)
      if (IsPlayerBusting(UTIL_PlayerByIndex(i))) return static_cast<CBasePlayer *>(UTIL_PlayerByIndex(i));
    return nullptr;
  }
};

TEST_F(BustingTest, TheLowestScorerGetsTheWeaponEveryTenSeconds) {
  Busting(3);
  // Ann leads with 2, and the other two share the lowest score, -1, so the order of the slots has
  // to decide.
  player->pev->frags = 2;
  Player(3)->pev->frags = -1;
  Player(2)->pev->frags = -1;
  messages.clear();
  host.runFrame();
  AfterTenSeconds();
  CBasePlayer *buster = Buster();
  ASSERT_EQ(buster, Player(2)) << "the first of the lowest in slot order";
  EXPECT_EQ(buster->pev->armorvalue, 100);
  EXPECT_EQ(buster->pev->renderfx, 19);
  EXPECT_EQ(buster->pev->rendercolor, Vector(0, 75, 250));
  EXPECT_EQ(buster->m_rgAmmo[GetAmmoIndex("uranium")], 100);
  EXPECT_EQ(host.clientInfo(2, "model"), "ivan");
  // The others are given a model too, which sets the one buster apart from everybody else.
  EXPECT_EQ(host.clientInfo(1, "model"), "skeleton");
  EXPECT_TRUE(SayTexts().empty());
  std::vector<std::string> notes;
  for (const auto &m : Named("TextMsg")) notes.push_back(m.text("message"));
  EXPECT_EQ(notes, (std::vector<std::string>{"Long live the new Buster!", "bo is busting!\n"}));

  // A model of his own choice is taken back.
  host.setClientInfo(1, "model", "gman");
  EXPECT_EQ(host.clientInfo(1, "model"), "skeleton");
  // The buster takes no other weapon, and his own never respawns.
  auto *glock = Spawned<CGlock>("weapon_glock");
  EXPECT_EQ(g_pGameRules->CanHavePlayerItem(buster, glock), 0);
  // Were the weapon to come back after it was taken, a second player could become a buster.
  EXPECT_EQ(g_pGameRules->WeaponShouldRespawn(buster->m_pActiveItem), GR_WEAPON_RESPAWN_NO);
}

TEST_F(BustingTest, OnlyTheBusterScoresAndIsWorthTwo) {
  Busting(3);
  CBasePlayer *ann = player;
  CBasePlayer *bo = Player(2);
  CBasePlayer *cy = Player(3);
  // Having the weapon is what makes a player the buster, so giving it to bo saves the ten seconds
  // of waiting.
  bo->GiveNamedItem("weapon_egon");
  ASSERT_EQ(Buster(), bo);
  messages.clear();

  Kill(cy, ann->pev);
  EXPECT_EQ(ann->pev->frags, 0) << "non-busters score nothing";
  EXPECT_TRUE(Named("DeathMsg").empty());

  // Cy has to be alive again before he can be killed by the buster.
  cy->Spawn();
  Kill(cy, bo->pev);
  // A kill by the buster counts one frag and sends the usual notice.
  EXPECT_EQ(bo->pev->frags, 1);
  EXPECT_EQ(Named("DeathMsg").size(), 1u);

  messages.clear();
  Kill(bo, ann->pev);
  // Ann's earlier kill brought nothing, so both points come from killing the buster.
  EXPECT_EQ(ann->pev->frags, 2);
  EXPECT_EQ(bo->pev->renderfx, 0);
  std::vector<std::string> notes;
  for (const auto &m : Named("TextMsg")) notes.push_back(m.text("message"));
  EXPECT_EQ(notes, (std::vector<std::string>{"The Buster is dead!!", "ann has killed the Buster!"}));
}

TEST_F(BustingTest, NobodyToChooseGivesNothing) {
  Busting(1);
  // The server is empty when the ten seconds are up, and the check has to manage without a
  // candidate.
  host.disconnectClient(1);
  host.runFrame();
  AfterTenSeconds();
  EXPECT_EQ(Buster(), nullptr);
}

// --- items ------------------------------------------------------------------------

class ItemsTest : public GameRulesTest {
 protected:
  void TearDown() override {
    // The sentences loaded by a test are kept in game globals and would otherwise still be there
    // for the next one.
    SENTENCEG_Clear();
    GameRulesTest::TearDown();
  }
  // A player on a floor, in the story game or deathmatch.
  CBasePlayer *OnTheFloor(float deathmatch) {
    // Assigned and not appended, so calling this again in a loop still leaves one floor.
    host.worldBoxes = {{Vector(-2000, -2000, -16), Vector(2000, 2000, 0)}};
    if (deathmatch) {
      Deathmatch(1);
    } else {
      StartLevel(0);
      AddSpot("info_player_start", "100 0 0");
      player = Connect(1, "ann");
    }
    return player;
  }
  // A removed item is only flagged at first and can still be looked at in the same frame.
  bool Removed(CBaseEntity *item) const { return (item->pev->flags & FL_KILLME) != 0; }
};

TEST_F(ItemsTest, BatteriesChargeTheSuitWhichSaysHowMuch) {
  // The three sentences get the indices 0, 1 and 2, which are the numbers the suit's play list is
  // compared with.
  host.files.addFile("sound/sentences.txt", "HEV_0P a\nHEV_2P b\nHEV_19P c\n");
  SENTENCEG_Init();
  // The name of the sentence follows the armour in steps of five: 100 gives 100 / 5 - 1 = 19, 15
  // gives 15 / 5 - 1 = 2, and 3 gives 0.
  const struct {
    float armor, battery, after;
    int sentence;
  } cases[] = {{95, 15, 100, 2}, {0, 15, 15, 1}, {0, 3, 3, 0}};
  for (const auto &c : cases) {
    OnTheFloor(0);
    // The suit is a bit among the weapons, the top one of the 32. Setting it here spares the test
    // from picking up a suit.
    player->pev->weapons |= kSuitBit;
    player->pev->armorvalue = c.armor;
    gSkillData.sk_battery = c.battery;
    messages.clear();
    auto *battery = PickUp<CItem>("item_battery");
    EXPECT_FLOAT_EQ(player->pev->armorvalue, c.after);
    EXPECT_EQ(player->m_rgSuitPlayList[0], c.sentence) << c.armor << " + " << c.battery;
    EXPECT_TRUE(Removed(battery)) << "the story game never brings it back";
    EXPECT_EQ(Named("ItemPickup").at(0).text("item"), "item_battery");
    host.disconnectClient(1);
  }

  // Refused: without the suit, with full armour, or dead; the battery stays.
  OnTheFloor(0);
  // One battery is offered three times. It has to stay after each refusal, or the next case would
  // have nothing to touch.
  auto *battery = Spawned<CItem>("item_battery");
  const struct {
    bool suit;
    float armor;
    int deadflag;
  } refusals[] = {{false, 0, DEAD_NO}, {true, 100, DEAD_NO}, {true, 0, DEAD_DEAD}};
  for (const auto &r : refusals) {
    player->pev->weapons = r.suit ? kSuitBit : 0;
    player->pev->armorvalue = r.armor;
    player->pev->deadflag = r.deadflag;
    host.game().DispatchTouch(battery->edict(), player->edict());
    EXPECT_FALSE(Removed(battery));
    EXPECT_FLOAT_EQ(player->pev->armorvalue, r.armor);
  }
}

TEST_F(ItemsTest, SuitAntidoteCardAndLongJumpGiveWhatTheySay) {
  OnTheFloor(0);
  // The module stays lying there and is touched again below, once the player has the suit.
  auto *jump = PickUp<CItem>("item_longjump");
  EXPECT_FALSE(Removed(jump)) << "no module before the suit";
  PickUp<CItem>("item_suit");
  EXPECT_TRUE(player->pev->weapons & kSuitBit);
  auto *second = PickUp<CItem>("item_suit");
  EXPECT_FALSE(Removed(second)) << "one suit only";

  host.game().DispatchTouch(jump->edict(), player->edict());
  EXPECT_TRUE(Removed(jump));
  EXPECT_EQ(player->m_fLongJump, 1);
  // The player's movement learns of the module through this key in the physics information.
  EXPECT_NE(host.physicsInfo(1).find("\\slj\\1"), std::string::npos);
  EXPECT_FALSE(Removed(PickUp<CItem>("item_longjump"))) << "one module only";

  PickUp<CItem>("item_antidote");
  PickUp<CItem>("item_security");
  PickUp<CItem>("item_security");
  EXPECT_EQ(player->m_rgItems[2], 1);
  // These two items are counted: two cards make 2, while the single antidote made 1.
  EXPECT_EQ(player->m_rgItems[3], 2);
}

TEST_F(ItemsTest, DeathmatchItemsComeBackWithAFlash) {
  OnTheFloor(1);
  gSkillData.sk_battery = 15;
  auto *battery = PickUp<CItem>("item_battery");
  EXPECT_FLOAT_EQ(player->pev->armorvalue, 15);
  EXPECT_FALSE(Removed(battery));
  EXPECT_TRUE(battery->pev->effects & EF_NODRAW);
  // In deathmatch the battery is hidden, not removed, and thinks again in 30 seconds to come back.
  EXPECT_FLOAT_EQ(battery->pev->nextthink, gpGlobals->time + 30);
  player->pev->armorvalue = 0;
  host.game().DispatchTouch(battery->edict(), player->edict());
  EXPECT_FLOAT_EQ(player->pev->armorvalue, 0) << "hidden, it cannot be taken";

  // 301 frames of a tenth of a second, one more than the 30 seconds need.
  for (int i = 0; i < 301; ++i) host.runFrame();
  EXPECT_FALSE(battery->pev->effects & EF_NODRAW);
  EXPECT_TRUE(battery->pev->effects & 0x2);
  ASSERT_FALSE(messages.sounds.empty());
  EXPECT_EQ(messages.sounds.back().sample, "items/suitchargeok1.wav");
  EXPECT_EQ(messages.sounds.back().pitch, 150);
  // Visible again, it can be taken like a new one, and the armour goes from 0 to 15.
  host.game().DispatchTouch(battery->edict(), player->edict());
  EXPECT_FLOAT_EQ(player->pev->armorvalue, 15);
}

TEST_F(ItemsTest, WorldItemsBecomeTheirItemAndItemsWithoutFloorGo) {
  OnTheFloor(0);
  // The type is a number written as text. A null class means that no item belongs to it, and only
  // the alert is expected.
  const struct {
    const char *type;
    const char *created;
  } cases[] = {{"44", "item_battery"}, {"45", "item_suit"}, {"99", nullptr}};
  for (const auto &c : cases) {
    host.clearAlerts();
    edict_t *e = host.createNamedEntity("world_items");
    // The target is set on the placeholder, and the item made from it has to take it over.
    for (const auto &[key, value] : {std::pair<const char *, const char *>{"type", c.type}, {"target", "door"}}) {
      KeyValueData kvd{"world_items", key, value, 0};
      host.game().DispatchKeyValue(e, &kvd);
    }
    e->v.origin = Vector(300, 0, 10);
    host.game().DispatchSpawn(e);
    EXPECT_TRUE(e->free) << "the placeholder goes";
    // For the unknown type the search is for a class that no entity has; its result is not used in
    // that case.
    CBaseEntity *item = UTIL_FindEntityByClassname(nullptr, c.created ? c.created : "none");
    if (c.created) {
      ASSERT_NE(item, nullptr) << c.type;
      EXPECT_STREQ(STRING(item->pev->target), "door");
      UTIL_Remove(item);
    } else {
      EXPECT_TRUE(host.hasAlert("unable to create world_item 99\n"));
    }
  }

  // Without the floor the item has nothing to drop onto.
  host.worldBoxes.clear();
  host.clearAlerts();
  edict_t *lost = host.createNamedEntity("item_antidote");
  lost->v.origin = Vector(1500, 0, 500);
  host.game().DispatchSpawn(lost);
  // Both ways of going are accepted, freed at once or flagged to be freed.
  EXPECT_TRUE(lost->free || (lost->v.flags & FL_KILLME));
  ASSERT_FALSE(host.alerts().empty());
  // Only the beginning is compared, because the position follows in the same line.
  EXPECT_EQ(host.alerts().back().text.rfind("Item item_antidote fell out of level at ", 0), 0u);
}

// --- impulses ---------------------------------------------------------------------

class ImpulseTest : public GameRulesTest {
 protected:
  void TearDown() override {
    // Both are globals of the linked game, so a value left by one test would still be there in the
    // next.
    giPrecacheGrunt = 0;
    gmsgLogo = 0;
    GameRulesTest::TearDown();
  }
  // One user command with the impulse (and buttons) given.
  void Command(int impulse, int buttons = 0) {
    // The impulse travels in one byte, so 0 to 255 can be sent; 0 asks for nothing and just runs a
    // command.
    usercmd_s cmd{};
    cmd.msec = 10;
    cmd.impulse = static_cast<unsigned char>(impulse);
    cmd.buttons = static_cast<unsigned short>(buttons);
    host.runCommand(1, cmd);
  }
  CBasePlayer *Story() {
    StartLevel(0);
    AddSpot("info_player_start", "100 0 0");
    return player = Connect(1, "ann");
  }
};

TEST_F(ImpulseTest, CheatImpulsesNeedCheatsOn) {
  // The cases build on one another: the second 105 with cheats on undoes the first, and so gives
  // the other answer.
  const struct {
    const char *cheats;
    int impulse;
    const char *alert;  // null: nothing printed
  } cases[] = {
      {"0", 105, nullptr},
      {"1", 105, "Player is silent\n"},
      {"1", 105, "Player is audible\n"},
      {"0", 76, nullptr},
      {"1", 76, "You must now restart to use Diraz-o-zovez.\n"},
      {"1", 198, nullptr},
  };
  Story();
  for (const auto &c : cases) {
    console.set("sv_cheats", c.cheats);
    host.clearAlerts();
    Command(c.impulse);
    std::vector<std::string> printed;
    for (const std::string &line : Consoled())
      if (line != "Client lost reserved sound!\n") printed.push_back(line);  // the level has no sound list
    EXPECT_EQ(printed, c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{})
        << c.cheats << " " << c.impulse;
    // Used up in every case, also when cheats are off and nothing was done, so it cannot act later
    // once they are on.
    EXPECT_EQ(player->pev->impulse, 0);
  }
  // Left behind by impulse 76, which only takes effect when the level starts again.
  EXPECT_EQ(giPrecacheGrunt, 1);

  console.set("sv_cheats", "0");
  Command(101);
  EXPECT_FALSE(player->HasSuit()) << "no gifts without cheats";
  console.set("sv_cheats", "1");
  Command(101);
  EXPECT_TRUE(player->HasSuit());
  // The mark that a gift is under way is taken back at the end; otherwise later pickups would be
  // treated as part of it.
  EXPECT_EQ(gEvilImpulse101, 0);
}

TEST_F(ImpulseTest, FlashlightNeedsTheSuitAndTheRules) {
  Story();
  Command(100);
  EXPECT_FALSE(player->FlashlightIsOn()) << "no suit";
  player->pev->weapons |= kSuitBit;
  messages.clear();
  Command(100);
  EXPECT_TRUE(player->FlashlightIsOn());
  const auto on = Named("Flashlight");
  ASSERT_FALSE(on.empty());
  EXPECT_EQ(on.back().integer("on"), 1);
  // The message carries the charge too, so the display is right from the moment the light goes on.
  EXPECT_EQ(on.back().integer("battery"), player->m_iFlashBattery);
  Command(100);
  EXPECT_FALSE(player->FlashlightIsOn());

  host.disconnectClient(1);
  console.set("mp_flashlight", "0");
  // The setting is made before the level starts. The player does not get the suit in this test
  // himself, he spawns with what the rules give.
  Deathmatch(1);
  Command(100);
  EXPECT_FALSE(player->FlashlightIsOn()) << "the deathmatch server forbids it";
}

// The battery drains by one every 1.2 s while the light burns, puts the light
// out when empty and charges by one every 0.2 s up to full; each step is sent.
TEST_F(ImpulseTest, FlashlightBatteryDrainsAndCharges) {
  Story();
  player->pev->weapons |= kSuitBit;
  Command(100);
  ASSERT_TRUE(player->FlashlightIsOn());
  // Two points are enough to watch the light go out without running down a whole battery.
  player->m_iFlashBattery = 2;
  // Time passes in the host's frame, but the battery is looked after in the player's own command,
  // so both have to run.
  auto frame = [&](float seconds) {
    host.runFrame(seconds);
    Command(0);
  };
  messages.clear();
  frame(0.7f);
  EXPECT_EQ(player->m_iFlashBattery, 2);
  frame(0.7f);
  // The step is due after 1.2 s and happens at 1.4 s. The next is due at 2.6 s and happens at 2.8
  // s, the fourth call.
  EXPECT_EQ(player->m_iFlashBattery, 1);
  frame(0.7f);
  frame(0.7f);
  EXPECT_EQ(player->m_iFlashBattery, 0);
  EXPECT_FALSE(player->FlashlightIsOn()) << "an empty battery puts the light out";
  const auto off = Named("Flashlight");
  // The light going out is sent as one message; the two steps of the battery have a message type
  // of their own.
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].integer("on"), 0);
  EXPECT_EQ(Named("FlashBat").size(), 2u);

  for (int i = 0; i < 3; ++i) frame(0.25f);
  // 0.75 s would have room for more than three steps of 0.2 s, but one command makes one step and
  // no more.
  EXPECT_EQ(player->m_iFlashBattery, 3) << "one a step while the light is off";

  player->m_iFlashBattery = 99;
  messages.clear();
  for (int i = 0; i < 3; ++i) frame(0.25f);
  // The first step fills the battery, the second finds it full and stops the clock, and both are
  // sent. The third finds nothing to do.
  EXPECT_EQ(player->m_iFlashBattery, 100);
  EXPECT_EQ(player->m_flFlashLightTime, 0) << "full: no more steps";
  EXPECT_EQ(Named("FlashBat").size(), 2u);
}

TEST_F(ImpulseTest, LogoShowsHidesAndShowsAgain) {
  Story();
  std::vector<int> shown;
  for (int i = 0; i < 3; ++i) {
    messages.clear();
    Command(99);
    const auto logo = Named("Logo");
    ASSERT_EQ(logo.size(), 1u);
    shown.push_back(static_cast<int>(logo[0].integer("show")));
  }
  // The impulse toggles, and each use sends exactly one message with the new state.
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 1}));
}

TEST_F(ImpulseTest, SprayDrawsEachFrameOfTheCustomDecal) {
  Story();
  player->SetCustomDecalFrames(3);
  // Nothing is in front of the player yet, so the spray fails and must not use up the waiting
  // time.
  Command(201);
  EXPECT_EQ(player->m_flNextSprayTime, 0) << "open air: no spray, no delay";

  // A wall 50 units in front of the player, who stands at x = 100 and looks along +x.
  host.worldBoxes.push_back({Vector(150, -100, -100), Vector(200, 100, 200)});
  console.set("decalfrequency", "30");
  const float now = gpGlobals->time;
  messages.clear();
  Command(201);
  EXPECT_FLOAT_EQ(player->m_flNextSprayTime, now + 30);
  // Five frames for a decal of three: the spray has to stop by itself after the last one.
  for (int i = 0; i < 5; ++i) host.runFrame();
  std::vector<int> frames;
  for (const auto &d : messages.decodedNamed("player decal")) frames.push_back(static_cast<int>(d.integer("decal")));
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2}));
  ASSERT_FALSE(messages.sounds.empty());
  EXPECT_EQ(messages.sounds.front().sample, "player/sprayer.wav");
}

TEST_F(ImpulseTest, TheUseKeyWorksThroughTheCommand) {
  Story();
  messages.sounds.clear();
  Command(0, IN_USE);
  ASSERT_FALSE(messages.sounds.empty());
  // With nothing usable in reach, the key answers with the refusal sound.
  EXPECT_EQ(messages.sounds.back().sample, "common/wpn_denyselect.wav");
}

// --- chargers and the health kit --------------------------------------------------

class ChargerTest : public GameRulesTest {
 protected:
  void SetUp() override {
    GameRulesTest::SetUp();
    factories.insert({{"func_healthcharger", func_healthcharger},
                      {"func_recharge", func_recharge},
                      {"item_healthkit", item_healthkit},
                      {"item_airtank", item_airtank}});
    // The chargers' handlers by their exported names, so a save names them.
    NameHandlers(host,
                 {{"_ZN12CWallCharger3OffEv", HandlerAddress(&CWallCharger::Off)},
                  {"_ZN12CWallCharger8RechargeEv", HandlerAddress(&CWallCharger::Recharge)},
                  {"_ZN11CBaseEntity13SUB_DoNothingEv", HandlerAddress(&CBaseEntity::SUB_DoNothing)}},
                 [this](const std::string &name) -> void * {
                   // Answers the search for a class by name, which restoring a save needs in order
                   // to build the entities again. An unknown name gives null.
                   const auto found = factories.find(name);
                   return found == factories.end() ? nullptr : reinterpret_cast<void *>(found->second);
                 });
  }
  CWallCharger *Charger(const char *classname) {
    // The model must be known to the host before the charger spawns, and the key with its name is
    // sent before DispatchSpawn for the same reason.
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
    edict_t *e = host.createNamedEntity(classname);
    KeyValueData model{classname, "model", "*1", 0};
    host.game().DispatchKeyValue(e, &model);
    e->v.origin = Vector(300, 0, 0);
    host.game().DispatchSpawn(e);
    // The cast relies on the class name being one of the two chargers.
    return static_cast<CWallCharger *>(CBaseEntity::Instance(e));
  }
  // The use key held on the charger for `seconds`, as the player's use does
  // every command, with frames running.
  void Hold(CWallCharger *charger, float seconds) {
    // The steps are shorter than the tenth of a second the charger waits between points, so it is
    // used more often than it gives.
    for (float held = 0; held < seconds; held += 0.03f) {
      charger->Use(player, player, USE_SET, 1);
      host.runFrame(0.03f);
    }
  }
  // Stopping a sound is recorded under the same sample name and must not be counted as playing it.
  int SoundsOf(const char *sample) const {
    int count = 0;
    for (const auto &s : messages.sounds)
      if (s.sample == sample && !(s.flags & SND_STOP)) ++count;
    return count;
  }
};

TEST_F(ChargerTest, HealthChargerGivesTenPointsASecondRunsDryAndRefillsByTheRules) {
  Deathmatch(1);
  gSkillData.sk_healthcharger = 5;
  CWallCharger *charger = Charger("func_healthcharger");
  ASSERT_EQ(charger->m_iJuice, 5);
  player->pev->health = 50;
  messages.sounds.clear();

  Hold(charger, 0.32f);
  // 0.32 s makes eleven uses, and they bring three points: the uses in between are passed over.
  EXPECT_FLOAT_EQ(player->pev->health, 53) << "a point when a tenth of a second has passed";
  Hold(charger, 2.0f);
  // The charger had 5 points in all, so 50 becomes 55 however long the key is held.
  EXPECT_FLOAT_EQ(player->pev->health, 55);
  EXPECT_EQ(charger->m_iJuice, 0);
  EXPECT_EQ(charger->pev->frame, 1) << "the empty look";
  EXPECT_EQ(SoundsOf("items/medshot4.wav"), 1) << "the start sound once";
  // Empty for about 1.5 s of the hold: a refusal every 0.62 s.
  EXPECT_EQ(SoundsOf("items/medshotno1.wav"), 3);

  // Released, the charger refills after the rules' 60 s of its own clock.
  for (int i = 0; i < 59; ++i) host.runFrame(1.0f);
  // A second short of the 60 the charger must still be empty; three seconds later it is full.
  EXPECT_EQ(charger->m_iJuice, 0);
  for (int i = 0; i < 3; ++i) host.runFrame(1.0f);
  EXPECT_EQ(charger->m_iJuice, 5);
  EXPECT_EQ(charger->pev->frame, 0);
  // The refill plays the same sample as the start, so the count goes from one to two.
  EXPECT_EQ(SoundsOf("items/medshot4.wav"), 2) << "the refill sound";
}

TEST_F(ChargerTest, StoryGameChargersNeverRefill) {
  StartLevel(0);
  AddSpot("info_player_start", "100 0 0");
  player = Connect(1, "ann");
  player->pev->weapons |= kSuitBit;
  gSkillData.sk_healthcharger = 1;
  CWallCharger *charger = Charger("func_healthcharger");
  player->pev->health = 99;
  Hold(charger, 0.5f);
  EXPECT_FLOAT_EQ(player->pev->health, 100);
  // More than three times the 60 seconds that a deathmatch charger takes.
  for (int i = 0; i < 200; ++i) host.runFrame(1.0f);
  EXPECT_EQ(charger->m_iJuice, 0);
}

TEST_F(ChargerTest, SuitChargerFillsArmourAndRefusesAFullSuitOnlyWithTheFix) {
  Deathmatch(1);
  gSkillData.sk_suitcharger = 10;
  CWallCharger *charger = Charger("func_recharge");
  player->pev->armorvalue = 98;
  messages.sounds.clear();
  Hold(charger, 1.0f);
  EXPECT_FLOAT_EQ(player->pev->armorvalue, 100);
  // From 98 to 100 takes 2 of the 10 points. Use goes on after that, but nothing more is taken.
  EXPECT_EQ(charger->m_iJuice, 8) << "no juice for a full suit";
  EXPECT_EQ(charger->m_iOn, 2) << "the charging loop plays on";
  EXPECT_EQ(SoundsOf("items/suitcharge1.wav"), 1);
  // The charger remembers who uses it, which here is ann.
  EXPECT_EQ(charger->m_hActivator.Get(), player->edict());

  for (int i = 0; i < 5; ++i) host.runFrame(0.1f);  // released: Off
  EXPECT_EQ(charger->m_iOn, 0);
  console.set("chargerfix", "1");
  // With the setting at 1, a full suit is refused like an empty charger: it stays off and plays
  // the refusal once during the four uses.
  Hold(charger, 0.1f);
  EXPECT_EQ(charger->m_iOn, 0);
  EXPECT_EQ(SoundsOf("items/suitchargeno1.wav"), 1);

  player->pev->weapons &= ~kSuitBit;
  player->pev->armorvalue = 0;
  Hold(charger, 1.0f);
  EXPECT_FLOAT_EQ(player->pev->armorvalue, 0) << "no suit, no charge";
}

TEST_F(ChargerTest, HealthKitHealsOnlyWhoNeedsIt) {
  StartLevel(0);
  host.worldBoxes = {{Vector(-2000, -2000, -16), Vector(2000, 2000, 0)}};
  AddSpot("info_player_start", "100 0 0");
  player = Connect(1, "ann");
  gSkillData.sk_healthkit = 15;
  auto *full = PickUp<CItem>("item_healthkit");
  EXPECT_FALSE(full->pev->flags & FL_KILLME) << "full health: the kit stays";
  // The kit that was refused above is still there and is touched again, now by someone with 50
  // points: 50 + 15 = 65.
  player->pev->health = 50;
  messages.clear();
  host.game().DispatchTouch(full->edict(), player->edict());
  EXPECT_FLOAT_EQ(player->pev->health, 65);
  EXPECT_TRUE(full->pev->flags & FL_KILLME);
  EXPECT_EQ(Named("ItemPickup").at(0).text("item"), "item_healthkit");
  EXPECT_EQ(SoundsOf("items/smallmedkit1.wav"), 1);
}

// A drained charger keeps its state and its pending refill through a save;
// the other keeps its juice.
TEST_F(ChargerTest, ChargersKeepTheirJuiceAndPendingRefillThroughASave) {
  Deathmatch(1);
  gSkillData.sk_healthcharger = 3;
  gSkillData.sk_suitcharger = 10;
  CWallCharger *medic = Charger("func_healthcharger");
  CWallCharger *suit = Charger("func_recharge");
  // After the restore the old pointers mean nothing, so the chargers are looked up again by these
  // names.
  medic->pev->targetname = MAKE_STRING("medic");
  suit->pev->targetname = MAKE_STRING("suit");
  player->pev->health = 10;
  Hold(suit, 0.32f);
  // Three points in 0.32 s, as for health: 10 - 3 leaves 7.
  ASSERT_EQ(suit->m_iJuice, 7);
  Hold(medic, 1.0f);
  for (int i = 0; i < 5; ++i) host.runFrame(0.1f);  // let go: the refill is due a minute on
  ASSERT_EQ(medic->m_iJuice, 0);
  // Ten of the sixty seconds pass before the save, so the refill is saved half way and not at its
  // start.
  for (int i = 0; i < 10; ++i) host.runFrame(1.0f);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  // The clock no longer stands where it stood at the save, so the pending refill has to be
  // restored in relation to it.
  host.globals().time += 100;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  // The search may end in null or in the engine's null entity, and both give a null pointer for
  // the checks below.
  auto named = [&](const char *name) -> CWallCharger * {
    edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "targetname", name);
    return e && !FNullEnt(e) ? static_cast<CWallCharger *>(CBaseEntity::Instance(e)) : nullptr;
  };
  medic = named("medic");
  suit = named("suit");
  ASSERT_NE(medic, nullptr);
  ASSERT_NE(suit, nullptr);
  EXPECT_EQ(suit->m_iJuice, 7);
  EXPECT_EQ(medic->m_iJuice, 0);
  // The waiting time itself is saved too, not only the moment at which it ends.
  EXPECT_EQ(medic->m_iReactivate, 60);
  EXPECT_EQ(medic->pev->frame, 1);

  // 10 s before the save and 45 after it make 55, still under the minute; the 8 that follow pass
  // it.
  for (int i = 0; i < 45; ++i) host.runFrame(1.0f);
  EXPECT_EQ(medic->m_iJuice, 0);
  for (int i = 0; i < 8; ++i) host.runFrame(1.0f);
  EXPECT_EQ(medic->m_iJuice, 3) << "the refill survived the save";
  EXPECT_EQ(medic->pev->frame, 0);
}

// Records the values it was fired with and who last hurt it (it lives on
// engine memory that no destructor frees, so it holds no containers).
class CTankWatcher : public CPointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    // Uses beyond the fourth are dropped, which keeps the array within its bounds.
    if (uses < 4) values[uses++] = value;
  }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int bits) override {
    // Only remembers the attacker and takes nothing off, so the watcher survives the blast and can
    // be asked afterwards.
    lastAttacker = attacker;
    return 1;
  }
  int uses;
  float values[4];
  entvars_t *lastAttacker;
};

TEST_F(ChargerTest, AirTankGivesTwelveSecondsOfAirAndRefillsAfterThirty) {
  StartLevel(0);
  AddSpot("info_player_start", "100 0 0");
  player = Connect(1, "ann");
  edict_t *w = host.createEntity();
  auto *watcher = GetClassPtr(reinterpret_cast<CTankWatcher *>(&w->v));
  // The tank has this name as its target, so the watcher is fired whenever the tank changes state.
  w->v.targetname = host.allocString("valve");
  // Together with the solid box, this lets the tank's blast find the watcher, which stands 60
  // units away.
  w->v.takedamage = DAMAGE_YES;
  w->v.solid = SOLID_BBOX;
  UTIL_SetSize(&w->v, Vector(-8, -8, -8), Vector(8, 8, 8));
  UTIL_SetOrigin(&w->v, Vector(0, 60, 8));

  edict_t *e = host.createNamedEntity("item_airtank");
  KeyValueData target{"item_airtank", "target", "valve", 0};
  host.game().DispatchKeyValue(e, &target);
  host.game().DispatchSpawn(e);
  CBaseEntity *tank = CBaseEntity::Instance(e);
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->BloodColor(), DONT_BLEED);

  messages.sounds.clear();
  const float touched = gpGlobals->time;
  host.game().DispatchTouch(e, player->edict());
  EXPECT_FLOAT_EQ(player->pev->air_finished, touched + 12);
  EXPECT_EQ(SoundsOf("doors/aliendoor3.wav"), 1);
  ASSERT_EQ(watcher->uses, 1);
  // The value tells the target about the state: 1 when the air has been taken, 0 when the tank is
  // full again.
  EXPECT_EQ(watcher->values[0], 1);

  host.runFrame(5.0f);
  host.game().DispatchTouch(e, player->edict());
  // The air still ends at the first touch plus 12; a second gift at this point would have moved it
  // on by 5 seconds.
  EXPECT_FLOAT_EQ(player->pev->air_finished, touched + 12) << "an empty tank gives nothing";
  EXPECT_EQ(SoundsOf("player/pl_swim2.wav"), 1);
  // The watcher is no player, so the tank must ignore it and not even play the sound of being
  // empty.
  host.game().DispatchTouch(e, w);
  EXPECT_EQ(SoundsOf("player/pl_swim2.wav"), 1) << "only players";

  // 5 + 24 is 29 seconds, just before the refill; another 1.5 passes the 30.
  for (int i = 0; i < 24; ++i) host.runFrame(1.0f);
  EXPECT_EQ(watcher->uses, 1);
  host.runFrame(1.5f);
  ASSERT_EQ(watcher->uses, 2) << "full again after 30 s";
  EXPECT_EQ(watcher->values[1], 0);
  host.game().DispatchTouch(e, player->edict());
  EXPECT_FLOAT_EQ(player->pev->air_finished, gpGlobals->time + 12);

  // Shot apart, it explodes as the shooter's blast.
  tank->TakeDamage(player->pev, player->pev, 50, DMG_BULLET);
  EXPECT_EQ(e->v.solid, SOLID_NOT);
  EXPECT_TRUE(e->v.effects & EF_NODRAW);
  // The tank does the damage, but the attacker handed on is whoever destroyed it, so the blast can
  // be credited to him.
  EXPECT_EQ(watcher->lastAttacker, player->pev) << "the blast is the shooter's";
}

// --- player map entities ----------------------------------------------------------

class PlayerMapEntityTest : public GameRulesTest {
 protected:
  void SetUp() override {
    GameRulesTest::SetUp();
    factories.insert({{"monster_hevsuit_dead", monster_hevsuit_dead},
                      {"player_weaponstrip", player_weaponstrip},
                      {"player_loadsaved", player_loadsaved},
                      {"info_intermission", info_intermission}});
  }
  // The keys are handed over before the spawn, as they would be from a map, because Spawn already
  // reads them.
  edict_t *Place(const char *classname, const std::vector<std::pair<const char *, const char *>> &keys) {
    edict_t *e = host.createNamedEntity(classname);
    for (const auto &[key, value] : keys) {
      KeyValueData kvd{classname, key, value, 0};
      host.game().DispatchKeyValue(e, &kvd);
    }
    host.game().DispatchSpawn(e);
    return e;
  }
};

TEST_F(PlayerMapEntityTest, DeadSuitPoses) {
  vt::host::StudioModelDesc model;
  // The sequences are numbered in this order, from idle as 0 to deadstomach as 3.
  for (const char *label : {"idle", "deadback", "deadsitting", "deadstomach"}) {
    vt::host::StudioSequence sequence;
    sequence.label = label;
    model.sequences.push_back(sequence);
  }
  host.addStudioModel("models/player.mdl", model);
  StartLevel(0);
  // A pose is looked up by name: pose 0 is deadback, sequence 1, and pose 2 is deadstomach,
  // sequence 3. Poses below 0 or above 2 keep sequence 0 and raise the alert.
  const struct {
    const char *pose;
    int sequence;
    bool bad;
  } cases[] = {{"2", 3, false}, {"0", 1, false}, {"3", 0, true}, {"7", 0, true}, {"-1", 0, true}};
  for (const auto &c : cases) {
    host.clearAlerts();
    edict_t *e = Place("monster_hevsuit_dead", {{"pose", c.pose}});
    EXPECT_EQ(e->v.sequence, c.sequence) << c.pose;
    EXPECT_EQ(e->v.effects, c.bad ? 1 : 0) << c.pose;
    EXPECT_EQ(host.hasAlert("Dead hevsuit with bad pose\n"), c.bad) << c.pose;
  }
}

TEST_F(PlayerMapEntityTest, WeaponStripTakesAllButTheSuit) {
  for (const float deathmatch : {0.0f, 1.0f}) {
    if (deathmatch)
      Deathmatch(1);
    else
      Begin(0);
    ASSERT_NE(PickUp<CGlock>("weapon_glock"), nullptr);
    player->pev->weapons |= kSuitBit;
    edict_t *strip = Place("player_weaponstrip", {});
    // Nobody is named as the activator, as when the map itself fires the entity.
    CBaseEntity::Instance(strip)->Use(nullptr, nullptr, USE_TOGGLE, 0);
    EXPECT_EQ(player->HasPlayerItemFromID(WEAPON_GLOCK), deathmatch != 0) << "by a map: only outside deathmatch";
    // With the player as the activator, the strip works under both rule sets.
    CBaseEntity::Instance(strip)->Use(player, player, USE_TOGGLE, 0);
    EXPECT_FALSE(player->HasPlayerItemFromID(WEAPON_GLOCK));
    EXPECT_TRUE(player->HasSuit());
    host.disconnectClient(1);
  }
}

TEST_F(PlayerMapEntityTest, LoadSavedFadesShowsTheMessageAndReloadsOutsideDeathmatch) {
  int reloads = 0;
  // Stands in for the engine's command and counts how often the game asks for a reload.
  console.addCommand("reload", [&] { ++reloads; });
  const struct {
    float deathmatch;
    const char *loadtime;
    // Ten frames make a second, so a load time of 3 takes 30 frames.
    int frames;  // until the reload
  } cases[] = {{0, "3", 30}, {0, "1", 10}, {1, "3", 30}};
  for (const auto &c : cases) {
    StartLevel(c.deathmatch);
    AddSpot(c.deathmatch ? "info_player_deathmatch" : "info_player_start", "100 0 0");
    player = Connect(1, "ann");
    reloads = 0;
    messages.clear();
    edict_t *e = Place("player_loadsaved", {{"duration", "2"}, {"holdtime", "1.5"}, {"messagetime", "1"},
                                            {"loadtime", c.loadtime}});
    e->v.message = host.allocString("GAME OVER");
    CBaseEntity::Instance(e)->Use(player, player, USE_TOGGLE, 0);
    const auto fade = Named("ScreenFade");
    ASSERT_EQ(fade.size(), 1u);
    // Times in this message are in units of 1/4096 of a second, so 2 seconds are 8192.
    EXPECT_EQ(fade[0].integer("duration"), 2 * 4096);
    EXPECT_EQ(fade[0].integer("flags"), FFADE_OUT);
    for (int i = 0; i < c.frames - 1; ++i) host.runFrame();
    // The reload is queued as a console command; without running the console, a reload that came
    // too early would go unseen.
    console.execute();
    EXPECT_EQ(reloads, 0);
    // Two more frames, so that small errors in adding up the time cannot keep the reload from
    // falling due.
    host.runFrame();
    host.runFrame();
    console.execute();
    EXPECT_EQ(Named("HudText").size(), 1u);
    // Deathmatch still shows the fade and the message, but one player must not reload the level
    // for the others.
    EXPECT_EQ(reloads, c.deathmatch ? 0 : 1) << c.loadtime;
    host.disconnectClient(1);
  }
}

TEST_F(PlayerMapEntityTest, IntermissionSpotsLookAtTheirTarget) {
  StartLevel(0);
  // The target is as far along x as along y from the spot, and at the same height: a yaw of 45 and
  // a pitch of 0.
  edict_t *aimed = host.createEntity();
  aimed->v.origin = Vector(100, 100, 100);
  aimed->v.targetname = host.allocString("view");
  edict_t *spot = Place("info_intermission", {{"target", "view"}, {"origin", "0 0 100"}});
  edict_t *lost = Place("info_intermission", {{"target", "nothing"}});
  EXPECT_TRUE(spot->v.effects & EF_NODRAW);
  // The spot turns towards its target in a think and not while spawning, so a little over two
  // seconds pass before the angles are read.
  for (int i = 0; i < 21; ++i) host.runFrame();
  EXPECT_NEAR(spot->v.v_angle.y, 45, 0.01f);
  EXPECT_NEAR(spot->v.v_angle.x, 0, 0.01f);
  // A target name that matches nothing leaves the angles as they were.
  EXPECT_EQ(lost->v.v_angle, Vector(0, 0, 0));
}

}  // namespace
