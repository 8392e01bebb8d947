// What the framework's rule sets add: the suit a level hands out at the
// first step of the story game, its deathmatch values of the suit charger
// and the guns, the flash of a deathmatch spawn, the map's own configuration
// run with the message of the day, and the bots told of a level change of
// the map cycle.
#include <cstdio>

#include "framework_calls.h"
#include "player.h"
#include "profile_hooks.h"
#include "rule_sets.h"
#include "skilldata.h"
#include "util.h"
#include "world.h"

// A level (or a start spot already used) may hand out the suit with the
// player's first step; the map's equipment follows either way.
void CVeltaneRules::PlayerSpawn(CBasePlayer *player) {
  constexpr unsigned kSuitBit = 1u << 31;
  if (g_startSuit) player->pev->weapons |= static_cast<int>(kSuitBit);
  for (CBaseEntity *equip = UTIL_FindEntityByClassname(nullptr, "game_player_equip"); equip;
       equip = UTIL_FindEntityByClassname(equip, "game_player_equip"))
    equip->Touch(player);
}

// The framework's suit chargers and rifles are stronger in deathmatch, and
// its own weapons' damage is fixed there too.
void FixDeathmatchChargerAndGuns(skilldata_t &skill) {
  skill.sk_suitcharger = 200;
  skill.sk_plr_9mmAR_bullet = 20;
  skill.sk_plr_swort = 50;
  skill.sk_plr_eagel_bullet = 50;
  skill.sk_plr_shockm = 15;
  skill.sk_plr_shock = 10;
  skill.sk_plr_minigun_bullet = 20;
  skill.sk_plr_9mm41a_bullet = 20;
  skill.sk_plr_9mm41a_grenade = 150;
}

// Every deathmatch spawn shows the teleport's flash to everyone.
void ShowDeathmatchSpawn(CBasePlayer *player) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_TELEPORT);
  for (int i = 0; i < 3; ++i) g_engfuncs.write_coord(player->pev->origin[i]);
  g_engfuncs.message_end();
}

// The map's own configuration runs with every message of the day.
void RunMapConfig() {
  char command[96];
  std::snprintf(command, sizeof(command), "exec maps/%s.cfg\n", STRING(gpGlobals->map_name));
  g_engfuncs.server_command(command);
}

// A library's bots leave with the level and come back on the next.
void BotsLeaveWithLevel() {
  if (const LibraryBotHooks *bots = LibraryBots()) bots->level_change();
}
