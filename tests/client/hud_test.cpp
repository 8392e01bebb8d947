// Start-up of the client from Initialize to HUD_VidInit, and the display
// core: registration orders, the sprite resolution, the field of view, the
// game-data warning and the boundary's small entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client_fixture.h"

namespace {

using vt::host::ClientDraw;

// Starts the client against a simulated engine and checks what passes between them: registrations,
// variables, commands, draws and prints, along with the state left in gHUD. Most tests use the
// fixture's StartUp; where start-up itself is examined they call host.initialize, HUD_Init and
// HUD_VidInit in that order. Later, messages change gHUD, HUD_UpdateClientData applies the field
// of view and HUD_Redraw draws the frame. gHUD, g_demozoom and the string below are globals that
// outlast a test, which is why some tests clear them or rebuild the element list.
std::string gMessageBoxText;
// The table holds a plain function pointer with no context argument, so the text has to be handed
// over through a global.
void RecordMessageBox(const char *text) { gMessageBoxText = text; }

// A mobility table of the given version whose message box records its text.
struct MobilityTable {
  // Zeroed, so every entry that is not filled in is null. The alignment lets the bytes be viewed
  // as a table that holds pointers.
  alignas(8) unsigned char bytes[96] = {};
  explicit MobilityTable(int version) {
    // The version is the table's first int. Both entries are copied in as bytes, and the array
    // must be long enough for MOBILITY_MESSAGE_BOX_OFFSET plus one pointer.
    std::memcpy(bytes, &version, sizeof(version));
    void (*box)(const char *) = RecordMessageBox;
    std::memcpy(bytes + MOBILITY_MESSAGE_BOX_OFFSET, &box, sizeof(box));
  }
  // Points into this object's own bytes, so the object must outlive any use of the table.
  mobile_engfuncs_t *table() { return reinterpret_cast<mobile_engfuncs_t *>(bytes); }
};

TEST_F(ClientTest, StartUpRegistersMessagesAndVariablesInOrder) {
  StartUp();
  // The whole sequence is compared, so a message hooked anew, dropped or moved has to be changed
  // at the same place here.
  const std::vector<std::string> hooks = {
      "Logo",     "ResetHUD",  "GameMode", "InitHUD", "ViewMode",  "SetFOV",     "Concuss",   "HUDColor",
      "SetFog",   "KeyedDLight", "AddShine", "SetSky", "PlayMP3",  "ValClass",   "TeamNames", "Feign",
      "Detpack",  "BuildSt",   "RandomPC", "ServerName", "Spectator", "AllowSpec", "BumpLight", "VGUIMenu",
      "CurWeapon", "WeaponList", "AmmoPickup", "WeapPickup", "ItemPickup", "HideWeapon", "AmmoX", "Health", "Damage", "SayText", "Geiger", "Train", "Battery", "Flashlight", "FlashBat",
      "HudText", "GameTitle", "StatusText", "StatusValue", "DeathMsg", "SecAmmoVal", "SecAmmoIcon", "TextMsg",
      "StatusIcon", "MOTD", "ScoreInfo", "TeamScore", "TeamInfo", "Particle", "ShowMenu"};
  EXPECT_EQ(host.hookOrder(), hooks);

  const std::vector<std::string> variables = {
      "cl_game_build_commit", "cl_game_build_branch", "lookstrafe", "lookspring", "cl_anglespeedkey",
      "cl_yawspeed", "cl_pitchspeed", "cl_upspeed", "cl_forwardspeed", "cl_backspeed", "cl_sidespeed",
      "cl_movespeedkey", "cl_pitchup", "cl_pitchdown", "cl_vsmoothing", "m_pitch", "m_yaw", "m_forward", "m_side",
      "cam_command", "cam_snapto", "cam_idealyaw", "cam_idealpitch", "cam_idealdist", "cam_contain", "c_maxpitch",
      "c_minpitch", "c_maxyaw", "c_minyaw", "c_maxdistance", "c_mindistance",
      "sensitivity", "joystick", "cl_laddermode", "scr_ofsx", "scr_ofsy", "scr_ofsz", "v_centermove",
      "v_centerspeed", "cl_bobcycle", "cl_bob", "cl_bobup", "cl_waterdist", "cl_chasedist",
      "hud_classautokill", "hud_takesshots", "hud_textmode", "zoom_sensitivity_ratio", "cl_autowepswitch",
      "default_fov", "hud_capturemouse", "hud_draw", "hud_allow_hd", "cl_viewbob", "hud_drawhistory_time", "hud_fastswitch", "hud_saytext", "hud_saytext_time",
      "spec_drawnames", "spec_drawcone", "spec_drawstatus", "spec_autodirector", "spec_pip", "hud_centerid",
      "hud_deathnotice_time", "cl_scoreboard_bg", "cl_showpacketloss", "cl_rollangle", "cl_rollspeed"};
  EXPECT_EQ(host.console.registrationOrder(), variables);
  // Flags are compared as whole numbers, so an extra bit fails as surely as a missing one.
  EXPECT_EQ(host.console.find("cl_rollangle")->flags, 17);
  EXPECT_STREQ(host.console.find("cl_rollangle")->string, "0.65");
  EXPECT_STREQ(host.console.find("cl_rollspeed")->string, "300");
  EXPECT_EQ(host.console.find("hud_classautokill")->flags, 3);
  EXPECT_EQ(host.console.find("cl_forwardspeed")->flags, 1);
  // Comparing pointers shows that the client shares the engine's variable rather than holding one
  // of its own; cl_lw is accordingly missing from the list above.
  EXPECT_EQ(cl_lw, host.console.find("cl_lw")) << "the engine's own variable, looked up";

  // Only the first four commands are pinned down, so later ones may change freely. The range needs
  // commandOrder() to return the same container on both calls and to hold at least four entries.
  const std::vector<std::string> first_commands(host.console.commandOrder().begin(),
                                                host.console.commandOrder().begin() + 4);
  EXPECT_EQ(first_commands, (std::vector<std::string>{"+moveup", "-moveup", "+movedown", "-movedown"}));
  EXPECT_EQ(host.localCommands, (std::vector<std::string>{"richpresence_gamemode\n", "richpresence_update\n"}));
}

TEST_F(ClientTest, ElementsAreListedInTheirFixedOrder) {
  StartUp();
  // Elements are compared by address as CHudBase pointers, so this checks which objects are listed
  // and not merely their types.
  const CHudBase *const expected[] = {
      &gHUD.m_ammo,          &gHUD.m_health,      &gHUD.m_sayText,     &gHUD.m_spectator,   &gHUD.m_geiger,
      &gHUD.m_train,         &gHUD.m_battery,     &gHUD.m_flashlight,  &gHUD.m_message,     &gHUD.m_statusBar,
      &gHUD.m_deathNotice,   &gHUD.m_ammoSecondary, &gHUD.m_textMessage, &gHUD.m_statusIcons, &gHUD.m_motd,
      &gHUD.m_scoreboard,    &gHUD.m_particle,    &gHUD.m_menu};
  std::vector<const CHudBase *> listed;
  for (HUDLIST *node = gHUD.m_elementList; node; node = node->next) listed.push_back(node->element);
  EXPECT_EQ(listed, std::vector<const CHudBase *>(std::begin(expected), std::end(expected)));

  HUD_Init();  // a second start rebuilds the list from empty
  size_t count = 0;
  for (HUDLIST *node = gHUD.m_elementList; node; node = node->next) ++count;
  // Appending to the old list instead of starting afresh would give 36.
  EXPECT_EQ(count, 18u);
}

struct ResolutionCase {
  int width, height;
  const char *allow_hd;
  // An initializer_list only refers to its array. The braces that build the cases table extend
  // that array's life to the table's own; a list assigned later from a temporary would dangle.
  std::initializer_list<int> list;
  int expected;
};

TEST_F(ClientTest, SpriteResolutionFollowsScreenSettingAndList) {
  // The cases sit on the edges: 2560x1600 stays at 1280 while one pixel more each way gives 2560,
  // and the same screen falls back to 1280 if the list has no 2560. A 1280-wide screen stays at
  // 640 even though 1280 is listed, and one of 639 drops to 320.
  const ResolutionCase cases[] = {
      {1920, 1080, "1", {320, 640, 1280}, 1280}, {1920, 1080, "0", {320, 640, 1280}, 640},
      {2560, 1600, "1", {320, 640, 1280, 2560}, 1280}, {2561, 1601, "1", {320, 640, 1280, 2560}, 2560},
      {2561, 1601, "1", {320, 640, 1280}, 1280}, {1920, 1080, "1", {320, 640}, 640},
      {639, 480, "1", {320, 640}, 320},         {1280, 720, "1", {320, 640, 1280}, 640},
  };
  for (const ResolutionCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " hd " + c.allow_hd);
    host.files.addFile("sprites/hud.txt", DigitSpriteList(c.list));
    host.setScreen(c.width, c.height);
    // Cleared for each case, so that front() below is the first sprite loaded for this resolution.
    host.spriteLoads.clear();
    ASSERT_EQ(host.initialize(), 1);
    HUD_Init();
    // Set once start-up has registered the variable and before HUD_VidInit chooses the resolution
    // by it.
    host.console.set("hud_allow_hd", c.allow_hd);
    HUD_VidInit();
    EXPECT_EQ(gHUD.m_resolution, c.expected);
    // Only the entries of the chosen resolution are kept: ten digits, however many resolutions the
    // list offers.
    EXPECT_EQ(gHUD.m_spriteCount, 10);
    ASSERT_FALSE(host.spriteLoads.empty());
    EXPECT_EQ(host.spriteLoads.front(), "sprites/" + std::to_string(c.expected) + "_hud.spr");
    EXPECT_EQ(gHUD.m_numberZeroIndex, 0);
    EXPECT_EQ(gHUD.m_fontHeight, 24);
  }
}

