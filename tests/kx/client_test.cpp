// The framework's client interface: what a client's commands answer, what a
// spectator sees, a player's blood and what a level precaches for clients.
#include <algorithm>
#include <string>
#include <vector>

#include "kx_fixture.h"

namespace {

class KxClientTest : public KxFixture {
 protected:
  explicit KxClientTest(int clients = 2) : KxFixture(clients) {}
  std::vector<std::string> Replies() const {
    std::vector<std::string> out;
    for (const auto &p : messages.prints)
      if (p.client == 1) out.push_back(p.text);
    return out;
  }
  CBasePlayer *Player(int slot) { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(slot))); }
  // What the game printed to the first client through its text messages.
  std::vector<std::string> Printed() const {
    std::vector<std::string> out;
    for (const auto &m : messages.messages) {
      const auto d = messages.decode(m);
      if (d.name == "TextMsg" && m.client == 1) out.push_back(d.text("message"));
    }
    return out;
  }
};

// The bots' settings answer a listen server's clients and refuse a dedicated
// server's; a bot camera without bots says there are none.
TEST_F(KxClientTest, TheBotCommandsAnswerOnAListenServerOnly) {
  StartWithPlayer();
  const struct {
    bool dedicated;
    std::string line;
    const char *reply;  // null: none
  } cases[] = {
      {false, "botskill", "\"botskill\" is 3\n"},
      {false, "botskill 5", "\"botskill\" set to 5\n"},
      {false, "botskill", "\"botskill\" is 5\n"},
      {false, "observer 1", "\"observer\" set to 1\n"},
      {false, "botdontshoot", "\"botdontshoot\" is 0\n"},
      {true, "botdontshoot 1", "botdontshoot not allowed from client!\n"},
      {false, "botdontshoot", "\"botdontshoot\" is 0\n"},
      {true, "addbot", "addbot not allowed from client!\n"},
      {false, "botcam", "there are no bots!\n"},
      {false, "botcam \"%s%n\"", "there is no bot named \"%s%n\"!\n"},
      {false, "botcam " + std::string(40, 'b'), nullptr},
      {false, "nobotcam", nullptr},
      {false, "VModEnable", nullptr},
  };
  for (const auto &c : cases) {
    host.dedicated = c.dedicated;
    messages.clear();
    host.clientCommand(1, c.line);
    if (c.reply) {
      EXPECT_EQ(Replies(), std::vector<std::string>{c.reply}) << c.line;
    } else if (c.line.rfind("botcam", 0) == 0) {
      EXPECT_EQ(Replies(), std::vector<std::string>{"there is no bot named \"" + std::string(31, 'b') + "\"!\n"})
          << "a bot's name holds 31 characters";
    } else {
      EXPECT_TRUE(Replies().empty()) << c.line;
    }
  }
  host.dedicated = false;
  host.clientCommand(1, "botskill 3");  // as the next case finds it
  host.clientCommand(1, "observer 0");
}

class KxSpectatorTest : public KxClientTest {
 protected:
  KxSpectatorTest() : KxClientTest(4) {}
};

// Without spectators allowed a player is told so and stays in the game; a
// spectator goes through the players both ways, and "follownext" does
// nothing for a player who is not one.
TEST_F(KxSpectatorTest, SpectatorsAreRefusedOrGoThroughThePlayersBothWays) {
  StartWithPlayer({{{"classname", "info_player_start"}, {"origin", "512 0 -1000"}}});
  std::string reject;
  for (int slot : {2, 3, 4}) ASSERT_TRUE(host.connectClient(slot, "p" + std::to_string(slot), &reject)) << reject;
  CBasePlayer *ann = Player(1);
  host.clientCommand(1, "follownext");
  EXPECT_EQ(ann->pev->observer_mode, 0);
  EXPECT_EQ(ann->pev->observer_target, 0) << "not a spectator";

  console.set("allow_spectators", "0");
  messages.clear();
  host.clientCommand(1, "spectate");
  EXPECT_EQ(Printed(), std::vector<std::string>{"Spectator mode is disabled.\n"});
  EXPECT_EQ(ann->pev->observer_mode, 0);

  console.set("allow_spectators", "1");
  host.clientCommand(1, "spectate");
  host.clientCommand(1, "specmode 4");
  ASSERT_NE(ann->pev->observer_mode, 0);
  const int first = ann->pev->observer_target;
  ASSERT_GE(first, 2);
  host.clientCommand(1, "follownext");
  const int next = ann->pev->observer_target;
  EXPECT_EQ(next, first == 4 ? 2 : first + 1);
  host.clientCommand(1, "follownext 1");
  EXPECT_EQ(ann->pev->observer_target, first) << "backwards";
  host.clientCommand(1, "follownext 1");
  EXPECT_EQ(ann->pev->observer_target, first == 2 ? 4 : first - 1);
}

