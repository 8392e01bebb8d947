/*
 * Reads the database of a 7z file: where the packed data lies, how each folder's coders are wired,
 * and which files come out of them. QV7zArchive::open loads the header bytes, unwraps encoded
 * headers, and hands the plain one to QV7zHeaderParser, which consumes it front to back through a
 * bounds-checked QV7zReader. Packed streams come first, then folders, then the division of folders
 * into files, and last the file list, because each stage checks its counts against the one before.
 * If a parse fails, open empties the tables, so callers never see half of an archive.
 */
#include "qv_7z_db.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "qv_alloc_big.h"
#include "qv_file_io.h"

namespace {

// Property ids of the container. The parser skips most ids it does not handle by their stored
// size, so only those it acts on are needed here.
enum : uint64_t {
  kIdEnd = 0x00,
  kIdHeader = 0x01,
  kIdArchiveProperties = 0x02,
  kIdAdditionalStreamsInfo = 0x03,
  kIdMainStreamsInfo = 0x04,
  kIdFilesInfo = 0x05,
  kIdPackInfo = 0x06,
  kIdUnpackInfo = 0x07,
  kIdSubStreamsInfo = 0x08,
  kIdSize = 0x09,
  kIdCrc = 0x0A,
  kIdFolder = 0x0B,
  kIdCodersUnpackSize = 0x0C,
  kIdNumUnpackStream = 0x0D,
  kIdEmptyStream = 0x0E,
  kIdEmptyFile = 0x0F,
  kIdName = 0x11,
  kIdWinAttributes = 0x15,
  kIdEncodedHeader = 0x17,
};

constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Offsets stored in the archive count from the end of this 32-byte start header, so it is added to
// them to get file positions.
constexpr uint64_t kSignatureHeaderSize = 32;
// These limits are applied to counts from the header before anything is sized by them, so a few
// bytes can't demand huge tables.
constexpr uint64_t kMaxCodersInFolder = 64;
constexpr uint64_t kMaxStreamsInFolder = 64;
constexpr uint64_t kMaxEntries = 1u << 20;
constexpr uint64_t kMaxFolders = 1u << 20;
// Bounds the unwrapping loop in open: the plain header must turn up by the fourth parse, so at
// most three layers of encoding are accepted.
constexpr int kMaxHeaderLevels = 4;

// Reads the header's bytes; every call fails instead of running past the end.
class QV7zReader {
 public:
  QV7zReader(const uint8_t *data, size_t size) : m_p(data), m_left(size) {}

  uint64_t left() const { return m_left; }

  bool byte(uint8_t *value) {
    if (m_left == 0) return false;
    *value = *m_p++;
    --m_left;
    return true;
  }

  // The container's variable-length number: the count of leading one bits of
  // the first byte tells how many little-endian bytes follow; the rest of the
  // first byte supplies the top bits.
  bool number(uint64_t *value) {
    uint8_t first = 0;
    if (!byte(&first)) return false;
    uint64_t result = 0;
    uint8_t mask = 0x80;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        // Example: for the bytes 81 02 the first pass stores 2 and moves the mask to 0x40; that
        // bit is clear, so 0x81 & 0x3F = 1 goes in above it, giving 1 * 256 + 2 = 258. A first
        // byte of FF never gets here and takes all eight following bytes.
        result |= static_cast<uint64_t>(first & (mask - 1)) << (8 * i);
        *value = result;
        return true;
      }
      uint8_t next = 0;
      if (!byte(&next)) return false;
      result |= static_cast<uint64_t>(next) << (8 * i);
      mask >>= 1;
    }
    *value = result;
    return true;
  }

  // A number that must not exceed `limit`.
  bool numberUpTo(uint64_t limit, uint64_t *value) { return number(value) && *value <= limit; }

  bool uint32le(uint32_t *value) {
    if (m_left < 4) return false;
    *value = qv_le32(m_p);
    return skip(4);
  }

  bool skip(uint64_t count) {
    // Compared before the pointer moves; since `count` is then no larger than m_left, the cast
    // below can't lose bits.
    if (count > m_left) return false;
    m_p += count;
    m_left -= static_cast<size_t>(count);
    return true;
  }

  // Splits off the next `count` bytes as a reader of their own.
  bool split(uint64_t count, QV7zReader *part) {
    if (count > m_left) return false;
    *part = QV7zReader(m_p, static_cast<size_t>(count));
    // The part is a view of the same bytes, not a copy, so the header buffer must outlive it.
    // Reads from the part can't run into the next property.
    return skip(count);
  }

  // A bit field of `count` bits, highest bit of each byte first.
  bool bits(uint64_t count, std::vector<uint8_t> *out) {
    // Rounds up without computing count + 7, which could wrap. Ten bits take two bytes, and bit 9
    // is then (m_p[1] >> 6) & 1. Testing the size before the assign keeps the vector to eight
    // entries per header byte.
    const uint64_t bytes = count / 8 + (count % 8 != 0);
    if (bytes > m_left) return false;
    out->assign(count, 0);
    for (uint64_t i = 0; i < count; ++i) (*out)[i] = (m_p[i / 8] >> (7 - i % 8)) & 1;
    return skip(bytes);
  }

  // Either "all defined" or a bit field saying which are.
  bool definedBits(uint64_t count, std::vector<uint8_t> *out) {
    uint8_t allDefined = 0;
    if (!byte(&allDefined)) return false;
    if (allDefined == 0) return bits(count, out);
    // No bytes back up `count` on this path, so the callers must have bounded it already.
    out->assign(count, 1);
    return true;
  }

 private:
  const uint8_t *m_p;
  size_t m_left;
};

