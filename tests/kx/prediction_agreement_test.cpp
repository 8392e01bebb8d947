// The framework's weapons on the server and in glint_amd64's prediction, side
// by side over a stream of commands: clips, timers, reloads, charge states
// and the events of every shot agree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client_host.h"
#include "kx_fixture.h"
#include "skilldata.h"
#include "support/prediction_agreement.h"
#include "weapons.h"

extern "C" void weapon_9mmhandgun(entvars_t *pev);
extern "C" void weapon_357(entvars_t *pev);
extern "C" void weapon_9mmAR(entvars_t *pev);
extern "C" void weapon_shotgun(entvars_t *pev);
extern "C" void weapon_crossbow(entvars_t *pev);
extern "C" void crossbow_bolt(entvars_t *pev);
extern "C" void weapon_rpg(entvars_t *pev);
extern "C" void rpg_rocket(entvars_t *pev);
extern "C" void laser_spot(entvars_t *pev);
extern "C" void weapon_gauss(entvars_t *pev);
extern "C" void weapon_egon(entvars_t *pev);
extern "C" void weapon_hornetgun(entvars_t *pev);
extern "C" void hornet(entvars_t *pev);
extern "C" void weapon_handgrenade(entvars_t *pev);
extern "C" void grenade(entvars_t *pev);
extern "C" void weapon_satchel(entvars_t *pev);
extern "C" void monster_satchel(entvars_t *pev);
extern "C" void weapon_tripmine(entvars_t *pev);
extern "C" void monster_tripmine(entvars_t *pev);
extern "C" void weapon_snark(entvars_t *pev);
extern "C" void monster_snark(entvars_t *pev);
extern "C" void weapon_crowbar(entvars_t *pev);
extern "C" {
void weapon_ak47(entvars_t *pev);
void weapon_9mm41a(entvars_t *pev);
void weapon_uzi(entvars_t *pev);
void weapon_minigun(entvars_t *pev);
void weapon_eagel(entvars_t *pev);
void weapon_autoshotgun(entvars_t *pev);
void weapon_swort(entvars_t *pev);
void weapon_shockrifle(entvars_t *pev);
}

namespace {

using Step = PredictionAgreement::Step;

class KxPredictionAgreementTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories.insert({{"weapon_9mmhandgun", weapon_9mmhandgun}, {"weapon_357", weapon_357},
                      {"weapon_9mmAR", weapon_9mmAR}, {"weapon_shotgun", weapon_shotgun},
                      {"weapon_crossbow", weapon_crossbow}, {"crossbow_bolt", crossbow_bolt},
                      {"weapon_rpg", weapon_rpg}, {"rpg_rocket", rpg_rocket}, {"laser_spot", laser_spot},
                      {"weapon_gauss", weapon_gauss}, {"weapon_egon", weapon_egon},
                      {"weapon_hornetgun", weapon_hornetgun}, {"hornet", hornet},
                      {"weapon_handgrenade", weapon_handgrenade}, {"grenade", grenade},
                      {"weapon_satchel", weapon_satchel}, {"monster_satchel", monster_satchel},
                      {"weapon_tripmine", weapon_tripmine}, {"monster_tripmine", monster_tripmine},
                      {"weapon_snark", weapon_snark}, {"monster_snark", monster_snark},
                      {"weapon_crowbar", weapon_crowbar}});
    // The zombie modification's own arsenal.
    factories.insert({{"weapon_ak47", weapon_ak47}, {"weapon_9mm41a", weapon_9mm41a}, {"weapon_uzi", weapon_uzi},
                      {"weapon_minigun", weapon_minigun}, {"weapon_eagel", weapon_eagel},
                      {"weapon_autoshotgun", weapon_autoshotgun}, {"weapon_swort", weapon_swort},
                      {"weapon_shockrifle", weapon_shockrifle}});
    std::string error;
    ASSERT_TRUE(client.loadClient(VT_GLINT_AMD64, &error)) << error;
    client.players[1].name = "ann";
    ASSERT_TRUE(client.startUp(&error)) << error;
    StartWithPlayer();
    host.clientSlot(host.edict(1))->local_weapons = true;
  }
  void TearDown() override {
    client.entries().HUD_Shutdown();
    KxFixture::TearDown();
    std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
    std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
    giAmmoIndex = 0;
  }

  CBasePlayer *Player() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1))); }

  // The weapon of a class in the player's hand, with `carried` of its
  // primary ammunition (and `carried2` of the secondary).
  CBasePlayerWeapon *InHand(const char *className, int carried, int carried2 = 0) {
    CBasePlayer *player = Player();
    player->GiveNamedItem(className);
    player->SelectItem(className);
    auto *weapon = player->m_pActiveItem ? player->m_pActiveItem->GetWeaponPtr() : nullptr;
    if (!weapon || !FClassnameIs(weapon->pev, className)) return nullptr;
    if (weapon->m_iPrimaryAmmoType > 0) player->m_rgAmmo[weapon->m_iPrimaryAmmoType] = carried;
    if (weapon->m_iSecondaryAmmoType > 0) player->m_rgAmmo[weapon->m_iSecondaryAmmoType] = carried2;
    return weapon;
  }

  // The draw's delay, then `count` commands of `buttons`, then `idle` commands without.
  static std::vector<Step> Hold(int buttons, int count, int msec, int idle) {
    std::vector<Step> steps(6, {0, 100});
    for (int i = 0; i < count; ++i) steps.push_back({buttons, msec});
    for (int i = 0; i < idle; ++i) steps.push_back({0, 100});
    return steps;
  }

  vt::host::ClientHost client;
  PredictionAgreement agreement{host, client, messages};
};

