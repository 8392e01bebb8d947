// The kill feed as "DeathMsg" messages fill it, and the kills told on the console.
#include <cstring>

#include "client_fixture.h"

namespace {

// Builds "DeathMsg" payloads, delivers them through the host and checks three results: the entries
// of rgDeathNoticeList, the console text and the draws of the next redraw. A payload is the
// killer's byte, the victim's byte and the zero-terminated weapon name. The fixture names players
// 1 to 6 and supplies the icons before start-up. The list is global and outlives a test, so the
// teardown empties it through InitHUDData.
std::vector<uint8_t> DeathPayload(int killer, int victim, const std::string &weapon) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(killer), static_cast<uint8_t>(victim)};
  payload.insert(payload.end(), weapon.begin(), weapon.end());
  payload.push_back(0);
  return payload;
}

class DeathNoticeTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    host.files.addFile("sprites/hud.txt", DigitSpriteList({640}) + "d_skull dn 640 0 32 0 16\n"
                                                                   "d_teammate dn 640 32 64 0 16\n"
                                                                   "d_glock dn 640 64 96 0 16\n");
    for (int i = 1; i <= 6; ++i) host.players[i].name = kNames[i];
    StartUp();
    // Start-up may print too; dropping that leaves Console() with the text of the test's own
    // messages.
    host.printed.clear();
  }
  void TearDown() override {
    gHUD.m_deathNotice.InitHUDData();
    ClientTest::TearDown();
  }
  std::string Console() const {
    std::string text;
    for (const std::string &piece : host.printed) text += piece;
    return text;
  }
  static constexpr const char *kNames[7] = {"", "ann", "bob", "cat", "dan", "eve", "fay"};
};

TEST_F(DeathNoticeTest, KillsAreToldOnTheConsole) {
  struct Case {
    int killer, victim;
    const char *weapon;
    const char *told;
  } const cases[] = {
      {1, 2, "glock", "ann killed bob with glock\n"},
      {0, 2, "world", "bob died\n"},
      {2, 2, "grenade", "bob killed self with grenade\n"},
      {1, 255, "monster_zombie", "ann killed a monster_zombie\n"},
      {1, 3, "teammate", "ann killed his teammate cat\n"},
      {1, 3, "egon", "ann killed cat with gluon gun\n"},
      {1, 3, "gauss", "ann killed cat with tau cannon\n"},
  };
  for (const Case &c : cases) {
    // Console() joins all that was printed, so without this the second case would also hold the
    // first one's line.
    host.printed.clear();
    host.deliverMessage("DeathMsg", DeathPayload(c.killer, c.victim, c.weapon));
    EXPECT_EQ(Console(), c.told);
  }
}

TEST_F(DeathNoticeTest, FifthKillDropsTheOldestLine) {
  for (int victim = 2; victim <= 6; ++victim) host.deliverMessage("DeathMsg", DeathPayload(1, victim, "glock"));
  for (int line = 0; line < 4; ++line) EXPECT_STREQ(rgDeathNoticeList[line].szVictim, kNames[line + 3]) << line;
  EXPECT_EQ(rgDeathNoticeList[4].iId, 0) << "the fifth place stays empty";
}

TEST_F(DeathNoticeTest, LinesAndIconsOnScreen) {
  host.setScreen(1280, 960);
  host.deliverMessage("DeathMsg", DeathPayload(1, 3, "teammate"));
  host.deliverMessage("DeathMsg", DeathPayload(1, 255, "monster_zombie"));
  HUD_Redraw(1, 0);
  std::vector<vt::host::ClientDraw> icons;
  // The digits' rectangles end at 24 and the death icons' at 16, so the bottom edge tells them
  // apart.
  for (const auto &draw : host.draws)
    if (draw.kind == vt::host::ClientDraw::Kind::Sprite && draw.rect.bottom == 16) icons.push_back(draw);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].y, 66) << "32 x 2 + 0.5, truncated, plus 2";
  EXPECT_EQ((std::vector<int>{icons[0].r, icons[0].g, icons[0].b}), (std::vector<int>{10, 240, 10}));
  // The names stand four pixels below the top of their line's icon.
  std::vector<std::pair<std::string, int>> names;
  for (const auto &draw : host.draws)
    if (draw.kind == vt::host::ClientDraw::Kind::ConsoleString) names.emplace_back(draw.text, draw.y);
  // The monster line gives one name only, its killer's, since a monster has no player name to
  // draw.
  EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{{"ann", 70}, {"cat", 70}, {"ann", 70 + 16}}));
  EXPECT_EQ(icons[1].rect.left, 0) << "no sprite for the monster: the skull";
  EXPECT_EQ((std::vector<int>{icons[1].r, icons[1].g, icons[1].b}), (std::vector<int>{255, 80, 0}));
}

TEST_F(DeathNoticeTest, LinesLeaveAfterTheirTime) {
  host.console.find("hud_deathnotice_time")->value = 2.5f;
  // This redraw sets the HUD's clock to 10 before the kill arrives, so the line is due to leave at
  // 10 + 2 = 12: still there at 11.9, gone at 12.1.
  HUD_Redraw(10, 0);
  host.deliverMessage("DeathMsg", DeathPayload(1, 2, "glock"));
  HUD_Redraw(11.9f, 0);
  EXPECT_NE(rgDeathNoticeList[0].iId, 0);
  HUD_Redraw(12.1f, 0);
  EXPECT_EQ(rgDeathNoticeList[0].iId, 0) << "2.5 keeps a line for whole 2 seconds";
}

TEST_F(DeathNoticeTest, SlotsPastThePlayerTablesAreDropped) {
  // One message has a killer out of range and the other a victim; neither may leave a list entry
  // or console text. Victim 255 is different: it marks a monster, as the cases above show.
  host.deliverMessage("DeathMsg", DeathPayload(200, 2, "glock"));
  host.deliverMessage("DeathMsg", DeathPayload(1, 100, "glock"));
  EXPECT_EQ(rgDeathNoticeList[0].iId, 0);
  EXPECT_TRUE(host.printed.empty());
}

}  // namespace