TEST_F(ClientTest, LongSpriteNamesAreCutAndNoLongerFound) {
  // This name has 32 characters, and the entry comes after the ten digits, which makes its index
  // 10.
  host.files.addFile("sprites/hud.txt", DigitSpriteList({640}) +
                                            "a_name_of_exactly_thirty_letters 640_hud 640 0 10 0 10\n");
  StartUp();
  EXPECT_EQ(gHUD.GetSpriteIndex("a_name_of_exactly_thirty_letters"), -1);
  // The stored name is the first 23 characters. A lookup does not shorten its argument in the same
  // way, so the full name finds nothing.
  EXPECT_EQ(gHUD.GetSpriteIndex("a_name_of_exactly_thirt"), 10);
}

TEST_F(ClientTest, MissingDigitSpritesWarnAndQuitOnlyWhereTheEngineShowedTheBox) {
  const char *const kWarning = "There is something wrong with your game data! Please, reinstall\n";
  host.files.addFile("sprites/hud.txt", DigitSpriteList({640}, /*with_zero=*/false));
  StartUp();
  EXPECT_EQ(gHUD.m_numberZeroIndex, -1);
  // The entire print log is compared, so the warning must appear exactly once.
  EXPECT_EQ(host.printed, (std::vector<std::string>{"Hooking Particle message\n", kWarning}));
  EXPECT_EQ(std::count(host.localCommands.begin(), host.localCommands.end(), "quit\n"), 0);

  MobilityTable mobility(MOBILITY_API_VERSION);
  // A return of 0 means the table was accepted; from here on the engine can show a message box.
  ASSERT_EQ(HUD_MobilityInterface(mobility.table()), 0);
  // The string is global and could still hold text from elsewhere.
  gMessageBoxText.clear();
  // Running HUD_VidInit again repeats the digit check, this time with a box to show the warning
  // in, and only then does the client ask to quit.
  HUD_VidInit();
  EXPECT_EQ(gMessageBoxText, kWarning);
  EXPECT_EQ(host.localCommands.back(), "quit\n");
}

