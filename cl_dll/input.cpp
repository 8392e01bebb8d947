// Key buttons and the user command: key bindings drive logical buttons, and
// each command the engine builds gets the view angles, movement, buttons,
// impulse and weapon choice from them.
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cl_services.h"
#include "hud.h"
#include "kbutton.h"
#include "pm_math.h"
#include "usercmd.h"

// Keeps the state of logical buttons and builds user commands from it. Bound commands call KeyDown
// and KeyUp, which record the holding keys and set impulse bits. CL_CreateMove reads the buttons
// through CL_KeyState for angles and movement, lets IN_Move apply mouse and analog input, then
// collects the button bits with CL_ButtonBits. CL_KeyState clears the impulses it reads, so the
// order and number of reads matter. InitInput must come first, as the cvar handles are null until
// then.
kbutton_t in_mlook, in_klook, in_jlook, in_left, in_right, in_forward, in_back, in_lookup, in_lookdown, in_moveleft,
    in_moveright, in_strafe, in_speed, in_use, in_jump, in_attack, in_attack2, in_up, in_down, in_duck, in_reload,
    in_alt1, in_score, in_break, in_graph;
// One-shot: set by the impulse command and zeroed once a command has carried it.
int in_impulse;
// Stays set, adding bit 64 to the button bits, until the attack button's up handler clears it.
int in_cancel;

cvar_t *lookstrafe, *lookspring, *cl_anglespeedkey, *cl_yawspeed, *cl_pitchspeed, *cl_upspeed, *cl_forwardspeed,
    *cl_backspeed, *cl_sidespeed, *cl_movespeedkey, *cl_pitchup, *cl_pitchdown, *cl_vsmoothing, *m_pitch, *m_yaw,
    *m_forward, *m_side;

namespace {

// The list owns its nodes but not the buttons they point to.
struct kblist_t {
  kblist_t *next;
  kbutton_t *button;
  char name[32];
};
kblist_t *g_kbkeys;

// Angles of the last command sent while the player was alive.
float g_lastViewAngles[3];

// An optional sign and leading digits, as the console's usual conversion
// reads them; anything else is 0, and values beyond an int saturate.
int ArgumentInteger(const char *text) {
  if (!text) return 0;
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The impulse bit lets a tap that began and ended between two commands still count.
bool HeldOrPressed(const kbutton_t &button) { return (button.state & (KB_DOWN | KB_IMPULSE_DOWN)) != 0; }
bool Held(const kbutton_t &button) { return (button.state & KB_DOWN) != 0; }

// The user-command button bit of each button besides attack.
struct ButtonBit {
  kbutton_t *button;
  int bit;
};
// Attack is left out because CL_ButtonBits treats it separately: while m_motd is shown, it resets
// that instead of setting a bit.
const ButtonBit kButtonBits[] = {
    {&in_jump, 2},          {&in_duck, 4},        {&in_forward, 8},   {&in_back, 16},
    {&in_use, 32},          {&in_left, 128},      {&in_right, 256},   {&in_moveleft, 512},
    {&in_moveright, 1024},  {&in_attack2, 2048},  {&in_reload, 8192}, {&in_alt1, 16384},
    {&in_score, 32768},
};
// Buttons whose press impulse a command consumes.
kbutton_t *const kCommandButtons[] = {&in_attack, &in_duck, &in_jump, &in_forward, &in_back,
                                      &in_use, &in_left, &in_right, &in_moveleft, &in_moveright,
                                      &in_attack2, &in_reload, &in_alt1, &in_score};

// Generates the Down and Up handlers of one button. The key state is updated first; the hook then
// runs even if KeyDown or KeyUp ignored the event. An empty hook leaves an empty statement.
#define BUTTON_COMMANDS(Name, button, on_down, on_up) \
  void IN_##Name##Down() {                            \
    KeyDown(&button);                                 \
    on_down;                                          \
  }                                                   \
  void IN_##Name##Up() {                              \
    KeyUp(&button);                                   \
    on_up;                                            \
  }

