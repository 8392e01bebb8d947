// MD5 against the RFC 1321 test suite and the system's md5sum, and the file
// digest's reading, progress and cancel rules.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "fetch_test_support.h"
#include "qv_md5.h"

namespace {

using vt_test::RecordingSink;
using vt_test::TempDir;

std::string DigestOf(const std::string &bytes, size_t chunk) {
  QVMD5State state;
  qv_md5_init(&state);
  for (size_t at = 0; at < bytes.size(); at += chunk)
    qv_md5_update(&state, bytes.data() + at, std::min(chunk, bytes.size() - at));
  uint8_t digest[16];
  qv_md5_final(&state, digest);
  return qv_md5_hex(digest);
}

struct Vector {
  const char *input;
  const char *digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(QVMD5, MatchesTheRfcTestSuiteWholeAndInPieces) {
  for (const Vector &v : kRfcVectors) {
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{1000}}) {
      EXPECT_EQ(DigestOf(v.input, chunk), v.digest) << "\"" << v.input << "\" in pieces of " << chunk;
    }
  }
}

TEST(QVMD5, PaddingAtEveryLengthAroundABlockMatchesMd5sum) {
  // 55, 56 and 64 bytes are where the length field moves to a second block.
  TempDir dir;
  const std::string bytes = vt_test::PseudoRandomBytes(130, 7);
  for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u}) {
    const std::string path = dir / "pad";
    vt_test::WriteFile(path, bytes.substr(0, length));
    EXPECT_EQ(DigestOf(bytes.substr(0, length), 17), vt_test::SystemMD5(path)) << length << " bytes";
  }
}

TEST(QVFileMD5Progress, LargeFileMatchesMd5sumWithOrderedProgress) {
  TempDir dir;
  const std::string path = dir / "large.bin";
  vt_test::WriteFile(path, vt_test::PseudoRandomBytes(24 * 1048576 + 12345, 42));
  RecordingSink sink;
  const auto digest = QVFileMD5Progress(path, &sink);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, vt_test::SystemMD5(path));
  // 25 pieces: each full one adds more than 1 % and reports; the short last
  // one adds too little to report again. Every piece is followed by a cancel check.
  ASSERT_EQ(sink.progress.size(), 24u);
  EXPECT_DOUBLE_EQ(sink.progress.back(), 24.0 * 1048576 / (24 * 1048576 + 12345));
  EXPECT_EQ(sink.cancelQueries, 25);
}

TEST(QVFileMD5Progress, ReportsOnlyWhenProgressGrewByOnePercent) {
  // 300 pieces of 1 MiB: each adds a third of a percent, so about every
  // third piece reports; the first always does. A sparse file costs no disk.
  TempDir dir;
  const std::string path = dir / "sparse.bin";
  vt_test::WriteFile(path, "x");
  ASSERT_EQ(truncate(path.c_str(), 300LL * 1048576), 0);
  RecordingSink sink;
  const auto digest = QVFileMD5Progress(path, &sink);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, vt_test::SystemMD5(path));
  ASSERT_FALSE(sink.progress.empty());
  EXPECT_DOUBLE_EQ(sink.progress.front(), 1.0 / 300);
  for (size_t i = 1; i < sink.progress.size(); ++i)
    EXPECT_GE(sink.progress[i] - sink.progress[i - 1], 0.01 - 1e-12) << "report " << i;
  EXPECT_LE(sink.progress.size(), 101u);
  EXPECT_GE(sink.progress.size(), 70u);
}

TEST(QVFileMD5Progress, EmptyFileAndExactPieceSize) {
  TempDir dir;
  const std::string empty = dir / "empty";
  vt_test::WriteFile(empty, "");
  RecordingSink emptySink;
  EXPECT_EQ(QVFileMD5Progress(empty, &emptySink), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_TRUE(emptySink.progress.empty());

  // One full piece, then the empty read that ends the loop.
  const std::string exact = dir / "exact";
  vt_test::WriteFile(exact, vt_test::PseudoRandomBytes(1048576, 3));
  RecordingSink sink;
  EXPECT_EQ(QVFileMD5Progress(exact, &sink), vt_test::SystemMD5(exact));
  EXPECT_EQ(sink.progress, std::vector<double>({1.0}));
  EXPECT_EQ(sink.cancelQueries, 1);
}

TEST(QVFileMD5Progress, CancelBetweenPiecesGivesNothing) {
  TempDir dir;
  const std::string path = dir / "big";
  vt_test::WriteFile(path, vt_test::PseudoRandomBytes(5 * 1048576, 9));
  RecordingSink sink;
  sink.cancelWhen = [](int query) { return query == 3; };
  EXPECT_FALSE(QVFileMD5Progress(path, &sink).has_value());
  EXPECT_EQ(sink.cancelQueries, 3);
  EXPECT_EQ(sink.progress.size(), 2u);
}

TEST(QVFileMD5Progress, UnknownSizeStillCancelsButNeverReportsProgress) {
  // Files under /proc claim a size of 0 but have content.
  RecordingSink reading;
  EXPECT_TRUE(QVFileMD5Progress("/proc/self/status", &reading).has_value());
  EXPECT_TRUE(reading.progress.empty());
  EXPECT_GE(reading.cancelQueries, 1);

  RecordingSink cancelling;
  cancelling.cancelWhen = [](int) { return true; };
  EXPECT_FALSE(QVFileMD5Progress("/proc/self/status", &cancelling).has_value());
  EXPECT_TRUE(cancelling.progress.empty());
}

TEST(QVFileMD5Progress, WithoutSinkAndUnreadablePaths) {
  TempDir dir;
  const std::string path = dir / "abc";
  vt_test::WriteFile(path, "abc");
  EXPECT_EQ(QVFileMD5Progress(path, nullptr), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_FALSE(QVFileMD5Progress("", nullptr).has_value());
  EXPECT_FALSE(QVFileMD5Progress(dir / "missing", nullptr).has_value());
  EXPECT_FALSE(QVFileMD5Progress(dir.path().string(), nullptr).has_value()) << "a folder cannot be read";
}

}  // namespace
