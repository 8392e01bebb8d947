// 7z archives written by hand: unsafe and odd names, hostile counts and sizes,
// broken coder graphs, and checksum failures.
#include <gtest/gtest.h>
#include <lzma.h>

#include <filesystem>
#include <string>

#include "archive_test_support.h"
#include "qv_7z.h"
#include "qv_archive.h"

namespace {

namespace fs = std::filesystem;

// Each helper call starts afresh in the same temporary folder, so one test can loop over many
// archives without a result leaking from one case into the next.
class QV7zCraftedTest : public ::testing::Test {
 protected:
  bool extractBytes(const QVBytes &bytes, const std::string &root = "") {
    qv_write_file(m_dir / "crafted.7z", bytes);
    // Without this, a file left by an earlier case could satisfy or break the existence checks of
    // the current one.
    fs::remove_all(m_dir / "out");
    m_error.clear();
    return QVExtractArchive(m_dir / "crafted.7z", "7z", root, m_dir / "out", nullptr, &m_error);
  }
  std::string out(const std::string &relative) const { return m_dir / ("out/" + relative); }

  QVTestDir m_dir;
  std::string m_error;
};

// The name goes in as raw UTF-16 units, unchecked, so callers can pass lone surrogates,
// backslashes or an empty name.
QV7zFileSpec qv_file(const std::u16string &name, const std::string &text) {
  QV7zFileSpec f;
  f.name = name;
  f.data.assign(text.begin(), text.end());
  return f;
}

QVBytes qv_bytes(std::initializer_list<uint8_t> list) { return QVBytes(list); }

// A header with one packed stream of `packed` bytes, one folder given as raw
// bytes, its unpack sizes, and one file "f" using it.
QVBytes qv_one_folder_header(uint64_t packed, const QVBytes &folder, const std::vector<uint64_t> &unpackSizes) {
  // In 7z property ids: header, main streams, pack info at offset 0 with one stream, then its
  // size. Nothing checks `packed` against the real data, which lets a test claim more than it
  // supplies.
  QVBytes h = {0x01, 0x04, 0x06, 0x00, 0x01, 0x09};
  qv_7z_number(&h, packed);
  qv_append(&h, qv_bytes({0x00, 0x07, 0x0B, 0x01, 0x00}));
  qv_append(&h, folder);
  // One size is expected for each out-stream of the folder, so a folder with two simple coders
  // needs two entries in `unpackSizes`.
  h.push_back(0x0C);
  for (uint64_t size : unpackSizes) qv_7z_number(&h, size);
  // These 13 bytes close the unpack info and the streams, then declare one file. Its name property
  // is 5 bytes long: an "external" flag of 0, then 'f' and the closing zero as two bytes each. No
  // checksum is stored, so a test using this header sees only the reader's structural and size
  // checks.
  qv_append(&h, qv_bytes({0x00, 0x00, 0x05, 0x01, 0x11, 0x05, 0x00, 'f', 0x00, 0x00, 0x00, 0x00, 0x00}));
  return h;
}

// One coder, whose flag byte gives a one-byte id and no properties; id 0 is Copy.
const QVBytes kCopyFolder = {0x01, 0x01, 0x00};

}  // namespace

TEST_F(QV7zCraftedTest, ExtractsStoredFilesFoldersAndEmptyFiles) {
  QV7zFileSpec folder;
  folder.name = u"maps";
  folder.isDir = true;
  const std::vector<QV7zFileSpec> files = {qv_file(u"maps/a.bsp", "bsp data"), folder, qv_file(u"empty.txt", ""),
                                           qv_file(u"dir\\win.txt", "backslashes")};
  ASSERT_TRUE(extractBytes(qv_build_7z_copy(files))) << m_error;
  // The archive has no entry for "dir": it comes from the backslash name being split into folder
  // and file. "maps" is listed after the file inside it, so its entry must tolerate a folder that
  // already exists.
  const std::map<std::string, std::string> expected = {{"maps", "<dir>"},
                                                       {"maps/a.bsp", "bsp data"},
                                                       {"empty.txt", ""},
                                                       {"dir", "<dir>"},
                                                       {"dir/win.txt", "backslashes"}};
  EXPECT_EQ(expected, qv_snapshot(m_dir / "out"));
}

