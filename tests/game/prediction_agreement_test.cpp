// The server and the client's prediction of it, run side by side for one
// player: every command the server runs, the client predicts from what the
// server acknowledged, and both must reach the same weapon state and draw the
// same spread from the command's seed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client_host.h"
#include "gauss.h"
#include "usercmd.h"
#include "weapons_fixture.h"

extern "C" void weapon_gauss(entvars_t *pev);

namespace {

constexpr int kCrossbow = 6;
constexpr int kSatchel = 14;

class PredictionAgreementTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    factories.insert({{"weapon_shotgun", weapon_shotgun}, {"weapon_rpg", weapon_rpg}});
    std::string error;
    ASSERT_TRUE(client.loadClient(VT_GLINT_AMD64, &error)) << error;
    client.players[1].name = "ann";
    ASSERT_TRUE(client.startUp(&error)) << error;
    Begin();
    host.clientSlot(player->edict())->local_weapons = true;
  }
  void TearDown() override {
    client.entries().HUD_Shutdown();
    WeaponsTest::TearDown();
  }

  // What the server sent its client after the last frame.
  local_state_s Acknowledged() {
    host.sendSnapshots();
    return vt::host::AcknowledgedState(host.snapshots[1], 1);
  }

  // The time until a timer runs out; the two sides floor a spent timer
  // differently, and any value at or below 0 means ready.
  static float Until(float timer) { return timer > 0 ? timer : 0; }

  struct Step {
    int buttons;
    int msec;
  };

  // Runs the commands on the server and predicts each on the client from the
  // state the server acknowledged before it; compares what the weapon in
  // hand reached after every command. Answers the shots fired.
  size_t RunAndCompare(int id, const std::vector<Step> &steps) {
    unsigned int seed = 5000;
    size_t shots = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      usercmd_s cmd{};
      cmd.buttons = static_cast<unsigned short>(steps[i].buttons);
      cmd.msec = static_cast<unsigned char>(steps[i].msec);
      const local_state_s before = Acknowledged();
      ++seed;

      client.playedEvents.clear();
      const local_state_s predicted =
          client.predictCommand(before, cmd, true, host.globals().time, seed);

      messages.clear();
      host.globals().frame_time = steps[i].msec / 1000.0f;
      host.scriptedLongs.push_back(static_cast<int32_t>(seed));
      host.runCommand(1, cmd);
      const local_state_s after = Acknowledged();

      const weapon_data_s &server = after.weapondata[id];
      const weapon_data_s &mine = predicted.weapondata[id];
      SCOPED_TRACE("command " + std::to_string(i));
      EXPECT_EQ(mine.m_iClip, server.m_iClip);
      EXPECT_EQ(mine.m_fInReload, server.m_fInReload);
      EXPECT_NEAR(Until(mine.m_flNextPrimaryAttack), Until(server.m_flNextPrimaryAttack), 1e-4);
      EXPECT_NEAR(Until(mine.m_flNextSecondaryAttack), Until(server.m_flNextSecondaryAttack), 1e-4);
      EXPECT_NEAR(Until(mine.m_flTimeWeaponIdle), Until(server.m_flTimeWeaponIdle), 1e-4);
      EXPECT_NEAR(Until(predicted.client.m_flNextAttack), Until(after.client.m_flNextAttack), 1e-4);
      EXPECT_FLOAT_EQ(predicted.client.vuser4[1], after.client.vuser4[1]) << "carried ammunition";

      EXPECT_EQ(client.playedEvents.size(), messages.events.size()) << "shots";
      if (client.playedEvents.size() != messages.events.size()) return shots;
      shots += messages.events.size();
      for (size_t e = 0; e < messages.events.size(); ++e) {
        EXPECT_EQ(client.playedEvents[e].script, host.eventScripts.at(messages.events[e].index - 1u));
        EXPECT_FLOAT_EQ(client.playedEvents[e].f1, messages.events[e].f1) << "spread";
        EXPECT_FLOAT_EQ(client.playedEvents[e].f2, messages.events[e].f2) << "spread";
        EXPECT_EQ(client.playedEvents[e].b1, messages.events[e].b1);
      }
    }
    return shots;
  }

  vt::host::ClientHost client;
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
  EXPECT_EQ(satchel->m_chargeReady, 0) << "satchels back in hand";
  EXPECT_EQ(player->m_rgAmmo[satchel->m_iPrimaryAmmoType], 2);
}

// The gauss gun's primary shots: uranium, timers and both events of each
// shot predicted as the server fires them.
TEST_F(PredictionAgreementTest, GaussPrimaryShots) {
  factories["weapon_gauss"] = weapon_gauss;
  W_Precache();
  gSkillData.sk_plr_gauss = 20;
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  ASSERT_NE(gauss, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 12; ++i) steps.push_back({IN_ATTACK, 50});
  for (int i = 0; i < 5; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunAndCompare(WEAPON_GAUSS, steps), 6u) << "three shots, two events each";
  EXPECT_LT(player->m_rgAmmo[gauss->m_iPrimaryAmmoType], 20);
}

// A held charge: the spin, the uranium burnt and the released shot agree.
TEST_F(PredictionAgreementTest, GaussChargeAndRelease) {
  factories["weapon_gauss"] = weapon_gauss;
  W_Precache();
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  ASSERT_NE(gauss, nullptr);
  std::vector<Step> steps(6, {0, 100});
  for (int i = 0; i < 30; ++i) steps.push_back({IN_ATTACK2, 50});
  for (int i = 0; i < 5; ++i) steps.push_back({0, 100});
  EXPECT_GE(RunAndCompare(WEAPON_GAUSS, steps), 3u) << "the spin, the shot and its stop";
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

}  // namespace
