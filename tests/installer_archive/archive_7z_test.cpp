// 7z extraction against archives made by 7zz: every coder chain the reader
// supports, solid and not, plain and compressed headers, the large-block path,
// and what must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive_test_support.h"
#include "qv_7z.h"
#include "qv_archive.h"

namespace {

namespace fs = std::filesystem;

// Bytes that look like x86 code: calls, jumps and conditional jumps with
// nearby targets between runs of other bytes, so the branch filters convert.
QVBytes qv_x86_like(size_t size, uint32_t seed) {
  const QVBytes pick = qv_noise(size, seed);
  QVBytes code;
  size_t i = 0;
  while (code.size() + 6 < size) {
    const uint8_t kind = pick[i++ % pick.size()] % 8;
    const int32_t target = static_cast<int32_t>(pick[i++ % pick.size()] * 97) - 12000;
    if (kind < 3) {
      if (kind == 2) code.push_back(0x0F);
      code.push_back(kind == 0 ? 0xE8 : (kind == 1 ? 0xE9 : 0x84));
      for (int b = 0; b < 4; ++b) code.push_back(static_cast<uint8_t>(target >> (8 * b)));
    } else {
      code.push_back(pick[i++ % pick.size()]);
      code.push_back(0x90);
    }
  }
  code.resize(size, 0xC3);
  return code;
}

class QV7zTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string src = m_dir / "src";
    qv_make_sample_tree(src);
    qv_write_file(src + "/dlls/server.so", qv_x86_like(120000, 7));
    qv_write_file(src + "/dlls/client.so", qv_x86_like(30000, 8));
    qv_write_text(src + "/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt", "bmp names");
    qv_write_text(src + "/sound/\xF0\x9F\x98\x80 smile.txt", "a name beyond the basic plane");
    qv_write_file(src + "/sound/empty2.wav", QVBytes());
  }

  // Packs the sample tree with 7zz and the given switches.
  std::string pack(const std::string &name, const std::vector<std::string> &switches,
                   const std::string &folder = "src") {
    const std::string archive = m_dir / name;
    std::vector<std::string> argv = {"7zz", "a", "-bd", "-y", archive};
    for (const auto &entry : fs::directory_iterator(m_dir / folder)) argv.push_back(entry.path().filename().string());
    argv.insert(argv.end(), switches.begin(), switches.end());
    EXPECT_EQ(0, qv_run(argv, m_dir / folder)) << name;
    return archive;
  }

  bool extract(const std::string &archive, const std::string &root = "", QVProgressSink *sink = nullptr,
               const std::string &dest = "") {
    const std::string target = dest.empty() ? m_dir / "out" : dest;
    fs::remove_all(target);
    m_error.clear();
    return QVExtractArchive(archive, "7z", root, target, sink, &m_error);
  }

  QVTestDir m_dir;
  std::string m_error;
};

}  // namespace

TEST_F(QV7zTest, ExtractsEveryCoderChainThe7zToolWrites) {
  struct Case {
    const char *label;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      {"lzma2-solid", {"-m0=LZMA2", "-ms=on"}},
      {"lzma-nonsolid", {"-m0=LZMA", "-ms=off"}},
      {"lzma-plain-header", {"-m0=LZMA", "-mhc=off"}},
      {"lzma-lc8-lp4", {"-m0=LZMA:lc=8:lp=4", "-mhc=off"}},
      {"lzma2-fast", {"-mx1", "-mhc=off", "-ms=off"}},
      {"copy", {"-m0=Copy"}},
      {"bcj", {"-mf=BCJ", "-m0=LZMA2"}},
      {"bcj2", {"-mf=BCJ2", "-m0=LZMA2"}},
      {"bcj2-lzma", {"-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA", "-mb0:1", "-mb0s1:2", "-mb0s2:3"}},
      {"delta", {"-m0=Delta:4", "-m1=LZMA"}},
      {"arm64", {"-mf=ARM64"}},
      {"arm", {"-mf=ARM"}},
      {"armt", {"-mf=ARMT"}},
      {"ppc", {"-mf=PPC"}},
      {"sparc", {"-mf=SPARC"}},
      {"ia64", {"-mf=IA64"}},
  };
  const auto expected = qv_snapshot(m_dir / "src");
  for (const Case &c : cases) {
    const std::string archive = pack(std::string(c.label) + ".7z", c.switches);
    QVRecordingSink sink;
    ASSERT_TRUE(extract(archive, "", &sink)) << c.label << ": " << m_error;
    EXPECT_EQ(expected, qv_snapshot(m_dir / "out")) << c.label;
    ASSERT_FALSE(sink.logs.empty());
    EXPECT_EQ("  unpacked 11 files", sink.logs.back()) << c.label;
  }
}

