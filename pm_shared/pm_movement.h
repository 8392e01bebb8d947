#pragma once
// Every operation and table of the movement code. A library built on the
// stock movement may replace an operation marked "replaceable" below by
// defining it again (the stock definition is weak); everything here stays
// callable from such a replacement, so a layer never has to copy the rest.
// PM_Move, PM_Init and PM_FindTextureType are replaceable too.

#include "pm_shared.h"

// ---- module state (one copy per library) ------------------------------------

constexpr int PM_MAX_CLIENTS = 32;
constexpr int PM_STUCK_TABLE_SIZE = 54;
constexpr int PM_MAX_TEXTURES = 512;
constexpr int PM_MAX_TEXTURE_NAME = 12;  // characters kept of a texture name

extern playermove_s *pmove;
extern int pm_shared_initialized;
extern int g_onladder;

extern float rgv3tStuckTable[PM_STUCK_TABLE_SIZE][3];
// [player][1 on the server, 0 on the client]
extern int rgStuckLast[PM_MAX_CLIENTS][2];
// [player][0 on the server, 1 on the client]
extern float rgStuckCheckTime[PM_MAX_CLIENTS][2];

extern char grgszTextureName[PM_MAX_TEXTURES][PM_MAX_TEXTURE_NAME + 1];
extern char grgchTextureType[PM_MAX_TEXTURES];
extern int gcTextures;
extern int g_bTextureTypeInit;
// Wading steps: every fourth one is silent; shared by all wading.
extern int g_iSkipStep;

// ---- frame and state ---------------------------------------------------------

void PM_PlayerMove(int server);             // replaceable
void PM_CheckParamters(void);               // replaceable
void PM_DropPunchAngle(float *punchangle);
float PM_CalcRoll(const float *angles, const float *velocity, float rollangle, float rollspeed);
void PM_ReduceTimers(void);
void PM_CatagorizePosition(void);
int PM_CheckWater(void);                    // replaceable
int PM_AddToTouched(pmtrace_s trace, const float *impact_velocity);
void PM_CheckVelocity(void);
void PM_PlayWaterSounds(void);              // replaceable
void PM_HandleJumpButton(int ladder_blocks_jump);

// Counts and entries as the engine handed them, bounded by the record's room.
int PM_PhysEntCount(void);
int PM_MoveEntCount(void);
physent_s *PM_PhysEntAt(int index);         // null for an index outside the list
// The box of the hull in use; a hull number outside 0..3 counts as standing.
const float *PM_HullMins(void);
const float *PM_HullMaxs(void);
// random_long (0, count - 1), kept inside 0..count-1 whatever the engine gives.
int PM_RandomIndex(int count);

// A physics key of the player as an integer; 0 when absent.
int PM_PhysicsKeyInt(const char *key);
// Reports a broken engine contract and lets the caller refuse the call.
void PM_ReportContractViolation(const char *expression, const char *function);

// ---- stuck handling ------------------------------------------------------------

void PM_CreateStuckTable(void);
int PM_CheckStuck(void);
int PM_GetRandomStuckOffsets(int player_index, int server, float *offset);
void PM_ResetStuckOffsets(int player_index, int server);

// ---- ground and air ------------------------------------------------------------

void PM_Friction(void);
void PM_Accelerate(const float *wishdir, float wishspeed, float accel);
void PM_AirAccelerate(const float *wishdir, float wishspeed, float accel);
void PM_WalkMove(void);                     // replaceable
void PM_AirMove(void);
int PM_FlyMove(void);
int PM_ClipVelocity(const float *in, const float *normal, float *out, float overbounce);
void PM_AddCorrectGravity(void);
void PM_FixupGravityVelocity(void);
void PM_AddGravity(void);
void PM_NoClip(void);
void PM_SpectatorMove(void);                // replaceable
// The spectator's own movement: free roaming, or following the watched player.
void PM_SpectatorStockMove(void);
void PM_Physics_Toss(void);
pmtrace_s PM_PushEntity(const float *push);

// ---- water, ladders, jumping, falling, ducking -----------------------------------

void PM_WaterMove(void);                    // replaceable
void PM_CheckWaterJump(void);
void PM_WaterJump(void);
physent_s *PM_Ladder(void);
void PM_LadderMove(physent_s *ladder);      // replaceable
void PM_Jump(void);                         // replaceable
void PM_PreventMegaBunnyJumping(void);
void PM_CheckFalling(void);
void PM_Duck(void);
void PM_UnDuck(void);
void PM_FixPlayerCrouchStuck(int direction);
float PM_SplineFraction(float value, float scale);

// ---- surface materials and footsteps -----------------------------------------------

void PM_InitTextureTypes(void);
void PM_CatagorizeTextureType(void);        // replaceable
void PM_UpdateStepSound(void);
void PM_PlayStepSound(int step, float volume);  // replaceable
int PM_MapTextureTypeStepType(char texture_type);
void PM_SwapTextures(int i, int j);
void PM_SortTextures(void);
char *PM_memfgets(const unsigned char *file, int file_size, int *position, char *line, int line_size);

// ---- debug drawing -------------------------------------------------------------------

void PM_ParticleLine(const float *start, const float *end, int colour, float life, float vertical_speed);
void PM_DrawRectangle(const float *a, const float *b, const float *c, const float *d, int colour,
                      float life);
void PM_DrawBBox(const float *first, const float *second, const float *origin, int colour, float life);
void PM_DrawPhysEntBBox(int index, int colour, float life);
void PM_ViewEntity(void);
void PM_ShowClipBox(void);
