#pragma once
// What every source of the client library shares: the engine's table as the
// library keeps it, and the exported entry points.

#include "cl_engine.h"
#include "vector.h"
#include "vt_export.h"

// The zombie modification's client (glint_amd64) carries additions the base
// game's client (glint_ppc) leaves out: the HUD colour, fog, sky, keyed
// lights, shiny surfaces, music, the particle element, the view roll
// variables.
#ifndef VT_ZOMBIE_CLIENT
#define VT_ZOMBIE_CLIENT 1
#endif

extern cl_enginefunc_t gEngfuncs;
extern mobile_engfuncs_t *gMobileEngfuncs;

// Build identity, per library.
extern const char *const g_szBuildCommit;
extern const char *const g_szBuildBranch;

// Whether the engine handed over its mobility table.
bool IsPellarZURN();
// Prints the text literally; shown in the engine's message box when there is
// one (true), otherwise only printed (false).
bool HUD_MessageBox(const char *text);

// Copies the last path component without its extension into `out` (at most
// `out_size` bytes with the NUL).
void COM_FileBase(const char *path, char *out, int out_size);
bool HUD_IsGame(const char *name);

struct usercmd_s;
struct playermove_s;
struct ref_params_s;
struct entity_state_s;
struct clientdata_s;
struct weapon_data_s;
struct local_state_s;
struct mstudioevent_s;
struct netadr_s;
struct kbutton_s;
struct r_studio_interface_s;
struct engine_studio_api_s;

extern "C" {
VT_EXPORT int Initialize(cl_enginefunc_t *engine, int version);
VT_EXPORT void HUD_Init();
VT_EXPORT int HUD_VidInit();
VT_EXPORT void HUD_Reset();
VT_EXPORT int HUD_Redraw(float time, int intermission);
VT_EXPORT int HUD_UpdateClientData(client_data_t *data, float time);
VT_EXPORT void HUD_Frame(double time);
VT_EXPORT void HUD_VoiceStatus(int entity, int talking);
VT_EXPORT void HUD_DirectorMessage(int size, void *buffer);
VT_EXPORT int HUD_ConnectionlessPacket(const struct netadr_s *from, const char *text, char *response,
                                       int *response_size);
VT_EXPORT int HUD_GetHullBounds(int hull, float *mins, float *maxs);
VT_EXPORT void HUD_PlayerMoveInit(struct playermove_s *pmove);
VT_EXPORT void HUD_PlayerMove(struct playermove_s *pmove, int server);
VT_EXPORT int HUD_PlayerMoveTexture(char *name);
VT_EXPORT int HUD_MobilityInterface(mobile_engfuncs_t *table);

VT_EXPORT int HUD_AddEntity(int type, struct cl_entity_s *entity, const char *model_name);
VT_EXPORT void HUD_CreateEntities();
VT_EXPORT void HUD_TxferLocalOverrides(struct entity_state_s *state, const struct clientdata_s *client);
VT_EXPORT void HUD_ProcessPlayerState(struct entity_state_s *dst, const struct entity_state_s *src);
VT_EXPORT void HUD_TxferPredictionData(struct entity_state_s *ps, const struct entity_state_s *pps,
                                       struct clientdata_s *pcd, const struct clientdata_s *ppcd,
                                       struct weapon_data_s *wd, const struct weapon_data_s *pwd);
VT_EXPORT void HUD_StudioEvent(const struct mstudioevent_s *event, const struct cl_entity_s *entity);
VT_EXPORT void HUD_TempEntUpdate(double frametime, double client_time, double cl_gravity,
                                 struct TEMPENTITY **free_list, struct TEMPENTITY **active_list,
                                 int (*add_visible_entity)(struct cl_entity_s *),
                                 void (*play_sound)(struct TEMPENTITY *, float));
VT_EXPORT struct cl_entity_s *HUD_GetUserEntity(int index);
VT_EXPORT void Demo_ReadBuffer(int size, unsigned char *buffer);
VT_EXPORT void HUD_DrawNormalTriangles();
VT_EXPORT void HUD_DrawTransparentTriangles();
VT_EXPORT void V_CalcRefdef(struct ref_params_s *params);
VT_EXPORT int HUD_GetStudioModelInterface(int version, struct r_studio_interface_s **interface,
                                          struct engine_studio_api_s *studio);
VT_EXPORT void HUD_PostRunCmd(struct local_state_s *from, struct local_state_s *to, struct usercmd_s *cmd,
                              int runfuncs, double time, unsigned int random_seed);
VT_EXPORT int HUD_Key_Event(int down, int key, const char *binding);
VT_EXPORT void HUD_Shutdown();
VT_EXPORT void CL_CreateMove(float frametime, struct usercmd_s *cmd, int active);
VT_EXPORT struct kbutton_s *KB_Find(const char *name);
VT_EXPORT void IN_ActivateMouse();
VT_EXPORT void IN_DeactivateMouse();
VT_EXPORT void IN_MouseEvent(int state);
VT_EXPORT void IN_Accumulate();
VT_EXPORT void IN_ClearStates();
VT_EXPORT void IN_ClientMoveEvent(float forward, float side);
VT_EXPORT void IN_ClientLookEvent(float yaw, float pitch);
VT_EXPORT void CAM_Think();
VT_EXPORT int CL_IsThirdPerson();
VT_EXPORT void CL_CameraOffset(float *offset);
}
