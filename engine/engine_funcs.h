/*
 * Gives the game library a table of function pointers for asking the engine to place entities,
 * trace through the map, play sounds, send messages and handle console variables. A call goes
 * through a fixed position in the table, so both sides must agree on the order and signature of
 * its members. Several services work as sequences that share engine state, such as a network
 * message built by successive writes or a file buffer that is loaded and later given back. Results
 * come back as return values, through caller-supplied buffers, or in the shared records of
 * `records.h`.
 */
#pragma once
// The engine's services as the game library sees them: 159 pointer slots in a
// fixed order. Slots the game code never calls keep their places as
// `unused_N`; whatever stands in for the engine must still fill them.

#include <cstdint>

#include "records.h"

// Left incomplete on purpose: the game passes the pointer along and reaches fields by index
// through slots 132 to 134, so it needs no layout.
struct delta_s;
// `from` and `to` are the raw bytes of the old and new state. An encoder compares them and then
// marks or unmarks fields in `delta` to decide what is sent.
typedef void (*pfnDeltaEncoder)(struct delta_s *delta, const unsigned char *from, const unsigned char *to);
// Has the size of any other function pointer here, so a placeholder keeps later slots in place.
// With 8-byte pointers slot N starts at byte 8 * N, which puts `message_end` at 47 * 8 = 376.
typedef void (*pfnUnusedSlot)();

// Slots 0 to 143 are 144 single members and the tail array adds 15, giving 159. Change this number
// and the struct together.
enum { ENGINE_FUNCTION_COUNT = 159 };

// Alert levels of `alert`.
enum ALERT_TYPE {
  // The values cross the library boundary as plain numbers, so they are fixed explicitly and must
  // not be renumbered.
  at_notice = 0,
  at_console = 1,     // console notes
  at_aiconsole = 2,   // detail traces of map logic
  at_warning = 3,
  at_error = 4,
  at_logged = 5       // lines for the server log
};

