#pragma once
// The records the engine and the movement code exchange: the movement state
// block (PlayerMoveState), the entities it collides with, trace results and the
// engine's movement settings. The engine fills the block before each call and
// reads it back afterwards, so the layout is the engine's. Bytes nothing in
// the game code uses are reserved arrays, so every named field stays in place.
//
// Both targets are checked below, each with its own figures:
// - 64-bit: the engine's offsets.
// - 32-bit (PowerPC): our choice where the engine leaves it open. The same
//   fields in the same order; a pointer is 4 bytes and 4-aligned, reserved
//   spans keep their byte sizes (none of them hides a pointer), and nothing
//   else is padded. So every offset before the first pointer is shared, and
//   each pointer before a field moves it down by 4 (plus, on 64-bit, the
//   padding that 8-alignment needed).
//
// Spectators: `observer_target` holds the entity number of the watched
// player, and the follow mode looks for the physics entity whose
// `entity_number` equals it. Some descriptions of the client's copy speak of
// the entity's "player number" instead; it is the same number, because
// clients occupy entity slots 1 to the client count, so a player's number
// counted from 1 is its entity number. `is_player` is only a flag (non-zero
// for any player), and server and client run this one code line, so both
// follow `entity_number`.

#include <cstddef>
#include <cstdint>

#include "usercmd.h"

// Engine-owned objects the movement code only passes back to the engine.
struct model_s;

// A clip hull of a brush model. Only the number of its first clip node is read;
// it starts the engine's hull point-contents walk.
struct hull_s {
  const void *reserved_nodes;
  const void *reserved_planes;
  int first_clip_node;
};

// An entity as the movement code sees it. The movement code reads the fields
// up to `skin`; the client's bullet effects also read `solid`, `rendermode`,
// `movetype` and `class_number`, whose places (right after the fields the
// engine fixes) are our choice.
struct physent_s {
  unsigned char reserved_0[32];
  int is_player;                 // non-zero for a player
  float origin[3];
  struct model_s *model;         // null for an entity without a model
  void *reserved_model2;
  float mins[3];
  float maxs[3];
  int entity_number;
  float angles[3];
  int solid;                     // solid type; 4 is a brush model
  int skin;                      // brush entity: contents code of its volume (-16 ladder)
  int rendermode;
  int movetype;                  // 13 is a push-step mover
  int class_number;              // 1 marks a breakable
  unsigned char reserved_124[108];
};

// The result of a movement trace.
struct pmtrace_s {
  int all_solid;                 // the sweep stayed in solid
  int start_solid;               // it began in solid
  int in_open;
  int in_water;
  float fraction;                // share of the way covered, 0..1
  float end_position[3];
  float plane_normal[3];         // normal of the surface hit
  float plane_distance;
  int entity;                    // index of the physics entity hit, -1 none
  float impact_velocity[3];
  int hit_group;
};

// The engine's movement settings, reached through PlayerMoveState::move_vars.
// Only the fields the movement code reads are named.
struct movevars_s {
  float gravity;
  float stopspeed;
  float reserved_08;
  float spectatormaxspeed;
  float accelerate;
  float airaccelerate;
  float reserved_18;
  float friction;
  float edgefriction;
  float reserved_24[2];
  float bounce;
  float stepsize;
  float maxvelocity;
  float reserved_38[2];
  int footsteps;
  unsigned char reserved_44[32];
  float rollangle;
  float rollspeed;
};
typedef struct movevars_s MoveVariables;

enum {
  PM_MAX_PHYSENTS = 600,
  PM_MAX_MOVEENTS = 64,
  PM_MAX_TOUCHED = 600,
  PM_MAX_HULLS = 4,
  PM_MAX_PHYSINFO = 256,
  PM_MAX_TEXTURENAME = 256,
};