TEST_F(ClientTest, InitializeTakesOnlyInterfaceVersionSeven) {
  // Refused with 0, and before any engine function is called or variable registered, since the
  // entries of a table with another layout could not be relied on.
  EXPECT_EQ(host.initialize(6), 0);
  EXPECT_TRUE(host.calls.empty()) << "nothing is read from a table of another version";
  EXPECT_TRUE(host.console.registrationOrder().empty());

  ASSERT_EQ(host.initialize(7), 1);
  EXPECT_STREQ(host.console.find("cl_game_build_branch")->string, "ashgrove");
  const std::string commit = host.console.find("cl_game_build_commit")->string;
  // Seven hexadecimal digits and the six characters of "-dirty" make 13.
  EXPECT_EQ(commit.size(), 13u);
  EXPECT_EQ(commit.substr(7), "-dirty");
  // The first character outside the hexadecimal digits is the hyphen at index 7, which proves that
  // all seven before it are digits.
  EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), 7u);
  EXPECT_EQ(host.console.find("cl_game_build_commit")->flags, 0);
  // The entry is filled with client_cmd when the engine offers no filter, so callers need not test
  // it for null.
  EXPECT_EQ(gEngfuncs.filtered_client_cmd, host.table().client_cmd) << "no filter: plain local commands";

  host.offerFilteredCommands();
  // Calling initialize again makes the client take the engine's table anew, now with the filtered
  // entry.
  ASSERT_EQ(host.initialize(7), 1);
  EXPECT_EQ(gEngfuncs.filtered_client_cmd, host.table().filtered_client_cmd);
}

