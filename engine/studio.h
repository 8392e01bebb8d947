/*
 * Lays out a model's bytes as plain records, then the table of function pointers the renderer
 * calls the engine through and the record it answers with. The header comes first in the data, and
 * its pairs of a count and an index lead to the arrays of bones, controllers, sequences and
 * attachments, with each index counted in bytes from the header. A bone gives the defaults that a
 * sequence's animation data then changes channel by channel. The static_asserts stop the build
 * when a checked size or offset shifts, since both sides rely on the exact layout.
 */
#pragma once
// Studio models as the client's renderer reads them from the engine's memory,
// the engine's studio services table (46 slots, version 1) and the small
// interface record the client hands back.
//
// Model data is outside input: the renderer checks every count, index and
// offset against the data's declared length before it reads through them.

#include <cstddef>
#include <cstdint>

#include "cl_engine.h"
#include "cl_entity.h"
#include "studio_flags.h"

enum {
  STUDIO_INTERFACE_VERSION = 1,
  ENGINE_STUDIO_API_COUNT = 46,
  MAXSTUDIOBONES = 128,
  MAXSTUDIOGROUPS = 16,
  MAXSTUDIOCONTROLLERS = 8,
  MAXSTUDIOATTACHMENTS = 4,
};

// Draw flags of the renderer's draw operations.
enum {
  // These are bits, so a draw call passing 3 asks for both the drawing and the events.
  STUDIO_RENDER = 1,
  STUDIO_EVENTS = 2,
};

// Bone controller and motion types.
enum {
  // The six channel bits follow the order of a bone's six-entry arrays: entry n goes with 1 << n,
  // so STUDIO_ZR, 32, is entry 5.
  STUDIO_X = 1,
  STUDIO_Y = 2,
  STUDIO_Z = 4,
  STUDIO_XR = 8,
  STUDIO_YR = 16,
  STUDIO_ZR = 32,
  // Masks off the loop bit to leave the channel: 0x8008 & 0x7FFF is 8, STUDIO_XR.
  STUDIO_TYPES = 0x7FFF,
  STUDIO_RLOOP = 0x8000,
};

struct studiohdr_t {
  int32_t id;                   // 0
  int32_t version;              // 4
  char name[64];                // 8
  // An array fits when its index plus count times record size stays within this: two bones at 244
  // end at 244 + 2 * 112 = 468. Count and index are both 32-bit, so the sum needs a wider type.
  int32_t length;               // 72: bytes of the whole model data
  Vector eyeposition;           // 76
  Vector min, max;              // 88, 100
  Vector bbmin, bbmax;          // 112, 124
  int32_t flags;                // 136
  int32_t numbones;             // 140
  int32_t boneindex;            // 144
  int32_t numbonecontrollers;   // 148
  int32_t bonecontrollerindex;  // 152
  int32_t numhitboxes;          // 156
  int32_t hitboxindex;          // 160
  int32_t numseq;               // 164
  int32_t seqindex;             // 168
  int32_t numseqgroups;         // 172
  int32_t seqgroupindex;        // 176
  int32_t numtextures;          // 180
  int32_t textureindex;         // 184
  int32_t texturedataindex;     // 188
  // The skin table has one row of numskinref entries per family: with 5 references, family 2
  // starts at entry 10.
  int32_t numskinref;           // 192
  int32_t numskinfamilies;      // 196
  int32_t skinindex;            // 200
  int32_t numbodyparts;         // 204
  int32_t bodypartindex;        // 208
  int32_t numattachments;       // 212
  int32_t attachmentindex;      // 216
  int32_t soundtable;           // 220
  int32_t soundindex;           // 224
  int32_t soundgroups;          // 228
  int32_t soundgroupindex;      // 232
  // The side of a square table of bytes giving the next node on the way between two nodes. Nodes
  // count from 1, so with 4 nodes the step from 2 towards 3 is at (2 - 1) * 4 + (3 - 1) = 6.
  int32_t numtransitions;       // 236
  int32_t transitionindex;      // 240
};

struct mstudiobone_t {
  char name[32];                // NUL-terminated when it fits
  int32_t parent;               // -1 for a root
  int32_t flags;
  // These index the header's controller array, not the entity's controllers; the record found
  // there names the entity's controller in its own index field.
  int32_t bonecontroller[6];    // X, Y, Z position then X, Y, Z rotation; -1 none
  float value[6];               // defaults
  // Turns a stored animation integer into an offset from the default: value 10, scale 0.5 and a
  // stored 4 give 12.
  float scale[6];
};

