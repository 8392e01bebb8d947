// Chat lines, server menus and the message of the day, driven by their
// messages as the server sends them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client_fixture.h"

namespace {

using vt::host::ClientDraw;

// The layout is one byte for the sender, then the text, then a terminating zero. Sender 0 is used
// for lines that belong to no player.
std::vector<uint8_t> SayText(int sender, const std::string &text) {
  std::vector<uint8_t> payload{static_cast<uint8_t>(sender)};
  payload.insert(payload.end(), text.begin(), text.end());
  payload.push_back(0);
  return payload;
}

// The slot mask is sent as two bytes, low byte first, with bit 0 for item 1. The time is in
// seconds, and a nonzero "more" says that another part of the text follows.
std::vector<uint8_t> ShowMenu(int slots, int time, int more, const std::string &text) {
  std::vector<uint8_t> payload{static_cast<uint8_t>(slots & 0xFF), static_cast<uint8_t>(slots >> 8),
                               static_cast<uint8_t>(time), static_cast<uint8_t>(more)};
  payload.insert(payload.end(), text.begin(), text.end());
  payload.push_back(0);
  return payload;
}

std::vector<uint8_t> Motd(int last, const std::string &text) {
  std::vector<uint8_t> payload{static_cast<uint8_t>(last)};
  payload.insert(payload.end(), text.begin(), text.end());
  payload.push_back(0);
  return payload;
}

// The chat lines, the menu and the message of the day live in globals, so TearDown empties them
// for the next test. Clearing the logs after StartUp leaves only what the test itself causes.
class ChatMenuTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    gHUD.m_time = 10;
    host.clearLogs();
  }
  void TearDown() override {
    gHUD.m_sayText.InitHUDData();
    gHUD.m_menu.InitHUDData();
    gHUD.m_motd.Reset();
    g_PlayerExtraInfo[1] = {};
    ClientTest::TearDown();
  }
  // Characters drawn, without the empty ones a string draw starts with.
  std::vector<ClientDraw> Characters() const {
    std::vector<ClientDraw> found;
    for (const ClientDraw &draw : DrawsOf(ClientDraw::Kind::Character))
      if (draw.character) found.push_back(draw);
    return found;
  }
  // Returns every slot of the chat buffer from the top, empty ones included, so that gaps show up
  // in the comparisons.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < MAX_LINES; ++i) lines.emplace_back(g_szLineBuffer[i]);
    return lines;
  }
};

TEST_F(ChatMenuTest, SixthLineScrollsTheOldestWithItsContinuationIntoTheConsole) {
  for (const char *text : {"one", "two", "three", "four", "five"}) host.deliverMessage("SayText", SayText(0, text));
  EXPECT_TRUE(host.printed.empty());
  host.deliverMessage("SayText", SayText(0, "six"));
  EXPECT_EQ(host.printed, std::vector<std::string>{"one"});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"two", "three", "four", "five", "six"}));

  // A wrapped line leaves with its continuation; the continuation is marked.
  gHUD.m_sayText.InitHUDData();
  host.printed.clear();
  // The 100 characters take two lines of 73 and 27, and b, c and d fill the other three. The line
  // "e" then needs room: the first line leaves and its continuation follows.
  host.deliverMessage("SayText", SayText(0, std::string(100, 'a')));
  for (const char *text : {"b", "c", "d"}) host.deliverMessage("SayText", SayText(0, text));
  host.deliverMessage("SayText", SayText(0, "e"));
  // In the list a continuation starts with a space; on its way to the console that space becomes
  // the \x02 mark.
  EXPECT_EQ(host.printed, (std::vector<std::string>{std::string(73, 'a'), "\x02" + std::string(27, 'a')}));
  // Two lines left but only one came in. The others move up by two and "e" goes into the last
  // slot, so the fourth stays empty.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "c", "d", "", "e"})) << "a full list writes the last line";
}

