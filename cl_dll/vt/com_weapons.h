#pragma once
// The services the client installs for the weapon code while it predicts,
// and the prediction state they consult. Sounds, events and view-model
// animations reach the engine only the first time a command is predicted.

#include "delta_records.h"
#include "extdll.h"

class CBasePlayer;
class CBaseEntity;

// Nonzero while the command being predicted runs for the first time.
extern int g_runfuncs;
// The destination state of the command being predicted; null between steps.
extern local_state_s *g_finalstate;
// Set by a charged shot that pushes the player back; applied after the step.
extern int g_irunninggausspred;
// Strength of that push.
extern float g_flApplyVel;
// The predicted player's water level.
extern int g_iWaterLevel;

void HUD_PlaySound(const char *sound, float volume);
void HUD_PlaybackEvent(int flags, const edict_t *invoker, unsigned short index, float delay, const float *origin,
                       const float *angles, float f1, float f2, int i1, int i2, int b1, int b2);
void HUD_SendWeaponAnim(int anim, int body, int force);
int HUD_GetWeaponAnim();
void HUD_SetMaxSpeed(const edict_t *e, float speed);
int stub_PrecacheModel(const char *path);
int stub_PrecacheSound(const char *path);
const char *stub_NameForFunction(void *function);
void stub_SetModel(edict_t *e, const char *path);
edict_t *stub_CreateEntity();
void AlertMessage(ALERT_TYPE level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// 1 when the engine reports more than one client slot.
int bIsMultiplayer();
// Loads the view model through the client engine into the player's view-model field.
void LoadVModel(const char *name, CBasePlayer *player);

// The engine table the weapon code calls: only the services it needs while
// predicting are filled.
void HUD_InstallWeaponServices(enginefuncs_t *engine);

// Prediction steps, run by HUD_PostRunCmd.
void HUD_InitClientWeapons();
void HUD_PrepEntity(CBaseEntity *entity, CBasePlayer *owner);
void HUD_WeaponsPostThink(local_state_s *from, local_state_s *to, struct usercmd_s *cmd, double time,
                          unsigned int random_seed);
void HUD_SetLastOrg();