TEST_F(QV7zCraftedTest, RefusesUnsafeNamesAndAcceptsDotsInsideNames) {
  const char16_t *const unsafe[] = {u"../x", u"a/../../x", u"/abs", u"C:x", u"..\\x", u"a\\..\\..\\x", u"\\abs", u""};
  for (const char16_t *name : unsafe) {
    // The harmless first file shows that one bad name fails the whole extraction instead of being
    // passed over.
    EXPECT_FALSE(extractBytes(qv_build_7z_copy({qv_file(u"ok.txt", "ok"), qv_file(name, "x")})));
    EXPECT_NE(std::string::npos, m_error.find("has an unsafe path and was refused")) << m_error;
    EXPECT_EQ(0u, m_error.find("archive member '")) << m_error;
  }
  // Seen from "out", this is where "../x" would have landed.
  EXPECT_FALSE(qv_exists(m_dir / "x"));
  EXPECT_FALSE(qv_exists("/abs"));
  for (const char16_t *name : {u"a..b", u"..a/b", u"x/.../y"})
    EXPECT_TRUE(extractBytes(qv_build_7z_copy({qv_file(name, "x")}))) << m_error;
}

TEST_F(QV7zCraftedTest, WritesNamesBeyondTheBasicPlaneAndLoneSurrogates) {
  // The pair D83D DE00 is one character, U+1F600, and becomes the four bytes F0 9F 98 80. The lone
  // D83D has no partner, so it is written as its own three-byte form, ED A0 BD, and the name is
  // kept.
  const std::u16string pair = {u'p', 0xD83D, 0xDE00};
  const std::u16string lone = {u'l', 0xD83D, u'.', u't'};
  ASSERT_TRUE(extractBytes(qv_build_7z_copy({qv_file(pair, "pair"), qv_file(lone, "lone")}))) << m_error;
  EXPECT_TRUE(qv_exists(out("p\xF0\x9F\x98\x80")));
  EXPECT_TRUE(qv_exists(out("l\xED\xA0\xBD.t")));
}

TEST_F(QV7zCraftedTest, SkipsNamesThatAreTooLongOrMissing) {
  const std::u16string tooLong(2048, u'n');  // 2049 units with the closing zero
  // At 2042 units this passes the length limit on the whole name, but its last part is far over
  // the 255 bytes Linux file systems usually allow for one name.
  const std::u16string deepButShort = u"d/" + std::u16string(2040, u'n');
  EXPECT_FALSE(extractBytes(qv_build_7z_copy({qv_file(tooLong, "x"), qv_file(deepButShort, "y")})));
  EXPECT_EQ("nothing was extracted: no files inside the archive are under '.'", m_error);

  // A file without a name property at all is skipped the same way.
  const QVBytes header = {0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x01, 0x00, 0x07, 0x0B, 0x01, 0x00,
                          0x01, 0x01, 0x00, 0x0C, 0x01, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00};
  EXPECT_FALSE(extractBytes(qv_7z_file({'x'}, header)));
  EXPECT_EQ("nothing was extracted: no files inside the archive are under '.'", m_error);
}

TEST_F(QV7zCraftedTest, KeepsFilesWrittenBeforeAChecksumFailure) {
  QVBytes archive = qv_build_7z_copy({qv_file(u"first.txt", "first"), qv_file(u"second.txt", "second")});
  // 32 bytes of signature header and the 5 of "first" precede it, so this is the third byte of
  // "second": 'c' turns into 'b'.
  archive[32 + 5 + 2] ^= 0x01;  // inside "second"
  EXPECT_FALSE(extractBytes(archive));
  EXPECT_EQ("'second.txt' failed its checksum - the download is damaged", m_error);
  EXPECT_TRUE(qv_exists(out("first.txt")));
  EXPECT_FALSE(qv_exists(out("second.txt")));
}

