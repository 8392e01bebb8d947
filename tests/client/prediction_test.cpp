// Weapon prediction as the engine runs it: the acknowledged state of the
// pistol in, the predicted state out, with what the shooter sees and hears.
#include <climits>
#include <cmath>

#include "client_fixture.h"
#include "delta_records.h"
#include "shared_random.h"
#include "usercmd.h"

namespace {

// Serves both as the weapon's identifier and as its index in weapondata.
constexpr int kPistol = 2;
// The pistol's clip as glint_amd64 predicts it: the framework's pistol.
constexpr int kPistolClip = 25;
constexpr int k9mm = 1;  // the ammunition type the server gave "9mm"
// Bits of usercmd_s::buttons, which may be combined.
enum { kAttack = 1, kAttack2 = 0x800, kReload = 0x2000 };

class PredictionTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The scripts as the engine numbered them when the pistol first precached them.
    host.eventScripts = {"events/glock1.sc", "events/glock2.sc"};
    StartUp();
  }
  // One test switches cl_lw off. Restoring it here rather than in that test covers an early exit
  // through a failed assertion too.
  void TearDown() override {
    host.console.find("cl_lw")->value = 1;
    ClientTest::TearDown();
  }

  // The pistol in hand with its clip and 30 cartridges carried, ready to fire.
  static local_state_s Holding(int clip, int carried = 30) {
    // Everything not set below is zero: no attack delay is pending and no reload is under way, so
    // a button acts at once.
    local_state_s s{};
    s.client.m_iId = kPistol;
    s.client.health = 100;
    s.client.viewmodel = 1;
    s.client.fov = 90;
    s.client.weaponanim = 7;  // the pistol's draw
    s.client.vuser3[2] = -1;
    s.client.vuser4[0] = k9mm;
    // The carried count travels as a float, in two fields that must agree. INT_MAX becomes
    // 2147483648, one more than an int holds, which the reload test relies on.
    s.client.vuser4[1] = static_cast<float>(carried);
    s.client.vuser1[0] = static_cast<float>(carried);
    s.playerstate.origin = Vector(10, 20, 30);
    weapon_data_s &pistol = s.weapondata[kPistol];
    pistol.m_iId = kPistol;
    pistol.m_iClip = clip;
    // Long enough that a 10 ms command leaves the idle time unexpired.
    pistol.m_flTimeWeaponIdle = 5;
    return s;
  }

  // Runs one command from the given state and returns the predicted one. Pass first as false to
  // replay a command already predicted; the seed decides the spread of a shot.
  local_state_s Predict(const local_state_s &from, int buttons, int msec = 10, bool first = true,
                        unsigned int seed = 1234) {
    usercmd_s cmd{};
    cmd.buttons = static_cast<unsigned short>(buttons);
    cmd.msec = static_cast<unsigned char>(msec);
    return host.predictCommand(from, cmd, first, 1.0, seed);
  }
};

TEST_F(PredictionTest, ReloadFillsTheClipOnceTheAttackDelayIsOver) {
  local_state_s from = Holding(5);
  from.weapondata[kPistol].m_fInReload = 1;
  from.client.m_flNextAttack = 0.2f;
  const local_state_s waiting = Predict(from, 0);
  EXPECT_EQ(waiting.weapondata[kPistol].m_iClip, 5) << "the reload's delay is not over";
  // The 10 ms command takes 0.01 off the delay of 0.2.
  EXPECT_FLOAT_EQ(waiting.client.m_flNextAttack, 0.19f);

  from.client.m_flNextAttack = 0;
  const local_state_s done = Predict(from, 0);
  EXPECT_EQ(done.weapondata[kPistol].m_iClip, kPistolClip);
  EXPECT_EQ(done.weapondata[kPistol].m_fInReload, 0);
  // Filling the clip from 5 to 25 takes 20 cartridges, leaving 10 of the 30.
  EXPECT_FLOAT_EQ(done.client.vuser4[1], 30 - (kPistolClip - 5));
}

// A clip or stock the server reports beyond reason is reloaded without
// leaving what a whole number holds.
TEST_F(PredictionTest, ReloadOfClipsBeyondReasonStaysWhole) {
  // With INT_MIN in the clip the room exceeds an int, so all 30 carried go in. With INT_MAX in the
  // clip the surplus returns to the stock, which stops at INT_MAX, and the remaining 30 stay in
  // the clip. A clip of -5 takes 30 to reach 25.
  struct Case {
    int clip, carried, clipAfter, carriedAfter;
  } const cases[] = {{INT_MIN, 30, INT_MIN + 30, 0},
                     {INT_MAX, 30, 30, INT_MAX},
                     {-5, INT_MAX, kPistolClip, INT_MAX - (kPistolClip + 5)}};
  for (const Case &c : cases) {
    local_state_s from = Holding(c.clip, c.carried);
    from.weapondata[kPistol].m_fInReload = 1;
    const local_state_s to = Predict(from, 0);
    EXPECT_EQ(to.weapondata[kPistol].m_iClip, c.clipAfter) << c.clip;
    EXPECT_FLOAT_EQ(to.client.vuser4[1], static_cast<float>(c.carriedAfter)) << c.clip;
  }
}