// A plain sum works because the vectors hold only 0 or 1.
uint64_t qv_count_set(const std::vector<uint8_t> &bits) {
  uint64_t count = 0;
  for (uint8_t bit : bits) count += bit;
  return count;
}

// Walks one header with a single forward reader. Each section method expects its own id to have
// been read already and leaves the reader just past the section's end; none of them steps back.
// The static methods work on a split-off part or on tables already read.
class QV7zHeaderParser {
 public:
  QV7zHeaderParser(const uint8_t *data, size_t size, uint64_t fileSize) : m_r(data, size), m_fileSize(fileSize) {}

  bool nextId(uint64_t *id) { return m_r.number(id); }
  bool readStreamsInfo(QV7zStreams *streams);
  bool readHeader(QV7zStreams *streams, std::vector<QV7zEntry> *entries);

 private:
  bool skipData();
  bool skipArchiveProperties();
  bool readPackInfo(QV7zStreams *streams);
  bool readUnpackInfo(QV7zStreams *streams);
  bool readFolder(QV7zFolder *folder);
  bool readBindings(QV7zFolder *folder, uint64_t totalIn, uint64_t totalOut);
  bool readSubStreams(QV7zStreams *streams);
  bool readSubStreamSizes(QV7zStreams *streams, uint64_t id);
  bool readDigests(uint64_t count, std::vector<uint8_t> *defined, std::vector<uint32_t> *crcs);
  static bool checkFolders(QV7zStreams *streams);
  static void defaultSubStreams(QV7zStreams *streams);
  bool readFilesInfo(const QV7zStreams &streams, std::vector<QV7zEntry> *entries);
  static bool readNames(QV7zReader part, uint64_t numFiles, std::vector<QV7zEntry> *entries);
  static bool readAttributes(QV7zReader part, uint64_t numFiles, std::vector<QV7zEntry> *entries);
  static bool assignStreams(const QV7zStreams &streams, const std::vector<uint8_t> &emptyStream,
                            std::vector<uint8_t> *emptyFile, std::vector<QV7zEntry> *entries);

  QV7zReader m_r;
  const uint64_t m_fileSize;
};

// Passes over a property by its stored size, which lets unknown properties be ignored without
// understanding them.
bool QV7zHeaderParser::skipData() {
  uint64_t size = 0;
  return m_r.number(&size) && m_r.skip(size);
}

bool QV7zHeaderParser::skipArchiveProperties() {
  for (;;) {
    uint64_t type = 0;
    if (!m_r.number(&type)) return false;
    if (type == kIdEnd) return true;
    if (!skipData()) return false;
  }
}

