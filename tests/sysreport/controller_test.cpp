// The report application's model: menus, the report window's layout, copy,
// save, and the about box whose picture plays a line from a PAK archive that
// the test builds beside a bundle in a temporary folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pak_fixture.h"
#include "pf_pasteboard.h"
#include "recording_sound.h"
#include "sr_controller.h"
#include "sr_report.h"

namespace {

// The archive entry the picture plays. The name must match letter for letter: an entry spelt
// WHATYOUDOING plays nothing.
const char kLine[] = "sound/scientist/whatyoudoing.wav";

// Answers panels from a queue and records every alert.
class ScriptedFrontEnd : public pf::FrontEnd {
 public:
  std::vector<pf::Alert> alerts;
  std::vector<pf::SavePanel> savePanels;
  // One answer is taken per save panel, in order. An empty string accepts the suggested name,
  // other text is resolved as a typed name or path, and nullopt cancels.
  std::deque<std::optional<std::string>> panelAnswers;

  // Returns at once instead of waiting for a click, so a test can look at the alert as soon as the
  // action that raised it is done.
  int runAlert(pf::Application &, const pf::Alert &alert) override {
    alerts.push_back(alert);
    return 0;
  }
  std::optional<std::string> runSavePanel(pf::Application &, const pf::SavePanel &panel) override {
    savePanels.push_back(panel);
    // A panel nobody queued an answer for counts as cancelled, so an unexpected save writes no
    // file; the panel is still recorded.
    if (panelAnswers.empty()) return std::nullopt;
    // Copied, not referenced, because pop_front destroys the element.
    const auto answer = panelAnswers.front();
    panelAnswers.pop_front();
    if (!answer) return std::nullopt;
    // The panel itself turns the answer into a path, so the default name and the added file type
    // are tested along with the controller.
    return panel.resolve(*answer);
  }
  std::optional<std::string> runOpenPanel(pf::Application &, const pf::OpenPanel &) override { return std::nullopt; }
  // No events come from here; the tests drive the application through key equivalents, clicks and
  // actions.
  bool handleNextEvent(pf::Application &, double) override { return false; }
};

// A file that can't be opened reads as an empty string, so a report that was never written shows
// up as a mismatch with kReport.
std::string readFile(const std::string &path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Each test gets its own temporary folder, which holds the bundle, a home folder and, where the
// test writes one, the game folder. SetUp builds the menus but no controller; a test calls start()
// for that.
class ReportApp : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to the literal, because mkdtemp writes the chosen name over the
    // X's.
    char dir[] = "/tmp/sr_controller_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_root = dir;
    const char *home = std::getenv("HOME");
    // Kept as a copy, because the setenv below may invalidate the pointer getenv returned.
    m_savedHome = home ? home : "";
    m_home = m_root + "/home";
    std::filesystem::create_directories(m_home);
    // The save panel is expected to open in the home folder, so HOME must point into the temporary
    // folder before a test saves; otherwise reports would land in the real one.
    setenv("HOME", m_home.c_str(), 1);
    // Just a path for finding the bundle: no executable is put there, and of the bundle's folders
    // only Contents/Resources is made, with its parents.
    m_bundleExe = m_root + "/Veltane System Report.app/Contents/MacOS/veltane-sysreport";
    std::filesystem::create_directories(m_root + "/Veltane System Report.app/Contents/Resources");
    app.setFrontEnd(&front);
    pf::Menu *appMenu = nullptr;
    std::unique_ptr<pf::Menu> bar = SRBuildMainMenu(&appMenu);
    // appMenu points into the tree that bar owns. Moving the unique_ptr below hands over ownership
    // without moving the menus, so the pointer stays good.
    app.setAppleMenu(appMenu);
    app.setMainMenu(std::move(bar));
  }
  void TearDown() override {
    // The controller goes first, while the application and the sound player it was given still
    // exist and before its bundle's folder is removed.
    controller.reset();
    setenv("HOME", m_savedHome.c_str(), 1);
    std::filesystem::remove_all(m_root);
  }