// The numbers handed to m_spectator are the bits CL_ButtonBits uses for the same buttons, for
// example 8 for forward and 2048 for attack2.
BUTTON_COMMANDS(Up, in_up, , )
BUTTON_COMMANDS(Down, in_down, , )
BUTTON_COMMANDS(Left, in_left, , )
BUTTON_COMMANDS(Right, in_right, , )
BUTTON_COMMANDS(Forward, in_forward, gHUD.m_spectator.HandleButtonsDown(8), gHUD.m_spectator.HandleButtonsUp(8))
BUTTON_COMMANDS(Back, in_back, gHUD.m_spectator.HandleButtonsDown(16), gHUD.m_spectator.HandleButtonsUp(16))
BUTTON_COMMANDS(LookUp, in_lookup, , )
BUTTON_COMMANDS(LookDown, in_lookdown, , )
BUTTON_COMMANDS(Strafe, in_strafe, , )
BUTTON_COMMANDS(MoveLeft, in_moveleft, gHUD.m_spectator.HandleButtonsDown(512),
                gHUD.m_spectator.HandleButtonsUp(512))
BUTTON_COMMANDS(MoveRight, in_moveright, gHUD.m_spectator.HandleButtonsDown(1024),
                gHUD.m_spectator.HandleButtonsUp(1024))
BUTTON_COMMANDS(Speed, in_speed, , )
BUTTON_COMMANDS(Attack, in_attack, gHUD.m_spectator.HandleButtonsDown(1), in_cancel = 0)
BUTTON_COMMANDS(Attack2, in_attack2, gHUD.m_spectator.HandleButtonsDown(2048), )
BUTTON_COMMANDS(Use, in_use, gHUD.m_spectator.HandleButtonsDown(32), )
BUTTON_COMMANDS(Jump, in_jump, gHUD.m_spectator.HandleButtonsDown(2), )
BUTTON_COMMANDS(KLook, in_klook, , )
BUTTON_COMMANDS(MLook, in_mlook, , )
BUTTON_COMMANDS(JLook, in_jlook, , )
BUTTON_COMMANDS(Duck, in_duck, gHUD.m_spectator.HandleButtonsDown(4), )
BUTTON_COMMANDS(Reload, in_reload, , )
BUTTON_COMMANDS(Alt1, in_alt1, , )
BUTTON_COMMANDS(Score, in_score, gHUD.m_scoreboard.UserCmd_ShowScores(), gHUD.m_scoreboard.UserCmd_HideScores())
BUTTON_COMMANDS(Graph, in_graph, , )
BUTTON_COMMANDS(Break, in_break, , )
#undef BUTTON_COMMANDS

void IN_Impulse() { in_impulse = ArgumentInteger(gEngfuncs.cmd_argv(1)); }

struct InputCommand {
  const char *name;
  pfnCommandHandler handler;
};
const InputCommand kInputCommands[] = {
    {"+moveup", IN_UpDown},         {"-moveup", IN_UpUp},
    {"+movedown", IN_DownDown},     {"-movedown", IN_DownUp},
    {"+left", IN_LeftDown},         {"-left", IN_LeftUp},
    {"+right", IN_RightDown},       {"-right", IN_RightUp},
    {"+forward", IN_ForwardDown},   {"-forward", IN_ForwardUp},
    {"+back", IN_BackDown},         {"-back", IN_BackUp},
    {"+lookup", IN_LookUpDown},     {"-lookup", IN_LookUpUp},
    {"+lookdown", IN_LookDownDown}, {"-lookdown", IN_LookDownUp},
    {"+strafe", IN_StrafeDown},     {"-strafe", IN_StrafeUp},
    {"+moveleft", IN_MoveLeftDown}, {"-moveleft", IN_MoveLeftUp},
    {"+moveright", IN_MoveRightDown}, {"-moveright", IN_MoveRightUp},
    {"+speed", IN_SpeedDown},       {"-speed", IN_SpeedUp},
    {"+attack", IN_AttackDown},     {"-attack", IN_AttackUp},
    {"+attack2", IN_Attack2Down},   {"-attack2", IN_Attack2Up},
    {"+use", IN_UseDown},           {"-use", IN_UseUp},
    {"+jump", IN_JumpDown},         {"-jump", IN_JumpUp},
    {"impulse", IN_Impulse},
    {"+klook", IN_KLookDown},       {"-klook", IN_KLookUp},
    {"+mlook", IN_MLookDown},       {"-mlook", IN_MLookUp},
    {"+jlook", IN_JLookDown},       {"-jlook", IN_JLookUp},
    {"+duck", IN_DuckDown},         {"-duck", IN_DuckUp},
    {"+reload", IN_ReloadDown},     {"-reload", IN_ReloadUp},
    {"+alt1", IN_Alt1Down},         {"-alt1", IN_Alt1Up},
    {"+score", IN_ScoreDown},       {"-score", IN_ScoreUp},
    {"+showscores", IN_ScoreDown},  {"-showscores", IN_ScoreUp},
    {"+graph", IN_GraphDown},       {"-graph", IN_GraphUp},
    {"+break", IN_BreakDown},       {"-break", IN_BreakUp},
};

