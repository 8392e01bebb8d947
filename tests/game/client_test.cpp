// The client entry points: commands with and without cheats, chat, names,
// suicide, disconnection and a player walking through the real sequence.
#include <cstring>

#include "player_fixture.h"

namespace {

// Sends client commands, chat, name changes, suicides and departures through the host and compares
// what comes back: prints, decoded messages, console lines and log lines. Set-up starts a level
// with deathmatch 0 and one start spot; the tests connect players by slot number and then send
// command lines for them. Recorded messages pile up during a test, so they are cleared just before
// the step that is measured. Chat also depends on the speaker's m_flNextChatTime, which tests
// reset when they send several lines at one moment. The two movement tests feed user commands
// instead and read the player's position.
class ClientTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    StartLevel(0);
    AddSpot("info_player_start", "0 0 0");
  }
  void Command(int slot, const std::string &line) { host.clientCommand(slot, line); }
  // Collects console prints first and TextMsg texts second, so the result is grouped by kind and
  // does not show the order of sending between the two. An entry counts only when its client
  // equals the slot; a broadcast, recorded under another number, is left out.
  std::vector<std::string> Prints(int slot) const {
    std::vector<std::string> out;
    for (const auto &p : messages.prints)
      if (p.client == slot) out.push_back(p.text);
    for (const auto &m : messages.messages) {
      const auto d = messages.decode(m);
      if (d.name == "TextMsg" && m.client == slot) out.push_back(d.text("message"));
    }
    return out;
  }
};

// A thing that counts how it was used.
class CUseCounter : public CPointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override { ++uses; }
  // The test sets this to 0 before each step whose uses it counts.
  int uses;
};

TEST_F(ClientTest, CommandTableWithCheatsOffAndOn) {
  CBasePlayer *player = Connect(1, "ann");
  edict_t *e = host.createEntity();
  // The cast only names the class to build on the entity's variables; the pointer to use from here
  // on is the one GetClassPtr returns.
  auto *counter = GetClassPtr(reinterpret_cast<CUseCounter *>(&e->v));
  // "fire door" finds the counter by this name; the classname below is what the report of a fired
  // entity prints.
  counter->pev->targetname = host.allocString("door");
  counter->pev->classname = host.allocString("func_counter");

  // Both passes share one player and one counter, so the uses, the field of view and the messages
  // are put back at the start of each.
  for (const char *cheats : {"0", "1"}) {
    console.set("sv_cheats", cheats);
    const bool on = cheats[0] == '1';
    messages.clear();
    counter->uses = 0;
    player->m_iFOV = 0;

    const int before = host.entitiesInUse();
    Command(1, "give item_nothing_here");
    EXPECT_EQ(host.entitiesInUse(), before) << "no such class: nothing created";
    Command(1, "fire door");
    EXPECT_EQ(counter->uses, on ? 1 : 0) << cheats;
    Command(1, "fov 45");
    EXPECT_EQ(player->m_iFOV, on ? 45 : 0) << cheats;
    if (!on) {
      // Exactly one print in all: with cheats off, give and fire stay silent, and fov answers with
      // its present value in place of setting it.
      ASSERT_EQ(messages.prints.size(), 1u);
      EXPECT_EQ(messages.prints[0].text, "\"fov\" is \"0\"\n");
      EXPECT_EQ(messages.prints[0].level, 0);
    }
  }

  // Firing at what the player looks at.
  UTIL_SetSize(counter->pev, Vector(-8, -8, -8), Vector(8, 8, 8));
  counter->pev->solid = SOLID_BBOX;
  // Origin plus view_ofs is the eye; 100 units along +x puts the 16-unit box in the player's line
  // of sight. Cheats are still on from the last pass of the loop.
  UTIL_SetOrigin(counter->pev, player->pev->origin + player->pev->view_ofs + Vector(100, 0, 0));
  counter->uses = 0;
  messages.clear();
  Command(1, "fire");
  EXPECT_EQ(counter->uses, 1);
  EXPECT_EQ(Prints(1), std::vector<std::string>{"Fired func_counter \"door\"\n"});
}

