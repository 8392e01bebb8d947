// The third-person camera under its commands and limits, and the segments of
// the director's camera paths.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "client_fixture.h"

namespace {

// Each test sets view angles and console variables, runs CAM_Think by hand, then reads the result
// from the variables or from CL_CameraOffset. Nothing moves between updates, so the expected
// numbers depend on how often Think is called, not on time.
class ThirdPersonCameraTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    // The camera's own state outlives a host: back in the eyes, and the
    // wanted place at its defaults.
    CAM_ClearStates();
    for (const char *line : {"cam_idealdist 128", "cam_idealyaw 0", "cam_idealpitch 0"}) host.command(line);
    g_iUser1 = g_iUser2 = 0;
  }
  // The camera state and the two g_iUser globals are shared by the whole test program. Left set,
  // they would put a later test in third person.
  void TearDown() override {
    CAM_ClearStates();
    g_iUser1 = g_iUser2 = 0;
    ClientTest::TearDown();
  }

  float Variable(const char *name) { return host.table().get_cvar_float(name); }
  // The vector is not a position: x is the camera's pitch, y its yaw and z its distance.
  Vector Offset() {
    Vector offset;
    CL_CameraOffset(offset);
    return offset;
  }
  void View(float pitch, float yaw) {
    host.viewAngles[0] = pitch;
    host.viewAngles[1] = yaw;
  }
  void Think(int times = 1) {
    for (int i = 0; i < times; ++i) CAM_Think();
  }
};

TEST_F(ThirdPersonCameraTest, OnlySinglePlayerGamesSeeThemselves) {
  View(10, 20);
  host.maxClients = 8;
  host.command("thirdperson");
  // With 8 clients the request is neither served nor dropped. The variable keeps its 1 until an
  // update finds a single-player game, which then switches the view and clears it.
  host.command("cam_command 1");
  Think();
  EXPECT_EQ(CL_IsThirdPerson(), 0);
  EXPECT_EQ(Variable("cam_command"), 1) << "the request stands";

  host.maxClients = 1;
  Think();
  EXPECT_EQ(CL_IsThirdPerson(), 1);
  EXPECT_EQ(Variable("cam_command"), 0) << "served in the same update";
  EXPECT_EQ(Offset().z, 128) << "the wanted distance at once";

  host.command("cam_command 2");
  Think();
  EXPECT_EQ(CL_IsThirdPerson(), 0);
  host.command("thirdperson");
  // Entering the view copies pitch 10 and yaw 20 from the player's view and starts at distance 30,
  // the closest allowed. The wanted distance of 128 takes effect only with the next Think.
  EXPECT_TRUE(Offset() == Vector(10, 20, 30)) << "a new view starts in the eyes";

  // The server's view mode message puts the camera back in the eyes.
  EXPECT_EQ(host.deliverMessage("ViewMode", {}), 1);
  EXPECT_EQ(CL_IsThirdPerson(), 0);
}

TEST_F(ThirdPersonCameraTest, SpectatingOneselfIsThirdPerson) {
  // No thirdperson command has been given yet. The view counts as third person purely because the
  // spectated player is the local one, and stops doing so when the target becomes player 2.
  g_iUser1 = 4;
  g_iUser2 = 1;  // the local player
  EXPECT_EQ(CL_IsThirdPerson(), 1);
  g_iUser2 = 2;
  EXPECT_EQ(CL_IsThirdPerson(), 0);

  host.command("thirdperson");
  g_iUser2 = 1;
  host.maxClients = 4;
  Think();
  // Ending the spectating takes away the other reason for third person, so the result now shows
  // the camera's own state, which the Think with four clients switched off.
  g_iUser1 = 0;
  EXPECT_EQ(CL_IsThirdPerson(), 0) << "the camera's own view was turned off in multiplayer";
}

TEST_F(ThirdPersonCameraTest, KeysMoveTheWantedPlaceAndStopAtTheClosest) {
  host.command("thirdperson");
  host.command("cam_idealdist 32");
  host.command("cam_idealyaw 10");
  host.command("cam_idealpitch 5");
  // The keys stay held over the next three updates. Each update moves the distance by 1 and the
  // angles by 2.5: 32 to 31, 5 to 7.5 and 10 to 12.5.
  host.command("+camin");
  host.command("+campitchup");
  host.command("+camyawright");
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 31);
  EXPECT_EQ(Variable("cam_idealpitch"), 7.5f);
  EXPECT_EQ(Variable("cam_idealyaw"), 12.5f);
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 30);
  // Another step in would give 29, so the distance is held at 30 and both angles go to 0. The
  // pitch and yaw keys are still down, so the reset must come after their own steps; otherwise the
  // angles would read 2.5.
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 30) << "never closer";
  EXPECT_EQ(Variable("cam_idealpitch"), 0) << "the angles reset";
  EXPECT_EQ(Variable("cam_idealyaw"), 0);
  host.command("-camin");
  host.command("+camout");
  Think();
  // If the released key still counted as pressed, it would work against the step out. The plain
  // 30, 31, 32 shows that only +camout acts.
  EXPECT_EQ(Variable("cam_idealdist"), 31) << "the release reads as up";
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 32);
}