TEST_F(QV7zTest, KeepsOnlyTheRootFolderAndReportsWhenNothingIsLeft) {
  qv_write_text(m_dir / "rooted/R/liblist.gam", "game \"R\"\n");
  qv_write_text(m_dir / "rooted/R/maps/a.bsp", "bsp");
  qv_write_text(m_dir / "rooted/S/other.txt", "other");
  const std::string archive = pack("rooted.7z", {}, "rooted");
  ASSERT_TRUE(extract(archive, "R")) << m_error;
  const std::map<std::string, std::string> expected = {
      {"liblist.gam", "game \"R\"\n"}, {"maps", "<dir>"}, {"maps/a.bsp", "bsp"}};
  EXPECT_EQ(expected, qv_snapshot(m_dir / "out"));
  EXPECT_FALSE(extract(archive, "Q"));
  EXPECT_EQ("nothing was extracted: no files inside the archive are under 'Q'", m_error);

  fs::create_directories(m_dir / "folders/only/empty");
  EXPECT_FALSE(extract(pack("folders.7z", {}, "folders")));
  EXPECT_EQ("nothing was extracted: no files inside the archive are under '.'", m_error);
}

TEST_F(QV7zTest, ReportsProgressAtEvery25thEntryAndCancels) {
  for (int i = 0; i < 30; ++i) qv_write_text(m_dir / ("thirty/f" + std::to_string(100 + i)), "x");
  const std::string archive = pack("thirty.7z", {}, "thirty");
  QVRecordingSink sink;
  ASSERT_TRUE(extract(archive, "", &sink)) << m_error;
  EXPECT_EQ(std::vector<double>({0.0, 25.0 / 30.0}), sink.progress);
  EXPECT_EQ("  unpacked 30 files", sink.logs.back());

  QVRecordingSink cancelling;
  cancelling.cancelAfter = 1;
  EXPECT_FALSE(extract(archive, "", &cancelling));
  EXPECT_EQ("cancelled", m_error);
  EXPECT_EQ(25u, qv_snapshot(m_dir / "out").size());
}

TEST_F(QV7zTest, RefusesPpmdAndEncryption) {
  const std::string ppmd = pack("ppmd.7z", {"-m0=PPMd"});
  EXPECT_FALSE(extract(ppmd));
  EXPECT_EQ("archive member 'dlls/client.so' uses compression method PPMd, which this app does not read", m_error);

  const std::string encrypted = pack("encrypted.7z", {"-psecret"});
  EXPECT_FALSE(extract(encrypted));
  EXPECT_EQ("archive member 'dlls/client.so' is encrypted", m_error);

  const std::string hidden = pack("hidden.7z", {"-psecret", "-mhe=on"});
  EXPECT_FALSE(extract(hidden));
  EXPECT_EQ("this file is not a readable 7z archive", m_error);
}

TEST_F(QV7zTest, FailsTheChecksumOfDamagedData) {
  qv_write_text(m_dir / "plain/a.txt", "0123456789abcdefghijklmnopqrstuvwxyz");
  const std::string copy = pack("copy.7z", {"-m0=Copy", "-mhc=off"}, "plain");
  QVBytes bytes = qv_read_file(copy);
  bytes[32 + 10] ^= 0x01;  // packed data starts right after the signature header
  qv_write_file(copy, bytes);
  EXPECT_FALSE(extract(copy));
  EXPECT_EQ("'a.txt' failed its checksum - the download is damaged", m_error);

  // Flipped compressed bytes fail one way or the other, never silently.
  const std::string lzma = pack("lzma.7z", {"-m0=LZMA2", "-mhc=off"});
  const QVBytes original = qv_read_file(lzma);
  for (size_t at : {size_t{40}, size_t{200}, size_t{5000}}) {
    QVBytes damaged = original;
    damaged[at] ^= 0x55;
    qv_write_file(lzma, damaged);
    EXPECT_FALSE(extract(lzma)) << at;
    const bool named = m_error.find("failed its checksum - the download is damaged") != std::string::npos ||
                       m_error.find("could not be decompressed") != std::string::npos;
    EXPECT_TRUE(named) << at << ": " << m_error;
  }
}

