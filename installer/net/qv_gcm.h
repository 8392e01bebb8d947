#pragma once
// AES-256-GCM decryption with the processor's AES and carry-less multiply
// instructions, for the records of a TLS connection. The TLS library's own
// GCM handles one 16-byte block per call and is several times slower than
// the network; this one works on four blocks at a time.

#include <cstddef>
#include <cstdint>

class QVGcmOpener {
 public:
  enum { kKeyBytes = 32, kNonceBytes = 12, kTagBytes = 16 };

  // True when this processor has the instructions the opener needs.
  static bool Supported();

  QVGcmOpener() = default;
  ~QVGcmOpener();
  QVGcmOpener(const QVGcmOpener &) = delete;
  QVGcmOpener &operator=(const QVGcmOpener &) = delete;

  // A 256-bit key; only when Supported().
  void setKey(const uint8_t key[kKeyBytes]);
  // Decrypts `length` bytes of `in` into `out` (the same buffer or one that
  // does not overlap it) and checks the tag over `aad` and the ciphertext.
  // False when the tag does not match; `out` then holds nothing to use.
  bool open(const uint8_t nonce[kNonceBytes], const uint8_t *aad, size_t aadLength, const uint8_t *in, size_t length,
            const uint8_t tag[kTagBytes], uint8_t *out) const;

 private:
  alignas(16) uint8_t m_roundKeys[15][16] = {};
  alignas(16) uint8_t m_hashPowers[4][16] = {};  // H, H^2, H^3, H^4 in byte-reversed form
};
