// The line-based front end. Scripted: commands drive the model, alerts and
// panels take their answers from the script, and the end of the script quits
// the application. Interactive: one prompt per line read, and only what
// changed drawn while it waits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <sstream>

#include "pak_fixture.h"
#include "pf_command_frontend.h"
#include "pf_files.h"
#include "pf_pasteboard.h"
#include "pf_ui.h"

namespace {

// A little application: one window with a button and a check box; its
// delegate asks for an alert and a save panel and records the answers.
class Recorder : public pf::ApplicationDelegate {
 public:
  explicit Recorder(pf::Application &app) : m_app(app) {}
  std::vector<std::string> log;

  bool tryToPerform(const std::string &action, pf::Responder *) override {
    if (action == "ask:") {
      pf::Alert alert;
      alert.messageText = "Question";
      alert.informativeText = "Stay or go?";
      alert.buttons = {"Stay", "Go"};
      log.push_back("alert " + std::to_string(m_app.runAlert(alert)));
      return true;
    }
    if (action == "save:") {
      pf::SavePanel panel;
      panel.directory = "/home/u";
      panel.nameFieldValue = "out.txt";
      panel.allowedFileTypes = {"txt"};
      const auto path = m_app.runSavePanel(panel);
      log.push_back(path ? "save " + *path : "save cancelled");
      return true;
    }
    return false;
  }
  bool applicationShouldTerminateAfterLastWindowClosed(pf::Application &) override { return true; }

 private:
  pf::Application &m_app;
};

struct Harness {
  explicit Harness(const std::string &script) : in(script), front(in, out, false) {
    app.setFrontEnd(&front);
    app.setDelegate(&recorder);
    window = app.createWindow(pf::Rect{0, 0, 200, 100}, pf::kWindowTitled | pf::kWindowClosable, "Main");
    auto ask = std::make_unique<pf::Button>(pf::Rect{0, 0, 50, 20});
    ask->setTitle("Ask");
    ask->setAction("ask:");
    ask->setKeyEquivalent("\r");
    window->addSubview(std::move(ask));
    auto box = std::make_unique<pf::Button>(pf::Rect{0, 30, 50, 20});
    box->setTitle("Again");
    box->setButtonType(pf::Button::Type::Switch);
    checkBox = window->addSubview(std::move(box));
    auto bar = std::make_unique<pf::Menu>("bar");
    pf::Menu *file = bar->addItem("File", "", "", 0)->setSubmenu(std::make_unique<pf::Menu>("File"));
    file->addItem("Save...", "save:", "s");
    file->addItem("Quit", "terminate:", "q");
    app.setMainMenu(std::move(bar));
    window->makeKeyAndOrderFront();
  }

  std::istringstream in;
  std::ostringstream out;
  pf::MemoryPasteboard board;
  pf::Application app{board};
  pf::CommandFrontEnd front;
  Recorder recorder{app};
  pf::Window *window = nullptr;
  pf::Button *checkBox = nullptr;
};

// The interactive front end, with a person typing through a pipe that is read
// a byte at a time, as a terminal hands over one line at a time.
struct Typing {
  int fds[2] = {-1, -1};
  bool ok = pipe(fds) == 0;
  __gnu_cxx::stdio_filebuf<char> typed{fds[0], std::ios::in, 1};
  std::istream in{&typed};
  std::ostringstream out;
  pf::MemoryPasteboard board;
  pf::Application app{board};
  pf::CommandFrontEnd front{in, out, true, fds[0]};

  Typing() { app.setFrontEnd(&front); }
  ~Typing() {
    if (fds[1] >= 0) close(fds[1]);
  }
  void type(const char *line) { ASSERT_EQ(write(fds[1], line, strlen(line)), ssize_t(strlen(line))); }
};

}  // namespace