TEST_F(ClientTest, GiveRefusesOnlyAnotherPlayerTheWorldAndNoName) {
  // Lets the host find one class by name. Any other name gives null, so a refused gift cannot
  // appear to work through some other factory.
  host.linkedSymbols = [](const std::string &name) {
    return name == "info_player_start" ? reinterpret_cast<void *>(info_player_start) : nullptr;
  };
  Connect(1, "ann");
  console.set("sv_cheats", "1");
  const struct {
    const char *line;
    int created;
    const char *print;
  } cases[] = {
      {"give player", 0, "Can't give \"player\"\n"},
      {"give worldspawn", 0, "Can't give \"worldspawn\"\n"},
      {"give", 0, "Can't give \"\"\n"},
      {"give \"\"", 0, "Can't give \"\"\n"},
      {"give info_player_start", 1, nullptr},  // a cheat may place any other class
  };
  for (const auto &c : cases) {
    messages.clear();
    const int before = host.entitiesInUse();
    Command(1, c.line);
    EXPECT_EQ(host.entitiesInUse() - before, c.created) << c.line;
    if (c.print) {
      EXPECT_EQ(Prints(1), std::vector<std::string>{c.print}) << c.line;
    } else {
      EXPECT_TRUE(Prints(1).empty()) << c.line;
    }
  }
  // The start spot is at 0 0 0 and the player stands one unit above it, so none of the gifts moved
  // him.
  EXPECT_EQ(Player(1)->pev->origin, Vector(0, 0, 1));
}

TEST_F(ClientTest, UnknownCommandsAreEchoedWithoutPercent) {
  Connect(1, "ann");
  const struct {
    // A null echo means that the command must print nothing at all. Where there is an echo, a
    // percent sign has become a space: bad%s%n comes back as "bad s n".
    const char *line, *echo;
  } cases[] = {
      {"Weapon_crowbar", "Unknown command: Weapon_crowbar\n"},
      {"bad%s%n", "Unknown command: bad s n\n"},
      {"VModEnable 1", nullptr},
      {"closemenus", nullptr},
      {"specmode 3", nullptr},
      {"spectate", "Spectator mode is disabled.\n"},
  };
  for (const auto &c : cases) {
    messages.clear();
    Command(1, c.line);
    const auto printed = Prints(1);
    if (c.echo)
      EXPECT_EQ(printed, std::vector<std::string>{c.echo}) << c.line;
    else
      EXPECT_TRUE(printed.empty()) << c.line;
  }
  const std::string long_command(300, 'x');
  messages.clear();
  Command(1, long_command);
  // Of the 300 characters, 127 are kept; with the 17 of the prefix and the newline the print is
  // 145 long.
  EXPECT_EQ(Prints(1).at(0), "Unknown command: " + std::string(127, 'x') + "\n");
}

TEST_F(ClientTest, SpectatingWhenAllowed) {
  CBasePlayer *player = Connect(1, "ann");
  console.set("allow_spectators", "1");
  messages.clear();
  Command(1, "spectate");
  EXPECT_NE(player->pev->observer_mode, 0);
  EXPECT_TRUE(player->m_afPhysicsFlags & PFLAG_OBSERVER);
  // The same command toggles: sent by an observer, it brings him back into the game.
  Command(1, "spectate");
  EXPECT_EQ(player->pev->observer_mode, 0);
  std::vector<std::string> all;
  for (const auto &m : messages.decodedNamed("TextMsg")) all.push_back(m.text("message"));
  // The observer starts in the last mode asked for (roaming) and is told so.
  EXPECT_EQ(all, (std::vector<std::string>{"#Spec_Mode3", "ann switched to spectator mode\n",
                                           "ann has left spectator mode\n"}));
}

// --- chat ----------------------------------------------------------------------------

