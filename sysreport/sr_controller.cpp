/*
 * Runs the window, menus and dialogs of a small Mac application that shows a finished text report
 * and lets the user copy or save it. Menu entries and buttons carry action strings; tryToPerform
 * looks them up in a table and calls the matching controller method. The report is handed over at
 * construction, and the window, the clipboard and the saved file all take the same stored text. A
 * separate About window holds a picture that acts as a button and plays a sound from a game
 * archive, if one lies beside the application.
 */
#include "sr_controller.h"

#include <sys/stat.h>

#include "pf_pasteboard.h"
#include "pf_thread.h"
#include "qv_pak.h"
#include "sr_report.h"

const char *const kSRAppName = "Veltane System Report";
const char *const kSRSaveName = "veltane-system-report.txt";
const char *const kSRAboutPicture = "About-Scientist.png";

namespace {

// Relative to the folder that holds the application, not to the inside of the bundle.
const char kSRArchive[] = "orbisk/pak0.pak";
const char kSRScientistLine[] = "sound/scientist/whatyoudoing.wav";

const char kCaption[] = "What this Mac is, and which slice of Veltane.app it would load.";
const char kAboutBody[] =
    "Reports what this Mac is, so the Tarnwick Veltane port can be built to support it.\n\n"
    "It reads only. Nothing is sent anywhere.\n\n"
    "PowerPC from 10.3, 32-bit Intel from 10.4, 64-bit Intel from 10.5, and Apple Silicon native.\n\n"
    "It deliberately runs on machines the game itself cannot.";

// One row of a menu table. An empty key means no shortcut, and for a separator the other fields
// are not read.
struct MenuEntry {
  const char *title;  // nullptr: a separator
  const char *action;
  const char *key;
  unsigned modifiers;
};

// Only showAbout: is in kActions. For the other actions here tryToPerform returns false, so they
// have to be handled by another responder.
const MenuEntry kAppMenu[] = {
    {"About Veltane System Report", "showAbout:", "", 0},
    {nullptr, nullptr, nullptr, 0},
    {"Hide", "hide:", "h", pf::kModCommand},
    {"Hide Others", "hideOtherApplications:", "h", pf::kModCommand | pf::kModOption},
    {"Show All", "unhideAllApplications:", "", 0},
    {nullptr, nullptr, nullptr, 0},
    {"Quit", "terminate:", "q", pf::kModCommand},
};
const MenuEntry kFileMenu[] = {{"Close", "performClose:", "w", pf::kModCommand}};
const MenuEntry kEditMenu[] = {{"Copy", "copy:", "c", pf::kModCommand},
                               {"Select All", "selectAll:", "a", pf::kModCommand}};
const MenuEntry kWindowMenu[] = {{"Minimize", "performMiniaturize:", "m", pf::kModCommand}};

// N is deduced from the table, so rows can be added without keeping a count. The item receives
// ownership of the submenu; the returned pointer is only for further access.
template <size_t N>
pf::Menu *addSubmenu(pf::Menu &bar, const std::string &itemTitle, const std::string &menuTitle,
                     const MenuEntry (&entries)[N]) {
  pf::MenuItem *item = bar.addItem(itemTitle, "", "", 0);
  pf::Menu *menu = item->setSubmenu(std::make_unique<pf::Menu>(menuTitle));
  for (const MenuEntry &e : entries) {
    if (!e.title)
      menu->addSeparator();
    else
      menu->addItem(e.title, e.action, e.key, e.modifiers);
  }
  return menu;
}

using Action = void (SRController::*)();

struct ActionEntry {
  const char *name;
  Action method;
};

// Maps action strings to methods. The match is exact, colon included, so a new button or menu
// action needs a row here with the same spelling.
const ActionEntry kActions[] = {
    {"copyReport:", &SRController::copyReport},
    {"saveReport:", &SRController::saveReport},
    {"showAbout:", &SRController::showAbout},
    {"playScientist:", &SRController::playScientist},
};

std::unique_ptr<pf::Button> pushButton(pf::Rect frame, const char *title, pf::Responder *target, const char *action) {
  auto button = std::make_unique<pf::Button>(frame);
  button->setTitle(title);
  button->setBezelStyle(pf::Button::Bezel::Rounded);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

// True for folders as well as files. Any stat failure, such as a folder that may not be searched,
// counts as absent.
bool pathExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// The caller owns the returned bar. The application menu is added first, where a Mac expects it,
// and its bar item has an empty title. appMenu may be null; otherwise it receives a pointer into
// the bar, not a menu of its own.
std::unique_ptr<pf::Menu> SRBuildMainMenu(pf::Menu **appMenu) {
  auto bar = std::make_unique<pf::Menu>("MainMenu");
  pf::Menu *app = addSubmenu(*bar, "", kSRAppName, kAppMenu);
  addSubmenu(*bar, "File", "File", kFileMenu);
  addSubmenu(*bar, "Edit", "Edit", kEditMenu);
  addSubmenu(*bar, "Window", "Window", kWindowMenu);
  if (appMenu) *appMenu = app;
  return bar;
}

SRController::SRController(pf::Application &app, pf::SoundPlayer &player, pf::Bundle bundle, std::string report)
    : m_app(app), m_player(player), m_bundle(std::move(bundle)), m_report(std::move(report)) {}

// True means the action was found and its method called, not that it succeeded: a failed save
// still returns true. False leaves the action to others.
bool SRController::tryToPerform(const std::string &action, pf::Responder *sender) {
  for (const ActionEntry &entry : kActions)
    if (action == entry.name) {
      (this->*entry.method)();
      return true;
    }
  return false;
}

// Turns a text field into plain static text: no frame, no background, no editing or selecting.
std::unique_ptr<pf::TextField> SRController::labelAt(pf::Rect frame, const std::string &text, bool bold) {
  auto label = std::make_unique<pf::TextField>(frame);
  label->setText(text);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setEditable(false);
  label->setSelectable(false);
  label->setFont(bold ? pf::Font::boldSystem(14) : pf::Font::system(11));
  return label;
}

// Builds a new window on each call. The areas are stacked by hand: buttons from 18 to 46, the
// report from 60 to 512, the caption from 522 to 542. Changing one height means moving its
// neighbours.
void SRController::showWindow() {
  pf::checkMainThread("SRController::showWindow");
  m_window = m_app.createWindow(pf::Rect{0, 0, 620, 560},
                                pf::kWindowTitled | pf::kWindowClosable | pf::kWindowMiniaturizable, kSRAppName);
  m_window->center();

  auto caption = std::make_unique<pf::TextField>(pf::Rect{20, 522, 580, 20});
  caption->setText(kCaption);
  caption->setBezeled(false);
  caption->setDrawsBackground(false);
  caption->setEditable(false);
  caption->setSelectable(false);
  m_window->addSubview(std::move(caption));

  auto scroll = std::make_unique<pf::ScrollView>(pf::Rect{20, 60, 580, 452});
  scroll->setHasVerticalScroller(true);
  scroll->setAutohidesScrollers(true);
  scroll->setBorderType(pf::ScrollView::Border::Bezel);
  auto text = std::make_unique<pf::TextView>(scroll->contentBounds());
  text->setEditable(false);
  text->setSelectable(true);
  text->setRichText(false);
  text->setFont(pf::Font::fixedPitch(11));
  text->setTextContainerInset(4, 4);
  text->setString(m_report);
  // The scroll view takes the text view over and text is empty afterwards, so the returned pointer
  // is kept for makeFirstResponder below.
  m_textView = scroll->setDocumentView(std::move(text));
  m_window->addSubview(std::move(scroll));

  m_copyButton = m_window->addSubview(pushButton(pf::Rect{20, 18, 160, 28}, "Copy report", this, "copyReport:"));
  // Lets the Return key press this button.
  m_copyButton->setKeyEquivalent("\r");
  m_saveButton = m_window->addSubview(pushButton(pf::Rect{190, 18, 160, 28}, "Save to file...", this, "saveReport:"));

  // The report is what Copy and Select All in the Edit menu work on.
  m_window->makeFirstResponder(m_textView);
  m_window->makeKeyAndOrderFront();
}

// Copies the whole report whatever is selected in the text view, unlike Copy in the Edit menu. The
// string type is declared before the string is set, the order a Mac pasteboard expects.
void SRController::copyReport() {
  pf::Pasteboard &board = m_app.pasteboard();
  board.declareTypes({pf::kPasteboardTypeString});
  board.setString(m_report, pf::kPasteboardTypeString);
  pf::Alert alert;
  alert.style = pf::Alert::Style::Informational;
  alert.messageText = "Copied";
  alert.informativeText =
      "The report is on the clipboard. Paste it into a new issue at\n" + SRAddressWithoutScheme(kSRIssueTracker);
  alert.buttons = {"OK"};
  m_app.runAlert(alert);
}

void SRController::saveReport() {
  pf::SavePanel panel;
  panel.allowedFileTypes = {"txt"};
  panel.directory = pf::homeFolder();
  panel.nameFieldValue = kSRSaveName;
  const std::optional<std::string> path = m_app.runSavePanel(panel);
  // No path means the panel was dismissed, which is not an error, so no message follows.
  if (!path) return;
  pf::Alert alert;
  std::string reason;
  if (pf::writeFileAtomically(*path, m_report, &reason)) {
    // Say where it went: the panel's folder and name are easy to lose track of.
    alert.style = pf::Alert::Style::Informational;
    alert.messageText = "Saved";
    alert.informativeText = "The report was written to\n" + *path;
    alert.buttons = {"OK"};
    m_app.runAlert(alert);
    return;
  }
  // Reached only when the write failed. The alert keeps its default style, and the path is shown
  // only together with a reason from the system.
  alert.messageText = "Could not save";
  alert.informativeText = "The report could not be written to that location.";
  // The system's own words say what to change: a folder that is missing or
  // not the user's, a full disk.
  if (!reason.empty()) alert.informativeText += "\n" + *path + ": " + reason;
  alert.buttons = {"OK"};
  m_app.runAlert(alert);
}

// The window is built on the first call and kept; later calls only bring it forward again.
void SRController::showAbout() {
  pf::checkMainThread("SRController::showAbout");
  if (m_aboutWindow) {
    m_aboutWindow->makeKeyAndOrderFront();
    return;
  }
  m_aboutWindow = m_app.createWindow(pf::Rect{0, 0, 430, 300}, pf::kWindowTitled | pf::kWindowClosable,
                                     "About Veltane System Report");
  m_aboutWindow->center();
  // Closing must not destroy the window, because m_aboutWindow is used again the next time About
  // is chosen.
  m_aboutWindow->setReleasedWhenClosed(false);

  auto picture = std::make_unique<pf::Button>(pf::Rect{24, 34, 210, 240});
  std::optional<pf::Image> image = pf::Image::loadPNG(m_bundle.resource(kSRAboutPicture));
  // Scales the picture to the button's frame of 210 by 240. If the file cannot be loaded, the
  // button gets an empty image and keeps its action.
  if (image) {
    image->width = 210;
    image->height = 240;
  }
  picture->setImage(std::move(image));
  picture->setBordered(false);
  picture->setButtonType(pf::Button::Type::MomentaryChange);
  picture->setImagePosition(pf::Button::ImagePosition::ImageOnly);
  picture->setTitle("");
  picture->setTarget(this);
  picture->setAction("playScientist:");
  m_aboutWindow->addSubview(std::move(picture));
  m_aboutWindow->addSubview(labelAt(pf::Rect{250, 246, 160, 24}, "System Report", true));
  m_aboutWindow->addSubview(labelAt(pf::Rect{250, 34, 160, 206}, kAboutBody, false));
  m_aboutWindow->makeKeyAndOrderFront();
}

// Tests for the archive itself, so a parent folder without it gives no result. With the
// application in /Games the file looked for is /Games/orbisk/pak0.pak.
std::optional<std::string> SRController::gameRootOrNil() const {
  const std::string root = m_bundle.parentFolder();
  if (pathExists(pf::joinPath(root, kSRArchive))) return root;
  return std::nullopt;
}

void SRController::playScientist() {
  const std::optional<std::string> root = gameRootOrNil();
  if (!root) {
    // A sound already playing goes on; the terminal says why this click is silent.
    soundUnavailable("no orbisk/pak0.pak beside the application");
    return;
  }
  // A second click starts the sound over instead of playing two at once. The old sound is stopped
  // before it is released.
  if (m_sound) {
    if (m_sound->isPlaying()) m_sound->stop();
    m_sound.reset();
  }
  // Every failure from here on gives no message and no sound; only the terminal notes it.
  const std::optional<std::vector<uint8_t>> data = QVPakEntry(pf::joinPath(*root, kSRArchive), kSRScientistLine);
  if (!data) {
    soundUnavailable("not found in orbisk/pak0.pak");
    return;
  }
  m_sound = m_player.makeSound(*data, kSRScientistLine);
  // makeSound can return null for data it does not accept, so the result is checked before
  // playing.
  if (m_sound)
    m_sound->play();
  else
    soundUnavailable("not a sound this player reads");
}

void SRController::soundUnavailable(const std::string &reason) {
  // Without a front end the reason is dropped silently.
  if (pf::FrontEnd *front = m_app.frontEnd()) front->soundUnavailable(m_app, kSRScientistLine, reason);
}
