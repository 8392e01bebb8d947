// MD5 as RFC 1321 defines it, written for throughput: the block transform is
// fully unrolled and whole blocks are taken straight from the caller's bytes.

#include "qv_md5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "qv_progress_sink.h"

namespace {

constexpr size_t kBlockSize = 64;
// A multiple of the block size (16384 blocks), so full pieces are hashed straight from the read
// buffer with nothing carried over.
constexpr size_t kPieceSize = 1048576;
// Progress is reported again only once it has grown by this much.
constexpr double kProgressStep = 0.01;

// The shift must be 1 to 31, because shifting a 32-bit value by 32 is undefined; the steps below
// use 4 to 23. For example, 0x80000001 rotated by 4 gives 0x00000018.
inline uint32_t RotateLeft(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Words are little-endian whatever the host.
inline uint32_t LoadLE32(const uint8_t *p) {
  // Each byte is widened to unsigned before the shift, as a promoted int could overflow at 24
  // bits. The bytes 01 02 03 04 give 0x04030201.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLE32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The low half goes first, which makes all eight bytes little-endian.
inline void StoreLE64(uint8_t *p, uint64_t v) {
  StoreLE32(p, static_cast<uint32_t>(v));
  StoreLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The four auxiliary functions in the forms that need the fewest operations.
#define QV_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Takes the bit of x where z has a 1 and the bit of y where z has a 0; F does the same with x
// choosing between y and z.
#define QV_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QV_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define QV_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Only the first word is assigned. The calls pass the words in rotated order (a b c d, then d a b
// c), which replaces moving four values after each step. Additions wrap modulo 2^32, as MD5
// requires.
#define QV_MD5_STEP(f, a, b, c, d, k, t, s) \
  (a) = (b) + RotateLeft((a) + f((b), (c), (d)) + (k) + (t), (s))

// Reads blocks * 64 bytes from p, which needs no alignment because words are built byte by byte.
// The state stays in locals across blocks and is stored once at the end.
void TransformBlocks(uint32_t words[4], const uint8_t *p, size_t blocks) {
  uint32_t a = words[0], b = words[1], c = words[2], d = words[3];
  for (; blocks > 0; --blocks, p += kBlockSize) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE32(p + 4 * i);
    // The state before this block, added back after the 64 steps.
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // Round 1 takes the message words in order, 0 to 15.
    QV_MD5_STEP(QV_MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
    QV_MD5_STEP(QV_MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
    QV_MD5_STEP(QV_MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
    QV_MD5_STEP(QV_MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
    QV_MD5_STEP(QV_MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
    QV_MD5_STEP(QV_MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
    QV_MD5_STEP(QV_MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
    QV_MD5_STEP(QV_MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
    QV_MD5_STEP(QV_MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
    QV_MD5_STEP(QV_MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
    QV_MD5_STEP(QV_MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
    QV_MD5_STEP(QV_MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
    QV_MD5_STEP(QV_MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
    QV_MD5_STEP(QV_MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
    QV_MD5_STEP(QV_MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
    QV_MD5_STEP(QV_MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

    // Round 2 takes word (5i + 1) mod 16 at step i: 1, 6, 11, 0 and so on.
    QV_MD5_STEP(QV_MD5_G, a, b, c, d, x[1], 0xf61e2562u, 5);
    QV_MD5_STEP(QV_MD5_G, d, a, b, c, x[6], 0xc040b340u, 9);
    QV_MD5_STEP(QV_MD5_G, c, d, a, b, x[11], 0x265e5a51u, 14);
    QV_MD5_STEP(QV_MD5_G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
    QV_MD5_STEP(QV_MD5_G, a, b, c, d, x[5], 0xd62f105du, 5);
    QV_MD5_STEP(QV_MD5_G, d, a, b, c, x[10], 0x02441453u, 9);
    QV_MD5_STEP(QV_MD5_G, c, d, a, b, x[15], 0xd8a1e681u, 14);
    QV_MD5_STEP(QV_MD5_G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    QV_MD5_STEP(QV_MD5_G, a, b, c, d, x[9], 0x21e1cde6u, 5);
    QV_MD5_STEP(QV_MD5_G, d, a, b, c, x[14], 0xc33707d6u, 9);
    QV_MD5_STEP(QV_MD5_G, c, d, a, b, x[3], 0xf4d50d87u, 14);
    QV_MD5_STEP(QV_MD5_G, b, c, d, a, x[8], 0x455a14edu, 20);
    QV_MD5_STEP(QV_MD5_G, a, b, c, d, x[13], 0xa9e3e905u, 5);
    QV_MD5_STEP(QV_MD5_G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
    QV_MD5_STEP(QV_MD5_G, c, d, a, b, x[7], 0x676f02d9u, 14);
    QV_MD5_STEP(QV_MD5_G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

    // Round 3 takes word (3i + 5) mod 16: 5, 8, 11, 14, 1 and so on.
    QV_MD5_STEP(QV_MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
    QV_MD5_STEP(QV_MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
    QV_MD5_STEP(QV_MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
    QV_MD5_STEP(QV_MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
    QV_MD5_STEP(QV_MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
    QV_MD5_STEP(QV_MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
    QV_MD5_STEP(QV_MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
    QV_MD5_STEP(QV_MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
    QV_MD5_STEP(QV_MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
    QV_MD5_STEP(QV_MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
    QV_MD5_STEP(QV_MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
    QV_MD5_STEP(QV_MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
    QV_MD5_STEP(QV_MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
    QV_MD5_STEP(QV_MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
    QV_MD5_STEP(QV_MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
    QV_MD5_STEP(QV_MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

    // Round 4 takes word 7i mod 16: 0, 7, 14, 5 and so on.
    QV_MD5_STEP(QV_MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
    QV_MD5_STEP(QV_MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
    QV_MD5_STEP(QV_MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
    QV_MD5_STEP(QV_MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
    QV_MD5_STEP(QV_MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
    QV_MD5_STEP(QV_MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
    QV_MD5_STEP(QV_MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
    QV_MD5_STEP(QV_MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
    QV_MD5_STEP(QV_MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
    QV_MD5_STEP(QV_MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    QV_MD5_STEP(QV_MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
    QV_MD5_STEP(QV_MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
    QV_MD5_STEP(QV_MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
    QV_MD5_STEP(QV_MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
    QV_MD5_STEP(QV_MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    QV_MD5_STEP(QV_MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

    // Without this addition the 64 steps could simply be run backwards from the result.
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  words[0] = a;
  words[1] = b;
  words[2] = c;
  words[3] = d;
}

#undef QV_MD5_STEP
#undef QV_MD5_I
#undef QV_MD5_H
#undef QV_MD5_G
#undef QV_MD5_F

// Closes the descriptor on every path out of the file digest.
struct ScopedFd {
  int fd;
  explicit ScopedFd(int f) : fd(f) {}
  ~ScopedFd() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor a second time.
  ScopedFd(const ScopedFd &) = delete;
  ScopedFd &operator=(const ScopedFd &) = delete;
};

// Fills the piece as far as the file allows: short reads from the kernel do
// not end a piece early. Returns the byte count, or -1 on a read error.
ssize_t ReadPiece(int fd, uint8_t *piece, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, piece + got, size - got);
    if (n < 0) {
      // A signal interrupted the call before it read anything, so the same read is tried again.
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file. The bytes gathered so far are returned, and a count of 0 tells the caller that
    // nothing is left.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Size from the file's attributes with links followed; 0 when unknown.
uint64_t FileSizeOf(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// Reports progress for the bytes done so far when it grew enough since the
// last report; `lastReported` starts below 0 so the first piece always reports.
void ReportProgress(QVProgressSink *sink, uint64_t done, uint64_t size, double *lastReported) {
  // An unknown size or an empty file gives no fraction, and the division must not happen.
  if (size == 0) return;
  const double fraction = static_cast<double>(done) / static_cast<double>(size);
  // With 1 MiB pieces, a 50 MiB file grows by 2% each time and reports every piece, while a 1000
  // MiB file reports about every tenth.
  if (*lastReported < 0 || fraction - *lastReported >= kProgressStep) {
    sink->qvProgress(fraction);
    *lastReported = fraction;
  }
}

// Hashes from the descriptor's current position to the end of the file. A read error and a
// cancellation both give nullopt, so the caller cannot tell them apart by the result.
std::optional<std::string> DigestOpenFile(int fd, uint64_t size, QVProgressSink *sink) {
  // Kept on the heap because of its size; the bad_alloc this may throw is caught in
  // QVFileMD5Progress.
  std::unique_ptr<uint8_t[]> piece(new uint8_t[kPieceSize]);
  QVMD5State state;
  qv_md5_init(&state);
  uint64_t done = 0;
  double lastReported = -1.0;
  for (;;) {
    const ssize_t n = ReadPiece(fd, piece.get(), kPieceSize);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    qv_md5_update(&state, piece.get(), static_cast<size_t>(n));
    done += static_cast<uint64_t>(n);
    if (sink) {
      // Asked after each piece, the last one included, so a late cancellation still discards the
      // digest.
      if (sink->qvCancelled()) return std::nullopt;
      ReportProgress(sink, done, size, &lastReported);
    }
  }
  uint8_t digest[16];
  qv_md5_final(&state, digest);
  return qv_md5_hex(digest);
}

}  // namespace

// Must run before the first update. The buffer needs no clearing, because only bytes covered by
// the count are ever used from it.
void qv_md5_init(QVMD5State *state) {
  state->words[0] = 0x67452301u;
  state->words[1] = 0xefcdab89u;
  state->words[2] = 0x98badcfeu;
  state->words[3] = 0x10325476u;
  state->count = 0;
}

// Leaves the count and the buffer alone, so a block hashed this way is not part of the length that
// qv_md5_final appends.
void qv_md5_block(QVMD5State *state, const uint8_t block[64]) { TransformBlocks(state->words, block, 1); }

// Completes a partly filled buffer first, hashes whole blocks directly from the input, and keeps
// the rest. With 60 bytes held and 200 new ones, 4 complete the block, 192 are hashed as 3 blocks
// and 4 are kept.
void qv_md5_update(QVMD5State *state, const void *bytes, size_t length) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  size_t held = static_cast<size_t>(state->count % kBlockSize);
  // The held bytes are worked out from the old count, and the length is added before it is reduced
  // below; both depend on this order.
  state->count += length;
  if (held > 0) {
    const size_t take = length < kBlockSize - held ? length : kBlockSize - held;
    std::memcpy(state->buffer + held, p, take);
    held += take;
    p += take;
    length -= take;
    // Still not a full block, so all input is in the buffer and nothing can be hashed yet.
    if (held < kBlockSize) return;
    TransformBlocks(state->words, state->buffer, 1);
  }
  const size_t blocks = length / kBlockSize;
  if (blocks > 0) TransformBlocks(state->words, p, blocks);
  const size_t rest = length % kBlockSize;
  // The buffer is empty at this point, so the remainder goes to its start.
  if (rest > 0) std::memcpy(state->buffer, p + blocks * kBlockSize, rest);
}

// Uses up the state: padding and length pass through qv_md5_update, so qv_md5_init must run before
// the state is used again.
void qv_md5_final(QVMD5State *state, uint8_t digest[16]) {
  // Taken before the padding, which raises the count too.
  const uint64_t bitLength = state->count * 8;
  // A single 0x80 byte, zeros up to 56 bytes past a block boundary, then the
  // length: between 1 and 64 bytes of padding.
  uint8_t padding[kBlockSize + 8] = {0x80};
  const size_t held = static_cast<size_t>(state->count % kBlockSize);
  // Holding 55 bytes needs 1 byte of padding, and 55 + 1 + 8 fills one block. Holding 56 leaves no
  // room for the length, so 64 bytes are added and 56 + 64 + 8 fills two.
  const size_t padLength = held < 56 ? 56 - held : 120 - held;
  qv_md5_update(state, padding, padLength);
  uint8_t lengthBytes[8];
  StoreLE64(lengthBytes, bitLength);
  qv_md5_update(state, lengthBytes, sizeof lengthBytes);
  for (int i = 0; i < 4; ++i) StoreLE32(digest + 4 * i, state->words[i]);
}

std::string qv_md5_hex(const uint8_t digest[16]) {
  char text[33];
  // Each call writes two digits and a terminator that the next call overwrites; the last
  // terminator lands at index 32, hence 33 bytes.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return std::string(text, 32);
}

// Gives nullopt for an empty path, a file that cannot be opened or read, a cancellation, or lack
// of memory. The sink may be null, which turns off both progress and cancellation.
std::optional<std::string> QVFileMD5Progress(const std::string &path, QVProgressSink *sink) {
  if (path.empty()) return std::nullopt;
  const uint64_t size = FileSizeOf(path);
  ScopedFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return std::nullopt;
  try {
    return DigestOpenFile(file.fd, size, sink);
  } catch (const std::bad_alloc &) {
    return std::nullopt;
  }
}
