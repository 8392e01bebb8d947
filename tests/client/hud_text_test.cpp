// Titles and routed text messages: scan-out timing, the sixteen message slots,
// and "TextMsg" sent to the notify area, the console, the chat lines and the
// centre of the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client_fixture.h"

namespace {

using vt::host::ClientDraw;

// Sends titles and text messages to the client and checks where they end up: drawn letter by
// letter, printed to the console or centre, or placed in the chat buffer. Strings packs texts as
// zero-terminated runs, with a leading byte only when first_byte is not negative, and Title builds
// the record that the simulated engine returns for a name. HudTextTest draws one frame at time 10
// before each test, so messages sent straight afterwards count their age from 10. Message slots
// and chat lines belong to globals and are emptied on the way out.
std::vector<uint8_t> Strings(std::initializer_list<std::string> texts, int first_byte = -1) {
  std::vector<uint8_t> payload;
  if (first_byte >= 0) payload.push_back(static_cast<uint8_t>(first_byte));
  for (const std::string &text : texts) {
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
  }
  return payload;
}

// Fields not set here are zero, so a title has no fade unless a test adds one, as the GAMETITLE
// case does with fadein.
client_textmessage_t Title(int effect, float x, float y, float hold) {
  client_textmessage_t record{};
  record.effect = effect;
  record.r1 = record.g1 = record.b1 = record.a1 = 200;
  record.x = x;
  record.y = y;
  record.holdtime = hold;
  return record;
}

class HudTextTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The two halves of the logo are 100 and 60 wide and 40 high, which makes the whole 160 by 40.
    host.files.addFile("sprites/hud.txt", DigitSpriteList({640}) + "title_vel title 640 0 100 0 40\n"
                                                                    "title_tane title 640 100 160 0 40\n");
    StartUp();
    // Sets the client's clock to 10; clearing the logs afterwards drops what start-up itself
    // recorded.
    Redraw(10);
    host.clearLogs();
  }
  void TearDown() override {
    // The slots hold pointers, so they are emptied before the base class takes down the rest of
    // the set-up.
    gHUD.m_message.Reset();
    gHUD.m_sayText.InitHUDData();
    ClientTest::TearDown();
  }
  void Redraw(float time) {
    // Cleared before each frame, so that Characters() returns only the letters of the last one.
    host.draws.clear();
    HUD_Redraw(time, 0);
  }
  int Shown() const {
    int count = 0;
    for (const client_textmessage_t *message : gHUD.m_message.m_pMessages) count += message != nullptr;
    return count;
  }
  std::vector<ClientDraw> Characters() const { return DrawsOf(ClientDraw::Kind::Character); }
};

TEST_F(HudTextTest, AdHocTextScansOutALetterEachHundredthAndEndsOnTime) {
  ASSERT_EQ(host.deliverMessage("HudText", Strings({"Hi"})), 1);
  struct Case {
    float age;
    int lit;       // letters already scanned out
    bool shown;
  };
  // The ages fall between the hundredths, at 0.005, 0.015 and 0.025, so that rounding cannot move
  // a letter across its moment.
  const Case cases[] = {{0.005f, 0, true}, {0.015f, 1, true}, {0.025f, 2, true},
                        {5.0f, 2, true},     {6.515f, 0, true},  // faded out, not yet over
                        {6.53f, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.age);
    Redraw(10 + c.age);
    const auto characters = Characters();
    if (!c.shown) {
      EXPECT_TRUE(characters.empty());
      EXPECT_EQ(Shown(), 0);
      // The element stops being active once its last message is over.
      EXPECT_FALSE(gHUD.m_message.m_flags & HUD_ACTIVE);
      continue;
    }
    // Both letters are drawn from the start, the waiting ones in black, so progress has to be read
    // from their colours and not from their number.
    ASSERT_EQ(characters.size(), 2u);
    // Two letters of 8 pixels are 16 wide, which puts the first at 312.
    EXPECT_EQ(characters[0].x, (640 - 16) / 2);
    EXPECT_EQ(characters[0].y, 336) << "0.7 of the screen";
    int lit = 0;
    for (const ClientDraw &character : characters) lit += character.r + character.g + character.b > 0;
    EXPECT_EQ(lit, c.lit);
  }
}

TEST_F(HudTextTest, SixteenSlotsSameTextOnceSamePositionReplaced) {
  // Seventeen titles for sixteen slots, each at its own x from 0 to 0.8, so that none replaces
  // another for sharing its place.
  for (int i = 0; i <= 16; ++i)
    host.addTitle("T" + std::to_string(i), "title " + std::to_string(i), Title(0, 0.05f * i, 0.1f, 10));
  for (int i = 0; i <= 16; ++i) host.deliverMessage("HudText", Strings({"#T" + std::to_string(i)}));
  EXPECT_EQ(Shown(), 16);
  for (const client_textmessage_t *message : gHUD.m_message.m_pMessages)
    EXPECT_STRNE(message->pName, "T16") << "the seventeenth is dropped";

  gHUD.m_message.Reset();
  host.addTitle("A", "same place", Title(0, 0.5f, 0.5f, 10));
  host.addTitle("B", "other text", Title(0, 0.5f, 0.5f, 10));
  // Sent without the "#" used above; the title is found either way, as the text drawn at the end
  // confirms.
  host.deliverMessage("HudText", Strings({"A"}));
  host.deliverMessage("HudText", Strings({"A"}));
  EXPECT_EQ(Shown(), 1) << "the same text is shown once";
  host.deliverMessage("HudText", Strings({"B"}));
  ASSERT_EQ(Shown(), 1) << "a message at the same place replaces the older one";
  Redraw(10.5f);
  std::string drawn;
  for (const ClientDraw &character : Characters()) drawn += static_cast<char>(character.character);
  EXPECT_EQ(drawn, "other text");
}

