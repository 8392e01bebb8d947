// The spectator element: its modes and watched player as the keys change
// them, the broadcast director's commands and camera paths, the console
// commands, the start position found in the level's entity text, and the
// overview map: its file, its tiles and its icons.
#include <cmath>

#include "client_fixture.h"

namespace {

// A director message: the command, then its fields.
Payload Director(int command) { return Payload().Byte(command); }
// The message is held by value, so its bytes stay alive until the handler returns, and a test can
// send the same payload again.
void Send(Payload message) { HUD_DirectorMessage(static_cast<int>(message.bytes.size()), message.bytes.data()); }

// Three players stand in slots 1, 3 and 7 of 32, so a search for the next one has to step over
// empty slots and wrap around. Player 1 is the local client and the session is a broadcast one,
// where the client picks modes and targets by itself; tests of a player in the game switch
// spectateOnly off.
class SpectatorTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // Each player stands at x = 100 times the slot, so player 3 is at (300, 0, 0), which the
    // camera and icon tests rely on. The nonzero solid matters too: the overview refuses an entity
    // whose solid is 0.
    for (int i : {1, 3, 7}) {
      host.players[i].name = kNames[i];
      cl_entity_s *entity = host.entity(i);
      entity->player = 1;
      entity->curstate.solid = 3;
      entity->origin = Vector(static_cast<float>(i) * 100, 0, 0);
    }
    host.players[1].thisplayer = 1;
    host.localPlayer = 1;
    host.maxClients = 32;
    host.addTitle("Spec_Mode2", "Free Chase Camera");
    host.spectateOnly = true;
    StartUp();
    host.deliverMessage("InitHUD", {});
    // Start-up prints and commands are dropped, so a test that checks for an empty log, or for the
    // last line, sees only what it caused itself.
    host.clearLogs();
  }
  // The spectator element and the g_iUser variables are globals that outlive the fixture, so
  // whatever a test leaves in them would become the next test's starting state.
  void TearDown() override {
    CHudSpectator &spectator = gHUD.m_spectator;
    // Keys are refused until this time. A value left by a test with a later clock could swallow
    // the first key of the next test.
    spectator.m_nextInputTime = 0;
    spectator.m_pathActive = spectator.m_pathCount = spectator.m_pathIndex = spectator.m_chaseEntity = 0;
    spectator.m_lastPrimary = spectator.m_lastSecondary = 0;
    spectator.m_zoomStep = spectator.m_panStep = 0;
    g_iUser1 = g_iUser2 = g_iUser3 = 0;
    iJumpSpectator = 0;
    ClientTest::TearDown();
  }
  // A key pressed and released a little later than the last.
  void Press(const char *button) {
    // The step of 0.25 s is longer than the 0.2 s during which a second key is ignored, so each
    // Press counts. Shortening it would make the cycling tests lose keys.
    host.clientTime += 0.25f;
    host.command(std::string("+") + button);
    host.command(std::string("-") + button);
  }
  float Variable(const char *name) const { return gEngfuncs.get_cvar_float(name); }

  // The index is the player slot; an empty name marks a slot the fixture leaves unused.
  static constexpr const char *kNames[8] = {"", "ann", "", "cat", "", "", "", "gus"};
};

// From the starting mode the presses give 2, 4, 3, 5, 6 and then 2 again: the cycle closes on the
// mode the first press chose, not on the one the test began in.
TEST_F(SpectatorTest, JumpCyclesTheModesAndAttackCyclesTheActivePlayers) {
  ASSERT_EQ(g_iUser1, OBS_CHASE_LOCKED);
  EXPECT_EQ(g_iUser2, 0) << "nobody watched before a mode is chosen";

  std::vector<int> modes;
  for (int i = 0; i < 6; ++i) {
    Press("jump");
    modes.push_back(g_iUser1);
    // Checked on the first press alone, since that is the one that has to find a target: slot 1 is
    // the local player and slot 2 is empty, which leaves 3.
    if (i == 0) {
      EXPECT_EQ(g_iUser2, 3) << "the first active player who is not the local one";
    }
  }
  EXPECT_EQ(modes, (std::vector<int>{2, 4, 3, 5, 6, 2}));
  ASSERT_FALSE(host.centrePrinted.empty());
  EXPECT_EQ(host.centrePrinted.back(), "Free Chase Camera") << "the mode's title";

  // Slot 7 is the highest one in use, so going forward runs through the empty slots up to 32,
  // wraps, skips the local player in 1 and lands on 3. Going backwards from 3 passes 2 and 1 and
  // wraps down to 7.
  g_iUser2 = 7;
  Press("attack");
  EXPECT_EQ(g_iUser2, 3) << "past the last slot back to the first";
  EXPECT_EQ(Variable("spec_autodirector"), 0) << "choosing oneself ends the director's choices";
  Press("attack2");
  EXPECT_EQ(g_iUser2, 7) << "backwards";

  // A second key within 0.2 s is not taken.
  host.clientTime += 0.25f;
  host.command("+jump");
  host.command("-jump");
  // Taken after the first jump, so the comparison below shows only what the second key does.
  const int mode = g_iUser1;
  // Only 0.1 s after the last key, inside the 0.2 s pause.
  host.clientTime += 0.1f;
  host.command("+jump");
  EXPECT_EQ(g_iUser1, mode);
  EXPECT_TRUE(host.serverCommands.empty()) << "a broadcast spectator decides alone";
}

