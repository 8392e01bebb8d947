// The framework's part of the server frame and the client commands it adds.
#include <cstdio>
#include <cstring>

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

// The engine's console print to one client.
void Reply(edict_t *e, const char *text) { g_engfuncs.client_print(e, 0, text); }

// A bot setting a client may read, and set from a listen server only.
struct BotSetting {
  const char *command;
  int *value;
};

bool BotSettingCommand(edict_t *e, const BotSetting &setting) {
  if (g_engfuncs.is_dedicated_server()) {
    Reply(e, UTIL_VarArgs("%s not allowed from client!\n", setting.command));
    return true;
  }
  if (g_engfuncs.command_argc() >= 2) {
    *setting.value = UTIL_TextToInt(g_engfuncs.command_argv(1));
    Reply(e, UTIL_VarArgs("\"%s\" set to %d\n", setting.command, *setting.value));
  } else {
    Reply(e, UTIL_VarArgs("\"%s\" is %d\n", setting.command, *setting.value));
  }
  return true;
}

// "botcam [NAME]": the name loses its enclosing quotes and is cut to the 31
// characters a bot's name holds. Stand-in: no bot is found until the bots
// come, so the reply says so and any camera the player has stays.
void BotCamera(edict_t *e) {
  if (g_engfuncs.command_argc() < 2) {
    Reply(e, "there are no bots!\n");
    return;
  }
  const char *argument = g_engfuncs.command_argv(1);
  size_t length = std::strlen(argument);
  if (length >= 2 && argument[0] == '"' && argument[length - 1] == '"') {
    ++argument;
    length -= 2;
  }
  char name[32];
  std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(length < sizeof(name) ? length : sizeof(name) - 1),
                argument);
  Reply(e, UTIL_VarArgs("there is no bot named \"%s\"!\n", name));
}

}  // namespace

// The bots' settings that clients of a listen server may change.
int f_Observer = 0;
int f_botskill = 3;
int f_botdontshoot = 0;

bool LibraryClientCommand(edict_t *e, const char *command) {
  static const BotSetting kSettings[] = {
      {"observer", &f_Observer}, {"botskill", &f_botskill}, {"botdontshoot", &f_botdontshoot}};
  if (FStrEq(command, "VModEnable")) return true;
  if (FStrEq(command, "hud_color")) {
    SendHudColor(e);
    return true;
  }
  if (FStrEq(command, "playaudio")) {
    SendPlayAudio(e);
    return true;
  }
  if (FStrEq(command, "addbot")) {
    // Stand-in: a listen server's bot is created with the bots.
    if (g_engfuncs.is_dedicated_server()) Reply(e, "addbot not allowed from client!\n");
    return true;
  }
  for (const BotSetting &setting : kSettings)
    if (FStrEq(command, setting.command)) return BotSettingCommand(e, setting);
  if (FStrEq(command, "botcam")) {
    BotCamera(e);
    return true;
  }
  // Stand-in: there is no bot camera to let go of until the bots come.
  return FStrEq(command, "nobotcam");
}
