// The UI model: actions travel the responder chain, key equivalents reach
// controls before menus, the terminate protocol, styled text, panels.
#include <gtest/gtest.h>

#include <map>

#include "pf_pasteboard.h"
#include "pf_ui.h"

namespace {

// Drives the UI model by plain calls and checks the state it ends in. The UIModel tests share one
// application over an in-memory pasteboard, with the recording delegate below attached, so a test
// steers quitting by setting the delegate's fields before it closes a window or terminates.
// Actions and keys enter through the application, and whoever took them shows in the recorded
// action names or in changed state. The panel, key name and pasteboard tests need no application
// and build their own objects.
class Delegate : public pf::ApplicationDelegate {
 public:
  std::vector<std::string> actions;
  // With Now as the default, a test that sets nothing terminates on the first request; the
  // last-window test relies on this.
  pf::TerminateReply reply = pf::TerminateReply::Now;
  bool quitAfterLastWindow = true;
  // Counts the requests that got as far as the delegate, which is how a repeated terminate is
  // shown not to ask again.
  int asked = 0;

  // Takes one action name and turns down the rest. The refusal matters: it lets an action nobody
  // knows run off the end of the chain, so that sendAction reports false.
  bool tryToPerform(const std::string &action, pf::Responder *) override {
    if (action != "delegateAction:") return false;
    actions.push_back(action);
    return true;
  }
  bool applicationShouldTerminateAfterLastWindowClosed(pf::Application &) override { return quitAfterLastWindow; }
  pf::TerminateReply applicationShouldTerminate(pf::Application &) override {
    ++asked;
    return reply;
  }
};

// Takes whatever action it is sent and records it in order, so a test can tell which of several
// controls or menu items fired from the name it sent.
class Target : public pf::Responder {
 public:
  std::vector<std::string> actions;
  bool tryToPerform(const std::string &action, pf::Responder *) override {
    actions.push_back(action);
    return true;
  }
};

class UIModel : public ::testing::Test {
 protected:
  UIModel() { app.setDelegate(&delegate); }

  // The default style allows closing and miniaturizing, which performClose and performMiniaturize
  // depend on. Pass a narrower style to get a window that refuses them. The application creates
  // the window and the test gets a plain pointer.
  pf::Window *makeWindow(const char *title, unsigned style = pf::kWindowTitled | pf::kWindowClosable |
                                                            pf::kWindowMiniaturizable) {
    return app.createWindow(pf::Rect{0, 0, 300, 200}, style, title);
  }

  // Declared ahead of the application, which is constructed from it: members are built in
  // declaration order.
  pf::MemoryPasteboard board;
  pf::Application app{board};
  Delegate delegate;
};

}  // namespace

// Each action below is one that the earlier links do not take, so it shows the next link being
// reached: text view, window, application, delegate, then nobody.
TEST_F(UIModel, ActionsWithoutATargetTravelTheResponderChain) {
  pf::Window *w = makeWindow("main");
  auto *text = w->addSubview(std::make_unique<pf::TextView>(pf::Rect{0, 0, 100, 100}));
  text->setString("hello");
  w->makeFirstResponder(text);
  w->makeKeyAndOrderFront();

  EXPECT_TRUE(app.sendAction("selectAll:", nullptr, nullptr));  // first responder
  // Copies what selectAll: has just selected, so these two sends must stay in this order.
  EXPECT_TRUE(app.sendAction("copy:", nullptr, nullptr));
  EXPECT_EQ(board.stringForType(pf::kPasteboardTypeString), std::optional<std::string>("hello"));
  EXPECT_TRUE(app.sendAction("performMiniaturize:", nullptr, nullptr));  // the window
  EXPECT_TRUE(w->isMiniaturized());
  EXPECT_TRUE(app.sendAction("hideOtherApplications:", nullptr, nullptr));  // the application
  EXPECT_TRUE(app.othersHidden());
  EXPECT_TRUE(app.sendAction("delegateAction:", nullptr, nullptr));  // the delegate
  EXPECT_EQ(delegate.actions.size(), 1u);
  EXPECT_FALSE(app.sendAction("nobodyHandles:", nullptr, nullptr));

  // A target takes the action whoever else could.
  Target target;
  // The text view could still copy here, so the action landing in the target proves that an
  // explicit target bypasses the chain.
  EXPECT_TRUE(app.sendAction("copy:", &target, nullptr));
  EXPECT_EQ(target.actions, std::vector<std::string>{"copy:"});
}