TEST_F(ClientTest, ChatLinesAndWhoGetsThem) {
  CBasePlayer *ann = Connect(1, "ann");
  Connect(2, "bo");
  CBasePlayer *cy = Connect(3, "cy");
  const std::string mark(1, '\x02');

  struct Case {
    const char *line;
    // An entry is the receiving client's number, a colon and the text. The order is that of
    // sending, with the speaker last.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"say hello", {"2:" + mark + "ann: hello\n", "3:" + mark + "ann: hello\n", "1:" + mark + "ann: hello\n"}},
      {"say \"quoted text\"", {"2:" + mark + "ann: quoted text\n", "3:" + mark + "ann: quoted text\n",
                               "1:" + mark + "ann: quoted text\n"}},
      {"say \"", {}},
      {"say", {}},
      {"say 100%s", {"2:" + mark + "ann: 100%s\n", "3:" + mark + "ann: 100%s\n", "1:" + mark + "ann: 100%s\n"}},
      {"say_team plan", {"1:" + mark + "(TEAM) ann: plan\n"}},
  };
  for (const Case &c : cases) {
    messages.clear();
    // All the lines are sent at the same game time, so without this reset the delay from one
    // accepted line would swallow the next.
    ann->m_flNextChatTime = 0;
    Command(1, c.line);
    EXPECT_EQ(SayTexts(), c.expected) << c.line;
  }
  EXPECT_EQ(host.console().back(), mark + "(TEAM) ann: plan\n") << "the server console prints every line";

  // From an observer, team chat reaches observers only.
  ann->pev->observer_mode = 3;
  // Ann and cy are in different modes, yet both count as observers because the mode is not 0; bo
  // plays on and must hear nothing.
  cy->pev->observer_mode = 4;
  ann->m_flNextChatTime = 0;
  messages.clear();
  Command(1, "say_team watching");
  EXPECT_EQ(SayTexts(), (std::vector<std::string>{"3:" + mark + "(SPEC) ann: watching\n",
                                                   "1:" + mark + "(SPEC) ann: watching\n"}));
}

TEST_F(ClientTest, ChatWaitsOneSecondOnlyAfterALineWentOut) {
  CBasePlayer *ann = Connect(1, "ann");
  Command(1, "say");
  Command(1, "say first");
  // "say second" follows at the same game time as "say first", so nothing may arrive after this
  // point.
  messages.clear();
  Command(1, "say second");
  EXPECT_TRUE(SayTexts().empty());
  // The clock is set to the stored time exactly: a line is accepted at that moment, not only after
  // it.
  gpGlobals->time = ann->m_flNextChatTime;
  Command(1, "say third");
  EXPECT_EQ(SayTexts().size(), 1u);
}

TEST_F(ClientTest, LongNameAndTextStayWithinTheLine) {
  // The pairs put the pressure on different parts: a short name with a long text, a name that
  // nearly fills the line by itself, and both too long.
  const struct {
    size_t name, text;
  } cases[] = {{20, 300}, {120, 300}, {125, 10}, {200, 200}};
  for (const auto &c : cases) {
    host.disconnectClient(1);
    CBasePlayer *player = Connect(1, std::string(c.name, 'n'));
    ASSERT_NE(player, nullptr);
    messages.clear();
    Command(1, "say " + std::string(c.text, 't'));
    const auto lines = SayTexts();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    // Drops the "1:" that the fixture puts in front; the mark byte and the newline stay and count
    // towards the 127.
    const std::string line = lines[0].substr(2);
    EXPECT_LE(line.size(), 127u) << c.name << " " << c.text;
    EXPECT_EQ(line.back(), '\n');
  }
}

TEST_F(ClientTest, ChatLogLinesInBothForms) {
  Connect(1, "ann");
  host.setClientInfo(1, "model", "gina");
  Command(1, "say hi");
  // The last bracket holds the number 1 here; under team play below it holds the model, gina.
  EXPECT_EQ(Logged().back(), "\"ann<1><VT:1><1>\" say \"hi\"\n");

  gpGlobals->deathmatch = 1;
  console.set("mp_teamplay", "1");
  // The rules are replaced after the settings are changed, since the choice between plain
  // deathmatch and team play is made in InstallGameRules.
  delete g_pGameRules;
  g_pGameRules = InstallGameRules();
  Player(1)->m_flNextChatTime = 0;
  Command(1, "say_team hi");
  EXPECT_EQ(Logged().back(), "\"ann<1><VT:1><gina>\" say_team \"hi\"\n");
}

