#pragma once
// The client engine's entity records as the client library reads and writes
// them: the client-side entity with its latched values (around the networked
// entity state of delta_records.h), the view parameters of V_CalcRefdef and
// the model record.
//
// Offsets are fixed for the 64-bit build and checked below; the 32-bit build
// keeps the same fields in the same order. Bytes the client never touches are
// kept as reserved arrays so every named field stays in place.

#include <cstddef>
#include <cstdint>

#include "delta_records.h"
#include "vector.h"

struct usercmd_s;
struct movevars_s;
struct pmtrace_s;

// One remembered network position of an entity.
struct position_history_s {
  float animtime;
  Vector origin;
  Vector angles;
};

struct mouth_s {
  uint8_t mouthopen;            // 0..255; the mouth controller reads 64 and above as wide open
  uint8_t sndcount;
  int32_t sndavg;
};

// Values of the previous network update, kept for interpolation.
struct latchedvars_s {
  float prevanimtime;           // 0
  float sequencetime;           // 4: client time of the last sequence change
  uint8_t prevseqblending[2];   // 8: blending of the previous sequence
  uint8_t reserved_10[2];
  Vector prevorigin;            // 12
  Vector prevangles;            // 24
  int32_t prevsequence;         // 36
  float prevframe;              // 40
  uint8_t prevcontroller[4];    // 44
  uint8_t prevblending[2];      // 48
  uint8_t reserved_50[2];
};

// A model loaded by the engine. Only these fields belong to this interface;
// the engine keeps the rest of its bookkeeping elsewhere.
struct cache_user_s {
  void *data;
};
struct model_s {
  char name[64];                // "models/..."
  int32_t needload;
  int32_t type;                 // 3 for a studio model
  cache_user_s *submodels;      // studio models: the 16 sequence-group cache slots, made by the client
  cache_user_s cache;           // the model's data
  char *entities;               // a level's world model: the level's entity text; else null
  int32_t numframes;            // a sprite's frames
};

// The client-side entity (3,016 bytes).
struct cl_entity_s {
  int32_t index;                        // 0
  int32_t player;                       // 4
  entity_state_s baseline;              // 8
  entity_state_s prevstate;             // 348
  entity_state_s curstate;              // 688
  int32_t current_position;             // 1028
  position_history_s ph[64];            // 1032
  mouth_s mouth;                        // 2824
  latchedvars_s latched;                // 2832
  double lastmove;                      // 2888
  Vector origin;                        // 2896: interpolated, where it is drawn
  Vector angles;                        // 2908: pitch, yaw, roll
  Vector attachment[4];                 // 2920
  int32_t trivial_accept;               // 2968
  struct model_s *model;                // 2976
  void *efrag;                          // 2984
  void *topnode;                        // 2992
  float syncbase;                       // 3000
  int32_t visframe;                     // 3004
  uint8_t reserved_3008[8];             // 3008..3015
};
typedef struct cl_entity_s cl_entity_t;

// The view set-up the engine hands to V_CalcRefdef each frame.
struct ref_params_s {
  Vector vieworg;               // 0
  Vector viewangles;            // 12
  Vector forward;               // 24
  Vector right;                 // 36
  Vector up;                    // 48
  float frametime;              // 60
  float time;                   // 64
  int32_t intermission;         // 68
  int32_t paused;               // 72
  int32_t spectator;            // 76
  int32_t onground;             // 80: -1 in the air
  int32_t waterlevel;           // 84
  Vector simvel;                // 88
  Vector simorg;                // 100
  Vector viewheight;            // 112
  float idealpitch;             // 124
  Vector cl_viewangles;         // 128
  int32_t health;               // 140
  Vector crosshairangle;        // 144
  float viewsize;               // 156
  Vector punchangle;            // 160
  int32_t maxclients;           // 172
  int32_t viewentity;           // 176
  int32_t playernum;            // 180
  int32_t max_entities;         // 184
  int32_t demoplayback;         // 188
  int32_t hardware;             // 192
  int32_t smoothing;            // 196
  struct usercmd_s *cmd;        // 200
  struct movevars_s *movevars;  // 208
  int32_t viewport[4];          // 216
  int32_t nextView;             // 232
  int32_t onlyClientDraw;       // 236
};
typedef struct ref_params_s ref_params_t;

// A dynamic light the client asks the engine for by key.
struct dlight_s {
  Vector origin;
  float radius;
  uint8_t color[3];             // r, g, b
  float die;                    // client time it goes out
  float decay;
  float minlight;
  int32_t key;
  int32_t dark;
};

// One temporary entity (shells, sparks, sprites, bolts) as the engine keeps
// it in its free and active lists; the client moves the active ones each frame.
struct TEMPENTITY {
  int32_t flags;                // FTENT_ bits
  float die;                    // client time its life ends
  float frameMax;               // frame count of its sprite
  float x, y, z;                // sine-wave base (x, y); the flare uses all three
  float fadeSpeed;
  float bounceFactor;
  int32_t hitSound;             // 0 none
  void (*hitcallback)(struct TEMPENTITY *entity, struct pmtrace_s *trace);
  void (*callback)(struct TEMPENTITY *entity, float frametime, float currenttime);
  struct TEMPENTITY *next;
  int32_t priority;
  int16_t clientIndex;          // the owner player's index
  Vector tentOffset;            // offset from the owner
  cl_entity_s entity;           // baseline: velocity (origin), angular velocity (angles), spark timing
};
typedef struct TEMPENTITY TEMPENTITY;

// The head of an engine beam; the client moves its target and its die time.
struct BEAM {
  struct BEAM *next;
  int32_t type;
  int32_t flags;
  Vector source;
  Vector target;
  Vector delta;
  float t;
  float freq;
  float die;
};

// The arguments of one played event, as the engine hands them to the hook of
// its script (72 bytes, every field four bytes wide).
struct event_args_s {
  int32_t flags;
  int32_t entindex;             // the entity that played it; players are 1 to the maximum client count
  Vector origin;
  Vector angles;
  Vector velocity;
  int32_t ducking;
  float fparam1;
  float fparam2;
  int32_t iparam1;
  int32_t iparam2;
  int32_t bparam1;
  int32_t bparam2;
};
typedef struct event_args_s event_args_t;
static_assert(sizeof(event_args_s) == 72 && offsetof(event_args_s, fparam1) == 48 &&
                  offsetof(event_args_s, bparam2) == 68,
              "event arguments layout");

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(entity_state_s, oldbuttons) == 204);
static_assert(offsetof(entity_state_s, starttime) == 256);
static_assert(sizeof(cl_entity_s) == 3016);
static_assert(offsetof(cl_entity_s, curstate) == 688);
static_assert(offsetof(cl_entity_s, latched) == 2832);
static_assert(offsetof(cl_entity_s, origin) == 2896);
static_assert(offsetof(cl_entity_s, model) == 2976);
static_assert(sizeof(ref_params_s) == 240);
static_assert(offsetof(ref_params_s, cmd) == 200);
static_assert(offsetof(ref_params_s, onlyClientDraw) == 236);
#endif
