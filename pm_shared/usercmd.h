#pragma once
// One user command as the client builds it and the engine hands it to the
// movement code and to the server. The layout is the engine's: offsets are
// fixed, and bytes the movement code does not use are kept as reserved space
// so every named field stays in place.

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
  unsigned char reserved_32[20];
};
typedef struct usercmd_s usercmd_t;

// Only ints, floats and bytes: the same 52 bytes on every target.
static_assert(sizeof(usercmd_s) == 52, "usercmd_s is 52 bytes");
static_assert(offsetof(usercmd_s, msec) == 2, "usercmd_s.msec at 2");
static_assert(offsetof(usercmd_s, view_angles) == 4, "usercmd_s.view_angles at 4");
static_assert(offsetof(usercmd_s, forward_move) == 16, "usercmd_s.forward_move at 16");
static_assert(offsetof(usercmd_s, side_move) == 20, "usercmd_s.side_move at 20");
static_assert(offsetof(usercmd_s, up_move) == 24, "usercmd_s.up_move at 24");
static_assert(offsetof(usercmd_s, buttons) == 30, "usercmd_s.buttons at 30");