// The same keys split in two here: the inset is the client's own setting and changes at once,
// while the main mode and the watched player belong to the server once spectateOnly is off.
TEST_F(SpectatorTest, UseStepsTheInsetAndAPlayerInTheGameAsksTheServer) {
  host.spectateOnly = false;
  g_iUser1 = OBS_IN_EYE;
  std::vector<int> insets;
  for (int i = 0; i < 4; ++i) {
    Press("use");
    insets.push_back(static_cast<int>(Variable("spec_pip")));
  }
  // Outside the map modes the inset steps through 3, 4 and 0, so the fourth press is back at 3.
  EXPECT_EQ(insets, (std::vector<int>{3, 4, 0, 3}));
  Press("jump");
  Press("attack");
  EXPECT_EQ(g_iUser1, OBS_IN_EYE) << "the server acts on the command's buttons";
  EXPECT_TRUE(host.serverCommands.empty());

  // The first number is the main mode, which goes to the server as a request; the second is the
  // inset, set locally without any message.
  host.command("spec_mode 6 2");
  // An assertion rather than an expectation, because the next line indexes the list and an empty
  // one would be read out of bounds.
  ASSERT_EQ(host.serverCommands.size(), 1u);
  EXPECT_EQ(host.serverCommands[0], "specmode 6");
  EXPECT_EQ(Variable("spec_pip"), 2);
  // Called directly because the attack key sends nothing in this state. The direction flag travels
  // as the command's argument, true as 1.
  gHUD.m_spectator.FindNextPlayer(true);
  EXPECT_EQ(host.serverCommands.back(), "follownext 1");

  // The inset is still 2 from the command above, so the first step in a map mode wraps to 0 and
  // the next two give 1 and 2. The results are appended to the earlier four, which is why only the
  // last three are compared.
  g_iUser1 = OBS_MAP_FREE;
  for (int i = 0; i < 3; ++i) {
    Press("use");
    insets.push_back(static_cast<int>(Variable("spec_pip")));
  }
  EXPECT_EQ(std::vector<int>(insets.end() - 3, insets.end()), (std::vector<int>{0, 1, 2})) << "map modes: 0, 1, 2";
}

// Valid modes run from 1 to 6, so 7 and 0 are the nearest numbers outside on either side. None of
// the three refused commands may move the mode from where it started.
TEST_F(SpectatorTest, ModeCommandRefusesWhatIsNoMode) {
  host.command("spec_mode");
  host.command("spec_mode 7");
  host.command("spec_mode 0");
  // All output is joined before searching, so the test does not depend on how the usage text is
  // divided into prints.
  std::string printed;
  for (const auto &line : host.printed) printed += line;
  EXPECT_NE(printed.find("usage:  spec_mode <Main Mode> [<Inset Mode>]\n"), std::string::npos);
  EXPECT_NE(printed.find("Invalid spectator mode.\n"), std::string::npos);
  EXPECT_EQ(g_iUser1, OBS_CHASE_LOCKED);
  host.command("spec_mode 5");
  EXPECT_EQ(g_iUser1, OBS_MAP_FREE);

  // In the free map mode, holding forward zooms in up to 3.
  host.clientTime += 0.25f;
  host.command("+forward");
  // The key stays down for 300 frames of 0.01 s, about three seconds, which is long enough to
  // reach the limit. The exact 3 at the end is therefore the clamp and not a point on the way.
  for (int frame = 0; frame < 300; ++frame) FrameWithSuit(2 + frame * 0.01f);
  EXPECT_FLOAT_EQ(gHUD.m_spectator.m_overviewZoom, 3);
  host.command("-forward");
  // Releasing the key has to clear the step, or the zoom would go on changing with no key held.
  EXPECT_EQ(gHUD.m_spectator.m_zoomStep, 0);
}

