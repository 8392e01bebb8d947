// The sweep of an interrupted run's leftovers, the one place that tidies up
// after a crash or a kill. The destination may be the home folder, the
// Desktop or /Applications, so only names this program makes are touched:
// the staging root, the work and moved-aside folders of the game folders it
// knows, and the temporary files of a library or liblist.gam replacement
// inside those game folders.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "qv_fetch.h"
#include "qv_installer.h"
#include "qv_progress_sink.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kTextCleared = "Cleared %u leftover folder(s) from an interrupted run.";

bool Exists(const fs::path &path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// True when the path was there and is gone now.
bool RemoveTree(const fs::path &path) {
  if (!Exists(path)) return false;
  std::error_code ec;
  fs::remove_all(path, ec);
  return !Exists(path);
}

// A moved-aside copy is the last complete version of a mod while the mod
// folder itself is missing: then it goes back; otherwise it is stale.
bool SettleAsideCopy(const fs::path &modFolder, const fs::path &aside) {
  if (!Exists(aside)) return false;
  if (Exists(modFolder)) return RemoveTree(aside);
  std::error_code ec;
  fs::rename(aside, modFolder, ec);
  return !ec;
}

unsigned SweepGameFolder(const fs::path &destination, const std::string &gameFolder) {
  if (!QVIsPlainName(gameFolder)) return 0;
  const fs::path modFolder = destination / gameFolder;
  unsigned count = 0;
  // The work folder goes first: after a swap it holds the old copy.
  if (RemoveTree(destination / (gameFolder + QVInstaller::kWorkFolderSuffix))) ++count;
  if (SettleAsideCopy(modFolder, destination / (gameFolder + QVInstaller::kMovedAsideSuffix))) ++count;
  // Loose temporary files are not folders; they go without a mention.
  QVInstaller::removeTemporaryFilesIn(modFolder.string());
  return count;
}

}  // namespace

unsigned QVFetch::sweepLeftoversIn(const std::string &destination, const std::vector<std::string> &gameFolders,
                                   QVProgressSink *sink) {
  if (destination.empty()) return 0;
  const fs::path root(destination);
  unsigned count = RemoveTree(stagingRootIn(destination)) ? 1 : 0;
  for (const std::string &gameFolder : gameFolders) count += SweepGameFolder(root, gameFolder);
  if (count > 0 && sink) {
    char line[128];
    std::snprintf(line, sizeof line, kTextCleared, count);
    sink->qvLog(line);
  }
  return count;
}