TEST(CommandFrontEnd, ScriptAnswersAlertsAndPanels) {
  Harness h(
      "click Ask\nanswer Go\n"
      "key return\nanswer 1\n"
      "click 1\n"  // no answer follows: the default, and the next line still runs
      "menu Save...\nsave report\n"
      "key cmd+s\ncancel\n"
      "key cmd+s\nclick 2\n"  // not an answer: cancelled, then the click runs
      "bogus command\n");
  h.app.run();
  const std::vector<std::string> expected = {"alert 1",      "alert 0", "alert 0", "save /home/u/report.txt",
                                             "save cancelled", "save cancelled"};
  EXPECT_EQ(h.recorder.log, expected);
  EXPECT_EQ(h.checkBox->state(), 1);
  EXPECT_NE(h.out.str().find("not understood: bogus command"), std::string::npos);
  EXPECT_NE(h.out.str().find("*** Question\n    Stay or go?\n    [1] Stay  (default)\n    [2] Go\n"),
            std::string::npos);
  EXPECT_TRUE(h.app.isTerminated());  // the script ended
}

TEST(CommandFrontEnd, ShowsTheWindowAndQuitsByMenuOrClose) {
  Harness h("show\nmenus\nclose\nshow\n");
  h.app.run();
  EXPECT_NE(h.out.str().find("=== Main (200 x 100) ===\n  [1] Ask  (return)\n  [2] [ ] Again\n"), std::string::npos);
  EXPECT_NE(h.out.str().find("File\n  Save...  (cmd+s)\n  Quit  (cmd+q)\n"), std::string::npos);
  EXPECT_TRUE(h.app.isTerminated());  // the last window closed
  EXPECT_EQ(h.out.str().find("show\n=== Main", h.out.str().find("> close")), std::string::npos);

  Harness q("menu Quit\nshow\n");
  q.app.run();
  EXPECT_TRUE(q.app.isTerminated());
  EXPECT_EQ(q.out.str().find("=== Main"), std::string::npos);  // nothing ran after Quit
}

TEST(CommandFrontEnd, TerminationThatWaitsKeepsTheLoopServingTimers) {
  class Later : public pf::ApplicationDelegate {
   public:
    pf::TerminateReply applicationShouldTerminate(pf::Application &app) override {
      app.mainQueue().scheduleTimer(0.01, true, [this, &app](pf::MainQueue::TimerId id) {
        if (++ticks == 3) {
          app.mainQueue().invalidateTimer(id);
          app.replyToApplicationShouldTerminate(true);
        }
      });
      return pf::TerminateReply::Later;
    }
    int ticks = 0;
  } later;
  Harness h("");
  h.app.setDelegate(&later);
  h.app.run();
  EXPECT_TRUE(h.app.isTerminated());
  EXPECT_EQ(later.ticks, 3);
}

TEST(CommandFrontEnd, InteractivePromptsOncePerLineAndDrawsOnlyWhatChanged) {
  Typing session;
  ASSERT_TRUE(session.ok);
  pf::Application &app = session.app;
  std::ostringstream &out = session.out;
  pf::FakeClock clock;
  pf::SilentSoundPlayer sounds(clock);
  pf::announceSounds(sounds, app);
  const auto beep = sounds.makeSound(pak_fixture::makeWav(8000), "beep.wav");

  pf::Window *window = app.createWindow(pf::Rect{0, 0, 200, 100}, pf::kWindowTitled, "Main");
  auto label = std::make_unique<pf::TextField>(pf::Rect{0, 0, 100, 20});
  label->setText("Ready.");
  pf::TextField *status = window->addSubview(std::move(label));
  pf::TextView *log = window->addSubview(std::make_unique<pf::TextView>(pf::Rect{0, 30, 200, 60}));
  log->setString("one\n");
  window->makeKeyAndOrderFront();

  int ticks = 0;
  const auto type = [&](const char *line) { session.type(line); };
  app.mainQueue().scheduleTimer(0.002, true, [&](pf::MainQueue::TimerId) {
    switch (++ticks) {
      case 5:
        status->setText("Working");
        log->appendRun("two\n", pf::TextStyle{});
        break;
      case 10: beep->play(); break;
      case 15: type("windows\n"); break;
      case 40: type("quit\n"); break;
    }
  });
  app.run();

  EXPECT_TRUE(app.isTerminated());
  EXPECT_GE(ticks, 40);
  EXPECT_EQ(out.str(),
            "=== Main (200 x 100) ===\n  Ready.\n  +--\n  | one\n  +--\n"
            "> "
            "\r\x1b[K  Working\n  | two\n"  // the prompt taken back, then only the changes
            "> "
            "\r\x1b[K(sound: beep.wav, 1.0 s)\n"
            "> "
            "  Main (key)\n"
            "> ");
}