TEST_F(SpectatorTest, DirectorEventsModesAndCameras) {
  // The two shorts are the watched player and the second target, and the long holds the flags;
  // each lands in its own variable.
  Send(Director(2).Short(7).Short(3).Long(0x10));
  EXPECT_EQ(g_iUser2, 7);
  EXPECT_EQ(g_iUser3, 3);
  EXPECT_EQ(gHUD.m_spectator.m_directorFlags, 0x10);

  Send(Director(3).Byte(4));
  EXPECT_EQ(g_iUser1, OBS_IN_EYE);
  // A mode outside the valid range leaves the current one in place and prints the same message as
  // the console command does.
  Send(Director(3).Byte(7));
  EXPECT_EQ(g_iUser1, OBS_IN_EYE);
  ASSERT_FALSE(host.printed.empty());
  EXPECT_EQ(host.printed.back(), "Invalid spectator mode.\n");

  // A camera aimed at player 3, at eye height.
  Send(Director(4).Coords(Vector(300, 100, 28)).Coords(Vector(10, 20, 0)).Byte(70).Short(3));
  EXPECT_EQ(g_iUser1, OBS_ROAMING);
  EXPECT_EQ(gHUD.m_spectator.m_spectatorFov, 70);
  EXPECT_EQ(vJumpOrigin, Vector(300, 100, 28));
  // The camera is handed to the movement code as a pending jump: the place goes into vJumpOrigin
  // and this flag asks the next free-roaming move to take it.
  EXPECT_EQ(iJumpSpectator, 1);
  // Both vectors are passed in and written back. The angles start at zero, so a yaw of 270 can
  // only come from aiming at the target.
  Vector position(300, 100, 28), angles(0, 0, 0);
  ASSERT_TRUE(gHUD.m_spectator.GetDirectorCamera(position, angles));
  EXPECT_EQ(position, Vector(300, 100, 28)) << "the camera stays where it is";
  // Player 3 has its origin at height 0 and is aimed at 28 above it, which is the camera's own
  // height, so the line of sight is level.
  EXPECT_NEAR(angles.x, 0, 0.01f);
  // From (300, 100) to (300, 0) the direction is -y, a yaw of -90 or 270. Adding 360 before the
  // remainder makes both spellings come out as 270.
  EXPECT_NEAR(std::fmod(angles.y + 360, 360.0f), 270, 0.01f) << "turned toward the player";

  // Fields cut short change nothing; unknown commands are reported.
  Send(Director(3));
  // The whole message has to be read before anything is applied. This one ends after the position,
  // and had that been stored at once, vJumpOrigin would now be (1, 2, 3).
  Send(Director(4).Coords(Vector(1, 2, 3)));
  // The target 1 is present but the second target and the flags are not, so g_iUser2 stays 7.
  Send(Director(2).Short(1));
  EXPECT_EQ(g_iUser1, OBS_ROAMING);
  EXPECT_EQ(g_iUser2, 7);
  EXPECT_EQ(vJumpOrigin, Vector(300, 100, 28));
  Send(Director(12));
  ASSERT_FALSE(host.developerPrinted.empty());
  EXPECT_EQ(host.developerPrinted.back(), "CHudSpectator::DirectorMessage: unknown command 12.\n");

  // Without the automatic director only the event's targets are kept.
  host.command("spec_autodirector 0");
  // With the director switched off a mode command is ignored, and an event is only remembered: its
  // target 1 goes to m_lastPrimary while the watched player stays 7.
  Send(Director(3).Byte(5));
  Send(Director(2).Short(1).Short(0).Long(0));
  EXPECT_EQ(g_iUser1, OBS_ROAMING);
  EXPECT_EQ(g_iUser2, 7);
  EXPECT_EQ(gHUD.m_spectator.m_lastPrimary, 1);
}

