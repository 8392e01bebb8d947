// LZMA and LZMA2 decoding into a ring window.
//
// Speed comes from three things: literal and tree bits are decoded without
// branches (they are close to random, so a branch would be mispredicted half
// the time); the input is checked once per symbol, not once per byte, against
// a limit that leaves room for the longest symbol; and matches are copied
// sixteen bytes at a time, which may write up to fifteen bytes past the match
// into the oldest part of the window. Those bytes are farther back than any
// distance the stream may use: the ring is kRingSlack bytes larger than the
// window the distances are checked against.
#include "qv_lzma_dec.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qv_alloc_big.h"

namespace {

constexpr uint32_t kTopValue = 1u << 24;
constexpr unsigned kProbBits = 11;
constexpr uint32_t kProbInit = (1u << kProbBits) / 2;
constexpr unsigned kMoveBits = 5;

constexpr unsigned kStates = 12;
constexpr unsigned kPosStatesMax = 16;
constexpr unsigned kLiteralStates = 7;  // states below this follow a literal
constexpr unsigned kEndPosModelIndex = 14;
constexpr unsigned kFullDistances = 128;
constexpr unsigned kAlignBits = 4;
constexpr unsigned kMatchMinLen = 2;
constexpr unsigned kLiteralCoderSize = 0x300;
constexpr unsigned kLzma2LcLpMax = 4;  // LZMA alone allows up to 12
constexpr uint32_t kEndMarker = 0xFFFFFFFFu;

// Every symbol reads at most this many packed bytes (one per bit at worst:
// 5 flags, 10 length bits, 6 slot bits and 30 distance bits for a match).
constexpr size_t kMaxSymbolInput = 64;
// The ring is this much larger than the window of valid distances.
constexpr size_t kRingSlack = 64;
constexpr size_t kWindowMin = 4096;
constexpr size_t kStepMax = 256 * 1024;
constexpr size_t kInputCapacity = 256 * 1024;

struct QVLenProbs {
  uint16_t choice;
  uint16_t choice2;
  uint16_t low[kPosStatesMax][8];
  uint16_t mid[kPosStatesMax][8];
  uint16_t high[256];
};

struct QVLzmaProbs {
  uint16_t isMatch[kStates][kPosStatesMax];
  uint16_t isRep[kStates];
  uint16_t isRepG0[kStates];
  uint16_t isRepG1[kStates];
  uint16_t isRepG2[kStates];
  uint16_t isRep0Long[kStates][kPosStatesMax];
  uint16_t posSlot[4][64];
  uint16_t specPos[kFullDistances - kEndPosModelIndex];
  uint16_t align[1u << kAlignBits];
  QVLenProbs len;
  QVLenProbs repLen;
};

// The range decoder's registers, kept in locals by the decoding loop.
struct QVRange {
  uint32_t range;
  uint32_t code;
  const uint8_t *in;

  inline void normalize() {
    if (range < kTopValue) {
      range <<= 8;
      code = (code << 8) | *in++;
    }
  }

  // A bit whose outcome steers the decoder: branching is the cheaper form.
  inline unsigned bit(uint16_t *prob) {
    normalize();
    const uint32_t p = *prob;
    const uint32_t bound = (range >> kProbBits) * p;
    if (code < bound) {
      range = bound;
      *prob = static_cast<uint16_t>(p + (((1u << kProbBits) - p) >> kMoveBits));
      return 0;
    }
    range -= bound;
    code -= bound;
    *prob = static_cast<uint16_t>(p - (p >> kMoveBits));
    return 1;
  }

  // A bit inside a tree, without a branch: `zero` is all ones when the bit is
  // 0 (the subtraction borrows). Moving the probability towards 2017 with a
  // floor shift equals moving it towards 2048 with the usual truncating shift
  // (probabilities never pass 2017).
  inline unsigned treeBit(uint16_t *prob) {
    normalize();
    const uint32_t p = *prob;
    const uint32_t bound = (range >> kProbBits) * p;
    const uint32_t zero = static_cast<uint32_t>((static_cast<uint64_t>(code) - bound) >> 32);
    const uint32_t rest = range - bound;
    range = rest ^ ((rest ^ bound) & zero);
    code -= bound & ~zero;
    const int32_t target = static_cast<int32_t>(2017u & zero);
    *prob = static_cast<uint16_t>(static_cast<int32_t>(p) - ((static_cast<int32_t>(p) - target) >> kMoveBits));
    return (zero + 1) & 1u;
  }

