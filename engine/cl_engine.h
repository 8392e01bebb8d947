/*
 * The code fixes a binary contract made of plain structs of function pointers, in which a member's
 * position, not its name, decides which engine function a call reaches. The main table,
 * cl_enginefuncs_s, is the root: its slots 82 to 85 point at the triangle, effects, event and demo
 * tables. Callbacks go the other way, as the client registers message, event and command handlers
 * through the main table and the engine calls them later. Small records carry screen, sprite, text
 * and player data across. The mobility table stands apart and is read by byte offset. Compile-time
 * checks pin total sizes and selected slots.
 */
#pragma once
// The client library's side of the engine: the 135-slot function table the
// engine hands to Initialize (interface version 7) with its four sub-tables,
// the optional mobility table, and the records they pass. Slots the client
// code never calls keep their places as `unused_N`.

#include <cstddef>
#include <cstdint>

#include "records.h"

// The count is in pointer-sized slots and is compared with the size of cl_enginefunc_t at the end,
// so a slot added or dropped by mistake stops the build.
enum { CLDLL_INTERFACE_VERSION = 7, CLIENT_ENGINE_FUNCTION_COUNT = 135 };
// Sub-table sizes of this interface; only the slots named below are called.
enum {
  // These also count slots, not bytes: 20 slots take 160 bytes with 8-byte pointers and 80 with
  // 4-byte ones. A leading version number counts as one slot.
  TRIANGLE_API_COUNT = 20,
  EFFECTS_API_COUNT = 65,
  EVENT_API_COUNT = 22,
  DEMO_API_COUNT = 4,
};

// This type only reserves the width of a pointer and says nothing of the real signature, so a slot
// must not be called through it. To start using one, give that slot its proper type and split any
// array around it so that the neighbours keep their numbers.
typedef void (*pfnClientUnusedSlot)();
typedef int HSPRITE;  // sprite handle, 0 for none

// Engine-owned objects the client only passes back.
struct model_s;
// Forward declarations are enough here because the tables pass these objects by pointer. Code that
// reads their fields also needs cl_entity.h, which defines this one, model_s, event_args_s,
// dlight_s, TEMPENTITY and BEAM.
struct cl_entity_s;
struct client_textmessage_s;
struct event_args_s;
struct pmtrace_s;
struct dlight_s;
struct TEMPENTITY;
struct BEAM;

// A sprite rectangle in pixels.
struct wrect_t {
  // The order is left, right, top, bottom, which matters in brace initialisers: {10, 34, 0, 16}
  // spans x from 10 to 34 and y from 0 to 16.
  int left, right, top, bottom;
};

// One record of a sprite list file ("sprites/hud.txt").
struct client_sprite_t {
  // The name arrays have a fixed size because the engine returns these records as a list: each
  // step must be 64 + 64 + 4 + 4 + 16 = 152 bytes, or the second record is read from the wrong
  // place.
  char name[64];
  char sprite[64];   // sprite file name without folder and extension
  // It must stay although nothing reads it, as it holds resolution at byte 132 and rect at 136.
  int handle;        // unused by the client
  int resolution;    // 320, 640, 1280 or 2560
  wrect_t rect;
};

// One titles message as the engine keeps it (its titles file is the engine's;
// the client also fills records of its own for ad-hoc texts).
struct client_textmessage_s {
  int effect;  // 0 fade in and out, 1 flicker, 2 scan-out; negative: a text destination
  // Two colours of four single bytes each follow the 4-byte effect, which puts the second colour
  // at 8 and x at 12.
  uint8_t r1, g1, b1, a1;
  uint8_t r2, g2, b2, a2;
  float x, y;  // -1 centres; 0..1 a fraction of the screen; other negatives from the far side
  float fadein, fadeout, holdtime, fxtime;
  // The record points at its text and does not hold it. When the client fills a record of its own,
  // both strings must stay alive for as long as the record is used.
  const char *pName;
  const char *pMessage;
};
typedef struct client_textmessage_s client_textmessage_t;
// The checks stop at fxtime because the two pointers after it depend on the build: pName falls at
// 36 with 4-byte pointers and at 40 with 8-byte ones.
static_assert(offsetof(client_textmessage_t, r2) == 8 && offsetof(client_textmessage_t, x) == 12 &&
                  offsetof(client_textmessage_t, fxtime) == 32,
              "titles record layout");

