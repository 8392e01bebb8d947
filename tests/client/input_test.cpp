// Key buttons and the user command built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "usercmd.h"

namespace {

// Drives the client's input code with console commands, analog events and mouse events, and checks
// the user commands, view angles and button states that come out. A test changes state through the
// host or an IN_ call, builds a command with Move, then reads the command, the host's angles or
// the global buttons. Building a command uses up press and release impulses and gathered events,
// so the number and order of Move calls is part of what a test states. Expected forward and side
// speeds start from 400 units for a key held the whole frame.
class InputTest : public ClientTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, as StartUp works on the host it prepares. The logs are
    // cleared last so that a test can compare a whole log, as the three-key warning below does,
    // without start-up output in it.
    ClientTest::SetUp();
    StartUp();
    host.clearLogs();
  }

  // One command of 0.1 s for an active client.
  usercmd_s Move(int active = 1) {
    // Zeroed first, so a field the client leaves alone reads as 0 and not as stack contents.
    usercmd_s cmd{};
    CL_CreateMove(0.1f, &cmd, active);
    return cmd;
  }
};

TEST_F(InputTest, KeysHoldAndReleaseButtons) {
  host.command("+forward");  // typed at the console: no key number
  EXPECT_EQ(in_forward.down[0], -1);
  EXPECT_EQ(in_forward.state, KB_DOWN | KB_IMPULSE_DOWN);
  host.command("+forward");
  EXPECT_EQ(in_forward.down[1], 0) << "a repeat takes no second slot";
  // Without a key number the release empties the slots and overwrites the state: the unread press
  // impulse goes too, leaving only KB_IMPULSE_UP.
  host.command("-forward");
  EXPECT_EQ(in_forward.state, KB_IMPULSE_UP);
  EXPECT_EQ(in_forward.down[0], 0);

  // Starts the numbered half from an empty button, since the release impulse above has not been
  // read by any command.
  in_forward = {};
  host.command("+forward 87");
  host.command("+forward 38");
  host.command("+forward 12");
  // Both slots are taken by 87 and 38, so key 12 is only reported. The message prints key numbers
  // as characters: 87 is W, 38 is & and 12 is the form feed.
  EXPECT_EQ(host.developerPrinted, std::vector<std::string>{"Three keys down for a button 'W' '&' '\x0c'!\n"});
  EXPECT_EQ(in_forward.down[0], 87);
  EXPECT_EQ(in_forward.down[1], 38);
  host.command("-forward 12");  // never held: ignored
  host.command("-forward 87");
  EXPECT_EQ(in_forward.state & KB_DOWN, KB_DOWN) << "the other key still holds it";
  host.command("-forward 38");
  // No command was built in between, so the press and the release impulse are both still waiting.
  EXPECT_EQ(in_forward.state, KB_IMPULSE_DOWN | KB_IMPULSE_UP);
}

TEST_F(InputTest, KeyStateIsTheHeldShareOfTheFrame) {
  struct Case {
    int state;
    float value;
  } const cases[] = {{3, 0.5f}, {2, 0}, {4, 0}, {5, 0}, {1, 1}, {0, 0}, {7, 0.75f}, {6, 0.25f}};
  // The state adds up 1 for down, 2 for a press and 4 for a release since the last read. Pressed
  // and still held (3) counts as half a frame, released and pressed again (7) as three quarters,
  // pressed and released (6) as one quarter.
  for (const auto &c : cases) {
    kbutton_t button{{0, 0}, c.state};
    EXPECT_EQ(CL_KeyState(&button), c.value) << c.state;
    // Reading is destructive: the impulses are cleared and only the held bit stays, so a second
    // read in the same frame would give another value.
    EXPECT_EQ(button.state, c.state & KB_DOWN);
  }
}

