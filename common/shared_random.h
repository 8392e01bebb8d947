#pragma once
// Random numbers that the server and the client's weapon prediction must draw
// identically: the same seed gives the same bits on every machine. Both sides
// include this header; nothing here may depend on either side's code.
//
// Header-only on purpose: the client library compiles exactly these lines, so
// the two can never drift apart through a forgotten copy.

#include <cstdint>
#include <cstring>

// Fixed at build time and shared verbatim with the client. Changing a single
// value breaks the client's prediction of every shot.
inline constexpr uint32_t seed_table[256] = {
    28985, 27138, 26457, 9451,  17764, 10909, 28790, 8716,  6361,  4853,  17798, 21977, 19643, 20662, 10834, 20103,
    27067, 28634, 18623, 25849, 8576,  26234, 23887, 18228, 32587, 4836,  3306,  1811,  3035,  24559, 18399, 315,
    26766, 907,   24102, 12370, 9674,  2972,  10472, 16492, 22683, 11529, 27968, 30406, 13213, 2319,  23620, 16823,
    10013, 23772, 21567, 1251,  19579, 20313, 18241, 30130, 8402,  20807, 27354, 7169,  21211, 17293, 5410,  19223,
    10255, 22480, 27388, 9946,  15628, 24389, 17308, 2370,  9530,  31683, 25927, 23567, 11694, 26397, 32602, 15031,
    18255, 17582, 1422,  28835, 23607, 12597, 20602, 10138, 5212,  1252,  10074, 23166, 19823, 31667, 5902,  24630,
    18948, 14330, 14950, 8939,  23540, 21311, 22428, 22391, 3583,  29004, 30498, 18714, 4278,  2437,  22430, 3439,
    28313, 23161, 25396, 13471, 19324, 15287, 2563,  18901, 13103, 16867, 9714,  14322, 15197, 26889, 19372, 26241,
    31925, 14640, 11497, 8941,  10056, 6451,  28656, 10737, 13874, 17356, 8281,  25937, 1661,  4850,  7448,  12744,
    21826, 5477,  10167, 16705, 26897, 8839,  30947, 27978, 27283, 24685, 32298, 3525,  12398, 28726, 9475,  10208,
    617,   13467, 22287, 2376,  6097,  26312, 2974,  9114,  21787, 28010, 4725,  15387, 3274,  10762, 31695, 17320,
    18324, 12441, 16801, 27376, 22464, 7500,  5666,  18144, 15314, 31914, 31627, 6495,  5226,  31203, 2331,  4668,
    12650, 18275, 351,   7268,  31319, 30119, 7600,  2905,  13826, 11343, 13053, 15583, 30055, 31093, 5067,  761,
    9685,  11070, 21369, 27155, 3663,  26542, 20169, 12161, 15411, 30401, 7580,  31784, 8985,  29367, 20989, 14203,
    29694, 21167, 10337, 1706,  28578, 887,   3373,  19477, 14382, 675,   7033,  15111, 26138, 12252, 30996, 21409,
    25678, 18555, 13256, 23316, 22407, 16727, 991,   9236,  5373,  29402, 6117,  15241, 27715, 19291, 19888, 19847,
};

namespace vt_shared_random {
// The generator's one state word; only the functions below touch it.
inline uint32_t glSeed = 0;

inline uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}
}  // namespace vt_shared_random

inline void U_Srand(uint32_t seed) { vt_shared_random::glSeed = seed_table[seed & 0xff]; }

// Multiply-add with a table value picked by the low byte of the product;
// every step wraps modulo 2^32.
inline uint32_t U_Random() {
  uint32_t &state = vt_shared_random::glSeed;
  const uint32_t product = state * 69069u;
  state = product + seed_table[product & 0xff] + 1u;
  return state & 0xfffffff;
}

// A whole number in [low, high]. Bounds given the wrong way round answer low
// (the wrapped range would otherwise be meaningless or zero).
inline int UTIL_SharedRandomLong(uint32_t seed, int low, int high) {
  U_Srand(seed + static_cast<uint32_t>(low) + static_cast<uint32_t>(high));
  if (high <= low) return low;
  const uint32_t range = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
  const uint32_t draw = U_Random();
  // The full 32-bit span wraps the range to 0: every draw already fits.
  const uint32_t offset = range == 0 ? draw : draw % range;
  return static_cast<int>(static_cast<uint32_t>(low) + offset);
}

// A number in [low, high) in steps of (high - low) / 65536, where the span is
// first cut to a whole number: spans below 1 always answer low.
inline float UTIL_SharedRandomFloat(uint32_t seed, float low, float high) {
  using vt_shared_random::FloatBits;
  U_Srand(seed + FloatBits(low) + FloatBits(high));
  U_Random();
  U_Random();
  const float span = high - low;
  // Reversed, empty or not-a-number spans have no whole part to scale by.
  if (!(span >= 1.0f)) return low;
  const uint32_t range = span < 4294967296.0f ? static_cast<uint32_t>(span) : 0xffffffffu;
  const uint32_t r = U_Random() & 0xffff;
  const float offset = static_cast<float>(r) * (1.0f / 65536.0f);
  return low + offset * static_cast<float>(range);
}
