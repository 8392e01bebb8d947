// The fast AES-256-GCM opener against the TLS library's own GCM: every length
// around the four-block stride and the partial last block, additional data of
// the sizes TLS uses and others, in place and apart, and every tampering refused.
#include <gtest/gtest.h>
#include <mbedtls/gcm.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qv_gcm.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes qv_random_bytes(std::mt19937 &random, size_t size) {
  Bytes bytes(size);
  for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// The tag is sized to 16 bytes from the start because qv_seal hands its data pointer to the
// library, which writes the full tag there. The ciphertext is sized later, to the length of the
// plain text.
struct Sealed {
  Bytes ciphertext;
  Bytes tag = Bytes(16);
};

// Seals with the library in one call, so the opener is judged against an independent result. The
// checks are EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
// returns a value.
Sealed qv_seal(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &plain) {
  mbedtls_gcm_context gcm;
  mbedtls_gcm_init(&gcm);
  EXPECT_EQ(0, mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key.data(), 256));
  Sealed sealed;
  sealed.ciphertext.resize(plain.size());
  EXPECT_EQ(0, mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, plain.size(), nonce.data(), nonce.size(),
                                         aad.data(), aad.size(), plain.data(), sealed.ciphertext.data(), 16,
                                         sealed.tag.data()));
  mbedtls_gcm_free(&gcm);
  return sealed;
}

}  // namespace

TEST(QVGcmOpener, OpensWhatTheTlsLibrarySealsAndNothingElse) {
  if (!QVGcmOpener::Supported()) GTEST_SKIP() << "this processor lacks AES or carry-less multiply instructions";
  std::mt19937 random(2026);
  // Lengths 63, 64 and 65 lie around one stride of four 16-byte blocks, and 127 to 129 around two.
  // 79 is one stride plus 15 bytes, so a partial block follows it directly.
  const size_t lengths[] = {0, 1, 15, 16, 17, 31, 48, 63, 64, 65, 79, 127, 128, 129, 1000, 16384, 16408};
  const size_t aadLengths[] = {0, 13, 16, 17, 40};
  for (size_t length : lengths) {
    for (size_t aadLength : aadLengths) {
      const Bytes key = qv_random_bytes(random, 32);
      const Bytes nonce = qv_random_bytes(random, 12);
      const Bytes aad = qv_random_bytes(random, aadLength);
      const Bytes plain = qv_random_bytes(random, length);
      const Sealed sealed = qv_seal(key, nonce, aad, plain);
      QVGcmOpener opener;
      opener.setKey(key.data());
      SCOPED_TRACE("length " + std::to_string(length) + ", additional data " + std::to_string(aadLength));

      // The extra byte holds 0xEE and must still hold it after the call, which catches a write
      // past the end. It also keeps the output pointer valid when length is 0.
      Bytes out(length + 1, 0xEE);
      ASSERT_TRUE(opener.open(nonce.data(), aad.data(), aad.size(), sealed.ciphertext.data(), length,
                              sealed.tag.data(), out.data()));
      EXPECT_EQ(plain, Bytes(out.begin(), out.begin() + static_cast<long>(length)));
      EXPECT_EQ(0xEE, out[length]) << "wrote past the end";

      // Input and output are the same buffer here, so the opener must have used each ciphertext
      // byte before it overwrites it.
      Bytes inPlace = sealed.ciphertext;
      ASSERT_TRUE(opener.open(nonce.data(), aad.data(), aad.size(), inPlace.data(), length, sealed.tag.data(),
                              inPlace.data()));
      EXPECT_EQ(plain, inPlace);

      // One flipped bit in the ciphertext, the additional data, the nonce or the tag.
      for (int part = 0; part < 4; ++part) {
        // Fresh copies for each part, so just one input is damaged at a time. The order is
        // ciphertext 0, additional data 1, nonce 2, tag 3, and the call below picks them by these
        // indexes.
        std::vector<Bytes> inputs = {sealed.ciphertext, aad, nonce, sealed.tag};
        Bytes &damaged = inputs[part];
        // Length 0 leaves no bit to flip, and the modulo below would divide by zero.
        if (damaged.empty()) continue;
        damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        EXPECT_FALSE(opener.open(inputs[2].data(), inputs[1].data(), inputs[1].size(), inputs[0].data(), length,
                                 inputs[3].data(), out.data()))
            << "part " << part;
      }
    }
  }
}
