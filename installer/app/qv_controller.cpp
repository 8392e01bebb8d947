/*
 * Drives the installer window: it builds the controls, settles the destination folder, starts the
 * run on a worker thread and brings the run's output back to the main thread. showWindow has to
 * come first, because logging and status go to views it creates. Actions arrive by name through
 * tryToPerform; getMods then starts the worker, whose qv* calls are posted to the main queue and
 * end in the main* methods that touch the views. m_running is the main thread's record of a run,
 * m_cancelled asks the run to stop, and m_workerDone says its thread has finished. Quitting and
 * destruction both raise m_cancelled and then wait.
 */
#include "qv_controller.h"

#include <unistd.h>

#include <cstdlib>
#include <future>

#include "pf_thread.h"
#include "qv_app_model.h"
#include "qv_app_texts.h"
#include "qv_installer.h"

namespace T = QVAppText;

namespace {

// Takes the array itself by reference, so N comes from its declaration and a plain pointer does
// not compile. CountOf(T::kFoundMore) is 2, and adding a line to a text needs no change in the
// calls.
template <size_t N>
constexpr size_t CountOf(const char *const (&)[N]) {
  return N;
}

// Actions the menus and buttons send, by name.
struct ActionEntry {
  // Matched exactly, trailing colon included.
  const char *name;
  void (QVController::*method)();
};

// The names must equal the strings given to setAction and buttonAt. A name that is not in this
// table makes tryToPerform return false and nothing runs.
const ActionEntry kActions[] = {
    {"chooseDestination:", &QVController::chooseDestination},
    {"getMods:", &QVController::getMods},
    {"cancel:", &QVController::cancel},
    {"showModsHelp:", &QVController::showModsHelp},
    {"showAbout:", &QVController::showAbout},
    {"corwinClicked:", &QVController::corwinClicked},
};

// "/Games//" becomes "/Games", while a lone "/" is kept because the loop stops at one character.
// An empty path comes back empty.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// True for a file as well as a folder. access follows symbolic links, so a link whose target is
// gone counts as absent.
bool PathIsPresent(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

void LeaveProcessNow() {
  // _exit skips the flushing of stdio streams as well as static destructors and exit handlers, so
  // buffered output would be lost without this.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

// Whether the volume holding the path is mounted read-only; a path that is
// empty or a volume that cannot be asked counts as writable.
bool QVPathIsReadOnly(const std::string &path, const pf::VolumeInfo &volumes) {
  if (path.empty()) return false;
  return volumes.isReadOnly(path).value_or(false);
}

// Creating entries in a folder takes both write and search permission, hence W_OK with X_OK. A
// plain file fails at the first test whatever its permissions are.
bool QVPathIsWritableDirectory(const std::string &path, const pf::VolumeInfo &volumes) {
  return pf::isDirectory(path) && !QVPathIsReadOnly(path, volumes) && access(path.c_str(), W_OK | X_OK) == 0;
}

// Fills in the services the caller left unset and keeps those it supplied. Only a pointer to the
// volume service is stored, so the default is static and a supplied one must live as long as the
// controller.
QVController::QVController(pf::Application &app, pf::SoundPlayer &player, pf::Bundle bundle, QVAppServices services)
    : m_app(app), m_bundle(std::move(bundle)), m_services(std::move(services)), m_pakPlayer(player) {
  static const pf::LinuxVolumeInfo kLinuxVolumes;
  if (!m_services.volumes) m_services.volumes = &kLinuxVolumes;
  if (!m_services.leaveProcess) m_services.leaveProcess = LeaveProcessNow;
}

QVController::~QVController() {
  // A run still working when the loop ends is asked to stop and waited for,
  // so it never reports into a controller that is gone.
  m_cancelled = true;
  // Makes mainPlayOutcome and mainFinishedAlert return at once, so serving the queue below cannot
  // start a sound or hold up destruction behind a modal alert.
  m_tearingDown = true;
  // The run's last steps wait for the main thread, so its queue is served
  // until the thread is done.
  while (m_worker.joinable() && !m_workerDone) {
    m_app.runPending();
    // The worker sets m_workerDone without posting anything, so the wait needs its time limit for
    // the loop to notice the flag.
    m_app.mainQueue().waitForPost(0.05);
  }
  // The flag is set just before the thread function returns, so this join is short. It is still
  // required: destroying a joinable std::thread ends the program.
  if (m_worker.joinable()) m_worker.join();
  // Closed last, since tasks served in the loop above may still write log lines.
  if (m_logFile) std::fclose(m_logFile);
}

// ---------------------------------------------------------------- window

std::unique_ptr<pf::TextField> QVController::labelAt(pf::Rect frame, const std::string &text, bool bold) {
  auto label = std::make_unique<pf::TextField>(frame);
  label->setText(text);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setEditable(false);
  label->setSelectable(false);
  label->setFont(bold ? pf::Font::boldSystem(14) : pf::Font::system(11));
  return label;
}

// Sends its action to this controller, where tryToPerform looks the name up. An empty key leaves
// the button without a shortcut.
std::unique_ptr<pf::Button> QVController::buttonAt(pf::Rect frame, const std::string &title,
                                                   const std::string &action, const std::string &key) {
  auto button = std::make_unique<pf::Button>(frame);
  button->setTitle(title);
  button->setBezelStyle(pf::Button::Bezel::Rounded);
  button->setTarget(this);
  button->setAction(action);
  // Terminal keys; the window's own look has none.
  if (!key.empty()) button->setKeyEquivalent(key, pf::kModCommand);
  return button;
}

// Each view is set up through its unique_ptr, then moved into its parent, and the members keep the
// plain pointer that comes back. The local is empty after the move, so further settings must go
// before it. Rows are fixed by hand: the log covers y 20 to 300, the checkbox 306 to 324, the
// buttons 330 to 362 and the progress bar 366 to 382, so a taller row means moving its neighbours.
void QVController::buildWindow() {
  m_window = m_app.createWindow(pf::Rect{0, 0, 640, 470}, pf::kWindowTitled | pf::kWindowClosable |
                                                              pf::kWindowMiniaturizable, T::kAppName);
  m_window->center();

  auto art = std::make_unique<pf::ImageView>(pf::Rect{20, 370, 192, 80});
  art->setFrameStyle(pf::ImageView::FrameStyle::GrayBezel);
  art->setScaling(pf::ImageView::Scaling::ProportionallyDown);
  m_artView = m_window->addSubview(std::move(art));
  m_titleField = m_window->addSubview(labelAt(pf::Rect{228, 418, 392, 22}, T::kDefaultTitle, true));
  m_statusField = m_window->addSubview(labelAt(pf::Rect{228, 392, 392, 20}, T::kStatusReady, false));

  auto bar = std::make_unique<pf::ProgressIndicator>(pf::Rect{230, 366, 390, 16});
  bar->setIndeterminate(false);
  bar->setRange(0, 1);
  bar->setValue(0);
  m_progress = m_window->addSubview(std::move(bar));

  m_chooseButton = m_window->addSubview(buttonAt(pf::Rect{36, 330, 160, 32}, T::kButtonChoose, "chooseDestination:", "o"));
  m_getButton = m_window->addSubview(buttonAt(pf::Rect{228, 330, 160, 32}, T::kButtonGet, "getMods:", "g"));
  m_cancelButton = m_window->addSubview(buttonAt(pf::Rect{400, 330, 160, 32}, T::kButtonCancel, "cancel:", "."));
  // Matches the idle state; setRunning swaps this button with the other controls when a run starts
  // and ends.
  m_cancelButton->setEnabled(false);

  auto force = std::make_unique<pf::Button>(pf::Rect{228, 306, 392, 18});
  force->setButtonType(pf::Button::Type::Switch);
  force->setTitle(T::kCheckReinstall);
  force->setState(0);
  force->setFont(pf::Font::system(11));
  force->setKeyEquivalent("r", pf::kModCommand);
  m_forceButton = m_window->addSubview(std::move(force));

  auto scroll = std::make_unique<pf::ScrollView>(pf::Rect{20, 20, 600, 280});
  scroll->setHasVerticalScroller(true);
  scroll->setBorderType(pf::ScrollView::Border::Bezel);
  scroll->setAutoresizingMask(pf::kResizeWidth | pf::kResizeHeight);
  auto text = std::make_unique<pf::TextView>(scroll->contentBounds());
  text->setEditable(false);
  text->setRichText(true);
  text->setFont(pf::Font::system(11));
  text->setTextContainerInset(4, 4);
  text->setAutoresizingMask(pf::kResizeWidth);
  // The pointer has to be taken here, because the next line moves the scroll view into the window.
  m_logView = scroll->setDocumentView(std::move(text));
  m_window->addSubview(std::move(scroll));
  m_window->makeFirstResponder(m_logView);
}

void QVController::openLogFile() {
  const std::string besideApp = pf::joinPath(m_bundle.parentFolder(), T::kLogFileName);
  // Opening for writing is the test itself: it creates or empties the file, and fails where the
  // app's folder cannot be written, which sends the log to the Desktop.
  if (std::FILE *probe = std::fopen(besideApp.c_str(), "w")) {
    std::fclose(probe);
    m_logPath = besideApp;
  } else {
    m_logPath = pf::joinPath(pf::joinPath(homeFolder(), "Desktop"), T::kLogFileName);
  }
  // May still be null if the Desktop fails too. mainLog, flushLog and the destructor check for
  // that, and m_logPath stays set so that logIntroduction can name the file that could not be
  // written.
  m_logFile = std::fopen(m_logPath.c_str(), "w");
}

std::string QVController::homeFolder() const {
  return m_services.homeFolder.empty() ? pf::homeFolder() : m_services.homeFolder;
}

std::string QVController::defaultDestination() const {
  return QVInstaller::defaultDestination(m_bundle.parentFolder(), homeFolder());
}

void QVController::logLines(const char *const *lines, size_t count) {
  for (size_t i = 0; i < count; ++i) mainLog(lines[i]);
}

// Looks at where the app itself lies, not at the destination. True tells showWindow to stop, so
// neither the folder search nor the introduction follows.
bool QVController::checkReadOnlyVolume() {
  if (!QVPathIsReadOnly(m_bundle.bundlePath, *m_services.volumes)) return false;
  logLines(T::kReadOnlyLog, CountOf(T::kReadOnlyLog));
  mainStatus(T::kReadOnlyStatus);
  m_getButton->setEnabled(false);
  pf::Alert alert;
  alert.style = pf::Alert::Style::Critical;
  alert.messageText = T::kReadOnlyTitle;
  alert.informativeText = T::kReadOnlyMessage;
  alert.buttons = {T::kButtonQuit};
  m_app.runAlert(alert);
  m_app.terminate(this);
  return true;
}

// When nothing is found m_destRoot stays unset, and that is what makes ensureDestination open the
// panel at the next Get Mods.
void QVController::findDefaultDestination() {
  const std::string found = defaultDestination();
  if (!found.empty()) {
    m_destRoot = found;
    mainLog(QVFormat(T::kFoundIn, found.c_str()));
    logLines(T::kFoundMore, CountOf(T::kFoundMore));
    mainStatus(T::kStatusReady);
    return;
  }
  logLines(T::kNotFound, CountOf(T::kNotFound));
  mainStatus(T::kStatusChooseFolder);
}

// Counts come from the two title lists, so headings and names agree: 12 downloadable and 7
// provided mods give 19 in the first sentence, then "THESE 12" and "THESE 7" above their lists.
void QVController::logIntroduction() {
  mainLog(QVFormat(m_logFile ? T::kLogPath : T::kLogNotWritten, m_logPath.c_str()));
  const std::vector<std::string> downloadable = introTitlesDownloadable(true);
  const std::vector<std::string> provided = introTitlesDownloadable(false);
  const auto count = [](const std::vector<std::string> &titles) { return static_cast<unsigned>(titles.size()); };
  logLines(T::kIntroWhat, CountOf(T::kIntroWhat));
  mainLog(QVFormat(T::kIntroSetsUp, QVModsCounted(count(downloadable) + count(provided)).c_str()));
  logLines(T::kIntroPlay, CountOf(T::kIntroPlay));
  mainLog(QVFormat(T::kIntroDownloads, QVCountedWords(count(downloadable), "THESE %u", "THIS ONE").c_str()));
  logIntroTitles(downloadable);
  logLines(T::kIntroChecksum, CountOf(T::kIntroChecksum));
  mainLog(QVFormat(T::kIntroProvided, QVCountedWords(count(provided), "THESE %u", "THIS ONE").c_str()));
  logIntroTitles(provided);
  logLines(T::kIntroBottom, CountOf(T::kIntroBottom));
}

// The order matters: mainLog needs the log view, and the log file must be open before the first
// line is logged or that line would reach the window only.
void QVController::showWindow() {
  pf::checkMainThread("QVController::showWindow");
  buildWindow();
  openLogFile();
  m_window->makeKeyAndOrderFront();
  // A start folder that useDestination refuses leaves m_destRoot unset, so Get Mods still opens
  // the panel.
  if (checkReadOnlyVolume()) return;
  // A folder given at start-up replaces the search, and with it the promise to ask.
  if (m_startDestination)
    useDestination(*m_startDestination);
  else
    findDefaultDestination();
  logIntroduction();
}

std::vector<std::string> QVController::introTitlesDownloadable(bool downloadable) const {
  return QVIntroTitles(resourcesPath(), downloadable);
}

// A heading without names under it would read as a list left blank.
void QVController::logIntroTitles(const std::vector<std::string> &titles) {
  // The second look at both lists tells an unreadable or empty catalogue from one that merely has
  // no mods of this kind.
  if (titles.empty())
    mainLog(QVIntroTitles(resourcesPath(), true).empty() && QVIntroTitles(resourcesPath(), false).empty()
                ? T::kNoTitles
                : T::kNoneOfThese);
  else
    qvLogTitleList(titles);
}

// Goes through qvLog rather than mainLog, so it can be called from either thread. The wrapped text
// is split again so that each line becomes a log entry of its own.
void QVController::qvLogTitleList(const std::vector<std::string> &titles) {
  const std::string lines = QVWrappedTitleLines(titles);
  if (lines.empty()) return;
  for (const std::string &line : QVSplit(lines, '\n')) qvLog(line);
}

// ---------------------------------------------------------------- sink

void QVController::post(std::function<void()> task) { m_app.mainQueue().post(std::move(task)); }

// The task and the promise are captured by reference, which works because this call does not
// return until the task has run. Never call it on the main thread: it would wait for a queue that
// only that thread serves.
void QVController::postAndWait(std::function<void()> task) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  post([&task, &done] {
    task();
    done.set_value();
  });
  finished.wait();
}

// From the worker the line is copied into the task, as the caller's string may be gone when the
// main thread gets to it. qvStatus does the same.
void QVController::qvLog(const std::string &line) {
  if (pf::isMainThread()) {
    mainLog(line);
    return;
  }
  post([this, line] { mainLog(line); });
}

void QVController::qvStatus(const std::string &line) {
  if (pf::isMainThread()) {
    mainStatus(line);
    return;
  }
  post([this, line] { mainStatus(line); });
}

void QVController::qvProgress(double value) {
  if (pf::isMainThread()) {
    mainProgress(value);
    return;
  }
  post([this, value] { mainProgress(value); });
}

// The image is copied before posting because the pointer need not stay valid after the call
// returns. Null means there is no picture, and reaches mainArtwork as an empty optional.
void QVController::qvArtwork(const QVImage *image, const std::string &title) {
  std::optional<QVImage> copy;
  if (image) copy = *image;
  if (pf::isMainThread()) {
    mainArtwork(copy, title);
    return;
  }
  post([this, copy = std::move(copy), title] { mainArtwork(copy, title); });
}

void QVController::mainLog(const std::string &line) {
  const std::string text = line + "\n";
  m_logView->appendRun(text, QVAttributesForLogLine(line));
  m_logView->scrollToEnd();
  if (m_logFile) {
    std::fwrite(text.data(), 1, text.size(), m_logFile);
    // Flushed after each line, so the file is up to date even if the process ends abruptly.
    std::fflush(m_logFile);
  }
  if (m_echo) m_echo(line);
}

void QVController::mainStatus(const std::string &line) { m_statusField->setText(line); }

// A negative value means the length of the work is unknown and shows the moving bar. Others are
// positions between 0 and 1, so 0.5 fills half of it.
void QVController::mainProgress(double value) {
  if (value < 0) {
    m_progress->setIndeterminate(true);
    m_progress->startAnimation();
    return;
  }
  m_progress->stopAnimation();
  m_progress->setIndeterminate(false);
  m_progress->setValue(value);
}

// Without an image the picture is cleared, but an empty title leaves the old heading. Display size
// equals pixel size here, and the view scales a larger picture down to its frame.
void QVController::mainArtwork(const std::optional<QVImage> &image, const std::string &title) {
  std::optional<pf::Image> picture;
  if (image) {
    pf::Image shown;
    shown.name = title.empty() ? std::string("artwork") : title;
    shown.pixelWidth = image->width;
    shown.pixelHeight = image->height;
    shown.width = image->width;
    shown.height = image->height;
    shown.rgb = image->rgb;
    picture = std::move(shown);
  }
  m_artView->setImage(std::move(picture));
  if (!title.empty()) m_titleField->setText(title);
}

void QVController::flushLog() {
  if (m_logFile) std::fflush(m_logFile);
}

// ---------------------------------------------------------------- destination

bool QVController::ensureDestination() { return m_destRoot.has_value() || pickDestination(); }

// The result says whether there is a destination, not whether one was just picked: cancelling with
// a folder already set returns true and keeps it.
bool QVController::pickDestination() {
  pf::OpenPanel panel;
  panel.title = T::kPanelTitle;
  panel.prompt = T::kPanelPrompt;
  // An app bundle counts as a file in a macOS open panel. Allowing files lets the user pick
  // Veltane.app, which useDestination turns into the folder holding it.
  panel.canChooseFiles = true;
  panel.canChooseDirectories = true;
  panel.allowsMultipleSelection = false;
  panel.canCreateDirectories = true;
  // The panel opens at the current destination, else the one the search finds, else the Desktop,
  // and at the home folder if that choice is not a directory.
  std::string start = m_destRoot.value_or(defaultDestination());
  if (start.empty()) start = pf::joinPath(homeFolder(), "Desktop");
  if (!pf::isDirectory(start)) start = homeFolder();
  panel.directory = start;

  const std::optional<std::string> chosen = m_app.runOpenPanel(panel);
  if (!chosen) {
    mainLog(T::kChooseCancelled);
    if (!m_destRoot) mainStatus(T::kStatusNoFolder);
    return m_destRoot.has_value();
  }
  return useDestination(*chosen);
}

// m_destRoot changes only after both checks pass, so a refused folder leaves the earlier
// destination in force. "/Games/Veltane.app/" first loses its slash and then its last part, giving
// "/Games".
bool QVController::useDestination(const std::string &chosen) {
  std::string folder = WithoutTrailingSlashes(chosen);
  if (pf::lastPathComponent(folder) == T::kGameAppName) folder = pf::parentPath(folder);
  // Tested apart from writability to give a clearer message. A plain file gets past this check and
  // is refused by the next one.
  if (!PathIsPresent(folder)) {
    mainLog(QVFormat(T::kNoSuchFolder, folder.c_str()));
    mainLog(T::kPickExistingFolder);
    mainStatus(T::kStatusNoSuchFolder);
    return false;
  }
  if (!QVPathIsWritableDirectory(folder, *m_services.volumes)) {
    mainLog(QVFormat(T::kCannotWrite, folder.c_str()));
    mainLog(T::kPickOwnFolder);
    mainStatus(T::kStatusNotWritable);
    return false;
  }
  m_destRoot = folder;
  mainLog(QVFormat(T::kInstallingInto, folder.c_str()));
  const std::string gameApp = pf::joinPath(folder, T::kGameAppName);
  if (!PathIsPresent(gameApp))
    logLines(T::kNoGameApp, CountOf(T::kNoGameApp));
  else if (!QVInstaller::isOurGameApp(gameApp))
    logLines(T::kNotOurGameApp, CountOf(T::kNotOurGameApp));
  mainStatus(T::kStatusReady);
  return true;
}

// ---------------------------------------------------------------- run control

void QVController::chooseDestination() {
  // The button is disabled during a run, but the same action can also come from a menu. Changing
  // m_destRoot then would move the destination under the worker.
  if (m_running) return;
  pickDestination();
}

void QVController::getMods() {
  // The running test comes first, so the folder panel does not open during a run.
  if (m_running || !ensureDestination()) return;
  // Needed before m_worker is assigned again, since assigning over a joinable std::thread ends the
  // program.
  if (m_worker.joinable()) m_worker.join();  // the last run has posted its end
  // Cleared before the new thread starts, or a cancel from the last run would stop this one too.
  m_cancelled = false;
  // The box is disabled from here to the end of the run, so its state is
  // taken once now rather than read from the worker.
  m_forceRun = m_forceButton->state() != 0;
  setRunning(true);
  m_startedRun = true;
  m_finishedRun = false;
  // Must be reset before the thread exists. Done afterwards, it could wipe out the true set by a
  // very short run, and the destructor would loop without end.
  m_workerDone = false;
  m_worker = std::thread([this] {
    runGetMods();
    m_workerDone = true;
  });
}

void QVController::setRunning(bool running) {
  pf::checkMainThread("QVController::setRunning");
  m_running = running;
  m_getButton->setEnabled(!running);
  m_chooseButton->setEnabled(!running);
  m_forceButton->setEnabled(!running);
  m_cancelButton->setEnabled(running);
  if (!running) {
    m_progress->stopAnimation();
    m_progress->setIndeterminate(false);
    m_progress->setValue(0);
  }
}

// Only raises the flag and tells the user. The controls stay in their running state until
// mainWorkerEnded is called.
void QVController::cancel() {
  if (!m_running) return;
  m_cancelled = true;
  mainStatus(T::kStatusCancelling);
  mainLog(T::kCancelRequested);
}

void QVController::mainWorkerEnded() {
  setRunning(false);
  m_finishedRun = true;
}

// ---------------------------------------------------------------- quitting

pf::TerminateReply QVController::applicationShouldTerminate(pf::Application &app) {
  if (!m_running) return pf::TerminateReply::Now;
  pf::Alert alert;
  alert.style = pf::Alert::Style::Warning;
  alert.messageText = T::kStillWorkingTitle;
  alert.informativeText = T::kStillWorkingMessage;
  alert.buttons = {T::kButtonKeepWorking, T::kButtonStopAndQuit};
  // runAlert gives the index of the pressed button, so any answer other than 1, Stop and Quit,
  // keeps the app and the run going.
  if (m_app.runAlert(alert) != 1) return pf::TerminateReply::Cancel;
  m_cancelled = true;
  m_quitTicks = 0;
  mainStatus(T::kStatusStopping);
  mainLog(T::kQuitRequested);
  // A repeated quit request replaces the earlier timer, so ticks are not counted twice.
  if (m_quitTimer) m_app.mainQueue().invalidateTimer(*m_quitTimer);
  m_quitTimer = m_app.mainQueue().scheduleTimer(kQuitTickSeconds, true, [this](pf::MainQueue::TimerId) {
    quitWhenIdle();
  });
  // The final answer comes from quitWhenIdle, once the run has ended or the tick limit is reached.
  return pf::TerminateReply::Later;
}

// Runs on each timer tick and leaves in one of two ways: a normal reply when the run has ended, or
// leaveProcess when it has not ended in time.
void QVController::quitWhenIdle() {
  if (!m_running) {
    if (m_quitTimer) m_app.mainQueue().invalidateTimer(*m_quitTimer);
    m_quitTimer.reset();
    m_app.replyToApplicationShouldTerminate(true);
    return;
  }
  // Counts before comparing: with a limit of 4, ticks 1 to 3 return here and the fourth gives up.
  if (++m_quitTicks < kQuitTickLimit) return;
  mainLog(T::kWorkerDidNotStop);
  if (m_quitTimer) m_app.mainQueue().invalidateTimer(*m_quitTimer);
  m_quitTimer.reset();
  // The worker is still inside the run: tearing the program down around it
  // (static destructors, the controller) could crash it mid-write, so the
  // log is flushed and the process left directly.
  flushLog();
  m_services.leaveProcess();
}

bool QVController::tryToPerform(const std::string &action, pf::Responder *sender) {
  for (const ActionEntry &entry : kActions)
    if (action == entry.name) {
      (this->*entry.method)();
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- help and about

std::string QVController::helpText() const { return QVHelpText(resourcesPath()); }

// Built on first use and then kept. A separate flag records this, so an empty help text is not
// rebuilt on each call.
const std::vector<pf::TextRun> &QVController::formattedHelp() {
  if (!m_helpBuilt) {
    m_formattedHelp = QVFormattedHelp(helpText());
    m_helpBuilt = true;
  }
  return m_formattedHelp;
}

void QVController::showModsHelp() {
  pf::checkMainThread("QVController::showModsHelp");
  if (!m_helpWindow) {
    m_helpWindow = m_app.createWindow(pf::Rect{0, 0, 560, 460}, pf::kWindowTitled | pf::kWindowClosable |
                                                                    pf::kWindowMiniaturizable | pf::kWindowResizable,
                                      T::kHelpTitle);
    m_helpWindow->center();
    // Closing must not destroy the window, because m_helpWindow is kept and the next call only
    // brings it to the front again.
    m_helpWindow->setReleasedWhenClosed(false);
    auto scroll = std::make_unique<pf::ScrollView>(pf::Rect{0, 0, 560, 460});
    scroll->setHasVerticalScroller(true);
    scroll->setBorderType(pf::ScrollView::Border::None);
    scroll->setAutoresizingMask(pf::kResizeWidth | pf::kResizeHeight);
    auto text = std::make_unique<pf::TextView>(scroll->contentBounds());
    text->setEditable(false);
    text->setRichText(true);
    text->setAutoresizingMask(pf::kResizeWidth);
    text->setTextContainerInset(14, 12);
    for (const pf::TextRun &run : formattedHelp()) text->appendRun(run.text, run.style);
    pf::TextView *view = scroll->setDocumentView(std::move(text));
    m_helpWindow->addSubview(std::move(scroll));
    m_helpWindow->makeFirstResponder(view);
  }
  m_helpWindow->makeKeyAndOrderFront();
}

void QVController::showAbout() {
  pf::checkMainThread("QVController::showAbout");
  if (!m_aboutWindow) {
    m_aboutWindow = m_app.createWindow(pf::Rect{0, 0, 420, 300}, pf::kWindowTitled | pf::kWindowClosable,
                                       T::kAboutTitle);
    m_aboutWindow->center();
    m_aboutWindow->setReleasedWhenClosed(false);
    auto picture = std::make_unique<pf::Button>(pf::Rect{24, 30, 134, 220});
    std::optional<pf::Image> image = pf::Image::loadPNG(m_bundle.resource(T::kAboutPicture));
    if (image) {
      // Matches the button's frame of 134 by 220. If the picture cannot be loaded the optional
      // stays empty and the button simply has no image.
      image->width = 134;
      image->height = 220;
      image->scalesWhenResized = true;
    }
    picture->setImage(std::move(image));
    picture->setBordered(false);
    picture->setTitle("");
    picture->setImagePosition(pf::Button::ImagePosition::ImageOnly);
    picture->setButtonType(pf::Button::Type::MomentaryChange);
    picture->setTarget(this);
    picture->setAction("corwinClicked:");
    m_aboutWindow->addSubview(std::move(picture));
    m_aboutWindow->addSubview(labelAt(pf::Rect{190, 226, 206, 24}, T::kAppName, true));
    auto body = labelAt(pf::Rect{190, 50, 206, 170},
                        QVFormat(T::kAboutText, QVModsCounted(QVCountCatalogue(resourcesPath()).total()).c_str()), false);
    // Undoes the setting from labelAt, so the text can be selected and copied.
    body->setSelectable(true);
    m_aboutWindow->addSubview(std::move(body));
  }
  m_aboutWindow->makeKeyAndOrderFront();
}

// m_destRoot may still be unset here, as About can be opened before a folder is chosen.
void QVController::corwinClicked() { m_pakPlayer.playScientist(m_destRoot); }

void QVController::mainPlayOutcome(const std::string &destination, const std::string &sound) {
  if (m_tearingDown) return;
  m_pakPlayer.playPakSound(destination, sound);
}

// Quit is button 0 and ends the app, while Leave Open just closes the alert.
void QVController::mainFinishedAlert(const std::string &title, const std::string &text) {
  if (m_tearingDown) return;
  pf::Alert alert;
  alert.style = pf::Alert::Style::Informational;
  alert.messageText = title;
  alert.informativeText = text;
  alert.buttons = {T::kButtonQuit, T::kButtonLeaveOpen};
  if (m_app.runAlert(alert) == 0) m_app.terminate(this);
}
