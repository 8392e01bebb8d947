// The install run on its worker thread: sweep, adopt, download and install,
// summary, finish alert. It touches no view; every report goes through the
// controller's sink, which posts it to the main thread.

#include <filesystem>
#include <set>
#include <system_error>

#include "qv_app_model.h"
#include "qv_app_texts.h"
#include "qv_controller.h"
#include "qv_install_fs.h"
#include "qv_installer.h"
#include "qv_texts.h"
#include "qv_tga.h"

namespace T = QVAppText;

namespace {

// Taking the array by reference lets the compiler deduce N, so a plain pointer is refused at build
// time instead of giving a wrong length.
template <size_t N>
constexpr size_t CountOf(const char *const (&)[N]) {
  return N;
}

// The download cache under the home folder the controller was given.
class QVFixedUserFolders : public QVUserFolders {
 public:
  explicit QVFixedUserFolders(std::string home) : m_home(std::move(home)) {}
  std::string homeFolder() const override { return m_home; }

 private:
  std::string m_home;
};

// The result refers to either the argument or the static text, so it is valid only as long as the
// string passed in. The callers use it within the same statement.
const std::string &ErrorOrUnknown(const std::string &error) {
  static const std::string kUnknown = T::kUnknownError;
  return error.empty() ? kUnknown : error;
}

}  // namespace

// Joins the folders in the mod map with those in the source list; the set drops duplicates and
// sorts the names. The installer here has no sink and no destination because it serves only to
// read the map.
std::vector<std::string> QVController::knownGameFolders(const std::vector<QVSource> &sources) const {
  QVInstaller reader(nullptr, resourcesPath(), "");
  std::set<std::string> folders;
  for (const auto &entry : reader.loadModMap()) folders.insert(entry.first);
  for (const QVSource &source : sources) folders.insert(source.mod);
  return {folders.begin(), folders.end()};
}

// Sets up the mods whose content is already present, leaving out those in `refetched`. A failure
// is logged and counted, and the loop goes on to the next mod.
void QVController::adoptPresentMods(QVInstaller &installer, const std::set<std::string> &refetched,
                                   RunCounts *counts) {
  // The folders are gathered before the first one is adopted, so that their number can be logged
  // ahead of the work and nothing is logged when there are none.
  std::vector<std::string> present;
  for (const auto &entry : installer.loadModMap())
    if (!refetched.count(entry.first) && installer.hasContentFor(entry.first)) present.push_back(entry.first);
  if (present.empty()) return;
  qvLog(QVFormat(T::kFoundModFolders, static_cast<unsigned>(present.size())));
  for (const std::string &gamedir : present) {
    if (qvCancelled()) break;
    qvStatus(QVFormat(T::kStatusUpdating, gamedir.c_str()));
    std::string error;
    if (installer.adoptExistingMod(gamedir, &error)) {
      ++counts->updated;
    } else {
      // A mod left without its game code failed like a download that failed.
      qvLog(QVFormat(T::kAdoptFailed, gamedir.c_str(), ErrorOrUnknown(error).c_str()));
      ++counts->failed;
    }
  }
  qvLog("");
}

// Prefers the picture bundled under "artwork" and falls back to game.tga in the mod's source path.
// If neither loads, the title is still shown with no image; a folder missing from the mod map
// clears both.
void QVController::showArtworkFor(const QVInstaller &installer, const std::string &gamedir) {
  const std::optional<QVMod> mod = installer.modForGamedir(gamedir, "/");
  if (!mod) {
    qvArtwork(nullptr, "");
    return;
  }
  std::optional<QVImage> image =
      QVTGA::imageWithContentsOfFile(pf::joinPath(pf::joinPath(resourcesPath(), "artwork"), gamedir + ".tga"));
  if (!image) image = QVTGA::imageWithContentsOfFile(pf::joinPath(mod->sourcePath(), "game.tga"));
  qvArtwork(image ? &*image : nullptr, mod->title());
}