  template <unsigned Bits>
  inline unsigned tree(uint16_t *probs) {
    unsigned symbol = 1;
#pragma GCC unroll 8
    for (unsigned i = 0; i < Bits; ++i) symbol = (symbol << 1) | treeBit(probs + symbol);
    return symbol - (1u << Bits);
  }

  // `first` may be one less than zero: the tree's root is entry 1.
  inline unsigned reverseTree(uint16_t *probs, size_t first, unsigned bits) {
    unsigned symbol = 1;
    unsigned result = 0;
    for (unsigned i = 0; i < bits; ++i) {
      const unsigned b = treeBit(probs + (first + symbol));
      symbol = (symbol << 1) | b;
      result |= b << i;
    }
    return result;
  }

  inline uint32_t direct(unsigned bits) {
    uint32_t result = 0;
    do {
      normalize();
      range >>= 1;
      const uint32_t mask = 0u - static_cast<uint32_t>(code >= range);
      code -= range & mask;
      result = (result << 1) | (mask & 1u);
    } while (--bits != 0);
    return result;
  }

  inline unsigned length(QVLenProbs &probs, unsigned posState) {
    if (bit(&probs.choice) == 0) return tree<3>(probs.low[posState]);
    if (bit(&probs.choice2) == 0) return 8 + tree<3>(probs.mid[posState]);
    return 16 + tree<8>(probs.high);
  }

  // The distance of a new match, less one; kEndMarker marks the stream's end.
  inline uint32_t distance(QVLzmaProbs &probs, unsigned len) {
    const unsigned slot = tree<6>(probs.posSlot[len < 4 ? len : 3]);
    if (slot < 4) return slot;
    const unsigned directBits = (slot >> 1) - 1;
    uint32_t dist = (2u | (slot & 1u)) << directBits;
    if (slot < kEndPosModelIndex) return dist + reverseTree(probs.specPos, size_t{dist} - slot - 1, directBits);
    dist += direct(directBits - kAlignBits) << kAlignBits;
    return dist + reverseTree(probs.align, 0, kAlignBits);
  }
};

inline unsigned qv_next_state_literal(unsigned state) { return state < 4 ? 0 : state < 10 ? state - 3 : state - 6; }

// lc, lp and pb packed in one byte.
bool qv_read_lclppb(uint8_t byte, unsigned *lc, unsigned *lp, unsigned *pb) {
  if (byte >= 9 * 5 * 5) return false;
  *lc = byte % 9;
  *lp = (byte / 9) % 5;
  *pb = byte / 45;
  return true;
}

}  // namespace

struct QVLzmaDecoder::Impl {
  QVLzmaSetup setup;
  uint8_t props[5] = {};

  // Ring window: `ring` bytes used as a ring, kRingSlack more allocated past
  // its end for copies that run over.
  uint8_t *window = nullptr;
  size_t ring = 0;
  size_t dictionary = 0;  // distances are checked against this
  size_t pos = 0;         // where the next byte goes
  size_t readPos = 0;     // the first byte not yet handed out
  size_t pending = 0;     // decoded bytes not yet handed out
  size_t step = 0;        // most bytes decoded at once

  // Packed input: [inPos, inEnd) are valid bytes of the stream; at least
  // kMaxSymbolInput readable bytes follow the buffer's capacity.
  uint8_t *input = nullptr;
  size_t capacity = 0;
  const uint8_t *inPos = nullptr;
  const uint8_t *inEnd = nullptr;
  uint64_t readOffset = 0;  // the next packed byte to read from the reader

