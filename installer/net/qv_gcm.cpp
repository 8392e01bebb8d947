/*
 * Decrypts and authenticates AES-256-GCM messages with the x86 AES and carry-less multiply
 * instructions. Setting a key expands it into 15 round keys and the first four powers of the hash
 * key, which each later open call only reads. Opening hashes the additional data, then hashes and
 * decrypts the ciphertext in one pass, four blocks at a time while it can, and compares the tag
 * last. Plaintext is therefore written before the verdict is known, and the caller must discard it
 * when the result is false. The key must be set before anything is opened.
 */
#include "qv_gcm.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

// Enables these instructions for the marked functions alone, so the rest can be built for a plain
// x86-64 processor. Calling them on a processor without the features faults, hence Supported().
#define QV_GCM_TARGET __attribute__((target("aes,pclmul,ssse3,sse4.1")))

namespace {

// GCM numbers its bits opposite to the multiply instruction; reversing the bytes leaves a fixed
// shift by one, which qv_reduce makes up for. The function is its own inverse, so it also turns
// the state back into tag order.
QV_GCM_TARGET inline __m128i qv_reverse(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

QV_GCM_TARGET inline __m128i qv_load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
QV_GCM_TARGET inline void qv_store(uint8_t *p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x); }

// Each word of a round key is the previous round key's word xor every word before it.
QV_GCM_TARGET inline __m128i qv_prefix_xor(__m128i previous) {
  // Words (a, b, c, d), lowest first, become (a, a^b, a^b^c, a^b^c^d).
  __m128i t = _mm_slli_si128(previous, 4);
  previous = _mm_xor_si128(previous, t);
  t = _mm_slli_si128(t, 4);
  previous = _mm_xor_si128(previous, t);
  t = _mm_slli_si128(t, 4);
  return _mm_xor_si128(previous, t);
}

// One step of the AES-256 key schedule: the next even and odd round keys.
QV_GCM_TARGET inline __m128i qv_expand_even(__m128i previous, __m128i assist) {
  // 0xFF spreads the top word of the assist result: the last key word rotated, substituted and
  // mixed with the round constant.
  return _mm_xor_si128(qv_prefix_xor(previous), _mm_shuffle_epi32(assist, 0xFF));
}

QV_GCM_TARGET inline __m128i qv_expand_odd(__m128i even, __m128i previous) {
  // 0xAA spreads the word that was substituted only, since AES-256 uses neither rotation nor
  // constant in the odd steps. The constant 0x00 therefore has no effect.
  return _mm_xor_si128(qv_prefix_xor(previous), _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0x00), 0xAA));
}

struct QVRoundKeys {
  __m128i k[15];
};

QV_GCM_TARGET inline QVRoundKeys qv_round_keys(const uint8_t (*keys)[16]) {
  QVRoundKeys r;
  // An aligned load, so the key table must lie on a 16-byte boundary.
  for (int i = 0; i < 15; ++i) r.k[i] = _mm_load_si128(reinterpret_cast<const __m128i *>(keys[i]));
  return r;
}

// AES-256 has 14 rounds: key 0 is mixed in first, keys 1 to 13 drive full rounds, and key 14 the
// last, which skips the column mixing.
QV_GCM_TARGET inline __m128i qv_encrypt(const QVRoundKeys &r, __m128i x) {
  x = _mm_xor_si128(x, r.k[0]);
  for (int i = 1; i < 14; ++i) x = _mm_aesenc_si128(x, r.k[i]);
  return _mm_aesenclast_si128(x, r.k[14]);
}

// The 256-bit carry-less product of two byte-reversed field elements.
struct QVWide {
  __m128i low;
  __m128i high;
};

QV_GCM_TARGET inline QVWide qv_multiply(__m128i a, __m128i b) {
  const __m128i low = _mm_clmulepi64_si128(a, b, 0x00);
  const __m128i high = _mm_clmulepi64_si128(a, b, 0x11);
  // The two cross products belong 64 bits up, so their sum is split between the upper half of low
  // and the lower half of high. Nothing is reduced yet, which lets several products be added
  // first.
  const __m128i middle = _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x10), _mm_clmulepi64_si128(a, b, 0x01));
  return {_mm_xor_si128(low, _mm_slli_si128(middle, 8)), _mm_xor_si128(high, _mm_srli_si128(middle, 8))};
}

