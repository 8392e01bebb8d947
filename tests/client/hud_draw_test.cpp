// HUD numbers and texts at exact positions, colour codes, the dark
// rectangle, and the small messages and commands of the display core.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client_fixture.h"

namespace {

using vt::host::ClientDraw;

// Digits drawn, as (digit, x), read from each draw's rectangle (20 pixels per digit).
std::vector<std::pair<int, int>> DigitsDrawn(const std::vector<ClientDraw> &draws) {
  // Left edge 80 gives 80 / 20 = digit 4. Pairs keep the order of drawing, so a comparison with
  // them checks the order of the digits as well as their places.
  std::vector<std::pair<int, int>> digits;
  for (const ClientDraw &draw : draws)
    if (draw.kind == ClientDraw::Kind::Sprite) digits.emplace_back(draw.rect.left / 20, draw.x);
  return digits;
}

// Characters drawn (the all-zero priming call left out), as text.
std::string CharactersDrawn(const std::vector<ClientDraw> &draws, ClientDraw::Kind kind) {
  // The kind is a parameter because the same text can be logged as Character or as TextCharacter,
  // depending on which renderer drew it.
  std::string text;
  for (const ClientDraw &draw : draws)
    if (draw.kind == kind && draw.character != 0) text += static_cast<char>(draw.character);
  return text;
}

class HudDrawTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    host.screen.char_widths['M'] = 12;
    StartUp();
    // The tests compare whole logs, such as the exact list of local commands, so anything logged
    // by StartUp has to go first.
    host.clearLogs();
  }
};

TEST_F(HudDrawTest, NumbersTakeTheirDigitPlaces) {
  // Each place is 20 wide and numbers start at x 100. With DHN_3DIGITS, 7 skips two empty places
  // (40), lands at 140 and ends at 160; with no flag it stands at 100. A zero without DHN_DRAWZERO
  // draws nothing and returns the start, and -5 is drawn as 0.
  struct Case {
    int number, flags, end;
    std::vector<std::pair<int, int>> digits;
  } const cases[] = {
      {7, DHN_3DIGITS, 160, {{7, 140}}},
      {7, DHN_2DIGITS, 140, {{7, 120}}},
      {7, 0, 120, {{7, 100}}},
      {42, DHN_3DIGITS, 160, {{4, 120}, {2, 140}}},
      {305, 0, 160, {{3, 100}, {0, 120}, {5, 140}}},
      {0, 0, 100, {}},
      {0, DHN_DRAWZERO, 120, {{0, 100}}},
      {0, DHN_DRAWZERO | DHN_2DIGITS, 140, {{0, 120}}},
      {0, DHN_DRAWZERO | DHN_3DIGITS, 160, {{0, 140}}},
      {-5, DHN_DRAWZERO, 120, {{0, 100}}},
      {1234, 0, 160, {{9, 100}, {9, 120}, {9, 140}}},  // three places are all there is
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " flags " + std::to_string(c.flags));
    host.draws.clear();
    EXPECT_EQ(gHUD.DrawHudNumber(100, 10, c.flags, c.number, 255, 160, 0), c.end);
    EXPECT_EQ(DigitsDrawn(host.draws), c.digits);
  }
  // Looks at the last 9 of the 1234 row. That row must stay one that draws something, since back()
  // on an empty list is undefined.
  const ClientDraw &last = host.draws.back();
  EXPECT_EQ(*host.spritePath(last.sprite), "sprites/640_hud.spr");
  EXPECT_EQ(std::vector<int>({last.y, last.r, last.g, last.b, last.frame}), std::vector<int>({10, 255, 160, 0, 0}));
}

TEST_F(HudDrawTest, NumberWidths) {
  // The flags are plain numbers here: 1 gives zero a place of its own, while 2 and 4 widen the
  // single digit 5 to two and three places. Without flags, zero and negative numbers take no
  // place.
  struct Case {
    int number, flags, places;
  } const cases[] = {{5, 0, 1},  {50, 0, 2}, {500, 0, 3}, {0, 0, 0},
                     {0, 1, 1},  {5, 4, 3},  {5, 2, 2},   {-3, 0, 0}};
  for (const auto &c : cases) EXPECT_EQ(gHUD.GetNumWidth(c.number, c.flags), c.places) << c.number << " " << c.flags;
}

TEST_F(HudDrawTest, DigitsWithoutTheirSpritesDrawWithNoSprite) {
  host.files.addFile("sprites/hud.txt", DigitSpriteList({640}, /*with_zero=*/false));
  // SetUp has already started the client with the full digit list, so both calls run again after
  // the sprite list is replaced.
  HUD_Init();
  HUD_VidInit();
  host.draws.clear();
  // The end equals the start: the digit is still drawn once, with sprite 0, but moves x on by
  // nothing.
  EXPECT_EQ(gHUD.DrawHudNumber(100, 10, 0, 5, 255, 0, 0), 100);
  ASSERT_EQ(DrawsOf(ClientDraw::Kind::Sprite).size(), 1u);
  EXPECT_EQ(DrawsOf(ClientDraw::Kind::Sprite)[0].sprite, 0);
}