bool QV7zHeaderParser::readDigests(uint64_t count, std::vector<uint8_t> *defined, std::vector<uint32_t> *crcs) {
  if (!m_r.definedBits(count, defined)) return false;
  // Makes sure four bytes are there for each defined CRC before the array is allocated. Undefined
  // entries take no bytes in the header and stay 0.
  if (qv_count_set(*defined) > m_r.left() / 4) return false;
  crcs->assign(count, 0);
  for (uint64_t i = 0; i < count; ++i)
    if ((*defined)[i] != 0 && !m_r.uint32le(&(*crcs)[i])) return false;
  return true;
}

bool QV7zHeaderParser::readPackInfo(QV7zStreams *streams) {
  uint64_t packPos = 0;
  uint64_t count = 0;
  // Each packed stream needs at least one byte for its size, so the bytes left in the header are
  // an upper bound for the count.
  if (!m_r.numberUpTo(m_fileSize, &packPos) || !m_r.numberUpTo(m_r.left(), &count)) return false;
  uint64_t id = 0;
  for (;;) {
    if (!m_r.number(&id) || id == kIdEnd) return false;
    if (id == kIdSize) break;
    if (!skipData()) return false;
  }
  // Streams lie back to back: with packPos 0 and sizes 100 and 50, the offsets are 32 and 132.
  uint64_t offset = kSignatureHeaderSize + packPos;
  streams->packOffsets.clear();
  streams->packSizes.clear();
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t size = 0;
    // `offset` is compared with the file size first, since the subtraction after it would wrap if
    // the offset were larger.
    if (!m_r.numberUpTo(m_fileSize, &size) || offset > m_fileSize || size > m_fileSize - offset) return false;
    streams->packOffsets.push_back(offset);
    streams->packSizes.push_back(size);
    offset += size;
  }
  for (;;) {
    if (!m_r.number(&id)) return false;
    if (id == kIdEnd) return true;
    std::vector<uint8_t> defined;
    std::vector<uint32_t> crcs;
    // Packed-stream CRCs are redundant with the unpacked ones checked later.
    const bool read = id == kIdCrc ? readDigests(count, &defined, &crcs) : skipData();
    if (!read) return false;
  }
}

// Reads the folder's coders and then their wiring. In the flags byte the low four bits give the
// length of the method id, 0x10 says that stream counts follow, and 0x20 that properties follow.
bool QV7zHeaderParser::readFolder(QV7zFolder *folder) {
  uint64_t numCoders = 0;
  if (!m_r.numberUpTo(kMaxCodersInFolder, &numCoders) || numCoders == 0) return false;
  uint64_t totalIn = 0;
  uint64_t totalOut = 0;
  folder->coders.resize(numCoders);
  for (QV7zCoder &coder : folder->coders) {
    uint8_t flags = 0;
    if (!m_r.byte(&flags)) return false;
    const unsigned idSize = flags & 0x0F;
    // Bit 7 announces alternative methods, which no writer uses.
    if (idSize > 8 || (flags & 0x80) != 0) return false;
    for (unsigned i = 0; i < idSize; ++i) {
      uint8_t b = 0;
      if (!m_r.byte(&b)) return false;
      // The id is stored highest byte first: 03 01 01 becomes 0x030101.
      coder.method = (coder.method << 8) | b;
    }
    if ((flags & 0x10) != 0) {
      uint64_t numIn = 0;
      uint64_t numOut = 0;
      if (!m_r.numberUpTo(kMaxStreamsInFolder, &numIn) || !m_r.numberUpTo(kMaxStreamsInFolder, &numOut)) return false;
      if (numIn == 0 || numOut == 0) return false;
      coder.numIn = static_cast<uint32_t>(numIn);
      coder.numOut = static_cast<uint32_t>(numOut);
    }
    if ((flags & 0x20) != 0) {
      uint64_t size = 0;
      QV7zReader props(nullptr, 0);
      // The split fails when the size exceeds the rest of the header, so the resize below never
      // allocates more than the header really holds.
      if (!m_r.number(&size) || !m_r.split(size, &props)) return false;
      coder.props.resize(size);
      for (uint8_t &b : coder.props) props.byte(&b);
    }
    totalIn += coder.numIn;
    totalOut += coder.numOut;
    // Tested after each coder, so the sums stay small and the arrays in readBindings have at most
    // 64 elements.
    if (totalIn > kMaxStreamsInFolder || totalOut > kMaxStreamsInFolder) return false;
  }
  return readBindings(folder, totalIn, totalOut);
}