TEST_F(ClientTest, HullBoundsPerHull) {
  struct Case {
    int hull, result;
    float mins[3], maxs[3];
  } const cases[] = {{0, 1, {-16, -16, -36}, {16, 16, 36}},
                     {1, 1, {-16, -16, -18}, {16, 16, 18}},
                     {2, 1, {0, 0, 0}, {0, 0, 0}},
                     {3, 0, {99, 99, 99}, {99, 99, 99}},
                     {-1, 0, {99, 99, 99}, {99, 99, 99}}};
  for (const Case &c : cases) {
    // 99 is a marker: for hulls 3 and -1 the function must return 0 and leave both vectors
    // untouched. Hull 2 must instead write its zeros.
    float mins[3] = {99, 99, 99}, maxs[3] = {99, 99, 99};
    EXPECT_EQ(HUD_GetHullBounds(c.hull, mins, maxs), c.result) << c.hull;
    // Compares bytes, so even a negative zero in place of a zero would fail.
    EXPECT_EQ(std::memcmp(mins, c.mins, sizeof(mins)), 0) << c.hull;
    EXPECT_EQ(std::memcmp(maxs, c.maxs, sizeof(maxs)), 0) << c.hull;
  }
}

TEST_F(ClientTest, FrameHandsTheHudRectangleToTheBackground) {
  host.setScreen(1024, 768);
  StartUp();
  HUD_Frame(0);
  host.setScreen(1023, 767);
  // The rectangle starts at the window's centre less half the size, in whole numbers: 512 - 1023 /
  // 2 = 512 - 511 = 1, and 384 - 767 / 2 = 384 - 383 = 1.
  host.windowCentreX = 512;
  host.windowCentreY = 384;
  // The new screen size is taken up here, before the second frame.
  HUD_VidInit();
  HUD_Frame(0);
  const auto backgrounds = DrawsOf(ClientDraw::Kind::Background);
  ASSERT_EQ(backgrounds.size(), 2u);
  EXPECT_EQ(std::vector<int>({backgrounds[0].x, backgrounds[0].y, backgrounds[0].width, backgrounds[0].height}),
            std::vector<int>({0, 0, 1024, 768}));
  EXPECT_EQ(std::vector<int>({backgrounds[1].x, backgrounds[1].y, backgrounds[1].width, backgrounds[1].height}),
            std::vector<int>({1, 1, 1023, 767}));
}

TEST_F(ClientTest, MessageBoxTextIsNeverAFormat) {
  StartUp();
  MobilityTable old_engine(1);
  // A return of 1 refuses the version 1 table, so the client carries on without a message box.
  EXPECT_EQ(HUD_MobilityInterface(old_engine.table()), 1);
  EXPECT_FALSE(IsPellarZURN());
  host.printed.clear();
  // With no box the text is printed instead and the result is false. The percent sequences must
  // come out as they went in: treated as a format, %s and %n would read arguments that do not
  // exist.
  EXPECT_FALSE(HUD_MessageBox("50% done %s %n\n"));
  EXPECT_EQ(host.printed, std::vector<std::string>{"50% done %s %n\n"});
}

TEST_F(ClientTest, ZoomScalesSensitivityAgainstAtLeastNinetyDegrees) {
  host.console.defineEngineVariable("sensitivity", "3");
  StartUp();
  // Below 90 on purpose, to tell the two possible divisors apart.
  host.console.set("default_fov", "80");
  ASSERT_EQ(host.deliverMessage("SetFOV", {40}), 1);
  client_data_t data{};
  // Starts at 90, so the 40 checked below must have been written by the client.
  data.fov = 90;
  ASSERT_EQ(HUD_UpdateClientData(&data, 1.0f), 1);
  EXPECT_EQ(gHUD.m_fov, 40);
  EXPECT_EQ(data.fov, 40.0f);
  // 3 x 40 / 90 x 1.2 is 1.6; dividing by the default of 80 would give 1.8.
  EXPECT_FLOAT_EQ(gHUD.GetSensitivity(), 3.0f * 40 / 90 * 1.2f);

  ASSERT_EQ(host.deliverMessage("SetFOV", {0}), 1);
  ASSERT_EQ(HUD_UpdateClientData(&data, 1.1f), 1);
  EXPECT_EQ(gHUD.m_fov, 80) << "no zoom: the default";
  // The zoomed sensitivity is taken back to exactly 0 once the default view returns.
  EXPECT_EQ(gHUD.GetSensitivity(), 0.0f);
}