// The screen as the engine reports it; the caller presets `size`.
struct SCREENINFO {
  // Set this to sizeof(SCREENINFO) before every call of get_screen_info on a fresh record.
  int size;
  int width;
  int height;
  int flags;
  int char_height;
  // Index with an unsigned byte. Where plain char is signed, a character above 127 becomes
  // negative and would read in front of the array.
  int16_t char_widths[256];  // by byte value
};
// Five 4-byte numbers give 20 bytes and 256 two-byte widths give 512, 532 in all without padding.
static_assert(sizeof(SCREENINFO) == 532, "the engine checks the size field against 532");

// One player's information (player indexes 1 to 63).
struct hud_player_info_t {
  // Test this for null before using the rest of the record, since an empty slot has no player
  // behind the other values.
  const char *name;          // null for an empty slot
  int16_t ping;
  uint8_t thisplayer;        // 1 for the local player
  uint8_t spectator;
  uint8_t packetloss;
  // With 8-byte pointers, padding puts this at byte 16 and steam_id at 32. Changing the width of a
  // small field above can therefore move both.
  const char *model;
  int16_t topcolor;
  int16_t bottomcolor;
  uint64_t steam_id;
};

// The networked values the engine hands to HUD_UpdateClientData.
struct client_data_t {
  // Do not mix this up with clientdata_s of delta_records.h: both begin with an origin, but view
  // angles follow here and a velocity there, so a cast between them misreads everything after the
  // first vector.
  Vector origin;
  Vector view_angles;
  int weapon_bits;
  float fov;
};

// The buffer is raw message data of `size` bytes, and a hook must not read past that. Hooks of
// this type are registered with hook_user_msg, slot 18.
typedef int (*pfnUserMsgHook)(const char *name, int size, void *buffer);
typedef void (*pfnEventHook)(struct event_args_s *args);
// A handler gets no parameters; it fetches the words of the command through cmd_argc and cmd_argv,
// slots 38 and 39.
typedef void (*pfnCommandHandler)();

// Drawing is in the immediate style of OpenGL: texture and render mode are chosen first, then
// vertices are sent between begin and end. A colour or texture coordinate applies to the vertices
// sent after it, so it must come before them.
struct triangleapi_s {
  // An int is narrower than a pointer on 64-bit builds, but alignment pads it to a full slot, so
  // the function after it is still number 1.
  int version;                                                        // 0
  void (*render_mode)(int mode);                                      // 1
  void (*begin)(int primitive);                                       // 2
  void (*end)();                                                      // 3
  void (*color4f)(float r, float g, float b, float a);                // 4
  pfnClientUnusedSlot unused_5;                                       // 5
  void (*tex_coord2f)(float u, float v);                              // 6
  void (*vertex3fv)(const float *v);                                  // 7
  void (*vertex3f)(float x, float y, float z);                        // 8
  pfnClientUnusedSlot unused_9;                                       // 9
  void (*cull_face)(int style);                                       // 10
  int (*sprite_texture)(struct model_s *sprite, int frame);           // 11
  int (*world_to_screen)(const float *world, float *screen);          // 12
  void (*fog)(const float *colour, int on, float start, float end);   // 13
  // Five places from 14 on put the next member at 14 + 5 = 19. The array lengths in all the tables
  // follow this sum.
  pfnClientUnusedSlot unused_14[5];                                   // 14..18
  void (*fog_params)(float density, int sky_box);                     // 19
};

