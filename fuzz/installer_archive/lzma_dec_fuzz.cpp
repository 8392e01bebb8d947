// The LZMA and LZMA2 decoder beside liblzma's raw decoder on the same packed
// stream. The first bytes pick the format, the coder properties, the unpacked
// size and how much each call asks for; the rest is the stream. Both must
// accept or refuse it alike, and agree on the bytes of what they accept.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "installer_archive/qv_lzma_check.h"

namespace {

constexpr uint64_t kLargestOutput = 1 << 20;
const size_t kLimits[] = {0, 1, 7, 65536, SIZE_MAX, 3, 4096, 1000};  // 0: changing from call to call

[[noreturn]] void qv_fail(const char *what, QVLzmaStatus ours, bool reference, uint64_t unpackSize, size_t packed) {
  std::fprintf(stderr, "%s: ours %s, liblzma %s, unpacked size %llu, packed size %zu\n", what,
               qv_lzma_status_name(ours), reference ? "accepts" : "refuses", static_cast<unsigned long long>(unpackSize),
               packed);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const QVLzmaFormat format = (data[0] & 1) != 0 ? QVLzmaFormat::Lzma : QVLzmaFormat::Lzma2;
  const size_t max = kLimits[(data[0] >> 1) % (sizeof kLimits / sizeof kLimits[0])];
  const size_t propsSize = format == QVLzmaFormat::Lzma ? 5 : 1;
  if (size < 1 + propsSize + 3) return 0;
  std::vector<uint8_t> props(data + 1, data + 1 + propsSize);
  if (format == QVLzmaFormat::Lzma) {
    // liblzma rounds a dictionary up to a multiple of 16 bytes and takes
    // distances up to that; ours keeps to the declared size. No encoder
    // writes a distance in between, so the dictionaries tried here are
    // multiples of 16, where both draw the same line.
    uint32_t dictionary = 0;
    for (int i = 3; i >= 0; --i) dictionary = dictionary << 8 | props[1 + i];
    if (dictionary <= 0xFFFFFFF0u) dictionary = (dictionary + 15) & ~15u;
    for (int i = 0; i < 4; ++i) props[1 + i] = static_cast<uint8_t>(dictionary >> (8 * i));
  }
  const uint8_t *sizeBytes = data + 1 + propsSize;
  const uint64_t unpackSize = (sizeBytes[0] | sizeBytes[1] << 8 | static_cast<uint64_t>(sizeBytes[2]) << 16) %
                              (kLargestOutput + 1);
  const std::vector<uint8_t> packed(data + 1 + propsSize + 3, data + size);

  const QVLzmaRun ours = qv_lzma_run_ours(format, props, packed, unpackSize, max);
  if (ours.broken != nullptr) {
    std::fprintf(stderr, "broken promise: %s\n", ours.broken);
    __builtin_trap();
  }
  if (ours.status == QVLzmaStatus::ReadError || ours.status == QVLzmaStatus::NoMemory)
    qv_fail("unexpected failure", ours.status, false, unpackSize, packed.size());

  // LZMA allows lc + lp over 4 (LZMA2 does not); liblzma refuses such
  // properties for both, so it cannot judge those streams.
  if (format == QVLzmaFormat::Lzma && props[0] < 225 && props[0] % 9 + (props[0] / 9) % 5 > 4) return 0;

  std::vector<uint8_t> reference;
  const bool accepted = qv_lzma_run_reference(format, props, packed, unpackSize, &reference);
  const bool propsKnown = format == QVLzmaFormat::Lzma2 ? props[0] <= 40 : props[0] < 225;
  if (!propsKnown && ours.status != QVLzmaStatus::Unsupported)
    qv_fail("properties no decoder takes", ours.status, accepted, unpackSize, packed.size());
  if (accepted != (ours.status == QVLzmaStatus::Ok))
    qv_fail("only one decoder accepts", ours.status, accepted, unpackSize, packed.size());
  if (accepted && ours.out != reference) qv_fail("outputs differ", ours.status, accepted, unpackSize, packed.size());
  return 0;
}