// Maps an entity's controller byte onto the range from start to end: with -45 and 45, byte 0 gives
// -45 and 255 gives 45.
struct mstudiobonecontroller_t {
  int32_t bone;
  int32_t type;
  float start;
  float end;
  int32_t rest;
  int32_t index;                // 0..3 the entity's controllers, 4 the mouth
};

struct mstudioseqdesc_t {
  char label[32];               // 0
  float fps;                    // 32
  // Tested for STUDIO_LOOPING from studio_flags.h, which the server's animation code shares.
  int32_t flags;                // 36
  int32_t activity;             // 40
  int32_t actweight;            // 44
  int32_t numevents;            // 48
  int32_t eventindex;           // 52
  int32_t numframes;            // 56
  int32_t numpivots;            // 60
  int32_t pivotindex;           // 64
  int32_t motiontype;           // 68
  int32_t motionbone;           // 72
  Vector linearmovement;        // 76
  int32_t automoveposindex;     // 88
  int32_t automoveangleindex;   // 92
  Vector bbmin, bbmax;          // 96, 108
  // Each blend has one mstudioanim_t per bone, stored blend after blend, so with 30 bones the
  // second blend starts 30 * 12 = 360 bytes after the first.
  int32_t numblends;            // 120
  int32_t animindex;            // 124
  int32_t blendtype[2];         // 128
  float blendstart[2];          // 136
  float blendend[2];            // 144
  int32_t blendparent;          // 152
  // Group 0 keeps its animation in the model's own data; a higher group has it in a separate file,
  // and animindex then counts from the start of that file's data.
  int32_t seqgroup;             // 156
  int32_t entrynode;            // 160
  int32_t exitnode;             // 164
  int32_t nodeflags;            // 168
  int32_t nextseq;              // 172
};

struct mstudioseqgroup_t {
  char label[32];
  char name[64];                // file of the group's animation data
  int32_t unused1;
  int32_t unused2;
};

struct mstudioattachment_t {
  char name[32];
  int32_t type;
  int32_t bone;                 // 36
  Vector org;                   // 40
  Vector vectors[3];
};

// Offsets, from this record, of the run-length data of each channel; 0 keeps
// the bone's default.
struct mstudioanim_t {
  // Zero is free to mean "no data" because it would point at this record itself. Being 16-bit, an
  // offset reaches at most 65535 bytes past the record.
  uint16_t offset[6];
};

// One animation event of a sequence as the engine hands it to the client.
struct mstudioevent_s {
  int32_t frame;
  int32_t event;
  int32_t type;
  char options[64];  // not always terminated
};
typedef struct mstudioevent_s mstudioevent_t;

static_assert(sizeof(studiohdr_t) == 244);
static_assert(sizeof(mstudioevent_s) == 76);
static_assert(offsetof(studiohdr_t, numbones) == 140);
static_assert(offsetof(studiohdr_t, attachmentindex) == 216);
static_assert(sizeof(mstudiobone_t) == 112);
static_assert(offsetof(mstudiobone_t, value) == 64);
static_assert(sizeof(mstudiobonecontroller_t) == 24);
static_assert(sizeof(mstudioseqdesc_t) == 176);
static_assert(offsetof(mstudioseqdesc_t, numblends) == 120);
static_assert(offsetof(mstudioseqdesc_t, seqgroup) == 156);
static_assert(sizeof(mstudioseqgroup_t) == 104);
static_assert(sizeof(mstudioattachment_t) == 88);
static_assert(offsetof(mstudioattachment_t, org) == 40);
static_assert(sizeof(mstudioanim_t) == 12);

// A player's information as the studio services keep it.
struct player_info_s {
  int32_t userid;
  char userinfo[256];
  char name[32];
  int32_t spectator;
  int32_t ping;
  int32_t packet_loss;
  char model[64];
  int32_t topcolor;
  int32_t bottomcolor;
  int32_t renderframe;          // engine frame of the last bone set-up
  // The gait fields carry over between frames; the player's movement since prevgaitorigin is what
  // advances the walk.
  int32_t gaitsequence;
  float gaitframe;
  float gaityaw;
  Vector prevgaitorigin;
};

