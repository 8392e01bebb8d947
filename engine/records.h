#pragma once
// The records the engine and the game library share in memory: the entity
// slot and its variable block, map key-values, trace results, console
// variables, the engine globals and the save-restore block.
//
// Offsets are fixed for the 64-bit build and checked below; the 32-bit build
// keeps the same fields in the same order with its own alignment. Bytes that
// belong to the engine alone are kept as reserved arrays so every named field
// stays in place.

#include <cstddef>
#include <cstdint>

#include "vector.h"

// A text in an entity field: an offset from the globals' string base.
typedef int32_t string_t;

struct edict_s;
typedef struct edict_s edict_t;

struct entvars_s {
  string_t classname;           // 0
  string_t globalname;          // 4
  Vector origin;                // 8
  Vector oldorigin;             // 20
  Vector velocity;              // 32
  Vector basevelocity;          // 44
  Vector clbasevelocity;        // 56 (engine)
  Vector movedir;               // 68
  Vector angles;                // 80
  Vector avelocity;             // 92
  Vector punchangle;            // 104
  Vector v_angle;               // 116
  Vector end_position;          // 128
  Vector start_position;        // 140
  float impact_time;            // 152
  float start_time;             // 156
  float fixangle;               // 160
  float idealpitch;             // 164
  float pitch_speed;            // 168
  float ideal_yaw;              // 172
  float yaw_speed;              // 176
  int32_t modelindex;           // 180
  string_t model;               // 184
  string_t viewmodel;           // 188
  string_t weaponmodel;         // 192
  Vector absmin;                // 196
  Vector absmax;                // 208
  Vector mins;                  // 220
  Vector maxs;                  // 232
  Vector size;                  // 244
  float ltime;                  // 256
  float nextthink;              // 260
  int32_t movetype;             // 264
  int32_t solid;                // 268
  int32_t skin;                 // 272
  int32_t body;                 // 276
  int32_t effects;              // 280
  float gravity;                // 284
  float friction;               // 288
  float light_level;            // 292
  int32_t sequence;             // 296
  int32_t gait_sequence;        // 300
  float frame;                  // 304
  float animtime;               // 308
  float framerate;              // 312
  uint8_t controller[4];        // 316
  uint8_t blending[2];          // 320
  uint8_t blending_spare[2];    // 322
  float scale;                  // 324
  int32_t rendermode;           // 328
  float renderamt;              // 332
  Vector rendercolor;           // 336
  int32_t renderfx;             // 348
  float health;                 // 352
  float frags;                  // 356
  int32_t weapons;              // 360
  float takedamage;             // 364
  int32_t deadflag;             // 368 (described to save/restore as a float slot)
  Vector view_ofs;              // 372
  int32_t button;               // 384
  int32_t impulse;              // 388
  edict_t *chain;               // 392
  edict_t *dmg_inflictor;       // 400
  edict_t *enemy;               // 408
  edict_t *aiment;              // 416
  edict_t *owner;               // 424
  edict_t *groundentity;        // 432
  int32_t spawnflags;           // 440
  int32_t flags;                // 444 (described to save/restore as a float slot)
  int32_t colormap;             // 448
  int32_t team;                 // 452
  float max_health;             // 456
  float teleport_time;          // 460
  float armortype;              // 464
  float armorvalue;             // 468
  int32_t waterlevel;           // 472
  int32_t watertype;            // 476
  string_t target;              // 480
  string_t targetname;          // 484
  string_t netname;             // 488
  string_t message;             // 492
  float dmg_take;               // 496
  float dmg_save;               // 500
  float dmg;                    // 504
  float dmgtime;                // 508
  string_t noise;               // 512
  string_t noise1;              // 516
  string_t noise2;              // 520
  string_t noise3;              // 524
  float speed;                  // 528
  float air_finished;           // 532
  float pain_finished;          // 536
  float radsuit_finished;       // 540
  edict_t *containing_edict;    // 544
  int32_t class_marker;         // 552
  float client_max_speed;       // 556
  float fov;                    // 560
  int32_t weapon_anim;          // 564
  int32_t push_time;            // 568
  int32_t in_duck;              // 572
  int32_t step_time;            // 576
  int32_t swim_time;            // 580
  int32_t duck_time;            // 584
  int32_t engine_588[3];        // 588 (engine)
  int32_t old_buttons;          // 600
  int32_t group_info;           // 604
  int32_t observer_mode;        // 608
  int32_t observer_target;      // 612
  int32_t observer_extra;       // 616
  int32_t engine_620;           // 620 (engine)
  float weapon_timer;           // 624
  uint8_t engine_628[92];       // 628..719 (engine)
};
typedef struct entvars_s entvars_t;