// Effects: the slots the client calls are typed; the others keep their places.
struct efx_api_s {
  // This table has no version member, so its numbering starts directly with function slots.
  pfnClientUnusedSlot unused_0[8];                                                // 0..7
  void (*bullet_impact_particles)(const float *position);                         // 8
  pfnClientUnusedSlot unused_9[10];                                               // 9..18
  void (*muzzle_flash)(const float *position, int kind);                          // 19
  pfnClientUnusedSlot unused_20[10];                                              // 20..29
  void (*rocket_trail)(const float *start, const float *end, int kind);           // 30
  pfnClientUnusedSlot unused_31[2];                                               // 31, 32
  void (*spark_effect)(const float *position, int count, int low, int high);      // 33
  void (*spark_shower)(const float *position);                                    // 34
  pfnClientUnusedSlot unused_35[5];                                               // 35..39
  void (*sprite_trail)(int type, const float *start, const float *end, int model, int count, float life,
                       float size, float amplitude, int brightness, float speed);  // 40
  pfnClientUnusedSlot unused_41[2];                                               // 41, 42
  // The returned entity remains in the engine's lists. The client may adjust its fields but must
  // not free it.
  struct TEMPENTITY *(*tracer)(const float *start, const float *end);             // 43
  pfnClientUnusedSlot unused_44[4];                                               // 44..47
  struct TEMPENTITY *(*temp_model)(const float *origin, const float *velocity, const float *angles, float life,
                                   int model, int sound_kind);                    // 48
  pfnClientUnusedSlot unused_49;                                                  // 49
  struct TEMPENTITY *(*temp_sprite)(const float *origin, const float *direction, float scale, int model,
                                    int render_mode, int render_fx, float alpha, float life,
                                    int flags);                                   // 50
  // Decals take a chain of three calls: decal_index_from_name turns a name into an id, this turns
  // the id into a texture, and decal_shoot takes that texture.
  int (*decal_index)(int id);                                                     // 51
  int (*decal_index_from_name)(const char *name);                                 // 52
  void (*decal_shoot)(int texture, int entity, int model, const float *position, int flags);  // 53
  pfnClientUnusedSlot unused_54[3];                                               // 54..56
  // Beams: life and amplitude in seconds and units, width and speed as the
  // engine draws them, brightness and colour 0 to 1; an entity number may
  // carry an attachment times 0x1000.
  struct BEAM *(*beam_ent_point)(int start_entity, const float *end, int model, float life, float width,
                                 float amplitude, float brightness, float speed, int start_frame,
                                 float frame_rate, float r, float g, float b);  // 57
  // As an example of the packed entity number, entity 3 at its attachment 2 is passed as 3 + 2 *
  // 0x1000 = 8195.
  struct BEAM *(*beam_ents)(int start_entity, int end_entity, int model, float life, float width,
                            float amplitude, float brightness, float speed, int start_frame, float frame_rate,
                            float r, float g, float b);  // 58
  pfnClientUnusedSlot unused_59[3];                                               // 59..61
  // Both ends are fixed points here, while the arguments from model onwards keep the order of the
  // two entity forms. Ints and floats convert silently into each other, so swapped arguments would
  // still compile.
  struct BEAM *(*beam_points)(const float *start, const float *end, int model, float life, float width,
                              float amplitude, float brightness, float speed, int start_frame, float frame_rate,
                              float r, float g, float b);  // 62
  pfnClientUnusedSlot unused_63;                                                  // 63
  // The die field of the returned light is a point in client time, not a duration. A light that
  // should last half a second from time 12.0 needs 12.5, worked out from get_client_time.
  struct dlight_s *(*alloc_dlight)(int key);                                      // 64
};
// The total catches a missing or extra slot but not two that changed places, which is why single
// slots are checked as well.
static_assert(sizeof(efx_api_s) == EFFECTS_API_COUNT * sizeof(void *), "65 effects slots");
static_assert(offsetof(efx_api_s, temp_model) == 48 * sizeof(void *));
static_assert(offsetof(efx_api_s, alloc_dlight) == 64 * sizeof(void *));
static_assert(offsetof(efx_api_s, sprite_trail) == 40 * sizeof(void *));
static_assert(offsetof(efx_api_s, beam_ent_point) == 57 * sizeof(void *) &&
              offsetof(efx_api_s, beam_ents) == 58 * sizeof(void *) &&
              offsetof(efx_api_s, beam_points) == 62 * sizeof(void *));

