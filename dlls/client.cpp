// Client-facing entry points: connection, commands and frames.
#include "game_entry.h"

int ClientConnect(edict_t *e, const char *name, const char *address, char reject[128]) { return 1; }
void ClientDisconnect(edict_t *e) {}
void ClientKill(edict_t *e) {}
void ClientPutInServer(edict_t *e) {}
void ClientCommand(edict_t *e) {}
void ClientUserInfoChanged(edict_t *e, char *infobuffer) {}
void ServerActivate(edict_t *edicts, int edict_count, int client_max) {}
void ServerDeactivate() {}
void PlayerPreThink(edict_t *e) {}
void PlayerPostThink(edict_t *e) {}
void StartFrame() {}
void ParmsNewLevel() {}
void ParmsChangeLevel() {}
const char *GetGameDescription() { return "Veltane"; }
void PlayerCustomization(edict_t *e, struct customization_s *custom) {}
void SpectatorConnect(edict_t *e) {}
void SpectatorDisconnect(edict_t *e) {}
void SpectatorThink(edict_t *e) {}
void Sys_Error(const char *text) {}