// The bullet weapons: the handgun's clip of 25, the revolver's rapid
// secondary, the rifle's clip of 60 and its 3 s reload, the shotgun's loads.
TEST_F(KxPredictionAgreementTest, BulletWeapons) {
  CBasePlayerWeapon *pistol = InHand("weapon_9mmhandgun", 30);
  ASSERT_NE(pistol, nullptr);
  pistol->m_iClip = 3;
  // Held one command past the last shot: the clip is found empty with the
  // timer already spent (at exactly 0 the client starts its reload one
  // command before the server, which waits for the timer to go below 0).
  EXPECT_EQ(agreement.RunAndCompare(WEAPON_GLOCK, Hold(IN_ATTACK2, 7, 100, 25)), 3u);
  EXPECT_EQ(pistol->m_iClip, 25) << "reloaded to 25";

  CBasePlayerWeapon *revolver = InHand("weapon_357", 16);
  ASSERT_NE(revolver, nullptr);
  revolver->m_iClip = 8;
  EXPECT_EQ(agreement.RunAndCompare(WEAPON_PYTHON, Hold(IN_ATTACK2, 16, 100, 30)), 8u) << "five a second";
  EXPECT_EQ(revolver->m_iClip, 8) << "reloaded to 8";

  CBasePlayerWeapon *rifle = InHand("weapon_9mmAR", 70, 2);
  ASSERT_NE(rifle, nullptr);
  rifle->m_iClip = 10;
  std::vector<Step> burst = Hold(IN_ATTACK, 20, 50, 0);
  burst.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 45; ++i) burst.push_back({0, 100});  // the 3 s reload
  EXPECT_EQ(agreement.RunAndCompare(WEAPON_MP5, burst), 11u) << "ten rounds and a grenade";
  EXPECT_EQ(rifle->m_iClip, 60);

  CBasePlayerWeapon *shotgun = InHand("weapon_shotgun", 4);
  ASSERT_NE(shotgun, nullptr);
  shotgun->m_iClip = 3;
  std::vector<Step> loads = Hold(IN_ATTACK, 1, 100, 8);
  loads.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 30; ++i) loads.push_back({0, 100});
  EXPECT_GE(agreement.RunAndCompare(WEAPON_SHOTGUN, loads), 2u);
}

