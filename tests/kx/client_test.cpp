// The framework's client interface: what a client's commands answer, what a
// spectator sees, a player's blood and what a level precaches for clients.
#include <algorithm>
#include <string>
#include <vector>

#include "kx_fixture.h"

namespace {

class KxClientTest : public KxFixture {
 protected:
  KxClientTest() : KxFixture(2) {}
  std::vector<std::string> Replies() const {
    std::vector<std::string> out;
    for (const auto &p : messages.prints)
      if (p.client == 1) out.push_back(p.text);
    return out;
  }
  CBasePlayer *Player(int slot) { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(slot))); }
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