TEST_F(ChatMenuTest, LongLinesBreakAtTheLastSpaceOrBeforeTheCharacterThatPassesTheEdge) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string words = std::string(60, 'w') + " " + std::string(30, 'v');
  // 73 characters reach 10 + 584 = 594, and one more would reach 602. A continuation spends one
  // place on its leading space and so holds 72 of the text: 255 = 73 + 72 + 72 + 38. In the words
  // case the space between the words itself becomes the leading space of the second line.
  const Case cases[] = {
      // 640 wide: characters of 8 from x = 10 pass 600 at the 74th.
      {std::string(100, 'a'), {std::string(73, 'a'), " " + std::string(27, 'a'), "", "", ""}},
      {words, {std::string(60, 'w'), " " + std::string(30, 'v'), "", "", ""}},
      {std::string(255, 'z'),
       {std::string(73, 'z'), " " + std::string(72, 'z'), " " + std::string(72, 'z'), " " + std::string(38, 'z'), ""}},
      {"short", {"short", "", "", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.size());
    gHUD.m_sayText.InitHUDData();
    host.deliverMessage("SayText", SayText(0, c.text));
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(ChatMenuTest, WrappingStaysBoundedWhenLinesScrollAwayOrACharacterIsWiderThanTheLine) {
  // Four wrapped lines of one message, then a text that begins with a space:
  // finding room for its continuation scrolls it away with the rest.
  host.deliverMessage("SayText", SayText(0, std::string(250, 'a')));
  // 250 = 73 + 72 + 72 + 33, and the fourth line has its leading space in front.
  ASSERT_EQ(Lines()[3].size(), 34u);
  // A leading space is also how a continuation is recognised, so this text is taken for one and
  // scrolls out together with the lines before it.
  host.deliverMessage("SayText", SayText(0, " " + std::string(100, 'b')));
  std::string console;
  for (const std::string &line : host.printed) console += line;
  EXPECT_NE(console.find(std::string(100, 'b')), std::string::npos) << "printed whole";
  for (const std::string &line : Lines()) EXPECT_LT(line.size(), 256u);

  gHUD.m_sayText.InitHUDData();
  // A single W already passes the edge. It still has to be placed on a line of its own, since a
  // wrap that moved it on unplaced would never get past it. The width is set in the host and in
  // the HUD's own copy, and both are put back at the end.
  host.screen.char_widths['W'] = 700;
  gHUD.m_screenInfo.char_widths['W'] = 700;
  host.deliverMessage("SayText", SayText(0, "Wxyz"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"W", " xyz", "", "", ""}));
  host.screen.char_widths['W'] = 8;
  gHUD.m_screenInfo.char_widths['W'] = 8;
}

TEST_F(ChatMenuTest, SpeakerNameDrawnInTeamColour) {
  host.players[1].name = "Ann";
  g_PlayerExtraInfo[1].teamnumber = 2;
  host.deliverMessage("SayText", SayText(1, "\x02" "Ann: hi"));
  host.deliverMessage("SayText", SayText(200, "\x02" "Ann: from nobody"));
  // The name has three letters; the fourth place is the \x02 mark in front of it, which is not
  // drawn.
  EXPECT_EQ(g_iNameLengths[0], 4);
  EXPECT_EQ(g_pflNameColors[0], g_ColorRed);
  EXPECT_EQ(g_pflNameColors[1], nullptr) << "no player has index 200";
  ASSERT_FALSE(host.callsOf(22).empty());
  EXPECT_NE(host.callsOf(22).back()->detail.find("misc/talk.wav"), std::string::npos);

  host.draws.clear();
  gHUD.m_sayText.Draw(10);
  const auto strings = DrawsOf(ClientDraw::Kind::ConsoleString);
  // The first message gives two strings, the coloured name and the rest. The second has no name
  // colour and is drawn as one.
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0].text, "Ann");
  EXPECT_EQ(strings[0].g, 64) << "red team";
  EXPECT_EQ(strings[1].text, ": hi");
  EXPECT_EQ(strings[1].x, 10 + 3 * 8);
  EXPECT_EQ(strings[0].y, 480 - 60 - 6 * 12);
  EXPECT_EQ(strings[2].y, strings[0].y + 12);

  // A name that the wrap moved to the next line colours no more than the line
  // holds (400 wide: the line breaks after 42 characters).
  gHUD.m_sayText.InitHUDData();
  host.setScreen(400, 300);
  gHUD.m_screenInfo = host.screen;
  host.players[2].name = "Bo";
  // The name ends at character 52 of the message: the mark, 49 times x, and two letters. That is
  // past the end of the first line, so the coloured length has to be held to what the line
  // contains.
  host.deliverMessage("SayText", SayText(2, "\x02" + std::string(49, 'x') + "Bo: hi"));
  host.draws.clear();
  gHUD.m_sayText.Draw(10);
  std::string first_line;
  // The pieces of the top row are joined, so the check does not depend on where the row is split
  // into colours.
  for (const ClientDraw &draw : DrawsOf(ClientDraw::Kind::ConsoleString))
    if (draw.y == Y_START) first_line += draw.text;
  EXPECT_EQ(first_line, std::string(42, 'x'));
}

