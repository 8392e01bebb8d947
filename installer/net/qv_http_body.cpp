/*
 * Hands out the body of an HTTP response in pieces, with any chunk framing taken out. A factory
 * function fixes the framing and the starting count, and read() then takes the plain path or the
 * chunked one. The chunked path is a state machine: size line, data, the line end after the data,
 * and back to the size line, until a size of zero leads to the trailers. Its helpers return kData
 * to mean "carry on". The reader keeps only a pointer to the stream and its own place in the body,
 * so the stream must outlive it.
 */
#include "qv_http_body.h"

#include <algorithm>
#include <climits>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A line that must be complete: anything but a full "\n"-ended line is a
// close or an error of the stream, or (cut at the length limit) bad framing.
QVBodyResult readWholeLine(QVByteStream &stream, std::string *line) {
  switch (QVReadLineEnd(stream, line)) {
    case QVLineEnd::kNewline:
      return QVBodyResult::kData;
    case QVLineEnd::kFull:
      return QVBodyResult::kBadFraming;
    case QVLineEnd::kError:
      return QVBodyResult::kReadError;
    case QVLineEnd::kEndOfData:
    case QVLineEnd::kNoData:
      break;
  }
  return QVBodyResult::kClosedEarly;
}

}  // namespace

// After the digits only blanks, a ";" or the end of the line are accepted. "1a;x=1" gives 1 * 16 +
// 10 = 26, while "1a x" and a blank line give -1.
long long QVParseChunkSize(const std::string &line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return -1;
  long long size = 0;
  size_t digits = 0;
  for (; i < line.size() && hexValue(line[i]) >= 0; ++i, ++digits) {
    // LLONG_MAX >> 4 is the largest value that can be multiplied by 16 and still take a digit of
    // 15 without overflowing.
    if (size > (LLONG_MAX >> 4)) return -1;
    size = size * 16 + hexValue(line[i]);
  }
  if (digits == 0) return -1;
  const size_t rest = line.find_first_not_of(" \t", i);
  if (rest != std::string::npos && line[rest] != ';') return -1;
  return size;
}

// Chunked framing wins when a length is declared as well, as HTTP/1.1 requires. A length of 0 is a
// real length and gives a body that is done at once; only a negative one leads to reading until
// the close.
QVBodyReader QVBodyReader::forHead(QVByteStream &stream, const QVResponseHead &head) {
  if (head.chunked) return chunked(stream);
  if (head.length >= 0) return withLength(stream, head.length);
  return untilClose(stream);
}

QVBodyReader QVBodyReader::untilClose(QVByteStream &stream) { return QVBodyReader(stream, Framing::kUntilClose, -1); }

QVBodyReader QVBodyReader::withLength(QVByteStream &stream, long long length) {
  return QVBodyReader(stream, Framing::kLength, length);
}

// The count starts at 0 because the first size line sets it before any data is read.
QVBodyReader QVBodyReader::chunked(QVByteStream &stream) { return QVBodyReader(stream, Framing::kChunked, 0); }

QVBodyResult QVBodyReader::read(uint8_t *buffer, size_t size, size_t *got) {
  *got = 0;
  if (m_framing == Framing::kChunked) return readChunked(buffer, size, got);
  return readPlain(buffer, size, got);
}

QVBodyResult QVBodyReader::readPlain(uint8_t *buffer, size_t size, size_t *got) {
  const bool counted = m_framing == Framing::kLength;
  // Answered without touching the stream, since a read on a connection the peer keeps open after
  // the body could block.
  if (counted && m_remaining <= 0) return QVBodyResult::kDone;
  // Never past the declared length: whatever follows is not part of the file.
  const size_t want = counted ? static_cast<size_t>(std::min<long long>(m_remaining, static_cast<long long>(size))) : size;
  // `size` must be above 0: a read that returns 0 is taken for the end of the stream below.
  const long n = m_stream->read(buffer, want);
  if (n < 0) return QVBodyResult::kReadError;
  // Without a length only an announced end says the body is whole: a cut
  // connection would otherwise pass for a complete file.
  if (n == 0) return counted || !m_stream->endAnnounced() ? QVBodyResult::kClosedEarly : QVBodyResult::kDone;
  if (counted) m_remaining -= n;
  *got = static_cast<size_t>(n);
  return QVBodyResult::kData;
}

QVBodyResult QVBodyReader::readChunkSize() {
  std::string line;
  const QVBodyResult result = readWholeLine(*m_stream, &line);
  if (result != QVBodyResult::kData) return result;
  const long long size = QVParseChunkSize(line);
  if (size < 0) return QVBodyResult::kBadFraming;
  // The count and the state are set together, and only once the line has parsed, so the data state
  // begins with a count above 0.
  m_remaining = size;
  m_chunkState = size == 0 ? ChunkState::kTrailers : ChunkState::kData;
  return QVBodyResult::kData;
}

QVBodyResult QVBodyReader::readChunkEnd() {
  std::string line;
  const QVBodyResult result = readWholeLine(*m_stream, &line);
  if (result != QVBodyResult::kData) return result;
  // The line break after the data is not part of the chunk's size. Any text here means that the
  // size and the data disagree.
  if (!line.empty()) return QVBodyResult::kBadFraming;
  m_chunkState = ChunkState::kSizeLine;
  return QVBodyResult::kData;
}

// Trailer fields are skipped. A peer that closes right after the last chunk
// has still sent the whole body.
QVBodyResult QVBodyReader::readTrailers() {
  std::string line;
  const QVLineEnd end = QVReadLineEnd(*m_stream, &line);
  // An error of the stream counts as the end here too, because the zero-size chunk has already
  // shown that the body is whole.
  if (end != QVLineEnd::kNewline && end != QVLineEnd::kFull) {
    m_chunkState = ChunkState::kDone;
    return QVBodyResult::kDone;
  }
  if (end == QVLineEnd::kNewline && line.empty()) m_chunkState = ChunkState::kDone;
  return QVBodyResult::kData;
}

QVBodyResult QVBodyReader::readChunked(uint8_t *buffer, size_t size, size_t *got) {
  // Goes round until there are bytes to return or the body ends or fails, so kData never comes
  // with a count of 0.
  for (;;) {
    QVBodyResult step = QVBodyResult::kData;
    switch (m_chunkState) {
      case ChunkState::kSizeLine:
        step = readChunkSize();
        break;
      case ChunkState::kData: {
        const size_t want = static_cast<size_t>(std::min<long long>(m_remaining, static_cast<long long>(size)));
        const long n = m_stream->read(buffer, want);
        if (n < 0) return QVBodyResult::kReadError;
        if (n == 0) return QVBodyResult::kClosedEarly;
        m_remaining -= n;
        // The chunk may take several calls: 10 bytes read with a 4-byte buffer come as 4, 4 and 2,
        // and only the last moves the state on.
        if (m_remaining == 0) m_chunkState = ChunkState::kDataEnd;
        *got = static_cast<size_t>(n);
        return QVBodyResult::kData;
      }
      case ChunkState::kDataEnd:
        step = readChunkEnd();
        break;
      case ChunkState::kTrailers:
        step = readTrailers();
        break;
      case ChunkState::kDone:
        return QVBodyResult::kDone;
    }
    if (step != QVBodyResult::kData) return step;
  }
}
