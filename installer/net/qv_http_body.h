#pragma once
// Reading an HTTP/1.1 response body after its head: up to the declared length,
// up to the end of the stream, or chunk by chunk with the framing removed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "qv_http_head.h"

enum class QVBodyResult {
  kData,         // some bytes were read
  kDone,         // the body is complete
  kReadError,    // the stream failed
  kClosedEarly,  // the stream ended before the body did
  kBadFraming,   // the chunked framing cannot be read
};

class QVBodyReader {
 public:
  // How the end of the body is known, from the head.
  static QVBodyReader forHead(QVByteStream &stream, const QVResponseHead &head);
  static QVBodyReader untilClose(QVByteStream &stream);
  static QVBodyReader withLength(QVByteStream &stream, long long length);
  static QVBodyReader chunked(QVByteStream &stream);

  // Reads at most `size` bytes of body into `buffer`; *got is set for kData.
  QVBodyResult read(uint8_t *buffer, size_t size, size_t *got);

 private:
  enum class Framing { kUntilClose, kLength, kChunked };
  enum class ChunkState { kSizeLine, kData, kDataEnd, kTrailers, kDone };

  QVBodyReader(QVByteStream &stream, Framing framing, long long remaining)
      : m_stream(&stream), m_framing(framing), m_remaining(remaining) {}

  QVBodyResult readPlain(uint8_t *buffer, size_t size, size_t *got);
  QVBodyResult readChunked(uint8_t *buffer, size_t size, size_t *got);
  QVBodyResult readChunkSize();
  QVBodyResult readChunkEnd();
  QVBodyResult readTrailers();

  QVByteStream *m_stream;
  Framing m_framing;
  long long m_remaining;  // bytes left of the body (kLength) or of the chunk (kChunked)
  ChunkState m_chunkState = ChunkState::kSizeLine;
};

// The size of one chunk from its size line (extensions after ";" ignored);
// -1 when it is not hexadecimal or too large.
long long QVParseChunkSize(const std::string &line);
