/*
 * Turns the command line into one session of the application and the session's result into an exit
 * status. QVModsMain parses the options, picks the front end, checks the memory, builds the menus
 * and then creates the controller that does the work. The front end has to be in place before the
 * memory check, because a refusal is shown through it; the default-answer front end therefore
 * watches a controller pointer that is still null at that time. Status 2 means an unusable command
 * line or script, 1 low memory, a --get that did not start, or a failed run without a person.
 */
#include "qv_app_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "pf_command_frontend.h"
#include "pf_pasteboard.h"
#include "qv_app_model.h"
#include "qv_app_texts.h"

namespace {

// An empty string means the option was not given, so passing an empty value has the same effect as
// leaving the option out.
struct QVOptions {
  std::string resources;
  std::string dest;
  std::string script;
  bool get = false;
  bool reinstall = false;
};

const char kUsage[] =
    "usage: veltane-mods [--resources DIR] [--dest DIR] [--reinstall] [--get | --script FILE]\n"
    "  (no options)     the window in the terminal; type help for its commands\n"
    "  --dest DIR       install into DIR, as if chosen with Choose Folder...\n"
    "  --reinstall      tick \"Reinstall mods that are already installed\"\n"
    "  --get            press Get Mods at once, answer every alert with its default\n"
    "                   button and end when the run has ended; the exit status is 1\n"
    "                   when nothing could be installed or a mod failed\n"
    "  --script FILE    run the window's commands from FILE instead of a person\n"
    "  --resources DIR  read the resource files from DIR instead of the bundle's\n"
    "  --help           this text\n";

// kRefused is returned after the message has been printed, so the caller only has to choose the
// status.
enum class QVParse { kRun, kHelp, kRefused };

// Reads the arguments from left to right and stops at the first --help or the first one it cannot
// use, leaving the fields set so far. A repeated value option overwrites the earlier value. An
// option whose value is absent falls through both tables and is refused like an unknown one.
QVParse ParseOptions(int argc, char **argv, QVOptions *options) {
  struct ValueOption {
    const char *name;
    std::string QVOptions::*field;
  };
  // Pairs each name with a pointer to the member it fills, so a new option of this kind needs a
  // field, a row here and a line in kUsage.
  static const ValueOption kValues[] = {
      {"--resources", &QVOptions::resources}, {"--dest", &QVOptions::dest}, {"--script", &QVOptions::script}};
  struct FlagOption {
    const char *name;
    bool QVOptions::*field;
  };
  static const FlagOption kFlags[] = {{"--get", &QVOptions::get}, {"--reinstall", &QVOptions::reinstall}};
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) return QVParse::kHelp;
    bool known = false;
    for (const FlagOption &flag : kFlags)
      if (std::strcmp(arg, flag.name) == 0) {
        options->*flag.field = true;
        known = true;
      }
    for (const ValueOption &value : kValues)
      if (!known && std::strcmp(arg, value.name) == 0 && i + 1 < argc) {
        // Takes the next argument whatever it looks like and steps over it: in "--dest --get" the
        // destination becomes "--get" and the flag is not set. The test of i + 1 above keeps this
        // inside argv.
        options->*value.field = argv[++i];
        known = true;
      }
    if (!known) {
      std::fprintf(stderr, "veltane-mods: unknown or incomplete option %s\n%s", arg, kUsage);
      return QVParse::kRefused;
    }
  }
  return QVParse::kRun;
}

// Answers every alert with its default button and every panel with Cancel,
// printing each; the run loop ends once the run started by --get is over.
class QVDefaultAnswerFrontEnd : public pf::FrontEnd {
 public:
  // Takes the pointer by reference because this object is built before the controller; it sees the
  // controller once the caller fills in its variable, which must outlive this object.
  QVDefaultAnswerFrontEnd(std::ostream &out, const QVController *&controller) : m_out(out), m_controller(controller) {}
  // Wraps alerts to this many columns (0: never).
  void setWrapWidth(size_t columns) { m_wrapWidth = columns; }