// The engine's movement state block for one player and one command.
struct playermove_s {
  int player_index;              // 0..31; indexes the stuck tables
  int is_server;                 // 1 on the server, 0 in client prediction
  int is_multiplayer;
  float reserved_0c;
  float frametime;               // seconds
  float forward[3];
  float right[3];
  float up[3];
  float origin[3];
  float angles[3];
  float old_angles[3];
  float velocity[3];
  float movedir[3];
  float basevelocity[3];
  float view_ofs[3];
  float duck_time;               // milliseconds left of the duck transition
  int in_duck;
  int step_time;                 // milliseconds until the next footstep
  int step_left;
  float fall_velocity;
  float punchangle[3];
  float swim_time;               // milliseconds
  unsigned char reserved_b0[8];
  int flags;
  int hull;                      // 0 standing, 1 ducked, 2 point-sized
  float gravity;                 // entity gravity factor; 0 means 1
  float friction;
  int old_buttons;
  float water_jump_time;         // milliseconds; 0 when none
  int dead;
  int deadflag;
  int spectator;
  int movetype;
  int ground_entity;             // physics entity stood on, -1 airborne
  int waterlevel;                // 0 dry .. 3 eyes under
  int watertype;
  int old_waterlevel;
  char texture_name[PM_MAX_TEXTURENAME];
  char texture_type;
  float max_speed;
  float client_max_speed;
  int observer_mode;
  int observer_target;
  int no_duck;
  unsigned char reserved_208[68];
  int physics_entity_count;
  physent_s physics_entities[PM_MAX_PHYSENTS];
  int move_entity_count;
  physent_s move_entities[PM_MAX_MOVEENTS];
  int visible_entity_count;
  physent_s visible_entities[PM_MAX_PHYSENTS];
  usercmd_s cmd;
  int touch_count;
  pmtrace_s touched[PM_MAX_TOUCHED];
  char physics_info[PM_MAX_PHYSINFO];
  movevars_s *move_vars;
  float hull_mins[PM_MAX_HULLS][3];
  float hull_maxs[PM_MAX_HULLS][3];

  // Engine operations.
  const char *(*info_value_for_key)(const char *info, const char *key);
  void (*particle)(const float *point, int colour, float life, int z_position, int z_velocity);
  int (*test_player_position)(const float *point, pmtrace_s *trace);
  void (*reserved_op_1)(void);
  void (*print_diagnostic)(const char *format, ...);
  void (*print_message)(const char *format, ...);
  double (*float_time)(void);
  void (*stuck_touch)(int entity, pmtrace_s *trace);
  int (*point_contents)(const float *point, int *true_contents);
  void (*reserved_op_2)(void);
  int (*hull_point_contents)(hull_s *hull, int node, const float *point);
  pmtrace_s (*player_trace)(const float *start, const float *end, int trace_mode, int ignore_entity);
  void (*reserved_op_3)(void);
  int (*random_long)(int low, int high);
  void (*reserved_op_4)(void);
  int (*model_type)(struct model_s *model);
  void (*model_bounds)(struct model_s *model, float *mins, float *maxs);
  hull_s *(*hull_for_brush_model)(physent_s *entity, float *offset);
  void (*trace_model)(physent_s *entity, const float *start, const float *end, pmtrace_s *trace);
  void (*reserved_op_5)(void);
  unsigned char *(*load_file)(const char *path, int usage, int *length);
  void (*free_file)(void *buffer);
  void (*reserved_op_6)(void);
  int run_effects;               // non-zero when this run of the command makes footstep sounds
  void (*play_sound)(int channel, const char *sample, float volume, float attenuation, int flags,
                     int pitch);
  const char *(*trace_texture)(int ground_entity, const float *start, const float *end);
};
typedef struct playermove_s playermove_t;
typedef struct playermove_s PlayerMoveState;

