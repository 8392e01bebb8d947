// The client library as the engine loads it, fed with the HUD messages the
// server's own code writes for its player: weapon list and ammunition, the
// pistol's pick-up, firing and reload, routed texts, chat, titles.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client_host.h"
#include "user_messages.h"
#include "weapons.h"
#include "weapons_fixture.h"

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

// The pistol's menu pictures (80 x 20, highlighted below) and its ammunition
// icon (18 x 18), at 640.
const char kPistolSprites[] =
    "weapon pistol 640 0 80 0 20\nweapon_s pistol 640 0 80 20 40\nammo ammo9 640 0 18 0 18\n";

class ServerHudMessagesTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    std::string error;
    ASSERT_TRUE(client.loadClient(VT_GLINT_AMD64, &error)) << error;
    client.files.addFile("sprites/hud.txt", HudSprites());
    client.files.addFile("sprites/weapon_9mmhandgun.txt", kPistolSprites);
    client.players[1].name = "ann";
    ASSERT_TRUE(client.startUp(&error)) << error;
    StartLevel(1);
    AddSpot("info_player_deathmatch", "0 0 0");
    host.createNamedEntity("game_player_equip");
    player = Connect(1, "ann");
    ASSERT_NE(player, nullptr);
    player->UpdateClientData();  // the first update resets the client's HUD
    Frame(1);
    client.clearLogs();
  }
  void TearDown() override {
    client.entries().HUD_Shutdown();
    WeaponsTest::TearDown();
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

  // Sprite draws of one sprite file.
  std::vector<ClientDraw> DrawnFrom(const std::string &path) const {
    std::vector<ClientDraw> found;
    for (const ClientDraw &draw : Drawn(ClientDraw::Kind::Sprite)) {
      const std::string *drawn = client.spritePath(draw.sprite);
      if (drawn && *drawn == path) found.push_back(draw);
    }
    return found;
  }
  // The numbers on the right half of the screen, a row each from the top:
  // HUD digits (a space where a gap parts two numbers) and drawn characters.
  std::vector<std::string> NumbersRight() const {
    std::map<int, std::string> rows;
    std::map<int, int> next_x;
    for (const ClientDraw &digit : DrawnFrom("sprites/hud.spr")) {
      if (digit.x < client.screen.width / 2 || digit.rect.bottom != 24) continue;
      std::string &row = rows[digit.y];
      if (!row.empty() && digit.x > next_x[digit.y]) row += ' ';
      row += static_cast<char>('0' + digit.rect.left / 20);
      next_x[digit.y] = digit.x + 20;
    }
    for (const ClientDraw &character : Drawn(ClientDraw::Kind::Character))
      if (character.x >= client.screen.width / 2) rows[character.y] += static_cast<char>(character.character);
    std::vector<std::string> numbers;
    for (const auto &row : rows) numbers.push_back(row.second);
    return numbers;
  }

  vt::host::ClientHost client;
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

// The pistol and its clips as a player gets and uses them: every message the
// server writes on the way is read by the client's registry, menu, ammunition
// display and pick-up history.
TEST_F(ServerHudMessagesTest, PistolPickUpFireAndReloadShowOnTheHud) {
  W_Precache();
  player->pev->weapons |= static_cast<int>(1u << 31);  // the suit, without which the client shows no weapons
  player->ForceClientDllUpdate();  // the weapon list again, now with the pistol
  auto *glock = PickUp<CGlock>("weapon_glock");
  ASSERT_NE(glock, nullptr);
  player->UpdateClientData();
  Frame(2, player->pev->weapons);

  // History: the pistol's picture at the right edge. Ammunition (the bottom
  // row): a full clip, nothing in reserve, and the 9mm icon.
  const auto pistol = DrawnFrom("sprites/pistol.spr");
  ASSERT_EQ(pistol.size(), 1u);
  EXPECT_EQ(pistol[0].x, 640 - 80);
  EXPECT_EQ(pistol[0].rect.top, 0) << "the plain picture, not the highlighted one";
  EXPECT_EQ(NumbersRight(), std::vector<std::string>{"17 0"});
  EXPECT_EQ(DrawnFrom("sprites/ammo9.spr").size(), 1u);

  // Two clips: a history row of 17 with its icon each; 34 in reserve.
  for (int clip = 0; clip < 2; ++clip) ASSERT_NE(PickUp<CBaseEntity>("ammo_9mmclip"), nullptr);
  player->UpdateClientData();
  Frame(3, player->pev->weapons);
  EXPECT_EQ(NumbersRight(), (std::vector<std::string>{"17", "17", "17 34"}));
  EXPECT_EQ(DrawnFrom("sprites/ammo9.spr").size(), 3u);

  // One shot leaves 16 in the clip; the reload fills it from the reserve.
  host.globals().time = 4;
  glock->m_flNextPrimaryAttack = 0;
  player->m_flNextAttack = 0;
  player->pev->button = IN_ATTACK;
  glock->ItemPostFrame();
  player->UpdateClientData();
  Frame(4, player->pev->weapons);
  EXPECT_EQ(NumbersRight().back(), "16 34");

  player->pev->button = IN_RELOAD;
  glock->m_flNextPrimaryAttack = 0;
  glock->ItemPostFrame();
  player->m_flNextAttack = 0;
  player->pev->button = 0;
  glock->ItemPostFrame();
  player->UpdateClientData();
  Frame(5, player->pev->weapons);
  EXPECT_EQ(NumbersRight().back(), "17 33");

  // Past the history's five seconds only the ammunition remains.
  Frame(9, player->pev->weapons);
  EXPECT_EQ(NumbersRight(), std::vector<std::string>{"17 33"});
  EXPECT_TRUE(DrawnFrom("sprites/pistol.spr").empty());

  // The menu: slot 2 highlights the pistol, the attack button asks the server
  // for it by the name the weapon list gave.
  client.command("slot2");
  Frame(9.1f, player->pev->weapons);
  const auto highlighted = DrawnFrom("sprites/pistol.spr");
  ASSERT_EQ(highlighted.size(), 1u);
  EXPECT_EQ(highlighted[0].rect.top, 20);
  client.command("+attack");
  Frame(9.2f, player->pev->weapons);
  EXPECT_EQ(client.serverCommands, std::vector<std::string>{"weapon_9mmhandgun"});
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
