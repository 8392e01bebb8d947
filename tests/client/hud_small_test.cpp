// The flashlight, the train lever, the radiation counter, the status bar and
// the status icons as their messages reach them.
#include "client_fixture.h"

namespace {

// Sends each small HUD element the bytes of its message, runs a frame where one is needed, and
// compares the recorded draws, sounds and engine calls, or the element's own fields, with the
// expected values. The payload builders lay the bytes out in the order the messages carry them.
// SmallHudTest supplies a sprite list whose rectangles tell the elements apart, and StatusBarTest
// adds a named player with a team. The elements live in the global gHUD, so what one test leaves
// there would reach the next without the clean-up in TearDown.
std::vector<uint8_t> IconPayload(int state, const std::string &name, int r = 0, int g = 0, int b = 0) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(state)};
  payload.insert(payload.end(), name.begin(), name.end());
  payload.push_back(0);
  // The colour follows only when the state is not zero. Switching "ITEM_B" off therefore takes 8
  // bytes: the state, six letters and the terminator.
  if (state) payload.insert(payload.end(), {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  return payload;
}

class SmallHudTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    std::string sprites = DigitSpriteList({640});
    // The numbers after the resolution are left, right, top and bottom. The flashlight's sprites
    // have top 0 and the icons top 40, which is what SpritesAt selects by.
    sprites += "flash_empty fl 640 0 32 0 32\nflash_full fl 640 32 64 0 32\nflash_beam fl 640 64 80 0 32\n";
    sprites += "dmg_concuss ic 640 0 20 40 60\nitem_a ic 640 20 40 40 60\nitem_b ic 640 40 60 40 60\n";
    sprites += "item_c ic 640 60 80 40 60\nhandgrenade ic 640 80 100 40 60\n";
    host.files.addFile("sprites/hud.txt", sprites);
    StartUp();
  }
  void TearDown() override {
    // This runs before the base class's TearDown, while the rest of the set-up still stands. The
    // train and the counter are silenced by zeroing the one field that each is driven by.
    gHUD.m_statusIcons.Reset();
    gHUD.m_flashlight.Reset();
    gHUD.m_train.m_iPos = 0;
    gHUD.m_geiger.m_iGeigerRange = 0;
    gHUD.m_statusBar.Reset();
    g_PlayerExtraInfo[3] = {};
    ClientTest::TearDown();
  }
  // Keeps the drawing order, so an index into the result is the place in the stack. Sprites drawn
  // without a rectangle, such as the train lever, are left out.
  std::vector<vt::host::ClientDraw> SpritesAt(int top) const {
    std::vector<vt::host::ClientDraw> found;
    for (const auto &draw : host.draws)
      if (draw.kind == vt::host::ClientDraw::Kind::Sprite && draw.hasRect && draw.rect.top == top)
        found.push_back(draw);
    return found;
  }
};

TEST_F(SmallHudTest, StatusIconsStackAndTheFifthReplacesTheFirst) {
  host.deliverMessage("Concuss", {5});
  for (const char *name : {"item_a", "item_b", "item_c"}) host.deliverMessage("StatusIcon", IconPayload(1, name, 1, 2, 3));
  FrameWithSuit(2);
  const auto icons = SpritesAt(40);
  ASSERT_EQ(icons.size(), 4u) << "the concussion's icon and three more";
  EXPECT_EQ(icons[0].rect.left, 0) << "dmg_concuss first, lowest";
  // The icons are 20 high and 25 apart, counted up from the middle of the 480-high screen: 215 for
  // the first and 190 for the second.
  EXPECT_EQ(icons[0].y, 240 - 25);
  EXPECT_EQ(icons[1].y, 240 - 50);

  // Cleared so that the single sound counted below can only come from the next message.
  host.sounds.clear();
  host.deliverMessage("StatusIcon", IconPayload(1, "handgrenade", 9, 9, 9));
  // All four slots are taken, so the new icon overwrites slot 0, which held dmg_concuss. The slot
  // changes with the message itself, before another frame is drawn.
  EXPECT_STREQ(gHUD.m_statusIcons.m_IconList[0].szSpriteName, "handgrenade");
  ASSERT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(host.sounds[0].sample, "weapons/timer.wav");

  host.deliverMessage("StatusIcon", IconPayload(0, "ITEM_B"));
  // item_b stays in slot 2 and only its sprite is zeroed. Had the later icons moved down, item_c's
  // sprite would be here.
  EXPECT_EQ(gHUD.m_statusIcons.m_IconList[2].spr, 0) << "disabled by name, any letter case";
}

