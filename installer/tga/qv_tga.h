#pragma once
// Mod artwork: uncompressed (type 2) and run-length (type 10) true-colour TGA
// files of 24 or 32 bits, up to 4096 by 4096, decoded to top-down RGB8 with
// any alpha dropped. Anything else gives no image.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "qv_image.h"

class QVTGA {
 public:
  // The decoded file, or nothing when it cannot be read or decoded.
  static std::optional<QVImage> imageWithContentsOfFile(const std::string &path);
  // The decoded bytes, or nothing.
  static std::optional<QVImage> imageWithData(const uint8_t *data, size_t size);

  static constexpr int kMaxSide = 4096;
  static constexpr size_t kHeaderSize = 18;
};