// Ctrl-L (a form feed on the line) clears the terminal and draws the window
// in front again; alone it is not Return, and what follows it on the line
// still runs. At the end of input the waiting prompt gets its line ended.
TEST(CommandFrontEnd, CtrlLDrawsTheWindowAgainAndEndOfInputEndsThePromptLine) {
  Typing session;
  ASSERT_TRUE(session.ok);
  Recorder recorder(session.app);
  session.app.setDelegate(&recorder);
  pf::Window *window = session.app.createWindow(pf::Rect{0, 0, 200, 100}, pf::kWindowTitled, "Main");
  auto ask = std::make_unique<pf::Button>(pf::Rect{0, 0, 50, 20});
  ask->setTitle("Ask");
  ask->setAction("ask:");
  ask->setKeyEquivalent("\r");
  window->addSubview(std::move(ask));
  window->makeKeyAndOrderFront();
  session.type("\f\n\fwindows\n");
  close(session.fds[1]);
  session.fds[1] = -1;
  session.app.run();

  const std::string drawn = "=== Main (200 x 100) ===\n  [1] Ask  (return)\n";
  EXPECT_EQ(session.out.str(), drawn + "> " + "\x1b[H\x1b[2J" + drawn + "> " + "\x1b[H\x1b[2J" + drawn +
                                   "  Main (key)\n" + "> \n");
  EXPECT_TRUE(recorder.log.empty());  // Ctrl-L alone pressed no Return
}

// A key does what the window's buttons and the menus show for it, or the
// front end says why it did nothing.
TEST(CommandFrontEnd, KeysActOrSayWhyNot) {
  Harness h("key s\nsave /tmp/k.txt\nkey cmd+.\nkey x\nkey cmd+s\ncancel\n");
  auto stop = std::make_unique<pf::Button>(pf::Rect{0, 60, 50, 20});
  stop->setTitle("Stop");
  stop->setKeyEquivalent(".", pf::kModCommand);
  stop->setEnabled(false);
  h.window->addSubview(std::move(stop));
  h.app.run();
  EXPECT_EQ(h.recorder.log, (std::vector<std::string>{"save /tmp/k.txt", "save cancelled"}));
  EXPECT_NE(h.out.str().find("> key cmd+.\n    Stop (cmd+.) is disabled now\n"), std::string::npos) << h.out.str();
  EXPECT_NE(h.out.str().find("> key x\n    nothing here answers cmd+x"), std::string::npos) << h.out.str();
}