TEST_F(SmallHudTest, TrainLeverShowsItsFrame) {
  host.deliverMessage("Train", {3});
  FrameWithSuit(2);
  std::vector<int> frames;  // the lever is drawn without a rectangle
  for (const auto &draw : host.draws)
    if (draw.kind == vt::host::ClientDraw::Kind::Sprite && !draw.hasRect) frames.push_back(draw.frame);
  // Comparing whole vectors also proves that exactly one sprite without a rectangle was drawn.
  EXPECT_EQ(frames, std::vector<int>{2}) << "frame position - 1";
  host.deliverMessage("Train", {0});
  EXPECT_EQ(gHUD.m_train.m_flags & HUD_ACTIVE, 0);
}

TEST_F(SmallHudTest, FlashlightBatteryColourAndFill) {
  host.deliverMessage("Flashlight", {1, 19});
  FrameWithSuit(2);
  const auto low = SpritesAt(0);
  ASSERT_GE(low.size(), 1u);
  // With the light on and a charge of 19, red 255 and green 16 are scaled by 225/255, which gives
  // 225 and, cut to a whole number, 14.
  EXPECT_EQ(low[0].r, 255 * 225 / 255);
  EXPECT_EQ(low[0].g, static_cast<int>(16 * 225 / 255.0f));
  host.deliverMessage("FlashBat", {0});
  FrameWithSuit(3);
  int full = 0;
  // flash_full is recognised by its right edge at 64; the empty sprite ends at 32 and the beam at
  // 80.
  for (const auto &draw : SpritesAt(0)) full += draw.rect.right == 64;
  EXPECT_EQ(full, 0) << "an empty battery shows only the empty sprite";
}

TEST_F(SmallHudTest, GeigerIsSilentOutOfRange) {
  // The byte is a quarter of the range, as 12 for 48 below shows, so 250 means 1000. Zero and a
  // far source must both stay silent.
  for (uint8_t range : {0, 250}) {
    host.deliverMessage("Geiger", {range});
    host.calls.clear();
    for (int frame = 0; frame < 50; ++frame) FrameWithSuit(2 + frame * 0.1f);
    EXPECT_TRUE(host.callsOf(22).empty()) << static_cast<int>(range);
  }
  host.deliverMessage("Geiger", {12});  // range 48: a click nearly every frame
  // Cleared after the message, so that only calls made by the fifty frames are counted.
  host.calls.clear();
  for (int frame = 0; frame < 50; ++frame) FrameWithSuit(10 + frame * 0.1f);
  // A lower bound leaves room for frames without a click.
  EXPECT_GT(host.callsOf(22).size(), 30u);
}

// --- status bar -----------------------------------------------------------------------------

std::vector<uint8_t> StatusTextPayload(int line, const std::string &text) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(line)};
  payload.insert(payload.end(), text.begin(), text.end());
  payload.push_back(0);
  return payload;
}