  QVLzmaProbs *probs = nullptr;
  uint16_t *literal = nullptr;  // kLiteralCoderSize << (lc + lp) probabilities
  unsigned lc = 0, lp = 0, pb = 0;
  uint32_t range = 0, code = 0;
  unsigned state = 0;
  uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
  uint64_t processed = 0;  // bytes since the last dictionary reset
  size_t remainLen = 0;    // bytes of a match still to copy
  uint64_t decoded = 0;    // bytes since the start
  bool sawEndMarker = false;
  bool endChecked = false;

  // LZMA2 chunk state.
  bool needDictReset = true;
  bool needProps = true;
  size_t chunkLeft = 0;  // bytes still to decode in the current chunk
  bool chunkStored = false;
  const uint8_t *chunkEnd = nullptr;

  QVLzmaStatus status = QVLzmaStatus::Ok;

  ~Impl() {
    qv_free_window(window);
    std::free(input);
    delete probs;
    delete[] literal;
  }

  QVLzmaStatus start(const QVLzmaSetup &s);
  QVLzmaStatus fill();
  QVLzmaStatus fillLzma();
  QVLzmaStatus fillLzma2();
  QVLzmaStatus lzma2Header();
  QVLzmaStatus checkEnd();
  QVLzmaStatus ensure(size_t bytes);
  bool initRange(const uint8_t *in);
  void resetState();
  void resetDictionary();
  void copyStored(size_t count);
  QVLzmaStatus refill();
  bool decode(size_t limit, const uint8_t *inCheck);
};

QVLzmaDecoder::QVLzmaDecoder() = default;

QVLzmaDecoder::~QVLzmaDecoder() { delete m_impl; }

QVLzmaStatus QVLzmaDecoder::start(const QVLzmaSetup &setup) {
  delete m_impl;
  m_handed = 0;
  m_impl = new (std::nothrow) Impl;
  if (m_impl == nullptr) return QVLzmaStatus::NoMemory;
  m_impl->status = m_impl->start(setup);
  return m_impl->status;
}

QVLzmaStatus QVLzmaDecoder::Impl::start(const QVLzmaSetup &s) {
  setup = s;
  uint64_t dict = 0;
  if (s.format == QVLzmaFormat::Lzma) {
    if (s.props == nullptr || s.propsSize < 5) return QVLzmaStatus::Unsupported;
    if (!qv_read_lclppb(s.props[0], &lc, &lp, &pb)) return QVLzmaStatus::Unsupported;
    dict = static_cast<uint64_t>(s.props[1]) | (static_cast<uint64_t>(s.props[2]) << 8) |
           (static_cast<uint64_t>(s.props[3]) << 16) | (static_cast<uint64_t>(s.props[4]) << 24);
  } else {
    if (s.props == nullptr || s.propsSize != 1 || s.props[0] > 40) return QVLzmaStatus::Unsupported;
    const unsigned bits = s.props[0];
    dict = bits == 40 ? 0xFFFFFFFFull : (2ull | (bits & 1)) << (bits / 2 + 11);
  }
  std::memcpy(props, s.props, std::min<size_t>(s.propsSize, sizeof props));
  setup.props = props;
  if (s.reader == nullptr) return QVLzmaStatus::Unsupported;

  // Distances never reach past the output, so a dictionary larger than the
  // output would only cost memory (or let a hostile header ask for 4 GiB).
  const uint64_t window64 = std::max<uint64_t>(std::min<uint64_t>(dict, s.unpackSize), kWindowMin);
  if (window64 > SIZE_MAX / 2) return QVLzmaStatus::NoMemory;
  dictionary = static_cast<size_t>(window64);
  ring = dictionary + kRingSlack;
  step = std::min(kStepMax, dictionary / 2);
  window = static_cast<uint8_t *>(qv_alloc_window(ring + kRingSlack));
  // The input buffer never needs to be larger than the packed stream.
  capacity = static_cast<size_t>(std::min<uint64_t>(s.packSize, kInputCapacity));
  input = static_cast<uint8_t *>(std::calloc(capacity + kMaxSymbolInput, 1));
  probs = new (std::nothrow) QVLzmaProbs;
  // LZMA2 may change lc and lp from chunk to chunk, within its own limit.
  const unsigned literalBits = s.format == QVLzmaFormat::Lzma ? lc + lp : kLzma2LcLpMax;
  literal = new (std::nothrow) uint16_t[kLiteralCoderSize << literalBits];
  if (window == nullptr || input == nullptr || probs == nullptr || literal == nullptr) return QVLzmaStatus::NoMemory;
  inPos = inEnd = input;
  resetDictionary();
  if (s.format == QVLzmaFormat::Lzma) {
    resetState();
    const QVLzmaStatus ready = ensure(5);
    if (ready != QVLzmaStatus::Ok) return ready;
    if (!initRange(inPos)) return QVLzmaStatus::DataError;
    inPos += 5;
  }
  return QVLzmaStatus::Ok;
}

