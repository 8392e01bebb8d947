#pragma once
// Where the framework's server frame, client commands, level change and
// player spawn meet the bots of a library that has them. A library without
// bots answers none, and nothing of them is reached.
#include "extdll.h"

class CBasePlayer;

struct LibraryBotHooks {
  void (*before_rules)();   // the bots' think, camera release, new map, re-creation
  void (*between_rules)();  // bot.cfg, the "bot" variable
  void (*after_frame)();    // the quota, outside game over
  bool (*client_command)(edict_t *e, const char *command);
  void (*level_change)();  // cameras ended and bots kicked before a map change
  void (*player_spawned)(CBasePlayer *player);
  void (*precache)();
};

// The library's bots, or null (variants/framework/library_choices.cpp).
const LibraryBotHooks *LibraryBots();
// The zombie modification's bots (dlls/zombie, only in its library).
const LibraryBotHooks *ZombieBots();
