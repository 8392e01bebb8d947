#pragma once
// LZMA and LZMA2 decoding for 7z folders. The decoder unpacks into a ring
// window as large as the dictionary and hands its output out in place, so
// decoded bytes go to their files without another copy. Packed bytes are read
// by offset through the caller's reader, a piece at a time.

#include <cstddef>
#include <cstdint>

enum class QVLzmaFormat { Lzma, Lzma2 };

enum class QVLzmaStatus {
  Ok,
  DataError,    // damaged or truncated stream, or one that ends off its declared sizes
  ReadError,    // the reader failed
  NoMemory,     // the window or the probability tables could not be allocated
  Unsupported,  // properties no decoder accepts
};

// Reads exactly `size` packed bytes at `offset` (counted from the stream's
// first byte) into `out`; false on failure.
using QVLzmaReader = bool (*)(void *user, uint64_t offset, uint8_t *out, size_t size);

struct QVLzmaSetup {
  QVLzmaFormat format = QVLzmaFormat::Lzma2;
  // LZMA: five bytes, lc/lp/pb packed in one and the dictionary size
  // (little-endian). LZMA2: one byte coding the dictionary size.
  const uint8_t *props = nullptr;
  size_t propsSize = 0;
  uint64_t packSize = 0;    // the stream must use exactly this many packed bytes
  uint64_t unpackSize = 0;  // and give exactly this many bytes
  QVLzmaReader reader = nullptr;
  void *user = nullptr;
};

class QVLzmaDecoder {
 public:
  QVLzmaDecoder();
  ~QVLzmaDecoder();
  QVLzmaDecoder(const QVLzmaDecoder &) = delete;
  QVLzmaDecoder &operator=(const QVLzmaDecoder &) = delete;

  // Checks the properties and allocates the window (never larger than the
  // unpacked size needs).
  QVLzmaStatus start(const QVLzmaSetup &setup);

  // The next decoded bytes, at most `max` of them and at least one while any
  // are left: `*data` points into the window and stays valid until the next
  // call. Handing out the last byte also checks that the stream ends there
  // (its end mark, all packed bytes used); *got is 0 only at the end. The
  // first failure is kept and answered again by every later call.
  QVLzmaStatus next(size_t max, const uint8_t **data, size_t *got);

  uint64_t position() const { return m_handed; }

 private:
  struct Impl;
  Impl *m_impl = nullptr;
  uint64_t m_handed = 0;
};
