// The game entry table handed to the engine (interface version 140).
#include "game_entry.h"

namespace {
// Gives the engine the functions through which it drives the game, copied into a table the engine
// supplies. The initializer is positional, so the order of the names must follow the members of
// DLL_FUNCTIONS exactly; two neighbours of the same type could be swapped without a compile error.
// Both exports check the interface version before they copy anything.
const DLL_FUNCTIONS gFunctionTable = {
    GameDLLInit,          DispatchSpawn,        DispatchThink,
    DispatchUse,          DispatchTouch,        DispatchBlocked,
    DispatchKeyValue,     DispatchSave,         DispatchRestore,
    DispatchObjectCollsionBox, SaveWriteFields, SaveReadFields,
    SaveGlobalState,      RestoreGlobalState,   ResetGlobalState,
    ClientConnect,        ClientDisconnect,     ClientKill,
    ClientPutInServer,    ClientCommand,        ClientUserInfoChanged,
    ServerActivate,       ServerDeactivate,     PlayerPreThink,
    PlayerPostThink,      StartFrame,           ParmsNewLevel,
    ParmsChangeLevel,     GetGameDescription,   PlayerCustomization,
    SpectatorConnect,     SpectatorDisconnect,  SpectatorThink,
    Sys_Error,            PM_Move,              PM_Init,
    PM_FindTextureType,   SetupVisibility,      UpdateClientData,
    AddToFullPack,        CreateBaseline,       RegisterEncoders,
    GetWeaponData,        CmdStart,             CmdEnd,
    ConnectionlessPacket, GetHullBounds,        CreateInstancedBaselines,
    InconsistentFile,     AllowLagCompensation,
};
}  // namespace

extern "C" VT_EXPORT int GetEntityAPI(DLL_FUNCTIONS *table, int version) {
  // The version comes by value here, so a mismatch can be answered only with 0.
  if (!table || version != INTERFACE_VERSION) return 0;
  std::memcpy(table, &gFunctionTable, sizeof(DLL_FUNCTIONS));
  return 1;
}

// A caller with a null table or another version learns the version we expect.
extern "C" VT_EXPORT int GetEntityAPI2(DLL_FUNCTIONS *table, int *version) {
  if (!version) return 0;
  // The expected version is written back for a null table too, even when the caller's version was
  // right.
  if (!table || *version != INTERFACE_VERSION) {
    *version = INTERFACE_VERSION;
    return 0;
  }
  std::memcpy(table, &gFunctionTable, sizeof(DLL_FUNCTIONS));
  return 1;
}