  int runAlert(pf::Application &, const pf::Alert &alert) override {
    m_out << pf::renderAlert(alert, m_wrapWidth) << "    (answered with the default button)\n" << std::flush;
    // Button 0 is the default one. Nothing waits for input here, so an alert cannot hold up an
    // unattended run.
    return 0;
  }
  std::optional<std::string> runSavePanel(pf::Application &, const pf::SavePanel &) override { return std::nullopt; }
  std::optional<std::string> runOpenPanel(pf::Application &, const pf::OpenPanel &panel) override {
    m_out << "*** " << panel.title << "\n    (cancelled: give the folder with --dest)\n" << std::flush;
    return std::nullopt;
  }
  void soundPlayed(pf::Application &, const std::string &name, double seconds) override {
    m_out << pf::describeSound(name, seconds) << "\n" << std::flush;
  }
  bool handleNextEvent(pf::Application &app, double timeout) override {
    // Returning false ends the loop. That also covers a getMods that never started a run, which
    // would otherwise leave the loop waiting for a finish that cannot come.
    if (!m_controller || !m_controller->hasStartedRun() || m_controller->hasFinishedRun()) return false;
    // Waits at most a quarter of a second so that the end of the run is noticed even when nothing
    // is posted. A timeout of 2 becomes 0.25, 0.1 stays 0.1, and a negative one, which sets no
    // limit, becomes 0.25.
    app.mainQueue().waitForPost(timeout < 0 ? 0.25 : std::min(timeout, 0.25));
    return true;
  }

 private:
  std::ostream &m_out;
  const QVController *&m_controller;
  size_t m_wrapWidth = 0;
};

// Builds the bar from the tables below and hands it to the caller. Through `appMenu`, which may be
// null, it also returns a borrowed pointer to the application's submenu; the bar keeps the
// ownership.
std::unique_ptr<pf::Menu> BuildMainMenu(pf::Menu **appMenu) {
  struct Entry {
    const char *title;  // nullptr: a separator
    const char *action;
    const char *key;
    unsigned modifiers;
  };
  static const Entry kApp[] = {
      {"About Veltane Mods", "showAbout:", "", 0},
      {nullptr, nullptr, nullptr, 0},
      {"Hide Veltane Mods", "hide:", "h", pf::kModCommand},
      {"Hide Others", "hideOtherApplications:", "h", pf::kModCommand | pf::kModOption},
      {"Show All", "unhideAllApplications:", "", 0},
      {nullptr, nullptr, nullptr, 0},
      {"Quit Veltane Mods", "terminate:", "q", pf::kModCommand},
  };
  static const Entry kFile[] = {{"Close", "performClose:", "w", pf::kModCommand}};
  static const Entry kEdit[] = {{"Copy", "copy:", "c", pf::kModCommand},
                                {"Select All", "selectAll:", "a", pf::kModCommand}};
  static const Entry kWindow[] = {{"Minimize", "performMiniaturize:", "m", pf::kModCommand}};
  static const Entry kHelp[] = {{"Veltane Mods Help", "showModsHelp:", "?", pf::kModCommand}};
  struct Submenu {
    const char *itemTitle;
    const char *menuTitle;
    const Entry *entries;
    size_t count;
  };
  const Submenu kMenus[] = {{"", QVAppText::kAppName, kApp, std::size(kApp)},
                            {"File", "File", kFile, std::size(kFile)},
                            {"Edit", "Edit", kEdit, std::size(kEdit)},
                            {"Window", "Window", kWindow, std::size(kWindow)},
                            {"Help", "Help", kHelp, std::size(kHelp)}};

  auto bar = std::make_unique<pf::Menu>("MainMenu");
  for (const Submenu &sub : kMenus) {
    // The submenu is given away as a unique_ptr, so `menu` is only a borrowed pointer for adding
    // the entries.
    pf::Menu *menu = bar->addItem(sub.itemTitle, "", "", 0)->setSubmenu(std::make_unique<pf::Menu>(sub.menuTitle));
    for (size_t i = 0; i < sub.count; ++i) {
      if (!sub.entries[i].title)
        menu->addSeparator();
      else
        menu->addItem(sub.entries[i].title, sub.entries[i].action, sub.entries[i].key, sub.entries[i].modifiers);
    }
    // Compares addresses, not letters. It matches the first row because that row's menuTitle was
    // set from the same constant; a copy of the text would not match.
    if (appMenu && sub.menuTitle == QVAppText::kAppName) *appMenu = menu;
  }
  return bar;
}