struct InputVariable {
  cvar_t **handle;
  const char *name;
  const char *value;
  int flags;
};
const InputVariable kInputVariables[] = {
    {&lookstrafe, "lookstrafe", "0", 1},           {&lookspring, "lookspring", "0", 1},
    {&cl_anglespeedkey, "cl_anglespeedkey", "0.67", 0}, {&cl_yawspeed, "cl_yawspeed", "210", 0},
    {&cl_pitchspeed, "cl_pitchspeed", "225", 0},   {&cl_upspeed, "cl_upspeed", "320", 0},
    {&cl_forwardspeed, "cl_forwardspeed", "400", 1}, {&cl_backspeed, "cl_backspeed", "400", 1},
    {&cl_sidespeed, "cl_sidespeed", "400", 0},     {&cl_movespeedkey, "cl_movespeedkey", "0.3", 0},
    {&cl_pitchup, "cl_pitchup", "89", 0},          {&cl_pitchdown, "cl_pitchdown", "89", 0},
    {&cl_vsmoothing, "cl_vsmoothing", "0.05", 1},  {&m_pitch, "m_pitch", "0.022", 1},
    {&m_yaw, "m_yaw", "0.022", 1},                 {&m_forward, "m_forward", "1", 1},
    {&m_side, "m_side", "0.8", 1},
};

// Appends `text` to the output, as much as fits before `end`.
char *Append(char *out, const char *end, const char *text) {
  while (*text && out < end) *out++ = *text++;
  return out;
}

}  // namespace

void KeyDown(kbutton_t *b) {
  const char *argument = gEngfuncs.cmd_argv(1);
  // The key number arrives as the command's argument; a command typed without one counts as key
  // -1, which takes a slot like another key.
  const int key = argument && argument[0] ? ArgumentInteger(argument) : -1;
  // Drops key repeats. As 0 marks a free slot, key number 0 also ends here while a slot is free.
  if (key == b->down[0] || key == b->down[1]) return;
  if (!b->down[0]) {
    b->down[0] = key;
  } else if (!b->down[1]) {
    b->down[1] = key;
  } else {
    gEngfuncs.con_dprintf("Three keys down for a button '%c' '%c' '%c'!\n", b->down[0], b->down[1], key);
    return;
  }
  // A second key on a held button is recorded above but raises no new press impulse.
  if (b->state & KB_DOWN) return;
  b->state |= KB_DOWN | KB_IMPULSE_DOWN;
}