TEST_F(QV7zTest, SurvivesEveryTruncationAndEveryFlippedByte) {
  qv_write_text(m_dir / "small/a.txt", "alpha alpha alpha alpha");
  qv_write_text(m_dir / "small/b/c.txt", "gamma");
  qv_write_file(m_dir / "small/b/empty", QVBytes());
  const QVBytes archive = qv_read_file(pack("small.7z", {"-m0=LZMA2"}, "small"));
  const std::string path = m_dir / "cut.7z";
  for (size_t length = 0; length < archive.size(); ++length) {
    qv_write_file(path, QVBytes(archive.begin(), archive.begin() + length));
    EXPECT_FALSE(extract(path)) << length;
    EXPECT_FALSE(m_error.empty());
  }
  for (size_t at = 0; at < archive.size(); ++at) {
    QVBytes flipped = archive;
    flipped[at] ^= 0xFF;
    qv_write_file(path, flipped);
    if (!extract(path)) {
      EXPECT_FALSE(m_error.empty()) << at;
    }
  }
}

// A solid block is read as a stream: each file is written as its bytes come,
// files outside the root are read past, and a file larger than the pieces the
// data moves in crosses their boundaries.
class QV7zSolidTest : public QV7zTest {
 protected:
  void SetUp() override {
    QV7zTest::SetUp();
    const std::string src = m_dir / "solid";
    for (int i = 0; i < 40; ++i)
      qv_write_file(src + "/a/text" + std::to_string(10 + i) + ".txt", qv_prose(500 + 97 * i, i));
    qv_write_file(src + "/b/model.mdl", qv_noise(700000, 3));  // several pieces, none of them whole
    qv_write_file(src + "/b/map.bsp", qv_prose(300001, 4));
    qv_write_file(src + "/c/empty.txt", QVBytes());
    for (int i = 0; i < 20; ++i) qv_write_file(src + "/c/s" + std::to_string(10 + i) + ".wav", qv_noise(3000, 50 + i));
    m_archive = pack("solid.7z", {"-m0=LZMA2", "-ms=on", "-mx1", "-mhc=off"}, "solid");
  }

  // Every file left in the output is whole: byte for byte the one packed.
  void expectOnlyWholeFiles(const std::string &label) {
    const std::map<std::string, std::string> source = qv_snapshot(m_dir / "solid");
    for (const auto &[path, bytes] : qv_snapshot(m_dir / "out")) {
      const auto packed = source.find(path);
      ASSERT_NE(packed, source.end()) << label << ": " << path;
      EXPECT_TRUE(packed->second == bytes) << label << ": " << path << " is not whole";
    }
  }

  std::string m_archive;
};

TEST_F(QV7zSolidTest, WritesEveryFileOfTheBlockAndReadsPastFilesOutsideTheRoot) {
  ASSERT_TRUE(extract(m_archive)) << m_error;
  EXPECT_EQ(qv_snapshot(m_dir / "solid"), qv_snapshot(m_dir / "out"));
  for (const char *root : {"b", "c", "a"}) {
    ASSERT_TRUE(extract(m_archive, root)) << root << ": " << m_error;
    EXPECT_EQ(qv_snapshot(m_dir / (std::string("solid/") + root)), qv_snapshot(m_dir / "out")) << root;
  }
}

TEST_F(QV7zSolidTest, DamageInsideTheBlockLeavesOnlyWholeFiles) {
  const QVBytes original = qv_read_file(m_archive);
  const std::string path = m_dir / "damaged.7z";
  // The packed stream lies between the signature header and the header, whose
  // offset the signature header gives (after the 32 bytes of its own).
  uint64_t headerOffset = 0;
  for (int i = 7; i >= 0; --i) headerOffset = headerOffset << 8 | original[12 + i];
  const size_t packedEnd = 32 + static_cast<size_t>(headerOffset);
  ASSERT_LT(packedEnd, original.size());
  for (size_t at : {size_t{32 + 100}, original.size() / 3, original.size() / 2, packedEnd - 100}) {
    QVBytes flipped = original;
    for (size_t k = 0; k < 16; ++k) flipped[at + k] ^= 0xA5;
    qv_write_file(path, flipped);
    EXPECT_FALSE(extract(path)) << at;
    EXPECT_FALSE(m_error.empty()) << at;
    expectOnlyWholeFiles("flipped at " + std::to_string(at));

    // The rest of the stream lost, as a cut-off download that kept its header would have it.
    QVBytes cut = original;
    std::fill(cut.begin() + static_cast<long>(at), cut.begin() + static_cast<long>(packedEnd), 0);
    qv_write_file(path, cut);
    EXPECT_FALSE(extract(path)) << at;
    expectOnlyWholeFiles("zeroed from " + std::to_string(at));
  }
}