// Sizes that hold on every target.
static_assert(sizeof(pmtrace_s) == 68, "pmtrace_s is 68 bytes");
static_assert(offsetof(pmtrace_s, fraction) == 16, "pmtrace_s.fraction at 16");
static_assert(offsetof(pmtrace_s, end_position) == 20, "pmtrace_s.end_position at 20");
static_assert(offsetof(pmtrace_s, plane_normal) == 32, "pmtrace_s.plane_normal at 32");
static_assert(offsetof(pmtrace_s, plane_distance) == 44, "pmtrace_s.plane_distance at 44");
static_assert(offsetof(pmtrace_s, entity) == 48, "pmtrace_s.entity at 48");
static_assert(offsetof(pmtrace_s, impact_velocity) == 52, "pmtrace_s.impact_velocity at 52");
static_assert(offsetof(pmtrace_s, hit_group) == 64, "pmtrace_s.hit_group at 64");

static_assert(offsetof(movevars_s, gravity) == 0x00, "movevars_s.gravity");
static_assert(offsetof(movevars_s, stopspeed) == 0x04, "movevars_s.stopspeed");
static_assert(offsetof(movevars_s, spectatormaxspeed) == 0x0c, "movevars_s.spectatormaxspeed");
static_assert(offsetof(movevars_s, accelerate) == 0x10, "movevars_s.accelerate");
static_assert(offsetof(movevars_s, airaccelerate) == 0x14, "movevars_s.airaccelerate");
static_assert(offsetof(movevars_s, friction) == 0x1c, "movevars_s.friction");
static_assert(offsetof(movevars_s, edgefriction) == 0x20, "movevars_s.edgefriction");
static_assert(offsetof(movevars_s, bounce) == 0x2c, "movevars_s.bounce");
static_assert(offsetof(movevars_s, stepsize) == 0x30, "movevars_s.stepsize");
static_assert(offsetof(movevars_s, maxvelocity) == 0x34, "movevars_s.maxvelocity");
static_assert(offsetof(movevars_s, footsteps) == 0x40, "movevars_s.footsteps");
static_assert(offsetof(movevars_s, rollangle) == 0x64, "movevars_s.rollangle");
static_assert(offsetof(movevars_s, rollspeed) == 0x68, "movevars_s.rollspeed");

// The fields before the first pointer are the same on every target.
#define PM_AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field " at " #off)
PM_AT(playermove_s, is_server, 0x004);
PM_AT(playermove_s, is_multiplayer, 0x008);
PM_AT(playermove_s, frametime, 0x010);
PM_AT(playermove_s, forward, 0x014);
PM_AT(playermove_s, right, 0x020);
PM_AT(playermove_s, up, 0x02c);
PM_AT(playermove_s, origin, 0x038);
PM_AT(playermove_s, angles, 0x044);
PM_AT(playermove_s, old_angles, 0x050);
PM_AT(playermove_s, velocity, 0x05c);
PM_AT(playermove_s, movedir, 0x068);
PM_AT(playermove_s, basevelocity, 0x074);
PM_AT(playermove_s, view_ofs, 0x080);
PM_AT(playermove_s, duck_time, 0x08c);
PM_AT(playermove_s, in_duck, 0x090);
PM_AT(playermove_s, step_time, 0x094);
PM_AT(playermove_s, step_left, 0x098);
PM_AT(playermove_s, fall_velocity, 0x09c);
PM_AT(playermove_s, punchangle, 0x0a0);
PM_AT(playermove_s, swim_time, 0x0ac);
PM_AT(playermove_s, flags, 0x0b8);
PM_AT(playermove_s, hull, 0x0bc);
PM_AT(playermove_s, gravity, 0x0c0);
PM_AT(playermove_s, friction, 0x0c4);
PM_AT(playermove_s, old_buttons, 0x0c8);
PM_AT(playermove_s, water_jump_time, 0x0cc);
PM_AT(playermove_s, dead, 0x0d0);
PM_AT(playermove_s, deadflag, 0x0d4);
PM_AT(playermove_s, spectator, 0x0d8);
PM_AT(playermove_s, movetype, 0x0dc);
PM_AT(playermove_s, ground_entity, 0x0e0);
PM_AT(playermove_s, waterlevel, 0x0e4);
PM_AT(playermove_s, watertype, 0x0e8);
PM_AT(playermove_s, old_waterlevel, 0x0ec);
PM_AT(playermove_s, texture_name, 0x0f0);
PM_AT(playermove_s, texture_type, 0x1f0);
PM_AT(playermove_s, max_speed, 0x1f4);
PM_AT(playermove_s, client_max_speed, 0x1f8);
PM_AT(playermove_s, observer_mode, 0x1fc);
PM_AT(playermove_s, observer_target, 0x200);
PM_AT(playermove_s, no_duck, 0x204);
PM_AT(playermove_s, physics_entity_count, 0x24c);