void KeyUp(kbutton_t *b) {
  const char *argument = gEngfuncs.cmd_argv(1);
  if (!argument || !argument[0]) {
    // Typed at the console: whatever held the button lets go.
    b->down[0] = b->down[1] = 0;
    b->state = KB_IMPULSE_UP;
    return;
  }
  const int key = ArgumentInteger(argument);
  // Two slots keep the button down while either key is: with 10 and 20 held, releasing 10 leaves 0
  // and 20, and the button stays pressed until 20 goes. The release of a key in neither slot is
  // ignored.
  if (b->down[0] == key)
    b->down[0] = 0;
  else if (b->down[1] == key)
    b->down[1] = 0;
  else
    return;
  if (b->down[0] || b->down[1]) return;
  if (!(b->state & KB_DOWN)) return;
  b->state &= ~KB_DOWN;
  // A pending press impulse is kept, so that CL_KeyState can recognise a tap.
  b->state |= KB_IMPULSE_UP;
}

float CL_KeyState(kbutton_t *key) {
  const bool impulse_down = key->state & KB_IMPULSE_DOWN;
  const bool impulse_up = key->state & KB_IMPULSE_UP;
  const bool down = key->state & KB_DOWN;
  float value = 0;
  // Estimates the share of the interval the button was down: 1 held throughout, 0.5 newly pressed,
  // 0.75 released and pressed again, 0.25 tapped, 0 released or not pressed.
  if (impulse_down && impulse_up)
    value = down ? 0.75f : 0.25f;
  else if (impulse_down)
    value = down ? 0.5f : 0.0f;
  else if (!impulse_up)
    value = down ? 1.0f : 0.0f;
  // Consumes the impulses: a second read in the same command would give 1 instead of 0.5 for a
  // fresh press.
  key->state &= KB_DOWN;
  return value;
}

void IN_Cancel() { in_cancel = 1; }

void CL_AdjustAngles(float frametime, float *viewangles) {
  float speed = frametime;
  if (Held(in_speed)) speed *= cl_anglespeedkey->value;
  if (!Held(in_strafe)) {
    // At yaw speed 210, a key held through a frame of 0.01 seconds turns the view by 2.1 degrees,
    // or about 1.4 with the speed key at 0.67.
    viewangles[1] -= speed * cl_yawspeed->value * CL_KeyState(&in_right);
    viewangles[1] += speed * cl_yawspeed->value * CL_KeyState(&in_left);
    viewangles[1] = anglemod(viewangles[1]);
  }
  // With klook held, forward and back tilt the view, and CL_CreateMove skips them for movement.
  // The opposite tests in the two functions, here and for strafe, keep these buttons from being
  // read twice in a command.
  if (Held(in_klook)) {
    viewangles[0] -= speed * cl_pitchspeed->value * CL_KeyState(&in_forward);
    viewangles[0] += speed * cl_pitchspeed->value * CL_KeyState(&in_back);
  }
  const float up = CL_KeyState(&in_lookup);
  const float down = CL_KeyState(&in_lookdown);
  viewangles[0] -= speed * cl_pitchspeed->value * up;
  viewangles[0] += speed * cl_pitchspeed->value * down;
  // Looking up is negative pitch, hence the negated cl_pitchup.
  if (viewangles[0] > cl_pitchdown->value) viewangles[0] = cl_pitchdown->value;
  if (viewangles[0] < -cl_pitchup->value) viewangles[0] = -cl_pitchup->value;
  if (viewangles[2] > 50) viewangles[2] = 50;
  if (viewangles[2] < -50) viewangles[2] = -50;
}