// The largest mods come as one solid block of hundreds of megabytes. Such a
// block is read as a stream; one that must be unpacked whole (BCJ2) lives in
// an unlinked file in the staging root when it is over 16 MiB, and comes from
// the heap when that folder cannot be used.
class QV7zBigBlockTest : public QV7zTest {
 protected:
  void SetUp() override {
    const std::string src = m_dir / "big";
    // Repeated text keeps making the 17 MiB file and its archive quick.
    const QVBytes chunk = qv_prose(1 << 16, 11);
    QVBytes pak;
    pak.reserve(17 << 20);
    while (pak.size() < (17u << 20)) pak.insert(pak.end(), chunk.begin(), chunk.end());
    qv_write_file(src + "/pak0.pak", pak);
    for (int i = 0; i < 30; ++i) qv_write_file(src + "/small/s" + std::to_string(10 + i), qv_prose(1000, i));
    m_archive = pack("big.7z", {"-mf=BCJ2", "-m0=LZMA2", "-mx1", "-ms=on"}, "big");
  }

  std::string m_archive;
};

namespace {

bool qv_has_unpack_mapping(const std::string &folder) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const std::string wanted = folder + "/.qv-unpack-";
  while (std::getline(maps, line))
    if (line.find(wanted) != std::string::npos) return true;
  return false;
}

// Looks at the process's mappings whenever progress is reported.
class QVMappingSink : public QVRecordingSink {
 public:
  explicit QVMappingSink(std::string folder) : m_folder(std::move(folder)) {}
  void qvProgress(double value) override {
    QVRecordingSink::qvProgress(value);
    if (qv_has_unpack_mapping(m_folder)) sawMapping = true;
  }
  bool sawMapping = false;

 private:
  std::string m_folder;
};

}  // namespace

TEST_F(QV7zBigBlockTest, BacksTheBlockWithAFileInTheStagingRoot) {
  const std::string stagingRoot = m_dir / ".qv-staging";
  QVMappingSink sink(stagingRoot);
  ASSERT_TRUE(extract(m_archive, "", &sink, stagingRoot + "/mod")) << m_error;
  EXPECT_TRUE(sink.sawMapping);
  EXPECT_EQ(qv_snapshot(m_dir / "big"), qv_snapshot(stagingRoot + "/mod"));
  // The backing file never had a name that outlived it.
  EXPECT_EQ(1u, qv_snapshot(stagingRoot).count("mod"));
  EXPECT_EQ(qv_snapshot(stagingRoot + "/mod").size() + 1, qv_snapshot(stagingRoot).size());
  EXPECT_FALSE(qv_has_unpack_mapping(stagingRoot));
}

TEST_F(QV7zBigBlockTest, NeverHoldsAStreamedBlockWhole) {
  const std::string stagingRoot = m_dir / ".qv-staging";
  QVMappingSink sink(stagingRoot);
  const std::string lzma2 = pack("big-lzma2.7z", {"-m0=LZMA2", "-mx1", "-ms=on"}, "big");
  ASSERT_TRUE(extract(lzma2, "", &sink, stagingRoot + "/mod")) << m_error;
  EXPECT_FALSE(sink.sawMapping);
  EXPECT_EQ(qv_snapshot(m_dir / "big"), qv_snapshot(stagingRoot + "/mod"));
}

TEST_F(QV7zBigBlockTest, FallsBackToTheHeapWithoutATemporaryFolder) {
  const std::string missing = m_dir / "missing";
  QVMappingSink sink(missing);
  const QV7zCallbacks callbacks = {&sink, qv_7z_progress, qv_7z_cancelled};
  char error[1024];
  fs::create_directories(m_dir / "heap");
  const int count = qv7z_extract(m_archive.c_str(), ".", (m_dir / "heap").c_str(), missing.c_str(), &callbacks,
                                 error, sizeof error);
  ASSERT_EQ(31, count) << error;
  EXPECT_STREQ("", error);
  EXPECT_FALSE(sink.sawMapping);
  EXPECT_EQ(2u, sink.progress.size());
  EXPECT_EQ(qv_snapshot(m_dir / "big"), qv_snapshot(m_dir / "heap"));
  EXPECT_FALSE(qv_exists(missing));
}