TEST_F(ClientTest, MultibyteOnlyDropsInvalidText) {
  Connect(1, "ann");
  console.set("mp_multibyte_only", "1");
  // Some of the refused texts as numbers: C1 BF would decode to 7F, which one byte can hold, so it
  // is overlong; ED A0 80 would give D800, the first surrogate.
  const struct {
    const char *text;
    bool passes;
  } cases[] = {
      {"plain", true},
      {"caf\xC3\xA9", true},             // U+00E9
      {"\xE2\x82\xAC", true},            // U+20AC
      {"\x80 lone", false},              // continuation byte without a lead
      {"\xED\xA0\x80", false},           // a surrogate
      {"\xEF\xB7\x90", false},           // U+FDD0
      {"\xEF\xBF\xBE", false},           // U+FFFE
      {"\xC1\xBF", false},               // overlong
      {"\xF0\x9F\x98\x80", false},       // four bytes
      {"\xC3", false},                   // cut short
  };
  for (const auto &c : cases) {
    Player(1)->m_flNextChatTime = 0;
    messages.clear();
    Command(1, std::string("say ") + c.text);
    // One bad sequence drops the whole line; "\x80 lone" is not sent in a shortened form.
    EXPECT_EQ(SayTexts().size(), c.passes ? 1u : 0u) << c.text;
  }
  uint32_t cp = 0;
  bool error = false;
  // The result is the number of bytes read. E2, 82 and AC carry 2, 02 and 2C, and 2000 + 80 + 2C
  // is 20AC.
  EXPECT_EQ(Q_UTF8ToUChar32("\xE2\x82\xAC", cp, error), 3);
  EXPECT_EQ(cp, 0x20ACu);
  // A bad byte still counts as one read, so a caller that moves on by the result makes progress.
  EXPECT_EQ(Q_UTF8ToUChar32("\x80", cp, error), 1);
  EXPECT_TRUE(error);
  EXPECT_EQ(cp, static_cast<uint32_t>('?'));
  console.set("mp_multibyte_only", "0");
  EXPECT_TRUE(Q_UnicodeValidate("\x80"));
}

// --- names, suicide, leaving --------------------------------------------------------

TEST_F(ClientTest, NameChangesAreScrubbedAnnouncedAndLogged) {
  Connect(1, "ann");
  Connect(2, "bo");
  messages.clear();
  host.setClientInfo(1, "name", "an%n");
  EXPECT_EQ(host.clientInfo(1, "name"), "an n");
  EXPECT_STREQ(STRING(Player(1)->pev->netname), "an n");
  // The -1 is the client number of a message not addressed to one client. The old name is shown as
  // it was, the new one already scrubbed.
  EXPECT_EQ(SayTexts(), std::vector<std::string>{"-1:* ann changed name to an n\n"});
  EXPECT_EQ(Logged().back(), "\"ann<1><VT:1><1>\" changed name to \"an n\"\n");

  // Two names as long as the info string allows still fit one message.
  const std::string long_a(100, 'a'), long_b(100, 'b');
  host.setClientInfo(2, "name", long_a);
  // The second change has 100 characters on both sides, old and new, which is the longest line
  // this message can be asked for.
  host.setClientInfo(2, "name", long_b);
  EXPECT_TRUE(messages.protocolErrors.empty());
  EXPECT_EQ(SayTexts().back().size(), std::string("-1:").size() + MAX_USER_MSG_DATA - 2);
}

TEST_F(ClientTest, SuicideOnceASecondAndOnlyForPlayers) {
  CBasePlayer *player = Connect(1, "ann");
  host.game().ClientKill(host.edict(2));  // a slot without a player
  host.game().ClientKill(nullptr);
  host.game().ClientKill(host.edict(1));
  EXPECT_EQ(player->m_flNextSuicideTime, gpGlobals->time + 1);
  // A marker value: the first suicide has already changed the health, so a refused second one
  // shows as 77 left alone.
  player->pev->health = 77;
  host.game().ClientKill(host.edict(1));
  EXPECT_EQ(player->pev->health, 77) << "within a second of the first";
  // Exactly one second later the next suicide is accepted.
  gpGlobals->time += 1;
  host.game().ClientKill(host.edict(1));
  EXPECT_NE(player->pev->health, 77);
}