TEST_F(SpectatorTest, DirectorCameraPathsAndTheirLimits) {
  // Sets the clock to 10 before the path arrives, because the times in its points count from the
  // moment it is received.
  FrameWithSuit(10);
  Payload path = Director(15);
  path.Byte(2);
  path.Short(0).Coords(Vector(0, 0, 0)).Coords(Vector(0, 0, 0)).Byte(90).Byte(0);
  // A point's time is in hundredths of a second, so 100 places this one at 11.0 on the clock.
  path.Short(100).Coords(Vector(80, 0, 0)).Coords(Vector(0, 90, 0)).Byte(60).Byte(0);
  Send(path);
  EXPECT_EQ(g_iUser1, OBS_ROAMING);
  ASSERT_EQ(gHUD.m_spectator.m_pathCount, 2);

  // Halfway between the points, so each value is the mean of its two ends: x of 0 and 80 gives 40,
  // yaw of 0 and 90 gives 45, field of view of 90 and 60 gives 75.
  FrameWithSuit(10.5f);
  Vector position(0, 0, 0), angles(0, 0, 0);
  ASSERT_TRUE(gHUD.m_spectator.GetDirectorCamera(position, angles));
  EXPECT_NEAR(position.x, 40, 0.01f);
  EXPECT_NEAR(angles.y, 45, 0.01f);
  EXPECT_NEAR(gHUD.m_spectator.m_spectatorFov, 75, 0.01f);
  // The jump target follows the moving camera, so the spectator's own position is taken along the
  // path with it.
  EXPECT_EQ(vJumpOrigin, position);

  // The last point lies at 11.0. Asking for the camera after that ends the path, which the cleared
  // m_pathActive shows.
  FrameWithSuit(11.2f);
  EXPECT_FALSE(gHUD.m_spectator.GetDirectorCamera(position, angles)) << "past its last point";
  EXPECT_EQ(gHUD.m_spectator.m_pathActive, 0);

  // One point never moves the camera; a 33rd point is refused.
  Payload single = Director(15);
  // A path is played between two points, so a single one gives no stretch to interpolate over and
  // no camera.
  single.Byte(1).Short(0).Coords(Vector(5, 5, 5)).Coords(Vector(0, 0, 0)).Byte(90).Byte(2);
  Send(single);
  EXPECT_FALSE(gHUD.m_spectator.GetDirectorCamera(position, angles));

  Payload many = Director(15);
  // Two points more than the 32 that fit. Both the 33rd and the 34th must be reported, so reading
  // goes on after the first refusal.
  many.Byte(34);
  for (int i = 0; i < 34; ++i) many.Short(i * 10).Coords(Vector(0, 0, 0)).Coords(Vector(0, 0, 0)).Byte(90).Byte(2);
  Send(many);
  EXPECT_EQ(gHUD.m_spectator.m_pathCount, 32);
  int refused = 0;
  // The comparison yields 0 or 1, so the sum counts the matching lines.
  for (const auto &line : host.printed) refused += line == "Too many camera waypoints!\n";
  EXPECT_EQ(refused, 2);

  // A path that says more points than it carries keeps those it carries.
  Payload cut = Director(15);
  // Three points are announced, but the second stops after its position. Only the first is
  // complete, and only complete points are counted.
  cut.Byte(3).Short(0).Coords(Vector(0, 0, 0)).Coords(Vector(0, 0, 0)).Byte(90).Byte(0);
  cut.Short(50).Coords(Vector(8, 0, 0));
  Send(cut);
  EXPECT_EQ(gHUD.m_spectator.m_pathCount, 1);
}

