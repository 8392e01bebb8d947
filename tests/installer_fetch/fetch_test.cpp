// The archive cache (reuse by size and digest, resume, the free-space rule,
// verification) and staging, with a stand-in downloader, extractor and volume.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fetch_test_support.h"
#include "qv_downloader.h"
#include "qv_extractor.h"
#include "qv_fetch.h"
#include "qv_md5.h"

namespace {

using vt_test::ReadFile;
using vt_test::RecordingSink;
using vt_test::TempDir;
using vt_test::WriteFile;
namespace fs = std::filesystem;

// Runs the archive cache and staging steps of QVFetch inside a temporary folder, with network,
// unpacking and free space replaced by fakes. The FetchTest fixture hands QVFetch pointers to
// those fakes, so a test sets a field such as failure or free, calls ensureArchive or stageMod,
// then reads back counters, sink lines and files. stageMod needs the archive in the cache before
// it unpacks under the destination, so a download failure surfaces there too. Served bytes,
// declared size and MD5 agree by default; a test breaks one of them to reach a failure path.
constexpr long long kMiB = 1048576;
constexpr long long kGiB = 1024 * kMiB;

// Serves `served` like an HTTP server with range requests: a partial file at
// the path is continued from its length.
class FakeDownloader : public QVDownloader {
 public:
  bool fetchURLs(const std::vector<std::string> &urls, const std::string &path, std::string *error) override {
    // Counted before the failure check, so a refused download still counts as a call.
    ++calls;
    lastURLs = urls;
    struct stat st;
    // Records what lay at the path when the download began: -1 for no file, otherwise its length,
    // so an empty file gives 0. Tests use this to tell a resume from a fresh start.
    resumedFrom = stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    if (!failure.empty()) {
      *error = failure;
      return false;
    }
    const size_t from = resumedFrom > 0 ? static_cast<size_t>(resumedFrom) : 0;
    // WriteFile truncates, so the partial bytes are read first and written back in front of the
    // rest.
    const std::string have = from > 0 ? ReadFile(path) : std::string();
    // The clamp matters because substr throws when the start lies past the end. A partial file as
    // long as served, or longer, gets nothing added.
    WriteFile(path, have + served.substr(std::min(from, served.size())));
    return true;
  }

  std::string served;
  std::string failure;
  int calls = 0;
  // -2 means fetchURLs has not run yet, which keeps that apart from -1, no file found.
  long long resumedFrom = -2;
  std::vector<std::string> lastURLs;
};

class FakeExtractor : public QVExtractor {
 public:
  bool extract(const std::string &archive, const std::string &kind, const std::string &root,
               const std::string &dest, QVProgressSink *, std::string *error) override {
    ++calls;
    lastArchive = archive;
    lastKind = kind;
    lastRoot = root;
    lastDest = dest;
    // The folder and readme.txt are written even when failure is set, so a failed unpack leaves
    // something behind that stageMod has to clear away.
    fs::create_directories(dest);
    WriteFile(dest + "/readme.txt", "unpacked");
    if (writeLiblist) WriteFile(dest + "/liblist.gam", "game \"x\"\n");
    if (!failure.empty()) *error = failure;
    return failure.empty();
  }