// The crossbow's bolt every 2 s and its 6-bolt reload; the launcher's rocket
// and reload; the hornet gun's darts; the crowbar's swings.
TEST_F(KxPredictionAgreementTest, CrossbowLauncherHornetsAndCrowbar) {
  CBasePlayerWeapon *crossbow = InHand("weapon_crossbow", 10);
  ASSERT_NE(crossbow, nullptr);
  crossbow->m_iClip = 2;
  std::vector<Step> bolts = Hold(IN_ATTACK, 30, 100, 10);
  bolts.push_back({IN_RELOAD, 100});
  for (int i = 0; i < 50; ++i) bolts.push_back({0, 100});
  EXPECT_EQ(agreement.RunAndCompare(6, bolts), 2u) << "2 s apart";
  EXPECT_EQ(crossbow->m_iClip, 6);

  CBasePlayerWeapon *launcher = InHand("weapon_rpg", 2);
  ASSERT_NE(launcher, nullptr);
  std::vector<Step> rocket = Hold(IN_ATTACK2, 1, 100, 3);
  rocket.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 40; ++i) rocket.push_back({0, 100});
  EXPECT_EQ(agreement.RunAndCompare(WEAPON_RPG, rocket), 1u);

  ASSERT_NE(InHand("weapon_hornetgun", 16), nullptr);
  EXPECT_EQ(agreement.RunAndCompare(11, Hold(IN_ATTACK2, 6, 100, 30)), 6u);

  ASSERT_NE(InHand("weapon_crowbar", 0), nullptr);
  EXPECT_EQ(agreement.RunAndCompare(WEAPON_CROWBAR, Hold(IN_ATTACK, 12, 100, 3)), 3u);
}

// The gauss gun's shots and held charge; the egon's beam.
TEST_F(KxPredictionAgreementTest, GaussAndEgon) {
  gSkillData.sk_plr_gauss = 20;
  ASSERT_NE(InHand("weapon_gauss", 40), nullptr);
  EXPECT_GE(agreement.RunAndCompare(WEAPON_GAUSS, Hold(IN_ATTACK, 12, 50, 5)), 6u);
  EXPECT_GE(agreement.RunAndCompare(WEAPON_GAUSS, Hold(IN_ATTACK2, 30, 50, 5)), 3u);

  ASSERT_NE(InHand("weapon_egon", 20), nullptr);
  EXPECT_GE(agreement.RunAndCompare(WEAPON_EGON, Hold(IN_ATTACK, 20, 50, 25)), 2u);
}

// The thrown and placed weapons: grenades pulled and thrown, the satchel's
// primary that throws and then sets off, snarks, a trip mine with nothing to
// stick to.
TEST_F(KxPredictionAgreementTest, ThrownAndPlacedWeapons) {
  CBasePlayerWeapon *grenade = InHand("weapon_handgrenade", 5);
  ASSERT_NE(grenade, nullptr);
  std::vector<Step> throws(6, {0, 100});
  for (int n = 0; n < 2; ++n) {
    for (int i = 0; i < 4; ++i) throws.push_back({IN_ATTACK, 100});
    for (int i = 0; i < 12; ++i) throws.push_back({0, 100});
  }
  agreement.RunAndCompare(WEAPON_HANDGRENADE, throws);
  EXPECT_EQ(Player()->m_rgAmmo[grenade->m_iPrimaryAmmoType], 3) << "two thrown";

  auto *satchel = InHand("weapon_satchel", 3);
  ASSERT_NE(satchel, nullptr);
  std::vector<Step> charges = Hold(IN_ATTACK, 1, 100, 12);
  charges.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 10; ++i) charges.push_back({0, 100});
  agreement.RunAndCompare(14, charges);
  EXPECT_EQ(Player()->m_rgAmmo[satchel->m_iPrimaryAmmoType], 2) << "one thrown, then set off";

  ASSERT_NE(InHand("weapon_snark", 5), nullptr);
  EXPECT_GE(agreement.RunAndCompare(WEAPON_SNARK, Hold(IN_ATTACK, 8, 100, 20)), 2u);

  CBasePlayerWeapon *mine = InHand("weapon_tripmine", 2);
  ASSERT_NE(mine, nullptr);
  agreement.RunAndCompare(13, Hold(IN_ATTACK, 5, 100, 20));
  EXPECT_EQ(Player()->m_rgAmmo[mine->m_iPrimaryAmmoType], 2) << "nothing to stick to";
}

