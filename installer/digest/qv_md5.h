#pragma once
// MD5 (RFC 1321) for checking downloaded archives against their known digest.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class QVProgressSink;

// Running digest: the four chaining words, the bytes taken so far and the
// bytes of an incomplete block.
struct QVMD5State {
  uint32_t words[4];
  uint64_t count;
  uint8_t buffer[64];
};

// Starts a digest with the RFC's initial chaining values.
void qv_md5_init(QVMD5State *state);
// Adds bytes; every complete 64-byte block is transformed at once and the
// remainder waits in the buffer.
void qv_md5_update(QVMD5State *state, const void *bytes, size_t length);
// The block transform of RFC 1321 on one 64-byte block.
void qv_md5_block(QVMD5State *state, const uint8_t block[64]);
// Pads, appends the bit length and writes the 16-byte digest. The state is
// spent afterwards.
void qv_md5_final(QVMD5State *state, uint8_t digest[16]);
// The 16 bytes as 32 lower-case hexadecimal digits.
std::string qv_md5_hex(const uint8_t digest[16]);

// Digest of a file as 32 lower-case hexadecimal digits, read 1 MiB at a time.
// With a sink: progress after each piece (whenever it grew by 0.01) and a
// cancel check between pieces. Nothing (no value) for an empty path, a file
// that cannot be opened or read, or a cancel.
std::optional<std::string> QVFileMD5Progress(const std::string &path, QVProgressSink *sink);
