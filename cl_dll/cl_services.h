#pragma once
// Operations and state the parts of the client library offer each other.

#include "cl_dll.h"

struct kbutton_s;
struct usercmd_s;

// Entities, demos and utilities.
extern int g_iUser1;  // spectator mode, 0 when not spectating
extern int g_iUser2;  // watched player's entity index
extern int g_iUser3;
extern int g_iAlive;  // from the prediction hand-over; 1 at load
extern int g_iPlayerClass;
extern int g_iTeamNumber;
// Loads "sprites/..." with the HUD resolution as the format's one integer.
HSPRITE LoadSprite(const char *path_format);
// Writes a client record (type, then the bytes) into the demo being recorded.
void Demo_WriteBuffer(int type, int size, const unsigned char *buffer);
void EV_HookEvents();

// View.
extern float v_idlescale;
extern Vector v_origin, v_angles, v_cl_angles, v_sim_org, v_lastAngles, v_client_aimangles;
extern float v_frametime, v_lastDistance;
extern Vector vJumpOrigin, vJumpAngles;  // where the spectator jumps when no player is watched
extern int iJumpSpectator;               // a jump to vJumpOrigin is pending
extern Vector g_ev_punchangle;           // extra punch of the weapon events, decaying each frame
extern int v_resetCamera, v_cameraMode;
// The view model's model while the sky is drawn, on the client that draws it.
extern struct model_s *g_savedViewModel;
void V_Init();
void V_PunchAxis(int axis, float value);
void V_DropPunchAngle(float frametime, float *punch);
void V_ResetChaseCam();
void V_GetChasePos(int target, const float *cl_angles, float *origin, float *angles);
void V_GetInEyePos(int target, float *origin, float *angles);
void V_SmoothInterpolateAngles(const float *start, const float *end, float *out, float degrees_per_second);
float MaxAngleBetweenAngles(const float *a, const float *b);
// The view model shown for a player's weapon model; 0 for none.
int V_FindViewModelByWeaponModel(int weapon_model);

// Fog, sky, keyed lights and shiny surfaces.
#if VT_ZOMBIE_CLIENT
extern float g_fFogColor[3];  // 0 to 255 each
extern float g_fStartDist;    // 0: no fog
extern float g_fEndDist;
extern float g_fFadeDuration;  // seconds; positive fades in, negative out
extern int g_iFinalEndDist;
// Moves the fog's end distance by a frame's time step while it fades.
void Fog_AdvanceFade(double time_step);
#endif
// The local player's water level, as the last predicted command left it.
extern int g_iWaterLevel;
// Applies the map's fog to the world view.
void RenderFog();

// Beam effects kept by the weapon events.
extern struct BEAM *pBeam;
extern struct BEAM *pBeam2;
extern struct TEMPENTITY *pFlare;
// Keeps them pointed along the predicted view; every frame.
void Game_AddObjects();
// The last predicted eye position.
void HUD_GetLastOrg(float *org);
// The push back of the local player's last charged gauss shot, as its event
// measured it; the prediction applies it.
extern float g_flApplyVel;

// Input.
void InitInput();
void ShutdownInput();
int CL_ButtonBits(int reset);
void CL_ResetButtonBits(int bits);
int CL_IsDead();
void KeyDown(struct kbutton_s *button);
void KeyUp(struct kbutton_s *button);
float CL_KeyState(struct kbutton_s *button);
// Replaces each "+command" word by its bound key in brackets; stores a
// malloc'd text through `out` (the caller frees it) and answers 1, or 0.
int KB_ConvertString(const char *in, char **out);
extern int g_weaponselect;
extern cvar_t *in_joystick;
extern cvar_t *cl_forwardspeed, *cl_sidespeed, *cl_movespeedkey, *cl_pitchup, *cl_pitchdown, *cl_vsmoothing;
// The view angles kept while the player is dead.
extern float dead_viewangles[3];
void IN_Init();
void IN_Shutdown();
void IN_Commands();
void IN_Move(float frametime, struct usercmd_s *cmd);

// Camera.
void CAM_Init();
void CAM_ToFirstPerson();
// Puts the camera back in the eyes and forgets its keys and modes.
void CAM_ClearStates();