TEST_F(ChatMenuTest, MenuInPartsWithKeysStaysUntilChosen) {
  host.bindings["attack"] = "MOUSE1";
  // The key name is cut in two between the parts. It can only be replaced by its binding once the
  // parts are joined, so the replacement has to work on the whole text and not on each message.
  host.deliverMessage("ShowMenu", ShowMenu(0x3, 0, 1, "\\yChoose\\w\n1. Fire (+att"));
  EXPECT_TRUE(gHUD.m_menu.m_fMenuDisplayed);
  host.deliverMessage("ShowMenu", ShowMenu(0x3, 0, 0, "ack)\n2. Leave"));
  EXPECT_STREQ(g_szMenuString, "\\yChoose\\w\n1. Fire ([MOUSE1])\n2. Leave");

  // A display time of 0 sets no limit: the menu is still drawn 90 seconds later.
  gHUD.m_time = 100;
  host.draws.clear();
  gHUD.m_menu.Draw(100);
  const auto characters = Characters();
  ASSERT_FALSE(characters.empty());
  EXPECT_EQ(characters[0].character, 'C');
  EXPECT_EQ(characters[0].x, 20);
  // The middle of the screen, less three lines of 12, less half of the menu's lines rounded down
  // to one, less 4 for centring: 188.
  EXPECT_EQ(characters[0].y, 240 - 36 - 12 + (4 - 12) / 2);
  EXPECT_EQ(characters[0].g, 210) << "yellow heading";
  // The colour codes are not drawn, so after the six letters of "Choose" index 6 is the "1" of the
  // first item.
  EXPECT_EQ(characters[6].g, 255) << "white items";
  EXPECT_EQ(characters[6].y, characters[0].y + 12);
  // A taller font: three lines and the half of the menu's lines above the
  // middle, and half of two thirds of a line more.
  host.setScreen(640, 480, 8, 18);
  host.draws.clear();
  gHUD.m_menu.Draw(100);
  ASSERT_FALSE(Characters().empty());
  EXPECT_EQ(Characters()[0].y, 240 - 54 - 18 + (6 - 18) / 2);
  host.setScreen(640, 480);

  // The mask 0x3 offers items 1 and 2 only. A choice outside it leaves the menu open, while slot2
  // sends the answer to the server and closes it.
  gHUD.m_menu.SelectMenuItem(3);
  EXPECT_TRUE(gHUD.m_menu.m_fMenuDisplayed) << "item 3 is not offered";
  host.command("slot2");
  EXPECT_EQ(host.localCommands.back(), "menuselect 2\n");
  EXPECT_FALSE(gHUD.m_menu.m_fMenuDisplayed);

  host.deliverMessage("ShowMenu", ShowMenu(0x1, 2, 0, "timed"));
  // Shown at 100 for 2 seconds, the menu is gone as soon as the clock reads 102.
  gHUD.m_time = 102;
  gHUD.m_menu.Draw(102);
  EXPECT_FALSE(gHUD.m_menu.m_fMenuDisplayed) << "its display time is over";
  host.deliverMessage("ShowMenu", ShowMenu(0x1, 0, 0, "shown"));
  host.deliverMessage("ShowMenu", ShowMenu(0, 0, 0, ""));
  EXPECT_FALSE(gHUD.m_menu.m_fMenuDisplayed) << "a menu without items hides it";
}

TEST_F(ChatMenuTest, MenuTextIsCutToItsBufferAtEveryStep) {
  const std::string part(300, 'p');
  // Three ways to pass the limit of 511 characters: joining the parts (600), looking up a title
  // (900) and replacing key names. Each has to stop by itself.
  host.deliverMessage("ShowMenu", ShowMenu(0x1, 0, 1, part));
  host.deliverMessage("ShowMenu", ShowMenu(0x1, 0, 0, part));
  EXPECT_EQ(std::strlen(g_szPrelocalisedMenuString), 511u);
  EXPECT_EQ(std::strlen(g_szMenuString), 511u);

  host.addTitle("LONG", std::string(900, 'l'));
  host.deliverMessage("ShowMenu", ShowMenu(0x1, 0, 0, "#LONG"));
  EXPECT_EQ(std::strlen(g_szMenuString), 511u);

  host.bindings["attack"] = std::string(60, 'k');
  std::string keys;
  for (int i = 0; i < 20; ++i) keys += "+attack ";
  // The raw text is only 160 characters. Each "+attack " grows to 63 with its binding, 1260 in
  // all, so the overflow arises during the replacement. The first key must still come out whole,
  // 62 characters with its brackets.
  host.deliverMessage("ShowMenu", ShowMenu(0x1, 0, 0, keys));
  EXPECT_EQ(std::strlen(g_szMenuString), 511u);
  EXPECT_EQ(std::string(g_szMenuString, 62), "[" + std::string(60, 'k') + "]");
}