TEST_F(HudDrawTest, CaretDigitsChangeTheColour) {
  struct Case {
    const char *text;
    std::string drawn;
    int end;
  } const cases[] = {
      {"^3Hi", "Hi", 16},   // yellow from the first letter
      {"ab^", "ab^", 24},   // a caret at the end is drawn
      {"ab^5", "ab", 16},   // a colour code at the end stops
      {"a^xb", "a^xb", 32}, // a caret before anything but a digit is a caret
      {"a^9b", "ab", 16},   // 9 modulo 8 is entry 1
      {"ab\ncd", "ab", 16}, // a line feed ends the text
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    host.draws.clear();
    EXPECT_EQ(gHUD.DrawHudString(0, 5, 640, c.text, 10, 20, 30), c.end);
    EXPECT_EQ(CharactersDrawn(host.draws, ClientDraw::Kind::Character), c.drawn);
  }
  // Colour codes take no width, so the four letters stand 8 apart at 0, 8, 16 and 24. The x keeps
  // the caller's colour, and 8 modulo 8 picks entry 0, the grey 127.
  host.draws.clear();
  gHUD.DrawHudString(0, 5, 640, "x^3H^7i^8j", 10, 20, 30);
  std::vector<std::vector<int>> colours;
  for (const ClientDraw &draw : host.draws)
    if (draw.character) colours.push_back({draw.x, draw.r, draw.g, draw.b});
  EXPECT_EQ(colours, (std::vector<std::vector<int>>{
                         {0, 10, 20, 30}, {8, 255, 255, 0}, {16, 240, 180, 24}, {24, 127, 127, 127}}));
}

TEST_F(HudDrawTest, TextStopsWhereAnMWouldPassTheRightLimit) {
  // 'M' is 12 wide, the rest 8: characters start at 0, 8 and 16; 16 + 12 passes 20.
  EXPECT_EQ(gHUD.DrawHudString(0, 0, 20, "iiii", 255, 255, 255), 16);
  // The second letter passes because 8 + 12 is exactly 20: reaching the limit is allowed, only
  // going beyond it stops the text.
  EXPECT_EQ(CharactersDrawn(host.draws, ClientDraw::Kind::Character), "ii");
}

TEST_F(HudDrawTest, ConsoleTextModeDrawsTheWholeTextPlainly) {
  host.console.set("hud_textmode", "2");
  // All five characters count, the caret code included: 4 + 5 * 8 = 44. The right limit of 10 does
  // not cut the text in this mode.
  EXPECT_EQ(gHUD.DrawHudString(4, 5, 10, "^3abc", 255, 0, 0), 4 + 5 * 8);
  const auto strings = DrawsOf(ClientDraw::Kind::ConsoleString);
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].text, "^3abc");
  EXPECT_EQ(std::vector<int>({strings[0].r, strings[0].g, strings[0].b}), std::vector<int>({255, 0, 0}));
  EXPECT_TRUE(DrawsOf(ClientDraw::Kind::Character).empty());
}

TEST_F(HudDrawTest, ReversedTextsEndAtTheirRightEdge) {
  // Three characters of 8 put the start at 200 - 24 = 176. With a left limit of 190 that start
  // would be too far left, so 190 is returned instead and all three letters are still drawn.
  EXPECT_EQ(gHUD.DrawHudStringReverse(200, 5, 0, "abc", 1, 2, 3), 176);
  EXPECT_EQ(gHUD.DrawHudStringReverse(200, 5, 190, "abc", 1, 2, 3), 190);
  EXPECT_EQ(gHUD.DrawHudNumberString(200, 5, 0, -12, 1, 2, 3), 176);
  EXPECT_EQ(CharactersDrawn(host.draws, ClientDraw::Kind::Character), "abcabc-12");
  // Measuring stops at a line feed just as drawing does, so only "ab" counts.
  EXPECT_EQ(gHUD.DrawHudStringLen("ab\ncd"), 16);
}

TEST_F(HudDrawTest, TextRendererDrawsWhereTheEngineHasOne) {
  alignas(8) unsigned char table[96] = {};
  const int version = MOBILITY_API_VERSION;
  // The version fills the first bytes of a table that is otherwise zero; alignas(8) lets the
  // buffer be read as a struct of pointers.
  std::memcpy(table, &version, sizeof(version));
  ASSERT_EQ(HUD_MobilityInterface(reinterpret_cast<mobile_engfuncs_t *>(table)), 0);
  EXPECT_EQ(DrawUtfString(0, 0, 640, "^2ok", 1, 1, 1), 16);
  EXPECT_EQ(CharactersDrawn(host.draws, ClientDraw::Kind::TextCharacter), "ok");
  // The caller passed 1 for green, so 255 shows that the ^2 code was applied on this path too.
  EXPECT_EQ(host.draws.back().g, 255);
}

