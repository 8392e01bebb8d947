// Mouse and analog input. Look deltas are summed and scaled by the
// sensitivity; analog movement is averaged over the events since the last
// command and also drives the movement buttons.
#include "in_mouse.h"

#include "cl_entity.h"
#include "cl_services.h"
#include "hud.h"
#include "kbutton.h"
#include "usercmd.h"

// Turns look, movement and mouse-button events into view angles, command movement and key events.
// The free functions at the end forward to the object behind currentInput; ZURNInput sums look and
// movement until IN_Move applies the sums to a command and zeroes them. Analog movement also
// presses and releases the same in_ buttons the keyboard uses, with moveflags recording which
// presses came from the axes.
ZURNInput zurnInput;
AbstractInput *currentInput = &zurnInput;
// 48 is both rest flags, 16 + 32: starting at rest, a first command without analog input does not
// release buttons held by keys.
unsigned int moveflags = 48;
int mouse_oldbuttonstate;
float dead_viewangles[3];
cvar_t *in_joystick;

namespace {

cvar_t *sensitivity;
cvar_t *cl_laddermode;

enum {
  kAnalogForward = 1,
  kAnalogBack = 2,
  kAnalogLeft = 4,
  kAnalogRight = 8,
  kForwardAxisRests = 16,
  kSideAxisRests = 32,
};
enum { kMoveTypeLadder = 5, kFirstMouseKey = 241, kMouseButtons = 5 };

// Sets the down bit alone, with no key slot or impulse, so CL_KeyState reads a fresh press of this
// kind as 1.0 rather than 0.5.
void Press(kbutton_t &button) { button.state |= KB_DOWN; }
void Release(kbutton_t &button) { button.state &= ~KB_DOWN; }

// Presses `button` while the axis is past the threshold, releases it once
// the axis falls back.
void FollowAxis(bool past, bool back_inside, unsigned int flag, kbutton_t &button) {
  // Acts on a change of side, not on each call. Exactly at the threshold neither condition holds
  // and the last state remains.
  if (past && !(moveflags & flag)) {
    moveflags |= flag;
    Press(button);
  } else if (back_inside && (moveflags & flag)) {
    moveflags &= ~flag;
    Release(button);
  }
}

}  // namespace

AbstractInput *CurrentMouseInput() { return currentInput; }

float IN_GetMouseSensitivity() {
  if (!sensitivity) return 0;
  if (sensitivity->value > 10000)
    gEngfuncs.cvar_set_value("sensitivity", 10000);
  else if (static_cast<double>(sensitivity->value) < 0.01)
    gEngfuncs.cvar_set_value("sensitivity", 0.01f);
  return sensitivity->value;
}

void IN_ToggleButtons(float forward, float side) {
  if (forward != 0) {
    moveflags &= ~kForwardAxisRests;
  } else if (!(moveflags & kForwardAxisRests)) {
    // Done once, when the axis first reads zero; repeating it at every zero would let go of
    // buttons the keyboard holds.
    Release(in_forward);
    Release(in_back);
    moveflags |= kForwardAxisRests;
  }
  if (side != 0) {
    moveflags &= ~kSideAxisRests;
  } else if (!(moveflags & kSideAxisRests)) {
    Release(in_moveleft);
    Release(in_moveright);
    moveflags |= kSideAxisRests;
  }
  FollowAxis(forward > 0.7f, forward < 0.7f, kAnalogForward, in_forward);
  FollowAxis(forward < -0.7f, forward > -0.7f, kAnalogBack, in_back);
  FollowAxis(side > 0.9f, side < 0.9f, kAnalogRight, in_moveright);
  FollowAxis(side < -0.9f, side > -0.9f, kAnalogLeft, in_moveleft);
}

void ZURNInput::IN_ClientMoveEvent(float forward, float side) {
  forward_sum += forward;
  side_sum += side;
  ++move_events;
}

void ZURNInput::IN_ClientLookEvent(float yaw, float pitch) {
  look_yaw += yaw;
  look_pitch += pitch;
}

