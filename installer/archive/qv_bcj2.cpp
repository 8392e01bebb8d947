// BCJ2 keeps x86 CALL (E8) and JUMP (E9, 0F 8x) targets apart from the code:
// converted targets are stored as absolute big-endian addresses in two streams
// of their own, and a range-coded bit per branch opcode says whether it was
// converted. Decoding turns each absolute target back into a relative one.
#include <cstdint>
#include <cstring>

#include "qv_7z_db.h"

namespace {

constexpr int kProbabilityBits = 11;
constexpr uint32_t kProbabilityOne = 1u << kProbabilityBits;
constexpr int kAdaptShift = 5;
constexpr uint32_t kRangeTop = 1u << 24;

// The binary range decoder of the selector stream.
class QVBcj2Selector {
 public:
  QVBcj2Selector(const uint8_t *data, size_t size) : m_p(data), m_end(data + size) {}

  bool start() {
    for (int i = 0; i < 5; ++i)
      if (!shiftIn()) return false;
    return true;
  }

  bool bit(uint16_t *probability, bool *value) {
    const uint32_t bound = (m_range >> kProbabilityBits) * *probability;
    if (m_code < bound) {
      m_range = bound;
      *probability = static_cast<uint16_t>(*probability + ((kProbabilityOne - *probability) >> kAdaptShift));
      *value = false;
    } else {
      m_range -= bound;
      m_code -= bound;
      *probability = static_cast<uint16_t>(*probability - (*probability >> kAdaptShift));
      *value = true;
    }
    if (m_range >= kRangeTop) return true;
    m_range <<= 8;
    return shiftIn();
  }

 private:
  bool shiftIn() {
    if (m_p == m_end) return false;
    m_code = (m_code << 8) | *m_p++;
    return true;
  }

  const uint8_t *m_p;
  const uint8_t *m_end;
  uint32_t m_range = 0xFFFFFFFFu;
  uint32_t m_code = 0;
};

bool qv_is_branch(uint8_t previous, uint8_t b) {
  return (b & 0xFE) == 0xE8 || (previous == 0x0F && (b & 0xF0) == 0x80);
}

// A stream of 4-byte big-endian addresses.
struct QVBcj2Addresses {
  const uint8_t *p;
  size_t left;

  bool next(uint32_t *address) {
    if (left < 4) return false;
    *address = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
    p += 4;
    left -= 4;
    return true;
  }
};

}  // namespace

bool qv_bcj2_decode(const uint8_t *main, size_t mainSize, const uint8_t *call, size_t callSize, const uint8_t *jump,
                    size_t jumpSize, const uint8_t *rc, size_t rcSize, uint8_t *out, size_t outSize) {
  // One probability per byte before an E8, one for E9, one for the 0F 8x jumps.
  uint16_t probabilities[2 + 256];
  for (uint16_t &p : probabilities) p = kProbabilityOne / 2;
  QVBcj2Selector selector(rc, rcSize);
  if (!selector.start()) return false;
  QVBcj2Addresses calls{call, callSize};
  QVBcj2Addresses jumps{jump, jumpSize};
  size_t in = 0;
  size_t pos = 0;
  uint8_t previous = 0;
  while (pos < outSize) {
    // Plain bytes up to and including the next branch opcode.
    bool branch = false;
    uint8_t opcode = 0;
    while (pos < outSize && in < mainSize) {
      opcode = main[in++];
      out[pos++] = opcode;
      if (qv_is_branch(previous, opcode)) {
        branch = true;
        break;
      }
      previous = opcode;
    }
    if (!branch || pos == outSize) break;
    uint16_t *probability = opcode == 0xE8 ? &probabilities[2 + previous] : &probabilities[opcode == 0xE9 ? 0 : 1];
    bool converted = false;
    if (!selector.bit(probability, &converted)) return false;
    if (!converted) {
      previous = opcode;
      continue;
    }
    uint32_t target = 0;
    if (!(opcode == 0xE8 ? calls : jumps).next(&target)) return false;
    const uint32_t relative = target - static_cast<uint32_t>(pos + 4);
    for (int i = 0; i < 4 && pos < outSize; ++i) out[pos++] = static_cast<uint8_t>(relative >> (8 * i));
    previous = static_cast<uint8_t>(relative >> 24);
  }
  return pos == outSize;
}
