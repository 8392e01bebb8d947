// The view: the camera and view model the library places each frame.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "pm_defs.h"

namespace {

using vt::host::ClientCall;

// Runs V_CalcRefdef frame by frame on one set of refresh parameters and compares the eye, angles
// and view model it leaves behind. SetUp gives a living player standing still with no punch from
// the test itself, so each test changes only the inputs it is about. The parameters carry over
// between frames: output fields such as vieworg and nextView keep the last pass's values until
// something overwrites them. The spectator variables are globals and are cleared on both sides of
// each test.
class ViewTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    ASSERT_EQ(host.getStudioModelInterface(), 1);
    g_iUser1 = g_iUser2 = g_iUser3 = 0;
    v_idlescale = 0;
    moves.rollangle = 0;
    moves.rollspeed = 200;
    params.time = 1;
    params.frametime = 0.05f;
    params.viewheight = Vector(0, 0, 28);
    params.health = 100;
    params.maxclients = 1;
    params.viewentity = 1;
    params.max_entities = 64;
    params.hardware = 1;
    params.viewsize = 120;
    params.movevars = &moves;
    // Start-up makes host calls of its own; dropping them lets a test count just the calls its
    // frames cause.
    host.clearLogs();
  }
  void TearDown() override {
    g_iUser1 = g_iUser2 = g_iUser3 = 0;
    ClientTest::TearDown();
  }

  // One frame later by the frame time.
  void Frame() {
    // The clock moves before the view is worked out, so the first frame of a test runs at 1 +
    // frametime. A test may change frametime between calls; both lines then use the new step.
    params.time += params.frametime;
    V_CalcRefdef(&params);
  }
  // What remains of the eye's height once the origin, the 28 of SetUp's viewheight and the fixed
  // 1/32 nudge are taken off: the bob, less any lag from step smoothing. A test that changes
  // viewheight cannot use it.
  float EyeHeight() const { return params.vieworg[2] - params.simorg[2] - 28 - 1.0f / 32; }

  movevars_s moves{};
  ref_params_s params{};
};

// At speed 300 the bob's amplitude is 3, and four frames of 0.05 s reach the quarter cycle where
// the sine is 1. At 3000 the amplitude would be 30, so the upper cap of 4 and the lower one of -7
// both come into play.
TEST_F(ViewTest, BobPeaksAQuarterIntoItsCycleAndStaysWithinItsCaps) {
  params.simvel = Vector(300, 0, 0);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_NEAR(EyeHeight(), 3.0f, 1e-4f) << "0.2 s into the 0.8 s cycle: 0.3 x 3 + 0.7 x 3";
  // -1 means no ground entity. The velocity drops to zero in the same frame, so a bob recomputed
  // from speed would fall to 0 instead of staying at 3.
  params.onground = -1;
  params.simvel = Vector(0, 0, 0);
  Frame();
  EXPECT_NEAR(EyeHeight(), 3.0f, 1e-4f) << "in the air the bob keeps its value";

  params.onground = 0;
  params.simvel = Vector(3000, 0, 0);
  float highest = -100, lowest = 100;
  // 40 frames of 0.05 s cover 2 s, two and a half cycles, so both the highest and the lowest point
  // are passed.
  for (int i = 0; i < 40; ++i) {
    Frame();
    highest = std::max(highest, EyeHeight());
    lowest = std::min(lowest, EyeHeight());
  }
  EXPECT_NEAR(highest, 4, 1e-4f);
  EXPECT_NEAR(lowest, -7, 1e-4f);
}

TEST_F(ViewTest, DeadPlayersRollOntoTheirSide) {
  host.entity(1)->angles = Vector(0, 0, 0);
  params.simvel = Vector(0, 100, 0);
  Frame();
  EXPECT_NE(params.viewangles[2], 0) << "side movement rolls the view";
  // The sideways velocity stays in place, so an exact 80 shows that the dead player's roll
  // replaces the movement roll and is not added to it.
  params.health = 0;
  Frame();
  EXPECT_EQ(params.viewangles[2], 80);
}

TEST_F(ViewTest, ViewSizeRaisesTheViewModel) {
  Frame();
  const float at_120 = host.viewModel.origin[2];
  params.viewsize = 100;
  Frame();
  // Only viewsize differs between the two frames and the player stands still, so the difference
  // contains no bob or step lag.
  EXPECT_FLOAT_EQ(host.viewModel.origin[2] - at_120, 2);
}

TEST_F(ViewTest, StepsUpAreSmoothedAt150UnitsASecond) {
  params.frametime = 0.01f;
  // Gives the smoothing a starting height of 0; the jump to 20 below is then seen as a step up.
  Frame();
  params.simorg[2] = 20;
  std::vector<float> lag;
  // Each 0.01 s frame may climb 1.5 units. The first would leave the eye 18.5 behind and is held
  // at 18; the next ones give 16.5, 15 and 13.5.
  for (int i = 0; i < 4; ++i) {
    Frame();
    lag.push_back(20 + 28 + 1.0f / 32 - params.vieworg[2]);
  }
  EXPECT_NEAR(lag[0], 18, 1e-3f) << "never more than 18 behind";
  EXPECT_NEAR(lag[1], 16.5f, 1e-3f);
  EXPECT_NEAR(lag[2], 15, 1e-3f);
  // The gap is the same as without a step. Had only the eye been smoothed, it would be off by the
  // 13.5 units of lag left after the fourth frame.
  EXPECT_NEAR(params.vieworg[2] - host.viewModel.origin[2], 1 + 1.0f / 32, 1e-3f)
      << "the view model lags with the view";
}

