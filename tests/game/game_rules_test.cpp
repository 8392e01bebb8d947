// The rule sets as players meet them: the story game's weapon switch and
// falls; deathmatch scores, death notices, log lines, the message of the day,
// the limits, the intermission and the map cycle.
#include <string>
#include <vector>

#include "client.h"
#include "mapcycle.h"
#include "weapons_fixture.h"

namespace {

constexpr int kSuitBit = static_cast<int>(1u << 31);

class GameRulesTest : public WeaponsTest {
 protected:
  void TearDown() override {
    g_fGameOver = 0;
    WeaponsTest::TearDown();
  }

  // A deathmatch level with `count` players on spawn spots of their own; with
  // `equipped` the map has no equipment of its own, so everyone spawns with
  // the default crowbar and pistol.
  void Deathmatch(int count, bool equipped = false) {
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
  void Kill(CBasePlayer *victim, entvars_t *killer) {
    victim->TakeDamage(killer, killer, 500, DMG_BULLET);
  }
  std::string Cvar(const char *name) const { return g_engfuncs.cvar_string(name); }
  std::vector<std::string> Consoled() const {
    std::vector<std::string> out;
    for (const auto &a : host.alerts())
      if (a.level == at_console) out.push_back(a.text);
    return out;
  }
  bool LoggedLine(const std::string &line) const {
    const auto lines = Logged();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// --- single player ----------------------------------------------------------------

TEST_F(GameRulesTest, FallDamageByRuleSetAndSetting) {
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
    faller->m_flFallVelocity = c.speed;
    faller->PostThink();
    EXPECT_FLOAT_EQ(faller->pev->health, c.health) << c.deathmatch << " " << c.speed;
    host.disconnectClient(1);
  }
}

TEST_F(GameRulesTest, StoryGameSwitchesToAPickedUpWeaponByPreference) {
  CTestWeapon::sInfo = TestInfo("weapon_test", 6, WEAPON_NOCLIP, 2, 0, 0, nullptr, -1);  // always deployable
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
    ASSERT_EQ(player->m_pActiveItem, glock) << "nothing in hand: always taken";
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
  EXPECT_EQ(rules.WeaponShouldRespawn(nullptr), GR_WEAPON_RESPAWN_NO);
  auto *glock = PickUp<CGlock>("weapon_glock");
  EXPECT_EQ(rules.GetNextBestWeapon(player, glock), 0) << "only a used-up weapon gives way";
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
  for (const auto &m : messages.messages)
    if (m.client == 2 && m.name == "ScoreInfo") ++scoresToBo;
  EXPECT_EQ(scoresToBo, 2);
  EXPECT_EQ(Named("GameMode").at(0).integer("mode"), 0);
}

TEST_F(GameRulesTest, DeathmatchKillsScoreAndAreNoticedAndLogged) {
  Deathmatch(3, true);
  CBasePlayer *bo = Player(2);
  CBasePlayer *cy = Player(3);
  messages.clear();
  host.clearAlerts();

  Kill(bo, player->pev);
  EXPECT_EQ(player->pev->frags, 1);
  EXPECT_EQ(bo->m_iDeathCount, 1);
  const auto notice = Named("DeathMsg").at(0);
  EXPECT_EQ(notice.integer("killer"), 1);
  EXPECT_EQ(notice.integer("victim"), 2);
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
  EXPECT_EQ(cy->pev->frags, -1) << "suicide";
  EXPECT_EQ(cy->m_iDeathCount, 1);
  EXPECT_TRUE(LoggedLine("\"cy<3><VT:3><3>\" committed suicide with \"9mmhandgun\"\n"));

  // A monster's kill costs no player a frag; the log names the monster.
  edict_t *e = host.createEntity();
  e->v.classname = host.allocString("monster_tester");
  GetClassPtr(reinterpret_cast<CPointEntity *>(&e->v));
  Kill(player, &e->v);
  EXPECT_EQ(player->pev->frags, 1);
  EXPECT_EQ(e->v.frags, -1);
  EXPECT_EQ(Named("DeathMsg").back().text("weapon"), "tester");
  EXPECT_EQ(Named("DeathMsg").back().integer("killer"), 0);
  EXPECT_TRUE(LoggedLine("\"ann<1><VT:1><1>\" committed suicide with \"tester\" (world)\n"));

  const auto scores = Named("ScoreInfo");
  ASSERT_FALSE(scores.empty());
  EXPECT_EQ(scores.back().integer("player"), 1);
  EXPECT_EQ(scores.back().integer("deaths"), 1);
}

TEST_F(GameRulesTest, MessageOfTheDayGoesInChunksAMessageHolds) {
  const struct {
    size_t length;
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
    messages.clear();
    Deathmatch(1);
    const auto names = Named("ServerName");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text("name"), std::string(191, 'h')) << "cut to what a message holds";
    const auto motd = Named("MOTD");
    ASSERT_EQ(motd.size(), c.chunks.size()) << c.length;
    for (size_t i = 0; i < motd.size(); ++i) {
      EXPECT_EQ(motd[i].text("chunk").size(), c.chunks[i]);
      EXPECT_EQ(motd[i].integer("last"), i + 1 == motd.size() ? 1 : 0);
    }
    host.disconnectClient(1);
  }
}

TEST_F(GameRulesTest, FragLimitStartsTheIntermissionAndAButtonEndsIt) {
  console.set("mp_fraglimit", "3");
  console.set("mp_chattime", "0");
  console.set("mapcyclefile", "no-cycle-here.txt");
  Deathmatch(2);
  host.runFrame();
  EXPECT_EQ(Cvar("mp_fragsleft"), "3");
  EXPECT_EQ(Cvar("mp_timeleft"), "0");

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
  EXPECT_EQ(shownTo, std::vector<int>{3});

  // The chat time passes; without a button nobody leaves before 120 s.
  for (int i = 0; i < 20; ++i) host.runFrame();
  EXPECT_FALSE(host.levelChange.pending);
  usercmd_s cmd{};
  cmd.buttons = IN_JUMP;
  cmd.msec = 10;
  host.runCommand(1, cmd);
  EXPECT_EQ(player->m_afButtonPressed, 0) << "frozen: nothing acts";
  host.runFrame();
  ASSERT_TRUE(host.levelChange.pending);
  EXPECT_EQ(host.levelChange.map, "vtdm1");
  EXPECT_TRUE(host.hasAlert("Unable to load map cycle file no-cycle-here.txt\n"));
  EXPECT_TRUE(host.hasAlert("CHANGE LEVEL: vtdm1\n"));
}

TEST_F(GameRulesTest, TimeLimitEndsTheGameAndTheIntermissionEndsAfterTwoMinutes) {
  console.set("mp_timelimit", "0.5");
  console.set("mapcyclefile", "no-cycle-either.txt");
  Deathmatch(1);
  gpGlobals->time = 10;
  host.runFrame();
  host.runFrame();  // the published value follows a frame later
  EXPECT_EQ(Cvar("mp_timeleft"), "19");
  EXPECT_EQ(Cvar("mp_fragsleft"), "0");
  gpGlobals->time = 30.0f;  // StartFrame sees the frame's start
  host.runFrame();
  EXPECT_EQ(g_fGameOver, 1);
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
  for (const char *at = COM_Parse(text); at; at = COM_Parse(at)) out.push_back(com_token);
  return out;
}

TEST(MapCycleParse, TokensOfTheCycleFile) {
  const std::string longWord(2000, 'x');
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

  EXPECT_EQ(COM_TokenWaiting("  \"\\maxplayers\\4\"\n"), 1);
  EXPECT_EQ(COM_TokenWaiting("  \t\nnext"), 0);
  EXPECT_EQ(COM_TokenWaiting(""), 0);
}

TEST(MapCycleParse, SettingsBecomeCommandLines) {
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
  char small[8] = "";
  ExtractCommandString("\\mp_fraglimit\\30", small, sizeof(small));
  EXPECT_STREQ(small, "mp_frag") << "cut to the buffer";
}

TEST_F(GameRulesTest, NextMapIsChosenByPlayerCount) {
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
  auto &rules = *static_cast<CVeltaneMultiplay *>(g_pGameRules);

  std::vector<std::string> chosen;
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
  console.execute();
  EXPECT_EQ(Cvar("mp_fraglimit"), "30");

  // Another file is read at the next change and starts at its first map.
  console.set("mapcyclefile", "cycle-solo.txt");
  rules.ChangeLevel();
  rules.ChangeLevel();
  EXPECT_EQ(host.levelChange.map, "solo") << "a cycle of one always plays it";
}

}  // namespace