// Pointer-sized fields move between the targets.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(hull_s) >= 20, "hull_s holds its first clip node");
PM_AT(hull_s, first_clip_node, 16);

static_assert(sizeof(physent_s) == 232, "physent_s is 232 bytes");
PM_AT(physent_s, is_player, 0x20);
PM_AT(physent_s, origin, 0x24);
PM_AT(physent_s, model, 0x30);
PM_AT(physent_s, mins, 0x40);
PM_AT(physent_s, maxs, 0x4c);
PM_AT(physent_s, entity_number, 0x58);
PM_AT(physent_s, angles, 0x5c);
PM_AT(physent_s, solid, 0x68);
PM_AT(physent_s, skin, 0x6c);
PM_AT(physent_s, rendermode, 0x70);
PM_AT(physent_s, movetype, 0x74);
PM_AT(physent_s, class_number, 0x78);

static_assert(sizeof(playermove_s) == 335280, "PlayerMoveState is 335,280 bytes");
PM_AT(playermove_s, physics_entities, 0x250);
PM_AT(playermove_s, move_entity_count, 0x22210);
PM_AT(playermove_s, move_entities, 0x22218);
PM_AT(playermove_s, visible_entity_count, 0x25c18);
PM_AT(playermove_s, visible_entities, 0x25c20);
PM_AT(playermove_s, cmd, 0x47be0);
PM_AT(playermove_s, touch_count, 0x47c14);
PM_AT(playermove_s, touched, 0x47c18);
PM_AT(playermove_s, physics_info, 0x51b78);
PM_AT(playermove_s, move_vars, 0x51c78);
PM_AT(playermove_s, hull_mins, 0x51c80);
PM_AT(playermove_s, hull_maxs, 0x51cb0);
PM_AT(playermove_s, info_value_for_key, 0x51ce0);
PM_AT(playermove_s, particle, 0x51ce8);
PM_AT(playermove_s, test_player_position, 0x51cf0);
PM_AT(playermove_s, reserved_op_1, 0x51cf8);
PM_AT(playermove_s, print_diagnostic, 0x51d00);
PM_AT(playermove_s, print_message, 0x51d08);
PM_AT(playermove_s, float_time, 0x51d10);
PM_AT(playermove_s, stuck_touch, 0x51d18);
PM_AT(playermove_s, point_contents, 0x51d20);
PM_AT(playermove_s, reserved_op_2, 0x51d28);
PM_AT(playermove_s, hull_point_contents, 0x51d30);
PM_AT(playermove_s, player_trace, 0x51d38);
PM_AT(playermove_s, reserved_op_3, 0x51d40);
PM_AT(playermove_s, random_long, 0x51d48);
PM_AT(playermove_s, reserved_op_4, 0x51d50);
PM_AT(playermove_s, model_type, 0x51d58);
PM_AT(playermove_s, model_bounds, 0x51d60);
PM_AT(playermove_s, hull_for_brush_model, 0x51d68);
PM_AT(playermove_s, trace_model, 0x51d70);
PM_AT(playermove_s, reserved_op_5, 0x51d78);
PM_AT(playermove_s, load_file, 0x51d80);
PM_AT(playermove_s, free_file, 0x51d88);
PM_AT(playermove_s, reserved_op_6, 0x51d90);
PM_AT(playermove_s, run_effects, 0x51d98);
PM_AT(playermove_s, play_sound, 0x51da0);
PM_AT(playermove_s, trace_texture, 0x51da8);
#elif UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(hull_s) >= 12, "hull_s holds its first clip node");
PM_AT(hull_s, first_clip_node, 8);