// The position of a member is its whole identity; names mean nothing to the other side. Inserting,
// removing or reordering one makes later calls land in the wrong function, with no error from the
// compiler.
struct enginefuncs_s {
  int (*precache_model)(const char *path);                                       // 0
  int (*precache_sound)(const char *path);                                       // 1
  void (*set_model)(edict_t *e, const char *path);                               // 2
  int (*model_index)(const char *path);                                          // 3
  int (*model_frame_count)(int model_index);                                     // 4
  // `mins` and `maxs` are corners relative to the entity's origin, three floats each. Corners
  // (-16, -16, -36) and (16, 16, 36) give a size of (32, 32, 72).
  void (*set_size)(edict_t *e, const float *mins, const float *maxs);            // 5
  void (*change_level)(const char *map, const char *landmark);                   // 6
  pfnUnusedSlot unused_7;                                                        // 7
  pfnUnusedSlot unused_8;                                                        // 8
  float (*vec_to_yaw)(const float *v);                                           // 9
  void (*vec_to_angles)(const float *v, float *angles);                          // 10
  void (*move_to_origin)(edict_t *e, const float *goal, float dist, int movetype);  // 11
  pfnUnusedSlot unused_12;                                                       // 12
  pfnUnusedSlot unused_13;                                                       // 13
  // The search resumes after `start`, so passing the last result back walks through the matches;
  // null begins at the front. A search that finds nothing more yields the world's edict, index 0,
  // so a loop must test for that as well as for null.
  edict_t *(*find_entity_by_string)(edict_t *start, const char *field, const char *value);  // 14
  int (*entity_illumination)(edict_t *e);                                        // 15
  edict_t *(*find_entity_in_sphere)(edict_t *start, const float *centre, float radius);  // 16
  edict_t *(*find_client_in_pvs)(edict_t *e);                                    // 17
  // The result is the head of a list linked through `v.chain`, unlike the search above, which is
  // called again for the next match. Another call that builds a chain overwrites those links.
  edict_t *(*entities_in_pvs)(edict_t *e);                                       // 18
  // Writes `forward`, `right` and `up` in the engine globals, where the next call replaces them.
  // Use `angle_vectors` when the result must outlive other calls, since it fills the caller's own
  // buffers.
  void (*make_vectors)(const float *angles);                                     // 19
  void (*angle_vectors)(const float *angles, float *forward, float *right, float *up);  // 20
  edict_t *(*create_entity)();                                                   // 21
  // The slot can later hold another entity, so a remembered pointer alone does not prove identity.
  // Compare `serial_number` too, which changes on reuse.
  void (*remove_entity)(edict_t *e);                                             // 22
  // Takes a `string_t`, not a C string, so a run-time name must first pass through `alloc_string`.
  // The engine then finds the factory exported under that name and runs it on the new slot.
  edict_t *(*create_named_entity)(string_t classname);                           // 23
  pfnUnusedSlot unused_24;                                                       // 24
  pfnUnusedSlot unused_25;                                                       // 25
  int (*drop_to_floor)(edict_t *e);                                              // 26
  int (*walk_move)(edict_t *e, float yaw, float dist, int mode);                 // 27
  // Use this instead of writing `v.origin` directly: it also relinks the entity in the world,
  // which traces and touch tests depend on.
  void (*set_origin)(edict_t *e, const float *origin);                           // 28
  void (*emit_sound)(edict_t *e, int channel, const char *sample, float volume, float attenuation,
                     int flags, int pitch);                                      // 29
  void (*emit_ambient_sound)(edict_t *e, const float *pos, const char *sample, float volume,
                             float attenuation, int flags, int pitch);           // 30
  // `skip` is left out of the trace, usually the entity that starts it. A trace from (0, 0, 0) to
  // (100, 0, 0) that stops at x = 25 reports `fraction` 0.25; a clear path reports 1.
  void (*trace_line)(const float *start, const float *end, int ignore, edict_t *skip,
                     TraceResult *tr);                                           // 31
  pfnUnusedSlot unused_32;                                                       // 32
  int (*trace_monster_hull)(edict_t *e, const float *start, const float *end, int ignore,
                            edict_t *skip, TraceResult *tr);                     // 33
  void (*trace_hull)(const float *start, const float *end, int ignore_monsters, int hull,
                     edict_t *skip, TraceResult *tr);                            // 34
  void (*trace_model)(const float *start, const float *end, int hull, edict_t *e,
                      TraceResult *tr);                                          // 35
  const char *(*trace_texture)(edict_t *e, const float *start, const float *end);  // 36
  pfnUnusedSlot unused_37;                                                       // 37
  void (*aim_vector)(edict_t *e, float speed, float *direction);                 // 38
  // Only queues the text, which needs its own newline or semicolon to end the command.
  // `server_execute` runs the queue at once when the effect is needed immediately.
  void (*server_command)(const char *command);                                   // 39
  void (*server_execute)();                                                      // 40
  // `format` follows printf rules. Pass text that is not a literal as an argument to "%s", because
  // a percent sign in it would otherwise be read as a conversion.
  void (*client_command)(edict_t *client, const char *format, ...);             // 41
  void (*particle_effect)(const float *origin, const float *direction, float colour, float count);  // 42
  void (*light_style)(int style, const char *pattern);                           // 43
  int (*decal_index)(const char *name);                                          // 44
  int (*point_contents)(const float *point);                                     // 45
  // Opens a message that stays open until `message_end`; messages cannot nest. `type` is a number
  // returned by `register_user_message` or a built-in one, and `client` matters for destinations
  // that address one player.
  void (*message_begin)(int destination, int type, const float *origin, edict_t *client);  // 46
  void (*message_end)();                                                         // 47
  // Keeps the low 8 bits, so 300 goes out as 44. The reader must consume the same kinds of value
  // in the same order, as nothing in the message describes its fields.
  void (*write_byte)(int value);                                                 // 48
  pfnUnusedSlot unused_49;                                                       // 49
  void (*write_short)(int value);                                                // 50
  void (*write_long)(int value);                                                 // 51
  // Packed into one byte, in steps of 360 / 256 degrees: 90 is sent as 64.
  void (*write_angle)(float value);                                              // 52
  // Sent as a 16-bit count of eighths of a unit, so 10.3 becomes 82 and arrives as 10.25.
  void (*write_coord)(float value);                                              // 53
  void (*write_string)(const char *text);                                        // 54
  pfnUnusedSlot unused_55;                                                       // 55
  // The engine keeps the record and links it through `next`, so it must live as long as the
  // library is loaded, never on the stack.
  void (*register_cvar)(cvar_t *cvar);                                           // 56
  float (*cvar_float)(const char *name);                                         // 57
  const char *(*cvar_string)(const char *name);                                  // 58
  void (*set_cvar_float)(const char *name, float value);                         // 59
  void (*set_cvar_string)(const char *name, const char *value);                  // 60
  void (*alert)(ALERT_TYPE level, const char *format, ...);                      // 61
  pfnUnusedSlot unused_62;                                                       // 62
  // The block becomes the entity's `private_data` and belongs to the engine. Game objects are
  // constructed inside it, so it must not be released with `delete` or `free`.
  void *(*alloc_private_data)(edict_t *e, int32_t size);                         // 63
  pfnUnusedSlot unused_64;                                                       // 64
  pfnUnusedSlot unused_65;                                                       // 65
  pfnUnusedSlot unused_66;                                                       // 66
  // Returns an offset from `string_base`, the form entity text fields hold. An offset of 40 means
  // the text starts at `string_base + 40`.
  string_t (*alloc_string)(const char *text);                                    // 67
  pfnUnusedSlot unused_68;                                                       // 68
  // Works in bytes from the first edict, not in slot numbers. On the 64-bit build an edict takes
  // 144 + 720 = 864 bytes, so slot 2 is offset 1728 here but index 2 for `edict_of_index`.
  edict_t *(*edict_of_offset)(int offset);                                       // 69
  int (*offset_of_edict)(const edict_t *e);                                      // 70
  int (*index_of_edict)(const edict_t *e);                                       // 71
  edict_t *(*edict_of_index)(int index);                                         // 72
  pfnUnusedSlot unused_73;                                                       // 73
  void *(*model_header)(edict_t *e);                                             // 74
  // `size` is the payload in bytes, or -1 for a variable length. A fixed size must match what the
  // writers put in.
  int (*register_user_message)(const char *name, int size);                      // 75
  pfnUnusedSlot unused_76;                                                       // 76
  void (*bone_position)(const edict_t *e, int bone, float *origin, float *angles);  // 77
  // With `name_of_function` this lets a save hold a function by name, since its address can differ
  // the next time the library is loaded.
  void *(*function_from_name)(const char *name);                                 // 78
  const char *(*name_of_function)(void *function);                               // 79
  void (*client_print)(edict_t *client, int level, const char *text);            // 80
  void (*server_print)(const char *text);                                        // 81
  // Leaves out the command word, while `command_argc` counts it: "say hi there" gives "hi there"
  // here, a count of 3, and "hi" for argument 1.
  const char *(*command_args)();                                                 // 82
  const char *(*command_argv)(int index);                                        // 83
  int (*command_argc)();                                                         // 84
  void (*attachment_position)(const edict_t *e, int attachment, float *origin, float *angles);  // 85
  // Start with this, feed the data in order, then pass the value to `crc32_final` and use what
  // that returns; the running value is not the finished checksum.
  void (*crc32_init)(uint32_t *crc);                                             // 86
  void (*crc32_process_buffer)(uint32_t *crc, const void *data, int length);     // 87
  pfnUnusedSlot unused_88;                                                       // 88
  uint32_t (*crc32_final)(uint32_t crc);                                         // 89
  // Both bounds are included, so (0, 3) can give four different values.
  int32_t (*random_long)(int32_t low, int32_t high);                             // 90
  float (*random_float)(float low, float high);                                  // 91
  void (*set_view)(const edict_t *client, const edict_t *view);                  // 92
  pfnUnusedSlot unused_93;                                                       // 93
  void (*crosshair_angle)(const edict_t *client, float pitch, float yaw);        // 94
  // A loaded buffer must go back through `free_file`, because the engine's allocator made it.
  // Check for null before using it.
  uint8_t *(*load_file)(const char *path, int *length);                          // 95
  void (*free_file)(void *buffer);                                               // 96
  void (*end_section)(const char *section);                                      // 97
  int (*compare_file_time)(const char *first, const char *second, int *comparison);  // 98
  void (*game_directory)(char *out);                                             // 99
  pfnUnusedSlot unused_100;                                                      // 100
  pfnUnusedSlot unused_101;                                                      // 101
  void (*set_client_max_speed)(const edict_t *e, float speed);                   // 102
  // A client slot for a player no network drives (the entity, or null when no
  // slot is free); the game connects and spawns it itself.
  edict_t *(*create_fake_client)(const char *name);                              // 103
  // One movement command of a fake client, run as a real client's would be.
  void (*run_player_move)(edict_t *fake_client, const float *view_angles, float forward_move,
                          float side_move, float up_move, unsigned short buttons,
                          unsigned char impulse, unsigned char msec);           // 104
  int (*entity_count)();                                                         // 105
  char *(*info_key_buffer)(edict_t *client);                                     // 106
  const char *(*info_key_value)(char *buffer, const char *key);                  // 107
  pfnUnusedSlot unused_108;                                                      // 108
  void (*set_client_key_value)(int client, char *buffer, const char *key, const char *value);  // 109
  int (*is_map_valid)(const char *map);                                          // 110
  void (*static_decal)(const float *position, int decal, int entity, int model);  // 111
  pfnUnusedSlot unused_112;                                                      // 112
  int (*player_user_id)(edict_t *client);                                        // 113
  pfnUnusedSlot unused_114;                                                      // 114
  int (*is_dedicated_server)();                                                  // 115
  cvar_t *(*cvar_pointer)(const char *name);                                     // 116
  pfnUnusedSlot unused_117;                                                      // 117
  void (*remove_info_key)(char *buffer, const char *key);                        // 118
  pfnUnusedSlot unused_119;                                                      // 119
  void (*set_physics_key_value)(const edict_t *client, const char *key, const char *value);  // 120
  const char *(*physics_info_string)(const edict_t *client);                     // 121
  // The returned index is what `playback_event` expects as `event`, so keep it from precaching
  // until the event is played.
  unsigned short (*precache_event)(int type, const char *path);                  // 122
  void (*playback_event)(int flags, const edict_t *invoker, unsigned short event, float delay,
                         const float *origin, const float *angles, float f1, float f2, int i1,
                         int i2, int b1, int b2);                                // 123
  // The returned set is engine memory. `SetupVisibility` hands it back to the engine, and it later
  // arrives as `set` in `AddToFullPack`, where `check_visibility` can test an entity against it.
  unsigned char *(*set_fat_pvs)(const float *origin);                            // 124
  unsigned char *(*set_fat_pas)(const float *origin);                            // 125
  int (*check_visibility)(const edict_t *e, unsigned char *set);                 // 126
  pfnUnusedSlot unused_127;                                                      // 127
  pfnUnusedSlot unused_128;                                                      // 128
  void (*delta_add_encoder)(const char *name, pfnDeltaEncoder encoder);          // 129
  int (*current_player)();                                                       // 130
  int (*can_skip_player)(const edict_t *client);                                 // 131
  // Gives the index that the next two slots take. An encoder can look it up once and reuse it,
  // avoiding a name search on later calls.
  int (*delta_find_field)(struct delta_s *delta, const char *field);             // 132
  void (*delta_set_field_by_index)(struct delta_s *delta, int field);            // 133
  void (*delta_unset_field_by_index)(struct delta_s *delta, int field);          // 134
  void (*set_group_mask)(int mask, int operation);                               // 135
  pfnUnusedSlot unused_136;                                                      // 136
  // Takes the record itself, so no name lookup is needed. Going through the engine keeps `string`
  // and `value` in step.
  void (*cvar_direct_set)(cvar_t *cvar, const char *value);                      // 137
  pfnUnusedSlot unused_138;                                                      // 138
  pfnUnusedSlot unused_139;                                                      // 139
  pfnUnusedSlot unused_140;                                                      // 140
  pfnUnusedSlot unused_141;                                                      // 141
  pfnUnusedSlot unused_142;                                                      // 142
  const char *(*player_auth_id)(edict_t *client);                                // 143
  // The first of these is slot 144 and the last 144 + 15 - 1 = 158. Giving one a real signature
  // means splitting the array without changing the total.
  pfnUnusedSlot unused_144[15];                                                  // 144..158
};
typedef struct enginefuncs_s enginefuncs_t;