void QVLzmaDecoder::Impl::resetState() {
  uint16_t *all = reinterpret_cast<uint16_t *>(probs);
  std::fill(all, all + sizeof(QVLzmaProbs) / sizeof(uint16_t), static_cast<uint16_t>(kProbInit));
  std::fill(literal, literal + (kLiteralCoderSize << (lc + lp)), static_cast<uint16_t>(kProbInit));
  state = 0;
  rep0 = rep1 = rep2 = rep3 = 0;
}

void QVLzmaDecoder::Impl::resetDictionary() {
  processed = 0;
  // The byte before the first one counts as zero for the literal coder.
  window[pos == 0 ? ring - 1 : pos - 1] = 0;
}

bool QVLzmaDecoder::Impl::initRange(const uint8_t *in) {
  if (in[0] != 0) return false;
  code = (static_cast<uint32_t>(in[1]) << 24) | (static_cast<uint32_t>(in[2]) << 16) |
         (static_cast<uint32_t>(in[3]) << 8) | in[4];
  range = 0xFFFFFFFFu;
  return true;
}

// Moves the unread bytes to the front of the buffer and reads as many more
// as fit.
QVLzmaStatus QVLzmaDecoder::Impl::refill() {
  const size_t have = static_cast<size_t>(inEnd - inPos);
  std::memmove(input, inPos, have);
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(setup.packSize - readOffset, capacity - have));
  if (piece > 0 && !setup.reader(setup.user, readOffset, input + have, piece)) return QVLzmaStatus::ReadError;
  readOffset += piece;
  inPos = input;
  inEnd = input + have + piece;
  return QVLzmaStatus::Ok;
}

// Makes at least `bytes` packed bytes contiguous at inPos.
QVLzmaStatus QVLzmaDecoder::Impl::ensure(size_t bytes) {
  if (static_cast<size_t>(inEnd - inPos) >= bytes) return QVLzmaStatus::Ok;
  const QVLzmaStatus status = refill();
  if (status != QVLzmaStatus::Ok) return status;
  return static_cast<size_t>(inEnd - inPos) >= bytes ? QVLzmaStatus::Ok : QVLzmaStatus::DataError;
}

void QVLzmaDecoder::Impl::copyStored(size_t count) {
  while (count > 0) {
    const size_t n = std::min(count, ring - pos);
    std::memcpy(window + pos, inPos, n);
    inPos += n;
    pos += n;
    if (pos == ring) pos = 0;
    count -= n;
    pending += n;
    processed += n;
    decoded += n;
  }
}

