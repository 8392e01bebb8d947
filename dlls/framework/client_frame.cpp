// The framework's part of the server frame and the client commands it adds.
#include "client.h"
#include "gamerules.h"
#include "user_messages.h"
#include "util.h"

// The rules think twice a frame; the bots' steps lie around and between the
// two thinks. Stand-in: the bots' steps (their think, the bot camera's release
// at game over, their re-creation on a new map, bot.cfg and the "bot"
// variable) come with the bots.
void FrameRulesThink() {
  if (g_pGameRules) g_pGameRules->Think();
  if (g_pGameRules) g_pGameRules->Think();
}

namespace {

// "hud_color R G B": each component is taken modulo 256, a negative one
// counted up from 256 as the mathematical remainder is.
void SendHudColor(edict_t *e) {
  if (g_engfuncs.command_argc() != 4) {
    ALERT(at_console, "Syntax: hud_color RRR GGG BBB\n");
    return;
  }
  int colour = 0;
  for (int i = 1; i <= 3; ++i) {
    const int component = UTIL_TextToInt(g_engfuncs.command_argv(i));
    colour = (colour << 8) | ((component % 256 + 256) % 256);
  }
  g_engfuncs.message_begin(MSG_ONE, gmsgHUDColor, nullptr, e);
  g_engfuncs.write_long(colour);
  g_engfuncs.message_end();
}

// "playaudio FILE": the client loops the track as its background music.
void SendPlayAudio(edict_t *e) {
  g_engfuncs.message_begin(MSG_ONE, gmsgPlayMP3, nullptr, e);
  g_engfuncs.write_string(g_engfuncs.command_argv(1));
  g_engfuncs.message_end();
}

}  // namespace

bool LibraryClientCommand(edict_t *e, const char *command) {
  if (FStrEq(command, "hud_color")) {
    SendHudColor(e);
    return true;
  }
  if (FStrEq(command, "playaudio")) {
    SendPlayAudio(e);
    return true;
  }
  return false;
}