TEST_F(InputTest, TapsAndHeldKeysMove) {
  host.command("+forward 10");
  host.command("-forward 10");
  EXPECT_FLOAT_EQ(Move().forward_move, 100) << "a tap is a quarter of a held key";
  host.command("+forward 10");
  host.command("-forward 10");
  host.command("+forward 10");
  // Release and new press within one frame leave state 7, so 0.75 x 400 = 300. The next command
  // finds plain KB_DOWN and gets the full 400.
  EXPECT_FLOAT_EQ(Move().forward_move, 300);
  EXPECT_FLOAT_EQ(Move().forward_move, 400);
  host.command("+speed");
  // The speed key scales the move by 0.3, and 400 x 0.3 = 120.
  EXPECT_FLOAT_EQ(Move().forward_move, 120);
  host.command("-speed");
  host.command("-forward 10");
  host.command("+moveleft 11");
  host.command("+back 12");
  host.command("+moveup 13");
  usercmd_s cmd = Move();
  EXPECT_FLOAT_EQ(cmd.side_move, -200);  // pressed this frame: half
  EXPECT_FLOAT_EQ(cmd.forward_move, -200);
  // Vertical movement has a base of its own: half of 320 for a key pressed this frame.
  EXPECT_FLOAT_EQ(cmd.up_move, 160);
}

TEST_F(InputTest, MovementIsCappedAtTheClientsMaximumSpeed) {
  host.clientMaxSpeed = 320;
  host.command("+forward");
  host.command("+moveright");
  // In the first command both keys count half, 200 each and about 283 together, which is under the
  // limit of 320 and would not show the cap.
  Move();  // past the press impulses
  const usercmd_s cmd = Move();
  // Two full keys give a vector of about 565.7, scaled down to 320 with its direction kept: 320 /
  // sqrt(2) = 226.27 on each axis.
  EXPECT_NEAR(cmd.forward_move, 226.27f, 0.01f);
  EXPECT_NEAR(cmd.side_move, 226.27f, 0.01f);
}

TEST_F(InputTest, KeyboardTurningAndLookingStayInBounds) {
  host.command("+left");
  Move();
  // The first command turned by the half share of a fresh press. Yaw is zeroed after it so that
  // the next one measures a full frame.
  host.viewAngles[1] = 0;
  Move();
  EXPECT_NEAR(host.viewAngles[1], 21.0f, 0.01f) << "210 degrees a second for 0.1 s";
  host.command("-left");
  host.command("+right");
  Move();
  Move();
  // From 21, the fresh press turns back 10.5 and the held key 21, which gives -10.5 and wraps to
  // 349.5.
  EXPECT_NEAR(host.viewAngles[1], 349.5f, 0.05f) << "wrapped into [0, 360)";

  host.command("+lookdown");
  // Twenty commands are more than the way down needs, so the pitch is resting on its limit of 89.
  for (int i = 0; i < 20; ++i) Move();
  EXPECT_EQ(host.viewAngles[0], 89.0f);
  // Roll has a limit too: 70 is brought back to 50 by the next command.
  host.viewAngles[2] = 70;
  Move();
  EXPECT_EQ(host.viewAngles[2], 50.0f);

  host.command("+strafe");
  const float yaw = host.viewAngles[1];
  // The right turn key is still down from above; strafe must redirect it and leave the yaw as it
  // was.
  EXPECT_GT(Move().side_move, 0) << "strafing turns the turn keys into side movement";
  EXPECT_EQ(host.viewAngles[1], yaw);
  host.command("-strafe");
  host.command("-right");

  host.command("-lookdown");
  host.command("+klook");
  host.command("+forward");
  const float pitch = host.viewAngles[0];
  EXPECT_EQ(Move().forward_move, 0) << "forward looks up while klook is held";
  // Looking up lowers the pitch, so it must fall below the 89 it was resting at.
  EXPECT_LT(host.viewAngles[0], pitch);
}

