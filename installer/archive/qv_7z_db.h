#pragma once
// The 7z container reader: signature header, plain and encoded headers, pack,
// unpack and substream information, folders with their coders and bind pairs,
// and the files list. Every count and size is checked before anything is
// allocated for it, so a hostile header cannot ask for huge memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct QVBigAllocator;

// Method ids as the container stores them (big-endian id bytes).
enum : uint64_t {
  kQV7zCopy = 0x00,
  kQV7zDelta = 0x03,
  kQV7zArm64 = 0x0A,
  kQV7zLzma2 = 0x21,
  kQV7zLzma = 0x030101,
  kQV7zBcj = 0x03030103,
  kQV7zBcj2 = 0x0303011B,
  kQV7zPpc = 0x03030205,
  kQV7zIa64 = 0x03030401,
  kQV7zArm = 0x03030501,
  kQV7zArmThumb = 0x03030701,
  kQV7zSparc = 0x03030805,
};

struct QV7zCoder {
  uint64_t method = 0;
  uint32_t numIn = 1;   // packed side
  uint32_t numOut = 1;  // unpacked side
  std::vector<uint8_t> props;
};

struct QV7zBindPair {
  uint32_t in;   // this in-stream is fed by ...
  uint32_t out;  // ... this out-stream
};

struct QV7zFolder {
  std::vector<QV7zCoder> coders;
  std::vector<QV7zBindPair> bindPairs;
  std::vector<uint32_t> packedIn;  // in-stream fed by each of the folder's packed streams
  std::vector<uint64_t> outSizes;  // one per out-stream
  uint32_t firstPack = 0;          // index of the folder's first packed stream
  uint32_t mainOut = 0;            // the out-stream that is the folder's result
  bool crcDefined = false;
  uint32_t crc = 0;
  uint64_t numStreams = 1;  // files stored in this folder

  uint64_t unpackSize() const { return outSizes[mainOut]; }
};

// Where the packed data lies and how it unpacks.
struct QV7zStreams {
  std::vector<uint64_t> packOffsets;  // absolute file offsets
  std::vector<uint64_t> packSizes;
  std::vector<QV7zFolder> folders;
  // One record per stored file, folder by folder.
  std::vector<uint64_t> streamSizes;
  std::vector<uint8_t> streamCrcDefined;
  std::vector<uint32_t> streamCrcs;
};

struct QV7zEntry {
  std::vector<uint16_t> name;  // UTF-16 units without the closing zero
  bool hasName = false;
  bool hasStream = false;
  bool isDir = false;
  uint64_t size = 0;
  bool crcDefined = false;
  uint32_t crc = 0;
  uint32_t folder = 0;  // with a stream: its folder and its offset in the unpacked block
  uint64_t offset = 0;
  bool attribDefined = false;
  uint32_t attrib = 0;
};

enum class QV7zStatus { Ok, DataError, CrcError, NoMemory, Unsupported };

class QV7zArchive {
 public:
  // Reads the signature header and the (possibly encoded) header of the open
  // file. False when it is not a readable 7z archive.
  bool open(int fd, uint64_t fileSize);

  const std::vector<QV7zEntry> &entries() const { return m_entries; }
  const QV7zStreams &streams() const { return m_streams; }
  int fd() const { return m_fd; }

 private:
  struct Buffer {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
  };
  bool readHeaderBytes(Buffer *header) const;
  bool unpackEncodedHeader(Buffer *header) const;

  int m_fd = -1;
  uint64_t m_fileSize = 0;
  QV7zStreams m_streams;
  std::vector<QV7zEntry> m_entries;
};

// Largest plain or decoded header accepted.
constexpr uint64_t kQV7zHeaderMax = 64ull << 20;
// No coder chain gets more than this many bytes out of one packed byte: LZMA's
// own ceiling is about 7,100 (a long run of zeros), so a larger claim is a lie.
constexpr uint64_t kQV7zMaxExpansion = 1u << 15;

// Unpacks `folder` of `streams` into `out` (exactly its unpack size) and checks
// the folder's CRC when it has one. `inBuffer` (kQV7zReadBuffer bytes) carries
// packed data; intermediate streams come from `alloc`.
constexpr size_t kQV7zReadBuffer = 262144;

// Coders other 7z programs write that this one cannot run.
constexpr uint64_t kQV7zAes = 0x06F10701;
constexpr uint64_t kQV7zPpmd = 0x030401;
constexpr uint64_t kQV7zDeflate = 0x040108;
constexpr uint64_t kQV7zDeflate64 = 0x040109;
constexpr uint64_t kQV7zBzip2 = 0x040202;

// The first coder of the folder that this program cannot run, or false when
// it knows every one.
bool qv7z_unknown_coder(const QV7zFolder &folder, uint64_t *method);

QV7zStatus qv7z_decode_folder(int fd, const QV7zStreams &streams, uint32_t folder, uint8_t *out,
                              QVBigAllocator *alloc, uint8_t *inBuffer);

// Reads the unpacked bytes of one folder from its start, piece by piece,
// without holding the whole block and without copying them out: stored
// folders and LZMA/LZMA2 chains stream from the packed data, a BCJ2 graph is
// unpacked whole first. The
// folder's CRC, when it has one, is checked as its last byte is read. The
// first failure is kept and answered again by every later read.
class QV7zFolderStream {
 public:
  // `inBuffer` (kQV7zReadBuffer bytes) carries packed data; whole blocks come from `alloc`.
  QV7zFolderStream(int fd, const QV7zStreams &streams, uint32_t folder, QVBigAllocator *alloc, uint8_t *inBuffer);
  ~QV7zFolderStream();
  QV7zFolderStream(const QV7zFolderStream &) = delete;
  QV7zFolderStream &operator=(const QV7zFolderStream &) = delete;

  // The next bytes, at most `max` and at least one while any are left:
  // `*data` points into the stream's own memory and stays valid until the
  // next call; *got is 0 only at the end.
  QV7zStatus next(size_t max, const uint8_t **data, size_t *got);
  uint32_t folder() const { return m_folder; }
  uint64_t position() const { return m_position; }
  uint64_t size() const { return m_size; }

 private:
  struct State;
  QV7zStatus start(const QV7zFolder &folder);
  QV7zStatus readLzma(uint8_t *out, size_t want);

  std::unique_ptr<State> m_state;
  const int m_fd;
  const QV7zStreams &m_streams;
  const uint32_t m_folder;
  QVBigAllocator *const m_alloc;
  uint8_t *const m_in;
  uint64_t m_size = 0;
  uint64_t m_position = 0;
};

// BCJ2: rebuilds x86 code from its main stream, the CALL and JUMP address
// streams and the range-coded selector stream. False on damaged input.
bool qv_bcj2_decode(const uint8_t *main, size_t mainSize, const uint8_t *call, size_t callSize, const uint8_t *jump,
                    size_t jumpSize, const uint8_t *rc, size_t rcSize, uint8_t *out, size_t outSize);
