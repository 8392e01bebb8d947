// The archive cache and staging. A cached archive is trusted only when both
// its size and its MD5 match the declared ones; anything else is resumed or
// fetched again, never unpacked.

#include "qv_fetch.h"
#include "qv_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qv_downloader.h"
#include "qv_extractor.h"
#include "qv_md5.h"
#include "qv_progress_sink.h"

namespace fs = std::filesystem;

namespace {

// Every text this step shows or hands back.
constexpr const char *kTextCannotCreate = "cannot create %s";
constexpr const char *kTextCheckingCached = "Checking cached %s...";
constexpr const char *kTextAlreadyVerified = "  already downloaded and verified";
constexpr const char *kTextCachedMismatch = "  cached copy does not match its md5 - fetching again";
constexpr const char *kTextCachedTooLarge = "  cached copy is larger than the download - fetching again";
constexpr const char *kTextCancelled = "cancelled";
// checkFreeSpace fills both numbers with whole megabytes, rounded down.
constexpr const char *kTextNoSpace = "not enough disk space: need about %lld MB, %lld MB free";
constexpr const char *kTextChecking = "Checking %s...";
constexpr const char *kTextUnreadable = "could not read the download back";
constexpr const char *kTextMismatch = "downloaded file does not match its md5 (expected %s, got %s)";
constexpr const char *kTextUnpacking = "Unpacking %s...";
constexpr const char *kTextNoLiblist =
    "unpacked %s but there is no liblist.gam in it - the source's 'root' is wrong";
constexpr const char *kTextUnsafeName = "mod-sources.txt names an unusable game folder or kind: '%s'";
constexpr const char *kTextNoDownloader = "no downloader is available";
constexpr const char *kTextNoExtractor = "no archive reader is available";

constexpr const char *kSourcesFile = "mod-sources.txt";
constexpr const char *kLiblist = "liblist.gam";
constexpr const char *kKindWithoutKind = "bin";
constexpr long long kMegabyte = 1048576;


// Sets the text only when the caller gave somewhere to put it. The constant false lets a bool
// method report and return in one statement.
bool Fail(std::string *error, const std::string &text) {
  if (error) *error = text;
  return false;
}

// QVFileMD5Progress gives lower-case digits, so a declared MD5 written in capitals has to be
// folded before the two are compared. The cast is needed because tolower is undefined for negative
// characters.
std::string LowerCase(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string KindOf(const QVSource &source) {
  return source.has("kind") ? source.value("kind") : kKindWithoutKind;
}

// The game folder and the kind become file and folder names.
bool SourceNamesArePlain(const QVSource &source) {
  // The folder name is tested alone as well because joining can hide a bad one: ".." with the kind
  // "bin" becomes "...bin", which passes. The joined form catches a "/" in the kind.
  return QVIsPlainName(source.mod) && QVIsPlainName(source.mod + "." + KindOf(source));
}

// The archive's top is asked for with an empty root.
std::string RootOf(const QVSource &source) {
  const std::string root = source.value("root");
  return root == "." ? std::string() : root;
}

bool IsDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates each missing folder of the path in turn from the root.
void MakeFolders(const std::string &path) {
  // The search starts at 1 to skip a leading slash. "/a/b" makes "/a", then cut is npos and the
  // whole path is made before the break. The results of mkdir are ignored, since it also fails for
  // a folder that exists; ensureCacheDir looks at the outcome.
  for (size_t cut = path.find('/', 1); ; cut = path.find('/', cut + 1)) {
    const std::string prefix = path.substr(0, cut);
    if (!prefix.empty() && prefix.back() != '/') mkdir(prefix.c_str(), 0755);
    if (cut == std::string::npos) break;
  }
}

// 3.5 times the declared size, the most an archive and its unpacked copy
// take at once; saturates instead of overflowing.
long long SpaceNeededFor(int64_t declaredSize) {
  const long long size = std::max<int64_t>(declaredSize, 0);
  // The product below plus at most 2 must fit in a long long, so the limit is tested before
  // multiplying.
  if (size / 2 > (LLONG_MAX - 2) / 5) return LLONG_MAX;
  // Halving first keeps the product small, and the odd byte is added apart: 1001 gives 500 * 5 + 5
  // / 2 = 2502, and 3503 together with the size itself.
  const long long extra = size / 2 * 5 + size % 2 * 5 / 2;
  return extra > LLONG_MAX - size ? LLONG_MAX : size + extra;
}

void RemoveQuietly(const std::string &path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

QVFetch::QVFetch(QVProgressSink *sink, std::string resourcesPath, std::string cacheDir,
                 QVDownloader *downloader, QVExtractor *extractor)
    : m_sink(sink),
      m_resourcesPath(std::move(resourcesPath)),
      m_cacheDir(std::move(cacheDir)),
      m_downloader(downloader),
      m_extractor(extractor),
      m_volumes(&QVSystemVolumeInfo::shared()) {}

void QVFetch::setVolumeInfo(const QVVolumeInfo *volumes) {
  // Null goes back to the real volumes, so checkFreeSpace needs no null check. The object is not
  // owned and must outlive its use here.
  m_volumes = volumes ? volumes : &QVSystemVolumeInfo::shared();
}

void QVFetch::log(const std::string &line) const {
  if (m_sink) m_sink->qvLog(line);
}

void QVFetch::status(const std::string &line) const {
  if (m_sink) m_sink->qvStatus(line);
}

bool QVFetch::cancelled() const { return m_sink && m_sink->qvCancelled(); }

std::vector<QVSource> QVFetch::loadSources() const {
  std::ifstream in(fs::path(m_resourcesPath) / kSourcesFile, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return QVParseSources(text);
}

// Does not test the names; ensureArchive does so before it uses the path.
std::string QVFetch::cachePathFor(const QVSource &source) const {
  return (fs::path(m_cacheDir) / (source.mod + "." + KindOf(source))).string();
}

std::string QVFetch::stagingRootIn(const std::string &destination) {
  return (fs::path(destination) / kStagingRootName).string();
}

bool QVFetch::ensureCacheDir(std::string *error) const {
  if (!IsDirectory(m_cacheDir)) MakeFolders(m_cacheDir);
  if (IsDirectory(m_cacheDir)) return true;
  return Fail(error, QVFormat(kTextCannotCreate, m_cacheDir.c_str()));
}

// Decides by size first, so only a file of exactly the declared size is hashed. With 1000 bytes
// declared, a file of 400 is kept for resuming, one of 1200 is deleted and one of 1000 is read.
// kFail is returned only for a cancel, with the error text set.
QVFetch::CacheOutcome QVFetch::checkCachedCopy(const QVSource &source, const std::string &path,
                                               int64_t declaredSize, const std::string &expected,
                                               std::string *error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return CacheOutcome::kFetch;
  const int64_t size = st.st_size;
  if (size > declaredSize && declaredSize > 0) {
    // Resuming past the declared end can never give the right file.
    log(kTextCachedTooLarge);
    unlink(path.c_str());
    return CacheOutcome::kFetch;
  }
  if (size != declaredSize) return CacheOutcome::kFetch;  // a partial download: resumed
  status(QVFormat(kTextCheckingCached, source.mod.c_str()));
  const std::optional<std::string> digest = QVFileMD5Progress(path, m_sink);
  if (digest && *digest == expected) {
    log(kTextAlreadyVerified);
    return CacheOutcome::kReuse;
  }
  // No digest means a cancel or a read failure. A cancel leaves the file alone; an unreadable copy
  // falls through and is deleted like one with the wrong digest.
  if (!digest && cancelled()) {
    Fail(error, kTextCancelled);
    return CacheOutcome::kFail;
  }
  log(kTextCachedMismatch);
  unlink(path.c_str());
  return CacheOutcome::kFetch;
}

bool QVFetch::checkFreeSpace(int64_t declaredSize, std::string *error) const {
  const long long available = m_volumes->freeSpaceAt(m_cacheDir);
  if (available < 0) return true;  // unknown: the download itself will tell
  const long long needed = SpaceNeededFor(declaredSize);
  if (available >= needed) return true;
  return Fail(error, QVFormat(kTextNoSpace, needed / kMegabyte, available / kMegabyte));
}

// Only a wrong digest deletes the file. After a cancel or a read failure it stays, and the next
// call of checkCachedCopy hashes it again if its size is right.
bool QVFetch::verifyDownload(const QVSource &source, const std::string &path, const std::string &expected,
                             std::string *error) {
  status(QVFormat(kTextChecking, source.mod.c_str()));
  const std::optional<std::string> digest = QVFileMD5Progress(path, m_sink);
  if (!digest) return Fail(error, cancelled() ? kTextCancelled : kTextUnreadable);
  if (*digest == expected) return true;
  unlink(path.c_str());
  return Fail(error, QVFormat(kTextMismatch, expected.c_str(), digest->c_str()));
}

std::optional<std::string> QVFetch::ensureArchive(const QVSource &source, std::string *error) {
  // Must come first: these names form the path that is later written and unlinked.
  if (!SourceNamesArePlain(source)) {
    Fail(error, QVFormat(kTextUnsafeName, source.mod.c_str()));
    return std::nullopt;
  }
  const std::string path = cachePathFor(source);
  const std::string expected = LowerCase(source.value("md5"));
  const int64_t declaredSize = QVParseDecimal64(source.value("size"));
  // The folder has to exist before checkFreeSpace, since the real volumes cannot be queried
  // through a missing path and the space would count as unknown.
  if (!ensureCacheDir(error)) return std::nullopt;
  const CacheOutcome cached = checkCachedCopy(source, path, declaredSize, expected, error);
  if (cached == CacheOutcome::kReuse) {
    ++m_archivesKept;
    return path;
  }
  if (cached == CacheOutcome::kFail || !checkFreeSpace(declaredSize, error)) return std::nullopt;
  // Tested only now, so a verified cached copy can be used without a downloader.
  if (!m_downloader) {
    Fail(error, kTextNoDownloader);
    return std::nullopt;
  }
  std::string downloadError;
  m_downloader->setDeclaredSize(declaredSize);
  if (!m_downloader->fetchURLs(source.urls, path, &downloadError)) {
    Fail(error, downloadError);
    return std::nullopt;
  }
  if (!verifyDownload(source, path, expected, error)) return std::nullopt;
  ++m_archivesKept;
  return path;
}

std::optional<std::string> QVFetch::stageMod(const QVSource &source, const std::string &destination,
                                             std::string *error) {
  // ensureArchive also checks source.mod, so it has to succeed before the staging path is built
  // and removed: with ".." that path would lead back to the destination itself.
  const std::optional<std::string> archive = ensureArchive(source, error);
  if (!archive) return std::nullopt;
  const std::string staging = (fs::path(stagingRootIn(destination)) / source.mod).string();
  // Files of an earlier attempt must not mix with the newly unpacked ones.
  RemoveQuietly(staging);
  status(QVFormat(kTextUnpacking, source.mod.c_str()));
  if (!m_extractor) {
    Fail(error, kTextNoExtractor);
    return std::nullopt;
  }
  std::string extractError;
  // The kind goes in as declared, so it is empty when the record has none; the "bin" fallback
  // serves only the names.
  if (!m_extractor->extract(*archive, source.value("kind"), RootOf(source), staging, m_sink, &extractError)) {
    RemoveQuietly(staging);
    Fail(error, extractError);
    return std::nullopt;
  }
  std::error_code ec;
  // With an error_code a failed lookup does not throw and counts as a missing file. A path is
  // returned only when liblist.gam was found at its top.
  if (!fs::exists(fs::path(staging) / kLiblist, ec)) {
    RemoveQuietly(staging);
    Fail(error, QVFormat(kTextNoLiblist, source.mod.c_str()));
    return std::nullopt;
  }
  return staging;
}
