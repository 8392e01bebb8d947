// The server and the client's prediction of it, run side by side for one
// player: every command the server runs, the client predicts from what the
// server acknowledged, and both must reach the same weapon state and draw the
// same spread from the command's seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client_host.h"
#include "support/prediction_agreement.h"
#include "egon.h"
#include "gauss.h"
#include "squeak.h"
#include "usercmd.h"
#include "weapons_fixture.h"

extern "C" void weapon_gauss(entvars_t *pev);
extern "C" void weapon_egon(entvars_t *pev);
extern "C" void weapon_snark(entvars_t *pev);
extern "C" void monster_snark(entvars_t *pev);

namespace {

constexpr int kCrossbow = 6;
constexpr int kHornetGun = 11;
constexpr int kTripmine = 13;
constexpr int kSatchel = 14;

class PredictionAgreementTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    factories.insert({{"weapon_shotgun", weapon_shotgun}, {"weapon_rpg", weapon_rpg}});
    factories.insert({{"weapon_357", weapon_357}, {"weapon_9mmAR", weapon_9mmAR}, {"weapon_gauss", weapon_gauss}});
    factories.insert({{"weapon_egon", weapon_egon}, {"weapon_snark", weapon_snark}});
    factories.insert({{"monster_snark", monster_snark}});
    std::string error;
    // The stock line's client: glint_amd64 predicts the framework's weapons.
    ASSERT_TRUE(client.loadClient(VT_GLINT_PPC, &error)) << error;
    client.players[1].name = "ann";
    ASSERT_TRUE(client.startUp(&error)) << error;
    Begin();
    host.clientSlot(player->edict())->local_weapons = true;
  }
  void TearDown() override {
    client.entries().HUD_Shutdown();
    WeaponsTest::TearDown();
  }

  using Step = PredictionAgreement::Step;
  size_t RunAndCompare(int id, const std::vector<Step> &steps) { return agreement.RunAndCompare(id, steps); }
  size_t RunLaggedAndCompare(int id, const std::vector<Step> &steps, size_t lag) {
    return agreement.RunLaggedAndCompare(id, steps, lag);
  }
  int CheckGaussPushes() { return agreement.CheckGaussPushes(); }
  local_state_s Acknowledged() { return agreement.Acknowledged(); }

  vt::host::ClientHost client;
  PredictionAgreement agreement{host, client, messages};
};

// The pistol: aimed and quick shots, holding and tapping, an emptied clip
// that reloads itself, and a reload by the button.
TEST_F(PredictionAgreementTest, PistolShotsAndReloads) {
  auto *glock = PickUp<CGlock>("weapon_glock");
  ASSERT_NE(glock, nullptr);
  player->m_rgAmmo[glock->m_iPrimaryAmmoType] = 20;
  glock->m_iClip = 3;
  std::vector<Step> steps(6, {0, 100});  // the draw's delay runs out
  for (int i = 0; i < 4; ++i) steps.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 3; ++i) steps.push_back({IN_ATTACK, 50});
  for (int i = 0; i < 20; ++i) steps.push_back({0, 100});  // empty: reloads by itself
  steps.push_back({IN_ATTACK, 10});
  steps.push_back({IN_RELOAD, 10});
  for (int i = 0; i < 20; ++i) steps.push_back({0, 100});
  const size_t shots = RunAndCompare(WEAPON_GLOCK, steps);
  EXPECT_GE(shots, 4u) << "the clip emptied and refilled";
  // Each predicted shot was seen and heard once: its sound, shell and flash.
  size_t heard = 0;
  for (const auto &sound : client.sounds) heard += sound.sample == "weapons/pl_gun3.wav";
  EXPECT_EQ(heard, shots);
  EXPECT_EQ(client.effectsOf(48).size(), shots);
  EXPECT_EQ(client.viewModel.curstate.effects & 2, 2);
  EXPECT_EQ(glock->m_iClip, 17) << "the second reload filled the clip";
}

