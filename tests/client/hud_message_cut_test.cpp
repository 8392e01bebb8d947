// Server messages are outside input: every message the weapon, ammunition,
// history, title, text, chat, menu and message-of-the-day elements hook,
// cut short at each byte. A cut that leaves a field unread changes nothing;
// a cut inside a trailing text may show that text, but leaves every buffer
// terminated and every index inside its table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client_fixture.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> bytes, std::initializer_list<std::string> texts = {}) {
  std::vector<uint8_t> payload;
  for (int b : bytes) payload.push_back(static_cast<uint8_t>(b));
  for (const std::string &text : texts) {
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
  }
  return payload;
}

template <typename T>
void Append(std::string &state, const T &value) {
  state.append(reinterpret_cast<const char *>(&value), sizeof(value));
}

// Everything these elements keep, as bytes.
std::string ElementState() {
  std::string state;
  Append(state, gWR);
  Append(state, gHR);
  Append(state, gHUD.m_hideFlags);
  Append(state, gHUD.m_ammo.m_pWeapon);
  Append(state, gHUD.m_ammo.m_fFade);
  const CHudAmmoSecondary &secondary = gHUD.m_ammoSecondary;
  Append(state, secondary.m_HUD_ammoicon);
  Append(state, secondary.m_iAmmoAmounts);
  Append(state, secondary.m_flags);
  const CHudMessage &titles = gHUD.m_message;
  Append(state, titles.m_pMessages);
  Append(state, titles.m_startTime);
  Append(state, titles.m_pGameTitle);
  Append(state, titles.m_gameTitleTime);
  Append(state, g_szLineBuffer);
  Append(state, g_pflNameColors);
  Append(state, g_iNameLengths);
  const CHudMenu &menu = gHUD.m_menu;
  Append(state, menu.m_fMenuDisplayed);
  Append(state, menu.m_bitsValidSlots);
  Append(state, menu.m_flShutoffTime);
  Append(state, menu.m_fWaitingForMore);
  Append(state, g_szPrelocalisedMenuString);
  Append(state, g_szMenuString);
  Append(state, gHUD.m_motd.m_szMOTD);
  Append(state, gHUD.m_motd.m_shown);
  Append(state, gHUD.m_motd.m_iLines);
  return state;
}

template <size_t N>
bool Terminated(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

void ExpectSound() {
  EXPECT_GE(gHR.iCurrentHistorySlot, 0);
  EXPECT_LE(gHR.iCurrentHistorySlot, MAX_HISTORY);
  for (const HIST_ITEM &row : gHR.rgHistory) {
    EXPECT_GE(row.type, HISTSLOT_EMPTY);
    EXPECT_LE(row.type, HISTSLOT_ITEM);
    if (row.type == HISTSLOT_AMMO || row.type == HISTSLOT_WEAP) {
      EXPECT_GE(row.iId, 0);
      EXPECT_LT(row.iId, MAX_WEAPONS);
    }
  }
  for (int amount : gHUD.m_ammoSecondary.m_iAmmoAmounts) EXPECT_GE(amount, -1);
  for (const auto &line : g_szLineBuffer) EXPECT_TRUE(Terminated(line));
  EXPECT_TRUE(Terminated(g_szPrelocalisedMenuString));
  EXPECT_TRUE(Terminated(g_szMenuString));
  EXPECT_TRUE(Terminated(gHUD.m_motd.m_szMOTD));
}

TEST_F(ClientTest, EveryHookedMessageCutShortAtEachByte) {
  host.files.addFile("sprites/hud.txt", DigitSpriteList({640}) + "item_battery hud2 640 0 30 0 30\n");
  StartUp();
  client_textmessage_t to_chat{};
  to_chat.effect = -3;
  host.addTitle("TOCHAT", "said %s and %s", to_chat);
  gHUD.m_time = 10;
  // Some state to keep: a weapon, ammunition, a history row, a menu waiting
  // for more, chat lines and the first part of a message of the day.
  host.deliverMessage("WeaponList", [] {
    auto payload = Bytes({}, {"weapon_9mmAR"});
    for (int field : {2, 250, 3, 10, 2, 0, 4, 0}) payload.push_back(static_cast<uint8_t>(field));
    return payload;
  }());
  host.deliverMessage("AmmoX", {2, 40});
  host.deliverMessage("WeapPickup", {4});
  host.deliverMessage("ShowMenu", Bytes({3, 0, 0, 1}, {"first part "}));
  host.deliverMessage("SayText", Bytes({0}, {"hello"}));
  host.deliverMessage("MOTD", Bytes({0}, {"welcome "}));

  struct Case {
    const char *name;
    std::vector<uint8_t> payload;
    size_t accepted;  // the shortest cut the element acts on
  };
  auto weapon_list = Bytes({}, {"weapon_cut"});
  for (int field : {1, 20, 255, 255, 4, 0, 9, 0}) weapon_list.push_back(static_cast<uint8_t>(field));
  const Case cases[] = {
      {"WeaponList", weapon_list, weapon_list.size()},
      {"CurWeapon", {1, 4, 30}, 3},
      {"AmmoX", {2, 99}, 2},
      {"HideWeapon", {1}, 1},
      {"AmmoPickup", {2, 30}, 2},
      {"WeapPickup", {4}, 1},
      {"ItemPickup", Bytes({}, {"item_battery"}), 1},
      {"SecAmmoVal", {1, 7}, 2},
      {"SecAmmoIcon", Bytes({}, {"item_battery"}), 1},
      {"HudText", Bytes({}, {"a title"}), 1},
      {"GameTitle", {0}, 0},
      {"TextMsg", Bytes({3}, {"#TOCHAT", "one", "two"}), 2},
      {"SayText", Bytes({1}, {"\x02" "ann: hi there"}), 2},
      {"ShowMenu", Bytes({3, 0, 5, 0}, {"1. Yes\n2. No"}), 5},
      {"MOTD", Bytes({1}, {"of the day"}), 2},
  };
  for (const Case &c : cases) {
    for (size_t length = 0; length < c.payload.size(); ++length) {
      SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(length));
      const std::string before = ElementState();
      host.deliverMessage(c.name, std::vector<uint8_t>(c.payload.begin(), c.payload.begin() + length));
      if (length < c.accepted) {
        EXPECT_TRUE(ElementState() == before) << "a message missing a field changed state";
      }
      ExpectSound();
    }
  }
}

}  // namespace