// Decodes symbols until the output reaches `limit` (an index of the ring, not
// beyond its end) or the input passes `inCheck`. False on damaged data.
bool QVLzmaDecoder::Impl::decode(size_t limit, const uint8_t *inCheck) {
  QVRange rc{range, code, inPos};
  uint8_t *const win = window;
  const size_t ringSize = ring;
  size_t out = pos;
  unsigned st = state;
  uint32_t r0 = rep0, r1 = rep1, r2 = rep2, r3 = rep3;
  uint64_t done = processed;
  const uint64_t dictSize = dictionary;
  const unsigned pbMask = (1u << pb) - 1;
  const unsigned lpMask = (1u << lp) - 1;
  const unsigned lcBits = lc;
  QVLzmaProbs &p = *probs;
  uint16_t *const literalProbs = literal;
  bool ok = true;

  // A match cut short by the last limit goes on first.
  size_t len = remainLen;
  goto copy;

  while (out < limit) {
    if (rc.in > inCheck) break;
    {
      const unsigned posState = static_cast<unsigned>(done) & pbMask;
      if (rc.bit(&p.isMatch[st][posState]) == 0) {
        const unsigned prev = win[out == 0 ? ringSize - 1 : out - 1];
        uint16_t *lit =
            literalProbs + kLiteralCoderSize * (((static_cast<unsigned>(done) & lpMask) << lcBits) + (prev >> (8 - lcBits)));
        unsigned symbol = 1;
        if (st < kLiteralStates) {
#pragma GCC unroll 8
          for (int i = 0; i < 8; ++i) symbol = (symbol << 1) | rc.treeBit(lit + symbol);
        } else {
          const size_t from = out > r0 ? out - r0 - 1 : out + ringSize - r0 - 1;
          unsigned matchByte = win[from];
          unsigned offs = 0x100;
#pragma GCC unroll 8
          for (int i = 0; i < 8; ++i) {
            matchByte <<= 1;
            const unsigned matchBit = matchByte & offs;
            const unsigned b = rc.treeBit(lit + offs + matchBit + symbol);
            symbol = (symbol << 1) | b;
            offs &= matchBit ^ (b - 1u);
          }
        }
        win[out++] = static_cast<uint8_t>(symbol);
        ++done;
        st = qv_next_state_literal(st);
        continue;
      }
      if (rc.bit(&p.isRep[st]) == 0) {
        len = rc.length(p.len, posState);
        st = st < kLiteralStates ? 7 : 10;
        const uint32_t dist = rc.distance(p, static_cast<unsigned>(len));
        if (dist == kEndMarker) {
          sawEndMarker = true;
          break;
        }
        if (dist >= (done < dictSize ? done : dictSize)) {
          ok = false;
          break;
        }
        r3 = r2;
        r2 = r1;
        r1 = r0;
        r0 = dist;
      } else {
        if (done == 0) {
          ok = false;
          break;
        }
        if (rc.bit(&p.isRepG0[st]) == 0) {
          if (rc.bit(&p.isRep0Long[st][posState]) == 0) {
            st = st < kLiteralStates ? 9 : 11;
            const size_t from = out > r0 ? out - r0 - 1 : out + ringSize - r0 - 1;
            win[out] = win[from];
            ++out;
            ++done;
            continue;
          }
        } else {
          uint32_t dist;
          if (rc.bit(&p.isRepG1[st]) == 0) {
            dist = r1;
          } else {
            if (rc.bit(&p.isRepG2[st]) == 0) {
              dist = r2;
            } else {
              dist = r3;
              r3 = r2;
            }
            r2 = r1;
          }
          r1 = r0;
          r0 = dist;
        }
        len = rc.length(p.repLen, posState);
        st = st < kLiteralStates ? 8 : 11;
      }
      len += kMatchMinLen;
    }
  copy:
    if (len != 0) {
      const size_t n = std::min(len, limit - out);
      const size_t dist = static_cast<size_t>(r0) + 1;
      const size_t from = out >= dist ? out - dist : out + ringSize - dist;
      uint8_t *dest = win + out;
      if (dist >= 16 && from + n <= ringSize) {
        // Sixteen bytes at a time; the last piece may run up to fifteen bytes
        // past the match (see the top of the file).
        const uint8_t *src = win + from;
        size_t k = 0;
        do {
          std::memcpy(dest + k, src + k, 16);
          k += 16;
        } while (k < n);
      } else {
        size_t s = from;
        for (size_t k = 0; k < n; ++k) {
          dest[k] = win[s];
          if (++s == ringSize) s = 0;
        }
      }
      out += n;
      done += n;
      len -= n;
    }
  }

  range = rc.range;
  code = rc.code;
  inPos = rc.in;
  decoded += out - pos;
  pending += out - pos;
  pos = out == ringSize ? 0 : out;
  state = st;
  rep0 = r0;
  rep1 = r1;
  rep2 = r2;
  rep3 = r3;
  processed = done;
  remainLen = len;
  return ok;
}