// Every in-stream is fed either by another coder's out-stream (a bind pair) or
// by a packed stream, never both; exactly one out-stream is left unbound, and
// that is the folder's result.
bool QV7zHeaderParser::readBindings(QV7zFolder *folder, uint64_t totalIn, uint64_t totalOut) {
  // One out-stream stays free as the result, so the others need a bind pair each. Example: four
  // coders with 7 in-streams and 4 out-streams have 3 pairs and 7 - 3 = 4 packed streams. The test
  // below guarantees at least one packed stream.
  const uint64_t numBind = totalOut - 1;
  if (numBind >= totalIn) return false;
  std::vector<uint8_t> inUsed(totalIn, 0);
  std::vector<uint8_t> outBound(totalOut, 0);
  folder->bindPairs.resize(numBind);
  for (QV7zBindPair &pair : folder->bindPairs) {
    uint64_t in = 0;
    uint64_t out = 0;
    if (!m_r.numberUpTo(totalIn - 1, &in) || !m_r.numberUpTo(totalOut - 1, &out)) return false;
    // A stream that appears in two pairs is refused; the count of free streams below relies on
    // every pair being distinct.
    if (inUsed[in] != 0 || outBound[out] != 0) return false;
    inUsed[in] = 1;
    outBound[out] = 1;
    pair.in = static_cast<uint32_t>(in);
    pair.out = static_cast<uint32_t>(out);
  }
  const uint64_t numPacked = totalIn - numBind;
  folder->packedIn.clear();
  // With a single packed stream the header stores no index, because the one in-stream without a
  // pair must be it. Otherwise the indices are read in the order of the packed streams.
  if (numPacked == 1) {
    for (uint32_t in = 0; in < totalIn; ++in)
      if (inUsed[in] == 0) folder->packedIn.push_back(in);
  } else {
    for (uint64_t i = 0; i < numPacked; ++i) {
      uint64_t in = 0;
      if (!m_r.numberUpTo(totalIn - 1, &in) || inUsed[in] != 0) return false;
      inUsed[in] = 1;
      folder->packedIn.push_back(static_cast<uint32_t>(in));
    }
  }
  if (folder->packedIn.size() != numPacked) return false;
  for (uint32_t out = 0; out < totalOut; ++out)
    if (outBound[out] == 0) folder->mainOut = out;
  // Only makes room; readUnpackInfo fills in the sizes, which the header stores after all folders.
  folder->outSizes.assign(totalOut, 0);
  return true;
}

bool QV7zHeaderParser::readUnpackInfo(QV7zStreams *streams) {
  uint64_t id = 0;
  uint64_t numFolders = 0;
  uint8_t external = 0;
  if (!m_r.number(&id) || id != kIdFolder) return false;
  if (!m_r.numberUpTo(std::min<uint64_t>(m_r.left(), kMaxFolders), &numFolders)) return false;
  // A nonzero byte would mean that the definitions are kept outside this place, which is not
  // supported.
  if (!m_r.byte(&external) || external != 0) return false;
  // Grown as folders are read, so memory follows the header's real content.
  streams->folders.clear();
  for (uint64_t i = 0; i < numFolders; ++i) {
    QV7zFolder folder;
    if (!readFolder(&folder)) return false;
    streams->folders.push_back(std::move(folder));
  }
  for (;;) {
    if (!m_r.number(&id) || id == kIdEnd) return false;
    if (id == kIdCodersUnpackSize) break;
    if (!skipData()) return false;
  }
  // There is a size for each out-stream, including those that only feed another coder, in folder
  // order.
  for (QV7zFolder &folder : streams->folders)
    for (uint64_t &size : folder.outSizes)
      if (!m_r.number(&size)) return false;
  for (;;) {
    if (!m_r.number(&id)) return false;
    if (id == kIdEnd) return true;
    if (id != kIdCrc) {
      if (!skipData()) return false;
      continue;
    }
    std::vector<uint8_t> defined;
    std::vector<uint32_t> crcs;
    if (!readDigests(numFolders, &defined, &crcs)) return false;
    for (uint64_t i = 0; i < numFolders; ++i) {
      streams->folders[i].crcDefined = defined[i] != 0;
      streams->folders[i].crc = crcs[i];
    }
  }
}

