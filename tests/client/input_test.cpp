// Key buttons and the user command built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "usercmd.h"

namespace {

class InputTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    host.clearLogs();
  }

  // One command of 0.1 s for an active client.
  usercmd_s Move(int active = 1) {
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
  host.command("-forward");
  EXPECT_EQ(in_forward.state, KB_IMPULSE_UP);
  EXPECT_EQ(in_forward.down[0], 0);

  in_forward = {};
  host.command("+forward 87");
  host.command("+forward 38");
  host.command("+forward 12");
  EXPECT_EQ(host.developerPrinted, std::vector<std::string>{"Three keys down for a button 'W' '&' '\x0c'!\n"});
  EXPECT_EQ(in_forward.down[0], 87);
  EXPECT_EQ(in_forward.down[1], 38);
  host.command("-forward 12");  // never held: ignored
  host.command("-forward 87");
  EXPECT_EQ(in_forward.state & KB_DOWN, KB_DOWN) << "the other key still holds it";
  host.command("-forward 38");
  EXPECT_EQ(in_forward.state, KB_IMPULSE_DOWN | KB_IMPULSE_UP);
}

TEST_F(InputTest, KeyStateIsTheHeldShareOfTheFrame) {
  struct Case {
    int state;
    float value;
  } const cases[] = {{3, 0.5f}, {2, 0}, {4, 0}, {5, 0}, {1, 1}, {0, 0}, {7, 0.75f}, {6, 0.25f}};
  for (const auto &c : cases) {
    kbutton_t button{{0, 0}, c.state};
    EXPECT_EQ(CL_KeyState(&button), c.value) << c.state;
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
  EXPECT_FLOAT_EQ(Move().forward_move, 300);
  EXPECT_FLOAT_EQ(Move().forward_move, 400);
  host.command("+speed");
  EXPECT_FLOAT_EQ(Move().forward_move, 120);
  host.command("-speed");
  host.command("-forward 10");
  host.command("+moveleft 11");
  host.command("+back 12");
  host.command("+moveup 13");
  usercmd_s cmd = Move();
  EXPECT_FLOAT_EQ(cmd.side_move, -200);  // pressed this frame: half
  EXPECT_FLOAT_EQ(cmd.forward_move, -200);
  EXPECT_FLOAT_EQ(cmd.up_move, 160);
}

TEST_F(InputTest, MovementIsCappedAtTheClientsMaximumSpeed) {
  host.clientMaxSpeed = 320;
  host.command("+forward");
  host.command("+moveright");
  Move();  // past the press impulses
  const usercmd_s cmd = Move();
  EXPECT_NEAR(cmd.forward_move, 226.27f, 0.01f);
  EXPECT_NEAR(cmd.side_move, 226.27f, 0.01f);
}

TEST_F(InputTest, KeyboardTurningAndLookingStayInBounds) {
  host.command("+left");
  Move();
  host.viewAngles[1] = 0;
  Move();
  EXPECT_NEAR(host.viewAngles[1], 21.0f, 0.01f) << "210 degrees a second for 0.1 s";
  host.command("-left");
  host.command("+right");
  Move();
  Move();
  EXPECT_NEAR(host.viewAngles[1], 349.5f, 0.05f) << "wrapped into [0, 360)";

  host.command("+lookdown");
  for (int i = 0; i < 20; ++i) Move();
  EXPECT_EQ(host.viewAngles[0], 89.0f);
  host.viewAngles[2] = 70;
  Move();
  EXPECT_EQ(host.viewAngles[2], 50.0f);

  host.command("+strafe");
  const float yaw = host.viewAngles[1];
  EXPECT_GT(Move().side_move, 0) << "strafing turns the turn keys into side movement";
  EXPECT_EQ(host.viewAngles[1], yaw);
  host.command("-strafe");
  host.command("-right");

  host.command("-lookdown");
  host.command("+klook");
  host.command("+forward");
  const float pitch = host.viewAngles[0];
  EXPECT_EQ(Move().forward_move, 0) << "forward looks up while klook is held";
  EXPECT_LT(host.viewAngles[0], pitch);
}

TEST_F(InputTest, ButtonsImpulseAndWeaponChoiceReachTheCommand) {
  struct Case {
    const char *command;
    int bit;
  } const cases[] = {{"attack", 1},     {"jump", 2},     {"duck", 4},      {"forward", 8},  {"back", 16},
                     {"use", 32},       {"left", 128},   {"right", 256},   {"moveleft", 512}, {"moveright", 1024},
                     {"attack2", 2048}, {"reload", 8192}, {"alt1", 16384}, {"score", 32768}, {"showscores", 32768}};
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
  usercmd_s cmd = Move(/*active=*/0);
  EXPECT_EQ(cmd.impulse, 201);
  EXPECT_EQ(cmd.weapon_select, 5);
  EXPECT_EQ(reinterpret_cast<const unsigned char *>(&cmd)[33], 5) << "weapon choice at byte 33";
  cmd = Move();
  EXPECT_EQ(cmd.impulse, 0);
  EXPECT_EQ(cmd.weapon_select, 0);
  host.command("impulse nonsense");
  EXPECT_EQ(Move().impulse, 0);
}

TEST_F(InputTest, DeadOrInterludePlayersSeeTheScoresAndKeepTheirLastAngles) {
  host.viewAngles[0] = 10;
  host.viewAngles[1] = 45;  // a yaw the keyboard wrap keeps exactly
  Move();
  g_iAlive = 0;
  host.viewAngles[1] = 90;
  usercmd_s cmd = Move();
  EXPECT_EQ(cmd.view_angles[1], 45.0f);
  EXPECT_EQ(cmd.view_angles[0], 10.0f);

  gHUD.m_health.m_iHealth = 0;
  EXPECT_EQ(Move().buttons, 32768);
  gHUD.m_health.m_iHealth = 100;
  gHUD.m_intermission = 1;
  EXPECT_EQ(Move().buttons, 32768);
}

TEST_F(InputTest, AttackClosesTheMessageOfTheDayFirst) {
  gHUD.m_motd.m_shown = 1;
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
  for (const auto &c : cases) {
    char *out = nullptr;
    ASSERT_EQ(KB_ConvertString(c.in, &out), 1);
    EXPECT_STREQ(out, c.out);
    std::free(out);
  }
  EXPECT_EQ(KB_ConvertString("x", nullptr), 0);

  host.bindings["long"] = std::string(5000, 'k');
  char *out = nullptr;
  ASSERT_EQ(KB_ConvertString("+long", &out), 1);
  EXPECT_EQ(std::string(out).size(), 4095u) << "bounded by the 4096-byte buffer";
  std::free(out);
}

}  // namespace