// The crossbow: bolts until the clip is empty, the zoom, and a reload.
TEST_F(PredictionAgreementTest, CrossbowShotsZoomAndReload) {
  auto *crossbow = PickUp<CCrossbow>("weapon_crossbow");
  ASSERT_NE(crossbow, nullptr);
  player->m_rgAmmo[crossbow->m_iPrimaryAmmoType] = 10;
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 50; ++i) steps.push_back({IN_ATTACK, 100});
  steps.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 12; ++i) steps.push_back({0, 100});
  steps.push_back({IN_RELOAD, 100});
  for (int i = 0; i < 50; ++i) steps.push_back({0, 100});
  EXPECT_EQ(RunAndCompare(kCrossbow, steps), 5u) << "one clip of bolts";
  EXPECT_EQ(crossbow->m_iClip, 5);
}

// The satchel: charges thrown, the radio, and back to the satchels.
TEST_F(PredictionAgreementTest, SatchelThrowsAndTheRadio) {
  auto *satchel = PickUp<CSatchel>("weapon_satchel");
  ASSERT_NE(satchel, nullptr);
  player->m_rgAmmo[satchel->m_iPrimaryAmmoType] = 3;
  std::vector<Step> steps(12, {0, 100});
  steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 6; ++i) steps.push_back({0, 100});
  steps.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 10; ++i) steps.push_back({0, 100});
  RunAndCompare(kSatchel, steps);
  // The client shows the radio at once and the satchels again, through view
  // models it loads itself.
  std::vector<std::string> loaded;
  for (const auto *call : client.callsOf(60)) loaded.push_back(call->detail);
  const auto radio = std::find(loaded.begin(), loaded.end(), "models/v_satchel_radio.mdl");
  EXPECT_NE(radio, loaded.end());
  EXPECT_NE(std::find(radio, loaded.end(), "models/v_satchel.mdl"), loaded.end());
  EXPECT_EQ(satchel->m_chargeReady, 0) << "satchels back in hand";
  EXPECT_EQ(player->m_rgAmmo[satchel->m_iPrimaryAmmoType], 2);
}

// The gauss gun's primary shots: uranium, timers and both events of each
// shot predicted as the server fires them.
TEST_F(PredictionAgreementTest, GaussPrimaryShots) {
  gSkillData.sk_plr_gauss = 20;
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  ASSERT_NE(gauss, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 12; ++i) steps.push_back({IN_ATTACK, 50});
  for (int i = 0; i < 5; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunAndCompare(WEAPON_GAUSS, steps), 6u) << "three shots, two events each";
  EXPECT_GE(CheckGaussPushes(), 3) << "no push back";
  EXPECT_LT(player->m_rgAmmo[gauss->m_iPrimaryAmmoType], 20);
}

// A held charge: the spin, the uranium burnt and the released shot agree.
TEST_F(PredictionAgreementTest, GaussChargeAndRelease) {
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  ASSERT_NE(gauss, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 30; ++i) steps.push_back({IN_ATTACK2, 50});
  for (int i = 0; i < 5; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunAndCompare(WEAPON_GAUSS, steps), 3u) << "the spin, the shot and its stop";
  EXPECT_EQ(CheckGaussPushes(), 1) << "pushed back by the charge";
  EXPECT_LT(player->m_rgAmmo[gauss->m_iPrimaryAmmoType], 19) << "burnt while held";
  EXPECT_EQ(gauss->m_fInAttack, 0) << "released";
}

// A held charge predicted 100 ms behind the server: the client charges and
// burns as much as the server does, not more.
TEST_F(PredictionAgreementTest, GaussChargeAndReleaseWithLatency) {
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  ASSERT_NE(gauss, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 30; ++i) steps.push_back({IN_ATTACK2, 50});
  for (int i = 0; i < 5; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunLaggedAndCompare(WEAPON_GAUSS, steps, 2), 3u) << "the spin, the shot and its stop";
  EXPECT_LT(player->m_rgAmmo[gauss->m_iPrimaryAmmoType], 19) << "burnt while held";
  EXPECT_EQ(gauss->m_fInAttack, 0) << "released";
}