TEST_F(InputTest, ButtonsImpulseAndWeaponChoiceReachTheCommand) {
  struct Case {
    const char *command;
    int bit;
  } const cases[] = {{"attack", 1},     {"jump", 2},     {"duck", 4},      {"forward", 8},  {"back", 16},
                     {"use", 32},       {"left", 128},   {"right", 256},   {"moveleft", 512}, {"moveright", 1024},
                     {"attack2", 2048}, {"reload", 8192}, {"alt1", 16384}, {"score", 32768}, {"showscores", 32768}};
  // Each button is checked in the frame of its press, while held and after release. Comparing the
  // whole mask also shows that no other bit is set and nothing carries over to the next case.
  for (const auto &c : cases) {
    host.command(std::string("+") + c.command + " 5");
    EXPECT_EQ(Move().buttons, c.bit) << c.command;
    EXPECT_EQ(Move().buttons, c.bit) << c.command << " held";
    host.command(std::string("-") + c.command + " 5");
    EXPECT_EQ(Move().buttons, 0) << c.command;
  }
  // A tap between two commands still fires once.
  host.command("+attack 5");
  host.command("-attack 5");
  EXPECT_EQ(Move().buttons, 1);
  EXPECT_EQ(Move().buttons, 0);

  host.command("impulse 201");
  g_weaponselect = 0x105;
  // Impulse and weapon choice must get into the command even for an inactive client. Of 0x105 only
  // the low byte, 5, fits the field.
  usercmd_s cmd = Move(/*active=*/0);
  EXPECT_EQ(cmd.impulse, 201);
  EXPECT_EQ(cmd.weapon_select, 5);
  EXPECT_EQ(reinterpret_cast<const unsigned char *>(&cmd)[33], 5) << "weapon choice at byte 33";
  // Both are one-shot: the command that carries them resets them.
  cmd = Move();
  EXPECT_EQ(cmd.impulse, 0);
  EXPECT_EQ(cmd.weapon_select, 0);
  host.command("impulse nonsense");
  EXPECT_EQ(Move().impulse, 0);
}

TEST_F(InputTest, DeadOrInterludePlayersSeeTheScoresAndKeepTheirLastAngles) {
  host.viewAngles[0] = 10;
  host.viewAngles[1] = 45;  // a yaw the keyboard wrap keeps exactly
  // A command built while alive records the angles 10 and 45 that the later commands repeat.
  Move();
  g_iAlive = 0;
  host.viewAngles[1] = 90;
  usercmd_s cmd = Move();
  EXPECT_EQ(cmd.view_angles[1], 45.0f);
  EXPECT_EQ(cmd.view_angles[0], 10.0f);

  gHUD.m_health.m_iHealth = 0;
  EXPECT_EQ(Move().buttons, 32768);
  // Health is restored so that the intermission alone has to bring up the score button.
  gHUD.m_health.m_iHealth = 100;
  gHUD.m_intermission = 1;
  EXPECT_EQ(Move().buttons, 32768);
}

TEST_F(InputTest, AttackClosesTheMessageOfTheDayFirst) {
  gHUD.m_motd.m_shown = 1;
  // The key stays down across both commands. The first press only closes the message; the second
  // command finds nothing shown and attacks.
  host.command("+attack");
  EXPECT_EQ(Move().buttons & 1, 0);
  EXPECT_EQ(gHUD.m_motd.m_shown, 0);
  EXPECT_EQ(Move().buttons & 1, 1);
  host.command("-attack");
}

TEST_F(InputTest, KeyButtonsAreFoundByName) {
  EXPECT_EQ(KB_Find("IN_MLOOK"), &in_mlook);
  EXPECT_EQ(KB_Find("in_graph"), &in_graph);
  EXPECT_EQ(KB_Find("in_forward"), nullptr);
  EXPECT_EQ(HUD_Key_Event(1, 'a', "+attack"), 1);
}

TEST_F(InputTest, MenuTextsNameTheBoundKeys) {
  host.bindings["attack"] = "MOUSE1";
  host.bindings["b"] = "B";
  struct Case {
    const char *in, *out;
  } const cases[] = {{"1. +attack", "1. [MOUSE1]"}, {"2. +reload now", "2. +reload now"},
                     {"a+b", "a[B]"},                {"+", "+"}};
  // A plus sign starts a name even inside a word. Names without a bound key, and a lone plus, are
  // copied through unchanged.
  for (const auto &c : cases) {
    char *out = nullptr;
    ASSERT_EQ(KB_ConvertString(c.in, &out), 1);
    EXPECT_STREQ(out, c.out);
    // The converted text is allocated for the caller, who has to release it with free.
    std::free(out);
  }
  EXPECT_EQ(KB_ConvertString("x", nullptr), 0);

  host.bindings["long"] = std::string(5000, 'k');
  char *out = nullptr;
  ASSERT_EQ(KB_ConvertString("+long", &out), 1);
  EXPECT_EQ(std::string(out).size(), 4095u) << "bounded by the 4096-byte buffer";
  std::free(out);
}