// The entity text is searched anew on each ResetHUD, so every part of this test first replaces the
// text and then sends the message. Kinds of start spot are tried in order of preference, whatever
// their order in the text.
TEST_F(SpectatorTest, StartPositionFromTheLevelsEntities) {
  host.setWorldEntities(
      "{\n\"classname\" \"worldspawn\"\n}\n"
      "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"1 2 3\"\n\"angle\" \"90\"\n}\n"
      "{\n\"classname\" \"info_player_start\"\n\"origin\" \"10 20 30\"\n\"angle\" \"-1\"\n}\n");
  host.deliverMessage("ResetHUD", {});
  EXPECT_EQ(gHUD.m_spectator.m_startOrigin, Vector(10, 20, 30)) << "a start spot before a deathmatch spot";
  EXPECT_EQ(gHUD.m_spectator.m_startAngles, Vector(-90, 0, 0)) << "angle -1 looks up";
  EXPECT_EQ(vJumpOrigin, Vector(10, 20, 30));

  // A coop spot serves when neither of the other two kinds is present. Its angles carry two
  // numbers, and the one left out reads as 0.
  host.setWorldEntities("{\n\"classname\" \"info_player_coop\"\n\"origin\" \"4 5 6\"\n\"angles\" \"0 45\"\n}\n");
  host.deliverMessage("ResetHUD", {});
  EXPECT_EQ(gHUD.m_spectator.m_startOrigin, Vector(4, 5, 6));
  EXPECT_EQ(gHUD.m_spectator.m_startAngles, Vector(0, 45, 0));

  host.clearLogs();
  // Without an opening brace the search stops at once. The start must drop to the origin here
  // instead of keeping the (4, 5, 6) of the previous text.
  host.setWorldEntities("\"classname\" \"info_player_start\"\n");
  host.deliverMessage("ResetHUD", {});
  EXPECT_EQ(gHUD.m_spectator.m_startOrigin, Vector(0, 0, 0)) << "nothing to start at";
  ASSERT_FALSE(host.developerPrinted.empty());
  EXPECT_EQ(host.developerPrinted.back(), "UTIL_FindEntityInMap: expected {\n");

  // The text ends after a key that has no value, inside an open block, which has to end the search
  // with a message.
  host.setWorldEntities("{\n\"classname\" \"info_player_start\"\n\"origin\"\n");
  host.deliverMessage("ResetHUD", {});
  EXPECT_EQ(host.developerPrinted.back(), "UTIL_FindEntityInMap: EOF without closing brace\n");
}

// --- overview map -------------------------------------------------------------------------

using Primitive = vt::host::ClientHost::ClientPrimitive;

// Adds a spectator in the free map mode who watches player 3 with level view angles. Tests enter a
// level to load its overview, draw through the same call the engine uses and then look at the
// primitives the host recorded.
class OverviewTest : public SpectatorTest {
 protected:
  void SetUp() override {
    SpectatorTest::SetUp();
    // The view's pitch scales the height of the map picture, so an angle left from elsewhere would
    // shift the expected vertices.
    v_angles = Vector(0, 0, 0);
    gHUD.m_spectator.m_drawPass = 0;
    g_iUser1 = OBS_MAP_FREE;
    g_iUser2 = 3;
  }
  void TearDown() override {
    // The team chooses the icon's sprite and is stored in a global table, so it is put back for
    // the tests that follow.
    g_PlayerExtraInfo[3].teamnumber = 0;
    v_angles = Vector(0, 0, 0);
    gHUD.m_spectator.m_drawPass = 0;
    SpectatorTest::TearDown();
  }
  // A level with this overview file (none: without one), as a new map reads it.
  void EnterLevel(const std::string &name, const char *overview) {
    // Null adds nothing but also removes nothing: a file given earlier under the same name is
    // still found. The tile test uses this to return to a level it has already described.
    if (overview) host.files.addFile("overviews/" + name + ".txt", overview);
    host.levelName = "maps/" + name + ".bsp";
    host.deliverMessage("ResetHUD", {});
  }
  // The pointers refer into host.primitives and are dead after the next DrawMap, so a test fetches
  // them again after each drawing. Tiles, icons and beams are recorded as kind 2, the view cone as
  // kind 0.
  std::vector<const Primitive *> Drawn(const char *sprite, int kind = 2) {
    std::vector<const Primitive *> found;
    for (const Primitive &primitive : host.primitives)
      if (primitive.kind == kind && primitive.texture && std::string(primitive.texture->name) == sprite)
        found.push_back(&primitive);
    return found;
  }
  void DrawMap() {
    host.primitives.clear();
    HUD_DrawNormalTriangles();
  }
  static void ExpectNear(const Vector &actual, const Vector &expected) {
    // Compared with a tolerance because tile corners and heights are computed from zoom and pitch
    // and need not come out exact.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << "component " << i;
  }
};