extern "C" void CL_CreateMove(float frametime, usercmd_s *cmd, int active) {
  // An inactive call leaves the movement fields as the caller passed them; impulse, weapon choice,
  // buttons and angles are filled in either way.
  if (active) {
    float viewangles[3];
    gEngfuncs.get_view_angles(viewangles);
    CL_AdjustAngles(frametime, viewangles);
    std::memset(cmd, 0, sizeof(*cmd));
    // Has to precede IN_Move, which fetches the angles from the engine again; turning done with
    // keys would otherwise be lost.
    gEngfuncs.set_view_angles(viewangles);

    if (Held(in_strafe)) {
      cmd->side_move += cl_sidespeed->value * CL_KeyState(&in_right);
      cmd->side_move -= cl_sidespeed->value * CL_KeyState(&in_left);
    }
    cmd->side_move += cl_sidespeed->value * CL_KeyState(&in_moveright);
    cmd->side_move -= cl_sidespeed->value * CL_KeyState(&in_moveleft);
    cmd->up_move += cl_upspeed->value * CL_KeyState(&in_up);
    cmd->up_move -= cl_upspeed->value * CL_KeyState(&in_down);
    if (!Held(in_klook)) {
      cmd->forward_move += cl_forwardspeed->value * CL_KeyState(&in_forward);
      cmd->forward_move -= cl_backspeed->value * CL_KeyState(&in_back);
    }
    if (Held(in_speed)) {
      cmd->forward_move *= cl_movespeedkey->value;
      cmd->side_move *= cl_movespeedkey->value;
      cmd->up_move *= cl_movespeedkey->value;
    }
    const float max_speed = gEngfuncs.get_client_max_speed();
    // A limit of 0 means none. Forward and side of 400 give a length of about 565.7; a limit of
    // 320 shrinks both to about 226.3, which keeps the direction.
    if (max_speed != 0) {
      const float length = std::sqrt(cmd->forward_move * cmd->forward_move + cmd->side_move * cmd->side_move +
                                     cmd->up_move * cmd->up_move);
      if (length > max_speed) {
        const float ratio = max_speed / length;
        cmd->forward_move *= ratio;
        cmd->side_move *= ratio;
        cmd->up_move *= ratio;
      }
    }
    IN_Move(frametime, cmd);
  }

  // Impulse and weapon choice go out once, as both globals are zeroed after the copy. The low 8
  // bits are sent, so 257 would arrive as 1.
  cmd->impulse = static_cast<unsigned char>(in_impulse & 0xFF);
  in_impulse = 0;
  cmd->weapon_select = static_cast<unsigned char>(g_weaponselect & 0xFF);
  g_weaponselect = 0;
  // Taken after IN_Move, which may have pressed or released movement buttons for the analog axes.
  cmd->buttons = static_cast<unsigned short>(CL_ButtonBits(1));
  // With a joystick the direction bits also follow the sign of the movement, since a gentle push,
  // such as an average of 0.5, moves the player without pressing in_forward.
  if (in_joystick && in_joystick->value != 0) {
    if (cmd->forward_move > 0) cmd->buttons |= 8;
    if (cmd->forward_move < 0) cmd->buttons |= 16;
  }

  float viewangles[3];
  gEngfuncs.get_view_angles(viewangles);
  if (g_iAlive) std::memcpy(g_lastViewAngles, viewangles, sizeof(viewangles));
  std::memcpy(cmd->view_angles, g_lastViewAngles, sizeof(g_lastViewAngles));
}

int CL_ButtonBits(int reset) {
  int bits = 0;
  if (HeldOrPressed(in_attack)) {
    if (gHUD.m_motd.m_shown)
      gHUD.m_motd.Reset();
    else
      bits |= 1;
  }
  for (const ButtonBit &entry : kButtonBits)
    if (HeldOrPressed(*entry.button)) bits |= entry.bit;
  if (in_cancel) bits |= 64;
  // 32768 is also the bit of in_score, sent here without the button while dead or in an
  // intermission.
  if (CL_IsDead() || gHUD.m_intermission) bits |= 32768;
  // KB_DOWN stays, so a held button is reported again next time, while a finished tap is reported
  // once.
  if (reset)
    for (kbutton_t *button : kCommandButtons) button->state &= ~KB_IMPULSE_DOWN;
  return bits;
}

void CL_ResetButtonBits(int bits) {
  // Of the bits passed in, attack alone is restored; the others are ignored.
  if ((bits & 1) == (CL_ButtonBits(0) & 1)) return;
  if (bits & 1)
    KeyDown(&in_attack);
  else
    in_attack.state &= ~(KB_DOWN | KB_IMPULSE_DOWN | KB_IMPULSE_UP);
}

int CL_IsDead() { return gHUD.m_health.m_iHealth <= 0 ? 1 : 0; }