// "playaudio" sends its sender the track's name, cut to what the message
// holds however long a name the client sends.
TEST_F(KxClientTest, PlayAudioSendsTheTrackCutToTheMessage) {
  StartWithPlayer();
  const std::string longName(250, 'x');
  const struct {
    std::string line, track;
  } cases[] = {{"playaudio media/intro.mp3", "media/intro.mp3"}, {"playaudio " + longName, longName.substr(0, 191)}};
  for (const auto &c : cases) {
    messages.clear();
    host.clientCommand(1, c.line);
    const auto sent = messages.decodedNamed("PlayMP3");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].fields.size(), 1u);
    EXPECT_EQ(sent[0].fields[0].text, c.track);
    EXPECT_TRUE(messages.protocolErrors.empty()) << messages.protocolErrors.front();
  }
}

// A spectator following a player sees from that player's eyes.
TEST_F(KxClientTest, ASpectatorSeesWhatHisPlayerSees) {
  StartWithPlayer({{{"classname", "info_player_start"}, {"origin", "512 0 -1000"}}});
  std::string reject;
  ASSERT_TRUE(host.connectClient(2, "bob", &reject)) << reject;
  CBasePlayer *bob = Player(2);
  bob->pev->origin = Vector(300, 200, 100);
  host.clientCommand(1, "spectate");
  host.clientCommand(1, "specmode 4");
  ASSERT_EQ(Player(1)->pev->observer_target, 2);
  unsigned char *pvs = nullptr, *pas = nullptr;
  host.game().SetupVisibility(nullptr, INDEXENT(1), &pvs, &pas);
  EXPECT_EQ(host.pvsOrigin, bob->pev->origin + bob->pev->view_ofs);

  host.clientCommand(1, "specmode 3");  // roaming: his own eyes
  host.game().SetupVisibility(nullptr, INDEXENT(1), &pvs, &pas);
  EXPECT_EQ(host.pvsOrigin, Player(1)->pev->origin + Player(1)->pev->view_ofs);
}

// The cheats "fire" and setting "fov" work only with "sv_cheats" on; "fov"
// is read by anyone. "fire" without a name uses what the player looks at.
TEST_F(KxClientTest, FireAndFovAreCheats) {
  StartWithPlayer({Recorder("door")});
  CBasePlayer *ann = Player(1);
  CBaseEntity *door = Named("door");
  for (const bool cheats : {false, true}) {
    SCOPED_TRACE(cheats ? "cheats" : "no cheats");
    console.set("sv_cheats", cheats ? "1" : "0");
    CKxRecorder::sUses.clear();
    messages.clear();
    ann->m_iFOV = 0;
    host.clientCommand(1, "fire door");
    ASSERT_EQ(CKxRecorder::sUses.size(), cheats ? 1u : 0u);
    if (cheats) {
      EXPECT_EQ(CKxRecorder::sUses[0].activator, ann);
      EXPECT_EQ(CKxRecorder::sUses[0].type, USE_TOGGLE);
    }
    host.clientCommand(1, "fov 45");
    EXPECT_EQ(ann->m_iFOV, cheats ? 45 : 0);
    EXPECT_EQ(Replies(), cheats ? std::vector<std::string>{} : std::vector<std::string>{"\"fov\" is \"0\"\n"});
  }
  door->pev->solid = SOLID_BBOX;
  UTIL_SetSize(door->pev, Vector(-8, -8, -8), Vector(8, 8, 8));
  UTIL_SetOrigin(door, ann->pev->origin + ann->pev->view_ofs + Vector(100, 0, 0));
  ann->pev->v_angle = Vector(0, 0, 0);
  CKxRecorder::sUses.clear();
  messages.clear();
  host.clientCommand(1, "fire");
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"door"});
  EXPECT_EQ(Printed(), std::vector<std::string>{"Fired test_recorder \"door\"\n"});
  console.set("sv_cheats", "0");
}

TEST_F(KxClientTest, APlayerBleedsOnlyWhereTheServerAllowsBlood) {
  StartWithPlayer();
  EXPECT_EQ(Player(1)->BloodColor(), DONT_BLEED) << "mp_allowblood is 0 by default";
  console.set("mp_allowblood", "1");
  EXPECT_EQ(Player(1)->BloodColor(), BLOOD_COLOR_RED);
  console.set("mp_allowblood", "0");
}

// The level's client precache: the wall smoke after the player's model, the
// modification's voices on a listen server only, the mechanical gibs.
TEST_F(KxClientTest, TheLevelPrecachesForItsClients) {
  for (const bool dedicated : {false, true}) {
    host.dedicated = dedicated;
    host.models.clear();
    host.sounds.clear();
    Start({});
    const auto player = std::find(host.models.begin(), host.models.end(), "models/player.mdl");
    ASSERT_NE(player, host.models.end());
    ASSERT_NE(player + 1, host.models.end());
    EXPECT_EQ(player[1], "sprites/wallsmoke.spr");
    EXPECT_NE(std::find(player, host.models.end(), "models/mechgibs.mdl"), host.models.end());
    const auto has = [&](const char *sound) {
      return std::find(host.sounds.begin(), host.sounds.end(), sound) != host.sounds.end();
    };
    EXPECT_EQ(has("hgrunt/gr_pain5.wav"), !dedicated);
    EXPECT_EQ(has("zazezu/ba_raincheck.wav"), !dedicated);
    host.endLevel();
  }
  host.dedicated = false;
}

}  // namespace