QVLzmaStatus QVLzmaDecoder::Impl::fillLzma() {
  size_t want = static_cast<size_t>(std::min<uint64_t>({setup.unpackSize - decoded, step, ring - pos}));
  while (want > 0) {
    // Short of the stream's last piece, a symbol starts only where the
    // longest one still fits in the buffer.
    const bool last = readOffset == setup.packSize;
    const uint8_t *inCheck = last ? inEnd : inEnd - kMaxSymbolInput;
    if (inPos > inCheck) {
      if (last) return QVLzmaStatus::DataError;  // read past the end
      const QVLzmaStatus status = refill();
      if (status != QVLzmaStatus::Ok) return status;
      continue;
    }
    const uint64_t before = decoded;
    if (!decode(pos + want, inCheck) || sawEndMarker) return QVLzmaStatus::DataError;
    want -= static_cast<size_t>(decoded - before);
  }
  return QVLzmaStatus::Ok;
}

QVLzmaStatus QVLzmaDecoder::Impl::lzma2Header() {
  QVLzmaStatus status = ensure(1);
  if (status != QVLzmaStatus::Ok) return status;
  const unsigned control = inPos[0];
  if (control == 0) return QVLzmaStatus::DataError;  // the end, before the declared size
  if (control == 1 || control == 2) {
    status = ensure(3);
    if (status != QVLzmaStatus::Ok) return status;
    const size_t size = ((static_cast<size_t>(inPos[1]) << 8) | inPos[2]) + 1;
    if (control == 1) {
      needProps = true;
      needDictReset = false;
      resetDictionary();
    } else if (needDictReset) {
      return QVLzmaStatus::DataError;
    }
    if (size > setup.unpackSize - decoded) return QVLzmaStatus::DataError;
    status = ensure(3 + size);
    if (status != QVLzmaStatus::Ok) return status;
    inPos += 3;
    chunkLeft = size;
    chunkStored = true;
    return QVLzmaStatus::Ok;
  }
  if (control < 0x80) return QVLzmaStatus::DataError;
  const unsigned mode = (control >> 5) & 3;
  const size_t header = mode >= 2 ? 6 : 5;
  status = ensure(header);
  if (status != QVLzmaStatus::Ok) return status;
  const size_t unpacked = (((static_cast<size_t>(control) & 0x1F) << 16) | (static_cast<size_t>(inPos[1]) << 8) |
                           inPos[2]) + 1;
  const size_t packed = ((static_cast<size_t>(inPos[3]) << 8) | inPos[4]) + 1;
  if (mode == 3) {
    needDictReset = false;
    resetDictionary();
  } else if (needDictReset) {
    return QVLzmaStatus::DataError;
  }
  if (mode >= 2) {
    if (!qv_read_lclppb(inPos[5], &lc, &lp, &pb) || lc + lp > kLzma2LcLpMax) return QVLzmaStatus::DataError;
    needProps = false;
  } else if (needProps) {
    return QVLzmaStatus::DataError;
  }
  if (mode >= 1) resetState();
  if (unpacked > setup.unpackSize - decoded || packed < 5) return QVLzmaStatus::DataError;
  status = ensure(header + packed);
  if (status != QVLzmaStatus::Ok) return status;
  inPos += header;
  chunkEnd = inPos + packed;
  if (!initRange(inPos)) return QVLzmaStatus::DataError;
  inPos += 5;
  chunkLeft = unpacked;
  chunkStored = false;
  return QVLzmaStatus::Ok;
}