TEST_F(ClientTest, LogoAnimatesAtTheTopRightEvenWithTheHudHidden) {
  // The size fixes the expected place: x is 640 - 100 = 540, and y is half the height, 25.
  host.spriteSizes["sprites/640_logo.spr"] = {100, 50};
  StartUp();
  host.console.set("hud_draw", "0");
  ASSERT_EQ(host.deliverMessage("Logo", {1}), 1);
  host.draws.clear();
  ASSERT_EQ(HUD_Redraw(1.25f, 0), 1);  // time x 20 = 25: table entry 16
  const auto sprites = DrawsOf(ClientDraw::Kind::Sprite);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(*host.spritePath(sprites[0].sprite), "sprites/640_logo.spr");
  // The table counts frames from 1 and the draw from 0, so entry 16 is drawn as frame 15.
  EXPECT_EQ(sprites[0].frame, 15);
  EXPECT_EQ(sprites[0].x, 540);
  EXPECT_EQ(sprites[0].y, 25);
  EXPECT_EQ(sprites[0].r, 250);

  // Twenty frames a second, 56 to a round: up to frame 13 and held, back to
  // 8; from 14 up to 20 and held, on up to 29 and held, back to 24; then 30
  // and 31, and round again.
  std::vector<int> round;
  // Includes both ends and runs either way: the loop stops short of the last frame, which is then
  // added after it.
  auto run = [&round](int from, int to) {
    for (int frame = from; frame != to; frame += from < to ? 1 : -1) round.push_back(frame);
    round.push_back(to);
  };
  // Adds five steps to the one that the run before it has already given this frame, so it stays
  // for six.
  auto hold = [&round](int frame) { round.insert(round.end(), 5, frame); };
  run(1, 13), hold(13), run(12, 8), run(14, 20), hold(20), run(21, 29), hold(29), run(28, 24), run(30, 31);
  ASSERT_EQ(round.size(), 56u);
  std::vector<int> shown;
  for (int step = 0; step < 2 * 56; ++step) {
    host.draws.clear();
    // Each time lies in the middle of its step, so rounding in time x 20 cannot tip it into a
    // neighbouring one.
    HUD_Redraw((static_cast<float>(step) + 0.5f) / 20, 0);
    // at(0) throws when nothing was drawn, instead of reading past the end; adding 1 goes back to
    // the table's count.
    shown.push_back(DrawsOf(ClientDraw::Kind::Sprite).at(0).frame + 1);
  }
  // Two rounds are compared, so the step from frame 31 back to frame 1 is covered as well.
  round.insert(round.end(), round.begin(), round.end());
  EXPECT_EQ(shown, round);
}

// An element that counts its thinks and draws.
class CountingElement : public CHudBase {
 public:
  int Init() override { return 1; }
  int Draw(float) override { return ++draws; }
  void Think() override { ++thinks; }
  int draws = 0, thinks = 0;
};

TEST_F(ClientTest, ActiveElementsThinkAndDrawUnlessTheHudIsHidden) {
  StartUp();
  CountingElement active, intermission;
  active.m_flags = HUD_ACTIVE;
  intermission.m_flags = HUD_INTERMISSION;
  // The list keeps pointers to these two locals. A check that returned early, as ASSERT does,
  // would skip the HUD_Init at the end and leave the list pointing at dead objects.
  gHUD.AddHudElem(&active);
  gHUD.AddHudElem(&intermission);

  client_data_t data{};
  HUD_UpdateClientData(&data, 1.0f);
  HUD_Redraw(1.0f, 0);
  EXPECT_EQ(std::vector<int>({active.thinks, active.draws, intermission.thinks, intermission.draws}),
            std::vector<int>({1, 1, 0, 0}));
  // The second argument marks an intermission: now only the element flagged for it is drawn, and
  // the active one stays at 1.
  HUD_Redraw(1.1f, 1);
  EXPECT_EQ(std::vector<int>({active.draws, intermission.draws}), std::vector<int>({1, 1}));
  gHUD.m_hideFlags = 4;
  HUD_Redraw(1.2f, 0);
  EXPECT_EQ(active.draws, 1) << "hidden by the weapon-hiding bits";
  gHUD.m_hideFlags = 0;
  host.console.set("hud_draw", "0");
  HUD_Redraw(1.3f, 0);
  // hud_draw at 0 silences both kinds, in play and in the intermission alike.
  HUD_Redraw(1.4f, 1);
  EXPECT_EQ(std::vector<int>({active.draws, intermission.draws}), std::vector<int>({1, 1}));
  HUD_Init();  // leaves the test's elements out of the list again
}

