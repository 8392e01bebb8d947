// The controller in this process, on a clock the test moves: quitting while a
// run works, the log file's place, the sink's forwarding and the Help and
// About windows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pf_pasteboard.h"
#include "qv_controller.h"
#include "qv_install_text.h"

namespace {

namespace fs = std::filesystem;

// Answers alerts with a chosen button and records them.
class ChoosingFrontEnd : public pf::FrontEnd {
 public:
  // The alert text is recorded before the answer goes back, so a test can check both what was
  // asked and what the chosen button did. The answer is a button index that stays 0 unless the
  // test sets it.
  int runAlert(pf::Application &, const pf::Alert &alert) override {
    alerts.push_back(alert.messageText);
    return answer;
  }
  std::optional<std::string> runSavePanel(pf::Application &, const pf::SavePanel &) override { return std::nullopt; }
  std::optional<std::string> runOpenPanel(pf::Application &, const pf::OpenPanel &) override { return std::nullopt; }
  bool handleNextEvent(pf::Application &, double) override { return false; }

  int answer = 0;
  std::vector<std::string> alerts;
};

// A download that ignores cancellation until the test lets it go.
class StuckDownloader : public QVDownloader {
 public:
  // Only references to the two flags are kept, so the flags have to outlive each downloader. They
  // belong to the fixture, while the downloader belongs to the run.
  StuckDownloader(std::atomic<bool> &entered, std::atomic<bool> &release) : m_entered(entered), m_release(release) {}
  // Raises the entered flag so the test knows the worker is inside, then polls for release. The
  // loop is bounded at 3000 waits of 10 ms, about 30 s, so a test that never releases it cannot
  // hang for good.
  bool fetchURLs(const std::vector<std::string> &, const std::string &, std::string *error) override {
    m_entered = true;
    for (int i = 0; i < 3000 && !m_release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    *error = "cancelled";
    return false;
  }

 private:
  std::atomic<bool> &m_entered;
  std::atomic<bool> &m_release;
};

class QVControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters in place, which is why the pattern is a
    // modifiable string and is assigned to m_root only afterwards.
    std::string pattern = (fs::temp_directory_path() / "qv-controller-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    fs::create_directories(m_root / "App" / "Veltane Mods.app" / "Contents" / "MacOS");
    fs::create_directories(m_root / "res");
    fs::create_directories(m_root / "home" / "Desktop");
    fs::create_directories(m_root / "dest");
    // One source record and one map line for the same mod give a run exactly one thing to
    // download, which is enough to bring the worker into the stuck downloader.
    std::ofstream(m_root / "res" / "mod-sources.txt") << "mod one\nurl standin:x\nsize 10\nmd5 0123456789abcdef0123456789abcdef\n";
    std::ofstream(m_root / "res" / "mods.map") << "one br one One\n";
    m_app.setFrontEnd(&m_frontEnd);
  }
  void TearDown() override {
    // The release comes first so that a worker still polling leaves its loop before the controller
    // is destroyed. The folders go last, since the controller's log file lies inside them.
    m_release = true;
    m_controller.reset();
    fs::remove_all(m_root);
  }

  // The app folder is a parameter because the controller places its log by it. The executable
  // named here is never created; the bundle is worked out from its path alone.
  void makeController(const fs::path &appFolder) {
    QVAppServices services;
    services.makeDownloader = [this](QVProgressSink *, const std::string &) -> std::unique_ptr<QVDownloader> {
      return std::make_unique<StuckDownloader>(m_entered, m_release);
    };
    services.homeFolder = (m_root / "home").string();
    services.volumes = &m_volumes;
    // Counting instead of leaving keeps the test process alive and lets a test tell a forced exit
    // from an ordinary termination.
    services.leaveProcess = [this] { ++m_leaves; };
    const pf::Bundle bundle = pf::bundleForExecutable(
        (appFolder / "Veltane Mods.app" / "Contents" / "MacOS" / "veltane-mods").string(), (m_root / "res").string());
    m_controller = std::make_unique<QVController>(m_app, m_player, bundle, std::move(services));
    m_app.setDelegate(m_controller.get());
    m_controller->showWindow();
  }