TEST_F(QV7zCraftedTest, SkipsUnknownPropertiesByTheirSize) {
  // The name comes after the padding, time and unknown properties, so a single wrong skip would
  // lose it and "k" would never be written.
  const QVBytes header = {
      0x01,                                                  // header
      0x02, 0x30, 0x02, 0xAA, 0xBB, 0x00,                    // archive properties: one unknown
      0x04, 0x06, 0x00, 0x01, 0x25, 0x01, 0x7F, 0x09, 0x01, 0x00,  // pack info with an unknown property
      0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00, 0x0C, 0x01, 0x00, 0x00,
      0x05, 0x01,                                            // files info
      0x19, 0x03, 0x00, 0x00, 0x00,                          // padding
      0x14, 0x0A, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,        // modification time
      0x40, 0x01, 0x00,                                      // unknown
      0x11, 0x05, 0x00, 'k', 0x00, 0x00, 0x00,               // name "k"
      0x00, 0x00};
  ASSERT_TRUE(extractBytes(qv_7z_file({'K'}, header))) << m_error;
  EXPECT_EQ(QVBytes({'K'}), qv_read_file(out("k")));
}

TEST_F(QV7zCraftedTest, RefusesHostileCountsAndSizesWithoutAllocatingThem) {
  QVBytes hugeFiles = {0x01, 0x05};
  // 2^32 also catches a count cut to 32 bits: it would become 0 and pass for an empty list.
  qv_7z_number(&hugeFiles, 1ull << 32);
  qv_append(&hugeFiles, qv_bytes({0x00, 0x00}));
  QVBytes hugeFolders = {0x01, 0x04, 0x07, 0x0B};
  qv_7z_number(&hugeFolders, 1ull << 32);
  qv_append(&hugeFolders, qv_bytes({0x00, 0x00}));
  QVBytes hugePackStreams = {0x01, 0x04, 0x06, 0x00};
  qv_7z_number(&hugePackStreams, 1ull << 40);
  qv_append(&hugePackStreams, qv_bytes({0x09, 0x00}));
  QVBytes hugeSubStreams = qv_one_folder_header(1, kCopyFolder, {1});
  // Replace the files part by substreams that claim 2^40 files in the folder.
  hugeSubStreams.resize(hugeSubStreams.size() - 13);
  // The 13 bytes just removed included the end marks, so the unpack info is closed again here
  // before the substreams part begins.
  qv_append(&hugeSubStreams, qv_bytes({0x00, 0x08, 0x0D}));
  qv_7z_number(&hugeSubStreams, 1ull << 40);
  qv_append(&hugeSubStreams, qv_bytes({0x00, 0x00, 0x00}));

  const QVBytes lzma2Folder = {0x01, 0x21, 0x21, 0x01, 0x18};
  const QVBytes cases[] = {
      qv_7z_file({}, hugeFiles),
      qv_7z_file({}, hugeFolders),
      qv_7z_file({}, hugePackStreams),
      qv_7z_file({}, hugeSubStreams),
      qv_7z_file({'x'}, qv_one_folder_header(1, kCopyFolder, {1ull << 63})),
      qv_7z_file(QVBytes(100), qv_one_folder_header(100, lzma2Folder, {1ull << 40})),
      qv_7z_file({'x'}, qv_one_folder_header(1000, kCopyFolder, {1})),  // packed data past the end
  };
  // The message is the one for an unreadable archive, not for a failed member, so the numbers
  // themselves must be refused.
  for (const QVBytes &archive : cases) {
    EXPECT_FALSE(extractBytes(archive));
    EXPECT_EQ("this file is not a readable 7z archive", m_error);
  }
}