TEST_F(PredictionTest, ReloadButtonStartsAReloadOnlyWithRoomAndCartridges) {
  // The cases sit on both sides of each limit: 24 in the clip still leaves room, 25 does not, and
  // an empty stock prevents a reload whatever the room.
  struct Case {
    int clip, carried;
    bool reloads;
  } const cases[] = {{5, 30, true}, {kPistolClip - 1, 30, true}, {kPistolClip, 30, false}, {5, 0, false}};
  for (const Case &c : cases) {
    const local_state_s to = Predict(Holding(c.clip, c.carried), kReload);
    EXPECT_EQ(to.weapondata[kPistol].m_fInReload, c.reloads ? 1 : 0) << c.clip << " " << c.carried;
    // The button only begins the reload; cartridges move in a later command, once the delay has
    // passed.
    EXPECT_EQ(to.weapondata[kPistol].m_iClip, c.clip);
    if (c.reloads) {
      // The delay of 1.5 s is set first and then counted down by the same command's 10 ms, giving
      // 1.49.
      EXPECT_FLOAT_EQ(to.client.m_flNextAttack, 1.5f - 0.01f);
    }
  }
}

TEST_F(PredictionTest, ShotIsHeardOnceAndSpreadsAsTheServerDraws) {
  host.playedEvents.clear();
  const local_state_s to = Predict(Holding(17), kAttack2, 10, true, 1234);
  EXPECT_EQ(to.weapondata[kPistol].m_iClip, 16);
  // Both attacks are held back, whichever one fired: 0.2 s, less the 10 ms of this command.
  EXPECT_FLOAT_EQ(to.weapondata[kPistol].m_flNextPrimaryAttack, 0.2f - 0.01f);
  EXPECT_FLOAT_EQ(to.weapondata[kPistol].m_flNextSecondaryAttack, 0.2f - 0.01f);
  ASSERT_EQ(host.playedEvents.size(), 1u);
  const vt::host::ClientPlayedEvent &shot = host.playedEvents[0];
  EXPECT_EQ(shot.script, "events/glock2.sc");
  // Each axis adds two draws from -0.5 to 0.5, so it lies within -1 to 1 and favours the middle.
  // The four draws use the command's seed plus 1 to 4, in this order; another order or offset
  // would part the predicted shot from the server's.
  const float x = UTIL_SharedRandomFloat(1235, -0.5f, 0.5f) + UTIL_SharedRandomFloat(1236, -0.5f, 0.5f);
  const float y = UTIL_SharedRandomFloat(1237, -0.5f, 0.5f) + UTIL_SharedRandomFloat(1238, -0.5f, 0.5f);
  EXPECT_FLOAT_EQ(shot.f1, x * 0.1f);
  EXPECT_FLOAT_EQ(shot.f2, y * 0.1f);
  EXPECT_EQ(shot.origin, Vector(10, 20, 30)) << "the predicted origin stands in for the weapon's";
  EXPECT_EQ(shot.b1, 0);

  // The engine predicts the command again: the same state, nothing heard.
  const local_state_s again = Predict(Holding(17), kAttack2, 10, false, 1234);
  // The replay still takes the cartridge from the clip, since it starts from the same acknowledged
  // state; only the event is held back.
  EXPECT_EQ(again.weapondata[kPistol].m_iClip, 16);
  EXPECT_EQ(host.playedEvents.size(), 1u);

  // Holding both attacks fires only the secondary one.
  host.playedEvents.clear();
  Predict(Holding(17), kAttack | kAttack2);
  ASSERT_EQ(host.playedEvents.size(), 1u);
  EXPECT_EQ(host.playedEvents[0].script, "events/glock2.sc");
}

TEST_F(PredictionTest, TimersCountDownByTheCommandAndStopAtTheirFloors) {
  // The last case starts below both floors: -5 less 0.01 is raised to -1 for the primary attack,
  // but to -0.001 for the secondary attack and fuser1.
  struct Case {
    int msec;
    float in, primary, other;
  } const cases[] = {{0, 0.25f, 0.25f, 0.25f}, {100, 0.25f, 0.15f, 0.15f}, {10, -5, -1.0f, -0.001f}};
  for (const Case &c : cases) {
    local_state_s from = Holding(17);
    weapon_data_s &pistol = from.weapondata[kPistol];
    pistol.m_flNextPrimaryAttack = pistol.m_flNextSecondaryAttack = pistol.fuser1 = c.in;
    pistol.m_flTimeWeaponIdle = 30;
    const weapon_data_s &out = Predict(from, 0, c.msec).weapondata[kPistol];
    EXPECT_FLOAT_EQ(out.m_flNextPrimaryAttack, c.primary) << c.msec << " " << c.in;
    EXPECT_FLOAT_EQ(out.m_flNextSecondaryAttack, c.other) << c.msec << " " << c.in;
    EXPECT_FLOAT_EQ(out.fuser1, c.other) << c.msec << " " << c.in;
  }
}