static_assert(sizeof(physent_s) == 224, "physent_s is 224 bytes");
PM_AT(physent_s, is_player, 0x20);
PM_AT(physent_s, origin, 0x24);
PM_AT(physent_s, model, 0x30);
PM_AT(physent_s, mins, 0x38);
PM_AT(physent_s, maxs, 0x44);
PM_AT(physent_s, entity_number, 0x50);
PM_AT(physent_s, angles, 0x54);
PM_AT(physent_s, solid, 0x60);
PM_AT(physent_s, skin, 0x64);
PM_AT(physent_s, rendermode, 0x68);
PM_AT(physent_s, movetype, 0x6c);
PM_AT(physent_s, class_number, 0x70);

static_assert(sizeof(playermove_s) == 325052, "PlayerMoveState is 325,052 bytes");
PM_AT(playermove_s, physics_entities, 0x250);
PM_AT(playermove_s, move_entity_count, 0x20f50);
PM_AT(playermove_s, move_entities, 0x20f54);
PM_AT(playermove_s, visible_entity_count, 0x24754);
PM_AT(playermove_s, visible_entities, 0x24758);
PM_AT(playermove_s, cmd, 0x45458);
PM_AT(playermove_s, touch_count, 0x4548c);
PM_AT(playermove_s, touched, 0x45490);
PM_AT(playermove_s, physics_info, 0x4f3f0);
PM_AT(playermove_s, move_vars, 0x4f4f0);
PM_AT(playermove_s, hull_mins, 0x4f4f4);
PM_AT(playermove_s, hull_maxs, 0x4f524);
PM_AT(playermove_s, info_value_for_key, 0x4f554);
PM_AT(playermove_s, particle, 0x4f558);
PM_AT(playermove_s, test_player_position, 0x4f55c);
PM_AT(playermove_s, reserved_op_1, 0x4f560);
PM_AT(playermove_s, print_diagnostic, 0x4f564);
PM_AT(playermove_s, print_message, 0x4f568);
PM_AT(playermove_s, float_time, 0x4f56c);
PM_AT(playermove_s, stuck_touch, 0x4f570);
PM_AT(playermove_s, point_contents, 0x4f574);
PM_AT(playermove_s, reserved_op_2, 0x4f578);
PM_AT(playermove_s, hull_point_contents, 0x4f57c);
PM_AT(playermove_s, player_trace, 0x4f580);
PM_AT(playermove_s, reserved_op_3, 0x4f584);
PM_AT(playermove_s, random_long, 0x4f588);
PM_AT(playermove_s, reserved_op_4, 0x4f58c);
PM_AT(playermove_s, model_type, 0x4f590);
PM_AT(playermove_s, model_bounds, 0x4f594);
PM_AT(playermove_s, hull_for_brush_model, 0x4f598);
PM_AT(playermove_s, trace_model, 0x4f59c);
PM_AT(playermove_s, reserved_op_5, 0x4f5a0);
PM_AT(playermove_s, load_file, 0x4f5a4);
PM_AT(playermove_s, free_file, 0x4f5a8);
PM_AT(playermove_s, reserved_op_6, 0x4f5ac);
PM_AT(playermove_s, run_effects, 0x4f5b0);
PM_AT(playermove_s, play_sound, 0x4f5b4);
PM_AT(playermove_s, trace_texture, 0x4f5b8);
#else
#error "movement records are laid out for 32-bit and 64-bit targets only"
#endif
#undef PM_AT
