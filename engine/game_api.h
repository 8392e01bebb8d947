/*
 * Describes the calls the engine makes into the game library and the exported functions that set
 * them up. The engine first hands over its services and globals, then has the library fill a
 * `DLL_FUNCTIONS` table, and from then on drives the game through that table. Entities reach the
 * game as edicts, while state for clients is written into records the engine supplies.
 */
#pragma once
// The game library's side of the boundary: the 50 entry points the engine
// takes through GetEntityAPI/GetEntityAPI2 (interface version 140), and the
// signatures of the exported boundary functions and entity factories.

#include "engine_funcs.h"

// Pointers to these types are enough for the signatures below. Code that reads their fields needs
// the full definitions, as `records.h` gives for `customization_s`.
struct entity_state_s;
struct clientdata_s;
struct weapon_data_s;
struct usercmd_s;
struct customization_s;
struct netadr_s;
struct playermove_s;

// The entry count covers slots 0 to 49, so the table takes 50 * 8 = 400 bytes with 8-byte
// pointers.
enum { INTERFACE_VERSION = 140, GAME_ENTRY_COUNT = 50 };

// Matched by position like the engine's table, so a new entry cannot go between existing ones.
struct DLL_FUNCTIONS {
  void (*GameDLLInit)();                                                           // 0
  // A return of -1 tells the engine the entity should not stay, and it then frees the slot; 0
  // keeps it.
  int (*DispatchSpawn)(edict_t *e);                                                // 1
  void (*DispatchThink)(edict_t *e);                                               // 2
  void (*DispatchUse)(edict_t *used, edict_t *user);                               // 3
  void (*DispatchTouch)(edict_t *touched, edict_t *other);                         // 4
  void (*DispatchBlocked)(edict_t *blocked, edict_t *other);                       // 5
  // Runs for the map's keys before `DispatchSpawn`, so spawn code can rely on values set here.
  // Leaving `fHandled` at 0 reports the key as not taken.
  void (*DispatchKeyValue)(edict_t *e, KeyValueData *kvd);                         // 6
  // `save->current_index` selects the entity's row in `save->table`, whose `location` and `size`
  // describe its part of the buffer.
  void (*DispatchSave)(edict_t *e, SAVERESTOREDATA *save);                         // 7
  int (*DispatchRestore)(edict_t *e, SAVERESTOREDATA *save, int global_entity);    // 8
  void (*DispatchObjectCollsionBox)(edict_t *e);                                   // 9
  int (*SaveWriteFields)(SAVERESTOREDATA *save, const char *name, void *base,
                         struct TYPEDESCRIPTION *fields, int count);               // 10
  int (*SaveReadFields)(SAVERESTOREDATA *save, const char *name, void *base,
                        struct TYPEDESCRIPTION *fields, int count);                // 11
  void (*SaveGlobalState)(SAVERESTOREDATA *save);                                  // 12
  void (*RestoreGlobalState)(SAVERESTOREDATA *save);                               // 13
  void (*ResetGlobalState)();                                                      // 14
  // Returning 0 refuses the player, with the reason in `reject`. That parameter is really a
  // pointer, so `sizeof` does not give 128; the text may have 127 characters plus the terminator.
  int (*ClientConnect)(edict_t *e, const char *name, const char *address, char reject[128]);  // 15
  void (*ClientDisconnect)(edict_t *e);                                            // 16
  void (*ClientKill)(edict_t *e);                                                  // 17
  void (*ClientPutInServer)(edict_t *e);                                           // 18
  void (*ClientCommand)(edict_t *e);                                               // 19
  void (*ClientUserInfoChanged)(edict_t *e, char *infobuffer);                     // 20
  // `edicts` is the whole array: slot 0 is the world and players occupy 1 to `client_max`.
  void (*ServerActivate)(edict_t *edicts, int edict_count, int client_max);        // 21
  void (*ServerDeactivate)();                                                      // 22
  void (*PlayerPreThink)(edict_t *e);                                              // 23
  void (*PlayerPostThink)(edict_t *e);                                             // 24
  void (*StartFrame)();                                                            // 25
  void (*ParmsNewLevel)();                                                         // 26
  void (*ParmsChangeLevel)();                                                      // 27
  const char *(*GetGameDescription)();                                             // 28
  void (*PlayerCustomization)(edict_t *e, struct customization_s *custom);         // 29
  void (*SpectatorConnect)(edict_t *e);                                            // 30
  void (*SpectatorDisconnect)(edict_t *e);                                         // 31
  void (*SpectatorThink)(edict_t *e);                                              // 32
  void (*Sys_Error)(const char *text);                                             // 33
  // Movement code is shared with client prediction, and `server` tells which side is running.
  // Results that depend on server-only state would make the two disagree.
  void (*PM_Move)(struct playermove_s *ppmove, int server);                        // 34
  void (*PM_Init)(struct playermove_s *ppmove);                                    // 35
  char (*PM_FindTextureType)(const char *name);                                    // 36
  void (*SetupVisibility)(edict_t *view, edict_t *client, unsigned char **pvs,
                          unsigned char **pas);                                    // 37
  void (*UpdateClientData)(const edict_t *e, int send_weapons, struct clientdata_s *cd);  // 38
  // Returns nonzero to send `ent` to `host`, after filling `state`; 0 leaves it out of this
  // update.
  int (*AddToFullPack)(struct entity_state_s *state, int e, edict_t *ent, edict_t *host,
                       int hostflags, int player, unsigned char *set);             // 39
  void (*CreateBaseline)(int player, int eindex, struct entity_state_s *baseline,
                         edict_t *entity, int player_model_index, float *player_mins,
                         float *player_maxs);                                      // 40
  // The place to call `delta_add_encoder`, under the names the delta description uses.
  void (*RegisterEncoders)();                                                      // 41
  int (*GetWeaponData)(edict_t *player, struct weapon_data_s *info);               // 42
  // Opens the handling of one player command, which `CmdEnd` closes. The seed lets client and
  // server draw the same random numbers for it.
  void (*CmdStart)(const edict_t *player, const struct usercmd_s *cmd, unsigned int random_seed);  // 43
  void (*CmdEnd)(const edict_t *player);                                           // 44
  // `response_size` holds the capacity of `response` on entry and must hold the length written on
  // return, or 0 for no reply.
  int (*ConnectionlessPacket)(const struct netadr_s *from, const char *args,
                              char *response, int *response_size);                 // 45
  int (*GetHullBounds)(int hull, float *mins, float *maxs);                        // 46
  void (*CreateInstancedBaselines)();                                              // 47
  int (*InconsistentFile)(const edict_t *player, const char *filename, char *disconnect_message);  // 48
  int (*AllowLagCompensation)();                                                   // 49
};

// Exported boundary functions.
extern "C" {
// Must run before game code uses an engine service or global, since both pointers arrive here.
typedef void (*GiveFnptrsToDllFn)(enginefuncs_t *engine, globalvars_t *globals);
typedef int (*GetEntityAPIFn)(DLL_FUNCTIONS *table, int version);
// Takes the version by pointer, so on a mismatch the library can write back its own number and
// return 0.
typedef int (*GetEntityAPI2Fn)(DLL_FUNCTIONS *table, int *version);
typedef int (*Server_GetPhysicsInterfaceFn)();
// An entity factory, exported under the entity's class name.
typedef void (*EntityFactoryFn)(entvars_t *pev);
}
