// The weapon registry and the weapon menu, driven by the server's weapon
// messages and the menu commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client_fixture.h"

namespace {

using vt::host::ClientDraw;

// One weapon as the WeaponList message describes it. An ammunition type of -1 means the weapon
// uses none.
struct WeaponDef {
  const char *name;
  int ammo1, max1, ammo2, max2, slot, position, id, flags;
};

// Builds the message body: the name with its terminating zero, then eight single bytes in the
// order the client reads them. The cast wraps negatives, so -1 travels as 255 and -2 as 254.
// "weapon_357" takes 11 + 8 = 19 bytes.
std::vector<uint8_t> WeaponListPayload(const WeaponDef &w) {
  std::vector<uint8_t> payload(w.name, w.name + std::string(w.name).size() + 1);
  for (int field : {w.ammo1, w.max1, w.ammo2, w.max2, w.slot, w.position, w.id, w.flags})
    payload.push_back(static_cast<uint8_t>(field));
  return payload;
}

// Column 0: a melee weapon; column 1: two weapons with ammunition; column 2:
// one without ammunition and one usable by its flag; columns 3 to 5 empty.
const WeaponDef kArsenal[] = {
    {"weapon_crowbar", -1, 255, -1, 255, 0, 0, 1, 0},
    {"weapon_9mmhandgun", 0, 250, -1, 255, 1, 0, 2, 0},
    {"weapon_357", 1, 36, -1, 255, 1, 1, 3, 0},
    {"weapon_9mmAR", 4, 250, 2, 10, 2, 0, 4, 0},
    {"weapon_satchel", 3, 5, -1, 255, 2, 1, 5, 1},
};

// Registers the arsenal through real messages before handing out ammunition and weapons, as the
// menu can only offer what the registry knows. Types 0 and 1 get 17 and 6 rounds; types 2, 3 and 4
// stay empty, which leaves weapon 4 unusable.
class WeaponMenuTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    for (const WeaponDef &weapon : kArsenal) ASSERT_EQ(host.deliverMessage("WeaponList", WeaponListPayload(weapon)), 1);
    host.deliverMessage("AmmoX", {0, 17});
    host.deliverMessage("AmmoX", {1, 6});
    // 0x3E sets bits 1 to 5, the ids of the arsenal; the top bit is the suit, without which no
    // weapons are shown.
    gHUD.m_weaponBits = static_cast<int>(0x80000000u | 0x3E);
    // Lets the HUD take over the new weapon bits before a test presses a key.
    gHUD.m_ammo.Think();
    host.clearLogs();
  }
  void TearDown() override {
    // The selection and the HUD fields are globals; left set, they would carry an open menu or
    // held keys into the next test.
    gpActiveSel = nullptr;
    gHUD.m_weaponBits = 0;
    gHUD.m_keyBits = 0;
    gHUD.m_fov = 0;
    ClientTest::TearDown();
  }
  std::string Highlighted() const {
    if (!gpActiveSel) return "closed";
    // Must come before the name is read: this value only marks an open menu and is no weapon.
    if (gpActiveSel == kMenuOpenNoHighlight) return "open";
    return gpActiveSel->szName;
  }
};

