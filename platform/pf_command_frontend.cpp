/*
 * Runs the UI model as text: windows, menus, alerts and file panels come out as lines, and typed
 * or scripted lines become clicks, keys and menu actions. handleNextEvent does one round: it
 * prints what changed, prompts, reads a line and hands it to execute. Alerts and panels read the
 * same input through readLine; a scripted line that does not answer them goes into m_pushedBack
 * and is read again as the next command. m_drawn keeps the pieces last drawn of a window, so that
 * later output can be cut down to the differences.
 */
#include "pf_command_frontend.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "pf_files.h"
#include "pf_pasteboard.h"

namespace pf {

namespace {

std::string trim(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Splits "verb rest of line".
void splitCommand(const std::string &line, std::string *verb, std::string *rest) {
  // Trimmed first, so that "  click  Save as " gives the verb "click" and the rest "Save as",
  // inner space kept.
  const std::string t = trim(line);
  const size_t space = t.find_first_of(" \t");
  *verb = space == std::string::npos ? t : t.substr(0, space);
  *rest = space == std::string::npos ? "" : trim(t.substr(space + 1));
}

// At most five digits and no sign, so the atoi calls that follow this test cannot overflow.
bool isNumber(const std::string &text) {
  return !text.empty() && text.size() < 6 && std::all_of(text.begin(), text.end(), ::isdigit);
}

// Disabled buttons stay in the list because drawView numbers them too; leaving them out would make
// "click 2" hit a different button from the one shown as [2].
std::vector<Button *> buttonsOf(const Window &window) {
  std::vector<Button *> out;
  for (View *view : window.allViews())
    if (auto *button = dynamic_cast<Button *>(view))
      if (!button->isHidden()) out.push_back(button);
  return out;
}

std::string buttonLabel(const Button &button) {
  if (button.buttonType() == Button::Type::Switch)
    return std::string(button.state() ? "[x] " : "[ ] ") + button.title();
  // A switch has returned by now, with its state shown even when its title is empty. Other buttons
  // fall back from the title to the picture's name.
  if (!button.title().empty()) return button.title();
  if (button.image()) return "(picture " + button.image()->name + ")";
  return "(picture)";
}

// Breaks a line into pieces of at most `width` characters at spaces (inside
// a word only when the word alone is longer); pieces after the first keep the
// line's own indentation. A width of 0 keeps the line whole.
std::vector<std::string> wrapLine(const std::string &line, size_t width) {
  if (width == 0 || line.size() <= width) return {line};
  // Capped at half the width, so each later piece has room for text and the loop below gets
  // shorter with every pass, even for a line that is all spaces.
  const size_t indent = std::min(line.find_first_not_of(' '), width / 2);
  std::vector<std::string> pieces;
  std::string rest = line;
  while (rest.size() > width) {
    // The search includes the character at index width, so a word that ends exactly at the width
    // stays whole. With width 10, "  alpha beta gamma" is cut at 7, then "  beta gamma" at 6,
    // giving "  alpha", "  beta" and "  gamma".
    size_t cut = rest.rfind(' ', width);
    // A space inside the indentation is no use as a cut: the rest would get the same indentation
    // back and never shrink.
    if (cut == std::string::npos || cut <= indent) cut = width;
    pieces.push_back(rest.substr(0, rest.find_last_not_of(' ', cut - 1) + 1));
    const size_t next = rest.find_first_not_of(' ', cut);
    rest = std::string(indent, ' ') + (next == std::string::npos ? std::string() : rest.substr(next));
  }
  // What is left may be bare indentation, when the line ended in spaces; that makes no piece.
  if (rest.find_first_not_of(' ') != std::string::npos) pieces.push_back(rest);
  return pieces;
}

void indentLines(std::ostringstream &out, const std::string &text, const char *prefix, size_t wrapWidth = 0) {
  const size_t prefixLength = std::char_traits<char>::length(prefix);
  // Wrapping needs more than 20 columns beside the prefix. With a prefix of 2, a width of 80 wraps
  // at 78, while 22 gives 0 and leaves the lines whole.
  const size_t width = wrapWidth > prefixLength + 20 ? wrapWidth - prefixLength : 0;
  std::istringstream lines(text);
  std::string line;
  // An empty text gives no line at all, and a last line without a newline is still ended with one.
  while (std::getline(lines, line))
    for (const std::string &piece : wrapLine(line, width)) out << prefix << piece << "\n";
}

const char kTextViewEdge[] = "  +--\n";
const char kTextViewLine[] = "  | ";

// What one view draws of itself, without its subviews.
std::string drawView(const View &view, int *buttonNumber, size_t wrapWidth) {
  std::ostringstream out;
  switch (view.kind()) {
    case View::Kind::Label:
      indentLines(out, static_cast<const TextField &>(view).text(), "  ", wrapWidth);
      break;
    case View::Kind::Button: {
      const auto &button = static_cast<const Button &>(view);
      // The counter runs through the whole window and belongs to the caller; its numbers are the
      // ones the click command takes.
      out << "  [" << ++*buttonNumber << "] " << buttonLabel(button);
      if (!button.keyEquivalent().empty())
        out << "  (" << describeKey(button.keyEquivalent(), button.keyEquivalentModifiers()) << ")";
      if (!button.isEnabled()) out << "  (disabled)";
      out << "\n";
      break;
    }
    case View::Kind::Progress: {
      const auto &bar = static_cast<const ProgressIndicator &>(view);
      if (bar.isIndeterminate()) {
        out << "  progress: " << (bar.isAnimating() ? "working..." : "-") << "\n";
      } else {
        const double span = bar.maxValue() - bar.minValue();
        // An empty or reversed range counts as 0% instead of dividing by zero. For a range of 0 to
        // 200, a value of 50 gives 25%.
        const double pct = span > 0 ? (bar.value() - bar.minValue()) / span * 100.0 : 0.0;
        out << "  progress: " << int(std::lround(pct)) << "%\n";
      }
      break;
    }
    case View::Kind::ImageView: {
      const auto &image = static_cast<const ImageView &>(view);
      out << "  (image" << (image.image() ? " " + image.image()->name : std::string(": none")) << ")\n";
      break;
    }
    case View::Kind::TextView:
      out << kTextViewEdge;
      indentLines(out, static_cast<const TextView &>(view).string(), kTextViewLine, wrapWidth);
      out << kTextViewEdge;
      break;
    // Other kinds draw nothing of themselves, but collectPieces still goes on to their subviews.
    default:
      break;
  }
  return out.str();
}

void collectPieces(const View &view, int *buttonNumber, size_t wrapWidth, std::vector<WindowPiece> *pieces) {
  // A hidden view takes its whole subtree along, so the buttons below it use up no numbers.
  if (view.isHidden()) return;
  WindowPiece piece{&view, drawView(view, buttonNumber, wrapWidth), ""};
  // The body is the raw string, without prefix or wrapping, so that changedPieces can tell
  // appended text from rewritten text.
  if (view.kind() == View::Kind::TextView) piece.body = static_cast<const TextView &>(view).string();
  if (!piece.text.empty()) pieces->push_back(std::move(piece));
  for (const auto &child : view.subviews()) collectPieces(*child, buttonNumber, wrapWidth, pieces);
}

// The lines a text view gained since `before` was drawn: from the start of
// the line that was still open, when one was.
std::string addedLines(const std::string &before, const std::string &now, size_t wrapWidth) {
  // With no newline at all, rfind gives npos and the open line starts at 0.
  const size_t open = before.empty() || before.back() == '\n' ? before.size() : before.rfind('\n') + 1;
  std::ostringstream out;
  // If "a\nbc" was drawn and the text is now "a\nbcd\n", open is 2 and the line "bcd" is printed
  // whole, not just its new "d".
  indentLines(out, now.substr(open), kTextViewLine, wrapWidth);
  return out.str();
}

void renderMenu(std::ostringstream &out, const Menu &menu, int depth) {
  for (const auto &item : menu.items()) {
    out << std::string(size_t(depth) * 2, ' ');
    if (item->isSeparator()) {
      out << "-----\n";
      continue;
    }
    // An item without a title of its own goes by the title of its submenu.
    out << (item->title().empty() && item->submenu() ? item->submenu()->title() : item->title());
    if (!item->keyEquivalent().empty())
      out << "  (" << describeKey(item->keyEquivalent(), item->keyEquivalentModifiers()) << ")";
    out << "\n";
    if (item->submenu()) renderMenu(out, *item->submenu(), depth + 1);
  }
}

// Lines short enough for a narrow terminal; wider ones are wrapped anyway.
const char kHelp[] =
    "commands: show, windows, menus, click <n|title>,\n"
    "          key <keys>, menu <title>, close,\n"
    "          focus <title>, wait <seconds>, pasteboard,\n"
    "          quit, help\n"
    "keys: an empty line is Return, a number clicks that\n"
    "      button, a letter is Command-letter (so is \"key g\";\n"
    "      \"key cmd+shift+s\" names the modifiers)\n"
    "      Ctrl-L (then Return) draws the window again\n";

// Clears the terminal and puts the cursor at its top left.
const char kClearScreen[] = "\x1b[H\x1b[2J";

}  // namespace

std::vector<WindowPiece> windowPieces(const Window &window, size_t wrapWidth) {
  std::ostringstream title;
  const Rect r = window.contentRect();
  title << "=== " << window.title() << " (" << r.width << " x " << r.height << ") ===\n";
  // The title piece comes first and has a null view. showChanges takes it with front(), and
  // changedPieces matches it by that null.
  std::vector<WindowPiece> pieces{{nullptr, title.str(), ""}};
  int number = 0;
  collectPieces(window.contentView(), &number, wrapWidth, &pieces);
  return pieces;
}

std::string renderWindow(const Window &window, size_t wrapWidth) {
  std::string out;
  for (const WindowPiece &piece : windowPieces(window, wrapWidth)) out += piece.text;
  return out;
}

std::string describeSound(const std::string &name, double seconds) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  // An empty name and 2 seconds give "(sound: unnamed, 2.0 s)".
  out << "(sound: " << (name.empty() ? std::string("unnamed") : name) << ", " << seconds << " s)";
  return out.str();
}

void announceSounds(SoundPlayer &player, Application &app) {
  // The listener keeps a reference to app, so app must outlive it. The front end is looked up at
  // each sound, so one set later is used, and with none the sound goes unannounced.
  player.setPlayListener([&app](const std::string &name, double seconds) {
    if (FrontEnd *front = app.frontEnd()) front->soundPlayed(app, name, seconds);
  });
}

std::string renderMenus(const Menu &menu) {
  std::ostringstream out;
  renderMenu(out, menu, 0);
  return out.str();
}

std::string renderAlert(const Alert &alert, size_t wrapWidth) {
  std::ostringstream out;
  indentLines(out, alert.messageText, "*** ", wrapWidth);
  indentLines(out, alert.informativeText, "    ", wrapWidth);
  // An alert without buttons shows a single OK; runAlert likewise counts at least one button, so
  // the answer 1 fits it.
  const std::vector<std::string> buttons = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
  for (size_t i = 0; i < buttons.size(); ++i)
    out << "    [" << i + 1 << "] " << buttons[i] << (i == 0 ? "  (default)" : "") << "\n";
  return out.str();
}

// Why a key did nothing: the control it belongs to is disabled, or nothing
// in the window in front or the menus has it.
std::string keyIgnoredReason(Application &app, const std::string &key, unsigned modifiers) {
  const std::string name = describeKey(key, modifiers);
  // Only buttons of the key window are searched for a disabled owner of the key. A disabled menu
  // item gets the general answer below.
  if (const Window *window = app.keyWindow())
    for (const Button *button : buttonsOf(*window))
      if (button->keyEquivalent() == key && button->keyEquivalentModifiers() == modifiers && !button->isEnabled())
        return "    " + buttonLabel(*button) + " (" + name + ") is disabled now";
  return "    nothing here answers " + name + " (show lists the buttons, menus the menus)";
}

// Gives 0 when fd is no terminal or its width is unknown, which the drawing functions take as "do
// not wrap".
size_t terminalColumns(int fd) {
  struct winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 0;
}

CommandFrontEnd::CommandFrontEnd(std::istream &in, std::ostream &out, bool interactive, int inputFd)
    : m_in(in), m_out(out), m_interactive(interactive), m_inputFd(inputFd) {}

CommandFrontEnd::Read CommandFrontEnd::readLine(std::string *line, double timeout) {
  // A pushed-back line comes before any waiting, and is not echoed again because its first reading
  // did that.
  if (m_pushedBack) {
    *line = *m_pushedBack;
    m_pushedBack.reset();
    return Read::Line;
  }
  // A negative timeout, or no descriptor to poll, means blocking until a line or the end of input.
  if (m_inputFd >= 0 && timeout >= 0) {
    struct pollfd pfd = {m_inputFd, POLLIN, 0};
    // Capped at 60 seconds, then 1 ms is added so that a short wait does not round down to none:
    // 0.25 s becomes 251 ms, and 0 becomes 1 ms.
    const int ms = int(std::min(timeout * 1000.0, 60000.0)) + 1;
    // Only a result of 0 is a timeout; a failed poll goes on to the blocking read.
    if (poll(&pfd, 1, ms) == 0) return Read::Timeout;
  }
  if (!std::getline(m_in, *line)) return Read::End;
  // getline leaves the carriage return of a CRLF line ending in place, and it would spoil the
  // comparison with a button's title.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  if (!m_interactive) m_out << "> " << *line << "\n";
  return Read::Line;
}

void CommandFrontEnd::prompt(const char *text) {
  if (m_interactive) m_out << text << std::flush;
}

void CommandFrontEnd::clearPrompt() {
  // Output that comes while the prompt waits would otherwise start right after "> ". With the flag
  // cleared, handleNextEvent prompts anew on its next round.
  if (!m_promptShown) return;
  // Back to the start of the prompt's line, and that line erased.
  m_out << "\r\x1b[K";
  m_promptShown = false;
}

// Called once a window has been drawn in full, so that showChanges does not print the same pieces
// again.
void CommandFrontEnd::remember(const Window &window) {
  m_frontWindow = &window;
  m_drawn[&window] = windowPieces(window, m_wrapWidth);
}

// What changed in a window since it was last drawn: the pieces whose text
// differs, or only the lines a text view gained.
std::string CommandFrontEnd::changedPieces(const std::vector<WindowPiece> &before,
                                           const std::vector<WindowPiece> &now) const {
  std::string changes;
  for (const WindowPiece &piece : now) {
    // Pieces are matched by view, not by position. A view that has gone prints nothing, but if it
    // was a button, the later ones are renumbered, so their text differs and they are printed
    // again.
    const auto drawn =
        std::find_if(before.begin(), before.end(), [&](const WindowPiece &old) { return old.view == piece.view; });
    if (drawn != before.end() && drawn->text == piece.text) continue;
    // Text counts as grown only when all of the old body is still its beginning. From "ab" to
    // "abc" prints the added part; "xb" or a shorter text prints the whole view.
    const bool grew = drawn != before.end() && piece.view && piece.view->kind() == View::Kind::TextView &&
                      piece.body.compare(0, drawn->body.size(), drawn->body) == 0;
    changes += grew ? addedLines(drawn->body, piece.body, m_wrapWidth) : piece.text;
  }
  return changes;
}

void CommandFrontEnd::showChanges(Application &app) {
  const Window *key = app.keyWindow();
  if (!key || !key->isVisible()) return;
  // Windows that are gone take what was drawn of them along.
  const std::vector<Window *> open = app.windows();
  // The old pointers are only compared here, not followed. Left in the map, an entry could be
  // taken for that of a new window created at the same address.
  for (auto it = m_drawn.begin(); it != m_drawn.end();)
    it = std::find(open.begin(), open.end(), it->first) == open.end() ? m_drawn.erase(it) : std::next(it);

  std::vector<WindowPiece> now = windowPieces(*key, m_wrapWidth);
  std::string changes;
  const auto before = m_drawn.find(key);
  if (before == m_drawn.end()) {
    for (const WindowPiece &piece : now) changes += piece.text;
  } else {
    // A window drawn before that comes back to the front: its title line says
    // so, and only what changed meanwhile follows.
    if (key != m_frontWindow) changes += now.front().text;
    changes += changedPieces(before->second, now);
  }
  m_frontWindow = key;
  // This empties now, so changes has to be complete before it.
  m_drawn[key] = std::move(now);
  // With nothing to print, the prompt on the screen is left as it is.
  if (changes.empty()) return;
  clearPrompt();
  m_out << changes << std::flush;
}

// Returns the index of the chosen button, one less than the number shown. Index 0 is the default
// and also stands for an empty answer and for the end of input.
int CommandFrontEnd::runAlert(Application &app, const Alert &alert) {
  clearPrompt();
  m_out << renderAlert(alert, m_wrapWidth);
  const size_t count = std::max<size_t>(1, alert.buttons.size());
  while (true) {
    prompt("answer (Return for the default): ");
    std::string line;
    if (readLine(&line, -1) != Read::Line) return 0;
    std::string verb, rest;
    splitCommand(line, &verb, &rest);
    std::string choice = trim(line);
    // A script has to write "answer 2" or "answer Replace". Any other line is kept as the next
    // command, so an unexpected alert does not swallow a step of the script.
    if (!m_interactive) {
      if (verb != "answer") {
        m_pushedBack = line;
        m_out << "    (no answer in the script: the default button)\n";
        return 0;
      }
      choice = rest;
    } else if (verb == "answer") {
      choice = rest;
    }
    if (choice.empty()) return 0;
    // A number in range wins over a title: with two buttons, "2" returns 1. One out of range, such
    // as "7", may still match a button titled that way.
    if (isNumber(choice)) {
      const size_t n = size_t(std::atoi(choice.c_str()));
      if (n >= 1 && n <= count) return int(n - 1);
    }
    for (size_t i = 0; i < alert.buttons.size(); ++i)
      if (alert.buttons[i] == choice) return int(i);
    m_out << "    no such button: " << choice << "\n";
    // A script is not asked twice: its wrong answer is used up and the default taken, while a
    // person gets the prompt again.
    if (!m_interactive) return 0;
  }
}

// No value means cancelled, which includes the end of input. An empty string is an answer: it goes
// to the panel's resolve like any other path.
std::optional<std::string> CommandFrontEnd::panelAnswer(const char *verb) {
  prompt("path (Return for the proposed one, - to cancel): ");
  std::string line;
  if (readLine(&line, -1) != Read::Line) return std::nullopt;
  std::string word, rest;
  splitCommand(line, &word, &rest);
  if (m_interactive) {
    const std::string t = trim(line);
    if (t == "-" || word == "cancel") return std::nullopt;
    if (word == verb) return rest;
    // The whole line is the path, so "my file.txt" needs no quotes and is not cut at its space.
    return t;
  }
  if (word == verb) return rest;
  // A "cancel" line is used up here; any other line goes back to be run as a command.
  if (word != "cancel") {
    m_pushedBack = line;
    m_out << "    (no answer in the script: cancelled)\n";
  }
  return std::nullopt;
}

std::optional<std::string> CommandFrontEnd::runSavePanel(Application &app, const SavePanel &panel) {
  clearPrompt();
  m_out << "*** Save" << (panel.title.empty() ? "" : ": " + panel.title) << "\n    folder: " << panel.directory
        << "\n    name:   " << panel.nameFieldValue << "\n";
  if (!panel.allowedFileTypes.empty()) m_out << "    type:   " << panel.allowedFileTypes.front() << "\n";
  for (;;) {
    const std::optional<std::string> answer = panelAnswer("save");
    if (!answer) return std::nullopt;
    const std::string path = panel.resolve(*answer);
    // Only a regular file leads to the question below; any other path is returned at once.
    if (!isRegularFile(path)) return path;
    // As a save panel does: a file that is there is replaced only when the
    // user says so; otherwise the panel asks for another name.
    const size_t slash = path.find_last_of('/');
    Alert replace;
    replace.messageText = "\"" + path.substr(slash + 1) + "\" already exists. Do you want to replace it?";
    // For "/tmp/a.txt" the folder is "/tmp"; for "/a.txt" the part before the slash is empty, so
    // "/" is written instead.
    replace.informativeText = "A file with the same name already exists in \"" +
                              (slash == 0 ? std::string("/") : path.substr(0, slash)) +
                              "\". Replacing it will overwrite its current contents.";
    // Cancel has to stay first: runAlert returns 0 for an empty answer, a missing one and the end
    // of input, and none of these may overwrite a file.
    replace.buttons = {"Cancel", "Replace"};
    // Anything but Replace goes round again to panelAnswer, which ends the loop with no path when
    // the input is at its end.
    if (runAlert(app, replace) == 1) return path;
  }
}

std::optional<std::string> CommandFrontEnd::runOpenPanel(Application &app, const OpenPanel &panel) {
  clearPrompt();
  m_out << "*** " << (panel.title.empty() ? "Open" : panel.title) << "\n    folder: " << panel.directory << "\n";
  if (!panel.prompt.empty()) m_out << "    button: " << panel.prompt << "\n";
  const std::optional<std::string> answer = panelAnswer("choose");
  if (!answer) return std::nullopt;
  // Whether the file exists is not checked here; that is left to the caller.
  return panel.resolve(*answer);
}

void CommandFrontEnd::redraw(Application &app) {
  m_out << kClearScreen;
  if (const Window *key = app.keyWindow(); key && key->isVisible()) {
    m_out << renderWindow(*key, m_wrapWidth);
    remember(*key);
  }
  m_out << std::flush;
}

void CommandFrontEnd::windowShown(Application &app, Window &window) {
  // A script is shown a window when it asks with the show command, not whenever one opens.
  if (!m_interactive) return;
  clearPrompt();
  m_out << renderWindow(window, m_wrapWidth) << std::flush;
  remember(window);
}

void CommandFrontEnd::soundPlayed(Application &app, const std::string &name, double seconds) {
  clearPrompt();
  m_out << describeSound(name, seconds) << "\n" << std::flush;
}

void CommandFrontEnd::soundUnavailable(Application &app, const std::string &name, const std::string &reason) {
  clearPrompt();
  m_out << "(sound: " << name << ", not played: " << reason << ")\n" << std::flush;
}

void CommandFrontEnd::pressKey(Application &app, const std::string &key, unsigned modifiers) {
  // The key is tried as given first, so a button that answers to plain "g" comes before one with
  // Command-g.
  if (app.performKeyEquivalent(key, modifiers)) return;
  // Buttons and menus show their keys with Command, and the help says a bare
  // letter means Command and that letter.
  const bool bareLetter = modifiers == 0 && key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]));
  if (bareLetter && app.performKeyEquivalent(key, kModCommand)) return;
  // For a bare letter the message names the Command form, the one tried last.
  m_out << keyIgnoredReason(app, key, bareLetter ? kModCommand : modifiers) << "\n";
}