QV_GCM_TARGET inline void qv_accumulate(QVWide *sum, const QVWide &term) {
  sum->low = _mm_xor_si128(sum->low, term.low);
  sum->high = _mm_xor_si128(sum->high, term.high);
}

// Reduces a product modulo the GCM polynomial (in the bit-reflected order the
// byte-reversed representation gives: shift left by one, then fold the low half).
QV_GCM_TARGET inline __m128i qv_reduce(QVWide w) {
  __m128i low = w.low;
  __m128i high = w.high;
  // The shift works on 32-bit lanes, so each lane's top bit is saved and moved into the next lane.
  // The top bit of the low half crosses into the high half.
  __m128i carryLow = _mm_srli_epi32(low, 31);
  __m128i carryHigh = _mm_srli_epi32(high, 31);
  low = _mm_slli_epi32(low, 1);
  high = _mm_slli_epi32(high, 1);
  const __m128i across = _mm_srli_si128(carryLow, 12);
  carryHigh = _mm_slli_si128(carryHigh, 4);
  carryLow = _mm_slli_si128(carryLow, 4);
  low = _mm_or_si128(low, carryLow);
  high = _mm_or_si128(_mm_or_si128(high, carryHigh), across);

  // Folds by the polynomial x^128 + x^7 + x^2 + x + 1. The left shifts by 31, 30 and 25 supply the
  // bits that the right shifts by 1, 2 and 7 below lose at lane borders.
  __m128i a = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi32(low, 31), _mm_slli_epi32(low, 30)), _mm_slli_epi32(low, 25));
  const __m128i spill = _mm_srli_si128(a, 4);
  a = _mm_slli_si128(a, 12);
  low = _mm_xor_si128(low, a);
  __m128i b = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi32(low, 1), _mm_srli_epi32(low, 2)), _mm_srli_epi32(low, 7));
  b = _mm_xor_si128(b, spill);
  low = _mm_xor_si128(low, b);
  return _mm_xor_si128(high, low);
}

// One GHASH step: add the block to the state, then multiply by the hash key.
QV_GCM_TARGET inline __m128i qv_hash_block(__m128i state, __m128i block, __m128i h) {
  return qv_reduce(qv_multiply(_mm_xor_si128(state, qv_reverse(block)), h));
}

// A final block shorter than 16 bytes, zero-padded.
QV_GCM_TARGET inline __m128i qv_load_partial(const uint8_t *p, size_t length) {
  // The length must not exceed 16. Copying first avoids reading past the end of the input.
  alignas(16) uint8_t padded[16] = {};
  std::memcpy(padded, p, length);
  return _mm_load_si128(reinterpret_cast<const __m128i *>(padded));
}

QV_GCM_TARGET inline __m128i qv_counter_block(__m128i base, uint32_t counter) {
  // The counter sits big-endian in the last four bytes, so 2 is stored as 00 00 00 02.
  return _mm_insert_epi32(base, static_cast<int>(__builtin_bswap32(counter)), 3);
}