TEST_F(QV7zCraftedTest, RefusesBrokenCoderGraphs) {
  // A folder lists its coders, then one bind pair fewer than its out-streams, then the packed
  // stream indices when more than one in-stream is left unbound. Two Copy coders, for example,
  // have in-streams 0 and 1, so a pair naming in-stream 5 points nowhere.
  const QVBytes cases[] = {
      {0x00},                                      // no coders
      {0x01, 0x11, 0x00, 0x41, 0x01},              // complex coder with 65 in-streams
      {0x01, 0x11, 0x00, 0x01, 0x00},              // no out-streams
      {0x01, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // id longer than 8 bytes
      {0x01, 0x81, 0x00},                          // alternative methods
      {0x02, 0x01, 0x00, 0x01, 0x00, 0x05, 0x01},  // bind pair in-index out of range
      {0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0x07},  // bind pair out-index out of range
      {0x03, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02},  // one in-stream fed twice
      {0x01, 0x11, 0x00, 0x02, 0x01, 0x00, 0x05},  // packed stream index out of range
      {0x01, 0x11, 0x00, 0x02, 0x01, 0x01, 0x01},  // the same in-stream packed twice
  };
  for (const QVBytes &folder : cases) {
    EXPECT_FALSE(extractBytes(qv_7z_file({'x', 'y'}, qv_one_folder_header(2, folder, {1, 1}))));
    EXPECT_EQ("this file is not a readable 7z archive", m_error);
  }
}

TEST_F(QV7zCraftedTest, RefusesCodersItCannotRunWhenUnpacking) {
  struct Case {
    QVBytes folder;
    std::vector<uint64_t> sizes;
    const char *error;
  };
  const char kCannot[] = "'f' could not be decompressed";
  // These folders are well formed, so the header is accepted and the error can name the member.
  // The bad properties sit just past the limits: LZMA2 dictionary codes end at 40 and 0x29 is 41;
  // lc/lp/pb has 9 * 5 * 5 = 225 combinations, 0 to 224, and 0xE1 is 225.
  const Case cases[] = {
      {{0x01, 0x03, 0x03, 0x04, 0x01}, {1}, "archive member 'f' uses compression method PPMd, which this app does not read"},
      {{0x01, 0x04, 0x06, 0xF1, 0x07, 0x01}, {1}, "archive member 'f' is encrypted"},
      {{0x01, 0x03, 0x04, 0x01, 0x08}, {1},
       "archive member 'f' uses compression method Deflate, which this app does not read"},
      {{0x01, 0x03, 0x04, 0x02, 0x02}, {1},
       "archive member 'f' uses compression method BZip2, which this app does not read"},
      {{0x01, 0x02, 0x7E, 0x55}, {1}, "archive member 'f' uses compression method 0x7E55, which this app does not read"},
      {{0x01, 0x21, 0x21, 0x01, 0x29}, {1}, kCannot},                  // LZMA2 with an impossible dictionary
      {{0x01, 0x23, 0x03, 0x01, 0x01, 0x04, 0x5D, 0, 0, 1}, {1}, kCannot},     // LZMA properties cut short
      {{0x01, 0x23, 0x03, 0x01, 0x01, 0x05, 0xE1, 0, 0, 1, 0}, {1}, kCannot},  // LZMA lc/lp/pb out of range
      {{0x01, 0x04, 0x03, 0x03, 0x01, 0x03}, {1}, kCannot},            // a BCJ filter reading packed data directly
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(extractBytes(qv_7z_file({'x', 'y'}, qv_one_folder_header(2, c.folder, c.sizes))));
    EXPECT_EQ(c.error, m_error);
  }
}

TEST_F(QV7zCraftedTest, RefusesStreamsThatDisagreeWithTheirDeclaredSize) {
  // A megabyte of zeros packs into a few hundred bytes of LZMA2.
  const QVBytes zeros(1 << 20, 0);
  lzma_options_lzma options;
  // Preset 1 uses a 1 MiB dictionary, which the folder's property byte below has to match.
  lzma_lzma_preset(&options, 1);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  QVBytes packed(1 << 16);
  size_t packedSize = 0;
  // The raw encoder writes no container around the data, as a 7z folder expects, and `packedSize`
  // must start at 0 because it is the write position.
  ASSERT_EQ(LZMA_OK, lzma_raw_buffer_encode(filters, nullptr, zeros.data(), zeros.size(), packed.data(), &packedSize,
                                            packed.size()));
  packed.resize(packedSize);
  const QVBytes lzma2Folder = {0x01, 0x21, 0x21, 0x01, 0x10};  // 1 MiB dictionary

  // The true size has to work first, so that the failures below can only come from the declared
  // size.
  ASSERT_TRUE(extractBytes(qv_7z_file(packed, qv_one_folder_header(packedSize, lzma2Folder, {zeros.size()}))))
      << m_error;
  EXPECT_EQ(zeros, qv_read_file(out("f")));
  // The stream would write past a smaller block (a bomb), or ends before a larger one.
  for (uint64_t declared : {uint64_t{1000}, uint64_t{zeros.size() - 1}, uint64_t{zeros.size() + 1}}) {
    // Being one byte off in either direction must be noticed without a checksum to help.
    EXPECT_FALSE(extractBytes(qv_7z_file(packed, qv_one_folder_header(packedSize, lzma2Folder, {declared}))));
    EXPECT_EQ("'f' could not be decompressed", m_error) << declared;
    // A failed member must not leave a partial file behind.
    EXPECT_FALSE(qv_exists(out("f")));
  }
}