// Lighting of one draw.
struct alight_s {
  int32_t ambientlight;
  int32_t shadelight;
  Vector color;
  float *plightvec;
};

// Three rows of four: the left 3x3 part rotates and the last column, m[i][3], moves.
typedef float studio_matrix_t[3][4];

// The engine's studio services, in slot order; unused slots keep their places.
struct engine_studio_api_s {
  void *(*allocCleared)(int count, size_t size);                                      // 0
  void *(*cacheData)(cache_user_s *cache);                                            // 1
  void (*loadCache)(const char *path, cache_user_s *cache);                           // 2
  // Calls go by position alone, so dropping this placeholder would make modelData read slot 3
  // instead of 4.
  pfnClientUnusedSlot unused_3;                                                       // 3
  void *(*modelData)(model_s *model);                                                 // 4
  model_s *(*modelForIndex)(int index);                                               // 5
  cl_entity_s *(*currentEntity)();                                                    // 6
  player_info_s *(*playerInfo)(int slot);                                             // 7
  entity_state_s *(*playerState)(int slot);                                           // 8
  pfnClientUnusedSlot unused_9;                                                       // 9
  void (*times)(int *framecount, double *current, double *old);                       // 10
  cvar_t *(*findVariable)(const char *name);                                          // 11
  // The vectors come as up, right, forward; all are float pointers, so a swapped pair still
  // compiles.
  void (*viewInfo)(float *origin, float *up, float *right, float *forward);           // 12
  model_s *(*shellSprite)();                                                          // 13
  // Hands out the addresses of the engine's counters, so the renderer can raise them in place.
  void (*modelCounters)(int **drawn, int **considered);                               // 14
  void (*aliasScale)(float *x, float *y);                                             // 15
  studio_matrix_t *(*boneTransforms)();                                               // 16
  studio_matrix_t *(*lightTransforms)();                                              // 17
  studio_matrix_t *(*aliasTransform)();                                               // 18
  studio_matrix_t *(*rotationMatrix)();                                               // 19
  void (*setupSubModel)(int bodypart, void **bodypart_out, void **submodel_out);      // 20
  int (*checkBounds)();                                                               // 21
  void (*dynamicLight)(cl_entity_s *entity, alight_s *light);                         // 22
  void (*entityLight)(alight_s *light);                                               // 23
  void (*setupLighting)(alight_s *light);                                             // 24
  void (*drawPoints)();                                                               // 25
  void (*drawHulls)();                                                                // 26
  void (*drawAbsBox)();                                                               // 27
  void (*drawBones)();                                                                // 28
  pfnClientUnusedSlot unused_29;                                                      // 29
  void (*setRemapColors)(int top, int bottom);                                        // 30
  model_s *(*playerModel)(int slot);                                                  // 31
  void (*clientEvents)();                                                             // 32
  int (*forceFaceFlags)();                                                            // 33
  void (*setForceFaceFlags)(int flags);                                               // 34
  void (*setHeader)(void *header);                                                    // 35
  void (*setRenderModel)(model_s *model);                                             // 36
  void (*setupRenderer)(int rendermode);                                              // 37
  void (*restoreRenderer)();                                                          // 38
  void (*setShellOrigin)();                                                           // 39
  int (*isHardware)();                                                                // 40
  void (*drawShadow)();                                                               // 41
  void (*setRenderMode)(int mode);                                                    // 42
  pfnClientUnusedSlot unused_43[3];                                                   // 43..45
};
typedef struct engine_studio_api_s engine_studio_api_t;

// What the client hands back: its two draw operations.
struct r_studio_interface_s {
  int version;
  // Takes no entity: the engine makes one current beforehand and the renderer fetches it through
  // currentEntity.
  int (*draw_model)(int flags);
  int (*draw_player)(int flags, entity_state_s *player);
};
typedef struct r_studio_interface_s r_studio_interface_t;

// Counting in pointers keeps this true for both widths: 184 bytes with 4-byte pointers, 368 with
// 8-byte ones.
static_assert(sizeof(engine_studio_api_s) == ENGINE_STUDIO_API_COUNT * sizeof(void *));
// Catches a slot moved within the table, which the total size alone would miss.
static_assert(offsetof(engine_studio_api_s, setRenderMode) == 42 * sizeof(void *));