QV_GCM_TARGET void qv_set_key(const uint8_t key[32], uint8_t (*roundKeys)[16], uint8_t (*powers)[16]) {
  __m128i k[15];
  k[0] = qv_load(key);
  k[1] = qv_load(key + 16);
  // Each even key needs the odd key just before it, so the order is fixed. The round constant
  // doubles from 0x01 to 0x40 over the seven even steps.
  k[2] = qv_expand_even(k[0], _mm_aeskeygenassist_si128(k[1], 0x01));
  k[3] = qv_expand_odd(k[2], k[1]);
  k[4] = qv_expand_even(k[2], _mm_aeskeygenassist_si128(k[3], 0x02));
  k[5] = qv_expand_odd(k[4], k[3]);
  k[6] = qv_expand_even(k[4], _mm_aeskeygenassist_si128(k[5], 0x04));
  k[7] = qv_expand_odd(k[6], k[5]);
  k[8] = qv_expand_even(k[6], _mm_aeskeygenassist_si128(k[7], 0x08));
  k[9] = qv_expand_odd(k[8], k[7]);
  k[10] = qv_expand_even(k[8], _mm_aeskeygenassist_si128(k[9], 0x10));
  k[11] = qv_expand_odd(k[10], k[9]);
  k[12] = qv_expand_even(k[10], _mm_aeskeygenassist_si128(k[11], 0x20));
  k[13] = qv_expand_odd(k[12], k[11]);
  k[14] = qv_expand_even(k[12], _mm_aeskeygenassist_si128(k[13], 0x40));
  for (int i = 0; i < 15; ++i) _mm_store_si128(reinterpret_cast<__m128i *>(roundKeys[i]), k[i]);

  QVRoundKeys r;
  for (int i = 0; i < 15; ++i) r.k[i] = k[i];
  // The hash key is the encryption of an all-zero block, kept byte-reversed like all operands of
  // the multiply.
  const __m128i h = qv_reverse(qv_encrypt(r, _mm_setzero_si128()));
  __m128i power = h;
  for (int i = 0; i < 4; ++i) {
    // powers[0] holds H and powers[3] holds H^4, the order in which qv_open loads them.
    _mm_store_si128(reinterpret_cast<__m128i *>(powers[i]), power);
    power = qv_reduce(qv_multiply(power, h));
  }
}

QV_GCM_TARGET bool qv_open(const uint8_t (*roundKeys)[16], const uint8_t (*powers)[16], const uint8_t *nonce,
                           const uint8_t *aad, size_t aadLength, const uint8_t *in, size_t length,
                           const uint8_t *tag, uint8_t *out) {
  const QVRoundKeys r = qv_round_keys(roundKeys);
  const __m128i h1 = _mm_load_si128(reinterpret_cast<const __m128i *>(powers[0]));
  const __m128i h2 = _mm_load_si128(reinterpret_cast<const __m128i *>(powers[1]));
  const __m128i h3 = _mm_load_si128(reinterpret_cast<const __m128i *>(powers[2]));
  const __m128i h4 = _mm_load_si128(reinterpret_cast<const __m128i *>(powers[3]));

  alignas(16) uint8_t j0[16] = {};
  // The nonce fills the front of the block, and qv_counter_block replaces the last four bytes for
  // each use.
  std::memcpy(j0, nonce, QVGcmOpener::kNonceBytes);
  const __m128i base = _mm_load_si128(reinterpret_cast<const __m128i *>(j0));

  __m128i state = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= aadLength; i += 16) state = qv_hash_block(state, qv_load(aad + i), h1);
  // Additional data is padded by itself, so 13 bytes make one block with three zeros and the
  // ciphertext starts a fresh block.
  if (i < aadLength) state = qv_hash_block(state, qv_load_partial(aad + i, aadLength - i), h1);

  uint32_t counter = 2;  // 1 makes the tag's mask
  i = 0;
  // For 100 bytes this loop runs once with counters 2 to 5, the next twice with 6 and 7, and the
  // last 4 bytes use 8. All input of a step is loaded before output is stored, so in and out may
  // be the same buffer.
  for (; i + 64 <= length; i += 64, counter += 4) {
    const __m128i c0 = qv_load(in + i);
    const __m128i c1 = qv_load(in + i + 16);
    const __m128i c2 = qv_load(in + i + 32);
    const __m128i c3 = qv_load(in + i + 48);
    __m128i k0 = _mm_xor_si128(qv_counter_block(base, counter), r.k[0]);
    __m128i k1 = _mm_xor_si128(qv_counter_block(base, counter + 1), r.k[0]);
    __m128i k2 = _mm_xor_si128(qv_counter_block(base, counter + 2), r.k[0]);
    __m128i k3 = _mm_xor_si128(qv_counter_block(base, counter + 3), r.k[0]);
    for (int round = 1; round < 14; ++round) {
      k0 = _mm_aesenc_si128(k0, r.k[round]);
      k1 = _mm_aesenc_si128(k1, r.k[round]);
      k2 = _mm_aesenc_si128(k2, r.k[round]);
      k3 = _mm_aesenc_si128(k3, r.k[round]);
    }
    // Four blocks hashed with one reduction: ((S + C0)H^4 + C1 H^3 + C2 H^2 + C3 H).
    QVWide sum = qv_multiply(_mm_xor_si128(state, qv_reverse(c0)), h4);
    qv_accumulate(&sum, qv_multiply(qv_reverse(c1), h3));
    qv_accumulate(&sum, qv_multiply(qv_reverse(c2), h2));
    qv_accumulate(&sum, qv_multiply(qv_reverse(c3), h1));
    state = qv_reduce(sum);
    qv_store(out + i, _mm_xor_si128(c0, _mm_aesenclast_si128(k0, r.k[14])));
    qv_store(out + i + 16, _mm_xor_si128(c1, _mm_aesenclast_si128(k1, r.k[14])));
    qv_store(out + i + 32, _mm_xor_si128(c2, _mm_aesenclast_si128(k2, r.k[14])));
    qv_store(out + i + 48, _mm_xor_si128(c3, _mm_aesenclast_si128(k3, r.k[14])));
  }
  for (; i + 16 <= length; i += 16, ++counter) {
    const __m128i c = qv_load(in + i);
    state = qv_hash_block(state, c, h1);
    qv_store(out + i, _mm_xor_si128(c, qv_encrypt(r, qv_counter_block(base, counter))));
  }
  if (i < length) {
    const size_t rest = length - i;
    const __m128i c = qv_load_partial(in + i, rest);
    // The hash covers the padded ciphertext, never the plaintext.
    state = qv_hash_block(state, c, h1);
    alignas(16) uint8_t plain[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(plain),
                    _mm_xor_si128(c, qv_encrypt(r, qv_counter_block(base, counter))));
    // Copies only the remaining bytes, so out needs no room beyond length.
    std::memcpy(out + i, plain, rest);
  }

  // The lengths block: bit counts of the additional data and of the ciphertext, big-endian.
  const __m128i lengths = _mm_set_epi64x(static_cast<long long>(static_cast<uint64_t>(aadLength) * 8),
                                         static_cast<long long>(static_cast<uint64_t>(length) * 8));
  // The lengths are already in reversed order, with the additional data's count in the upper half,
  // so no qv_reverse is applied.
  state = qv_reduce(qv_multiply(_mm_xor_si128(state, lengths), h1));
  const __m128i expected = _mm_xor_si128(qv_reverse(state), qv_encrypt(r, qv_counter_block(base, 1)));
  const __m128i difference = _mm_xor_si128(expected, qv_load(tag));
  // Checks all 16 tag bytes at once, so the time taken does not show where a wrong tag first
  // differs.
  return _mm_testz_si128(difference, difference) != 0;
}

}  // namespace