// The camera glides a quarter of the way each update, the short way round,
// and settles on the wrapped goal.
TEST_F(ThirdPersonCameraTest, GlidesTheShortWayToTheWrappedGoal) {
  struct Case {
    float startYaw, viewYaw, idealYaw;
    int updates;
    float yaw;
  } const cases[] = {
      {10, 350, 0, 1, 5},       // the gap exceeds 180: from 370 down towards 350
      {350, 350, 90, 40, 80},   // goal 440 settles at 80
      {0, 0, 40, 1, 10},        // a quarter of the way
      {0, 0, 40, 40, 40},
      {100, 100, -0.5f, 1, 99.5f},  // within a degree: snaps
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.startYaw);
    // Leaving third person first makes the next thirdperson command start a new view for each
    // case.
    CAM_ClearStates();
    // The view is set twice on purpose: the command copies the first yaw as the camera's starting
    // place, and the second yaw only shifts the goal.
    View(0, c.startYaw);
    host.command("thirdperson");
    View(0, c.viewYaw);
    host.command("cam_idealyaw " + std::to_string(c.idealYaw));
    Think(c.updates);
    EXPECT_NEAR(Offset().y, c.yaw, 1e-3);
  }
}

TEST_F(ThirdPersonCameraTest, SnapToSitsAtTheWantedAngles) {
  host.command("thirdperson");
  host.command("snapto");
  host.command("cam_idealyaw 30");
  host.command("cam_idealpitch 12");
  // One update per view is enough, even for the jump from 90 to 200, because snapping skips the
  // glide. Pitch is -5 + 12 = 7, and the yaw is always 30 ahead of the view.
  for (float yaw : {0.0f, 90.0f, 200.0f}) {
    View(-5, yaw);
    Think();
    const Vector offset = Offset();
    EXPECT_EQ(offset.x, 7);
    EXPECT_EQ(offset.y, yaw + 30);
    EXPECT_EQ(offset.z, 128);
  }
  // The command is a toggle, so the second call turns snapping off again.
  host.command("snapto");
  EXPECT_EQ(Variable("cam_snapto"), 0);
}

// The pointer is not read: orbit and distance modes see it at the window's
// corner, so they pull the wanted values to one end of their limits.
TEST_F(ThirdPersonCameraTest, MouseModesStayInsideTheirLimits) {
  host.command("+cammousemove");
  Think();
  EXPECT_EQ(Variable("cam_idealyaw"), 0) << "orbit needs the third-person view";

  host.command("thirdperson");
  host.command("+cammousemove");
  host.command("cam_idealpitch 50");
  // With the pointer read as (0, 0), these centres put it 320 left of and 240 above the middle. A
  // pixel is worth a quarter of a degree: yaw goes from 0 to -80, and pitch from 50 to -10, which
  // is held at 0.
  host.windowCentreX = 320;
  host.windowCentreY = 240;
  Think();
  EXPECT_EQ(Variable("cam_idealyaw"), -80);
  EXPECT_EQ(Variable("cam_idealpitch"), 0) << "held at c_minpitch";
  Think();
  EXPECT_EQ(Variable("cam_idealyaw"), -135) << "held at c_minyaw";

  // Negative centres put the same pointer right of and below the middle. Yaw gains about 25
  // degrees an update and has 270 to cover from -135 to 135, so 12 updates are enough.
  host.windowCentreX = -101;
  host.windowCentreY = -400;
  Think(12);
  EXPECT_EQ(Variable("cam_idealyaw"), 135) << "held at c_maxyaw";
  EXPECT_EQ(Variable("cam_idealpitch"), 90) << "held at c_maxpitch";

  host.command("-cammousemove");
  // In this mode only the vertical offset counts, at half a unit per pixel. 400 below adds 200 to
  // 128, held at 200; 240 above then takes away 120 an update, giving 80 and next the lower limit
  // of 30.
  host.command("+camdistance");
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 200) << "held at c_maxdistance";
  EXPECT_EQ(Variable("cam_idealyaw"), 135) << "no orbit while the distance moves";
  host.windowCentreY = 240;
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 80);
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 30) << "held at c_mindistance";
  host.command("-camdistance");
  host.command("cam_contain 1");
  Think();
  EXPECT_EQ(Variable("cam_idealdist"), 30);
}

