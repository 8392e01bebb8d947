// Client-facing entry points: connection, commands and frames.
#include "game_entry.h"
#include "gamerules.h"
#include "util.h"

// Accepts every connection without writing to the reject buffer, and leaves most other callbacks
// empty. The real work is activating the map's entities once at server start, then running the
// game rules each frame. Both the frame and the game description tolerate a null rules pointer.
int ClientConnect(edict_t *e, const char *name, const char *address, char reject[128]) { return 1; }
void ClientDisconnect(edict_t *e) {}
void ClientKill(edict_t *e) {}
void ClientPutInServer(edict_t *e) {}
void ClientCommand(edict_t *e) {}
void ClientUserInfoChanged(edict_t *e, char *infobuffer) {}
void ServerActivate(edict_t *edicts, int edict_count, int client_max) {
  for (int i = 0; i < edict_count; ++i) {
    edict_t *e = &edicts[i];
    // Slot 0, the world, is still activated; with client_max 2, slots 1 and 2 are skipped as
    // player slots.
    if (e->free || (i > 0 && i <= client_max) || !e->private_data) continue;
    CBaseEntity *entity = CBaseEntity::Instance(e);
    if (entity && !(entity->pev->flags & FL_DORMANT))
      entity->Activate();
    else
      ALERT(at_console, "Can't instance %s\n", STRING(e->v.classname));
  }
  LinkUserMessages();
}
void ServerDeactivate() {}
void PlayerPreThink(edict_t *e) {}
void PlayerPostThink(edict_t *e) {}
void StartFrame() {
  if (g_pGameRules) g_pGameRules->Think();
  // Copied after the rules think, so their Think still sees the previous frame's value.
  gpGlobals->teamplay = g_engfuncs.cvar_float("mp_teamplay");
}
void ParmsNewLevel() {}
void ParmsChangeLevel() {}
const char *GetGameDescription() { return g_pGameRules ? g_pGameRules->GetGameDescription() : "Veltane"; }
void PlayerCustomization(edict_t *e, struct customization_s *custom) {}
void SpectatorConnect(edict_t *e) {}
void SpectatorDisconnect(edict_t *e) {}
void SpectatorThink(edict_t *e) {}
void Sys_Error(const char *text) {}
