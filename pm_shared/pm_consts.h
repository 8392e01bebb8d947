#pragma once
// Numbers the engine fixes for the movement code: movement types, contents
// codes, flag and button bits, hulls and sound channels. Included only by the
// movement code and the layers that replace parts of it; the server's entity
// code keeps its own names for the same values.

// Movement types (playermove_s::movetype).
constexpr int MOVETYPE_NONE = 0;
constexpr int MOVETYPE_WALK = 3;
constexpr int MOVETYPE_FLY = 5;  // also used while on a ladder
constexpr int MOVETYPE_TOSS = 6;
constexpr int MOVETYPE_NOCLIP = 8;
constexpr int MOVETYPE_FLYMISSILE = 9;
constexpr int MOVETYPE_BOUNCE = 10;
constexpr int MOVETYPE_BOUNCEMISSILE = 11;

// Contents codes of a point.
constexpr int CONTENTS_EMPTY = -1;
constexpr int CONTENTS_SOLID = -2;
constexpr int CONTENTS_WATER = -3;
constexpr int CONTENTS_SLIME = -4;
constexpr int CONTENTS_LAVA = -5;
constexpr int CONTENTS_CURRENT_0 = -9;  // flowing toward +x
constexpr int CONTENTS_CURRENT_90 = -10;  // +y
constexpr int CONTENTS_CURRENT_180 = -11;  // -x
constexpr int CONTENTS_CURRENT_270 = -12;  // -y
constexpr int CONTENTS_CURRENT_UP = -13;
constexpr int CONTENTS_CURRENT_DOWN = -14;
constexpr int CONTENTS_LADDER = -16;
// Deep volumes that hold no water, counted in the water level only by the
// derived movement (PM_DerivedMovement): floated in, swum in, walked in.
constexpr int CONTENTS_FLOAT = -17;
constexpr int CONTENTS_SWIM = -18;
constexpr int CONTENTS_WALK = -19;

// Entity flag bits (playermove_s::flags).
constexpr int FL_ONGROUND = 512;
constexpr int FL_WATERJUMP = 2048;
constexpr int FL_FROZEN = 4096;
constexpr int FL_DUCKING = 16384;
constexpr int FL_ONTRAIN = 16777216;

// Button bits (usercmd_s::buttons, playermove_s::old_buttons).
constexpr int IN_ATTACK = 1;
constexpr int IN_JUMP = 2;
constexpr int IN_DUCK = 4;
constexpr int IN_FORWARD = 8;
constexpr int IN_BACK = 16;
constexpr int IN_USE = 32;
constexpr int IN_MOVELEFT = 512;
constexpr int IN_MOVERIGHT = 1024;

// Hulls (playermove_s::hull).
constexpr int PM_HULL_STANDING = 0;
constexpr int PM_HULL_DUCKED = 1;
constexpr int PM_HULL_POINT = 2;

// Sounds made by the movement code.
constexpr int CHAN_VOICE = 2;
constexpr int CHAN_BODY = 4;
constexpr float ATTN_PLAYER_STEP = 0.8f;
constexpr int PITCH_NORM = 100;

// Trace modes of player_trace.
constexpr int PM_TRACE_NORMAL = 0;
constexpr int PM_TRACE_STUDIO_BOX = 2;

// Death state in which the "bst" variant forbids jumping.
constexpr int DEAD_STATE_NO_JUMP = 5;

// The material letter of a texture that the table does not know.
constexpr char CHAR_TEX_CONCRETE = 'C';
