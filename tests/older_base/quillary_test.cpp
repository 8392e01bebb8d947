// The Quillary library's composition on the older revision: its user
// messages, the "playmp3" command, its rules without busting and the seven
// item slots of the player and the weapon box.
#include <algorithm>
#include <string>

#include "gamerules.h"
#include "rule_sets.h"
#include "save_game.h"
#include "user_messages.h"
#include "weapons_fixture.h"

extern "C" void player(entvars_t *pev);
extern "C" void info_player_start(entvars_t *pev);

namespace {

using QuillaryTest = WeaponsTest;

TEST_F(QuillaryTest, MusicMessagesAreRegisteredBetweenTeamNamesAndStatusText) {
  Begin();
  std::vector<std::string> names;
  for (const auto &entry : messages.userMessages()) names.push_back(entry.second.first);
  const auto at = [&](const char *name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  ASSERT_LT(at("TeamNames"), static_cast<long>(names.size()));
  EXPECT_EQ(at("PlayMP3"), at("TeamNames") + 1);
  EXPECT_EQ(at("StopMP3"), at("TeamNames") + 2);
  EXPECT_EQ(at("StatusText"), at("TeamNames") + 3);
  EXPECT_EQ(messages.userMessages().at(gmsgPlayMP3).second, -1);
  EXPECT_EQ(messages.userMessages().at(gmsgStopMP3).second, 0);
}

// The command's text goes to its sender as the track's name, empty without
// one, and cut to what the message holds.
TEST_F(QuillaryTest, PlayMp3SendsTheTrackToItsSender) {
  Begin();
  const std::string longName(400, 'x');
  const struct {
    std::string line;
    std::string track;
  } cases[] = {{"playmp3 rain.mp3", "rain.mp3"}, {"playmp3", ""}, {"playmp3 " + longName, longName.substr(0, 191)}};
  for (const auto &c : cases) {
    messages.clear();
    host.clientCommand(1, c.line);
    const auto sent = Named("PlayMP3");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].fields.size(), 1u);
    EXPECT_EQ(sent[0].fields[0].text, c.track);
  }
}

TEST_F(QuillaryTest, BustingIsNeverInstalledAndDeathmatchSpawnsWithFiftyPistolRounds) {
  console.set("sv_busters", "1");
  StartLevel(1);
  AddSpot("info_player_deathmatch", "0 0 0");
  W_Precache();
  player = Connect(1, "ann");
  console.set("sv_busters", "0");
  EXPECT_EQ(dynamic_cast<CMultiplayBusters *>(g_pGameRules), nullptr);
  EXPECT_NE(dynamic_cast<CVeltaneMultiplay *>(g_pGameRules), nullptr);
  EXPECT_EQ(player->AmmoInventory(GetAmmoIndex("9mm")), 50) << "68 rounds against a limit of 50";
}

// A weapon of the seventh slot list comes back from a save in the player's
// hands and in a weapon box.
TEST_F(QuillaryTest, TheSeventhItemSlotIsSavedAndLoaded) {
  static_assert(MAX_ITEM_TYPES == 7 && MAX_PLAYER_ITEM_TYPES == 7);
  factories.insert({{"weapon_test2", weapon_test}, {"player", ::player}, {"info_player_start", ::info_player_start}});
  Begin();
  CTestWeapon::sInfo = TestInfo("weapon_test", 6, 20, 5, 5);  // slot 5 + 1: the seventh list
  auto *held = PickUp<CTestWeapon>("weapon_test");
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(player->m_rgpPlayerItems[6], held);
  CTestWeapon::sInfo = TestInfo("weapon_test2", 7, 20, 5, 5);
  auto *boxed = Spawned<CTestWeapon>("weapon_test");
  auto *box = Spawned<CWeaponBox>("weaponbox");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->PackWeapon(boxed));
  ASSERT_EQ(box->m_rgpPlayerItems[6], boxed);
  const int boxSlot = box->entindex();

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  for (const std::string &refused : report.refused) ADD_FAILURE() << refused;
  auto *restoredPlayer = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  ASSERT_NE(restoredPlayer, nullptr);
  ASSERT_NE(restoredPlayer->m_rgpPlayerItems[6], nullptr);
  EXPECT_STREQ(STRING(restoredPlayer->m_rgpPlayerItems[6]->pev->classname), "weapon_test");
  auto *restoredBox = static_cast<CWeaponBox *>(CBaseEntity::Instance(host.edict(boxSlot)));
  ASSERT_NE(restoredBox, nullptr);
  ASSERT_NE(restoredBox->m_rgpPlayerItems[6], nullptr);
  EXPECT_STREQ(STRING(restoredBox->m_rgpPlayerItems[6]->pev->classname), "weapon_test2");
}

}  // namespace
