// Sweetmaw's weapons as its players meet them: a pistol of 15 rounds, fewer
// grenades and snarks, deploys and fidgets that leave the idle short, a gauss
// charge that spins once more before it overloads, a trip mine whose beam is
// saved with the game, and the battery's sound.
#include <algorithm>

#include "effects.h"
#include "gauss.h"
#include "save_game.h"
#include "squeak.h"
#include "weapons_fixture.h"
#include "support/shared_seed.h"

extern "C" void weapon_gauss(entvars_t *pev);
extern "C" void weapon_snark(entvars_t *pev);
extern "C" void monster_snark(entvars_t *pev);
extern "C" void item_battery(entvars_t *pev);
extern "C" void beam(entvars_t *pev);

namespace {

class SweetmawWeaponsTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    factories.insert({{"weapon_gauss", weapon_gauss},
                      {"weapon_snark", weapon_snark},
                      {"monster_snark", monster_snark},
                      {"weapon_rpg", weapon_rpg},
                      {"laser_spot", laser_spot},
                      {"item_battery", item_battery},
                      {"beam", beam}});
  }
  // A player standing in a closed world, holding nothing yet.
  void BeginOnFloor() {
    Begin();
    StandOnFloor();
    SolidWorld();
  }
  int Ammo(const char *name) { return player->m_rgAmmo[GetAmmoIndex(name)]; }
};

TEST_F(SweetmawWeaponsTest, APistolBringsTwoClipsOfFifteenAndReloadsToFifteen) {
  BeginOnFloor();
  auto *glock = PickUp<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(glock, nullptr);
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[WEAPON_GLOCK].clipSize, 15);
  EXPECT_EQ(glock->m_iClip, 15);
  EXPECT_EQ(Ammo("9mm"), 15);
  PickUp<CBaseEntity>("ammo_9mmclip");
  EXPECT_EQ(Ammo("9mm"), 30) << "a clip on the ground gives 15";

  Steps(6, 0);
  Step(IN_ATTACK);
  ASSERT_EQ(glock->m_iClip, 14);
  Steps(3, 0);
  Step(IN_RELOAD);
  Steps(20, 0);
  EXPECT_EQ(glock->m_iClip, 15);
  EXPECT_EQ(Ammo("9mm"), 29);
}

// Hand grenades and snarks: what one lying in the world gives, and the most a
// player carries.
TEST_F(SweetmawWeaponsTest, GrenadesAndSnarksComeFewerAndStopAtTheirMost) {
  struct Case {
    const char *weapon, *ammo;
    int fresh, most;
  };
  BeginOnFloor();
  for (const Case &c : {Case{"weapon_handgrenade", "Hand Grenade", 2, 6}, Case{"weapon_snark", "Snarks", 3, 12}}) {
    SCOPED_TRACE(c.weapon);
    ASSERT_NE(PickUp<CBaseEntity>(c.weapon), nullptr);
    EXPECT_EQ(Ammo(c.ammo), c.fresh);
    player->m_rgAmmo[GetAmmoIndex(c.ammo)] = c.most - 1;
    PickUp<CBaseEntity>(c.weapon);
    EXPECT_EQ(Ammo(c.ammo), c.most) << "capped";
    CBaseEntity *left = PickUp<CBaseEntity>(c.weapon);
    EXPECT_EQ(Ammo(c.ammo), c.most);
    EXPECT_FALSE(left->pev->flags & FL_KILLME) << "a full player leaves it lying";
  }
}