struct event_api_s {
  int version;                                                        // 0
  void (*play_sound)(int entity, const float *origin, int channel, const char *sample, float volume,
                     float attenuation, int flags, int pitch);        // 1
  // Entity, channel and sample identify the sound to stop, so pass the same three that were given
  // to play_sound.
  void (*stop_sound)(int entity, int channel, const char *sample);    // 2
  int (*find_model_index)(const char *model);                         // 3
  int (*is_local)(int player);                                        // 4
  pfnClientUnusedSlot unused_5;                                       // 5
  void (*local_player_view_height)(float *out);                       // 6
  pfnClientUnusedSlot unused_7;                                       // 7
  int (*index_from_trace)(struct pmtrace_s *trace);                   // 8
  struct physent_s *(*get_phys_ent)(int index);                       // 9
  void (*setup_player_prediction)(int do_prediction, int include_local);  // 10
  // Push and pop belong in pairs. Push saves the player movement state before set_solid_players
  // changes what traces can hit, and pop restores it; leaving early without the pop would leave
  // the changed state behind.
  void (*push_pm_states)();                                           // 11
  void (*pop_pm_states)();                                            // 12
  void (*set_solid_players)(int skip);                                // 13
  // The hull stays selected for the player_trace calls that follow, so choose it before tracing.
  void (*set_trace_hull)(int hull);                                   // 14
  // The result goes into a pmtrace_s that the caller supplies, whereas trace_line in the main
  // table returns a pointer.
  void (*player_trace)(const float *start, const float *end, int flags, int ignore,
                       struct pmtrace_s *trace);                      // 15
  void (*weapon_animation)(int sequence, int body);                   // 16
  pfnClientUnusedSlot unused_17[2];                                   // 17, 18
  const char *(*trace_texture)(int entity, const float *start, const float *end);  // 19
  pfnClientUnusedSlot unused_20;                                      // 20
  void (*kill_events)(int entity, const char *script);                // 21
};

// There is no version number here either: all four slots are pointers, 32 bytes in a 64-bit build.
struct demo_api_s {
  int (*is_recording)();                                              // 0
  int (*is_playing_back)();                                           // 1
  pfnClientUnusedSlot unused_2;                                       // 2
  void (*write_buffer)(int size, const unsigned char *buffer);        // 3
};