// Used when the header has no section dividing the folders: each folder is then one stream, with
// the folder's own size and CRC.
void QV7zHeaderParser::defaultSubStreams(QV7zStreams *streams) {
  streams->streamSizes.clear();
  streams->streamCrcDefined.clear();
  streams->streamCrcs.clear();
  for (QV7zFolder &folder : streams->folders) {
    folder.numStreams = 1;
    streams->streamSizes.push_back(folder.unpackSize());
    streams->streamCrcDefined.push_back(folder.crcDefined ? 1 : 0);
    streams->streamCrcs.push_back(folder.crc);
  }
}

// Sizes of the files inside each folder: all but the last are stored, the last
// is what remains of the folder.
bool QV7zHeaderParser::readSubStreamSizes(QV7zStreams *streams, uint64_t id) {
  for (const QV7zFolder &folder : streams->folders) {
    if (folder.numStreams == 0) continue;
    // Without a size property only a folder with one stream can be resolved, as its single size is
    // the whole folder.
    if (id != kIdSize && folder.numStreams != 1) return false;
    uint64_t sum = 0;
    for (uint64_t j = 1; j < folder.numStreams; ++j) {
      uint64_t size = 0;
      // Comparing with what remains keeps `sum` within the folder, so no subtraction wraps. For a
      // folder of 100 bytes with three streams, stored sizes 30 and 50 leave 20 for the last.
      if (!m_r.number(&size) || size > folder.unpackSize() - sum) return false;
      sum += size;
      streams->streamSizes.push_back(size);
    }
    streams->streamSizes.push_back(folder.unpackSize() - sum);
  }
  return true;
}

// Reads the stream counts, sizes and CRCs of the folders. `id` always holds the property that was
// read but not yet handled, and it is passed from one phase to the next.
bool QV7zHeaderParser::readSubStreams(QV7zStreams *streams) {
  for (QV7zFolder &folder : streams->folders) folder.numStreams = 1;
  uint64_t id = 0;
  if (!m_r.number(&id)) return false;
  for (;;) {
    if (id == kIdNumUnpackStream) {
      // A folder with n streams stores n - 1 sizes of at least one byte each, hence the limit of
      // the bytes left plus one.
      for (QV7zFolder &folder : streams->folders)
        if (!m_r.numberUpTo(m_r.left() + 1, &folder.numStreams)) return false;
    } else if (id == kIdCrc || id == kIdSize || id == kIdEnd) {
      break;
    } else if (!skipData()) {
      return false;
    }
    if (!m_r.number(&id)) return false;
  }
  // All but one stream per folder need a stored size, so the total is bounded
  // by what is left of the header.
  uint64_t total = 0;
  for (const QV7zFolder &folder : streams->folders) {
    total += folder.numStreams;
    if (total > m_r.left() + streams->folders.size()) return false;
  }
  streams->streamSizes.clear();
  if (!readSubStreamSizes(streams, id)) return false;
  // Only a size property has been consumed at this point; if `id` is the CRC or end mark, it is
  // still waiting for the loop below.
  if (id == kIdSize && !m_r.number(&id)) return false;
  streams->streamCrcDefined.clear();
  streams->streamCrcs.clear();
  uint64_t unknown = 0;
  for (const QV7zFolder &folder : streams->folders) {
    // The CRC of a folder with one stream is already that stream's CRC, so the header doesn't
    // repeat it. With one such folder and another of three streams, three digests follow, not
    // four.
    const bool known = folder.numStreams == 1 && folder.crcDefined;
    for (uint64_t j = 0; j < folder.numStreams; ++j) {
      streams->streamCrcDefined.push_back(known ? 1 : 0);
      streams->streamCrcs.push_back(known ? folder.crc : 0);
    }
    if (!known) unknown += folder.numStreams;
  }
  for (;;) {
    if (id == kIdEnd) return true;
    if (id == kIdCrc) {
      std::vector<uint8_t> defined;
      std::vector<uint32_t> crcs;
      if (!readDigests(unknown, &defined, &crcs)) return false;
      uint64_t next = 0;
      // The stored digests go, in order, to the streams that had no CRC, so `next` moves on only
      // for those.
      for (size_t i = 0; i < streams->streamCrcDefined.size(); ++i) {
        if (streams->streamCrcDefined[i] != 0) continue;
        streams->streamCrcDefined[i] = defined[next];
        streams->streamCrcs[i] = crcs[next];
        ++next;
      }
    } else if (!skipData()) {
      return false;
    }
    if (!m_r.number(&id)) return false;
  }
}

