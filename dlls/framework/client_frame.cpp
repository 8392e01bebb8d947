// The framework's part of the server frame and the client commands it adds.
#include <cstdio>
#include <cstring>

#include "client.h"
#include "gamerules.h"
#include "library_bots.h"
#include "library_data.h"
#include "user_messages.h"
#include "util.h"

// With bots the rules think twice a frame, the bots taking their steps around
// and between the two thinks; without them once.
void FrameRulesThink() {
  const LibraryBotHooks *bots = LibraryBots();
  if (bots) bots->before_rules();
  if (g_pGameRules) g_pGameRules->Think();
  if (bots) bots->between_rules();
  if (g_pGameRules && bots) g_pGameRules->Think();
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

}  // namespace

bool LibraryClientCommand(edict_t *e, const char *command) {
  if (FStrEq(command, "VModEnable")) return true;
  if (FStrEq(command, "hud_color")) {
    SendHudColor(e);
    return true;
  }
  // "playaudio FILE": the client loops the track as its background music.
  if (FStrEq(command, "playaudio") && LibraryRegistersMessage("PlayMP3")) {
    SendPlayMP3(e, g_engfuncs.command_argv(1));
    return true;
  }
  // The bots' commands, in a library that has bots.
  const LibraryBotHooks *bots = LibraryBots();
  return bots && bots->client_command(e, command);
}
