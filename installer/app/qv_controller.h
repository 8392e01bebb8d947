#pragma once
// QVController: the Veltane Mods window, its menus' actions, the log view and
// log file, the choice of the destination, the start, cancellation and quit
// of an install run, the Help and About windows, and the progress sink of the
// whole application. The run itself works on a thread of its own
// (runGetMods); everything it reports is posted to the main thread, and only
// the cancel query reads state from the worker's side.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pf_files.h"
#include "pf_sound.h"
#include "pf_ui.h"
#include "qv_downloader.h"
#include "qv_extractor.h"
#include "qv_fetch.h"
#include "qv_pak_player.h"
#include "qv_progress_sink.h"

class QVFolderLock;
class QVInstaller;
struct QVRunOutcome;

// What the controller takes from outside: how to download and unpack, the
// machine's volumes and folders, and how to leave the process when a run will
// not stop. The program fills these with the real ones; tests with stand-ins.
struct QVAppServices {
  std::function<std::unique_ptr<QVDownloader>(QVProgressSink *sink, const std::string &caBundlePath)>
      makeDownloader;
  std::function<std::unique_ptr<QVExtractor>()> makeExtractor;
  const pf::VolumeInfo *volumes = nullptr;         // null: the real volumes
  const QVVolumeInfo *fetchVolumes = nullptr;      // free space for downloads; null: the real volumes
  std::string homeFolder;                          // empty: the user's home
  // Called with the log already flushed when the worker has not stopped 60 s
  // after Stop and Quit. The default leaves the process at once, so nothing
  // is torn down under the live worker.
  std::function<void()> leaveProcess;
};

class QVController : public pf::ApplicationDelegate, public QVProgressSink {
 public:
  static constexpr double kQuitTickSeconds = 0.25;
  static constexpr unsigned kQuitTickLimit = 240;  // 60 s

  QVController(pf::Application &app, pf::SoundPlayer &player, pf::Bundle bundle, QVAppServices services);
  ~QVController() override;

  QVController(const QVController &) = delete;
  QVController &operator=(const QVController &) = delete;

  // Builds the main window, opens the log file, checks the volume, finds the
  // destination and logs the introduction. On a read-only volume it shows
  // the alert and asks the application to quit.
  void showWindow();

  // Actions.
  void chooseDestination();
  void getMods();
  void cancel();
  void showModsHelp();
  void showAbout();
  void corwinClicked();

  bool ensureDestination();
  bool pickDestination();
  // Steps after the panel: "Veltane.app" stands for its folder, the folder
  // must be writable, notes about the game found there. True when taken.
  bool useDestination(const std::string &chosen);
  void setRunning(bool running);

  // The progress sink (any thread).
  void qvLog(const std::string &line) override;
  void qvStatus(const std::string &line) override;
  void qvProgress(double value) override;
  void qvArtwork(const QVImage *image, const std::string &title) override;
  bool qvCancelled() override { return m_cancelled.load(); }

  // Their main-thread counterparts.
  void mainLog(const std::string &line);
  void mainStatus(const std::string &line);
  void mainProgress(double value);
  void mainArtwork(const std::optional<QVImage> &image, const std::string &title);

  std::string resourcesPath() const { return m_bundle.resourcesPath; }
  std::vector<std::string> introTitlesDownloadable(bool downloadable) const;
  void qvLogTitleList(const std::vector<std::string> &titles);
  // A destination to take at start-up instead of searching for the game.
  void setStartDestination(const std::string &folder) { m_startDestination = folder; }

  // The help text and its styled form; the styled form is built once.
  std::string helpText() const;
  const std::vector<pf::TextRun> &formattedHelp();

  // The install run, on the worker thread.
  void runGetMods();

  // The application delegate.
  bool applicationShouldTerminateAfterLastWindowClosed(pf::Application &app) override { return true; }
  pf::TerminateReply applicationShouldTerminate(pf::Application &app) override;
  void quitWhenIdle();
  bool tryToPerform(const std::string &action, pf::Responder *sender) override;

  // Each line shown in the log view also goes here (the terminal's echo).
  void setEcho(std::function<void(const std::string &)> echo) { m_echo = std::move(echo); }