QVLzmaStatus QVLzmaDecoder::Impl::fillLzma2() {
  while (pending == 0) {
    if (chunkLeft == 0) {
      const QVLzmaStatus status = lzma2Header();
      if (status != QVLzmaStatus::Ok) return status;
    }
    const size_t want = std::min({chunkLeft, step, ring - pos});
    if (chunkStored) {
      copyStored(want);
      chunkLeft -= want;
      continue;
    }
    const size_t before = decoded;
    if (!decode(pos + want, chunkEnd)) return QVLzmaStatus::DataError;
    const size_t made = static_cast<size_t>(decoded - before);
    if (sawEndMarker || made != want) return QVLzmaStatus::DataError;
    chunkLeft -= made;
    if (chunkLeft == 0) {
      // The chunk must end with its last match and use its packed bytes exactly.
      QVRange rc{range, code, inPos};
      rc.normalize();
      if (remainLen != 0 || rc.in != chunkEnd || rc.code != 0) return QVLzmaStatus::DataError;
      inPos = rc.in;
      range = rc.range;
    }
  }
  return QVLzmaStatus::Ok;
}

QVLzmaStatus QVLzmaDecoder::Impl::checkEnd() {
  endChecked = true;
  if (setup.format == QVLzmaFormat::Lzma2) {
    const QVLzmaStatus status = ensure(1);
    if (status != QVLzmaStatus::Ok) return status;
    if (*inPos++ != 0) return QVLzmaStatus::DataError;
  } else {
    if (remainLen != 0) return QVLzmaStatus::DataError;
    QVRange rc{range, code, inPos};
    rc.normalize();
    const bool atEnd = rc.in == inEnd && readOffset == setup.packSize;
    if (!atEnd || rc.code != 0) {
      // Streams may carry an end mark even when their size is known; the
      // mark is all that may be left.
      const uint64_t left = static_cast<uint64_t>(inEnd - inPos) + (setup.packSize - readOffset);
      if (left > capacity) return QVLzmaStatus::DataError;
      const QVLzmaStatus status = ensure(static_cast<size_t>(left));
      if (status != QVLzmaStatus::Ok) return status;
      rc = QVRange{range, code, inPos};
      const unsigned posState = static_cast<unsigned>(processed) & ((1u << pb) - 1);
      if (rc.bit(&probs->isMatch[state][posState]) == 0 || rc.bit(&probs->isRep[state]) != 0)
        return QVLzmaStatus::DataError;
      const unsigned len = rc.length(probs->len, posState);
      if (rc.distance(*probs, len) != kEndMarker) return QVLzmaStatus::DataError;
      rc.normalize();
      if (rc.in != inEnd || rc.code != 0) return QVLzmaStatus::DataError;
    }
    inPos = rc.in;
  }
  return inPos == inEnd && readOffset == setup.packSize ? QVLzmaStatus::Ok : QVLzmaStatus::DataError;
}

QVLzmaStatus QVLzmaDecoder::Impl::fill() {
  if (decoded < setup.unpackSize) {
    const QVLzmaStatus status = setup.format == QVLzmaFormat::Lzma ? fillLzma() : fillLzma2();
    if (status != QVLzmaStatus::Ok) return status;
  }
  if (decoded == setup.unpackSize && !endChecked) return checkEnd();
  return QVLzmaStatus::Ok;
}

QVLzmaStatus QVLzmaDecoder::next(size_t max, const uint8_t **data, size_t *got) {
  *data = nullptr;
  *got = 0;
  if (m_impl == nullptr) return QVLzmaStatus::Unsupported;
  Impl &d = *m_impl;
  if (d.status != QVLzmaStatus::Ok) return d.status;
  if (d.pending == 0) {
    d.status = d.fill();
    if (d.status != QVLzmaStatus::Ok) return d.status;
    if (d.pending == 0) return QVLzmaStatus::Ok;
  }
  const size_t n = std::min({max, d.pending, d.ring - d.readPos});
  *data = d.window + d.readPos;
  *got = n;
  d.readPos += n;
  if (d.readPos == d.ring) d.readPos = 0;
  d.pending -= n;
  m_handed += n;
  return QVLzmaStatus::Ok;
}