#endif

bool QVGcmOpener::Supported() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
         __builtin_cpu_supports("sse4.1");
#else
  return false;
#endif
}

QVGcmOpener::~QVGcmOpener() {
  // Writing through volatile keeps the compiler from dropping stores to an object that is about to
  // disappear.
  volatile uint8_t *keys = &m_roundKeys[0][0];
  for (size_t i = 0; i < sizeof m_roundKeys; ++i) keys[i] = 0;
  volatile uint8_t *powers = &m_hashPowers[0][0];
  for (size_t i = 0; i < sizeof m_hashPowers; ++i) powers[i] = 0;
}

#if defined(__x86_64__)
void QVGcmOpener::setKey(const uint8_t key[kKeyBytes]) { qv_set_key(key, m_roundKeys, m_hashPowers); }

bool QVGcmOpener::open(const uint8_t nonce[kNonceBytes], const uint8_t *aad, size_t aadLength, const uint8_t *in,
                       size_t length, const uint8_t tag[kTagBytes], uint8_t *out) const {
  return qv_open(m_roundKeys, m_hashPowers, nonce, aad, aadLength, in, length, tag, out);
}
#else
// On other processors the key is ignored and open always fails, so callers must ask Supported()
// first.
void QVGcmOpener::setKey(const uint8_t *) {}

bool QVGcmOpener::open(const uint8_t *, const uint8_t *, size_t, const uint8_t *, size_t, const uint8_t *,
                       uint8_t *) const {
  return false;
}
#endif