TEST_F(OverviewTest, OverviewFileAsTable) {
  // Twelve frames are the fewest a map picture may have; the tile test shows that eleven draw
  // nothing.
  host.spriteFrames["overviews/dust.bmp"] = 12;
  EnterLevel("dust",
             "// the dust overview\n"
             "global\n{\n ZOOM 2.5\n origin 100 -200 50\n rotated 1\n inset 10 20 300 200\n}\n"
             "layer\n{\n image \"overviews/dust.bmp\"\n height 64\n}\n");
  const overviewInfo_t &overview = gHUD.m_spectator.m_overview;
  EXPECT_STREQ(overview.map, "maps/dust.bsp");
  EXPECT_EQ(overview.zoom, 2.5f);
  EXPECT_EQ(overview.origin, Vector(100, -200, 50));
  EXPECT_EQ(overview.rotated, 1);
  EXPECT_EQ(overview.insetWindowX, 10);
  EXPECT_EQ(overview.insetWindowY, 20);
  EXPECT_EQ(overview.insetWindowWidth, 300);
  EXPECT_EQ(overview.insetWindowHeight, 200);
  EXPECT_EQ(overview.layers, 1);
  EXPECT_EQ(overview.layersHeights[0], 64);
  EXPECT_STREQ(overview.layersImages[0], "overviews/dust.bmp");
  // The values read from the file also become the starting zoom and centre of the map view, which
  // the player's keys then change.
  EXPECT_EQ(gHUD.m_spectator.m_overviewZoom, 2.5f);
  EXPECT_EQ(gHUD.m_spectator.m_overviewCenter, Vector(100, -200, 50));
  ASSERT_NE(gHUD.m_spectator.m_mapSprite, nullptr);
  EXPECT_STREQ(gHUD.m_spectator.m_mapSprite->name, "overviews/dust.bmp");

  struct Case {
    const char *file;  // null: no file
    bool read;
    const char *told;  // on the console, or (no file) the developer's
    float zoom;
    int layers;
  } const cases[] = {
      {nullptr, false, "Couldn't open file overviews/x.txt. Using default values for overiew mode.\n", 1, 0},
      {"layer { image a height 1 } layer { image b }", false,
       "Error parsing overview file overviews/x.txt. ( too many layers )\n", 1, 1},
      {"global zoom 2", false, "Error parsing overview file overviews/x.txt. (expected { )\n", 1, 0},
      {"global { zoom 2 tilt 5 }", false, "Error parsing overview file overviews/x.txt. (tilt unkown)\n", 2, 0},
      {"layer { image a depth 5 }", false, "Error parsing overview file overviews/x.txt. (depth unkown)\n", 1, 0},
      {"global { zoom 3", true, "", 3, 0},
      {"global { inset 1e20 -1e20 nan 5 } map { zoom 9 }", true, "", 1, 0},
  };
  CHudSpectator &spectator = gHUD.m_spectator;
  // An error stops the reading but keeps what came before it: "zoom 2 tilt 5" leaves a zoom of 2
  // in the table, and a second layer leaves the first one counted. A file that merely ends early,
  // or that has an unknown block, is still accepted.
  for (const Case &c : cases) {
    host.files.addFile("overviews/x.txt", c.file ? c.file : "");
    // Added and then removed, so that the case without a file starts from an absent one whatever
    // was stored under the name before.
    if (!c.file) host.files.removeFile("overviews/x.txt");
    host.levelName = "maps/x.bsp";
    host.printed.clear();
    host.developerPrinted.clear();
    // No case has a zoom of 7, so finding it afterwards proves that the view was not touched.
    spectator.m_overviewZoom = 7;
    EXPECT_EQ(spectator.ParseOverviewFile(), c.read) << c.told;
    // A missing file is told to the developer only, while mistakes inside a file go to the
    // ordinary console.
    const std::vector<std::string> &told = c.file ? host.printed : host.developerPrinted;
    EXPECT_EQ(told.empty() ? "" : told.back(), c.told);
    EXPECT_EQ(spectator.m_overview.zoom, c.zoom) << c.told;
    EXPECT_EQ(spectator.m_overview.layers, c.layers) << c.told;
    EXPECT_EQ(spectator.m_overviewZoom, c.read ? c.zoom : 7) << "the map view keeps its zoom on a failure";
  }
  // These come from the last case in the table: 1e20 and -1e20 are limited to the ends of the int
  // range, a value that is no number becomes 0, and 5 passes unchanged.
  EXPECT_EQ(spectator.m_overview.insetWindowX, 2147483647);
  EXPECT_EQ(spectator.m_overview.insetWindowY, -2147483647 - 1);
  EXPECT_EQ(spectator.m_overview.insetWindowWidth, 0);
  EXPECT_EQ(spectator.m_overview.insetWindowHeight, 5);

  // Without a level name there is no file to look for, so the call fails without telling anyone.
  host.levelName.clear();
  host.developerPrinted.clear();
  EXPECT_FALSE(spectator.ParseOverviewFile());
  EXPECT_TRUE(host.developerPrinted.empty());
}

