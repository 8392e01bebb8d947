#pragma once
// One user command as the client builds it and the engine hands it to the
// movement code and to the server. The layout is the engine's: offsets are
// fixed, and bytes nothing in the game code uses are kept as reserved space
// so every named field stays in place.
//
// Only bytes, 16-bit words and floats, all at their natural alignment: the
// same 52 bytes on every target, so one set of checks holds for both.
//
// Layout choices where the engine leaves a field's place open:
// - `impulse` is the byte at 32, just before `weapon_select` at 33. The
//   client writes both (the low byte of its pending impulse and of its weapon
//   choice) and its weapon prediction reads the choice back at 33; the
//   impulse takes the free byte that pairs with it right after `buttons`.

#include <cstddef>

struct usercmd_s {
  unsigned char reserved_0[2];
  unsigned char msec;            // length of the command in milliseconds
  unsigned char reserved_3;
  float view_angles[3];          // pitch, yaw, roll in degrees
  float forward_move;            // rescaled in place by the movement code
  float side_move;
  float up_move;
  unsigned char reserved_28[2];
  unsigned short buttons;        // button bits (jump 2, duck 4, ...)
  unsigned char impulse;         // impulse number, 0 for none
  unsigned char weapon_select;   // weapon identifier to switch to, 0 for none
  unsigned char reserved_34[18];
};
typedef struct usercmd_s usercmd_t;

static_assert(sizeof(usercmd_s) == 52, "usercmd_s is 52 bytes");
static_assert(offsetof(usercmd_s, msec) == 2, "usercmd_s.msec at 2");
static_assert(offsetof(usercmd_s, view_angles) == 4, "usercmd_s.view_angles at 4");
static_assert(offsetof(usercmd_s, forward_move) == 16, "usercmd_s.forward_move at 16");
static_assert(offsetof(usercmd_s, side_move) == 20, "usercmd_s.side_move at 20");
static_assert(offsetof(usercmd_s, up_move) == 24, "usercmd_s.up_move at 24");
static_assert(offsetof(usercmd_s, buttons) == 30, "usercmd_s.buttons at 30");
static_assert(offsetof(usercmd_s, impulse) == 32, "usercmd_s.impulse at 32");
static_assert(offsetof(usercmd_s, weapon_select) == 33, "usercmd_s.weapon_select at 33");