// Assigns each folder its packed streams and refuses unpack sizes that no
// coder could produce from that much packed data.
bool QV7zHeaderParser::checkFolders(QV7zStreams *streams) {
  uint64_t nextPack = 0;
  for (QV7zFolder &folder : streams->folders) {
    // Packed streams are handed out in folder order, so the first index and the number of packed
    // in-streams are enough to find them later.
    folder.firstPack = static_cast<uint32_t>(nextPack);
    nextPack += folder.packedIn.size();
    if (nextPack > streams->packSizes.size()) return false;
    uint64_t packed = 0;
    for (uint64_t i = folder.firstPack; i < nextPack; ++i) packed += streams->packSizes[i];
    // Dividing the size avoids the overflow that multiplying the packed total could cause.
    // Intermediate out-streams are tested too, not just the folder's result.
    for (uint64_t size : folder.outSizes)
      if (size / kQV7zMaxExpansion > packed) return false;
  }
  return true;
}

// Sections must come in this order, though each may be absent; `id` looks one ahead. Folders are
// checked before they are divided, so implausible sizes are refused early. Folders without pack
// info fail there as well, since each needs a packed stream.
bool QV7zHeaderParser::readStreamsInfo(QV7zStreams *streams) {
  uint64_t id = 0;
  if (!m_r.number(&id)) return false;
  if (id == kIdPackInfo) {
    if (!readPackInfo(streams) || !m_r.number(&id)) return false;
  }
  if (id == kIdUnpackInfo) {
    if (!readUnpackInfo(streams) || !m_r.number(&id)) return false;
  }
  if (!checkFolders(streams)) return false;
  if (id == kIdSubStreamsInfo) {
    if (!readSubStreams(streams) || !m_r.number(&id)) return false;
  } else {
    defaultSubStreams(streams);
  }
  return id == kIdEnd;
}

// Names are UTF-16, low byte first, each closed by a zero unit: 41 00 00 00 is the name "A". The
// part must hold exactly one name per file; too few units or any left over fail the header.
bool QV7zHeaderParser::readNames(QV7zReader part, uint64_t numFiles, std::vector<QV7zEntry> *entries) {
  uint8_t external = 0;
  if (!part.byte(&external) || external != 0 || part.left() % 2 != 0) return false;
  for (uint64_t i = 0; i < numFiles; ++i) {
    QV7zEntry &entry = (*entries)[i];
    entry.name.clear();
    entry.hasName = true;
    for (;;) {
      uint8_t low = 0;
      uint8_t high = 0;
      if (!part.byte(&low) || !part.byte(&high)) return false;
      const uint16_t unit = static_cast<uint16_t>(low | (high << 8));
      if (unit == 0) break;
      entry.name.push_back(unit);
    }
  }
  return part.left() == 0;
}

// Values are stored only for files whose bit is set, one after another, so the reader must not
// advance for the others.
bool QV7zHeaderParser::readAttributes(QV7zReader part, uint64_t numFiles, std::vector<QV7zEntry> *entries) {
  std::vector<uint8_t> defined;
  uint8_t external = 0;
  if (!part.definedBits(numFiles, &defined) || !part.byte(&external) || external != 0) return false;
  for (uint64_t i = 0; i < numFiles; ++i) {
    QV7zEntry &entry = (*entries)[i];
    entry.attribDefined = defined[i] != 0;
    if (entry.attribDefined && !part.uint32le(&entry.attrib)) return false;
  }
  return true;
}