// Fast switch sends a column's only weapon at once, without opening the menu; column 1 holds two,
// so it still opens. An empty column opens the menu with nothing highlighted, or leaves it closed
// under fast switch. Stepping skips empty columns and wraps both ways: from the satchel on to the
// crowbar, and from the crowbar back to the satchel.
TEST_F(WeaponMenuTest, SlotKeysWalkColumnsAndFastSwitchSendsLoneWeapons) {
  struct Case {
    const char *fastswitch;
    std::vector<std::string> keys;
    std::string highlighted;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"0", {"slot2"}, "weapon_9mmhandgun", {}},
      {"0", {"slot2", "slot2"}, "weapon_357", {}},
      {"0", {"slot2", "slot2", "slot2"}, "weapon_9mmhandgun", {}},  // wraps to the top
      {"0", {"slot3"}, "weapon_satchel", {}},                       // the empty weapon is skipped
      {"0", {"slot5"}, "open", {}},
      {"1", {"slot5"}, "closed", {}},
      {"1", {"slot1"}, "closed", {"weapon_crowbar"}},
      {"1", {"slot2"}, "weapon_9mmhandgun", {}},
      {"0", {"invnext"}, "weapon_crowbar", {}},
      {"0", {"slot3", "invnext"}, "weapon_crowbar", {}},  // wraps past the last column
      {"0", {"slot1", "invprev"}, "weapon_satchel", {}},
      {"0", {"slot2", "cancelselect"}, "closed", {}},
  };
  for (const Case &c : cases) {
    std::string trace = std::string("fast ") + c.fastswitch;
    for (const std::string &key : c.keys) trace += " " + key;
    SCOPED_TRACE(trace);
    // Each row starts with a closed menu and no current weapon, so invnext on its own lands on the
    // first usable weapon, the crowbar.
    gpActiveSel = nullptr;
    gHUD.m_ammo.m_pWeapon = nullptr;
    host.serverCommands.clear();
    host.console.set("hud_fastswitch", c.fastswitch);
    for (const std::string &key : c.keys) host.command(key);
    EXPECT_EQ(Highlighted(), c.highlighted);
    EXPECT_EQ(host.serverCommands, c.sent);
  }
  host.console.set("hud_fastswitch", "0");
}

TEST_F(WeaponMenuTest, AttackConfirmsTheHighlightOnce) {
  host.command("slot2");
  host.command("slot2");
  // Bit 1 is attack and must be consumed; bit 2 stands for another held key and must survive.
  gHUD.m_keyBits = 1 | 2;
  gHUD.m_ammo.Think();
  EXPECT_EQ(host.serverCommands, std::vector<std::string>{"weapon_357"});
  // The choice leaves in two forms: the server command carries the name, this global the id.
  EXPECT_EQ(g_weaponselect, 3);
  EXPECT_EQ(gHUD.m_keyBits, 2) << "the confirming press must not also fire";
  EXPECT_EQ(gpActiveSel, nullptr);
  EXPECT_EQ(gpLastSel, &gWR.rgWeapons[3]);
  ASSERT_FALSE(host.callsOf(22).empty());
  EXPECT_NE(host.callsOf(22).back()->detail.find("common/wpn_select.wav"), std::string::npos);
}

TEST_F(WeaponMenuTest, UsabilityFollowsAmmunitionClipAndFlags) {
  EXPECT_TRUE(gWR.HasAmmo(&gWR.rgWeapons[1])) << "melee";
  EXPECT_TRUE(gWR.HasAmmo(&gWR.rgWeapons[2]));
  EXPECT_FALSE(gWR.HasAmmo(&gWR.rgWeapons[4]));
  EXPECT_TRUE(gWR.HasAmmo(&gWR.rgWeapons[5])) << "selectable without ammunition";
  EXPECT_FALSE(gWR.HasAmmo(nullptr));
  // Weapon 4 has primary type 4, still empty, and secondary type 2; a single round of the latter
  // is enough.
  host.deliverMessage("AmmoX", {2, 1});  // its secondary ammunition makes it usable
  EXPECT_TRUE(gWR.HasAmmo(&gWR.rgWeapons[4]));
}

