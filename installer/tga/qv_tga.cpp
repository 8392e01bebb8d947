// The TGA reader. Every size is worked out in 64 bits from header fields that
// are already range-checked, and every read of pixel data is checked against
// the bytes that remain, so a damaged file can only give no image.

#include "qv_tga.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

namespace {

constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeRunLength = 10;
constexpr uint8_t kDescriptorTopDown = 0x20;
constexpr uint8_t kPacketIsRun = 0x80;
constexpr uint8_t kPacketCountMask = 0x7f;
// A packet covers at most this many pixels.
constexpr uint64_t kMaxPacketPixels = 128;
// Raw packets cost one header byte per 128 pixels on top of the pixels.
constexpr uint64_t kMaxFileSlack = 1024;

struct TGAHeader {
  uint64_t dataOffset;
  int width;
  int height;
  uint8_t type;
  size_t bytesPerPixel;
  bool topDown;
};

inline int ReadLE16(const uint8_t *p) { return p[0] | (p[1] << 8); }

bool SideIsAccepted(int side) { return side >= 1 && side <= QVTGA::kMaxSide; }

// Checks the 18 header bytes against what the reader accepts.
bool ParseHeader(const uint8_t *data, size_t size, TGAHeader *header) {
  if (data == nullptr || size < QVTGA::kHeaderSize) return false;
  const uint8_t idLength = data[0];
  const uint8_t colourMapType = data[1];
  const uint8_t type = data[2];
  const int width = ReadLE16(data + 12);
  const int height = ReadLE16(data + 14);
  const uint8_t bitsPerPixel = data[16];
  if (colourMapType != 0) return false;
  if (type != kTypeTrueColour && type != kTypeRunLength) return false;
  if (!SideIsAccepted(width) || !SideIsAccepted(height)) return false;
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  header->dataOffset = QVTGA::kHeaderSize + idLength;
  header->width = width;
  header->height = height;
  header->type = type;
  header->bytesPerPixel = bitsPerPixel / 8;
  header->topDown = (data[17] & kDescriptorTopDown) != 0;
  return header->dataOffset <= size;
}

uint64_t PixelCount(const TGAHeader &header) {
  return static_cast<uint64_t>(header.width) * static_cast<uint64_t>(header.height);
}

// Blue, green, red (and alpha) in; red, green, blue out.
inline void StorePixel(const uint8_t *bgr, uint8_t *rgb) {
  rgb[0] = bgr[2];
  rgb[1] = bgr[1];
  rgb[2] = bgr[0];
}

bool DecodeUncompressed(const uint8_t *pixels, uint64_t available, const TGAHeader &header,
                        uint8_t *out) {
  const uint64_t count = PixelCount(header);
  if (available / header.bytesPerPixel < count) return false;
  for (uint64_t i = 0; i < count; ++i) StorePixel(pixels + i * header.bytesPerPixel, out + i * 3);
  return true;
}

bool DecodeRunLength(const uint8_t *pixels, uint64_t available, const TGAHeader &header,
                     uint8_t *out) {
  const uint64_t count = PixelCount(header);
  const uint64_t bpp = header.bytesPerPixel;
  uint64_t at = 0;
  uint64_t filled = 0;
  while (filled < count) {
    if (at >= available) return false;
    const uint8_t packet = pixels[at++];
    const uint64_t run = (packet & kPacketCountMask) + 1u;
    if (run > count - filled) return false;
    const bool repeated = (packet & kPacketIsRun) != 0;
    const uint64_t valueBytes = repeated ? bpp : run * bpp;
    if (valueBytes > available - at) return false;
    for (uint64_t i = 0; i < run; ++i) {
      const uint8_t *value = pixels + at + (repeated ? 0 : i * bpp);
      StorePixel(value, out + (filled + i) * 3);
    }
    at += valueBytes;
    filled += run;
  }
  return true;
}

// A run-length file needs at least one packet per 128 pixels; refusing
// shorter data first keeps a tiny file from claiming a 48 MB allocation.
bool RunLengthMayFit(uint64_t available, const TGAHeader &header) {
  const uint64_t packets = (PixelCount(header) + kMaxPacketPixels - 1) / kMaxPacketPixels;
  return available / (1 + header.bytesPerPixel) >= packets;
}

void FlipRows(QVImage *image) {
  const size_t rowBytes = static_cast<size_t>(image->width) * 3;
  uint8_t *rows = image->rgb.data();
  for (int top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(rows + top * rowBytes, rows + (top + 1) * rowBytes, rows + bottom * rowBytes);
}

std::optional<QVImage> Decode(const uint8_t *data, size_t size, const TGAHeader &header) {
  const uint8_t *pixels = data + header.dataOffset;
  const uint64_t available = size - header.dataOffset;
  const bool runLength = header.type == kTypeRunLength;
  if (runLength ? !RunLengthMayFit(available, header)
                : available / header.bytesPerPixel < PixelCount(header))
    return std::nullopt;
  QVImage image;
  image.width = header.width;
  image.height = header.height;
  image.rgb.resize(PixelCount(header) * 3);
  const bool decoded = runLength ? DecodeRunLength(pixels, available, header, image.rgb.data())
                                 : DecodeUncompressed(pixels, available, header, image.rgb.data());
  if (!decoded) return std::nullopt;
  if (!header.topDown) FlipRows(&image);
  return image;
}

// The most bytes a valid file of this header can use: the rest of a longer
// file (footer, extension area) is never read.
uint64_t MostBytesUsed(const TGAHeader &header) {
  const uint64_t pixels = PixelCount(header);
  const uint64_t packetHeaders = (pixels + kMaxPacketPixels - 1) / kMaxPacketPixels;
  return header.dataOffset + pixels * header.bytesPerPixel + packetHeaders + kMaxFileSlack;
}

struct ScopedFile {
  FILE *file;
  explicit ScopedFile(FILE *f) : file(f) {}
  ~ScopedFile() {
    if (file) std::fclose(file);
  }
  ScopedFile(const ScopedFile &) = delete;
  ScopedFile &operator=(const ScopedFile &) = delete;
};

}  // namespace

std::optional<QVImage> QVTGA::imageWithData(const uint8_t *data, size_t size) {
  TGAHeader header;
  if (!ParseHeader(data, size, &header)) return std::nullopt;
  try {
    return Decode(data, size, header);
  } catch (const std::bad_alloc &) {
    return std::nullopt;
  }
}

std::optional<QVImage> QVTGA::imageWithContentsOfFile(const std::string &path) {
  ScopedFile in(std::fopen(path.c_str(), "rb"));
  if (!in.file) return std::nullopt;
  struct stat st;
  if (fstat(fileno(in.file), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  uint8_t head[kHeaderSize];
  if (std::fread(head, 1, kHeaderSize, in.file) != kHeaderSize) return std::nullopt;
  TGAHeader header;
  // Only the header fields are judged here; the data checks follow on the
  // bytes actually read.
  if (!ParseHeader(head, SIZE_MAX, &header)) return std::nullopt;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  const uint64_t wanted = std::min(MostBytesUsed(header), std::max<uint64_t>(fileSize, kHeaderSize));
  try {
    std::vector<uint8_t> bytes(static_cast<size_t>(wanted));
    std::copy(head, head + kHeaderSize, bytes.begin());
    const size_t got = std::fread(bytes.data() + kHeaderSize, 1, bytes.size() - kHeaderSize, in.file);
    if (std::ferror(in.file)) return std::nullopt;
    bytes.resize(kHeaderSize + got);
    return imageWithData(bytes.data(), bytes.size());
  } catch (const std::bad_alloc &) {
    return std::nullopt;
  }
}