TEST_F(PredictionTest, RecordsOfUnpredictedIdentifiersAreZeroed) {
  local_state_s from = Holding(17);
  for (int id : {5, 22, 31}) {
    // Non-zero values go in, so zeros coming out show that the record was cleared and not merely
    // left empty.
    from.weapondata[id].m_iId = id;
    from.weapondata[id].m_iClip = 9;
  }
  const local_state_s to = Predict(from, 0);
  for (int id : {5, 22, 31}) {
    EXPECT_EQ(to.weapondata[id].m_iId, 0) << id;
    EXPECT_EQ(to.weapondata[id].m_iClip, 0) << id;
  }
  EXPECT_EQ(to.weapondata[kPistol].m_iId, kPistol) << "the engine's identifier field is left alone";
  EXPECT_EQ(to.weapondata[kPistol].m_iClip, 17);
}

TEST_F(PredictionTest, OutsideIdentifiersAndSelectionsDoNothing) {
  // Besides zero and identifiers with no predicted weapon, this tries -3 and 1000, which would
  // index outside weapondata if used unchecked. The attack button is down, so a wrongly chosen
  // pistol would lose a cartridge.
  for (int id : {0, 5, 22, 25, -3, 1000}) {
    local_state_s from = Holding(17);
    from.client.m_iId = id;
    const local_state_s to = Predict(from, kAttack);
    EXPECT_EQ(to.weapondata[kPistol].m_iClip, 17) << id;
    EXPECT_EQ(to.client.m_iId, id);
  }
  // Zero, the pistol already held, and values up to 255, the largest the field carries: each must
  // leave the pistol in hand.
  for (int select : {0, 2, 40, 255}) {
    usercmd_s cmd{};
    cmd.msec = 10;
    cmd.weapon_select = static_cast<unsigned char>(select);
    const local_state_s to = host.predictCommand(Holding(17), cmd, true, 1.0, 1);
    EXPECT_EQ(to.client.m_iId, kPistol) << select;
  }
}

// A satchel or snark nest drawn by a selection keeps the draw's idle of 1 s,
// as the zombie modification's server draws them.
TEST_F(PredictionTest, ADrawnSatchelOrSnarkNestKeepsTheDrawsIdle) {
  for (const int id : {14, 15}) {
    local_state_s from = Holding(17);
    from.weapondata[id].m_iId = id;
    from.weapondata[id].iuser1 = 1;  // a satchel's charge out: the radio may be drawn
    // Differs from the draw's 1 s on purpose: the result is 1 - 0.01 = 0.99 if the draw set the
    // time, but would be 4.99 if the old one had merely counted down.
    from.weapondata[id].m_flTimeWeaponIdle = 5;
    usercmd_s cmd{};
    cmd.msec = 10;
    cmd.weapon_select = static_cast<unsigned char>(id);
    const local_state_s to = host.predictCommand(from, cmd, true, 1.0, 1);
    ASSERT_EQ(to.client.m_iId, id);
    EXPECT_NEAR(to.weapondata[id].m_flTimeWeaponIdle, 0.99f, 1e-4) << id;
  }
}

TEST_F(PredictionTest, WithoutPredictionOnlyTheFieldOfViewIsCarried) {
  Predict(Holding(17), 0);  // the last field of view: 90
  host.console.find("cl_lw")->value = 0;
  local_state_s from = Holding(17);
  from.client.fov = 40;
  const local_state_s to = Predict(from, kAttack);
  // The result is the 90 remembered from the earlier predicted command, not the 40 passed in.
  EXPECT_FLOAT_EQ(to.client.fov, 90);
  EXPECT_EQ(to.weapondata[kPistol].m_iClip, 17);
  // Compares every record byte for byte, so even a timer counted down by the command would show.
  EXPECT_EQ(std::memcmp(to.weapondata, from.weapondata, sizeof(to.weapondata)), 0);
}

// The change from dead to alive is noticed across calls, so the order alive, dead, alive matters.
TEST_F(PredictionTest, ComingBackToLifeDrawsTheWeaponOnce) {
  Predict(Holding(17), 0);  // alive, the pistol in hand
  local_state_s dead = Holding(17);
  dead.client.health = 0;
  Predict(dead, 0);
  // Forgets the calls of the first two commands, leaving only those of the return to life to be
  // counted.
  host.clearLogs();
  Predict(Holding(17), 0);
  const auto draws = host.callsOf(66);
  ASSERT_EQ(draws.size(), 1u);
  // The 7 is the weaponanim that Holding sets; the space after it keeps a number such as 70 from
  // matching.
  EXPECT_EQ(draws[0]->detail.substr(0, 2), "7 ") << "the pistol's draw animation";
  Predict(Holding(17), 0, 10, false);
  EXPECT_EQ(host.callsOf(66).size(), 1u) << "a replay changes nothing";
}

}  // namespace