void CommandFrontEnd::waitFor(Application &app, double seconds) {
  using Steady = std::chrono::steady_clock;
  // Limited to 0 to 600 seconds. Even a wait of 0 goes through the loop once, so "wait 0" runs
  // what is pending.
  const auto deadline = Steady::now() + std::chrono::duration<double>(std::clamp(seconds, 0.0, 600.0));
  while (!app.isTerminated()) {
    app.runPending();
    if (app.isTerminated()) break;  // what just ran may have ended the application
    const double left = std::chrono::duration<double>(deadline - Steady::now()).count();
    if (left <= 0) break;
    const std::optional<double> timer = app.mainQueue().secondsUntilNextTimer();
    // Waits no longer than the time left or the next timer, whichever is sooner: with 5 s left and
    // a timer due in 0.2 s, that is 0.2 s. The floor of 1 ms keeps a timer that is already due
    // from turning this into a busy loop.
    app.mainQueue().waitForPost(std::min(left, timer ? std::max(*timer, 0.001) : left));
  }
}

// Returns false only at the end of input; a timeout or a line that was not understood still
// returns true.
bool CommandFrontEnd::handleNextEvent(Application &app, double timeout) {
  if (m_interactive) showChanges(app);
  // The prompt stays through timeouts, so calling this again and again does not print a row of
  // prompts.
  if (!m_promptShown) {
    prompt("> ");
    m_promptShown = m_interactive;
  }
  std::string line;
  switch (readLine(&line, timeout)) {
    case Read::End:
      // The prompt waiting for input that never came keeps its own line.
      if (m_promptShown) m_out << "\n" << std::flush;
      m_promptShown = false;
      return false;
    case Read::Timeout:
      return true;
    case Read::Line:
      break;
  }
  // The person pressed Return: the prompt's line is theirs now.
  m_promptShown = false;
  if (line.find('\f') != std::string::npos) {
    // Ctrl-L, as terminals know it: the screen is drawn again; what else
    // was typed on the line still counts, and the key alone is no Return.
    line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
    redraw(app);
    if (trim(line).empty()) return true;
  }
  // A command also gives false when its target is not found, such as a click on a title no button
  // has, so this message covers both cases.
  if (!execute(app, line)) m_out << "not understood: " << trim(line) << " (try help)\n";
  m_out << std::flush;
  return true;
}

