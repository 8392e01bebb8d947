#pragma once
// The engines' random numbers: values a test queued come first, then a
// seeded xorshift64* generator, small and the same on every machine.

#include <cstdint>
#include <deque>

namespace vt::host {

inline int32_t NextRandomLong(uint64_t &state, std::deque<int32_t> &scripted, int32_t low, int32_t high) {
  if (!scripted.empty()) {
    const int32_t v = scripted.front();
    scripted.pop_front();
    return v;
  }
  if (high <= low) return low;
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  const uint64_t r = state * 0x2545F4914F6CDD1Dull;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
  return static_cast<int32_t>(low + static_cast<int64_t>(r % span));
}

inline float NextRandomFloat(uint64_t &state, std::deque<int32_t> &scripted_longs, std::deque<float> &scripted,
                             float low, float high) {
  if (!scripted.empty()) {
    const float v = scripted.front();
    scripted.pop_front();
    return v;
  }
  const float unit = static_cast<float>(NextRandomLong(state, scripted_longs, 0, 0xFFFFFF)) /
                     static_cast<float>(0x1000000);
  return low + (high - low) * unit;
}

}  // namespace vt::host