// Satchels and snarks drawn keep the draw's idle; the launcher's fidget
// is followed by 3 s, its plain idle by 6.
TEST_F(SweetmawWeaponsTest, DeploysLeaveTheIdleAndTheLaunchersFidgetIsShort) {
  BeginOnFloor();
  for (const char *name : {"weapon_satchel", "weapon_snark"}) {
    auto *weapon = PickUp<CBasePlayerWeapon>(name);
    ASSERT_NE(weapon, nullptr) << name;
    ASSERT_TRUE(weapon->Deploy()) << name;
    EXPECT_FLOAT_EQ(weapon->m_flTimeWeaponIdle, UTIL_WeaponTimeBase() + 1) << name << ": the draw's own idle";
  }

  auto *rpg = PickUp<CRpg>("weapon_rpg");
  ASSERT_NE(rpg, nullptr);
  rpg->m_fSpotActive = 0;
  player->m_rgAmmo[rpg->m_iPrimaryAmmoType] = 2;
  rpg->KillSpot();
  for (bool fidget : {true, false}) {
    player->m_iRandomSeed = SeedDrawing(0.75f, fidget);
    rpg->m_flTimeWeaponIdle = -1;
    rpg->WeaponIdle();
    EXPECT_FLOAT_EQ(rpg->m_flTimeWeaponIdle, UTIL_WeaponTimeBase() + (fidget ? 3 : 6)) << fidget;
  }
}

// Held past 10 s, the charge zaps its holder; the step that does so plays
// its spin and nothing more.
TEST_F(SweetmawWeaponsTest, AnOverloadedGaussChargeSpinsOnceAndZaps) {
  BeginOnFloor();
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  ASSERT_NE(gauss, nullptr);
  player->m_rgAmmo[GetAmmoIndex("uranium")] = 100;
  Steps(6, 0);
  const float health = player->pev->health;
  int zapStep = -1;
  size_t spinsBefore = 0;
  for (int i = 0; i < 115 && zapStep < 0; ++i) {
    spinsBefore = EventsOf("events/gaussspin.sc").size();
    Step(IN_ATTACK2);
    if (player->pev->health < health) zapStep = i;
  }
  ASSERT_GE(zapStep, 100) << "after 10 s, not before";
  EXPECT_EQ(player->pev->health, health - 50);
  const auto spins = EventsOf("events/gaussspin.sc");
  ASSERT_EQ(spins.size(), spinsBefore + 1) << "one spin event in the zapping step";
  EXPECT_EQ(spins.back().b2, 0) << "not the stop";
  EXPECT_EQ(gauss->m_fInAttack, 0);
}

// An armed mine saved with its beam: the load finds the same beam again
// through the mine's record, and makes no second one.
TEST_F(SweetmawWeaponsTest, AnArmedTripMineComesBackWithItsSavedBeam) {
  BeginOnFloor();
  host.worldBoxes.push_back({Vector(64, -256, 0), Vector(128, 256, 256)});
  auto *weapon = PickUp<CTripmine>("weapon_tripmine");
  ASSERT_NE(weapon, nullptr);
  player->m_rgAmmo[weapon->m_iPrimaryAmmoType] = 1;
  player->m_flNextAttack = 0;
  Press(IN_ATTACK);
  ASSERT_EQ(All("monster_tripmine").size(), 1u);
  UTIL_SetOrigin(player->pev, Vector(0, 300, 36));
  for (int i = 0; i < 40; ++i) host.runFrame();
  ASSERT_EQ(All("beam").size(), 1u);

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;

  const auto mines = All("monster_tripmine");
  ASSERT_EQ(mines.size(), 1u);
  auto *mine = static_cast<CTripmineGrenade *>(mines[0]);
  ASSERT_EQ(All("beam").size(), 1u) << "the beam was saved";
  EXPECT_EQ(static_cast<CBaseEntity *>(mine->m_pBeam), All("beam")[0]);
  for (int i = 0; i < 5; ++i) host.runFrame();
  EXPECT_EQ(All("beam").size(), 1u) << "no second beam";
}

TEST_F(SweetmawWeaponsTest, ABatteryPlaysTheSmallMedkitSound) {
  BeginOnFloor();
  player->pev->weapons |= static_cast<int>(1u << 31);  // the suit
  const float kept = gSkillData.sk_battery;
  gSkillData.sk_battery = 15;
  messages.clear();
  ASSERT_NE(PickUp<CBaseEntity>("item_battery"), nullptr);
  EXPECT_TRUE(host.isPrecachedSound("items/smallmedkit1.wav"));
  EXPECT_GT(player->pev->armorvalue, 0);
  const auto samples = Samples();
  EXPECT_NE(std::find(samples.begin(), samples.end(), "items/smallmedkit1.wav"), samples.end());
  gSkillData.sk_battery = kept;
}

}  // namespace