// The zombie modification's firearms: the assault rifle's burst and single
// shot from one clip and its 2.3 s reload, the MP41's burst and grenade, the
// machine pistol, the minigun's two attacks, the heavy pistol's 0.4 s shots
// and its reload from an empty clip, the automatic shotgun's shells.
TEST_F(KxPredictionAgreementTest, ZombieModificationFirearms) {
  CBasePlayerWeapon *rifle = InHand("weapon_ak47", 40);
  ASSERT_NE(rifle, nullptr);
  rifle->m_iClip = 4;
  std::vector<Step> rifleStream = Hold(IN_ATTACK, 2, 100, 0);
  for (int i = 0; i < 4; ++i) rifleStream.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 30; ++i) rifleStream.push_back({0, 100});
  EXPECT_EQ(agreement.RunAndCompare(24, rifleStream), 4u) << "two bursts and two single shots 0.3 s apart";
  EXPECT_EQ(rifle->m_iClip, 30) << "reloaded";

  CBasePlayerWeapon *mp41 = InHand("weapon_9mm41a", 40, 2);
  ASSERT_NE(mp41, nullptr);
  mp41->m_iClip = 5;
  std::vector<Step> mp41Stream = Hold(IN_ATTACK, 3, 100, 0);
  mp41Stream.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 25; ++i) mp41Stream.push_back({0, 100});
  EXPECT_EQ(agreement.RunAndCompare(17, mp41Stream), 4u) << "three rounds and a grenade";

  // A shot every 250 ms: the catch-up would fall in the past, so the next is
  // allowed 0.01 s later and every command fires.
  CBasePlayerWeapon *uzi = InHand("weapon_uzi", 10);
  ASSERT_NE(uzi, nullptr);
  uzi->m_iClip = 6;
  EXPECT_EQ(agreement.RunAndCompare(20, Hold(IN_ATTACK, 6, 250, 35)), 6u);

  CBasePlayerWeapon *minigun = InHand("weapon_minigun", 50);
  ASSERT_NE(minigun, nullptr);
  minigun->m_iClip = 40;
  std::vector<Step> spray = Hold(IN_ATTACK, 8, 50, 0);
  for (int i = 0; i < 8; ++i) spray.push_back({IN_ATTACK2, 20});
  spray.push_back({0, 100});
  EXPECT_EQ(agreement.RunAndCompare(19, spray), 16u);

  CBasePlayerWeapon *pistol = InHand("weapon_eagel", 24);
  ASSERT_NE(pistol, nullptr);
  pistol->m_iClip = 3;
  EXPECT_EQ(agreement.RunAndCompare(18, Hold(IN_ATTACK, 9, 100, 25)), 3u) << "one each 0.4 s";
  EXPECT_EQ(pistol->m_iClip, 12) << "reloaded from empty";

  CBasePlayerWeapon *shotgun = InHand("weapon_autoshotgun", 4);
  ASSERT_NE(shotgun, nullptr);
  shotgun->m_iClip = 2;
  EXPECT_GE(agreement.RunAndCompare(21, Hold(IN_ATTACK, 10, 100, 40)), 2u);
}

// The sword's swings at open air; the shock rifle's ten charges fired empty,
// a bolt each 0.25 s, and nothing without a charge.
TEST_F(KxPredictionAgreementTest, SwordAndShockRifle) {
  ASSERT_NE(InHand("weapon_swort", 0), nullptr);
  EXPECT_EQ(agreement.RunAndCompare(16, Hold(IN_ATTACK, 12, 100, 5)), 3u) << "one swing each 0.5 s";

  CBasePlayerWeapon *rifle = InHand("weapon_shockrifle", 10);
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(agreement.RunAndCompare(23, Hold(IN_ATTACK, 12, 250, 10)), 10u);
  EXPECT_EQ(Player()->m_rgAmmo[rifle->m_iPrimaryAmmoType], 0);
}

}  // namespace