// The button and a menu item share the return key, and two menu items share "h" with different
// modifiers, so each key press has a wrong candidate it could go to.
TEST_F(UIModel, KeyEquivalentsReachControlsFirstAndMatchModifiersExactly) {
  pf::Window *w = makeWindow("main");
  Target target;
  auto button = std::make_unique<pf::Button>(pf::Rect{0, 0, 10, 10});
  button->setTarget(&target);
  button->setAction("buttonAction:");
  button->setKeyEquivalent("\r");
  pf::Button *b = w->addSubview(std::move(button));
  w->makeKeyAndOrderFront();

  auto bar = std::make_unique<pf::Menu>("bar");
  pf::Menu *sub = bar->addItem("", "", "", 0)->setSubmenu(std::make_unique<pf::Menu>("App"));
  sub->addItem("Return item", "menuReturn:", "\r", 0)->setTarget(&target);
  // No modifiers are given, and the presses below show that the item then answers to command
  // alone.
  sub->addItem("Hide", "hide:", "h");
  sub->addItem("Hide Others", "hideOtherApplications:", "h", pf::kModCommand | pf::kModOption);
  app.setMainMenu(std::move(bar));

  EXPECT_TRUE(app.performKeyEquivalent("\r", 0));
  EXPECT_EQ(target.actions, std::vector<std::string>{"buttonAction:"});
  b->setEnabled(false);  // a disabled button lets the menu have the key
  EXPECT_TRUE(app.performKeyEquivalent("\r", 0));
  EXPECT_EQ(target.actions.back(), "menuReturn:");

  // Hide comes first in the menu and also has the key "h". If extra modifiers were ignored it
  // would take this press and the application would be hidden.
  EXPECT_TRUE(app.performKeyEquivalent("h", pf::kModCommand | pf::kModOption));
  EXPECT_TRUE(app.othersHidden());
  EXPECT_FALSE(app.isHidden());
  EXPECT_TRUE(app.performKeyEquivalent("h", pf::kModCommand));
  EXPECT_TRUE(app.isHidden());
  // Shift matches neither item, so the press is reported as unhandled.
  EXPECT_FALSE(app.performKeyEquivalent("h", pf::kModShift));
}

// Walks one application through the three outcomes in turn: refused, postponed then refused,
// postponed then granted. A refusal has to leave it fit to be asked again.
TEST_F(UIModel, TerminateProtocol) {
  delegate.reply = pf::TerminateReply::Cancel;
  app.terminate(nullptr);
  EXPECT_FALSE(app.isTerminated());

  delegate.reply = pf::TerminateReply::Later;
  app.terminate(nullptr);
  EXPECT_TRUE(app.isTerminationPending());
  app.terminate(nullptr);  // asked again while waiting: not asked twice
  // One request was cancelled and one postponed, which makes two; the third call came while the
  // answer was pending and adds nothing.
  EXPECT_EQ(delegate.asked, 2);
  app.replyToApplicationShouldTerminate(false);
  EXPECT_FALSE(app.isTerminated());
  EXPECT_FALSE(app.isTerminationPending());

  // The delegate still answers Later, so this starts a new wait that the reply on the next line
  // ends.
  app.terminate(nullptr);
  app.replyToApplicationShouldTerminate(true);
  EXPECT_TRUE(app.isTerminated());
}

// Closing counts as the last one only when no other window is visible: b closes while a is up and
// nothing happens, and a closes after the others are gone and the application quits.
TEST_F(UIModel, ClosingTheLastWindowQuitsWhenTheDelegateSaysSo) {
  pf::Window *a = makeWindow("a");
  pf::Window *b = makeWindow("b");
  pf::Window *fixed = makeWindow("fixed", pf::kWindowTitled);
  a->makeKeyAndOrderFront();
  b->makeKeyAndOrderFront();
  b->performClose();
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(app.keyWindow(), a);
  EXPECT_FALSE(app.isTerminated());

  fixed->makeKeyAndOrderFront();
  EXPECT_FALSE(app.sendAction("performClose:", nullptr, nullptr));  // not closable
  EXPECT_TRUE(fixed->isVisible());
  // Ordered out by hand because it cannot be closed. Left visible, it would keep a from being the
  // last window.
  fixed->orderOut();
  a->performClose();
  EXPECT_TRUE(app.isTerminated());
}

// A rich view keeps a style per run, while a plain one has a single font that applies to text
// already there and to text added later, whatever style comes with it.
TEST_F(UIModel, TextViewKeepsStyledRunsOrOneFontWhenPlain) {
  pf::TextView rich(pf::Rect{0, 0, 100, 100});
  pf::TextStyle bold{pf::Font::boldSystem(11), pf::Color::system("systemGreenColor", 0, 0.45, 0.05), {}};
  pf::TextStyle grey{pf::Font::system(11), pf::Color::white(0.25), {}};
  grey.paragraph.spacingAfter = 8;
  rich.appendRun("OK    mod\n", bold);
  rich.appendRun("  detail\n", grey);
  rich.appendRun("", grey);  // nothing to add
  ASSERT_EQ(rich.runs().size(), 2u);
  EXPECT_EQ(rich.runs()[0].style.font.kind, pf::FontKind::BoldSystem);
  EXPECT_EQ(rich.runs()[0].style.color.systemName, "systemGreenColor");
  EXPECT_DOUBLE_EQ(rich.runs()[1].style.paragraph.spacingAfter, 8);
  EXPECT_EQ(rich.string(), "OK    mod\n  detail\n");

  pf::TextView plain(pf::Rect{0, 0, 100, 100});
  plain.setRichText(false);
  plain.setString("report");
  plain.setFont(pf::Font::fixedPitch(11));
  plain.appendRun(" more", bold);
  for (const pf::TextRun &run : plain.runs()) {
    EXPECT_EQ(run.style.font.kind, pf::FontKind::UserFixedPitch);
    EXPECT_DOUBLE_EQ(run.style.font.size, 11);
  }
  // "report more" has 11 characters, so from position 2 at most 9 can be selected.
  plain.setSelection(2, 1000);
  EXPECT_EQ(plain.selectionLength(), 9u);  // clamped to the text
}