// The value travels as 16 bits, low byte first: 30000 is 0x7530 and goes out as 0x30, 0x75.
std::vector<uint8_t> StatusValuePayload(int index, int value) {
  return {static_cast<uint8_t>(index), static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
}

class StatusBarTest : public SmallHudTest {
 protected:
  void SetUp() override {
    SmallHudTest::SetUp();
    host.players[3].name = "cat";
    g_PlayerExtraInfo[3].teamnumber = 2;
  }
  // The console strings drawn in the last frame, with where and in which colour.
  std::vector<vt::host::ClientDraw> Lines() const { return DrawsOf(vt::host::ClientDraw::Kind::ConsoleString); }
  std::string Shown(int line) const { return gHUD.m_statusBar.m_szStatusBar[line]; }
};

// Sections show when the value they start with is set; placeholders take a
// value or the name of the player a value numbers, coloured by his team.
TEST_F(StatusBarTest, TemplateSectionsAndPlaceholders) {
  // The leading digit names the value that opens a section and is not shown, but the space after
  // it is. Value 2 is still unset, so the Health section stays hidden until it arrives.
  host.deliverMessage("StatusText", StatusTextPayload(0, "1 %p1\n2 Health: %i2%%"));
  host.deliverMessage("StatusValue", StatusValuePayload(1, 3));
  FrameWithSuit(2);
  EXPECT_EQ(Shown(0), " cat");
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines()[0].y, 440);
  EXPECT_EQ(Lines()[0].x, 4);
  // Player 3 is on team 2, whose colour is red here.
  EXPECT_EQ(gHUD.m_statusBar.m_pflNameColors[0], g_ColorRed);

  host.deliverMessage("StatusValue", StatusValuePayload(2, 85));
  FrameWithSuit(3);
  EXPECT_EQ(Shown(0), " cat Health: 85%");

  // Values 1 and 2 are still 3 and 85 from above. A section without a leading digit always shows,
  // while "9never" names no value and "3unset" one that was not sent.
  const struct {
    const char *text;
    const char *shown;
  } cases[] = {
      {"0zero\nplain\n9never\n3unset", "zeroplain"},  // value 0 is always set
      {"a%i9b%q1c", "abc"},                              // index past the values, unknown letter
      {"%p2 here", "****** here"},                       // value 2 (85) names no player
      {"half 50%", "half 50%"},                        // a lone percent sign stays
      {"%i1%i1%i1", "333"},
  };
  for (const auto &c : cases) {
    host.deliverMessage("StatusText", StatusTextPayload(0, c.text));
    FrameWithSuit(4);
    EXPECT_EQ(Shown(0), c.shown) << c.text;
  }

  // A long template fills the line to 127 characters and no more.
  host.deliverMessage("StatusValue", StatusValuePayload(1, 30000));
  // Each three-character placeholder grows to the five digits of 30000, so the template is short
  // enough to send while its expansion runs past the limit.
  host.deliverMessage("StatusText", StatusTextPayload(0, std::string(40, 'x') + "%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1%i1"));
  FrameWithSuit(5);
  EXPECT_EQ(Shown(0).size(), 127u);
}

TEST_F(StatusBarTest, MessagesOutsideTheLinesAndValuesAreIgnored) {
  host.deliverMessage("StatusText", StatusTextPayload(0, "1 one %i7"));
  host.deliverMessage("StatusValue", StatusValuePayload(1, 1));
  // Index 8 is one past the last value. If it were clamped to 7, the %i7 above would show 5
  // instead of 0.
  host.deliverMessage("StatusValue", StatusValuePayload(8, 5));
  // Value 0 must stay 1, since sections starting with 0 rely on it being set.
  host.deliverMessage("StatusValue", StatusValuePayload(0, 0));
  host.deliverMessage("StatusText", StatusTextPayload(2, "never"));
  FrameWithSuit(2);
  EXPECT_EQ(Shown(0), " one 0");
  EXPECT_EQ(gHUD.m_statusBar.m_iStatusValues[0], 1);
  EXPECT_STREQ(gHUD.m_statusBar.m_szStatusText[1], "");
}

// "hud_centerid" puts the second line under the crosshair.
TEST_F(StatusBarTest, CentredSecondLine) {
  host.deliverMessage("StatusText", StatusTextPayload(1, "centre"));
  host.command("hud_centerid 1");
  FrameWithSuit(2);
  const auto lines = Lines();
  // Both lines are drawn although only the second has text, so index 1 is the second line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "centre");
  int width = 0, height = 0;
  // Measured with the function the engine table offers, so the expected position does not depend
  // on a fixed font size.
  host.table().draw_console_string_len("centre", &width, &height);
  EXPECT_EQ(lines[1].x, (640 - width) / 2);
  EXPECT_EQ(lines[1].y, 240 + height);
  host.command("hud_centerid 0");
  FrameWithSuit(3);
  EXPECT_EQ(Lines()[1].y, 440 - height) << "otherwise above the first line";
}

}  // namespace
