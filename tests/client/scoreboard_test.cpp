// The score table as "ScoreInfo", "TeamInfo" and "TeamScore" fill it, drawn
// while the scores key is held, and the team colours.
#include <map>

#include "client_fixture.h"

namespace {

class ScoreboardTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    for (int i = 1; i <= 6; ++i) host.players[i].name = kNames[i];
    host.players[1].thisplayer = 1;
    StartUp();
    host.deliverMessage("GameMode", {0});
  }
  void TearDown() override {
    gHUD.m_scoreboard.InitHUDData();
    gHUD.m_scoreboard.UserCmd_HideScores();
    gHUD.m_teamplay = 0;
    ClientTest::TearDown();
  }
  void Score(int player, int kills, int deaths, int team = 0) {
    host.deliverMessage("ScoreInfo", Payload().Byte(player).Short(kills).Short(deaths).Short(0).Short(team).bytes);
  }
  void Team(int player, const std::string &name) {
    host.deliverMessage("TeamInfo", Payload().Byte(player).String(name).bytes);
  }
  // The scores shown at `time`.
  void ShowScores(float time) {
    host.command("+showscores");
    FrameWithSuit(time);
  }
  // The text of each row (by y) drawn between the two x positions.
  std::map<int, std::string> Rows(int from_x, int to_x) const {
    std::map<int, std::string> rows;
    for (const auto &draw : host.draws)
      if ((draw.kind == vt::host::ClientDraw::Kind::Character ||
           draw.kind == vt::host::ClientDraw::Kind::TextCharacter) &&
          draw.character && draw.x >= from_x && draw.x < to_x)
        rows[draw.y] += static_cast<char>(draw.character);
    return rows;
  }
  std::vector<std::string> Column(int from_x, int to_x) const {
    std::vector<std::string> column;
    for (const auto &[y, text] : Rows(from_x, to_x))
      if (y > 15) column.push_back(text);
    return column;
  }
  std::vector<vt::host::ClientDraw> Fills() const { return DrawsOf(vt::host::ClientDraw::Kind::Fill); }

  static constexpr const char *kNames[7] = {"", "ann", "bob", "cat", "dan", "eve", "fay"};
};

// On a 640-wide screen the board's columns start at 220 and names at 120;
// rows are sorted by kills, then fewer deaths, then the lower index.
TEST_F(ScoreboardTest, PlayersSortByKillsThenDeathsThenIndex) {
  Score(1, 5, 2);
  Score(2, 5, 1);
  Score(3, 5, 1);
  Score(4, 9, 9);
  Score(5, -1, 0);
  Score(6, 0, 0);
  ShowScores(2);
  EXPECT_EQ(Column(120, 220 + 145), (std::vector<std::string>{"dan", "bob", "cat", "ann", "fay", "eve"}));
  EXPECT_EQ(Rows(0, 640).begin()->second.substr(0, 6), "Player") << "the heading";

  // The local player's row (the fourth, y = 12 x 5 + 15) is marked in blue.
  bool marked = false;
  for (const auto &fill : Fills())
    if (fill.y == 75 && fill.x == 115 && fill.width == 420 && fill.b == 255 && fill.a == 70) marked = true;
  EXPECT_TRUE(marked);

  host.command("-showscores");
  FrameWithSuit(3);
  EXPECT_TRUE(Column(0, 640).empty()) << "hidden once the key is released";
}

TEST_F(ScoreboardTest, NarrowScreenWithPacketLossColumn) {
  host.setScreen(400, 300);
  HUD_VidInit();
  host.command("cl_showpacketloss 1");
  host.players[2].packetloss = 63;
  host.players[3].packetloss = 7;
  Score(2, 1, 0);
  Score(3, 0, 0);
  ShowScores(2);
  const auto names = Column(20, 145);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "bob") << "names start at 20";
  const std::vector<std::string> loss = Column(370, 420);
  ASSERT_GE(loss.size(), 3u);
  EXPECT_EQ(loss[0], " !!!!") << "63 or more is an alarm";
  EXPECT_EQ(loss[1], "  0") << "ann before cat: equal scores, lower index";
  EXPECT_EQ(loss[2], "  7");
  host.command("cl_showpacketloss 0");
}

