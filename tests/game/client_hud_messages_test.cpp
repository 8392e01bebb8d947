// The client library as the engine loads it, fed with the HUD messages the
// server's own code writes for its player: weapon list and ammunition, routed
// texts, chat, titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_host.h"
#include "player_fixture.h"
#include "user_messages.h"
#include "weapons.h"

namespace {

using vt::host::ClientDraw;

// Digits 20 x 24 and the two halves of the title logo, at 640.
std::string HudSprites() {
  std::string text;
  for (int digit = 0; digit < 10; ++digit)
    text += "number_" + std::to_string(digit) + " hud 640 " + std::to_string(digit * 20) + " " +
            std::to_string(digit * 20 + 20) + " 0 24\n";
  return text + "title_vel title 640 0 100 0 40\ntitle_tane title 640 100 160 0 40\n";
}

class ServerHudMessagesTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    saved_items_ = CBasePlayerItem::ItemInfoArray[4];
    saved_ammo_ = CBasePlayerItem::AmmoInfoArray[2];
    std::string error;
    ASSERT_TRUE(client.loadClient(VT_GLINT_AMD64, &error)) << error;
    client.files.addFile("sprites/hud.txt", HudSprites());
    client.players[1].name = "ann";
    ASSERT_TRUE(client.startUp(&error)) << error;
    StartLevel(1);
    AddSpot("info_player_deathmatch", "0 0 0");
    player = Connect(1, "ann");
    ASSERT_NE(player, nullptr);
    player->UpdateClientData();  // the first update resets the client's HUD
    Frame(1);
    client.clearLogs();
  }
  void TearDown() override {
    client.entries().HUD_Shutdown();
    CBasePlayerItem::ItemInfoArray[4] = saved_items_;
    CBasePlayerItem::AmmoInfoArray[2] = saved_ammo_;
    PlayerTest::TearDown();
  }

  // Hands the client every message the server addressed to it (or to all),
  // in order, then draws a frame at `time`.
  void Frame(float time, int weapon_bits = 0) {
    for (const vt::host::CapturedMessage &m : messages.messages)
      if (!m.name.empty() && (m.client == 1 || m.client == -1)) client.deliverMessage(m.name, m.payload);
    messages.clear();
    client_data_t data{};
    data.weapon_bits = weapon_bits;
    client.entries().HUD_UpdateClientData(&data, time);
    client.draws.clear();
    client.entries().HUD_Redraw(time, 0);
  }
  std::vector<ClientDraw> Drawn(ClientDraw::Kind kind) const {
    std::vector<ClientDraw> found;
    for (const ClientDraw &draw : client.draws)
      if (draw.kind == kind) found.push_back(draw);
    return found;
  }
  std::string ConsoleText() const {
    std::string text;
    for (const ClientDraw &draw : Drawn(ClientDraw::Kind::ConsoleString)) text += draw.text + "|";
    return text;
  }

  vt::host::ClientHost client;
  CBasePlayer *player = nullptr;

 private:
  ItemInfo saved_items_{};
  AmmoInfo saved_ammo_{};
};

TEST_F(ServerHudMessagesTest, WeaponListAndAmmunitionFillTheWeaponMenu) {
  CBasePlayerItem::AmmoInfoArray[2] = {"9mm", 2};
  CBasePlayerItem::ItemInfoArray[4] = {1, 0, "9mm", 250, nullptr, -1, "weapon_9mmhandgun", 17, 4, 0, 10};
  player->ForceClientDllUpdate();
  player->m_rgAmmo[2] = 68;
  player->UpdateClientData();
  Frame(2, static_cast<int>(0x80000000u | (1u << 4)));

  client.command("slot2");
  Frame(2.1f, static_cast<int>(0x80000000u | (1u << 4)));
  // The ammunition bar beside the highlighted pistol: 68 of 250 of a bar 20
  // wide (a 640 screen) fills 5 pixels in green.
  bool bar = false;
  for (const ClientDraw &fill : Drawn(ClientDraw::Kind::Fill))
    bar = bar || (fill.width == 5 && fill.r == 0 && fill.g == 160 && fill.b == 0);
  EXPECT_TRUE(bar);
}

TEST_F(ServerHudMessagesTest, PrintedTextReachesNotifyConsoleChatAndCentre) {
  client.addTitle("Welcome", "Welcome, %s");
  ClientPrint(player->pev, HUD_PRINTCENTER, "#Welcome", "ann");
  ClientPrint(player->pev, HUD_PRINTNOTIFY, "%s joined\n", "bob");
  UTIL_ClientPrintAll(HUD_PRINTTALK, "to everyone");
  host.clientCommand(1, "xyzzy");
  Frame(3);
  EXPECT_EQ(client.centrePrinted, std::vector<std::string>{"Welcome, ann"});
  EXPECT_EQ(client.printed, (std::vector<std::string>{"\x01" "bob joined\n", "Unknown command: xyzzy\n"}));
  EXPECT_EQ(ConsoleText(), "to everyone|");
}

TEST_F(ServerHudMessagesTest, ChatLineNamesTheSpeakerInHisTeamColour) {
  host.clientCommand(1, "say hello there");
  Frame(4);
  const auto strings = Drawn(ClientDraw::Kind::ConsoleString);
  ASSERT_EQ(strings.size(), 2u) << ConsoleText();
  EXPECT_EQ(strings[0].text, "ann");
  EXPECT_EQ(strings[0].r, 255);
  EXPECT_NEAR(strings[0].g, 179, 1) << "the yellow of no team";
  EXPECT_EQ(strings[1].text, ": hello there\n");
}

TEST_F(ServerHudMessagesTest, ShownMessageAndGameTitle) {
  client_textmessage_t title{};
  title.r1 = title.g1 = title.b1 = 200;
  title.x = title.y = -1;
  title.holdtime = 5;
  client.addTitle("GAMETITLE", "", title);
  UTIL_ShowMessage("Hello", player);
  gDisplayTitle = 1;
  player->UpdateClientData();
  Frame(5.2f);
  EXPECT_EQ(Drawn(ClientDraw::Kind::Sprite).size(), 2u) << "both halves of the logo";
  std::string text;
  for (const ClientDraw &character : Drawn(ClientDraw::Kind::Character)) text += static_cast<char>(character.character);
  EXPECT_EQ(text, "Hello");
}

}  // namespace
