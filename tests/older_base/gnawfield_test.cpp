// The Gnawfield library's weapon registry and weapon frame on the older
// revision: what its precache registers and in which order, reloads that top
// the clip up, and weapon timers that are server times.
#include <cstring>

#include "gnaw_weapons.h"
#include "save_game.h"
#include "weapons_fixture.h"

#define VT_FACTORY(name) extern "C" void name(entvars_t *pev);
VT_FACTORY(item_suit)
VT_FACTORY(item_healthkit)
VT_FACTORY(item_battery)
VT_FACTORY(item_antidote)
VT_FACTORY(item_security)
VT_FACTORY(item_longjump)
VT_FACTORY(weapon_gauss)
VT_FACTORY(ammo_gaussclip)
VT_FACTORY(weapon_egon)
VT_FACTORY(ammo_egonclip)
VT_FACTORY(weapon_snark)
VT_FACTORY(ammo_crossbow)
VT_FACTORY(weapon_gf_ap9)
VT_FACTORY(ammo_gf_ap9)
VT_FACTORY(weapon_gf_chaingun)
VT_FACTORY(weapon_gf_medkit)
VT_FACTORY(weapon_gf_shovel)
VT_FACTORY(weapon_brenn1)
VT_FACTORY(weapon_gf_sniper)
VT_FACTORY(ammo_gf_sniper)
VT_FACTORY(weapon_gf_spanner)
VT_FACTORY(weapon_gf_taurus)
VT_FACTORY(ammo_gf_taurus)
#undef VT_FACTORY

namespace {

class GnawfieldWeaponsTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    factories.insert({{"item_suit", item_suit}, {"item_healthkit", item_healthkit}, {"item_battery", item_battery},
                      {"item_antidote", item_antidote}, {"item_security", item_security},
                      {"item_longjump", item_longjump}});
    factories.insert({{"weapon_shotgun", weapon_shotgun}, {"ammo_buckshot", ammo_buckshot},
                      {"weapon_9mmAR", weapon_9mmAR}, {"ammo_9mmAR", ammo_9mmAR}, {"ammo_ARgrenades", ammo_ARgrenades},
                      {"ammo_9mmbox", ammo_9mmbox}, {"weapon_357", weapon_357}, {"ammo_357", ammo_357},
                      {"weapon_gauss", weapon_gauss}, {"ammo_gaussclip", ammo_gaussclip}, {"weapon_rpg", weapon_rpg},
                      {"ammo_rpgclip", ammo_rpgclip}, {"ammo_crossbow", ammo_crossbow}, {"weapon_egon", weapon_egon},
                      {"ammo_egonclip", ammo_egonclip}, {"weapon_snark", weapon_snark}});
    factories.insert({{"weapon_gf_ap9", weapon_gf_ap9}, {"ammo_gf_ap9", ammo_gf_ap9},
                      {"weapon_gf_chaingun", weapon_gf_chaingun}, {"weapon_gf_medkit", weapon_gf_medkit},
                      {"weapon_gf_shovel", weapon_gf_shovel}, {"weapon_brenn1", weapon_brenn1},
                      {"weapon_gf_sniper", weapon_gf_sniper}, {"ammo_gf_sniper", ammo_gf_sniper},
                      {"weapon_gf_spanner", weapon_gf_spanner}, {"weapon_gf_taurus", weapon_gf_taurus},
                      {"ammo_gf_taurus", ammo_gf_taurus}});
  }
};

TEST_F(GnawfieldWeaponsTest, PrecacheRegistersTwentyOneWeaponsAndSixteenAmmunitionTypesInOrder) {
  Begin();
  int weapons = 0;
  for (const ItemInfo &info : CBasePlayerItem::ItemInfoArray) weapons += info.className != nullptr;
  EXPECT_EQ(weapons, 21);
  const char *const expected[] = {"buckshot", "9mm",       "ARgrenades",     "357",          "uranium", "rockets",
                                  "bolts",    "gas",       "Trip Mine",      "Satchel Charge", "Hand Grenade",
                                  "Snarks",   "ap9",       "health",         "bullets",      "taurus"};
  for (int i = 0; i < 16; ++i) {
    ASSERT_NE(CBasePlayerItem::AmmoInfoArray[i + 1].name, nullptr) << i + 1;
    EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[i + 1].name, expected[i]) << i + 1;
  }
  EXPECT_EQ(CBasePlayerItem::AmmoInfoArray[17].name, nullptr);
  EXPECT_EQ(GetAmmoIndex("Hornets"), -1);

  const ItemInfo &flamethrower = CBasePlayerItem::ItemInfoArray[WEAPON_EGON];
  EXPECT_STREQ(flamethrower.primaryAmmoName, "gas");
  EXPECT_EQ(flamethrower.primaryAmmoMax, 100);
  const ItemInfo &medkit = CBasePlayerItem::ItemInfoArray[23];
  EXPECT_STREQ(medkit.className, "weapon_gf_medkit");
  EXPECT_EQ(medkit.flags, 24);
  EXPECT_EQ(medkit.clipSize, WEAPON_NOCLIP);
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[18].flags, 0) << "the shovel leaves the zeroed flags";
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[5].className, nullptr);
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[11].className, nullptr);
  EXPECT_TRUE(host.isPrecachedSound("kelly/bullet_kelly1.wav"));
}