// --- camera path segments ------------------------------------------------------------

void ExpectNear(const Vector &a, const Vector &b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}

// Interpolate accepts null for results that are not wanted, here the angles and the field of view.
Vector At(const CInterpolation &path, float f) {
  Vector position;
  path.Interpolate(f, &position, nullptr, nullptr);
  return position;
}

TEST(CameraPathTest, PassesThroughItsKnotsAndBendsTowardsTheNeighbours) {
  const Vector start(0, 0, 0), end(100, 0, 0), before(0, -100, 0), after(100, -100, 0);
  struct Case {
    const Vector *previous, *next;
    Vector bend;
  } const cases[] = {
      {nullptr, nullptr, Vector(50, 0, 0)},
      {&before, &after, Vector(50, 50, 0)},
      {&before, nullptr, Vector(50 / std::sqrt(2.0f), 50 / std::sqrt(2.0f), 0)},
      {nullptr, &after, Vector(100 - 50 / std::sqrt(2.0f), 50 / std::sqrt(2.0f), 0)},
      {&start, nullptr, Vector(50 / std::sqrt(2.0f), 0, -50 / std::sqrt(2.0f))},  // same place: straight up
  };
  for (const Case &c : cases) {
    CInterpolation path;
    path.SetSmoothing(false, false);
    path.SetWaypoints(c.previous, start, end, c.next);
    ExpectNear(path.m_bendPoint, c.bend);
    ExpectNear(At(path, 0), start);
    ExpectNear(At(path, 1), end);
    // This is a quadratic curve at its middle: a quarter of each end and half of the bend. For the
    // second case that is (25, 0, 0) + (25, 25, 0) = (50, 25, 0).
    ExpectNear(At(path, 0.5f), (start + end) * 0.25f + c.bend * 0.5f);
  }
}

TEST(CameraPathTest, ParallelTangentsKeepTheBend) {
  CInterpolation path;
  // The first call leaves a bend of (0, 50, 0). In the second all four points lie on the x axis,
  // so the tangents never cross in a single point: the end points are replaced, but the old bend
  // stays.
  path.SetWaypoints(nullptr, Vector(0, 0, 0), Vector(0, 100, 0), nullptr);
  const Vector before(-100, 0, 0), after(200, 0, 0);
  path.SetWaypoints(&before, Vector(0, 0, 0), Vector(100, 0, 0), &after);
  ExpectNear(path.m_bendPoint, Vector(0, 50, 0));
  ExpectNear(path.m_toPoint, Vector(100, 0, 0));
}

TEST(CameraPathTest, EasingAnglesAndFieldOfView) {
  struct Case {
    bool in, out;
    float f, u;
  } const cases[] = {
      {true, true, 0, 0},   {true, true, 0.5f, 0.5f}, {true, true, 1, 1},  {true, false, 0.5f, 0.25f},
      {false, true, 0.5f, 0.75f}, {false, false, 0.5f, 0.5f}, {false, false, 0.2f, 0.2f},
  };
  for (const Case &c : cases) {
    CInterpolation path;
    path.SetWaypoints(nullptr, Vector(0, 0, 0), Vector(100, 0, 0), nullptr);
    path.SetFOVs(90, 50);
    path.SetViewAngles(Vector(0, 0, 0), Vector(0, 0, 0));
    path.SetSmoothing(c.in, c.out);
    float fov = 0;
    Vector position;
    path.Interpolate(c.f, &position, nullptr, &fov);
    EXPECT_NEAR(position.x, 100 * c.u, 1e-3) << c.in << c.out << c.f;
    EXPECT_NEAR(fov, 90 - 40 * c.u, 1e-3);
  }

  CInterpolation path;
  path.SetSmoothing(false, false);
  path.SetViewAngles(Vector(10, 170, 0), Vector(-10, 190, 0));  // 190 is stored as -170
  EXPECT_EQ(path.m_toAngles.y, -170);
  Vector angles;
  // No waypoints were set on this path, so only the angles are asked for. From 170 to -170 is 20
  // degrees through 180. Halfway may come out as 180 or -180, hence the absolute value; three
  // quarters is 185, read as -175.
  path.Interpolate(0.5f, nullptr, &angles, nullptr);
  EXPECT_NEAR(std::fabs(angles.y), 180, 1e-3) << "the short way, through 180";
  EXPECT_NEAR(angles.x, 0, 1e-3);
  path.Interpolate(0.75f, nullptr, &angles, nullptr);
  EXPECT_NEAR(angles.y, -175, 1e-3);
}

}  // namespace