bool QV7zHeaderParser::readFilesInfo(const QV7zStreams &streams, std::vector<QV7zEntry> *entries) {
  const uint64_t numStreams = streams.streamSizes.size();
  uint64_t numFiles = 0;
  // A file either has a stream or needs a bit in the empty-stream field, and one header byte holds
  // eight bits. Ten streams and two bytes left thus allow at most 10 + 16 = 26 files.
  if (!m_r.number(&numFiles) || numFiles > kMaxEntries || numFiles > numStreams + m_r.left() * 8) return false;
  entries->assign(numFiles, QV7zEntry());
  std::vector<uint8_t> emptyStream(numFiles, 0);
  std::vector<uint8_t> emptyFile;
  bool sawEmptyStream = false;
  for (;;) {
    uint64_t type = 0;
    uint64_t size = 0;
    QV7zReader part(nullptr, 0);
    if (!m_r.number(&type)) return false;
    if (type == kIdEnd) break;
    // The main reader is already past the property here, so its position is right whether the
    // handler uses all, some or none of the part.
    if (!m_r.number(&size) || !m_r.split(size, &part)) return false;
    bool ok = true;
    if (type == kIdEmptyStream) {
      ok = part.bits(numFiles, &emptyStream);
      sawEmptyStream = true;
    } else if (type == kIdEmptyFile) {
      // This field has one bit per empty stream, not per file, so its length is known only after
      // the empty-stream property.
      ok = sawEmptyStream && part.bits(qv_count_set(emptyStream), &emptyFile);
    } else if (type == kIdName) {
      ok = readNames(part, numFiles, entries);
    } else if (type == kIdWinAttributes) {
      ok = readAttributes(part, numFiles, entries);
    }
    // Times, anti-items, start positions and padding are skipped by their size.
    if (!ok) return false;
  }
  // assignStreams indexes the stream tables without a bounds test and depends on this exact match.
  if (numFiles - qv_count_set(emptyStream) != numStreams) return false;
  return assignStreams(streams, emptyStream, &emptyFile, entries);
}

// Files with data take the folders' streams in order; an empty stream is a
// folder unless its empty-file bit says otherwise.
bool QV7zHeaderParser::assignStreams(const QV7zStreams &streams, const std::vector<uint8_t> &emptyStream,
                                     std::vector<uint8_t> *emptyFile, std::vector<QV7zEntry> *entries) {
  // Without an empty-file property the missing bits become 0, which makes every entry without a
  // stream a directory.
  emptyFile->resize(qv_count_set(emptyStream), 0);
  uint64_t stream = 0;
  uint64_t empty = 0;
  uint32_t folder = 0;
  uint64_t inFolder = 0;
  uint64_t offset = 0;
  for (size_t i = 0; i < entries->size(); ++i) {
    QV7zEntry &entry = (*entries)[i];
    if (emptyStream[i] != 0) {
      // `empty` counts only entries without data. With empty-stream bits 0 1 1 and empty-file bits
      // 0 1, the first entry takes stream 0, the second is a directory and the third an empty
      // file.
      entry.isDir = (*emptyFile)[empty++] == 0;
      continue;
    }
    // A loop and not a single step, because folders may hold no streams at all and several of them
    // may follow each other.
    while (inFolder >= streams.folders[folder].numStreams) {
      if (folder + 1 >= streams.folders.size()) return false;
      ++folder;
      inFolder = 0;
      offset = 0;
    }
    entry.hasStream = true;
    entry.folder = folder;
    // The offset is the position in the folder's unpacked data, not in the archive file: sizes 30,
    // 50 and 20 start at 0, 30 and 80.
    entry.offset = offset;
    entry.size = streams.streamSizes[stream];
    entry.crcDefined = streams.streamCrcDefined[stream] != 0;
    entry.crc = streams.streamCrcs[stream];
    offset += entry.size;
    ++inFolder;
    ++stream;
  }
  return true;
}

// Archive properties, streams and files must come in this order. Streams with no file list are
// refused, while a header with neither yields an empty archive.
bool QV7zHeaderParser::readHeader(QV7zStreams *streams, std::vector<QV7zEntry> *entries) {
  uint64_t id = 0;
  if (!m_r.number(&id)) return false;
  if (id == kIdArchiveProperties) {
    if (!skipArchiveProperties() || !m_r.number(&id)) return false;
  }
  // Additional streams hold data for external properties, which no writer uses.
  if (id == kIdAdditionalStreamsInfo) return false;
  if (id == kIdMainStreamsInfo) {
    if (!readStreamsInfo(streams) || !m_r.number(&id)) return false;
  }
  if (id == kIdFilesInfo) {
    if (!readFilesInfo(*streams, entries) || !m_r.number(&id)) return false;
  } else if (!streams->streamSizes.empty()) {
    return false;
  }
  return id == kIdEnd;
}

}  // namespace