TEST_F(ClientTest, APlayerWhoLeftHearsNoChat) {
  Connect(1, "ann");
  Connect(2, "bo");
  Connect(3, "cy");
  host.disconnectClient(2);
  messages.clear();
  Command(1, "say hi");
  const std::string mark(1, '\x02');
  EXPECT_EQ(SayTexts(), (std::vector<std::string>{"3:" + mark + "ann: hi\n", "1:" + mark + "ann: hi\n"}));
}

TEST_F(ClientTest, LeavingIsAnnouncedAndTheSlotCleared) {
  Connect(1, "ann");
  Connect(2, "bo");
  messages.clear();
  host.disconnectClient(2);
  EXPECT_EQ(SayTexts(), std::vector<std::string>{"-1:- bo has left the game\n"});
  EXPECT_FALSE(host.clientConnected(2));
  // Once the game is over, a departure is no longer announced.
  g_fGameOver = 1;
  messages.clear();
  host.disconnectClient(1);
  EXPECT_TRUE(SayTexts().empty());
}

TEST_F(ClientTest, PlayerWalksThroughTheRealEntryPoints) {
  host.worldBoxes.push_back({Vector(-1000, -1000, -64), Vector(1000, 1000, 0), CONTENTS_SOLID});
  CBasePlayer *player = Connect(1, "ann");
  // The floor's top is at 0 and the standing hull reaches 36 below the origin, so the feet just
  // touch it.
  UTIL_SetOrigin(player->pev, Vector(0, 0, 36));
  player->pev->flags |= FL_ONGROUND;
  messages.clear();

  usercmd_s cmd{};
  cmd.msec = 50;
  cmd.forward_move = 320;
  // Ten commands of 50 ms make half a second. At 320 units a second that is 160 at most, so 20
  // leaves ample room for speeding up.
  for (int i = 0; i < 10; ++i) host.runCommand(1, cmd);
  EXPECT_GT(player->pev->origin.x, 20) << "walked forward along +x";
  EXPECT_NEAR(player->pev->origin.z, 36, 0.5f) << "on the floor";
  EXPECT_TRUE(player->pev->flags & FL_ONGROUND);
  EXPECT_EQ(Names().front(), "ResetHUD") << "the first think brought the HUD up";
}

}  // namespace

extern "C" void func_ladder(entvars_t *pev);

namespace {

TEST_F(ClientTest, PlayerClimbsALadderOfTheLevel) {
  host.worldBoxes.push_back({Vector(-1000, -1000, -64), Vector(1000, 1000, 0), CONTENTS_SOLID});
  // The ladder's near face is at x = 20. A player at x = 6 reaches 16 further, to 22, and so
  // already overlaps it.
  host.brushModels["*9"] = {Vector(20, -32, 0), Vector(24, 32, 400)};
  CBasePlayer *player = Connect(1, "ann");
  UTIL_SetOrigin(player->pev, Vector(6, 0, 36));
  player->pev->flags |= FL_ONGROUND;

  usercmd_s cmd{};
  cmd.msec = 50;
  cmd.buttons = 8;  // forward
  // A run without the ladder, for comparison: the forward button alone, with forward_move left at
  // 0, does not lift the player.
  host.runCommand(1, cmd);
  EXPECT_NEAR(player->pev->origin.z, 36, 0.5f) << "no ladder yet";

  edict_t *ladder = host.createEntity();
  // The object must exist and have its model before DispatchSpawn, which calls the object's own
  // Spawn.
  func_ladder(&ladder->v);
  ladder->v.model = host.allocString("*9");
  host.game().DispatchSpawn(ladder);
  for (int i = 0; i < 5; ++i) host.runCommand(1, cmd);
  EXPECT_GT(player->pev->origin.z, 60) << "climbing";
  EXPECT_EQ(player->pev->movetype, MOVETYPE_FLY);
}

}  // namespace