  // Left to the tests instead of SetUp so that one can first put files into the bundle, as the
  // picture test does. The fixture keeps ownership; the application gets a plain pointer as its
  // delegate.
  SRController &start() {
    controller = std::make_unique<SRController>(app, sounds, pf::bundleForExecutable(m_bundleExe), kReport);
    app.setDelegate(controller.get());
    controller->showWindow();
    return *controller;
  }

  // Writes the archive to orbisk/pak0.pak, next to the .app folder. It may be called repeatedly in
  // one test, since create_directories accepts a folder that is already there.
  void writeArchive(std::vector<pak_fixture::Entry> entries, size_t extraDirectoryBytes = 0) {
    std::filesystem::create_directories(m_root + "/orbisk");
    pak_fixture::Archive archive;
    archive.entries = std::move(entries);
    archive.extraDirectoryBytes = extraDirectoryBytes;
    ASSERT_TRUE(archive.writeTo(m_root + "/orbisk/pak0.pak"));
  }

  // Clicks the first button found in the about box, which must have been shown before. The ASSERT
  // and FAIL macros leave this helper but not the calling test, and they need it to return void.
  void clickPicture() {
    pf::Window *about = controller->aboutWindow();
    ASSERT_NE(about, nullptr);
    for (pf::View *view : about->allViews())
      if (auto *button = dynamic_cast<pf::Button *>(view)) {
        button->performClick();
        return;
      }
    FAIL() << "no picture button";
  }

  const std::string kReport = "Veltane Tarnwick port - system report\nline two\n";
  // The order of these members matters: app is constructed with board, so board comes first.
  // Destruction runs in reverse, so the pasteboard outlives the application.
  pf::MemoryPasteboard board;
  pf::Application app{board};
  ScriptedFrontEnd front;
  RecordingSoundPlayer sounds;
  std::unique_ptr<SRController> controller;
  std::string m_root, m_home, m_savedHome, m_bundleExe;
};

}  // namespace

// Checks the menus as SetUp installed them; no controller is started, so building them doesn't
// depend on one.
TEST_F(ReportApp, MenusAsTheApplicationBuildsThem) {
  const pf::Menu *bar = app.mainMenu();
  ASSERT_EQ(bar->items().size(), 4u);
  // The application menu's item has no title of its own; the name is on its submenu.
  const char *const titles[] = {"", "File", "Edit", "Window"};
  const char *const menuTitles[] = {"Veltane System Report", "File", "Edit", "Window"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bar->items()[i]->title(), titles[i]);
    EXPECT_EQ(bar->items()[i]->submenu()->title(), menuTitles[i]);
  }
  EXPECT_EQ(app.appleMenu(), bar->items()[0]->submenu());

  struct Row {
    const char *title, *action, *key;
    unsigned mods;
  };
  const Row rows[] = {
      {"About Veltane System Report", "showAbout:", "", 0},
      {"Hide", "hide:", "h", pf::kModCommand},
      {"Hide Others", "hideOtherApplications:", "h", pf::kModCommand | pf::kModOption},
      {"Show All", "unhideAllApplications:", "", 0},
      {"Quit", "terminate:", "q", pf::kModCommand},
      {"Close", "performClose:", "w", pf::kModCommand},
      {"Copy", "copy:", "c", pf::kModCommand},
      {"Select All", "selectAll:", "a", pf::kModCommand},
      {"Minimize", "performMiniaturize:", "m", pf::kModCommand},
  };
  for (const Row &row : rows) {
    const pf::MenuItem *item = bar->findItem(row.title);
    ASSERT_NE(item, nullptr) << row.title;
    EXPECT_EQ(item->action(), row.action);
    EXPECT_EQ(item->keyEquivalent(), row.key);
    // Rows without a key leave the modifiers unchecked, so their 0 is a filler and not an
    // expectation.
    if (*row.key) {
      EXPECT_EQ(item->keyEquivalentModifiers(), row.mods) << row.title;
    }
    EXPECT_EQ(item->target(), nullptr);  // they go to the first responder
  }
  const auto &appItems = bar->items()[0]->submenu()->items();
  // Two separators, at 1 and 5, and five commands make seven.
  ASSERT_EQ(appItems.size(), 7u);
  EXPECT_TRUE(appItems[1]->isSeparator());
  EXPECT_TRUE(appItems[5]->isSeparator());
}