TEST_F(ChatMenuTest, MessageOfTheDayInPartsScrollsInsideItsBox) {
  host.setScreen(1024, 768);
  // The HUD keeps its own copy of the screen size, so it has to follow the host's. It is cleared
  // again at the end of the test.
  gHUD.m_screenInfo = host.screen;
  std::string text;
  for (int i = 0; i < 80; ++i) text += "line " + std::to_string(100 + i) + (i < 79 ? "\n" : "");
  // The cuts fall at a third of the characters, 239 of 719, and not at line ends, so the lines are
  // counted correctly only if the parts are joined exactly.
  const size_t third = text.size() / 3;
  host.deliverMessage("MOTD", Motd(0, text.substr(0, third)));
  host.deliverMessage("MOTD", Motd(0, text.substr(third, third)));
  EXPECT_FALSE(gHUD.m_motd.m_shown) << "only the last part shows it";
  host.deliverMessage("MOTD", Motd(1, text.substr(2 * third)));
  ASSERT_TRUE(gHUD.m_motd.m_shown);
  EXPECT_EQ(gHUD.m_motd.m_iLines, 80);

  // The first line drawn: its y and its text.
  auto first_line_drawn = [&] {
    host.draws.clear();
    gHUD.m_motd.Draw(10);
    const auto characters = Characters();
    std::pair<int, std::string> line{-1, ""};
    for (const ClientDraw &c : characters) {
      // The first change of y ends the row, which keeps the text to one line.
      if (line.first >= 0 && c.y != line.first) break;
      line.first = c.y;
      line.second += static_cast<char>(c.character);
    }
    return line;
  };
  const auto first = first_line_drawn();
  EXPECT_TRUE(gHUD.m_overlayFlags & 2);
  // Read before the next call of the lambda, which clears the draw log.
  const auto box = DrawsOf(ClientDraw::Kind::BlendFill);
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].y, 25);
  EXPECT_EQ(box[0].height, 668 + 10) << "the box is the screen less 100, framed by 5";
  EXPECT_EQ(first, (std::pair<int, std::string>{37, "line 100"}));

  // Scrolling up is negative: 20 lines of 12 are -240, and the row at the top is then number 100 +
  // 20.
  gHUD.m_motd.m_scroll = -240;
  EXPECT_EQ(first_line_drawn(), (std::pair<int, std::string>{37, "line 120"})) << "scrolled by 20 lines";
  // Whatever the mouse made of the offset, the box draws from a row inside the text's reach.
  const float reach = static_cast<float>(80 * gHUD.m_screenInfo.char_height + 668);
  for (float scroll : {NAN, 1e30f, -1e30f, INFINITY}) {
    gHUD.m_motd.m_scroll = scroll;
    first_line_drawn();
    // A value that is not a number fails every comparison, so this also checks that NAN was
    // replaced and not merely left alone.
    EXPECT_LE(std::fabs(gHUD.m_motd.m_scroll), reach) << scroll;
  }
  gHUD.m_motd.m_scroll = NAN;
  EXPECT_EQ(first_line_drawn(), (std::pair<int, std::string>{37, "line 100"})) << "not a number: the top";
  gHUD.m_motd.m_scroll = -240;
  host.deliverMessage("MOTD", Motd(1, text));
  EXPECT_EQ(first_line_drawn(), (std::pair<int, std::string>{37, "line 100"})) << "a new message starts at its top";

  host.deliverMessage("MOTD", Motd(1, "new"));
  EXPECT_STREQ(gHUD.m_motd.m_szMOTD, "new") << "a shown message is replaced";
  // Together the parts have 2000 characters; 1535 are kept, and the second part is cut where the
  // room ends.
  host.deliverMessage("MOTD", Motd(0, std::string(1000, 'm')));
  host.deliverMessage("MOTD", Motd(1, std::string(1000, 'm')));
  EXPECT_EQ(std::strlen(gHUD.m_motd.m_szMOTD), 1535u);
  gHUD.m_screenInfo = {};
}

}  // namespace