TEST_F(OverviewTest, PictureTilesAndTheirHeight) {
  EnterLevel("plain", nullptr);
  DrawMap();
  std::vector<const Primitive *> tiles = Drawn("sprites/tile.spr");
  ASSERT_EQ(tiles.size(), 48u) << "8 x 6 tiles of the tile sprite";
  EXPECT_EQ(tiles[0]->renderMode, 2);
  EXPECT_EQ(tiles[0]->frame, 0);
  // With zoom 1 a tile is 1024 units wide. Unrotated, the eight columns run along y from 4096 to
  // -4096 and the six rows along x from 3072 to -3072, so these are the two opposite corners of
  // the map.
  const Vector first[] = {{3072, 4096, 0}, {2048, 4096, 0}, {2048, 3072, 0}, {3072, 3072, 0}};
  const Vector last[] = {{-2048, -3072, 0}, {-3072, -3072, 0}, {-3072, -4096, 0}, {-2048, -4096, 0}};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(tiles[0]->vertices[i].position, first[i]);
    ExpectNear(tiles[47]->vertices[i].position, last[i]);
  }
  EXPECT_EQ(tiles[0]->vertices[1].s, 0);
  EXPECT_EQ(tiles[0]->vertices[1].t, 1) << "the picture turned against the rotated layout";

  host.spriteFrames["overviews/big.bmp"] = 48;
  // Zoom 2 halves the tiles to 512, and rotated 1 lays the eight columns along x. The first corner
  // is then 1000 - 2048 = -1048 and 2000 + 1536 = 3536, and the opposite one is 512 further in on
  // both axes.
  EnterLevel("big", "global { zoom 2 origin 1000 2000 0 rotated 1 } layer { image overviews/big.bmp height 64 }");
  struct Case {
    float pitch, height;
  } const pitches[] = {{0, 64}, {45, 32}, {90, 0}};
  // The height falls in a straight line with the pitch: 64 * (90 - 45) / 90 = 32, and seen from
  // straight above the picture lies at 0.
  for (const Case &c : pitches) {
    v_angles = Vector(c.pitch, 0, 0);
    DrawMap();
    tiles = Drawn("overviews/big.bmp");
    ASSERT_EQ(tiles.size(), 48u) << "48 frames: 8 x 6";
    for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i]->frame, static_cast<int>(i));
    ExpectNear(tiles[0]->vertices[0].position, Vector(-1048, 3536, c.height));
    ExpectNear(tiles[0]->vertices[2].position, Vector(-536, 3024, c.height));
  }

  host.spriteFrames["overviews/small.bmp"] = 12;
  EnterLevel("small", "layer { image overviews/small.bmp }");
  DrawMap();
  EXPECT_EQ(Drawn("overviews/small.bmp").size(), 12u) << "12 frames: 4 x 3";
  // One frame short of the smallest layout of 4 x 3.
  host.spriteFrames["overviews/tiny.bmp"] = 11;
  EnterLevel("tiny", "layer { image overviews/tiny.bmp }");
  DrawMap();
  EXPECT_TRUE(Drawn("overviews/tiny.bmp").empty()) << "fewer than 12 frames: no tile";
  EXPECT_TRUE(Drawn("sprites/tile.spr").empty()) << "nor the tile sprite's in its place";
  EnterLevel("small", nullptr);

  struct Pass {
    int mode, pass, pip;
    bool drawn;
  } const passes[] = {{OBS_MAP_CHASE, 0, 1, true}, {OBS_IN_EYE, 0, 1, false}, {OBS_IN_EYE, 1, 2, false},
                      {OBS_IN_EYE, 1, 3, true},    {0, 0, 1, false}};
  // Pass 0 is the main view and follows g_iUser1; pass 1 is the inset and follows spec_pip
  // instead. So in the first-person mode the map appears only in pass 1, and only when the inset
  // is one of the map kinds.
  for (const Pass &p : passes) {
    g_iUser1 = p.mode;
    gHUD.m_spectator.m_drawPass = p.pass;
    host.command("spec_pip " + std::to_string(p.pip));
    DrawMap();
    EXPECT_EQ(!Drawn("overviews/small.bmp").empty(), p.drawn) << p.mode << " " << p.pass << " " << p.pip;
  }
}