TEST_F(HudTextTest, GameTitleShowsTheLogoOnlyWhenTheTableHasIt) {
  host.deliverMessage("GameTitle", {0});
  Redraw(10.5f);
  EXPECT_TRUE(DrawsOf(ClientDraw::Kind::Sprite).empty());

  // A position of -1 centres the logo: x is (640 - 160) / 2 = 240 and y is (480 - 40) / 2 = 220.
  client_textmessage_t title = Title(0, -1, -1, 2);
  title.fadein = 1;
  host.addTitle("GAMETITLE", "", title);
  host.deliverMessage("GameTitle", {0});
  // The message arrived at clock 10.5, so its age is 0.5 of a one-second fade and 200 becomes 100.
  // It ends at 10.5 + 1 + 2 = 13.5, just before the last frame below.
  Redraw(11.0f);
  const auto halves = DrawsOf(ClientDraw::Kind::Sprite);
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_EQ(halves[0].x, (640 - 160) / 2);
  EXPECT_EQ(halves[1].x, halves[0].x + 100);
  EXPECT_EQ(halves[0].y, (480 - 40) / 2);
  EXPECT_EQ(halves[0].r, 100) << "half way through its fade-in";
  Redraw(13.6f);
  EXPECT_TRUE(DrawsOf(ClientDraw::Kind::Sprite).empty()) << "over after fade-in and hold";
}

TEST_F(HudTextTest, TextMsgRoutesExpandsAndStaysBounded) {
  // A negative effect is a destination in disguise: -3 sends the text to the chat even though the
  // message asks for the console.
  host.addTitle("TOCHAT", "said: %s", Title(-3, 0, 0, 0));
  host.addTitle("NAME", "Bob\n", Title(0, 0, 0, 0));
  const std::string long_text(200, 'x');
  struct Case {
    int destination;
    std::vector<std::string> texts;  // message, then parameters
    std::string notify, console, chat, centre;
  };
  // At most four parameters are filled in; a fifth %s becomes empty and %d stays as written. The
  // newline of "Bob\n" is dropped when it serves as a parameter, and destination 7 shows nothing.
  // Output stops at 127 characters, and for the notify area the leading \x01 is one of them, which
  // leaves 126 for the text.
  const Case cases[] = {
      {1, {"hello %s\n", "world"}, "\x01hello world\n", "", "", ""},
      {2, {"hello %s\n", "world"}, "", "hello world\n", "", ""},
      {3, {"hello %s", "world"}, "", "", "hello world", ""},
      {4, {"hello %s", "world"}, "", "", "", "hello world"},
      {7, {"hello %s", "world"}, "", "", "", ""},
      {2, {"#TOCHAT", "#NAME"}, "", "", "said: Bob", ""},  // the entry's effect -3 picks the chat
      {2, {"%s%s%s%s%s|%d", "a", "b", "c", "d"}, "", "abcd|%d", "", ""},
      {2, {"line\rbreak"}, "", "line\nbreak", "", ""},
      {2, {"#MISSING"}, "", "", "", ""},
      {2, {"%s%s", long_text, long_text}, "", long_text.substr(0, 127), "", ""},
      {1, {long_text}, "\x01" + long_text.substr(0, 126), "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.destination << " " << c.texts[0]);
    host.clearLogs();
    // The chat buffer is not part of the host's logs and has to be emptied separately, or the
    // previous case's line would still be there.
    gHUD.m_sayText.InitHUDData();
    std::vector<uint8_t> payload{static_cast<uint8_t>(c.destination)};
    for (const std::string &text : c.texts) {
      payload.insert(payload.end(), text.begin(), text.end());
      payload.push_back(0);
    }
    EXPECT_EQ(host.deliverMessage("TextMsg", payload), 1);
    std::string notify, console;
    // Both kinds reach the same print log; a first byte of 1 marks the notify area.
    for (const std::string &printed : host.printed) (printed[0] == 1 ? notify : console) += printed;
    EXPECT_EQ(notify, c.notify);
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(std::string(g_szLineBuffer[0]), c.chat);
    EXPECT_EQ(host.centrePrinted.empty() ? "" : host.centrePrinted[0], c.centre);
  }
}

TEST_F(HudTextTest, LocalisingReplacesTitleNamesWithinTheBuffer) {
  host.addTitle("GREET", "hello");
  char out[16];
  struct Case {
    const char *in;
    int size;
    const char *out;
  };
  // The size includes the terminator: 16 leaves 15 characters, so the third "hello" is cut to
  // "hel". An unknown name such as "#NOPE" stays in the text here, whereas a whole TextMsg of
  // "#MISSING" prints nothing.
  const Case cases[] = {
      {"#GREET world", 16, "hello world"},
      {"#GREET#GREET!", 16, "hellohello!"},
      {"#NOPE #GREET", 16, "#NOPE hello"},
      {"#GREET #GREET #GREET", 16, "hello hello hel"},
      {"abc", 2, "a"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(CHudTextMessage::LocaliseTextString(c.in, out, c.size), c.out) << c.in;
  }
  char with_newline[] = "two\r\n";
  // Only the final line feed is removed. The carriage return before it stays and is turned into a
  // newline by the next call.
  StripEndNewlineFromString(with_newline);
  EXPECT_STREQ(with_newline, "two\r");
  ConvertCRtoNL(with_newline);
  EXPECT_STREQ(with_newline, "two\n");
}

}  // namespace