TEST_F(HudDrawTest, DarkRectangleIsABlendedFillInAnOrangeFrame) {
  gHUD.DrawDarkRectangle(10, 20, 100, 50);
  // The first number is 1 for the blended fill and 0 for a plain one. The right column is 10 + 100
  // - 1 = 109 and the bottom row 20 + 50 - 1 = 69. Each side is one pixel short, starting or
  // ending beside a corner, so the four sides cover every corner exactly once.
  std::vector<std::vector<int>> fills;
  for (const ClientDraw &d : host.draws)
    fills.push_back({d.kind == ClientDraw::Kind::BlendFill, d.x, d.y, d.width, d.height, d.r, d.g, d.b, d.a});
  EXPECT_EQ(fills, (std::vector<std::vector<int>>{{1, 10, 20, 100, 50, 0, 0, 0, 153},
                                                  {0, 11, 20, 99, 1, 255, 140, 0, 255},
                                                  {0, 10, 20, 1, 49, 255, 140, 0, 255},
                                                  {0, 109, 21, 1, 49, 255, 140, 0, 255},
                                                  {0, 10, 69, 99, 1, 255, 140, 0, 255}}));
}

TEST_F(HudDrawTest, ScaledColoursTruncate) {
  int r = 255, g = 100, b = 1;
  // Each channel becomes value * 128 / 255: 100 gives 50.2 and 1 gives 0.5, cut to 50 and 0.
  ScaleColors(r, g, b, 128);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({128, 50, 0}));
}

std::vector<uint8_t> StringPayload(const std::string &text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

TEST_F(HudDrawTest, MusicTracksBecomeOneSafeCommand) {
  host.deliverMessage("PlayMP3", StringPayload("media/track.mp3"));
  host.deliverMessage("PlayMP3", StringPayload("x;quit"));
  host.deliverMessage("PlayMP3", StringPayload("x\"y"));
  host.deliverMessage("PlayMP3", StringPayload(std::string(80, 't')));
  // Four messages give two commands: a semicolon or a quote would change how the console splits
  // the line, so those names send nothing.
  ASSERT_EQ(host.localCommands.size(), 2u);
  EXPECT_EQ(host.localCommands[0], "mp3 loop media/track.mp3\n");
  EXPECT_EQ(host.localCommands[1], "mp3 loop " + std::string(63 - 9, 't')) << "cut to the 64-byte buffer";

  // Stopping has two routes, a local command and the engine's music call, logged as an empty name
  // with 0. Running the command without and then with gl_overbright defined must leave exactly one
  // music call in the log.
  host.command("stopaudio");
  host.console.defineEngineVariable("gl_overbright", "0");
  host.command("stopaudio");
  EXPECT_EQ(host.localCommands.back(), "mp3 stop\n");
  EXPECT_EQ(host.music, (std::vector<std::pair<std::string, int>>{{"", 0}}));

  alignas(8) unsigned char table[96] = {};
  const int version = MOBILITY_API_VERSION;
  std::memcpy(table, &version, sizeof(version));
  ASSERT_EQ(HUD_MobilityInterface(reinterpret_cast<mobile_engfuncs_t *>(table)), 0);
  // With the interface accepted the name goes to the music call and not into a console line, so
  // the semicolon has no meaning there.
  host.deliverMessage("PlayMP3", StringPayload("x;y"));
  EXPECT_EQ(host.music.back(), (std::pair<std::string, int>{"x;y", 1})) << "the engine's own player takes any name";
}

TEST_F(HudDrawTest, SmallMessagesSetTheirValues) {
  // The four bytes form one number, lowest byte first, so 0x33 ends up as the last byte of
  // 0x112233.
  host.deliverMessage("HUDColor", {0x33, 0x22, 0x11, 0x00});
  EXPECT_EQ(gHUD.m_hudColor, 0x112233);
  host.deliverMessage("GameMode", {1});
  EXPECT_EQ(gHUD.m_teamplay, 1);
  // The whole list is compared, so the mode must be sent before the update and nothing else may be
  // sent by either message.
  EXPECT_EQ(host.localCommands,
            (std::vector<std::string>{"richpresence_gamemode Teamplay\n", "richpresence_update\n"}));
  EXPECT_EQ(host.deliverMessage("ValClass", {1, 2}), 0);
  EXPECT_EQ(host.deliverMessage("BumpLight", {}), 1);
}

}  // namespace