bool QV7zArchive::readHeaderBytes(Buffer *header) const {
  uint8_t start[kSignatureHeaderSize];
  // Layout of the start header: the signature in bytes 0 to 5, the major version at 6, a CRC at 8
  // covering the 20 bytes from 12 on, and in those the header's offset, its size and its CRC.
  if (m_fileSize < kSignatureHeaderSize || !qv_read_at(m_fd, 0, start, sizeof start)) return false;
  if (std::memcmp(start, kSignature, sizeof kSignature) != 0 || start[6] != 0) return false;
  if (crc32_z(0L, start + 12, 20) != qv_le32(start + 8)) return false;
  const uint64_t offset = qv_le64(start + 12);
  const uint64_t size = qv_le64(start + 20);
  const uint64_t room = m_fileSize - kSignatureHeaderSize;
  // Checked in this order so that nothing wraps: in a file of 1000 bytes the room is 968, and an
  // offset of 900 leaves at most 68 for the size.
  if (offset > room || size > room - offset || size > kQV7zHeaderMax) return false;
  header->data.reset(new uint8_t[size]);
  header->size = size;
  if (!qv_read_at(m_fd, kSignatureHeaderSize + offset, header->data.get(), size)) return false;
  return crc32_z(0L, header->data.get(), size) == qv_le32(start + 28);
}

// An encoded header is a streams description whose first folder unpacks to
// the real header.
bool QV7zArchive::unpackEncodedHeader(Buffer *header) const {
  // Starts again at the first byte, because the parser in open that looked at the id keeps its own
  // position.
  QV7zHeaderParser parser(header->data.get(), header->size, m_fileSize);
  QV7zStreams streams;
  uint64_t id = 0;
  if (!parser.nextId(&id) || id != kIdEncodedHeader) return false;
  if (!parser.readStreamsInfo(&streams) || streams.folders.empty()) return false;
  const uint64_t size = streams.folders[0].unpackSize();
  if (size == 0 || size > kQV7zHeaderMax) return false;
  std::unique_ptr<uint8_t[]> in(new uint8_t[kQV7zReadBuffer]);
  // Decoded into a buffer of its own, and `header` is replaced only on success, because `parser`
  // reads from the old bytes.
  Buffer decoded;
  decoded.data.reset(new uint8_t[size]);
  decoded.size = size;
  QVBigAllocator heapOnly;
  qv_big_init(&heapOnly, nullptr);
  if (qv7z_decode_folder(m_fd, streams, 0, decoded.data.get(), &heapOnly, in.get()) != QV7zStatus::Ok) return false;
  *header = std::move(decoded);
  return true;
}

// Keeps the descriptor for later reads and doesn't close it. The tables from an earlier open are
// dropped first, so the object can be used again.
bool QV7zArchive::open(int fd, uint64_t fileSize) {
  m_fd = fd;
  m_fileSize = fileSize;
  m_streams = QV7zStreams();
  m_entries.clear();
  // Sizes from the header can still ask for more memory than there is; the two handlers below turn
  // that into an ordinary failed open.
  try {
    Buffer header;
    if (!readHeaderBytes(&header)) return false;
    if (header.size == 0) return true;  // an archive with nothing in it
    for (int level = 0; level < kMaxHeaderLevels; ++level) {
      QV7zHeaderParser parser(header.data.get(), header.size, m_fileSize);
      uint64_t id = 0;
      if (!parser.nextId(&id)) return false;
      if (id == kIdHeader) {
        if (parser.readHeader(&m_streams, &m_entries)) return true;
        break;
      }
      if (!unpackEncodedHeader(&header)) break;
    }
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {
  }
  // readHeader fills the members directly and may fail halfway, so whatever it stored is cleared
  // here.
  m_streams = QV7zStreams();
  m_entries.clear();
  return false;
}