TEST_F(ClientTest, IntermissionTakesOneSnapshotASecondInWhenAsked) {
  StartUp();
  host.console.set("hud_takesshots", "1");
  HUD_Redraw(5.0f, 0);
  // The intermission begins at 5.5. At 6.5 exactly one second has passed, which is not yet enough;
  // the shot is taken at 6.75, and the frame at 7.0 must not take another.
  HUD_Redraw(5.5f, 1);
  HUD_Redraw(6.5f, 1);
  EXPECT_EQ(std::count(host.localCommands.begin(), host.localCommands.end(), "snapshot\n"), 0);
  HUD_Redraw(6.75f, 1);
  HUD_Redraw(7.0f, 1);
  EXPECT_EQ(std::count(host.localCommands.begin(), host.localCommands.end(), "snapshot\n"), 1);
}

TEST_F(ClientTest, FieldOfViewGoesIntoDemosAndComesBackFromThem) {
  StartUp();
  host.demoRecording = true;
  host.deliverMessage("SetFOV", {30});
  client_data_t data{};
  HUD_UpdateClientData(&data, 1.0f);
  ASSERT_EQ(host.demoRecords.size(), 1u);
  // A record is eight bytes, an int type of 1 followed by the view as a float, both in the
  // machine's own byte order.
  std::vector<uint8_t> expected(8);
  const int type = 1;
  const float fov = 30;
  std::memcpy(expected.data(), &type, 4);
  std::memcpy(expected.data() + 4, &fov, 4);
  EXPECT_EQ(host.demoRecords[0], expected);

  host.demoRecording = false;
  host.demoPlayback = true;
  // During playback this global sets the view, overriding the 30 that the message left behind.
  g_demozoom = 55;
  HUD_UpdateClientData(&data, 1.1f);
  EXPECT_EQ(gHUD.m_fov, 55);
  // Put back because the global would carry over into later tests.
  g_demozoom = 0;
}

TEST_F(ClientTest, PlayerInformationNamesTheLocalPlayer) {
  host.players[3].name = "Ash";
  host.players[3].thisplayer = 1;
  host.players[5].name = "Wren";
  StartUp();
  // Refreshes the whole player list. Slot 3 is found to be the local player by its thisplayer
  // mark, and slot 4, which has no player, gets a null name.
  gHUD.GetAllPlayersInfo();
  EXPECT_EQ(gHUD.m_scoreboard.m_localPlayer, 3);
  EXPECT_STREQ(g_PlayerInfoList[5].name, "Wren");
  EXPECT_EQ(g_PlayerInfoList[4].name, nullptr);
}

TEST_F(ClientTest, GameFolderBaseNames) {
  struct Case {
    // Either kind of slash ends a folder, and only a dot after the last one starts an extension:
    // "a.b/c" gives "c".
    const char *path, *base;
  } const cases[] = {{"valve/zombie", "zombie"}, {"mods\\zombie.v2", "zombie"}, {"a.b/c", "c"},
                     {"maps/level.bsp", "level"}, {"", ""}};
  for (const auto &c : cases) {
    // Filled beforehand, so the empty path passes only if an empty string is really written.
    char base[16] = "unset";
    COM_FileBase(c.path, base, sizeof(base));
    EXPECT_STREQ(base, c.base) << c.path;
  }
  char small[4];
  COM_FileBase("longname.txt", small, sizeof(small));
  // Four bytes hold three letters and the terminator.
  EXPECT_STREQ(small, "lon");

  StartUp();
  host.gameDirectory = "/games/Zombie";
  // Only the last folder of the path counts, and letter case is ignored.
  EXPECT_TRUE(HUD_IsGame("zombie"));
  EXPECT_FALSE(HUD_IsGame("valve"));
  host.gameDirectory = "";
  // An empty directory matches no game, not even an empty name.
  EXPECT_FALSE(HUD_IsGame(""));
}

}  // namespace