// Mouse and analog input, gathered by the engine's events between commands.
TEST_F(InputTest, AnalogMovementIsAveragedAndPressesTheButtons) {
  IN_ClientMoveEvent(1, 0);
  IN_ClientMoveEvent(0.5f, 0);
  usercmd_s cmd = Move();
  EXPECT_FLOAT_EQ(cmd.forward_move, 300) << "1.5 x 400 / 2";
  EXPECT_EQ(in_forward.state & KB_DOWN, KB_DOWN);
  EXPECT_EQ(zurnInput.move_events, 0) << "consumed";

  // Each command's average moves the buttons: (forward, side) -> held buttons.
  struct Step {
    float forward, side;
    bool forward_held, back_held, left_held, right_held;
  } const steps[] = {
      {0.8f, 0, true, false, false, false},   {0.5f, 0, false, false, false, false},
      {0.5f, 0, false, false, false, false},  {-0.9f, 0.95f, false, true, false, true},
      {0, -1, false, false, true, false},     {0, 0, false, false, false, false},
  };
  // The steps share state, so their order matters: averages of 0.75 and 0.8 hold the forward
  // button, and falling to 0.5 lets go of it.
  for (const Step &step : steps) {
    IN_ClientMoveEvent(step.forward, step.side);
    Move();
    EXPECT_EQ((in_forward.state & KB_DOWN) != 0, step.forward_held) << step.forward << " " << step.side;
    EXPECT_EQ((in_back.state & KB_DOWN) != 0, step.back_held) << step.forward << " " << step.side;
    EXPECT_EQ((in_moveleft.state & KB_DOWN) != 0, step.left_held) << step.forward << " " << step.side;
    EXPECT_EQ((in_moveright.state & KB_DOWN) != 0, step.right_held) << step.forward << " " << step.side;
  }
  EXPECT_EQ(moveflags, 48u) << "both axes at rest";

  // An axis returning to rest lets go of keys held by the keyboard too, once.
  host.command("+back 40");
  IN_ClientMoveEvent(0, 0);
  Move();
  EXPECT_EQ(in_back.state & KB_DOWN, KB_DOWN) << "already at rest: released only on the way there";
}

TEST_F(InputTest, AnalogMovementReplacesTheKeyboardsAndHonoursSpeed) {
  host.command("+moveright 9");
  host.command("+speed");
  // Uses up the press impulse, so the side key counts in full below.
  Move();
  IN_ClientMoveEvent(0.5f, 0);
  const usercmd_s cmd = Move();
  // 0.5 x 400 x 0.3 = 60. The side axis reports 0, so the side movement still comes from the key.
  EXPECT_FLOAT_EQ(cmd.forward_move, 0.5f * 400 * 0.3f);
  EXPECT_FLOAT_EQ(cmd.side_move, 400 * 0.3f * 0.3f) << "the keyboard's side move scaled a second time";
}

