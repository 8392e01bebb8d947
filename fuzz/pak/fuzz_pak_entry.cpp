// Feeds arbitrary bytes to the PAK entry reader as an archive, looks up the
// scientist's line and the name the first directory entry claims, and reads
// whatever comes back as a WAV header, as the about boxes do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pf_sound.h"
#include "qv_pak.h"

namespace {

uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The first entry's name, when the directory's first record lies in the input.
std::string firstEntryName(const uint8_t *data, size_t size) {
  if (size < kQVPakHeaderSize) return "";
  const uint64_t dir = le32(data + 4);
  if (dir > size || size - dir < kQVPakEntrySize) return "";
  const char *name = reinterpret_cast<const char *>(data + dir);
  return std::string(name, strnlen(name, kQVPakNameSize));
}

void lookupAndDecode(QVPakSource &source, const std::string &name) {
  const QVPakResult result = QVPakLookup(source, name);
  if (result.status == QVPakStatus::Found && result.data.size() > kQVPakMaxEntryData) __builtin_trap();
  pf::parseWav(result.data.data(), result.data.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QVPakMemorySource source(data, size);
  lookupAndDecode(source, "sound/scientist/whatyoudoing.wav");
  lookupAndDecode(source, firstEntryName(data, size));
  // The WAV reader on its own, for inputs that are not archives at all.
  pf::parseWav(data, size);
  return 0;
}