std::string CommandFrontEnd::wrappedHelp() const {
  std::ostringstream out;
  indentLines(out, kHelp, "", m_wrapWidth);
  return out.str();
}

bool CommandFrontEnd::execute(Application &app, const std::string &line) {
  std::string verb, rest;
  splitCommand(line, &verb, &rest);
  // Taken once, before the command runs; the handlers below all use this same window.
  Window *key = app.keyWindow();

  if (m_interactive) {
    // The "|| true" makes an empty line count as understood even when nothing in the application
    // answers Return.
    if (verb.empty()) return app.performKeyEquivalent("\r", 0) || true;
    // "2" is run as "click 2". That verb is not a number, so the call goes no deeper.
    if (isNumber(verb) && rest.empty()) return execute(app, "click " + verb);
    // One character is a key press here, not a short form of a command: "q" sends Command-q and
    // does not run quit.
    if (verb.size() == 1 && rest.empty() && verb != "?") {
      pressKey(app, verb, kModCommand);
      return true;
    }
  }
  // Blank lines of a script and lines starting with "#" are passed over as understood.
  if (verb.empty() || verb[0] == '#') return true;

  using Handler = std::function<bool()>;
  // The handlers hold references to the locals of this call, so they must not be kept after it
  // returns.
  const std::pair<const char *, Handler> commands[] = {
      {"help", [&] { return bool(m_out << wrappedHelp()); }},
      {"?", [&] { return bool(m_out << wrappedHelp()); }},
      {"show",
       [&] {
         // Without a key window all visible windows are drawn; with one, just that window unless
         // "show all" was asked for.
         for (Window *w : app.windows())
           if (w->isVisible() && (!key || w == key || rest == "all")) m_out << renderWindow(*w, m_wrapWidth);
         if (key && key->isVisible()) remember(*key);
         return true;
       }},
      {"windows",
       [&] {
         for (Window *w : app.windows())
           m_out << "  " << w->title() << (w->isVisible() ? "" : " (hidden)") << (w == key ? " (key)" : "")
                 << (w->isMiniaturized() ? " (minimized)" : "") << "\n";
         return true;
       }},
      {"menus",
       [&] {
         if (app.mainMenu()) m_out << renderMenus(*app.mainMenu());
         return true;
       }},
      {"click",
       [&] {
         if (!key) return false;
         const std::vector<Button *> buttons = buttonsOf(*key);
         if (isNumber(rest)) {
           const size_t n = size_t(std::atoi(rest.c_str()));
           // Numbers start at 1 as drawn, so 0 and anything past the last button are refused
           // before the index is formed.
           if (n < 1 || n > buttons.size()) return false;
           buttons[n - 1]->performClick();
           return true;
         }
         // The title must match exactly, and of several buttons with the same title the first is
         // clicked.
         for (Button *b : buttons)
           if (b->title() == rest) {
             b->performClick();
             return true;
           }
         return false;
       }},
      {"key",
       [&] {
         std::string k;
         unsigned mods = 0;
         if (!parseKeyName(rest, &k, &mods)) return false;
         pressKey(app, k, mods);
         return true;
       }},
      {"menu",
       [&] {
         MenuItem *item = app.mainMenu() ? app.mainMenu()->findItem(rest) : nullptr;
         if (!item) return false;
         // The action is sent straight to the item's target, with the item as sender and no key
         // equivalent involved.
         app.sendAction(item->action(), item->target(), item);
         return true;
       }},
      {"close",
       [&] {
         if (key) key->performClose();
         return key != nullptr;
       }},
      {"focus",
       [&] {
         for (Window *w : app.windows())
           if (w->title() == rest && w->isVisible()) {
             w->makeKeyAndOrderFront();
             return true;
           }
         return false;
       }},
      {"wait",
       [&] {
         // atof gives 0 for text that is no number, so such a wait only runs what is pending.
         waitFor(app, std::atof(rest.c_str()));
         return true;
       }},
      {"pasteboard",
       [&] {
         const std::optional<std::string> text = app.pasteboard().stringForType(kPasteboardTypeString);
         m_out << (text ? *text : std::string("(empty)")) << "\n";
         return true;
       }},
      {"quit",
       [&] {
         app.terminate(nullptr);
         return true;
       }},
  };
  // Names are compared whole, so "win" does not stand for "windows".
  for (const auto &command : commands)
    if (verb == command.first) return command.second();
  return false;
}

}  // namespace pf
