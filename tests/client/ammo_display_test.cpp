// The ammunition numbers, the secondary counters and the pick-up history,
// driven by the server's weapon and pick-up messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client_fixture.h"

namespace {

using vt::host::ClientDraw;

// The name goes out with its terminating zero, then eight fields of one byte each, the last one a
// fixed 0. Each number is cut to a byte, so 250 passes unchanged while -1 would arrive as 255.
std::vector<uint8_t> WeaponListPayload(const char *name, int ammo1, int max1, int ammo2, int max2, int slot,
                                       int position, int id) {
  std::vector<uint8_t> payload(name, name + std::string(name).size() + 1);
  for (int field : {ammo1, max1, ammo2, max2, slot, position, id, 0}) payload.push_back(static_cast<uint8_t>(field));
  return payload;
}

class AmmoDisplayTest : public ClientTest {
 protected:
  // The sprite lists are in place before StartUp and before the WeaponList message. The weapon
  // gets id 4, primary ammo type 2 (at most 250) and secondary type 3 (at most 10); the tests
  // below send those same numbers. The clock stands at 10, the base of the history's expiry times.
  void SetUp() override {
    ClientTest::SetUp();
    host.files.addFile("sprites/hud.txt", DigitSpriteList({320, 640}) + "item_battery hud2 640 0 30 0 30\n");
    host.files.addFile("sprites/weapon_9mmAR.txt",
                       "2\n"
                       "ammo hud2 640 0 24 0 24\n"
                       "ammo2 hud2 640 24 44 0 20\n"
                       "weapon_s hud3 640 0 100 0 30\n");
    StartUp();
    ASSERT_EQ(host.deliverMessage("WeaponList", WeaponListPayload("weapon_9mmAR", 2, 250, 3, 10, 2, 0, 4)), 1);
    // Bit 4 matches the weapon id in the list message. The mask is built unsigned because the top
    // bit does not fit a positive int.
    gHUD.m_weaponBits = static_cast<int>(0x80000000u | (1u << 4));
    gHUD.m_ammo.Think();
    gHUD.m_time = 10;
    gHUD.m_timeDelta = 0;
  }
  // gHUD is global and outlives the test, so its fields are put back by hand. The console
  // variables go back while the host is still set up.
  void TearDown() override {
    gHUD.m_weaponBits = 0;
    gHUD.m_time = 0;
    host.console.set("hud_drawhistory_time", "5");
    host.console.set("hud_textmode", "0");
    ClientTest::TearDown();
  }
  std::vector<int> SpriteXs() const {
    std::vector<int> xs;
    for (const ClientDraw &draw : DrawsOf(ClientDraw::Kind::Sprite)) xs.push_back(draw.x);
    return xs;
  }
};

TEST_F(AmmoDisplayTest, ClipDividerReserveAndIconOnA640Screen) {
  struct Case {
    int clip, reserve, secondary;
    std::vector<int> sprite_xs;  // digits then icon, primary row first
    int divider_x;               // -1 when there is none
  };
  // Digits are 20 wide and a number keeps room for three, so 68 leaves one place blank. Without a
  // clip the row starts at 640 - 80 - 24 = 536 and the first digit stands at 556. The secondary
  // icon is 20 wide, not 24, so that row starts at 540 and its single digit stands at 580.
  const Case cases[] = {
      {17, 68, 0, {476, 496, 558, 578, 598}, 526},
      {-1, 68, 0, {556, 576, 596}, -1},  // no clip: only the reserve at W - 4D - I
      {-1, 68, 3, {556, 576, 596, 580, 600}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "clip " << c.clip << " secondary " << c.secondary);
    host.deliverMessage("AmmoX", {2, static_cast<uint8_t>(c.reserve)});
    host.deliverMessage("AmmoX", {3, static_cast<uint8_t>(c.secondary)});
    // A clip of -1 travels as the byte 255.
    host.deliverMessage("CurWeapon", {1, 4, static_cast<uint8_t>(c.clip)});
    host.draws.clear();
    EXPECT_EQ(gHUD.m_ammo.Draw(10), 1);
    EXPECT_EQ(SpriteXs(), c.sprite_xs);
    const auto fills = DrawsOf(ClientDraw::Kind::Fill);
    if (c.divider_x < 0) {
      EXPECT_TRUE(fills.empty());
    } else {
      ASSERT_EQ(fills.size(), 1u);
      EXPECT_EQ(fills[0].x, c.divider_x);
      EXPECT_EQ(fills[0].width, 2);
    }
  }
}

TEST_F(AmmoDisplayTest, HistoryRowsWrapBeforeClimbingTooHigh) {
  gHR.iHistoryGap = 24;
  // The eleven picks fill rows 0 to 10. The twelfth goes back to row 0, which leaves the counter
  // at 1.
  for (int pick = 1; pick <= 11; ++pick) host.deliverMessage("WeapPickup", {4});
  EXPECT_EQ(gHR.iCurrentHistorySlot, 11);
  host.deliverMessage("WeapPickup", {4});
  EXPECT_EQ(gHR.iCurrentHistorySlot, 1) << "row 11 would reach above H - 100";

  host.deliverMessage("ItemPickup", {'n', 'o', 'n', 'e', 0});
  EXPECT_EQ(gHR.iCurrentHistorySlot, 2) << "an unknown item still takes its row";
  // Row 1 still holds the weapon from the first round: the unknown item moved the counter on
  // without writing an entry.
  EXPECT_EQ(gHR.rgHistory[1].type, HISTSLOT_WEAP);
  host.deliverMessage("AmmoPickup", {2, 0});
  EXPECT_EQ(gHR.iCurrentHistorySlot, 2) << "no row for nothing picked up";
  host.deliverMessage("AmmoPickup", {32, 5});
  host.deliverMessage("WeapPickup", {32});
  EXPECT_EQ(gHR.iCurrentHistorySlot, 2) << "types and ids outside the tables are ignored";
}

TEST_F(AmmoDisplayTest, HistoryTimeIsWholeSecondsAndTextModeHidesFadingCounts) {
  host.console.set("hud_drawhistory_time", "2.9");
  host.deliverMessage("AmmoPickup", {2, 30});
  // The 2.9 seconds are cut to 2, so the entry picked up at 10 expires at 12.
  EXPECT_FLOAT_EQ(gHR.rgHistory[0].DisplayTime, 12);

  gHR.Reset();
  host.console.set("hud_drawhistory_time", "5");
  host.deliverMessage("AmmoPickup", {2, 30});
  host.console.set("hud_textmode", "2");
  struct Case {
    float time;
    size_t counts;  // the count, as console text in this mode, while shown
  };
  // The entry now lasts until 15. At 12.6 it has 2.4 seconds left and is fading: the icon is still
  // drawn, the count is not.
  for (const Case &c : {Case{10, 1}, Case{12.6f, 0}}) {
    SCOPED_TRACE(c.time);
    host.draws.clear();
    gHR.DrawAmmoHistory(c.time);
    EXPECT_EQ(DrawsOf(ClientDraw::Kind::Sprite).size(), 1u) << "the icon";
    EXPECT_EQ(DrawsOf(ClientDraw::Kind::ConsoleString).size(), c.counts);
  }
  gHR.DrawAmmoHistory(15);
  EXPECT_EQ(gHR.rgHistory[0].type, HISTSLOT_EMPTY);
  EXPECT_EQ(gHR.iCurrentHistorySlot, 0) << "an empty list starts again at the bottom";
}

TEST_F(AmmoDisplayTest, SecondaryCountersRightToLeftWithDividers) {
  // Counter 3 is drawn first and stands rightmost, so its 10 comes before the 3 of counter 1 in
  // the draw log.
  EXPECT_EQ(host.deliverMessage("SecAmmoVal", {1, 3}), 1);
  EXPECT_EQ(host.deliverMessage("SecAmmoVal", {3, 10}), 1);
  EXPECT_EQ(host.deliverMessage("SecAmmoVal", {7, 99}), 1);  // no such counter
  EXPECT_TRUE(gHUD.m_ammoSecondary.m_flags & HUD_ACTIVE);
  host.draws.clear();
  gHUD.m_ammoSecondary.Draw(10);
  // x starts at W - 2D = 600; "10" at 600 - 10 - 40, its divider 10 left of
  // it; "3" at 540 - 10 - 20, its divider 10 left of that.
  EXPECT_EQ(SpriteXs(), (std::vector<int>{550, 570, 510}));
  std::vector<int> dividers;
  for (const ClientDraw &fill : DrawsOf(ClientDraw::Kind::Fill)) dividers.push_back(fill.x);
  EXPECT_EQ(dividers, (std::vector<int>{540, 500}));

  host.deliverMessage("SecAmmoIcon", {'n', 'o', 'n', 'e', 0});
  host.draws.clear();
  gHUD.m_ammoSecondary.Draw(10);
  const auto sprites = DrawsOf(ClientDraw::Kind::Sprite);
  ASSERT_FALSE(sprites.empty());
  EXPECT_EQ(sprites[0].sprite, 0) << "an unknown icon draws with no sprite";
  // The icon starts one digit width from the right edge: 640 - 20.
  EXPECT_EQ(sprites[0].x, 620);

  // Both counters have to be back at zero here before the element is checked to be inactive.
  host.deliverMessage("SecAmmoVal", {1, 0});
  host.deliverMessage("SecAmmoVal", {3, 0});
  EXPECT_FALSE(gHUD.m_ammoSecondary.m_flags & HUD_ACTIVE);
}

}  // namespace