// Teams sum their players' kills unless the server set their score; the best
// team comes first with its players under it, then the players of no team.
TEST_F(ScoreboardTest, TeamsSumTheirPlayersUnlessTheServerScoresThem) {
  host.deliverMessage("GameMode", {1});
  const struct {
    int player, kills, deaths;
    const char *team;
  } players[] = {{1, 3, 0, "red"}, {2, 4, 2, "blue"}, {3, 2, 1, "RED"}, {4, 0, 0, "blue"}, {5, 6, 0, ""}};
  for (const auto &p : players) {
    Score(p.player, p.kills, p.deaths);
    Team(p.player, p.team);
  }
  ASSERT_EQ(gHUD.m_scoreboard.m_iNumTeams, 2);
  EXPECT_EQ(g_TeamInfo[1].players, 2) << "team names match whatever their case";
  ShowScores(2);
  EXPECT_EQ(g_TeamInfo[1].frags, 5);
  EXPECT_EQ(g_TeamInfo[2].frags, 4);
  EXPECT_EQ(Column(120, 365), (std::vector<std::string>{"red", "ann", "cat", "blue", "bob", "dan", "eve", "fay"}));

  host.deliverMessage("TeamScore", Payload().String("BLUE").Short(10).Short(1).bytes);
  host.deliverMessage("TeamScore", Payload().String("green").Short(50).Short(0).bytes);
  Score(2, 0, 0);
  ShowScores(3);
  EXPECT_EQ(g_TeamInfo[2].frags, 10) << "the server's score holds";
  EXPECT_EQ(Column(120, 365).front(), "blue");

  // A player who leaves his team empties it.
  Team(1, "blue");
  Team(3, "");
  EXPECT_EQ(gHUD.m_scoreboard.m_iNumTeams, 1);
  EXPECT_STREQ(g_TeamInfo[1].name, "blue");
}

TEST_F(ScoreboardTest, MessagesOutsideThePlayerTableDoNothing) {
  for (int player : {0, 65, 255}) {
    Score(player, 7, 7, 2);
    Team(player, "red");
  }
  for (const auto &info : g_PlayerExtraInfo) EXPECT_EQ(info.frags, 0);
  EXPECT_EQ(gHUD.m_scoreboard.m_iNumTeams, 0);
  host.deliverMessage("ScoreInfo", Payload().Byte(2).Short(7).bytes);
  EXPECT_EQ(g_PlayerExtraInfo[2].frags, 0) << "a short message is not half taken";
  Score(64, 7, 1, 1);
  EXPECT_EQ(g_PlayerExtraInfo[64].frags, 7);
}

TEST_F(ScoreboardTest, TeamColours) {
  const struct {
    int team;
    const float *colour;
  } cases[] = {{0, g_ColorYellow}, {1, g_ColorBlue}, {2, g_ColorRed}, {3, g_ColorYellow},
               {4, g_ColorGreen},  {5, g_ColorGrey}, {7, g_ColorGrey}, {-1, g_ColorGrey}};
  for (const auto &c : cases) {
    Score(3, 0, 0, c.team);
    EXPECT_EQ(GetClientColor(3), c.colour) << c.team;
  }
  EXPECT_EQ(GetClientColor(0), g_ColorGrey);
  EXPECT_EQ(GetClientColor(65), g_ColorGrey);
}

// Whoever killed the local player is marked red, fading over ten seconds; a
// death by the world marks the local player's own row green.
TEST_F(ScoreboardTest, TheKillerIsMarkedForTenSeconds) {
  for (int i = 3; i <= 6; ++i) host.players[i].name = nullptr;
  Score(1, 0, 1);
  Score(2, 1, 0);
  auto payload = [](int killer, int victim) { return Payload().Byte(killer).Byte(victim).String("glock").bytes; };
  auto marks = [&](int y) {
    std::vector<vt::host::ClientDraw> found;
    for (const auto &fill : Fills())
      if (fill.y == y && fill.width == 420) found.push_back(fill);
    return found;
  };
  const int bobRow = 39, annRow = 51;
  FrameWithSuit(2);
  // With no player of ours, a death marks nobody.
  host.localPlayer = 0;
  host.deliverMessage("DeathMsg", payload(2, 1));
  ShowScores(2);
  EXPECT_TRUE(marks(bobRow).empty());

  host.localPlayer = 1;
  host.deliverMessage("DeathMsg", payload(2, 1));
  ShowScores(4);
  ASSERT_EQ(marks(bobRow).size(), 1u);
  EXPECT_EQ(marks(bobRow)[0].r, 255);
  EXPECT_EQ(marks(bobRow)[0].a, 120) << "(12 - 4) x 15";
  ShowScores(13);
  EXPECT_TRUE(marks(bobRow).empty());

  host.deliverMessage("DeathMsg", payload(0, 1));
  ShowScores(14);
  ASSERT_EQ(marks(annRow).size(), 1u);
  EXPECT_EQ(marks(annRow)[0].g, 155) << "green for a death by the world";
}

}  // namespace
