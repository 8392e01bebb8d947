#pragma once
// Where each downloadable mod comes from, the archive cache in the user's
// Downloads folder, the staging folder inside the destination, and the sweep
// of what an interrupted run left behind.
//
// Failing operations return no value and set *error to a fixed English text;
// "cancelled" marks a run the user stopped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qv_sources.h"
#include "qv_system_folders.h"

class QVDownloader;
class QVExtractor;
class QVProgressSink;

class QVFetch {
 public:
  // The sink, downloader and extractor are not owned and may be null (no
  // reports; downloads and unpacking then fail). Free space comes from the
  // real volumes unless setVolumeInfo hands in another source.
  QVFetch(QVProgressSink *sink, std::string resourcesPath, std::string cacheDir,
          QVDownloader *downloader, QVExtractor *extractor);

  // The root-certificate list the run gives the downloader (may be empty).
  void setCABundlePath(const std::string &path) { m_caBundlePath = path; }
  const std::string &caBundlePath() const { return m_caBundlePath; }
  void setVolumeInfo(const QVVolumeInfo *volumes);

  const std::string &cacheDir() const { return m_cacheDir; }

  // The records of "mod-sources.txt" in the resources; none when it is missing.
  std::vector<QVSource> loadSources() const;
  // The cache folder joined with "<game folder>.<kind>", "bin" without a kind.
  std::string cachePathFor(const QVSource &source) const;
  // The path of a cached archive whose size and MD5 match the declared ones,
  // downloading it first when needed.
  std::optional<std::string> ensureArchive(const QVSource &source, std::string *error);
  // How many verified archives ensureArchive has left in the cache folder.
  unsigned archivesKept() const { return m_archivesKept; }
  // The archive unpacked into the staging folder of the mod inside
  // `destination`; the staged folder's path.
  std::optional<std::string> stageMod(const QVSource &source, const std::string &destination,
                                      std::string *error);

  // ".qv-staging" inside the destination.
  static std::string stagingRootIn(const std::string &destination);
  // Removes the staging root and, for each listed game folder, its work folder
  // ("<name>.partial"), settles its moved-aside copy ("<name>.qv-previous"):
  // put back when the mod folder is missing, else removed; and removes the
  // temporary files a killed library or liblist.gam replacement left inside
  // the mod folder. Nothing else in the destination is touched. Logs the
  // number of folders to the sink when there was any; returns it.
  static unsigned sweepLeftoversIn(const std::string &destination,
                                   const std::vector<std::string> &gameFolders, QVProgressSink *sink);

  static constexpr const char *kStagingRootName = ".qv-staging";

 private:
  enum class CacheOutcome { kReuse, kFetch, kFail };

  bool ensureCacheDir(std::string *error) const;
  CacheOutcome checkCachedCopy(const QVSource &source, const std::string &path, int64_t declaredSize,
                               const std::string &expected, std::string *error);
  bool checkFreeSpace(int64_t declaredSize, std::string *error) const;
  bool verifyDownload(const QVSource &source, const std::string &path, const std::string &expected,
                      std::string *error);
  void log(const std::string &line) const;
  void status(const std::string &line) const;
  bool cancelled() const;

  QVProgressSink *m_sink;
  unsigned m_archivesKept = 0;
  std::string m_resourcesPath;
  std::string m_cacheDir;
  std::string m_caBundlePath;
  QVDownloader *m_downloader;
  QVExtractor *m_extractor;
  const QVVolumeInfo *m_volumes;
};