TEST_F(ReportApp, ReportWindowLayout) {
  SRController &c = start();
  pf::Window *w = c.window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title(), "Veltane System Report");
  EXPECT_DOUBLE_EQ(w->contentRect().width, 620);
  EXPECT_DOUBLE_EQ(w->contentRect().height, 560);
  // The whole mask is compared, so an extra style such as resizing fails too; the frames below are
  // checked for this one size.
  EXPECT_EQ(w->styleMask(), unsigned(pf::kWindowTitled | pf::kWindowClosable | pf::kWindowMiniaturizable));
  EXPECT_TRUE(w->isCentered());
  EXPECT_TRUE(w->isKeyWindow());
  EXPECT_TRUE(w->isVisible());

  const auto &views = w->contentView().subviews();
  ASSERT_EQ(views.size(), 4u);
  struct Frame {
    double x, y, width, height;
  };
  // The frames fit the 620 x 560 content. Across, 20 + 580 + 20 is 620, and the buttons are 10
  // apart (20 + 160 = 180, then 190). In y, the buttons end at 46, the text runs from 60 to 512
  // and the caption from 522 to 542.
  const Frame frames[] = {{20, 522, 580, 20}, {20, 60, 580, 452}, {20, 18, 160, 28}, {190, 18, 160, 28}};
  // Views are matched by position, and the casts below use the same indices, so a view inserted
  // earlier shifts them all.
  for (size_t i = 0; i < 4; ++i) {
    const pf::Rect r = views[i]->frame();
    EXPECT_DOUBLE_EQ(r.x, frames[i].x) << i;
    EXPECT_DOUBLE_EQ(r.y, frames[i].y) << i;
    EXPECT_DOUBLE_EQ(r.width, frames[i].width) << i;
    EXPECT_DOUBLE_EQ(r.height, frames[i].height) << i;
  }
  const auto *caption = dynamic_cast<const pf::TextField *>(views[0].get());
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "What this Mac is, and which slice of Veltane.app it would load.");
  EXPECT_FALSE(caption->isBezeled() || caption->drawsBackground() || caption->isEditable() || caption->isSelectable());
  EXPECT_TRUE(caption->hasDefaultFont());

  const auto *scroll = dynamic_cast<const pf::ScrollView *>(views[1].get());
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->hasVerticalScroller());
  EXPECT_TRUE(scroll->autohidesScrollers());
  EXPECT_EQ(scroll->borderType(), pf::ScrollView::Border::Bezel);
  pf::TextView *text = c.textView();
  EXPECT_EQ(scroll->documentView(), text);
  EXPECT_FALSE(text->isEditable());
  EXPECT_TRUE(text->isSelectable());
  EXPECT_FALSE(text->isRichText());
  EXPECT_EQ(text->font().kind, pf::FontKind::UserFixedPitch);
  EXPECT_DOUBLE_EQ(text->font().size, 11);
  EXPECT_DOUBLE_EQ(text->insetWidth(), 4);
  EXPECT_DOUBLE_EQ(text->insetHeight(), 4);
  EXPECT_EQ(text->string(), kReport);

  EXPECT_EQ(c.copyButton()->title(), "Copy report");
  EXPECT_EQ(c.copyButton()->keyEquivalent(), "\r");
  EXPECT_EQ(c.copyButton()->action(), "copyReport:");
  // Unlike the menu items, which have no target, the button names the controller directly and
  // doesn't depend on the first responder.
  EXPECT_EQ(c.copyButton()->target(), &c);
  EXPECT_EQ(c.copyButton()->bezelStyle(), pf::Button::Bezel::Rounded);
  EXPECT_EQ(c.saveButton()->title(), "Save to file...");
  EXPECT_EQ(c.saveButton()->action(), "saveReport:");
  // Return belongs to the copy button, so this one must not claim a key.
  EXPECT_TRUE(c.saveButton()->keyEquivalent().empty());
}

