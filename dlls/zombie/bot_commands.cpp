// The client commands of the bots: "addbot", the settings a listen server's
// clients may change, and the bot camera's "botcam" and "nobotcam".
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "bot.h"
#include "bot_camera.h"
#include "util.h"

namespace {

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

CBasePlayer *PlayerOfEdict(edict_t *e) {
  CBaseEntity *entity = e && e->private_data ? CBaseEntity::Instance(e) : nullptr;
  return entity && entity->IsPlayer() ? static_cast<CBasePlayer *>(entity) : nullptr;
}

// "botcam [NAME]": the name loses its enclosing quotes and is cut to the 31
// characters a bot's name holds; the first in-use slot of that name (any
// case), or the first in-use slot without a name.
void BotCamera(edict_t *e) {
  const bool named = g_engfuncs.command_argc() >= 2;
  char name[32] = "";
  if (named) {
    const char *argument = g_engfuncs.command_argv(1);
    size_t length = std::strlen(argument);
    if (length >= 2 && argument[0] == '"' && argument[length - 1] == '"') {
      ++argument;
      length -= 2;
    }
    std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(length < sizeof(name) ? length : sizeof(name) - 1),
                  argument);
  }
  CBasePlayer *bot = nullptr;
  for (const BotSlot &slot : bot_respawn) {
    if (!slot.in_use || (named && strcasecmp(slot.name, name) != 0)) continue;
    CBaseEntity *player = slot.player;
    bot = player ? static_cast<CBasePlayer *>(player) : nullptr;
    break;
  }
  CBasePlayer *watcher = PlayerOfEdict(e);
  if (!bot || !watcher) {
    Reply(e, named ? UTIL_VarArgs("there is no bot named \"%s\"!\n", name) : "there are no bots!\n");
    return;
  }
  if (CBotCam *camera = BotCameraOf(watcher)) camera->Disconnect();
  CBotCam::Create(watcher, bot);
}

}  // namespace

bool BotClientCommand(edict_t *e, const char *command) {
  static const BotSetting kSettings[] = {
      {"observer", &f_Observer}, {"botskill", &f_botskill}, {"botdontshoot", &f_botdontshoot}};
  if (FStrEq(command, "addbot")) {
    if (g_engfuncs.is_dedicated_server()) {
      Reply(e, "addbot not allowed from client!\n");
      return true;
    }
    const int argc = g_engfuncs.command_argc();
    BotCreate(argc > 1 ? g_engfuncs.command_argv(1) : nullptr, argc > 2 ? g_engfuncs.command_argv(2) : nullptr,
              argc > 3 ? g_engfuncs.command_argv(3) : nullptr);
    return true;
  }
  for (const BotSetting &setting : kSettings)
    if (FStrEq(command, setting.command)) return BotSettingCommand(e, setting);
  if (FStrEq(command, "botcam")) {
    BotCamera(e);
    return true;
  }
  if (FStrEq(command, "nobotcam")) {
    if (CBotCam *camera = BotCameraOf(PlayerOfEdict(e))) camera->Disconnect();
    return true;
  }
  return false;
}

void BotPlayerSpawned(CBasePlayer *player) {
  CBotCam *camera = BotCameraOf(player);
  if (!camera) return;
  // The spawn has set the player up already: the camera gives back only the
  // view, the display and the controls.
  camera->m_iSavedSolid = player->pev->solid;
  camera->m_flSavedTakeDamage = player->pev->takedamage;
  camera->m_fSavedNoDraw = player->pev->effects & EF_NODRAW;
  camera->Disconnect();
}