  // State for the front end and tests.
  bool isRunning() const { return m_running.load(); }
  bool hasStartedRun() const { return m_startedRun; }
  // True once a started run's thread has posted its last report.
  bool hasFinishedRun() const { return m_finishedRun; }
  // True when the last run could not install a mod it tried, or did not run
  // because another copy of the program held its folders.
  bool lastRunFailed() const { return m_runFailed.load(); }
  const std::optional<std::string> &destRoot() const { return m_destRoot; }
  const std::string &logPath() const { return m_logPath; }
  unsigned quitTicks() const { return m_quitTicks; }
  pf::Window *window() const { return m_window; }
  pf::TextView *logView() const { return m_logView; }
  pf::TextField *titleField() const { return m_titleField; }
  pf::TextField *statusField() const { return m_statusField; }
  pf::ProgressIndicator *progress() const { return m_progress; }
  pf::ImageView *artView() const { return m_artView; }
  pf::Button *getButton() const { return m_getButton; }
  pf::Button *cancelButton() const { return m_cancelButton; }
  pf::Button *forceButton() const { return m_forceButton; }
  pf::Button *chooseButton() const { return m_chooseButton; }
  pf::Window *helpWindow() const { return m_helpWindow; }
  pf::Window *aboutWindow() const { return m_aboutWindow; }
  const QVPakPlayer &pakPlayer() const { return m_pakPlayer; }

  // Controls as the main window makes them.
  static std::unique_ptr<pf::TextField> labelAt(pf::Rect frame, const std::string &text, bool bold);
  std::unique_ptr<pf::Button> buttonAt(pf::Rect frame, const std::string &title, const std::string &action,
                                       const std::string &key);

 private:
  struct RunCounts {
    unsigned installed = 0, updated = 0, failed = 0;
  };

  void buildWindow();
  void openLogFile();
  void logLines(const char *const *lines, size_t count);
  void logIntroduction();
  void logIntroTitles(const std::vector<std::string> &titles);
  bool checkReadOnlyVolume();
  void findDefaultDestination();
  std::string homeFolder() const;
  std::string defaultDestination() const;
  void flushLog();
  void post(std::function<void()> task);
  void postAndWait(std::function<void()> task);

  // Steps of the run (worker thread).
  bool lockRunFolders(const std::string &destination, const std::string &cacheDir, QVFolderLock *destinationLock,
                      QVFolderLock *cacheLock);
  std::vector<std::string> knownGameFolders(const std::vector<QVSource> &sources) const;
  void adoptPresentMods(QVInstaller &installer, const std::set<std::string> &refetched, RunCounts *counts);
  void downloadAndInstall(QVInstaller &installer, QVFetch &fetch, const std::vector<QVSource> &sources,
                          bool forced, RunCounts *counts);
  void installSource(QVInstaller &installer, QVFetch &fetch, const QVSource &source, RunCounts *counts,
                     bool *stop);
  void showArtworkFor(const QVInstaller &installer, const std::string &gamedir);
  void logSummary(const RunCounts &counts, bool cancelled);
  void logSkipped(const std::vector<std::string> &skipped);
  void finishedAlert(const QVRunOutcome &outcome);
  void mainPlayOutcome(const std::string &destination, const std::string &sound);
  void mainFinishedAlert(const std::string &title, const std::string &text);
  void mainWorkerEnded();

  pf::Application &m_app;
  pf::Bundle m_bundle;
  QVAppServices m_services;
  QVPakPlayer m_pakPlayer;

  pf::Window *m_window = nullptr;
  pf::ImageView *m_artView = nullptr;
  pf::TextField *m_titleField = nullptr;
  pf::TextField *m_statusField = nullptr;
  pf::ProgressIndicator *m_progress = nullptr;
  pf::TextView *m_logView = nullptr;
  pf::Button *m_getButton = nullptr;
  pf::Button *m_cancelButton = nullptr;
  pf::Button *m_forceButton = nullptr;
  pf::Button *m_chooseButton = nullptr;
  std::optional<std::string> m_destRoot;
  std::string m_logPath;
  std::FILE *m_logFile = nullptr;
  pf::Window *m_helpWindow = nullptr;
  pf::Window *m_aboutWindow = nullptr;
  std::vector<pf::TextRun> m_formattedHelp;
  bool m_helpBuilt = false;

  // Written by the main thread, read by the worker without a lock.
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_forceRun{false};
  std::atomic<bool> m_runFailed{false};
  unsigned m_quitTicks = 0;
  std::optional<pf::MainQueue::TimerId> m_quitTimer;

  bool m_startedRun = false;
  std::optional<std::string> m_startDestination;
  bool m_finishedRun = false;
  bool m_tearingDown = false;
  std::atomic<bool> m_workerDone{true};
  std::thread m_worker;
  std::function<void(const std::string &)> m_echo;
};