// Exactly the minimum passes; unknown memory skips the check.
bool HasEnoughMemory(pf::Application &app, const pf::SysInfo &info) {
  const std::optional<pf::Alert> alert = QVMemoryAlert(QVInstalledMemory(info));
  if (!alert) return true;
  app.runAlert(*alert);
  return false;
}

}  // namespace

int QVModsMain(int argc, char **argv, QVAppServices services, const pf::SysInfo *sysInfo) {
  QVOptions options;
  switch (ParseOptions(argc, argv, &options)) {
    case QVParse::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case QVParse::kRefused:
      return 2;
    case QVParse::kRun:
      break;
  }
  std::ifstream script;
  if (!options.script.empty()) {
    script.open(options.script);
    if (!script) {
      std::fprintf(stderr, "veltane-mods: cannot read the script %s\n", options.script.c_str());
      return 2;
    }
  }
  // True only when a person types the commands. It decides the input stream, the wrapping, the
  // echo of log lines, the refresh timer and whether a failed run changes the exit status.
  const bool interactive = options.script.empty() && !options.get;

  pf::MemoryPasteboard pasteboard;
  pf::Application app(pasteboard);
  const QVController *running = nullptr;
  // Built in every mode but installed only without --get. The descriptor is real only for a person
  // at the terminal; a script has none to offer and passes -1.
  pf::CommandFrontEnd commands(interactive ? std::cin : static_cast<std::istream &>(script), std::cout, interactive,
                               interactive ? STDIN_FILENO : -1);
  if (interactive) commands.setWrapWidth(pf::terminalColumns(STDOUT_FILENO));
  QVDefaultAnswerFrontEnd defaults(std::cout, running);
  defaults.setWrapWidth(pf::terminalColumns(STDOUT_FILENO));
  if (options.get)
    app.setFrontEnd(&defaults);
  else
    app.setFrontEnd(&commands);

  const pf::LinuxSysInfo machine;
  // The alert needs the front end set above, and leaving here means that no menu, player or
  // controller has been created yet.
  if (!HasEnoughMemory(app, sysInfo ? *sysInfo : machine)) return 1;

  pf::Menu *appMenu = nullptr;
  std::unique_ptr<pf::Menu> bar = BuildMainMenu(&appMenu);
  // Done before the bar is moved into the application, while `appMenu` plainly points into a menu
  // this function still owns.
  app.setAppleMenu(appMenu);
  app.setMainMenu(std::move(bar));

  const pf::Bundle main = pf::mainBundle();
  pf::AlsaSoundPlayer player(app.clock());
  pf::announceSounds(player, app);
  // Only the resources path can be overridden; the executable path stays that of the main bundle.
  // `services` is moved from and must not be used after this.
  QVController controller(app, player, pf::bundleForExecutable(main.executablePath,
                                                               options.resources.empty() ? main.resourcesPath
                                                                                         : options.resources),
                          std::move(services));
  // From here on the default-answer front end can follow the run; this has to happen before
  // app.run().
  running = &controller;
  if (!options.dest.empty()) controller.setStartDestination(options.dest);
  // In the terminal the front end draws what the log view gains; without a
  // person the log lines are echoed as they come.
  if (!interactive) controller.setEcho([](const std::string &line) { std::cout << line << "\n" << std::flush; });
  app.setDelegate(&controller);
  controller.showWindow();
  app.activateIgnoringOtherApps();
  // The terminal waits for a key while a run reports from its thread; a
  // short repeating timer lets those reports show as they come.
  if (interactive) app.mainQueue().scheduleTimer(0.2, true, [](pf::MainQueue::TimerId) {});
  // The application may already have been terminated by now, in which case neither a run nor the
  // event loop is started.
  if (!app.isTerminated()) {
    // The box is ticked before getMods is called, so that the run it starts finds the choice
    // already made.
    if (options.reinstall) controller.forceButton()->setState(1);
    if (options.get) controller.getMods();
    app.run();
  }
  // The controller is declared after the application and so is destroyed first; clearing the
  // delegate keeps the application from holding a dangling pointer.
  app.setDelegate(nullptr);
  // A script or a caller of --get learns from the status that a mod failed,
  // or that --get could not even start (no destination it could write to).
  if (options.get && !controller.hasStartedRun()) return 1;
  // The && binds before the ?:, so a person's session ends with 0 even after a failed run.
  return !interactive && controller.lastRunFailed() ? 1 : 0;
}