struct edict_s {
  int32_t free;                 // nonzero while the slot holds no entity
  int32_t serial_number;        // changes each time the slot is reused
  uint8_t engine_8[128];        // engine bookkeeping (links, areas, ...)
  void *private_data;           // the game object, or null
  entvars_t v;
};

// One map key handed to the entity being spawned.
struct KeyValueData_s {
  const char *szClassName;      // may be null
  const char *szKeyName;
  const char *szValue;
  int32_t fHandled;             // set to 1 by the consumer that took the key
};
typedef struct KeyValueData_s KeyValueData;

// The result of an engine trace. The layout is ours: the game library and
// our host both use this definition.
struct TraceResult {
  int32_t all_solid;            // the sweep stayed in solid
  int32_t start_solid;          // it began in solid
  int32_t in_open;
  int32_t in_water;
  float fraction;               // share of the way covered, 0..1
  Vector end_position;
  float plane_dist;
  Vector plane_normal;
  edict_t *hit;                 // entity hit, or null
  int32_t hit_group;
};

// A console variable record owned by the library; the engine keeps using it
// after registration and updates its text and value in place.
struct cvar_s {
  const char *name;
  const char *string;           // the default until the engine changes it
  int32_t flags;
  float value;
  struct cvar_s *next;          // kept by the engine
};
typedef struct cvar_s cvar_t;

// The engine's global variables, read and written in place through gpGlobals.
struct globalvars_t {
  float time;                   // 0
  float frame_time;             // 4
  float force_retouch;          // 8
  string_t map_name;            // 12
  string_t start_spot;          // 16
  float deathmatch;             // 20
  float coop;                   // 24
  float teamplay;               // 28
  float serverflags;            // 32
  float found_secrets;          // 36
  Vector forward;               // 40
  Vector up;                    // 52
  Vector right;                 // 64
  float trace_all_solid;        // 76
  float trace_start_solid;      // 80
  float trace_fraction;         // 84
  Vector trace_end;             // 88
  Vector trace_plane_normal;    // 100
  float trace_plane_dist;       // 112
  edict_t *trace_entity;        // 120
  float trace_in_open;          // 128
  float trace_in_water;         // 132
  int32_t trace_hit_group;      // 136
  int32_t trace_flags;          // 140
  int32_t msg_entity;           // 144
  int32_t cd_track;             // 148
  int32_t max_clients;          // 152
  int32_t max_entities;         // 156
  const char *string_base;      // 160
  void *save_data;              // 168
  Vector landmark_offset;       // 176
};

// A client's customization (a spray logo, a model), as the engine hands it to
// the game: its type (3 a decal logo) and, for a logo, its frame count.
struct customization_s {
  int32_t type;
  int32_t frame_count;
};

// One row of the engine's entity table of a save.
struct ENTITYTABLE {
  int32_t id;                   // 0
  edict_t *edict;               // 8
  int32_t location;             // 16: byte offset of the entity's data in the buffer
  int32_t size;                 // 20
  int32_t flags;                // 24
  string_t classname;           // 28
};

// Levels connected to the current one; engine bookkeeping of a level change.
struct LEVELLIST {
  char map_name[32];
  char landmark_name[32];
  edict_t *landmark;
  Vector landmark_origin;
};

enum { MAX_LEVEL_CONNECTIONS = 16 };

// The block the engine hands over for every entity it saves or restores.
struct saverestore_s {
  char *base_data;              // 0: start of the data buffer
  char *current_data;           // 8: read or write position
  int32_t size;                 // 16: bytes used so far
  int32_t buffer_size;          // 20: capacity
  int32_t token_size;           // 24 (engine)
  int32_t token_count;          // 28: slots of the token table
  char **tokens;                // 32: one text per slot, null when free
  int32_t current_index;        // 40: entity-table row being saved or restored
  int32_t table_count;          // 44: rows of the entity table
  int32_t connection_count;     // 48 (engine)
  ENTITYTABLE *table;           // 56
  LEVELLIST level_list[MAX_LEVEL_CONNECTIONS];  // 64
  int32_t use_landmark;         // 1472: nonzero during a level change through a landmark
  char landmark_name[20];       // 1476
  Vector landmark_offset;       // 1496
  float time;                   // 1508: server time of the save
  char current_map_name[32];    // 1512
};
typedef struct saverestore_s SAVERESTOREDATA;