// Members may be renamed freely, but moving one redirects its calls to another engine function,
// usually with different arguments.
struct cl_enginefuncs_s {
  HSPRITE (*spr_load)(const char *path);                                          // 0
  pfnClientUnusedSlot unused_1;                                                   // 1
  int (*spr_height)(HSPRITE sprite, int frame);                                   // 2
  int (*spr_width)(HSPRITE sprite, int frame);                                    // 3
  // This selects the sprite and colour for the drawing that follows. spr_draw_additive has no
  // sprite parameter, so it must be preceded by this call.
  void (*spr_set)(HSPRITE sprite, int r, int g, int b);                           // 4
  pfnClientUnusedSlot unused_5[2];                                                // 5, 6
  void (*spr_draw_additive)(int frame, int x, int y, const wrect_t *rect);        // 7
  pfnClientUnusedSlot unused_8[2];                                                // 8, 9
  client_sprite_t *(*spr_get_list)(const char *path, int *count);                 // 10
  void (*fill_rgba)(int x, int y, int width, int height, int r, int g, int b, int a);  // 11
  int (*get_screen_info)(SCREENINFO *info);                                       // 12
  // The rectangle is passed by value here but by pointer in slot 7. Changing either form would
  // break the call, since the engine expects the arguments exactly this way.
  void (*set_crosshair)(HSPRITE sprite, wrect_t rect, int r, int g, int b);       // 13
  // Keep the returned pointer to read the variable directly; get_cvar_float has to look it up by
  // name on each call.
  cvar_t *(*register_variable)(const char *name, const char *value, int flags);   // 14
  float (*get_cvar_float)(const char *name);                                      // 15
  pfnClientUnusedSlot unused_16;                                                  // 16
  int (*add_command)(const char *name, pfnCommandHandler handler);                // 17
  int (*hook_user_msg)(const char *name, pfnUserMsgHook hook);                    // 18
  int (*server_cmd)(const char *text);                                            // 19
  int (*client_cmd)(const char *text);                                            // 20
  void (*get_player_info)(int player, hud_player_info_t *info);                   // 21
  void (*play_sound_by_name)(const char *sample, float volume);                   // 22
  pfnClientUnusedSlot unused_23;                                                  // 23
  void (*angle_vectors)(const float *angles, float *forward, float *right, float *up);  // 24
  struct client_textmessage_s *(*text_message_get)(const char *name);             // 25
  int (*draw_character)(int x, int y, int character, int r, int g, int b);        // 26
  int (*draw_console_string)(int x, int y, const char *text);                     // 27
  // Colours are floats here but ints in spr_set and the fill and character functions, so values
  // cannot be handed from one to the other without scaling.
  void (*draw_set_text_color)(float r, float g, float b);                         // 28
  // It only measures, writing the size through the two pointers, so text can be placed before
  // draw_console_string draws it.
  void (*draw_console_string_len)(const char *text, int *width, int *height);     // 29
  void (*console_print)(const char *text);                                        // 30
  void (*center_print)(const char *text);                                         // 31
  int (*get_window_center_x)();                                                   // 32
  int (*get_window_center_y)();                                                   // 33
  void (*get_view_angles)(float *angles);                                         // 34
  void (*set_view_angles)(const float *angles);                                   // 35
  int (*get_max_clients)();                                                       // 36
  void (*cvar_set_value)(const char *name, float value);                          // 37
  int (*cmd_argc)();                                                              // 38
  // Index 0 is the command itself, so its arguments run from 1 to cmd_argc() - 1.
  const char *(*cmd_argv)(int index);                                             // 39
  // The first argument is a printf format. Text that may contain a percent sign goes in as an
  // argument of "%s", or through console_print, which takes no format.
  void (*con_printf)(const char *format, ...);                                    // 40
  void (*con_dprintf)(const char *format, ...);                                   // 41
  pfnClientUnusedSlot unused_42[4];                                               // 42..45
  float (*get_client_max_speed)();                                                // 46
  pfnClientUnusedSlot unused_47;                                                  // 47
  void (*key_event)(int key, int down);                                           // 48
  pfnClientUnusedSlot unused_49[2];                                               // 49, 50
  struct cl_entity_s *(*get_local_player)();                                      // 51
  struct cl_entity_s *(*get_view_model)();                                        // 52
  struct cl_entity_s *(*get_entity_by_index)(int index);                          // 53
  float (*get_client_time)();                                                     // 54
  // This works out the current shake and apply_shake then adds it, scaled by factor, to an origin
  // and angles. Call it first in the frame, or the old shake is applied.
  void (*calc_shake)();                                                           // 55
  void (*apply_shake)(float *origin, float *angles, float factor);                // 56
  int (*point_contents)(const float *point, int *true_contents);                  // 57
  int (*water_entity)(const float *point);                                        // 58
  struct pmtrace_s *(*trace_line)(const float *start, const float *end, int flags, int hull,
                                  int ignore);                                    // 59
  // One call gives two handles: the pointer for code that needs the model itself, and through
  // `index` the number that the effects and beam functions take.
  struct model_s *(*load_model)(const char *name, int *index);                    // 60
  pfnClientUnusedSlot unused_61;                                                  // 61
  // This links the two ways of drawing a sprite: the handle from spr_load becomes the model
  // pointer that sprite_texture of the triangle table needs.
  struct model_s *(*get_sprite_model)(HSPRITE sprite);                            // 62
  void (*play_sound_at)(const char *sample, const float *origin, float volume);   // 63
  // The returned number is what playback_event takes as its index, so precache an event before
  // playing it.
  unsigned short (*precache_event)(int type, const char *name);                   // 64
  void (*playback_event)(int flags, const struct edict_s *invoker, unsigned short index, float delay,
                         const float *origin, const float *angles, float f1, float f2, int i1, int i2,
                         int b1, int b2);                                         // 65
  void (*weapon_anim)(int sequence, int body);                                    // 66
  float (*random_float)(float low, float high);                                   // 67
  int32_t (*random_long)(int32_t low, int32_t high);                              // 68
  void (*hook_event)(const char *name, pfnEventHook hook);                        // 69
  pfnClientUnusedSlot unused_70;                                                  // 70
  const char *(*get_game_directory)();                                            // 71
  cvar_t *(*get_cvar_pointer)(const char *name);                                  // 72
  const char *(*key_lookup_binding)(const char *command);                         // 73
  const char *(*get_level_name)();                                                // 74
  pfnClientUnusedSlot unused_75[3];                                               // 75..77
  void (*paint_viewport_background)(int *extents);                                // 78
  // The buffer belongs to the engine's allocator and must go back through free_file, not free or
  // delete. Its length comes back through the last parameter.
  uint8_t *(*load_file)(const char *path, int use, int *length);                  // 79
  // Each call copies one token and returns the place to continue from, until it returns null. No
  // size is passed for `token`, so the caller's buffer must be large enough for the longest token
  // expected.
  char *(*parse_file)(char *data, char *token);                                   // 80
  void (*free_file)(void *buffer);                                                // 81
  // This and the next three members are pointers to separate tables. Copying the main table copies
  // only the pointers, so the sub-tables remain shared with the engine.
  triangleapi_s *triangle;                                                        // 82
  efx_api_s *effects;                                                             // 83
  event_api_s *events;                                                            // 84
  demo_api_s *demo;                                                               // 85
  pfnClientUnusedSlot unused_86[2];                                               // 86, 87
  int (*is_spectate_only)();                                                      // 88
  struct model_s *(*load_map_sprite)(const char *name);                           // 89
  pfnClientUnusedSlot unused_90[28];                                              // 90..117
  int (*draw_text_char)(int x, int y, int character, int r, int g, int b, int flags);  // 118
  pfnClientUnusedSlot unused_119[5];                                              // 119..123
  void (*play_music)(const char *track, int loop);                                // 124
  pfnClientUnusedSlot unused_125[5];                                              // 125..129
  void (*fill_rgba_blend)(int x, int y, int width, int height, int r, int g, int b, int a);  // 130
  pfnClientUnusedSlot unused_131[3];                                              // 131..133
  // As the last slot, its number is one less than the count of 135.
  int (*filtered_client_cmd)(const char *text);                                   // 134
};
typedef struct cl_enginefuncs_s cl_enginefunc_t;