// The three sprites differ in their left edge, 0, 24 and 48, so the rectangle tells which one was
// chosen. State 2 picks the auto-aim sprite at fov 90, while fov 40 picks the zoomed one in either
// state. Hide flags 1 and 4 each suppress the crosshair.
TEST_F(WeaponMenuTest, CurrentWeaponChoosesTheCrosshairAndStoresTheClip) {
  host.files.addFile("sprites/weapon_test.txt",
                     "3\n"
                     "crosshair crosshairs 640 0 24 0 24\n"
                     "autoaim crosshairs 640 24 48 0 24\n"
                     "zoom crosshairs 640 48 72 0 24\n");
  // The sprite file has to exist by now, because registering the weapon loads its crosshair.
  ASSERT_EQ(host.deliverMessage("WeaponList", WeaponListPayload({"weapon_test", 0, 250, -1, 255, 3, 0, 6, 0})), 1);
  const WEAPON &weapon = gWR.rgWeapons[6];
  ASSERT_NE(weapon.hCrosshair, 0);
  struct Case {
    int fov, state, hide;
    int left;  // of the crosshair set; -1 when none is set
  };
  const Case cases[] = {
      {90, 1, 0, 0}, {90, 2, 0, 24}, {40, 1, 0, 48}, {40, 2, 0, 48},  // no zoomed auto-aim: the zoomed one
      {90, 1, 1, -1}, {90, 1, 4, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "fov " << c.fov << " state " << c.state << " hide " << c.hide);
    gHUD.m_fov = c.fov;
    gHUD.m_hideFlags = c.hide;
    host.draws.clear();
    EXPECT_EQ(host.deliverMessage("CurWeapon", {static_cast<uint8_t>(c.state), 6, 30}), 1);
    const auto set = DrawsOf(ClientDraw::Kind::Crosshair);
    if (c.left < 0) {
      EXPECT_TRUE(set.empty());
    } else {
      ASSERT_EQ(set.size(), 1u);
      EXPECT_EQ(set[0].rect.left, c.left);
      EXPECT_EQ(set[0].r, 255);
    }
  }
  gHUD.m_hideFlags = 0;
  EXPECT_EQ(gHUD.m_ammo.m_pWeapon, &weapon);
  // The clip byte is read as signed: 251 is -5 and is stored as 5, while 255 is -1 and stays -1.
  // State 0 still updates the clip.
  host.deliverMessage("CurWeapon", {0, 6, static_cast<uint8_t>(-5)});
  EXPECT_EQ(weapon.iClip, 5);
  host.deliverMessage("CurWeapon", {0, 6, static_cast<uint8_t>(-1)});
  EXPECT_EQ(weapon.iClip, -1);
}

TEST_F(WeaponMenuTest, OutOfRangeAndTruncatedMessagesAreIgnored) {
  const WeaponDef bad[] = {
      {"weapon_bad", 0, 10, -1, 255, 0, 0, 32, 0},  // id
      {"weapon_bad", 0, 10, -1, 255, 7, 0, 8, 0},   // slot
      {"weapon_bad", 0, 10, -1, 255, 0, 7, 8, 0},   // position
      {"weapon_bad", 32, 10, -1, 255, 0, 0, 8, 0},  // ammunition type
      {"weapon_bad", 0, 10, -2, 255, 0, 0, 8, 0},   // secondary type
  };
  for (const WeaponDef &weapon : bad) EXPECT_EQ(host.deliverMessage("WeaponList", WeaponListPayload(weapon)), 0);
  // An id of 0 marks an unregistered entry, so none of the refused definitions for id 8 left a
  // trace.
  EXPECT_EQ(gWR.rgWeapons[8].iId, 0);
  EXPECT_EQ(host.deliverMessage("CurWeapon", {1, 40, 3}), 0);
  EXPECT_EQ(host.deliverMessage("AmmoX", {40, 3}), 0);

  // Each full message would change something checked below: register id 9, set a clip of 9, store
  // 99 rounds or set a hide flag. A cut message that was half applied would therefore show.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> messages = {
      {"WeaponList", WeaponListPayload({"weapon_cut", 1, 20, -1, 255, 4, 0, 9, 0})},
      {"CurWeapon", {1, 2, 9}},
      {"AmmoX", {1, 99}},
      {"HideWeapon", {1}},
  };
  for (const auto &[name, full] : messages)
    for (size_t length = 0; length < full.size(); ++length) {
      SCOPED_TRACE(name + " cut at " + std::to_string(length));
      host.deliverMessage(name, std::vector<uint8_t>(full.begin(), full.begin() + length));
      EXPECT_EQ(gWR.rgWeapons[9].iId, 0);
      EXPECT_EQ(gWR.rgWeapons[2].iClip, 0);
      EXPECT_EQ(gWR.riAmmo[1], 6);
      EXPECT_EQ(gHUD.m_hideFlags, 0);
    }
}

}  // namespace