void KB_Init() {
  // Empties the list first, so a repeated call leaves no old entries behind.
  KB_Shutdown();
  KB_Add("in_graph", &in_graph);
  KB_Add("in_mlook", &in_mlook);
  KB_Add("in_jlook", &in_jlook);
}

void KB_Add(const char *name, kbutton_t *button) {
  for (kblist_t *entry = g_kbkeys; entry; entry = entry->next) {
    if (strcasecmp(entry->name, name) != 0) continue;
    // Names match regardless of case, and a registration that has a button stays. One with a null
    // button does not block: the new entry goes in front, where KB_Find meets it first.
    if (entry->button) return;
    break;
  }
  kblist_t *entry = static_cast<kblist_t *>(std::calloc(1, sizeof(kblist_t)));
  if (!entry) return;
  // At most 31 bytes are copied and calloc has zeroed the rest, so even a shortened name is
  // terminated.
  const size_t length = strnlen(name, sizeof(entry->name) - 1);
  std::memcpy(entry->name, name, length);
  entry->button = button;
  entry->next = g_kbkeys;
  g_kbkeys = entry;
}

extern "C" kbutton_s *KB_Find(const char *name) {
  if (!name) return nullptr;
  for (kblist_t *entry = g_kbkeys; entry; entry = entry->next)
    if (strcasecmp(entry->name, name) == 0) return entry->button;
  return nullptr;
}

void KB_Shutdown() {
  while (g_kbkeys) {
    // The link is saved before its node is freed. The list ends up null, so a second call does
    // nothing.
    kblist_t *next = g_kbkeys->next;
    std::free(g_kbkeys);
    g_kbkeys = next;
  }
}

// Replaces command words by their keys: "Press +use" becomes "Press [e]" when the lookup of "use"
// yields e. On success *out is a malloc'd string for the caller to free. A null out or a failed
// allocation returns 0 with nothing stored; a null in gives an empty string.
int KB_ConvertString(const char *in, char **out) {
  if (!out) return 0;
  char text[4096];
  char *p = text;
  // Keeps one byte for the terminator, so a longer result is cut at 4095 characters.
  const char *const end = text + sizeof(text) - 1;
  while (in && *in && p < end) {
    if (*in != '+') {
      *p++ = *in++;
      continue;
    }
    char word[64];
    size_t length = 0;
    word[length++] = *in++;
    // Stops at 63 characters or at the first character that is no letter or digit; the outer loop
    // handles what follows.
    while (length < sizeof(word) - 1 && ((*in >= 'a' && *in <= 'z') || (*in >= 'A' && *in <= 'Z') ||
                                         (*in >= '0' && *in <= '9')))
      word[length++] = *in++;
    word[length] = '\0';
    // A lone + is not looked up and stays in the text, as does a word without a binding.
    const char *key = length > 1 ? gEngfuncs.key_lookup_binding(word + 1) : nullptr;
    if (key) {
      p = Append(p, end, "[");
      p = Append(p, end, key);
      p = Append(p, end, "]");
    } else {
      p = Append(p, end, word);
    }
  }
  *p = '\0';
  const size_t length = static_cast<size_t>(p - text);
  char *copy = static_cast<char *>(std::malloc(length + 1));
  if (!copy) return 0;
  std::memcpy(copy, text, length + 1);
  *out = copy;
  return 1;
}

// In the client interface a non-zero result lets the engine go on handling the key.
extern "C" int HUD_Key_Event(int, int, const char *) { return 1; }

void InitInput() {
  for (const InputCommand &command : kInputCommands) gEngfuncs.add_command(command.name, command.handler);
  for (const InputVariable &variable : kInputVariables)
    *variable.handle = gEngfuncs.register_variable(variable.name, variable.value, variable.flags);
  CAM_Init();
  IN_Init();
  KB_Init();
  V_Init();
}

void ShutdownInput() {
  IN_Shutdown();
  KB_Shutdown();
}

extern "C" void HUD_Shutdown() { ShutdownInput(); }