TEST_F(ReportApp, ReturnCopiesTheReportAndConfirms) {
  start();
  EXPECT_TRUE(app.performKeyEquivalent("\r", 0));
  EXPECT_EQ(board.stringForType(pf::kPasteboardTypeString), std::optional<std::string>(kReport));
  ASSERT_EQ(front.alerts.size(), 1u);
  EXPECT_EQ(front.alerts[0].messageText, "Copied");
  EXPECT_EQ(front.alerts[0].informativeText, "The report is on the clipboard. Paste it into a new issue at\n" +
                                                 SRAddressWithoutScheme(kSRIssueTracker));
  EXPECT_EQ(front.alerts[0].buttons, std::vector<std::string>{"OK"});

  // Edit > Select All and Copy work on the report text itself.
  board.declareTypes({});
  // The pasteboard was emptied just above, so the text found afterwards must come from this Copy
  // and not from the button. Select All has to come first, to give Copy a selection.
  EXPECT_TRUE(app.performKeyEquivalent("a", pf::kModCommand));
  EXPECT_TRUE(app.performKeyEquivalent("c", pf::kModCommand));
  EXPECT_EQ(board.stringForType(pf::kPasteboardTypeString), std::optional<std::string>(kReport));
  // Still the one alert from the button: copying through the menu shows no confirmation.
  EXPECT_EQ(front.alerts.size(), 1u);
}

TEST_F(ReportApp, SaveWritesTheReportOrSaysWhyNot) {
  SRController &c = start();
  // One answer for each of the four clicks below: the suggested name, a name without a type, a
  // cancel, and a path whose folder doesn't exist.
  front.panelAnswers = {std::string(""), std::string("notes"), std::nullopt, m_root + "/missing/folder/r.txt"};
  c.saveButton()->performClick();
  ASSERT_EQ(front.savePanels.size(), 1u);
  EXPECT_EQ(front.savePanels[0].directory, m_home);
  EXPECT_EQ(front.savePanels[0].nameFieldValue, "veltane-system-report.txt");
  EXPECT_EQ(front.savePanels[0].allowedFileTypes, std::vector<std::string>{"txt"});
  EXPECT_EQ(readFile(m_home + "/veltane-system-report.txt"), kReport);

  c.saveButton()->performClick();  // a name without the type gets it
  EXPECT_EQ(readFile(m_home + "/notes.txt"), kReport);
  // Each save says where the report went.
  ASSERT_EQ(front.alerts.size(), 2u);
  for (const char *name : {"/veltane-system-report.txt", "/notes.txt"}) {
    // The second character tells the names apart: 'v' picks alert 0, the first save, and 'n' picks
    // alert 1, the second.
    const pf::Alert &saved = front.alerts[name[1] == 'n' ? 1 : 0];
    EXPECT_EQ(saved.messageText, "Saved");
    EXPECT_EQ(saved.informativeText, "The report was written to\n" + m_home + name);
    EXPECT_EQ(saved.buttons, std::vector<std::string>{"OK"});
  }
  // Emptied so that the cancelled save can be checked for no alert and the failing one for exactly
  // one.
  front.alerts.clear();

  c.saveButton()->performClick();  // cancelled: nothing happens
  EXPECT_TRUE(front.alerts.empty());

  c.saveButton()->performClick();
  ASSERT_EQ(front.alerts.size(), 1u);
  EXPECT_EQ(front.alerts[0].messageText, "Could not save");
  // The second line is the full path followed by the system's reason for the failed write, here
  // the missing folder.
  EXPECT_EQ(front.alerts[0].informativeText, "The report could not be written to that location.\n" + m_root +
                                                 "/missing/folder/r.txt: No such file or directory");
  EXPECT_EQ(front.alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(c.textView()->string(), kReport);
}

TEST_F(ReportApp, AboutBoxIsBuiltOnceAndComesBackAfterClosing) {
  SRController &c = start();
  // Sent without a target, as the About menu item does, so this also checks that the action finds
  // its way to the controller.
  ASSERT_TRUE(app.sendAction("showAbout:", nullptr, nullptr));
  pf::Window *about = c.aboutWindow();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->title(), "About Veltane System Report");
  EXPECT_DOUBLE_EQ(about->contentRect().width, 430);
  EXPECT_DOUBLE_EQ(about->contentRect().height, 300);
  EXPECT_EQ(about->styleMask(), unsigned(pf::kWindowTitled | pf::kWindowClosable));
  // The window has to survive being closed: the same pointer is used after performClose below and
  // shown again.
  EXPECT_FALSE(about->isReleasedWhenClosed());
  EXPECT_TRUE(about->isKeyWindow());

  const auto &views = about->contentView().subviews();
  ASSERT_EQ(views.size(), 3u);
  const auto *picture = dynamic_cast<const pf::Button *>(views[0].get());
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->image());  // no picture in the resources
  EXPECT_FALSE(picture->isBordered());
  EXPECT_EQ(picture->buttonType(), pf::Button::Type::MomentaryChange);
  EXPECT_EQ(picture->imagePosition(), pf::Button::ImagePosition::ImageOnly);
  EXPECT_EQ(picture->title(), "");
  EXPECT_EQ(picture->action(), "playScientist:");
  const auto *heading = dynamic_cast<const pf::TextField *>(views[1].get());
  const auto *body = dynamic_cast<const pf::TextField *>(views[2].get());
  ASSERT_TRUE(heading && body);
  EXPECT_EQ(heading->text(), "System Report");
  EXPECT_EQ(heading->font().kind, pf::FontKind::BoldSystem);
  EXPECT_DOUBLE_EQ(heading->font().size, 14);
  EXPECT_EQ(body->font().kind, pf::FontKind::System);
  EXPECT_DOUBLE_EQ(body->font().size, 11);
  EXPECT_DOUBLE_EQ(body->frame().height, 206);
  const std::string ending = "\n\nIt deliberately runs on machines the game itself cannot.";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GT(body->text().size(), ending.size());
  EXPECT_EQ(body->text().substr(body->text().size() - ending.size()), ending);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(body->text().rfind("Reports what this Mac is, so the Tarnwick Veltane port", 0), 0u);

  about->performClose();
  EXPECT_FALSE(about->isVisible());
  EXPECT_FALSE(app.isTerminated());  // the report window is still open
  app.sendAction("showAbout:", nullptr, nullptr);
  EXPECT_EQ(c.aboutWindow(), about);
  EXPECT_TRUE(about->isVisible());
  // Still three views, and two windows in all: showing the box again neither refills it nor makes
  // another.
  EXPECT_EQ(about->contentView().subviews().size(), 3u);
  EXPECT_EQ(app.windows().size(), 2u);
}

