// Any bytes given to the TGA reader either decode to an image whose pixel
// buffer matches its size, or give no image.

#include <cstdint>
#include <cstdlib>

#include "qv_tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const auto image = QVTGA::imageWithData(data, size);
  if (!image) return 0;
  const bool sane = image->width >= 1 && image->width <= QVTGA::kMaxSide && image->height >= 1 &&
                    image->height <= QVTGA::kMaxSide &&
                    image->rgb.size() == static_cast<size_t>(image->width) * image->height * 3;
  if (!sane) std::abort();
  // Reading every byte lets the sanitizers see a short buffer.
  unsigned sum = 0;
  for (uint8_t b : image->rgb) sum += b;
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