TEST_F(ViewTest, PunchesAddToTheViewAndDecay) {
  V_PunchAxis(0, 10);
  params.frametime = 0.1f;
  Frame();
  // The frame shows the full punch and shrinks the stored value afterwards, so the view has 10
  // while 8.5 waits for the next frame.
  EXPECT_FLOAT_EQ(params.viewangles[0], 10);
  EXPECT_FLOAT_EQ(g_ev_punchangle[0], 8.5f) << "10 - (10 + 5) x 0.1";
}

// With the map's sky on, a frame is drawn twice: first from the sky's camera
// without the view model, then the view as the first pass worked it out.
TEST_F(ViewTest, SkyIsDrawnFromItsCameraBeforeTheView) {
  model_s gun{};
  host.viewModel.model = &gun;
  gHUD.m_skyMode = 1;
  gHUD.m_skyPosition = Vector(-64, 32, 512);
  Frame();
  EXPECT_EQ(params.vieworg, Vector(-64, 32, 512));
  EXPECT_EQ(params.nextView, 1);
  EXPECT_EQ(host.viewModel.model, nullptr);

  // Wipes the sky camera's position, so the eye checked below can only come from what the first
  // pass saved. nextView is left at 1, which marks the next call as the second pass.
  params.vieworg = Vector(0, 0, 0);
  V_CalcRefdef(&params);  // the same frame's second pass
  EXPECT_EQ(params.nextView, 0);
  EXPECT_EQ(host.viewModel.model, &gun);
  EXPECT_NEAR(EyeHeight(), 0, 1e-4f) << "the eye of the first pass";

  gHUD.m_skyMode = 0;
  Frame();
  EXPECT_EQ(params.nextView, 0) << "no sky, one pass";
  EXPECT_NEAR(EyeHeight(), 0, 1e-4f);
}

TEST_F(ViewTest, NegativeLagSmoothingIsSetBackToZero) {
  host.console.set("cl_vsmoothing", "-1");
  params.smoothing = 1;
  params.maxclients = 2;
  Frame();
  // Stops the test here if the call is missing, since the next line indexes the list.
  ASSERT_EQ(host.callsOf(37).size(), 1u);
  EXPECT_EQ(host.callsOf(37)[0]->detail, "cl_vsmoothing 0");
  EXPECT_EQ(host.console.find("cl_vsmoothing")->value, 0);
}

TEST_F(ViewTest, LagSmoothingDrawsTheRecentPast) {
  host.console.set("cl_vsmoothing", "0.05");
  params.smoothing = 1;
  params.maxclients = 2;
  params.frametime = 0.1f;
  // Frames at 1.1, 1.2 and 1.3 s record x = 0, 10 and 20. Looking 0.05 s back from 1.3 gives 1.25,
  // halfway from 10 to 20. The smoothed origin is written back to simorg, which is why the loop
  // assigns x afresh and does not add to it.
  for (int i = 0; i < 3; ++i) {
    params.simorg[0] = 10.0f * i;
    Frame();
  }
  EXPECT_NEAR(params.simorg[0], 15, 1e-3f) << "halfway between the last two origins";
}

// Repeated and backward clock values give the origin history zero or negative intervals, and a bob
// cycle of 0 is a zero divisor. isfinite rejects both infinities and NaN.
TEST_F(ViewTest, ZeroOrNegativeTimeStepsAndABobWithoutCycleStayFinite) {
  host.console.set("cl_bobcycle", "0");
  host.console.set("cl_vsmoothing", "0.1");
  params.smoothing = 1;
  params.maxclients = 2;
  params.simvel = Vector(200, 50, 0);
  for (float step : {0.0f, -0.05f, 0.0f, 0.02f, -0.3f}) {
    params.frametime = step;
    // Rising every frame keeps the step smoothing at work during the bad time steps too.
    params.simorg[2] += 5;
    Frame();
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(params.vieworg[i])) << step;
      EXPECT_TRUE(std::isfinite(params.viewangles[i])) << step;
      EXPECT_TRUE(std::isfinite(host.viewModel.origin[i])) << step;
    }
  }
  for (float step : {0.0f, -0.1f}) {
    // The function takes no time argument; its step comes from this global. The yaw pair 20 and
    // -170 lies 190 apart, so the wrap past a half turn is exercised as well.
    v_frametime = step;
    float out[3];
    const float from[3] = {10, 20, 0}, to[3] = {50, -170, 5};
    V_SmoothInterpolateAngles(from, to, out, 120);
    for (float value : out) EXPECT_TRUE(std::isfinite(value)) << step;
  }
}