TEST_F(OverviewTest, PlayerIconsLastAFrameAndDeathIconsTwoSeconds) {
  EnterLevel("plain", nullptr);
  g_PlayerExtraInfo[3].teamnumber = 2;
  host.command("spec_pip 1");
  // A round time, from which the two seconds of the death icon are counted below.
  host.clientTime = 50;
  // The return value keeps the entity in the engine's own drawing. Putting an icon on the map
  // happens beside that and never hides the player.
  EXPECT_EQ(HUD_AddEntity(1, host.entity(3), "models/player.mdl"), 1);
  EXPECT_EQ(HUD_AddEntity(0, host.entity(7), "models/player.mdl"), 1) << "not a player: no icon";
  DrawMap();
  const std::vector<const Primitive *> icons = Drawn("sprites/iplayerred.spr");
  ASSERT_EQ(icons.size(), 1u) << "team 2 is red";
  // A square of 128 around the player, turned with it.
  ASSERT_EQ(icons[0]->vertices.size(), 4u);
  // Player 3 is at (300, 0, 0), and half of 128 is 64, so the corners lie at x = 236 and 364 and
  // at y = -64 and 64.
  EXPECT_EQ(icons[0]->vertices[0].position, Vector(364, -64, 0));
  EXPECT_EQ(icons[0]->vertices[1].position, Vector(236, -64, 0));
  EXPECT_EQ(icons[0]->vertices[2].position, Vector(236, 64, 0));
  EXPECT_EQ(icons[0]->vertices[3].position, Vector(364, 64, 0));
  EXPECT_EQ(icons[0]->vertices[0].s, 1);
  const std::vector<const Primitive *> beams = Drawn("sprites/laserbeam.spr");
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_EQ(beams[0]->renderMode, 5);
  EXPECT_FLOAT_EQ(beams[0]->colour[3], 0.3f);
  EXPECT_EQ(beams[0]->vertices[0].position, Vector(304, 4, -1));
  EXPECT_EQ(Drawn("sprites/camera.spr", 0).size(), 1u) << "the inset's view cone";
  // In front of the viewer, who looks along x from the origin: the name goes under the icon.
  EXPECT_EQ(gHUD.m_spectator.m_labelPos[2][2], 1);
  // Labels are indexed by slot minus one, so entry 2 belongs to player 3. The player is straight
  // ahead, which puts the label in the middle column, and below the middle line because it hangs
  // under the icon.
  EXPECT_EQ(gHUD.m_spectator.m_labelPos[2][0], 320);
  EXPECT_GT(gHUD.m_spectator.m_labelPos[2][1], 240);
  // Player 7 was handed over as a plain entity and has no icon, so its label is marked as not
  // shown.
  EXPECT_EQ(gHUD.m_spectator.m_labelPos[6][2], -1);

  // Drawing uses up the player icons. The engine hands the players over again for every frame, so
  // one that is missing from a frame disappears from the map.
  DrawMap();
  EXPECT_TRUE(Drawn("sprites/iplayerred.spr").empty()) << "not handed over again: gone";

  // Killer 1, victim 7, then the weapon's name with its closing zero.
  host.deliverMessage("DeathMsg", {1, 7, 'g', 0});
  // Drawn until the first frame after its two seconds, which it ends.
  for (float time : {51.0f, 51.9f, 52.1f}) {
    // The icon expires at 52. Expiry is checked after drawing, so the frame at 52.1 still shows
    // it, and only the drawing after that one is empty.
    host.clientTime = time;
    DrawMap();
    EXPECT_EQ(Drawn("sprites/iplayerdead.spr").size(), 1u) << time;
  }
  DrawMap();
  EXPECT_TRUE(Drawn("sprites/iplayerdead.spr").empty());

  host.command("spec_drawcone 0");
  host.entity(3)->curstate.solid = 0;
  EXPECT_FALSE(gHUD.m_spectator.AddOverviewEntity(1, host.entity(3), ""));
  host.entity(3)->curstate.solid = 3;
  // The same player may take several markers; each call uses a new one. Filling them exactly needs
  // the list to be empty, which the expired death icon above ensures.
  for (int i = 0; i < MAX_OVERVIEW_ENTITIES; ++i) EXPECT_TRUE(gHUD.m_spectator.AddOverviewEntity(1, host.entity(3), ""));
  EXPECT_FALSE(gHUD.m_spectator.AddOverviewEntity(1, host.entity(3), "")) << "every marker taken";
  DrawMap();
  EXPECT_TRUE(Drawn("sprites/camera.spr", 0).empty());
  EXPECT_TRUE(gHUD.m_spectator.AddOverviewEntity(1, host.entity(3), "")) << "drawn icons make room";
}

}  // namespace