TEST(CommandFrontEnd, LongLinesAreWrappedToTheWidthGiven) {
  Harness h("");
  const std::string words = "Everything printed in the window is also written to the log file named at the top.";
  auto text = std::make_unique<pf::TextView>(pf::Rect{0, 0, 200, 60});
  text->setString("  " + words + "\nshort\n");
  h.window->addSubview(std::move(text));
  const std::string drawn = pf::renderWindow(*h.window, 40);
  std::istringstream lines(drawn);
  std::string line, joined;
  int bodyLines = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 40u) << line;
    if (line.rfind("  |   ", 0) == 0) {  // the wrapped line keeps its indentation
      joined += (joined.empty() ? "" : " ") + line.substr(6);
      ++bodyLines;
    }
  }
  EXPECT_EQ(joined, words);
  EXPECT_GE(bodyLines, 3);
  EXPECT_NE(drawn.find("  | short\n"), std::string::npos);
  EXPECT_NE(pf::renderWindow(*h.window).find("  |   " + words + "\n"), std::string::npos);  // no width: whole

  // Alerts wrap the same way: at spaces, never inside a word.
  pf::Alert alert;
  alert.messageText = "A title that is long enough to need two lines here";
  alert.informativeText = words;
  alert.buttons = {"OK"};
  std::istringstream alertLines(pf::renderAlert(alert, 40));
  std::string title, body;
  while (std::getline(alertLines, line)) {
    EXPECT_LE(line.size(), 40u) << line;
    if (line.rfind("*** ", 0) == 0) title += (title.empty() ? "" : " ") + line.substr(4);
    if (line.rfind("    [", 0) != 0 && line.rfind("    ", 0) == 0) body += (body.empty() ? "" : " ") + line.substr(4);
  }
  EXPECT_EQ(title, alert.messageText);
  EXPECT_EQ(body, words);
}

// Closing a window brings the one below back to the front: its title says so
// and only what changed in it meanwhile is drawn, not the whole window.
TEST(CommandFrontEnd, AWindowBackInFrontDrawsOnlyItsChanges) {
  Typing session;
  ASSERT_TRUE(session.ok);
  pf::Application &app = session.app;
  pf::Window *main = app.createWindow(pf::Rect{0, 0, 200, 100}, pf::kWindowTitled, "Main");
  auto text = std::make_unique<pf::TextView>(pf::Rect{0, 30, 200, 60});
  text->setString("a long report\nof many lines\n");
  main->addSubview(std::move(text));
  auto label = std::make_unique<pf::TextField>(pf::Rect{0, 0, 100, 20});
  label->setText("Ready.");
  pf::TextField *status = main->addSubview(std::move(label));
  main->makeKeyAndOrderFront();
  pf::Window *about = app.createWindow(pf::Rect{0, 0, 100, 50}, pf::kWindowTitled | pf::kWindowClosable, "About");
  about->setReleasedWhenClosed(false);

  int ticks = 0;
  const auto type = [&](const char *line) { session.type(line); };
  app.mainQueue().scheduleTimer(0.002, true, [&](pf::MainQueue::TimerId) {
    switch (++ticks) {
      case 5: about->makeKeyAndOrderFront(); break;
      case 10: status->setText("Saved."); break;
      case 15: type("close\n"); break;
      case 30: type("quit\n"); break;
    }
  });
  app.run();
  const std::string shown = session.out.str();
  const size_t closed = shown.find("=== Main (200 x 100) ===", 1);
  ASSERT_NE(closed, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(closed), "=== Main (200 x 100) ===\n  Saved.\n> ") << shown;
}

// Saving over a file that is there asks first, and a folder that is named
// takes the proposed name inside it.
TEST(CommandFrontEnd, SaveAsksBeforeReplacingAndSavesIntoANamedFolder) {
  char dir[] = "/tmp/vt_save_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  ASSERT_TRUE(pf::writeFileAtomically(d + "/old.txt", "keep"));
  ASSERT_EQ(mkdir((d + "/sub").c_str(), 0700), 0);
  Harness h("menu Save...\nsave " + d + "/old.txt\nanswer Cancel\nsave " + d +
            "/new\n"                                          // asked again after Cancel
            "menu Save...\nsave " + d + "/old\nanswer Replace\n"  // replaced when the user says so
            "menu Save...\nsave " + d + "/sub\n");
  h.app.run();
  const std::vector<std::string> expected = {"save " + d + "/new.txt", "save " + d + "/old.txt",
                                             "save " + d + "/sub/out.txt"};
  EXPECT_EQ(h.recorder.log, expected);
  EXPECT_NE(h.out.str().find("*** \"old.txt\" already exists. Do you want to replace it?\n"), std::string::npos)
      << h.out.str();
  std::remove((d + "/old.txt").c_str());
  rmdir((d + "/sub").c_str());
  rmdir(dir);
}