// At yaw 0 the camera backs away along negative x towards the wall face at -50. The trace stops at
// -18, and moving 4 units off the wall gives -14. v_lastDistance keeps the 18 from before that
// offset.
TEST_F(ViewTest, ChaseCameraIsStoppedByTheWorld) {
  host.command("spec_autodirector 0");  // the spectator's own chase camera
  g_iUser1 = 2;
  g_iUser2 = 2;
  host.entity(2)->origin = Vector(0, 0, 0);
  host.worldBoxes.push_back({Vector(-60, -100, -100), Vector(-50, 100, 100)});
  params.cl_viewangles = Vector(0, 0, 0);
  Frame();
  EXPECT_NEAR(params.vieworg[0], -14, 1e-3f) << "the camera's box meets the wall 18 units back, 4 off it";
  EXPECT_NEAR(params.vieworg[2], 28, 1e-3f);
  EXPECT_NEAR(v_lastDistance, 18, 1e-3f);
  const auto traces = host.callsOf(59);
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces[0]->detail, "0 2 -1");

  host.worldBoxes.clear();
  // With the wall gone the camera is at its full distance in the very next frame, with no easing
  // out from 18.
  Frame();
  EXPECT_NEAR(params.vieworg[0], -112, 1e-3f) << "cl_chasedist behind the target";
}

TEST_F(ViewTest, SpectatorsSeeTheWatchedPlayersWeaponOrNone) {
  host.spectateOnly = true;
  g_iUser1 = 4;
  g_iUser2 = 2;
  cl_entity_s *watched = host.entity(2);
  watched->origin = Vector(5, 6, 7);
  watched->curstate.solid = 3;
  const int view_model = host.addStudioModel("models/v_crowbar.mdl", {});
  watched->curstate.weaponmodel = host.addStudioModel("models/p_crowbar.mdl", {});
  Frame();
  EXPECT_EQ(host.viewModel.model, host.model(view_model));
  EXPECT_EQ(host.callsOf(66).size(), 1u) << "the view model starts its first animation";
  EXPECT_FLOAT_EQ(params.simorg[2], 7 + 28) << "in the watched player's eyes";

  // A weapon model without a matching view model must clear the crowbar left by the previous
  // frame.
  watched->curstate.weaponmodel = host.addStudioModel("models/p_unknown.mdl", {});
  Frame();
  EXPECT_EQ(host.viewModel.model, nullptr);
}

TEST_F(ViewTest, IntermissionShowsTheSimulatedOriginWithoutViewModel) {
  // Set beforehand so that the null below proves the frame removed it.
  host.viewModel.model = host.model(host.addStudioModel("models/v_crowbar.mdl", {}));
  params.intermission = 1;
  params.simorg = Vector(1, 2, 3);
  params.cl_viewangles = Vector(0, 90, 0);
  Frame();
  // Exact equality: neither the view height of 28 nor the 1/32 nudge is added during intermission.
  EXPECT_EQ(params.vieworg, Vector(1, 2, 3));
  EXPECT_EQ(host.viewModel.model, nullptr);
  EXPECT_EQ(v_origin, Vector(1, 2, 3));
}

// The inset pass places the overview file's inset window on the screen,
// doubled on a screen twice 1280 x 720; numbers no viewport holds are held at
// the nearest bound.
TEST_F(ViewTest, InsetPassPlacesTheOverviewsInsetWindow) {
  g_iUser1 = 4;
  g_iUser2 = 2;
  host.entity(2)->curstate.solid = 3;
  host.command("spec_pip 2");
  CHudSpectator &spectator = gHUD.m_spectator;
  // Copies, not references: gHUD is global, so both are put back at the end. The loop uses EXPECT,
  // which lets the restore run after a failed case.
  const auto overview = spectator.m_overview;
  const SCREENINFO screen = gHUD.m_screenInfo;
  gHUD.m_screenInfo.width = 2560;
  gHUD.m_screenInfo.height = 1440;
  struct Case {
    int inset[4];
    // Doubling 1 << 30 gives 2^31, one more than an int holds, so it is held at INT_MAX; -3 still
    // doubles to -6.
    int viewport[4];
  } const cases[] = {{{4, 4, 240, 180}, {8, 8, 480, 360}},
                     {{INT_MAX, INT_MIN, 0, 5}, {INT_MAX, INT_MIN, 0, 10}},
                     {{-3, 1 << 30, INT_MIN, INT_MAX}, {-6, INT_MAX, INT_MIN, INT_MAX}}};
  for (const Case &c : cases) {
    spectator.m_overview.insetWindowX = c.inset[0];
    spectator.m_overview.insetWindowY = c.inset[1];
    spectator.m_overview.insetWindowWidth = c.inset[2];
    spectator.m_overview.insetWindowHeight = c.inset[3];
    // Selects the inset pass; set for every case because V_CalcRefdef writes nextView itself.
    params.nextView = 1;
    Frame();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(params.viewport[i], c.viewport[i]) << c.inset[i];
  }
  spectator.m_overview = overview;
  gHUD.m_screenInfo = screen;
  host.command("spec_pip 1");
}

}  // namespace