// Takes one source through staging, lookup and installing. Each ending except cancellation adds
// exactly one to either `installed` or `failed`; cancellation sets `stop` and leaves the counts
// alone.
void QVController::installSource(QVInstaller &installer, QVFetch &fetch, const QVSource &source,
                                 RunCounts *counts, bool *stop) {
  const std::string &gamedir = source.mod;
  showArtworkFor(installer, gamedir);
  // Nothing is staged yet, so "/" stands in for the path and only the title is used. Without a map
  // entry the heading shows the folder name.
  const std::optional<QVMod> provisional = installer.modForGamedir(gamedir, "/");
  qvLog(QVFormat(T::kModHeading, (provisional ? provisional->title() : gamedir).c_str()));

  std::string error;
  // m_destRoot is dereferenced without a test here; runGetMods reaches this code only when it is
  // set.
  const std::optional<std::string> staged = fetch.stageMod(source, *m_destRoot, &error);
  if (!staged) {
    // Cancellation is told from failure by comparing the message text, so the fetch must report
    // exactly QVText::kCancelled for the run to stop here.
    if (error == QVText::kCancelled) {
      *stop = true;
      return;
    }
    qvLog(QVFormat(T::kResultFail, gamedir.c_str(), ErrorOrUnknown(error).c_str()));
    ++counts->failed;
    return;
  }
  // Looked up a second time because the mod must now point at the staged folder, not at the "/"
  // used for the heading.
  const std::optional<QVMod> mod = installer.modForGamedir(gamedir, *staged);
  if (!mod) {
    qvLog(QVFormat(T::kNotInModMap, gamedir.c_str()));
    QVRemoveTree(*staged);
    ++counts->failed;
    return;
  }
  // Cleared so that a message left from staging can't be logged as the reason for a failed
  // install.
  error.clear();
  if (installer.installMod(*mod, &error)) {
    qvLog(QVFormat(T::kResultOK, mod->title().c_str()));
    ++counts->installed;
  } else {
    qvLog(QVFormat(T::kResultFail, mod->title().c_str(), ErrorOrUnknown(error).c_str()));
    ++counts->failed;
  }
  // The staged copy goes away after success and failure alike; the early return for an unmapped
  // mod removes it for itself.
  QVRemoveTree(*staged);
}

void QVController::downloadAndInstall(QVInstaller &installer, QVFetch &fetch, const std::vector<QVSource> &sources,
                                      bool forced, RunCounts *counts) {
  bool stop = false;
  for (size_t i = 0; i < sources.size() && !stop; ++i) {
    if (qvCancelled()) break;
    // The fraction counts the sources already passed: with four of them the loop reports 0, 0.25,
    // 0.5 and 0.75, and logSummary reports the final 1.
    qvProgress(static_cast<double>(i) / static_cast<double>(sources.size()));
    // In an ordinary run, mods with content were already handled and counted by adoptPresentMods,
    // so they are passed over here.
    if (!forced && installer.hasContentFor(sources[i].mod)) continue;
    installSource(installer, fetch, sources[i], counts, &stop);
  }
}

// Reports the counts in the log and the status line. A cancelled run puts the bar back to 0 and
// still states what was finished before the stop.
void QVController::logSummary(const RunCounts &counts, bool cancelled) {
  if (cancelled) {
    qvProgress(0);
    qvLog(QVFormat(T::kCancelledSummary[0], counts.installed, counts.updated, counts.failed));
    for (size_t i = 1; i < CountOf(T::kCancelledSummary); ++i) qvLog(T::kCancelledSummary[i]);
    qvStatus(QVFormat(T::kStatusCancelled, counts.installed));
    return;
  }
  qvProgress(1);
  qvLog(QVFormat(T::kDoneSummary, counts.installed, counts.updated, counts.failed));
  qvLog(T::kDoneLaunch);
  qvStatus(QVFormat(T::kStatusDone, counts.installed, counts.updated, counts.failed));
}

void QVController::logSkipped(const std::vector<std::string> &skipped) {
  if (skipped.empty()) return;
  qvLog("");
  qvLog(QVFormat(T::kSkippedCount, static_cast<unsigned>(skipped.size())));
  for (const std::string &gamedir : skipped)
    qvLog(QVFormat(T::kSkippedLine, gamedir.c_str(), QVSkipReason(gamedir)));
  for (const char *line : T::kSkippedAdvice) qvLog(line);
}

void QVController::finishedAlert(const QVRunOutcome &outcome) {
  const QVFinishAlert alert = QVFinishedAlert(outcome);
  if (outcome.destination) {
    // The tasks run later on the main thread, when the caller's `outcome` may be gone, so they
    // capture copies and not references.
    const std::string where = *outcome.destination;
    const std::string sound = alert.sound;
    post([this, where, sound] { mainPlayOutcome(where, sound); });
  }
  post([this, alert] { mainFinishedAlert(alert.title, alert.text); });
}