// The shotgun: single and double loads, and the shell-by-shell reload that
// the idles drive, interrupted by a shot.
TEST_F(PredictionAgreementTest, ShotgunShotsAndItsReload) {
  auto *shotgun = PickUp<CShotgun>("weapon_shotgun");
  ASSERT_NE(shotgun, nullptr);
  player->m_rgAmmo[shotgun->m_iPrimaryAmmoType] = 4;
  shotgun->m_iClip = 3;
  std::vector<Step> steps(6, {0, 100});
  steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 8; ++i) steps.push_back({0, 100});
  steps.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 25; ++i) steps.push_back({0, 100});  // empty: shells go in one by one
  steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 30; ++i) steps.push_back({0, 100});
  const size_t shots = RunAndCompare(WEAPON_SHOTGUN, steps);
  EXPECT_GE(shots, 2u);
  EXPECT_EQ(player->m_rgAmmo[shotgun->m_iPrimaryAmmoType], 0) << "every shell went in";
  EXPECT_GT(shotgun->m_iClip, 0);
}

// The rocket launcher: a rocket, the reload that follows, the guidance
// switched off and on; its guidance travels in the client data.
TEST_F(PredictionAgreementTest, RocketLauncherShotAndGuidance) {
  auto *launcher = PickUp<CRpg>("weapon_rpg");
  ASSERT_NE(launcher, nullptr);
  player->m_rgAmmo[launcher->m_iPrimaryAmmoType] = 1;
  std::vector<Step> steps(6, {0, 100});
  steps.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 3; ++i) steps.push_back({0, 100});
  steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 40; ++i) steps.push_back({0, 100});
  const size_t shots = RunAndCompare(WEAPON_RPG, steps);
  EXPECT_EQ(shots, 1u);
  EXPECT_EQ(launcher->m_iClip, 1) << "reloaded with the guidance off";
}

// The hand grenade: the pin pulled, held, thrown; then the next one.
TEST_F(PredictionAgreementTest, HandGrenadeThrows) {
  auto *grenade = PickUp<CHandGrenade>("weapon_handgrenade");
  ASSERT_NE(grenade, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int throwNumber = 0; throwNumber < 2; ++throwNumber) {
    for (int i = 0; i < 4; ++i) steps.push_back({IN_ATTACK, 100});
    for (int i = 0; i < 12; ++i) steps.push_back({0, 100});
  }
  RunAndCompare(WEAPON_HANDGRENADE, steps);
  EXPECT_EQ(player->m_rgAmmo[grenade->m_iPrimaryAmmoType], 3);
}

// The crowbar in open air: each swing misses on both sides and takes the
// miss timing; the client schedules no second swing.
TEST_F(PredictionAgreementTest, CrowbarSwings) {
  auto *crowbar = PickUp<CCrowbar>("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 12; ++i) steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 3; ++i) steps.push_back({0, 100});
  EXPECT_EQ(RunAndCompare(WEAPON_CROWBAR, steps), 3u) << "a swing every half second";
}

// A swing the server lands: the client still predicts the miss, and the next
// prediction starts from the server's timer.
TEST_F(PredictionAgreementTest, CrowbarHitIsPredictedAsAMiss) {
  auto *crowbar = PickUp<CCrowbar>("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);
  for (int i = 0; i < 6; ++i) Press(0);
  const Vector gun = player->GetGunPosition();
  host.edict(0)->v.solid = SOLID_BSP;
  host.worldBoxes.push_back({gun + Vector(20, -64, -64), gun + Vector(40, 64, 64)});
  usercmd_s cmd{};
  cmd.buttons = IN_ATTACK;
  cmd.msec = 10;
  const local_state_s before = Acknowledged();
  const local_state_s predicted = client.predictCommand(before, cmd, true, host.globals().time, 77);
  host.globals().frame_time = 0.01f;
  host.runCommand(1, cmd);
  const local_state_s after = Acknowledged();
  EXPECT_NEAR(predicted.weapondata[WEAPON_CROWBAR].m_flNextPrimaryAttack, 0.49f, 1e-4) << "the miss";
  EXPECT_NEAR(after.weapondata[WEAPON_CROWBAR].m_flNextPrimaryAttack, 0.24f, 1e-4) << "the server's hit";
  cmd.buttons = 0;
  const local_state_s next = client.predictCommand(after, cmd, true, host.globals().time, 78);
  EXPECT_NEAR(next.weapondata[WEAPON_CROWBAR].m_flNextPrimaryAttack, 0.23f, 1e-4) << "the server's timer goes on";
}

// The revolver: shots until the clip is empty, the reload that follows once
// the trigger is let go, and a reload by the button. (Held on an empty clip
// the server clicks while the client, whose registry names no ammunition,
// reloads: the next acknowledged state puts that right.)
TEST_F(PredictionAgreementTest, RevolverShotsAndReload) {
  auto *python = PickUp<CPython>("weapon_357");
  ASSERT_NE(python, nullptr);
  player->m_rgAmmo[python->m_iPrimaryAmmoType] = 12;
  python->m_iClip = 2;
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 10; ++i) steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 40; ++i) steps.push_back({0, 100});
  steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 10; ++i) steps.push_back({0, 100});
  steps.push_back({IN_RELOAD, 100});
  for (int i = 0; i < 40; ++i) steps.push_back({0, 100});
  EXPECT_EQ(RunAndCompare(WEAPON_PYTHON, steps), 3u);
  EXPECT_EQ(python->m_iClip, 6);
  EXPECT_EQ(player->m_rgAmmo[python->m_iPrimaryAmmoType], 5);
}

