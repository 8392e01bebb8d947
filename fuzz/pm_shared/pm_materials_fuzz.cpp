// The materials file reader: any bytes as "sound/materials.txt", then a
// lookup of every line's first word. The table must stay within its 512
// entries of 12 characters, sorted, and every lookup must end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pm_movement.h"

namespace {
const uint8_t *gData = nullptr;
size_t gSize = 0;

unsigned char *LoadFile(const char *, int, int *length) {
  auto *copy = new unsigned char[gSize + 1];
  if (gSize) std::memcpy(copy, gData, gSize);
  copy[gSize] = 0;
  *length = static_cast<int>(gSize);
  return copy;
}

void FreeFile(void *buffer) { delete[] static_cast<unsigned char *>(buffer); }

int Fold(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int CompareNoCase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const int ca = Fold(static_cast<unsigned char>(*a));
    const int cb = Fold(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::unique_ptr<playermove_s> state(new playermove_s());
  if (size > (1u << 20)) return 0;
  gData = data;
  gSize = size;
  state->load_file = LoadFile;
  state->free_file = FreeFile;

  pm_shared_initialized = 0;
  g_bTextureTypeInit = 0;
  PM_Init(state.get());

  if (gcTextures < 0 || gcTextures > PM_MAX_TEXTURES) std::abort();
  for (int i = 0; i < gcTextures; ++i) {
    if (std::strlen(grgszTextureName[i]) > PM_MAX_TEXTURE_NAME) std::abort();
    if (i > 0 && CompareNoCase(grgszTextureName[i - 1], grgszTextureName[i]) > 0) std::abort();
  }

  // Every line read back with odd buffer sizes, and its first word looked up.
  const auto *file = reinterpret_cast<const unsigned char *>(data);
  for (const int line_size : {1, 2, 3, 17, 511}) {
    std::vector<char> line(static_cast<size_t>(line_size) + 1);
    int position = 0;
    int lines = 0;
    while (PM_memfgets(file, static_cast<int>(size), &position, line.data(), line_size)) {
      if (position > static_cast<int>(size) || ++lines > static_cast<int>(size)) std::abort();
      PM_FindTextureType(line.data());
    }
  }
  return 0;
}
