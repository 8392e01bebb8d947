#pragma once
// Weapon fire events: the helpers every handler shares, the handlers the
// engine calls by event script, and the client's tracing of the local
// player's bullets.
#include "cl_dll.h"
#include "cl_entity.h"

struct pmtrace_s;
struct physent_s;

// Sound channels, solid and move types as the event code passes and reads them.
enum { EV_CHAN_AUTO = 0, EV_CHAN_WEAPON = 1, EV_CHAN_ITEM = 3, EV_CHAN_BODY = 4, EV_CHAN_STATIC = 6 };
enum { EV_SOLID_BSP = 4, EV_MOVETYPE_PUSHSTEP = 13 };
constexpr float EV_ATTN_NORM = 0.8f;
// The engine's random numbers, both bounds included.
inline int EV_RandomInt(int low, int high) { return gEngfuncs.random_long(low, high); }
inline float EV_RandomFloat(float low, float high) { return gEngfuncs.random_float(low, high); }

// Common helpers.
// The local view shows a watched player through its eyes (first-person
// spectating, or the inset showing the watched player's eyes).
bool ViewInsideWatchedPlayer();
bool EV_IsPlayer(int index);
// Whether the event was played by the player whose eyes the local view shows.
bool EV_IsLocal(int index);
void EV_GetGunPosition(const event_args_s *args, float *position, const float *origin);
void EV_GetDefaultShellInfo(const event_args_s *args, const float *origin, const float *velocity,
                            float *shellVelocity, float *shellOrigin, const float *forward, const float *right,
                            const float *up, float forwardScale, float upScale, float rightScale);
void EV_EjectBrass(const float *origin, const float *velocity, float rotation, int model, int soundType);
void EV_MuzzleFlash();
void EV_CreateTracer(const float *start, const float *end);
// Whether `point` lies within `radius` of the path from start to end (not
// beyond either end); `nearest` receives the path's point nearest to it.
bool EV_PointLineIntersect(const Vector &start, const Vector &end, const Vector &point, float radius,
                           Vector *nearest);
cl_entity_s *GetEntity(int index);
cl_entity_s *GetViewEntity();

// Bullets of the local player, traced on the client with their impacts.
enum { MAX_TRACER_PLAYERS = 32 };
extern int g_tracerCount[MAX_TRACER_PLAYERS];
void EV_VTDM_FireBullets(int index, const float *forward, const float *right, const float *up, int shots,
                         const float *source, const float *aim, float distance, int bulletType, int tracerFrequency,
                         int *tracerCount, float spreadX, float spreadY);
float EV_VTDM_PlayTextureSound(int index, pmtrace_s *trace, const float *source, const float *end, int bulletType);
const char *EV_VTDM_DamageDecal(const physent_s *entity);
void EV_VTDM_GunshotDecalTrace(pmtrace_s *trace, const char *decalName);
void EV_VTDM_DecalGunshot(pmtrace_s *trace, int bulletType);
int EV_VTDM_CheckTracer(int index, const float *source, const float *end, const float *forward, const float *right,
                        int bulletType, int tracerFrequency, int *tracerCount);
void EV_VTDM_SmokePuff(pmtrace_s *trace, const float *source, const float *end);
void EV_VTDM_BulletFlyBySound(int index, const float *source, const float *end);

// Traces the hull of a point as the player of `index` would see the world,
// the players solid.
pmtrace_s EV_TraceAsPlayer(int index, const Vector &from, const Vector &to, int flags);

// The beam weapons' handlers.
void EV_ShockFire(event_args_s *args);
void EV_SpinGauss(event_args_s *args);
void EV_FireGauss(event_args_s *args);
void EV_EgonFire(event_args_s *args);
void EV_EgonStop(event_args_s *args);
// Stops the gauss charge hum of an entity, and its queued spin events.
void EV_StopPreviousGauss(int entity);
// Lets the egon's flare swell once its beam is gone.
void EV_EgonFlareCallback(TEMPENTITY *entity, float frametime, float time);

// Registers every weapon event script with its handler.
void Game_HookEvents();
