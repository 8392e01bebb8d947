#pragma once
// A line-based front end. Interactive, it is the programs' terminal face: it
// prints the window in front and takes commands and keys. Scripted, it reads
// the same commands from a file, echoes them, and answers alerts and panels
// from the script's lines, so tests can drive the real program end to end.
//
// Commands: show, windows, menus, click <n|title>, key <keys>, menu <title>,
// close, focus <title>, wait <seconds>, pasteboard, quit, help. A line
// holding Ctrl-L (a form feed) draws the window in front again.
// Answers: "answer <n|title>" for alerts, "save [path]", "choose [path]" or
// "cancel" for panels. Interactive shortcuts: an empty line is Return, a
// number clicks that button, a single letter is that key with Command.
//
// Interactive, the "> " prompt is printed once for each line to be read.
// While it waits, whatever changed in the window in front is printed (and
// only that: a new status, the lines added to a log), with the prompt again
// below it.

#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pf_sound.h"
#include "pf_ui.h"

namespace pf {

// One drawn part of a window: its title line or one view.
struct WindowPiece {
  const View *view = nullptr;  // none: the title line
  std::string text;            // as drawn
  std::string body;            // a text view's text, so that only what was added need be drawn
};

// The window as drawn, part by part; renderWindow() is their texts in order.
// With a width, the lines of labels and text views are wrapped to it.
std::vector<WindowPiece> windowPieces(const Window &window, size_t wrapWidth = 0);

class CommandFrontEnd : public FrontEnd {
 public:
  // `inputFd` lets the interactive loop wait for input and timers together;
  // -1 reads without waiting.
  CommandFrontEnd(std::istream &in, std::ostream &out, bool interactive, int inputFd = -1);

  int runAlert(Application &app, const Alert &alert) override;
  std::optional<std::string> runSavePanel(Application &app, const SavePanel &panel) override;
  std::optional<std::string> runOpenPanel(Application &app, const OpenPanel &panel) override;
  bool handleNextEvent(Application &app, double timeout) override;
  void windowShown(Application &app, Window &window) override;
  void soundPlayed(Application &app, const std::string &name, double seconds) override;
  void soundUnavailable(Application &app, const std::string &name, const std::string &reason) override;

  // Runs one command line; false when it was not understood.
  bool execute(Application &app, const std::string &line);
  // Wraps what it draws to this many columns (0: never).
  void setWrapWidth(size_t columns) { m_wrapWidth = columns; }

 private:
  enum class Read { Line, Timeout, End };
  Read readLine(std::string *line, double timeout);
  void prompt(const char *text);
  // Takes back a "> " prompt still waiting on the last line, so other output
  // does not land behind it.
  void clearPrompt();
  void remember(const Window &window);
  void showChanges(Application &app);
  // Clears the terminal and draws the window in front whole (Ctrl-L).
  void redraw(Application &app);
  std::string wrappedHelp() const;
  std::string changedPieces(const std::vector<WindowPiece> &before, const std::vector<WindowPiece> &now) const;
  std::optional<std::string> panelAnswer(const char *verb);
  void waitFor(Application &app, double seconds);
  void pressKey(Application &app, const std::string &key, unsigned modifiers);

  std::istream &m_in;
  std::ostream &m_out;
  bool m_interactive;
  int m_inputFd;
  std::optional<std::string> m_pushedBack;
  bool m_promptShown = false;
  const Window *m_frontWindow = nullptr;
  std::map<const Window *, std::vector<WindowPiece>> m_drawn;  // each window as last drawn
  size_t m_wrapWidth = 0;
};

// Text pictures of the model, as the front end prints them.
std::string renderWindow(const Window &window, size_t wrapWidth = 0);
// Why pressing a key did nothing, as the front end says it.
std::string keyIgnoredReason(Application &app, const std::string &key, unsigned modifiers);
// The width of the terminal on `fd`; 0 when it is not a terminal.
size_t terminalColumns(int fd);
std::string renderMenus(const Menu &menu);
// With a width, the texts are wrapped to it at word boundaries.
std::string renderAlert(const Alert &alert, size_t wrapWidth = 0);
// The line that says a sound plays: "(sound: NAME, 1.5 s)".
std::string describeSound(const std::string &name, double seconds);

// Lets the application's front end tell of every sound the player starts.
void announceSounds(SoundPlayer &player, Application &app);

}  // namespace pf