TEST_F(InputTest, LookEventsTurnTheViewBySensitivity) {
  host.viewAngles[0] = 0;
  host.viewAngles[1] = 90;
  // Look events are summed, not averaged like movement: yaw 2 + 1 and pitch 1 + 2, each times the
  // sensitivity of 3.
  IN_ClientLookEvent(2, 1);
  IN_ClientLookEvent(1, 2);
  Move();
  EXPECT_FLOAT_EQ(host.viewAngles[1], 99) << "3 x 3 degrees";
  EXPECT_FLOAT_EQ(host.viewAngles[0], 9);
  IN_ClientLookEvent(0, 100);
  Move();
  EXPECT_FLOAT_EQ(host.viewAngles[0], 89) << "limited by cl_pitchdown";

  struct Case {
    const char *value;
    float used;
  } const cases[] = {{"20000", 10000}, {"0.001", 0.01f}, {"2", 2}};
  for (const Case &c : cases) {
    host.console.set("sensitivity", c.value);
    host.viewAngles[1] = 0;
    IN_ClientLookEvent(1, 0);
    Move();
    EXPECT_NEAR(host.viewAngles[1], c.used, 1e-4f) << c.value;
    // The limit of 0.01 to 10000 is written back to the console variable, not just applied to this
    // turn.
    EXPECT_NEAR(host.console.find("sensitivity")->value, c.used, 1e-6f) << c.value;
  }

  host.console.set("sensitivity", "20000");
  gHUD.m_zoomSensitivity = 0.5f;
  host.viewAngles[1] = 0;
  IN_ClientLookEvent(4, 0);
  Move();
  EXPECT_FLOAT_EQ(host.viewAngles[1], 2) << "zoomed: the zoom sensitivity";
  EXPECT_EQ(host.console.find("sensitivity")->value, 20000) << "neither read nor limited";
}

TEST_F(InputTest, LadderModesTurnOrDropSideMovement) {
  host.entity(1)->curstate.movetype = 5;
  struct Case {
    const char *mode;
    float yaw, side_move;
  } const cases[] = {{"1", -2.5f, 0}, {"0", 0, 0}, {"2", 0, 200}};
  for (const Case &c : cases) {
    host.console.set("cl_laddermode", c.mode);
    host.viewAngles[1] = 0;
    IN_ClientMoveEvent(0, 0.5f);
    const usercmd_s cmd = Move();
    // Half a side axis turns the view by -2.5 in mode 1, does nothing in mode 0 and strafes at 0.5
    // x 400 in mode 2.
    EXPECT_FLOAT_EQ(host.viewAngles[1], c.yaw) << c.mode;
    EXPECT_FLOAT_EQ(cmd.side_move, c.side_move) << c.mode;
  }
}

TEST_F(InputTest, LookInputScrollsTheMessageOfTheDayAndWaitsOutIntermissions) {
  gHUD.m_motd.m_shown = 1;
  // The look goes into the scroll at the usual sensitivity, 2 x 3 = 6, and not into the pitch.
  IN_ClientLookEvent(0, 2);
  Move();
  EXPECT_FLOAT_EQ(gHUD.m_motd.m_scroll, 6);
  EXPECT_EQ(host.viewAngles[0], 0);
  gHUD.m_motd.Reset();
  gHUD.m_motd.m_scroll = 0;

  gHUD.m_intermission = 1;
  IN_ClientLookEvent(1, 0);
  IN_ClientMoveEvent(1, 0);
  Move();
  EXPECT_EQ(zurnInput.look_yaw, 1) << "kept until play resumes";
  EXPECT_EQ(zurnInput.move_events, 1);
  gHUD.m_intermission = 0;
  Move();
  EXPECT_FLOAT_EQ(host.viewAngles[1], 3);
}

TEST_F(InputTest, DeadPlayersLookOnlyInTheirKeptAngles) {
  host.viewAngles[1] = 45;
  Move();
  gHUD.m_health.m_iHealth = 0;
  host.viewAngles[1] = 90;
  IN_ClientLookEvent(5, 0);
  Move();
  EXPECT_EQ(host.viewAngles[1], 90) << "the engine's angles stay";
  // The kept yaw of 45 turns by 5 x 3 degrees.
  EXPECT_FLOAT_EQ(dead_viewangles[1], 60);
}

TEST_F(InputTest, MouseButtonsBecomeKeyEventsOnChange) {
  IN_MouseEvent(1 | 4);
  IN_MouseEvent(1 | 4);
  // Key numbers are 241 plus the bit's index. An unchanged mask sends nothing; going from 1|4 to
  // 4|16 releases 241, leaves 243 alone and presses 245.
  IN_MouseEvent(4 | 16);
  EXPECT_EQ(host.keyEvents, (std::vector<std::pair<int, int>>{{241, 1}, {243, 1}, {241, 0}, {245, 1}}));
}

}  // namespace