// A map's hornet gun is the chaingun, and goes by the chaingun's name.
TEST_F(GnawfieldWeaponsTest, AHornetGunIsTheChaingun) {
  Begin();
  auto *chaingun = PickUp<CWeaponBrennChaingun>("weapon_hornetgun");
  ASSERT_NE(chaingun, nullptr);
  EXPECT_STREQ(STRING(chaingun->pev->classname), "weapon_gf_chaingun");
  EXPECT_EQ(chaingun->m_iId, 22);
  EXPECT_TRUE(player->HasPlayerItemFromID(22));
}

// A reload keeps the rounds still in the clip and fills only what is carried.
TEST_F(GnawfieldWeaponsTest, AReloadTopsTheClipUpFromWhatIsCarried) {
  Begin();
  Floor();
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  const struct {
    int clip, carried, clipAfter, carriedAfter;
  } cases[] = {{5, 100, 17, 88}, {5, 4, 9, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.carried);
    Steps(20, 0);
    pistol->m_iClip = c.clip;
    player->m_rgAmmo[pistol->m_iPrimaryAmmoType] = c.carried;
    Step(IN_RELOAD);
    Steps(20, 0);
    EXPECT_EQ(pistol->m_iClip, c.clipAfter);
    EXPECT_EQ(player->m_rgAmmo[pistol->m_iPrimaryAmmoType], c.carriedAfter);
  }
}

// A weapon whose secondary ammunition has no index of its own (-1) reads it
// as none: the frame marks the attack as fired on empty.
TEST_F(GnawfieldWeaponsTest, SecondaryAmmunitionWithoutAnIndexReadsAsNone) {
  Begin();
  ItemInfo info = TestInfo("weapon_test", 6, 20, 2, 5);
  info.secondaryAmmoName = "ARgrenades";
  info.secondaryAmmoMax = 10;
  CTestWeapon::sInfo = info;
  Register(info);
  auto *weapon = Spawned<CTestWeapon>("weapon_test");
  ASSERT_NE(weapon, nullptr);
  weapon->m_pPlayer = player;
  weapon->m_iClip = 5;
  ASSERT_EQ(weapon->SecondaryAmmoIndex(), -1);
  weapon->m_flNextSecondaryAttack = 0;
  player->pev->button = IN_ATTACK2;
  CTestWeapon::sCalls.clear();
  weapon->ItemPostFrame();
  EXPECT_EQ(weapon->m_fEmptyFire, 1);
  EXPECT_EQ(CTestWeapon::sCalls, std::vector<std::string>{"secondary"});
}

// The timers are server times: a weapon fires again in the first frame at
// or after its next attack time, and a save moves that time with the level
// time, so the wait left is the same after a load at another time.
TEST_F(GnawfieldWeaponsTest, WeaponTimersAreServerTimesThatASaveKeeps) {
  Begin();
  Floor();
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  Steps(8, 0);
  EXPECT_EQ(pistol->UseDecrement(), 0);
  EXPECT_EQ(UTIL_WeaponTimeBase(), host.globals().time);

  host.globals().time = 100;
  pistol->m_flNextPrimaryAttack = 100.4f;
  pistol->m_flNextSecondaryAttack = 100.5f;
  pistol->m_flTimeWeaponIdle = 103;
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  host.globals().time = 5;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  auto *restored = static_cast<CGlock *>(UTIL_FindEntityByClassname(nullptr, "weapon_9mmhandgun"));
  ASSERT_NE(restored, nullptr);
  EXPECT_NEAR(restored->m_flNextPrimaryAttack, 5.4f, 1e-4);
  EXPECT_NEAR(restored->m_flNextSecondaryAttack, 5.5f, 1e-4);
  EXPECT_NEAR(restored->m_flTimeWeaponIdle, 8, 1e-4);
}

// Nothing is handed over to the client's prediction: the weapon data come
// back empty, and the client data carry no weapon state.
TEST_F(GnawfieldWeaponsTest, NothingGoesToClientPrediction) {
  Begin();
  PickUp<CGlock>("weapon_9mmhandgun");
  player->m_flNextAttack = host.globals().time + 5;
  weapon_data_s data[32];
  std::memset(data, 0xAB, sizeof(data));
  EXPECT_EQ(host.game().GetWeaponData(player->edict(), data), 1);
  const weapon_data_s zero{};
  for (const weapon_data_s &entry : data) EXPECT_EQ(std::memcmp(&entry, &zero, sizeof(zero)), 0);
  clientdata_s cd{};
  host.game().UpdateClientData(player->edict(), 1, &cd);
  EXPECT_EQ(cd.m_flNextAttack, 0);
  EXPECT_EQ(cd.m_iId, 0);
  EXPECT_EQ(cd.vuser4[1], 0);
}

}  // namespace