  // Text that ends in a newline gives one empty piece at the end, so the size is one more than the
  // number of finished lines. The sink test relies on this.
  std::vector<std::string> logLines() const { return QVSplit(m_controller->logView()->string(), '\n'); }
  bool logHas(const std::string &line) const {
    const std::vector<std::string> lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Returns with the worker held inside the downloader and the main thread caught up. It waits up
  // to 10 s for the worker to enter, then runs pending work so that what the worker has sent so
  // far is handled before the test goes on.
  void startStuckRun() {
    ASSERT_TRUE(m_controller->useDestination((m_root / "dest").string()));
    m_controller->getMods();
    for (int i = 0; i < 1000 && !m_entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(m_entered);
    m_app.runPending();
    ASSERT_TRUE(m_controller->isRunning());
  }

  // Moving the clock only makes the quit timer due; runPending is what lets it fire. One call
  // therefore stands for one quit tick, with no real waiting.
  void tick() {
    m_clock.advance(QVController::kQuitTickSeconds);
    m_app.runPending();
  }

  // Declaration order matters here. m_app and m_player take references to the clock and
  // pasteboard, so those come earlier, and m_controller is last so that it is destroyed before the
  // objects it was given.
  fs::path m_root;
  pf::FakeClock m_clock;
  pf::MemoryPasteboard m_pasteboard;
  pf::Application m_app{m_pasteboard, m_clock};
  pf::SilentSoundPlayer m_player{m_clock};
  pf::FakeVolumeInfo m_volumes;
  ChoosingFrontEnd m_frontEnd;
  // Atomic because the worker thread sets m_entered and reads m_release while the test thread does
  // the opposite.
  std::atomic<bool> m_entered{false}, m_release{false};
  int m_leaves = 0;
  std::unique_ptr<QVController> m_controller;
};

// A second copy of the program on the same destination while a run works
// there: it says so and ends, leaving the first run's folders alone.
TEST_F(QVControllerTest, ASecondRunOnABusyFolderEndsTouchingNothing) {
  makeController(m_root / "App");
  startStuckRun();
  // These look like the first run's work in progress. A run clears a leftover staging folder when
  // it starts, so their survival shows that the second run stopped before any such clearing.
  fs::create_directories(m_root / "dest" / ".qv-staging" / "one" / "maps");
  fs::create_directories(m_root / "dest" / "one.partial" / "maps");

  pf::FakeClock clock;
  pf::MemoryPasteboard pasteboard;
  pf::Application app{pasteboard, clock};
  pf::SilentSoundPlayer player{clock};
  ChoosingFrontEnd frontEnd;
  app.setFrontEnd(&frontEnd);
  std::atomic<bool> entered{false};
  QVAppServices services;
  // The second run should never get as far as asking for a downloader, so being called at all is
  // what the flag records.
  services.makeDownloader = [&entered](QVProgressSink *, const std::string &) -> std::unique_ptr<QVDownloader> {
    entered = true;
    return nullptr;
  };
  services.homeFolder = (m_root / "home").string();
  services.volumes = &m_volumes;
  QVController second(app, player,
                      pf::bundleForExecutable(
                          (m_root / "App" / "Veltane Mods.app" / "Contents" / "MacOS" / "veltane-mods").string(),
                          (m_root / "res").string()),
                      std::move(services));
  app.setDelegate(&second);
  second.showWindow();
  ASSERT_TRUE(second.useDestination((m_root / "dest").string()));
  second.getMods();
  // The second run also works on its own thread and reports through its application, so the loop
  // has to keep running pending work; it gives up after about 10 s.
  for (int i = 0; i < 1000 && !second.hasFinishedRun(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    app.runPending();
  }
  ASSERT_TRUE(second.hasFinishedRun());
  const std::vector<std::string> lines = QVSplit(second.logView()->string(), '\n');
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Another copy of Veltane Mods is working on " + (m_root / "dest").string() +
                          " - this run ends without touching it."),
            lines.end());
  EXPECT_FALSE(entered);
  EXPECT_TRUE(second.lastRunFailed());
  EXPECT_TRUE(fs::exists(m_root / "dest" / ".qv-staging" / "one" / "maps"));
  EXPECT_TRUE(fs::exists(m_root / "dest" / "one.partial" / "maps"));
  EXPECT_TRUE(m_controller->isRunning());
  // Both objects are locals and the controller is destroyed first, so the application must let go
  // of its pointer before that.
  app.setDelegate(nullptr);
}

TEST_F(QVControllerTest, QuitWithAWorkerThatIgnoresCancelLeavesAfter240Ticks) {
  makeController(m_root / "App");
  startStuckRun();
  m_frontEnd.answer = 1;  // Stop and Quit
  m_app.terminate(nullptr);
  EXPECT_TRUE(m_app.isTerminationPending());
  EXPECT_TRUE(m_controller->qvCancelled());
  EXPECT_EQ(m_controller->statusField()->text(), "Stopping...");
  EXPECT_TRUE(logHas("Quit requested - stopping and tidying up."));
  // Starting at 1 makes this one tick fewer than the limit. With a limit of 4 it would run three
  // times, and the single tick after the checks would be the fourth, the one that leaves.
  for (unsigned i = 1; i < QVController::kQuitTickLimit; ++i) tick();
  EXPECT_EQ(m_leaves, 0);
  EXPECT_EQ(m_controller->quitTicks(), QVController::kQuitTickLimit - 1);
  tick();
  EXPECT_EQ(m_leaves, 1);
  EXPECT_TRUE(logHas("Worker did not stop in 60s - quitting anyway."));
  // The log file was flushed before leaving.
  std::ifstream file(m_controller->logPath());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Worker did not stop in 60s - quitting anyway.\n"), std::string::npos);
  tick();
  EXPECT_EQ(m_leaves, 1);  // the timer is gone
}

TEST_F(QVControllerTest, QuitWhenTheWorkerStopsQuitsAtTheNextTick) {
  makeController(m_root / "App");
  startStuckRun();
  m_frontEnd.answer = 1;
  m_app.terminate(nullptr);
  m_release = true;
  // The worker's end reaches the controller through pending work, so the loop runs it for up to 5
  // s. The fake clock stands still meanwhile, which is why the application has not terminated yet.
  for (int i = 0; i < 500 && m_controller->isRunning(); ++i) {
    m_app.runPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(m_app.isTerminated());
  tick();
  EXPECT_TRUE(m_app.isTerminated());
  // The worker stopped in time, so the program ended by normal termination and the forced way out
  // was not used.
  EXPECT_EQ(m_leaves, 0);
}

TEST_F(QVControllerTest, KeepWorkingCancelsTheQuit) {
  makeController(m_root / "App");
  startStuckRun();
  // Button 0 keeps the run going, and the quit must leave no trace: nothing pending and no cancel
  // request passed to the worker.
  m_frontEnd.answer = 0;
  m_app.terminate(nullptr);
  EXPECT_FALSE(m_app.isTerminationPending());
  EXPECT_FALSE(m_app.isTerminated());
  EXPECT_FALSE(m_controller->qvCancelled());
  EXPECT_EQ(m_frontEnd.alerts.back(), "Veltane Mods is still working");
  // While running the controls are locked and Cancel is live.
  EXPECT_FALSE(m_controller->getButton()->isEnabled());
  EXPECT_FALSE(m_controller->chooseButton()->isEnabled());
  EXPECT_FALSE(m_controller->forceButton()->isEnabled());
  EXPECT_TRUE(m_controller->cancelButton()->isEnabled());
  m_controller->cancel();
  EXPECT_TRUE(m_controller->qvCancelled());
  EXPECT_EQ(m_controller->statusField()->text(), "Cancelling...");
  EXPECT_TRUE(logHas("Cancel requested - finishing the current file."));
}

TEST_F(QVControllerTest, LogFileBesideTheAppElseOnTheDesktop) {
  makeController(m_root / "App");
  EXPECT_EQ(m_controller->logPath(), (m_root / "App" / "Veltane-Mods-install.log").string());
  m_controller.reset();
  // With no such folder the log cannot be made beside the app, so it goes to the Desktop that
  // SetUp made under the test's home.
  makeController(m_root / "no-such-folder");
  EXPECT_EQ(m_controller->logPath(), (m_root / "home" / "Desktop" / "Veltane-Mods-install.log").string());
  EXPECT_TRUE(fs::exists(m_controller->logPath()));
  EXPECT_EQ(logLines().front(), "Could not find Veltane.app automatically.");
}

TEST_F(QVControllerTest, SinkForwardsFromTheWorkerInOrder) {
  makeController(m_root / "App");
  const size_t before = logLines().size();
  std::thread worker([this] {
    m_controller->qvLog("first");
    m_controller->qvLog(std::string());
    m_controller->qvStatus("Working");
    m_controller->qvProgress(-1);
    // The image is local to the worker and gone before the main thread draws it, so the controller
    // has to take its own copy when it is sent.
    QVImage image;
    image.width = 1;
    image.height = 1;
    image.rgb = {1, 2, 3};
    m_controller->qvArtwork(&image, "");
  });
  worker.join();
  EXPECT_EQ(logLines().size(), before);  // nothing shown until the main thread runs
  m_app.runPending();
  const std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), before + 2);
  // Suppose before is 5: the log had four lines and an empty last piece at index 4. "first" fills
  // that piece, the blank line lands at index 5, and the new last piece makes seven.
  EXPECT_EQ(lines[before - 1], "first");
  EXPECT_EQ(lines[before], "");
  EXPECT_EQ(m_controller->statusField()->text(), "Working");
  EXPECT_TRUE(m_controller->progress()->isIndeterminate());
  EXPECT_TRUE(m_controller->progress()->isAnimating());
  // An empty title keeps the title line while the picture changes.
  EXPECT_EQ(m_controller->titleField()->text(), "Veltane Mods for old Macs");
  EXPECT_TRUE(m_controller->artView()->image().has_value());
  // Called from the main thread, the sink takes effect at once, with no runPending in between. A
  // null image removes the picture.
  m_controller->qvArtwork(nullptr, "Sweetmaw");
  EXPECT_FALSE(m_controller->artView()->image().has_value());
  EXPECT_EQ(m_controller->titleField()->text(), "Sweetmaw");
  m_controller->qvProgress(0.5);
  EXPECT_FALSE(m_controller->progress()->isIndeterminate());
  EXPECT_DOUBLE_EQ(m_controller->progress()->value(), 0.5);
}

TEST_F(QVControllerTest, ChoosingTheGameAppInstallsIntoItsFolder) {
  makeController(m_root / "App");
  fs::create_directories(m_root / "dest" / "Veltane.app");
  EXPECT_TRUE(m_controller->useDestination((m_root / "dest" / "Veltane.app").string()));
  EXPECT_EQ(m_controller->destRoot(), (m_root / "dest").string());
  // The empty bundle earns only a note in the log; the folder is still accepted.
  EXPECT_TRUE(logHas("Note: that Veltane.app does not look like this port"));
  m_volumes.setReadOnly(true);
  EXPECT_FALSE(m_controller->useDestination((m_root / "home").string()));
  EXPECT_TRUE(logHas("Cannot write to " + (m_root / "home").string()));
  EXPECT_EQ(m_controller->statusField()->text(), "That folder is not writable.");
  // A refused folder must not replace the destination chosen before it.
  EXPECT_EQ(m_controller->destRoot(), (m_root / "dest").string());
}

TEST_F(QVControllerTest, ReadOnlyVolumeRefusesAndQuits) {
  // Set before the controller is made, because the check happens while it starts up.
  m_volumes.setReadOnly(true);
  makeController(m_root / "App");
  EXPECT_EQ(m_frontEnd.alerts, std::vector<std::string>{"Copy this app out of the disk image first"});
  EXPECT_TRUE(m_app.isTerminated());
  EXPECT_FALSE(m_controller->getButton()->isEnabled());
  EXPECT_EQ(logLines().front(), "This app is running from a read-only volume (probably the disk image).");
}

TEST_F(QVControllerTest, HelpAndAboutAreBuiltOnceAndReused) {
  makeController(m_root / "App");
  m_controller->showModsHelp();
  pf::Window *help = m_controller->helpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->title(), "Veltane Mods Help");
  EXPECT_EQ(help->contentRect().width, 560);
  EXPECT_TRUE(help->styleMask() & pf::kWindowResizable);
  // The address is kept, not the contents, so the later comparison proves that the text was not
  // formatted a second time.
  const std::vector<pf::TextRun> *first = &m_controller->formattedHelp();
  help->close();
  m_controller->showModsHelp();
  EXPECT_EQ(m_controller->helpWindow(), help);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(&m_controller->formattedHelp(), first);
  EXPECT_EQ(m_app.keyWindow(), help);

  m_controller->showAbout();
  pf::Window *about = m_controller->aboutWindow();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->title(), "About Veltane Mods");
  EXPECT_FALSE(about->styleMask() & pf::kWindowResizable);
  m_controller->showAbout();
  EXPECT_EQ(m_controller->aboutWindow(), about);
  // No destination: the picture plays nothing.
  m_controller->corwinClicked();
  EXPECT_EQ(m_player.soundsMade(), 0);
}

}  // namespace
