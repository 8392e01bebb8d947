/*
 * Declares the functions that fill the engine's entry table, so that the table can name them while
 * their bodies stay in separate areas of the library. Their signatures have to agree with the
 * function pointer types in DLL_FUNCTIONS, or the table's initializer won't compile. RefuseEntity
 * and the three encoders aren't in that table: they are shared between parts of the library.
 */
#pragma once
// The functions of the game entry table, by the area that implements them.

#include "extdll.h"

// Start-up.
void GameDLLInit();

// Entity dispatch.
int DispatchSpawn(edict_t *e);
void DispatchThink(edict_t *e);
void DispatchUse(edict_t *used, edict_t *user);
void DispatchTouch(edict_t *touched, edict_t *other);
void DispatchBlocked(edict_t *blocked, edict_t *other);
void DispatchKeyValue(edict_t *e, KeyValueData *kvd);
void DispatchSave(edict_t *e, SAVERESTOREDATA *save);
int DispatchRestore(edict_t *e, SAVERESTOREDATA *save, int global_entity);
void DispatchObjectCollsionBox(edict_t *e);
// A forward declaration is enough, since only a pointer is passed, and it keeps cbase.h out of
// this header.
class CBaseEntity;
// A refusal of the entity's spawn or restore (-1): the engine frees it as it
// stands, so nothing of the game's may go on naming it.
int RefuseEntity(CBaseEntity *entity);
// `fields` describes `count` members by their offsets from `base`, so the table must belong to the
// type of the object at `base`.
int SaveWriteFields(SAVERESTOREDATA *save, const char *name, void *base, TYPEDESCRIPTION *fields,
                    int count);
int SaveReadFields(SAVERESTOREDATA *save, const char *name, void *base, TYPEDESCRIPTION *fields,
                   int count);

// Global entity state.
void SaveGlobalState(SAVERESTOREDATA *save);
void RestoreGlobalState(SAVERESTOREDATA *save);
// Frees all global state records, so no pointer got from the table may be kept across it.
void ResetGlobalState();

// Clients and frames.
int ClientConnect(edict_t *e, const char *name, const char *address, char reject[128]);
void ClientDisconnect(edict_t *e);
void ClientKill(edict_t *e);
void ClientPutInServer(edict_t *e);
void ClientCommand(edict_t *e);
void ClientUserInfoChanged(edict_t *e, char *infobuffer);
// Edict 0 is the world, and the edicts from 1 to `client_max` are kept for players.
void ServerActivate(edict_t *edicts, int edict_count, int client_max);
void ServerDeactivate();
void PlayerPreThink(edict_t *e);
void PlayerPostThink(edict_t *e);
void StartFrame();
void ParmsNewLevel();
void ParmsChangeLevel();
const char *GetGameDescription();
// Naming the struct in the parameter list also declares it, so its own header isn't needed for a
// pointer.
void PlayerCustomization(edict_t *e, struct customization_s *custom);
void SpectatorConnect(edict_t *e);
void SpectatorDisconnect(edict_t *e);
void SpectatorThink(edict_t *e);
void Sys_Error(const char *text);

// Player movement.
void PM_Move(struct playermove_s *ppmove, int server);
void PM_Init(struct playermove_s *ppmove);
char PM_FindTextureType(const char *name);

// Networked state.
void SetupVisibility(edict_t *view, edict_t *client, unsigned char **pvs, unsigned char **pas);
void UpdateClientData(const edict_t *e, int send_weapons, struct clientdata_s *cd);
// A result of 0 leaves the entity out of the packet for `host`; otherwise `state` has been filled
// for sending.
int AddToFullPack(struct entity_state_s *state, int e, edict_t *ent, edict_t *host, int hostflags,
                  int player, unsigned char *set);
void CreateBaseline(int player, int eindex, struct entity_state_s *baseline, edict_t *entity,
                    int player_model_index, float *player_mins, float *player_maxs);
void RegisterEncoders();
// The delta encoders RegisterEncoders names.
void Entity_Encode(struct delta_s *delta, const unsigned char *from, const unsigned char *to);
void Custom_Encode(struct delta_s *delta, const unsigned char *from, const unsigned char *to);
void Player_Encode(struct delta_s *delta, const unsigned char *from, const unsigned char *to);
int GetWeaponData(edict_t *player, struct weapon_data_s *info);
void CmdStart(const edict_t *player, const struct usercmd_s *cmd, unsigned int random_seed);
void CmdEnd(const edict_t *player);
// `response_size` holds the room in `response` on entry and the length of the answer on return.
int ConnectionlessPacket(const struct netadr_s *from, const char *args, char *response,
                         int *response_size);
int GetHullBounds(int hull, float *mins, float *maxs);
void CreateInstancedBaselines();
int InconsistentFile(const edict_t *player, const char *filename, char *disconnect_message);
int AllowLagCompensation();