// Two copies working on one folder would sweep each other's staging and work
// folders away, so each run holds the destination and the download cache to
// itself from its first sweep to its last. True when both are held.
bool QVController::lockRunFolders(const std::string &destination, const std::string &cacheDir,
                                  QVFolderLock *destinationLock, QVFolderLock *cacheLock) {
  // Only kBusy turns the run away; any other result lets it continue.
  if (destinationLock->tryLock(destination) == QVFolderLock::Result::kBusy) {
    qvLog(QVFormat(T::kFolderBusy, destination.c_str()));
    return false;
  }
  // The cache folder may not exist before the first download, so it is created before the attempt
  // to lock it.
  std::error_code ignored;
  std::filesystem::create_directories(cacheDir, ignored);
  if (cacheLock->tryLock(cacheDir) == QVFolderLock::Result::kBusy) {
    qvLog(QVFormat(T::kFolderBusy, cacheDir.c_str()));
    return false;
  }
  return true;
}

// Must run on the worker thread, because postAndWait waits for the main thread. Whichever way the
// run ends, its last act is to post mainWorkerEnded.
void QVController::runGetMods() {
  m_runFailed = false;
  if (m_destRoot) {
    const std::string destination = *m_destRoot;
    const bool forced = m_forceRun;
    const std::string cacheDir = QVDownloadCacheFolder(QVFixedUserFolders(homeFolder()));
    // The locks are declared here and not inside lockRunFolders so that they outlive that call and
    // last through the final sweep below.
    QVFolderLock destinationLock;
    QVFolderLock cacheLock;
    if (!lockRunFolders(destination, cacheDir, &destinationLock, &cacheLock)) {
      m_runFailed = true;
      post([this] { mainWorkerEnded(); });
      return;
    }
    // This fetch has no sink, downloader or cache and only reads the source list, which is needed
    // to name the game folders before the first sweep.
    QVFetch sourcesReader(nullptr, resourcesPath(), "", nullptr, nullptr);
    const std::vector<QVSource> sources = sourcesReader.loadSources();
    const std::vector<std::string> gameFolders = knownGameFolders(sources);
    QVFetch::sweepLeftoversIn(destination, gameFolders, this);

    QVInstaller installer(this, resourcesPath(), destination);
    installer.setForceReinstall(forced);
    if (forced) qvLog(T::kReinstallRequested);

    const std::string caBundle = m_bundle.resource("ca-roots.pem");
    const std::string caPath = pf::isRegularFile(caBundle) ? caBundle : std::string();
    std::unique_ptr<QVDownloader> downloader =
        m_services.makeDownloader ? m_services.makeDownloader(this, caPath) : nullptr;
    std::unique_ptr<QVExtractor> extractor = m_services.makeExtractor ? m_services.makeExtractor() : nullptr;
    // The fetch gets raw pointers, so the downloader and extractor are declared before it and are
    // destroyed after it. Either may be null when its service is not supplied.
    QVFetch fetch(this, resourcesPath(), cacheDir, downloader.get(), extractor.get());
    fetch.setCABundlePath(caPath);
    if (m_services.fetchVolumes) fetch.setVolumeInfo(m_services.fetchVolumes);

    if (sources.empty()) {
      m_runFailed = true;  // nothing could be installed
      qvLog(T::kNoSources);
      qvStatus(T::kStatusNoSources);
    } else {
      std::set<std::string> named;
      for (const QVSource &source : sources) named.insert(source.mod);
      RunCounts counts;
      // A reinstall fetches and copies the downloadable mods again, so only
      // the others are adopted: each mod is set up once per run.
      adoptPresentMods(installer, forced ? named : std::set<std::string>(), &counts);
      downloadAndInstall(installer, fetch, sources, forced, &counts);
      // Set before the finish alert, whose answer may end the program.
      m_runFailed = counts.failed > 0;

      std::vector<std::string> skipped;
      // Checked after the installs, so it lists the mods that have no download source and still no
      // content.
      for (const auto &entry : installer.loadModMap())
        if (!named.count(entry.first) && !installer.hasContentFor(entry.first)) skipped.push_back(entry.first);

      qvArtwork(nullptr, T::kDefaultTitle);
      qvLog("");
      // Read once so that the summary and the finish alert agree even if the flag changes between
      // them.
      const bool cancelled = qvCancelled();
      logSummary(counts, cancelled);
      logSkipped(skipped);

      QVFetch::sweepLeftoversIn(destination, gameFolders, nullptr);
      // Waits until the main thread has left the running state, so the alert posted afterwards
      // can't appear while the window still shows a run.
      postAndWait([this] { setRunning(false); });
      QVRunOutcome outcome;
      outcome.installed = counts.installed;
      outcome.failed = counts.failed;
      outcome.adopted = counts.updated;
      outcome.cancelled = cancelled;
      outcome.destination = destination;
      outcome.archivesKept = fetch.archivesKept();
      outcome.cacheFolder = cacheDir;
      finishedAlert(outcome);
    }
  } else {
    m_runFailed = true;
    qvLog(T::kNoDestination);
  }
  post([this] { mainWorkerEnded(); });
}