void ZURNInput::IN_Move(float, usercmd_s *cmd) {
  // During an intermission the gathered input waits for play to resume.
  if (gHUD.m_intermission) return;

  bool on_ladder = false;
  // Mode 2, the default, turns the ladder handling off.
  if (cl_laddermode && cl_laddermode->value != 2) {
    const cl_entity_s *player = gEngfuncs.get_local_player();
    on_ladder = player && player->curstate.movetype == kMoveTypeLadder;
  }

  float viewangles[3];
  const bool dead = CL_IsDead() != 0;
  // While dead, looking works on a private copy and the engine's angles stay untouched.
  if (dead)
    for (int i = 0; i < 3; ++i) viewangles[i] = dead_viewangles[i];
  else
    gEngfuncs.get_view_angles(viewangles);

  float scale = gHUD.GetSensitivity();
  // A HUD sensitivity other than 0 overrides the player's setting.
  if (scale == 0) scale = IN_GetMouseSensitivity();
  look_yaw *= scale;
  look_pitch *= scale;
  viewangles[1] += look_yaw;

  if (on_ladder) {
    // Mode 1 turns sideways input into yaw: a sum of 2 turns the view by -10 degrees. The sum is
    // then cleared, so the analog input causes no sidestep on a ladder.
    if (cl_laddermode->value == 1) viewangles[1] += side_sum * -5;
    side_sum = 0;
  }

  if (gHUD.m_motd.m_shown)
    gHUD.m_motd.m_scroll += look_pitch;
  else
    viewangles[0] += look_pitch;
  if (viewangles[0] > cl_pitchdown->value) viewangles[0] = cl_pitchdown->value;
  if (viewangles[0] < -cl_pitchup->value) viewangles[0] = -cl_pitchup->value;

  if (!dead) gEngfuncs.set_view_angles(viewangles);
  for (int i = 0; i < 3; ++i) dead_viewangles[i] = viewangles[i];

  // Events of 1.0 and 0.5 average to 0.75, or 300 at a forward speed of 400. A sum of 0 leaves the
  // value set from the keys in place.
  if (move_events != 0) {
    IN_ToggleButtons(forward_sum / move_events, side_sum / move_events);
    if (forward_sum != 0) cmd->forward_move = forward_sum * cl_forwardspeed->value / move_events;
    if (side_sum != 0) cmd->side_move = side_sum * cl_sidespeed->value / move_events;
    if ((in_speed.state & KB_DOWN) && (forward_sum != 0 || side_sum != 0)) {
      cmd->forward_move *= cl_movespeedkey->value;
      cmd->side_move *= cl_movespeedkey->value;
    }
  }

  forward_sum = side_sum = 0;
  move_events = 0;
  look_yaw = look_pitch = 0;
}

void ZURNInput::IN_MouseEvent(int state) {
  for (int i = 0; i < kMouseButtons; ++i) {
    const int bit = 1 << i;
    // Comparing with the previous mask reports a held button once: going from 1 to 3 sends a press
    // of key 242 and nothing for 241.
    if ((state & bit) && !(mouse_oldbuttonstate & bit)) gEngfuncs.key_event(kFirstMouseKey + i, 1);
    if (!(state & bit) && (mouse_oldbuttonstate & bit)) gEngfuncs.key_event(kFirstMouseKey + i, 0);
  }
  mouse_oldbuttonstate = state;
}

void ZURNInput::IN_Init() {
  sensitivity = gEngfuncs.register_variable("sensitivity", "3", 2049);
  in_joystick = gEngfuncs.register_variable("joystick", "0", 1);
  cl_laddermode = gEngfuncs.register_variable("cl_laddermode", "2", 1);
  look_pitch = look_yaw = 0;
  forward_sum = side_sum = 0;
}

void IN_Init() {
  // Chosen before initialising, since the forwarding functions act on whatever currentInput points
  // to.
  currentInput = &zurnInput;
  currentInput->IN_Init();
}
void IN_Shutdown() { currentInput->IN_Shutdown(); }
void IN_Commands() { currentInput->IN_Commands(); }
void IN_Move(float frametime, usercmd_s *cmd) { currentInput->IN_Move(frametime, cmd); }
void IN_ResetMouse() { currentInput->IN_ResetMouse(); }
void IgnoreNextMouseDelta() { currentInput->IgnoreNextMouseDelta(); }

extern "C" void IN_ActivateMouse() { currentInput->IN_ActivateMouse(); }
extern "C" void IN_DeactivateMouse() { currentInput->IN_DeactivateMouse(); }
extern "C" void IN_MouseEvent(int state) { currentInput->IN_MouseEvent(state); }
extern "C" void IN_Accumulate() { currentInput->IN_Accumulate(); }
extern "C" void IN_ClearStates() { currentInput->IN_ClearStates(); }
extern "C" void IN_ClientMoveEvent(float forward, float side) { currentInput->IN_ClientMoveEvent(forward, side); }
extern "C" void IN_ClientLookEvent(float yaw, float pitch) { currentInput->IN_ClientLookEvent(yaw, pitch); }