TEST_F(ReportApp, AboutPictureLoadsFromTheResources) {
  // A 300 x 200 PNG header is all the model needs to know the picture.
  const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                               0,    0,   1,   44,  0,    0,    0,    200,  8, 2, 0, 0,  0};
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the controller starts.
  std::ofstream(m_root + "/Veltane System Report.app/Contents/Resources/About-Scientist.png", std::ios::binary)
      .write(reinterpret_cast<const char *>(png), sizeof png);
  SRController &c = start();
  c.showAbout();
  const auto *picture = dynamic_cast<const pf::Button *>(c.aboutWindow()->contentView().subviews()[0].get());
  ASSERT_TRUE(picture && picture->image());
  EXPECT_EQ(picture->image()->pixelWidth, 300);
  // The displayed size is fixed and doesn't follow the picture's proportions: 300 x 200 scaled to
  // a width of 210 would be 140 high, not 240.
  EXPECT_DOUBLE_EQ(picture->image()->width, 210);
  EXPECT_DOUBLE_EQ(picture->image()->height, 240);
}

TEST_F(ReportApp, PicturePlaysTheLineFromTheArchiveBesideTheBundle) {
  SRController &c = start();
  c.showAbout();
  clickPicture();  // not beside the game: nothing
  EXPECT_TRUE(sounds.events.empty());
  EXPECT_FALSE(c.gameRootOrNil());

  writeArchive({{"sound/other.wav", pak_fixture::makeWav(100)},
                {kLine, pak_fixture::makeWav(8000)},
                {kLine, pak_fixture::makeWav(16000)}});
  // The same controller found no game a moment ago, so the folder is looked for again on each call
  // and not remembered from the start.
  EXPECT_EQ(c.gameRootOrNil(), std::optional<std::string>(m_root));
  clickPicture();
  ASSERT_NE(c.sound(), nullptr);
  EXPECT_DOUBLE_EQ(c.sound()->duration(), 1.0);  // the first of the two entries
  clickPicture();  // plays again, cutting off the previous one
  // The old sound is stopped and released before the new one is made, so two never overlap.
  EXPECT_EQ(sounds.events, (std::vector<std::string>{"make 1", "play 1", "stop 1", "release 1", "make 2", "play 2"}));

  // The game folder goes away: the playing sound goes on.
  std::filesystem::remove_all(m_root + "/orbisk");
  clickPicture();
  // No new events, not even a stop: a click that finds no archive leaves the current sound alone.
  EXPECT_EQ(sounds.events.size(), 6u);
  EXPECT_TRUE(c.sound()->isPlaying());
}