// A click that is refused returns false and must leave the state alone, so the box stays at 1.
TEST_F(UIModel, CheckBoxesFlipAndDisabledControlsIgnoreClicks) {
  pf::Window *w = makeWindow("w");
  pf::Button *box = w->addSubview(std::make_unique<pf::Button>(pf::Rect{0, 0, 10, 10}));
  box->setButtonType(pf::Button::Type::Switch);
  EXPECT_TRUE(box->performClick());
  EXPECT_EQ(box->state(), 1);
  box->setEnabled(false);
  EXPECT_FALSE(box->performClick());
  EXPECT_EQ(box->state(), 1);
}

// An empty answer takes the suggested name, a relative one is placed in the panel's directory, and
// a name not ending in an allowed type gets that type appended. So "notes.md" becomes
// "notes.md.txt", and the leading dot of ".hidden" does not count as an extension.
TEST(Panels, AnswersResolveToPaths) {
  pf::SavePanel save;
  save.directory = "/home/u";
  save.nameFieldValue = "veltane-system-report.txt";
  save.allowedFileTypes = {"txt"};
  const std::map<std::string, std::string> cases = {
      {"", "/home/u/veltane-system-report.txt"},
      {"notes", "/home/u/notes.txt"},
      {"notes.txt", "/home/u/notes.txt"},
      {"notes.md", "/home/u/notes.md.txt"},
      {"/tmp/x.txt", "/tmp/x.txt"},
      {".hidden", "/home/u/.hidden.txt"},
  };
  for (const auto &c : cases) EXPECT_EQ(save.resolve(c.first), c.second) << c.first;

  pf::OpenPanel open;
  open.directory = "/home/u/Desktop";
  // An open panel has no suggested name, so an empty answer means the directory itself.
  EXPECT_EQ(open.resolve(""), "/home/u/Desktop");
  EXPECT_EQ(open.resolve("/Games"), "/Games");
  EXPECT_EQ(open.resolve("Veltane.app"), "/home/u/Desktop/Veltane.app");
}

// Plus is both the separator and a possible key: in "cmd++" the first one separates and the second
// is the key. An unknown modifier, more than one character for the key, or no text at all is
// refused.
TEST(Keys, NamesParseAndPrint) {
  struct Case {
    const char *text;
    bool ok;
    const char *key;
    unsigned mods;
  };
  const Case cases[] = {
      {"q", true, "q", 0},
      {"cmd+q", true, "q", pf::kModCommand},
      {"cmd+opt+h", true, "h", pf::kModCommand | pf::kModOption},
      {"return", true, "\r", 0},
      {"cmd++", true, "+", pf::kModCommand},
      {"cmd+?", true, "?", pf::kModCommand},
      {"hyper+q", false, "", 0},
      {"qq", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case &c : cases) {
    std::string key;
    // Starts at a value no case expects, so a parse that forgets to write the modifiers of a bare
    // key is caught.
    unsigned mods = 99;
    EXPECT_EQ(pf::parseKeyName(c.text, &key, &mods), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.text;
      EXPECT_EQ(mods, c.mods) << c.text;
    }
  }
  // Printing has its own fixed order, option before command, whatever order the flags were
  // combined in.
  EXPECT_EQ(pf::describeKey("h", pf::kModCommand | pf::kModOption), "opt+cmd+h");
  EXPECT_EQ(pf::describeKey("\r", 0), "return");
}

// The refused first call must not count as a change: the count is 1 after one declaration and one
// accepted string.
TEST(Pasteboard, StringsNeedTheirTypeDeclaredFirst) {
  pf::MemoryPasteboard board;
  std::string heard;
  board.setListener([&](const std::string &text) { heard = text; });
  EXPECT_FALSE(board.setString("x", pf::kPasteboardTypeString));
  board.declareTypes({pf::kPasteboardTypeString});
  EXPECT_TRUE(board.setString("report", pf::kPasteboardTypeString));
  EXPECT_EQ(heard, "report");
  EXPECT_EQ(board.changeCount(), 1);
  // The text travels in Base64 between the escape prefix and a closing BEL. The three lengths test
  // the padding: 5 and 2 bytes leave two over and need one "=", 3 bytes need none.
  EXPECT_EQ(pf::terminalClipboardSequence("hello"), "\x1b]52;c;aGVsbG8=\x07");
  EXPECT_EQ(pf::terminalClipboardSequence("hi"), "\x1b]52;c;aGk=\x07");
  EXPECT_EQ(pf::terminalClipboardSequence("abc"), "\x1b]52;c;YWJj\x07");
}