  // False gives an unpack that succeeds but lacks liblist.gam, the file stageMod looks for before
  // it accepts the result.
  bool writeLiblist = true;
  std::string failure;
  int calls = 0;
  std::string lastArchive, lastKind, lastRoot, lastDest;
};

class FakeVolume : public QVVolumeInfo {
 public:
  long long freeSpaceAt(const std::string &) const override { return free; }
  // -1 stands for a volume that cannot be queried, which turns the space check off. Tests that
  // don't set it are therefore independent of disk space.
  long long free = -1;
};

std::string MD5Of(const std::string &bytes) {
  QVMD5State state;
  qv_md5_init(&state);
  qv_md5_update(&state, bytes.data(), bytes.size());
  uint8_t digest[16];
  qv_md5_final(&state, digest);
  return qv_md5_hex(digest);
}

std::string UpperCase(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Matches whole lines only, so the two leading spaces of the log lines are part of what is
// compared.
bool Contains(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class FetchTest : public ::testing::Test {
 protected:
  FetchTest() : m_fetch(&m_sink, m_dir.path().string(), m_dir / "home/Downloads/Veltane Mods", &m_downloader,
                        &m_extractor) {
    m_fetch.setVolumeInfo(&m_volume);
    m_archive = vt_test::PseudoRandomBytes(3000, 11);
    // A separate copy: a test can damage served while Source() goes on declaring the digest and
    // size of m_archive.
    m_downloader.served = m_archive;
  }

  QVSource Source(const std::string &kind = "zip") const {
    QVSource source;
    source.mod = "alpha";
    source.urls = {"http://127.0.0.1/alpha.zip"};
    // An empty kind leaves the key out altogether instead of storing an empty value, which is how
    // the ".bin" name is reached.
    if (!kind.empty()) source.values["kind"] = kind;
    source.values["md5"] = UpperCase(MD5Of(m_archive));  // compared in lower case
    source.values["size"] = std::to_string(m_archive.size());
    return source;
  }

  // Holds for the default "zip" kind only; a source of another kind is cached under another name.
  std::string CachePath() const { return m_fetch.cachePathFor(Source()); }
  void PutInCache(const std::string &bytes) {
    // Opening an output stream does not create parent folders, so the cache folder has to exist
    // first.
    fs::create_directories(m_fetch.cacheDir());
    WriteFile(CachePath(), bytes);
  }

  TempDir m_dir;
  RecordingSink m_sink;
  FakeDownloader m_downloader;
  FakeExtractor m_extractor;
  FakeVolume m_volume;
  // Declared after the folder and the fakes because members are built in this order and destroyed
  // in reverse. m_dir is already usable in the initializer, and the pointers given to m_fetch
  // outlive it.
  QVFetch m_fetch;
  std::string m_archive;
};

TEST_F(FetchTest, CachePathNamesFolderAndKind) {
  const std::string cache = m_fetch.cacheDir();
  EXPECT_EQ(m_fetch.cachePathFor(Source("7z")), cache + "/alpha.7z");
  EXPECT_EQ(m_fetch.cachePathFor(Source("zip")), cache + "/alpha.zip");
  EXPECT_EQ(m_fetch.cachePathFor(Source("")), cache + "/alpha.bin");
}

TEST_F(FetchTest, DownloadsIntoAFreshCacheAndVerifies) {
  std::string error;
  const auto path = m_fetch.ensureArchive(Source(), &error);
  ASSERT_TRUE(path.has_value()) << error;
  EXPECT_EQ(*path, CachePath());
  EXPECT_TRUE(fs::is_directory(m_fetch.cacheDir())) << "every missing parent is created";
  EXPECT_EQ(m_downloader.calls, 1);
  EXPECT_EQ(m_downloader.resumedFrom, -1);
  EXPECT_EQ(m_downloader.lastURLs, Source().urls);
  // The downloader is held to the declared size.
  EXPECT_EQ(m_downloader.declaredSize(), static_cast<long long>(m_archive.size()));
  EXPECT_EQ(ReadFile(*path), m_archive);
  EXPECT_TRUE(Contains(m_sink.statuses, "Checking alpha..."));
}

TEST_F(FetchTest, VerifiedCachedCopyIsReusedWithoutDownloading) {
  PutInCache(m_archive);
  std::string error;
  const auto path = m_fetch.ensureArchive(Source(), &error);
  ASSERT_TRUE(path.has_value()) << error;
  EXPECT_EQ(m_downloader.calls, 0);
  // Compares the whole list, so a second "Checking alpha..." pass over the same file would fail
  // here.
  EXPECT_EQ(m_sink.statuses, std::vector<std::string>({"Checking cached alpha..."}));
  EXPECT_EQ(m_sink.logs, std::vector<std::string>({"  already downloaded and verified"}));
  EXPECT_FALSE(m_sink.progress.empty()) << "hashing reports progress";
}

TEST_F(FetchTest, CachedCopyOfTheRightSizeWithAWrongDigestIsFetchedAgainFromTheStart) {
  std::string corrupt = m_archive;
  // Flipping one bit keeps the length at 3000 bytes, so the size test passes and only the digest
  // can expose the damage.
  corrupt[100] ^= 1;
  PutInCache(corrupt);
  std::string error;
  const auto path = m_fetch.ensureArchive(Source(), &error);
  ASSERT_TRUE(path.has_value()) << error;
  EXPECT_EQ(m_downloader.resumedFrom, -1) << "the bad copy is deleted before the download";
  EXPECT_TRUE(Contains(m_sink.logs, "  cached copy does not match its md5 - fetching again"));
  EXPECT_EQ(ReadFile(*path), m_archive);
}

TEST_F(FetchTest, ShorterCachedCopyIsResumedWithoutHashing) {
  // Leaves 2999 of 3000 bytes, so the fake adds just the last one. A short copy cannot match the
  // digest, which is why hashing it first would be wasted work.
  PutInCache(m_archive.substr(0, m_archive.size() - 1));
  std::string error;
  ASSERT_TRUE(m_fetch.ensureArchive(Source(), &error).has_value()) << error;
  EXPECT_EQ(m_downloader.resumedFrom, static_cast<long long>(m_archive.size() - 1));
  EXPECT_FALSE(Contains(m_sink.statuses, "Checking cached alpha..."));
  EXPECT_EQ(ReadFile(CachePath()), m_archive);
}

TEST_F(FetchTest, LargerCachedCopyIsDeletedRatherThanResumed) {
  // 13 extra bytes make 3013, more than the declared 3000. Continuing from there could never give
  // the right file, so the copy has to go.
  PutInCache(m_archive + "trailing junk");
  std::string error;
  ASSERT_TRUE(m_fetch.ensureArchive(Source(), &error).has_value()) << error;
  EXPECT_EQ(m_downloader.resumedFrom, -1);
  EXPECT_TRUE(Contains(m_sink.logs, "  cached copy is larger than the download - fetching again"));
  EXPECT_EQ(ReadFile(CachePath()), m_archive);
}

// The rule asks for the declared size plus two and a half times that, rounded down to whole bytes.
// For 1 GiB that is 1024 + 2560 = 3584 MB; for 3 bytes it is 3 + 7 = 10. Messages round down to
// whole MB, so one byte short of 3584 MB shows as 3583.
TEST_F(FetchTest, FreeSpaceRule) {
  struct Case {
    long long declared;
    long long free;
    const char *error;  // empty: the download goes ahead
  };
  const Case cases[] = {
      {kGiB, 34 * kGiB / 10, "not enough disk space: need about 3584 MB, 3481 MB free"},
      {kGiB, 3584 * kMiB, ""},           // exactly 3.5 times
      {kGiB, 3584 * kMiB - 1, "not enough disk space: need about 3584 MB, 3583 MB free"},
      {kGiB, -1, ""},                    // the volume cannot be queried: no check
      {3, 9, "not enough disk space: need about 0 MB, 0 MB free"},  // 3 + 7 bytes needed
      {3, 10, ""},
  };
  for (const Case &c : cases) {
    m_volume.free = c.free;
    m_downloader.calls = 0;
    QVSource source = Source();
    source.values["size"] = std::to_string(c.declared);
    std::string error;
    // Ending every permitted download here also keeps the 3000 served bytes from being checked
    // against a declared size they don't have.
    m_downloader.failure = "stop here";  // the space check is all this case is about
    EXPECT_FALSE(m_fetch.ensureArchive(source, &error).has_value());
    // An empty expected text means the space check passed, so the error must be the downloader's
    // own and the call count 1.
    EXPECT_EQ(error, *c.error ? c.error : "stop here") << c.declared << " declared, " << c.free << " free";
    EXPECT_EQ(m_downloader.calls, *c.error ? 0 : 1);
  }
}

TEST_F(FetchTest, DownloaderFailurePassesThrough) {
  m_downloader.failure = "HTTP 404 from 127.0.0.1";
  std::string error;
  EXPECT_FALSE(m_fetch.ensureArchive(Source(), &error).has_value());
  EXPECT_EQ(error, "HTTP 404 from 127.0.0.1");
}

TEST_F(FetchTest, DownloadWithAWrongDigestIsDeleted) {
  // Changes the content but not the length, so the download fails on its digest alone.
  m_downloader.served[0] ^= 0x55;
  const std::string got = MD5Of(m_downloader.served);
  std::string error;
  EXPECT_FALSE(m_fetch.ensureArchive(Source(), &error).has_value());
  // Source() declares the digest in upper case, yet the message shows it in lower case, as it was
  // compared.
  EXPECT_EQ(error, "downloaded file does not match its md5 (expected " + MD5Of(m_archive) + ", got " + got + ")");
  EXPECT_FALSE(fs::exists(CachePath()));
}

TEST_F(FetchTest, CancelWhileHashingReportsCancelledAndKeepsTheFile) {
  PutInCache(m_archive);
  // Answers true to the first query, so hashing stops at the first cancel check.
  m_sink.cancelWhen = [](int) { return true; };
  std::string error;
  EXPECT_FALSE(m_fetch.ensureArchive(Source(), &error).has_value());
  EXPECT_EQ(error, "cancelled");
  EXPECT_TRUE(fs::exists(CachePath())) << "a cancel is no reason to throw the download away";
  EXPECT_EQ(m_downloader.calls, 0);

  // The same after a download.
  fs::remove(CachePath());
  // Without this the "cancelled" left from the first call could satisfy the next check by itself.
  error.clear();
  EXPECT_FALSE(m_fetch.ensureArchive(Source(), &error).has_value());
  EXPECT_EQ(error, "cancelled");
  EXPECT_EQ(m_downloader.calls, 1);
}

TEST_F(FetchTest, CacheFolderThatCannotBeCreated) {
  // A plain file named "home" blocks the path home/Downloads/Veltane Mods, so creating the folders
  // fails whatever rights the user has.
  WriteFile(m_dir / "home", "a file where a folder should be");
  std::string error;
  EXPECT_FALSE(m_fetch.ensureArchive(Source(), &error).has_value());
  EXPECT_EQ(error, "cannot create " + m_fetch.cacheDir());
  EXPECT_EQ(m_downloader.calls, 0);
}

TEST_F(FetchTest, NamesThatAreNotOnePlainComponentAreRefused) {
  for (const std::string &mod : {std::string("../escape"), std::string(".."), std::string(""), std::string("a/b")}) {
    QVSource source = Source();
    source.mod = mod;
    std::string error;
    EXPECT_FALSE(m_fetch.stageMod(source, (m_dir / "dest"), &error).has_value()) << mod;
    EXPECT_EQ(error, "mod-sources.txt names an unusable game folder or kind: '" + mod + "'");
  }
  // The kind becomes part of the cache file name. Joined unchecked, "alpha.zip/../../x" would lead
  // out of the cache folder.
  QVSource badKind = Source("zip/../../x");
  std::string error;
  EXPECT_FALSE(m_fetch.ensureArchive(badKind, &error).has_value());
  // The counters are not reset in this test, so these two checks cover the refused mod names in
  // the loop as well.
  EXPECT_EQ(m_downloader.calls, 0);
  EXPECT_EQ(m_extractor.calls, 0);
}

TEST_F(FetchTest, StagesIntoTheStagingRootOfTheDestination) {
  const std::string dest = m_dir / "dest";
  // Plants a leftover from an earlier run; if it survived, its content would mix with the newly
  // unpacked files.
  fs::create_directories(dest + "/.qv-staging/alpha/old");
  QVSource source = Source("7z");
  source.values["root"] = ".";
  std::string error;
  const auto staged = m_fetch.stageMod(source, dest, &error);
  ASSERT_TRUE(staged.has_value()) << error;
  EXPECT_EQ(*staged, dest + "/.qv-staging/alpha");
  EXPECT_EQ(QVFetch::stagingRootIn(dest), dest + "/.qv-staging");
  EXPECT_FALSE(fs::exists(*staged + "/old")) << "an earlier staging folder is removed first";
  EXPECT_EQ(m_extractor.lastArchive, m_fetch.cachePathFor(source));
  EXPECT_EQ(m_extractor.lastKind, "7z");
  EXPECT_EQ(m_extractor.lastRoot, "") << "\".\" asks for the archive's top";
  EXPECT_TRUE(Contains(m_sink.statuses, "Unpacking alpha..."));

  source.values["root"] = "Alpha 1.2";
  ASSERT_TRUE(m_fetch.stageMod(source, dest, &error).has_value()) << error;
  EXPECT_EQ(m_extractor.lastRoot, "Alpha 1.2");
}

TEST_F(FetchTest, FailedUnpackLeavesNoStagingFolder) {
  const std::string dest = m_dir / "dest";
  std::string error;
  // The fake still writes its files before reporting this, so the missing folder checked below
  // shows that stageMod removed it.
  m_extractor.failure = "nothing was extracted: no files inside the archive are under 'Nope'";
  EXPECT_FALSE(m_fetch.stageMod(Source(), dest, &error).has_value());
  EXPECT_EQ(error, m_extractor.failure);
  EXPECT_FALSE(fs::exists(dest + "/.qv-staging/alpha"));

  m_extractor.failure.clear();
  // Now the extractor reports success, and stageMod itself must notice the missing liblist.gam and
  // clean up.
  m_extractor.writeLiblist = false;
  EXPECT_FALSE(m_fetch.stageMod(Source(), dest, &error).has_value());
  EXPECT_EQ(error, "unpacked alpha but there is no liblist.gam in it - the source's 'root' is wrong");
  EXPECT_FALSE(fs::exists(dest + "/.qv-staging/alpha"));
}

TEST_F(FetchTest, StagingStopsAtAFailedArchive) {
  m_downloader.failure = "could not connect";
  std::string error;
  EXPECT_FALSE(m_fetch.stageMod(Source(), m_dir / "dest", &error).has_value());
  EXPECT_EQ(error, "could not connect");
  EXPECT_EQ(m_extractor.calls, 0);
}

}  // namespace