TEST_F(ReportApp, BadArchivesPlayNothingAndSayNothing) {
  struct Case {
    const char *what;
    std::vector<pak_fixture::Entry> entries;
    size_t extraDirectory;
  };
  pak_fixture::Entry empty{kLine, {}};
  pak_fixture::Entry huge{kLine, pak_fixture::makeWav(8)};
  // One more than 8 MiB (8 x 1024 x 1024 = 8388608). The length is merely claimed; the entry's
  // data stays tiny.
  huge.lengthOverride = 8388609;
  pak_fixture::Entry notWav{kLine, {'j', 'u', 'n', 'k'}};
  // The first case adds 4194304 bytes, exactly 4 MiB, to the directory; its one real entry takes
  // it over the limit.
  const Case cases[] = {
      {"directory over 4 MiB", {{kLine, pak_fixture::makeWav(8)}}, 4194304},
      {"empty entry", {empty}, 0},
      {"entry over 8 MiB", {huge}, 0},
      {"not a sound", {notWav}, 0},
      {"other letter case", {{"sound/scientist/WHATYOUDOING.wav", pak_fixture::makeWav(8)}}, 0},
  };
  // One controller serves all the cases while the archive is rewritten under it, so a sound
  // wrongly made by one case would still be there in the next.
  SRController &c = start();
  c.showAbout();
  for (const Case &bad : cases) {
    SCOPED_TRACE(bad.what);
    writeArchive(bad.entries, bad.extraDirectory);
    clickPicture();
    EXPECT_EQ(c.sound(), nullptr);
  }
  EXPECT_TRUE(front.alerts.empty());
  // Counts plays instead of asking for an empty list, so an attempt to make a sound from the junk
  // entry is allowed as long as nothing is played.
  EXPECT_EQ(std::count_if(sounds.events.begin(), sounds.events.end(),
                          [](const std::string &e) { return e.rfind("play", 0) == 0; }),
            0);
}

TEST_F(ReportApp, QuitsByMenuOrWhenTheLastWindowCloses) {
  start();
  app.sendAction("showAbout:", nullptr, nullptr);
  app.performKeyEquivalent("w", pf::kModCommand);  // closes the about box
  EXPECT_FALSE(app.isTerminated());
  // With the about box gone the report window is the key window, so Minimize and the next Close
  // act on it.
  app.performKeyEquivalent("m", pf::kModCommand);
  EXPECT_TRUE(controller->window()->isMiniaturized());
  // A minimized window still counts as open, so the application ends only once this closes it.
  app.performKeyEquivalent("w", pf::kModCommand);
  EXPECT_TRUE(app.isTerminated());
}

TEST_F(ReportApp, QuitItemTerminates) {
  start();
  // Quit ends the application at once, with the report window still open.
  ASSERT_TRUE(app.performKeyEquivalent("q", pf::kModCommand));
  EXPECT_TRUE(app.isTerminated());
}