// The optional table some engines hand over through HUD_MobilityInterface.
// Only its version and three operations are used, found at fixed byte offsets
// whatever the pointer width.
struct mobile_engfuncs_s {
  // Only the start of the table is declared, so sizeof gives 4 bytes, not the real extent. Keep
  // the engine's pointer and never copy the table by value.
  int version;
};
typedef struct mobile_engfuncs_s mobile_engfuncs_t;
enum {
  // These are byte offsets, not slot numbers. With 8-byte pointers, 8, 40 and 80 are the pointer
  // places 1, 5 and 10, counting the padded version as place 0.
  MOBILITY_DAMAGE_FEEDBACK_OFFSET = 8,       // (float amount, int kind)
  MOBILITY_FLASHLIGHT_INDICATOR_OFFSET = 40, // (const char *name, int on)
  MOBILITY_MESSAGE_BOX_OFFSET = 80,          // (const char *text)
};
// The operation stored `offset` bytes into the table.
template <typename Fn>
inline Fn MobilityOperation(const mobile_engfuncs_t *table, size_t offset) {
  // Fn appears only as the return type, so callers must name it, using the signature noted beside
  // the offset. The table pointer must not be null, and an entry of zero bytes comes back as a
  // null function pointer on the usual platforms.
  Fn fn;
  // The cast to a byte pointer comes before the addition: adding 40 to the table pointer itself
  // would move 40 * 4 = 160 bytes. Copying the bytes avoids reading the entry through a struct
  // that does not declare it.
  __builtin_memcpy(&fn, reinterpret_cast<const unsigned char *>(table) + offset, sizeof(fn));
  return fn;
}
// This numbering is separate from CLDLL_INTERFACE_VERSION and concerns only the mobility table.
enum { MOBILITY_API_VERSION = 2 };

// The total is 1080 bytes with 8-byte pointers and 540 with 4-byte ones.
static_assert(sizeof(cl_enginefunc_t) == CLIENT_ENGINE_FUNCTION_COUNT * sizeof(void *), "135 client engine slots");
// The single checks from here on also help to find a slip: if this one holds and the one for slot
// 118 fails, look at the members between them.
static_assert(offsetof(cl_enginefunc_t, triangle) == 82 * sizeof(void *));
static_assert(offsetof(cl_enginefunc_t, is_spectate_only) == 88 * sizeof(void *));
static_assert(offsetof(cl_enginefunc_t, draw_text_char) == 118 * sizeof(void *));
static_assert(offsetof(cl_enginefunc_t, play_music) == 124 * sizeof(void *));
static_assert(offsetof(cl_enginefunc_t, fill_rgba_blend) == 130 * sizeof(void *));
static_assert(offsetof(cl_enginefunc_t, filtered_client_cmd) == 134 * sizeof(void *));
// Slot 19 comes out right only because the leading int is padded to a whole pointer, so this
// covers the version member too.
static_assert(offsetof(triangleapi_s, fog_params) == 19 * sizeof(void *));
static_assert(sizeof(triangleapi_s) == TRIANGLE_API_COUNT * sizeof(void *));
static_assert(offsetof(event_api_s, kill_events) == 21 * sizeof(void *));
static_assert(sizeof(event_api_s) == EVENT_API_COUNT * sizeof(void *));
static_assert(sizeof(demo_api_s) == DEMO_API_COUNT * sizeof(void *));
