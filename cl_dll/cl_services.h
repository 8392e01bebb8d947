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
// Loads "sprites/..." with the HUD resolution as the format's one integer.
HSPRITE LoadSprite(const char *path_format);
// Writes a client record (type, then the bytes) into the demo being recorded.
void Demo_WriteBuffer(int type, int size, const unsigned char *buffer);
void EV_HookEvents();

// View.
extern float v_idlescale;
void V_Init();

// Fog, sky, keyed lights and shiny surfaces.
#if VT_ZOMBIE_CLIENT
extern float g_fStartDist;
extern float g_fEndDist;
void Fog_AdvanceFade(double time_step);
#endif

// Beam effects kept by the weapon events.
extern struct BEAM *pBeam;
extern struct BEAM *pBeam2;
extern struct TEMPENTITY *pFlare;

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