// The automatic rifle: bursts with the shared spread, a launched grenade and
// the reload of an emptied clip.
TEST_F(PredictionAgreementTest, RifleBurstsAndGrenade) {
  auto *rifle = PickUp<CMP5>("weapon_9mmAR");
  ASSERT_NE(rifle, nullptr);
  player->m_rgAmmo[rifle->m_iPrimaryAmmoType] = 20;
  player->m_rgAmmo[rifle->m_iSecondaryAmmoType] = 2;
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 40; ++i) steps.push_back({IN_ATTACK, 50});
  steps.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 40; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunAndCompare(WEAPON_MP5, steps), 20u);
  EXPECT_EQ(player->m_rgAmmo[rifle->m_iSecondaryAmmoType], 1);
}

// The egon: the start-up, the running beam, and the stop when let go.
TEST_F(PredictionAgreementTest, EgonStartRunAndStop) {
  auto *egon = PickUp<CEgon>("weapon_egon");
  ASSERT_NE(egon, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 20; ++i) steps.push_back({IN_ATTACK, 50});
  for (int i = 0; i < 25; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunAndCompare(WEAPON_EGON, steps), 2u) << "the start-up and the running sound";
}

// Snarks thrown while the path ahead is free.
TEST_F(PredictionAgreementTest, SnarkThrows) {
  auto *snarks = PickUp<CSqueak>("weapon_snark");
  ASSERT_NE(snarks, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 8; ++i) steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 20; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunAndCompare(WEAPON_SNARK, steps), 2u);
}

// The hornet gun: a volley of darts. (The
// steady fire counts from the shot before, a time the hand-over keeps only
// down to -0.001, so its timer is predicted to within a frame.)
TEST_F(PredictionAgreementTest, HornetGunVolley) {
  auto *gun = PickUp<CHgun>("weapon_hornetgun");
  ASSERT_NE(gun, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 6; ++i) steps.push_back({IN_ATTACK2, 100});
  for (int i = 0; i < 30; ++i) steps.push_back({0, 100});
  EXPECT_EQ(RunAndCompare(kHornetGun, steps), 6u);
  EXPECT_EQ(player->m_rgAmmo[gun->m_iPrimaryAmmoType], 2);
}

// The trip mine in open air: nothing to stick to on either side, so nothing
// is placed or used up.
TEST_F(PredictionAgreementTest, TripmineWithNothingToStickTo) {
  auto *mines = PickUp<CTripmine>("weapon_tripmine");
  ASSERT_NE(mines, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 5; ++i) steps.push_back({IN_ATTACK, 100});
  for (int i = 0; i < 20; ++i) steps.push_back({0, 100});
  RunAndCompare(kTripmine, steps);
  EXPECT_EQ(player->m_rgAmmo[mines->m_iPrimaryAmmoType], 1);
}

}  // namespace
