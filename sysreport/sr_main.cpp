// Veltane System Report. "--print" writes the report to standard output and
// ends; otherwise the report window opens in the terminal, or runs the
// commands of "--script <file>" without a person. "--help" gives the usage.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "pf_command_frontend.h"
#include "pf_pasteboard.h"
#include "sr_controller.h"
#include "sr_report.h"

namespace {

// The flush forces buffered output out before the status is chosen, so a failure at that point
// ends the run with 1 instead of 0.
int printReport() {
  const std::string report = SRReportText();
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Returns 2 when the script cannot be opened, before any menu, player or window exists, and 0 once
// the run loop ends.
int runApplication(const char *scriptPath) {
  std::ifstream script;
  if (scriptPath) {
    script.open(scriptPath);
    if (!script) {
      std::fprintf(stderr, "veltane-sysreport: cannot read the script %s\n", scriptPath);
      return 2;
    }
  }
  pf::MemoryPasteboard pasteboard;
  // The clipboard sequence goes into standard output itself, so it is set up only for a person at
  // a terminal; a script run or redirected output would otherwise have control bytes mixed into
  // its text.
  if (!scriptPath && isatty(STDOUT_FILENO))
    pasteboard.setListener([](const std::string &text) { std::cout << pf::terminalClipboardSequence(text) << std::flush; });
  pf::Application app(pasteboard);
  pf::CommandFrontEnd frontEnd(scriptPath ? static_cast<std::istream &>(script) : std::cin, std::cout,
                               scriptPath == nullptr, scriptPath ? -1 : STDIN_FILENO);
  if (!scriptPath) frontEnd.setWrapWidth(pf::terminalColumns(STDOUT_FILENO));
  app.setFrontEnd(&frontEnd);

  pf::Menu *appMenu = nullptr;
  std::unique_ptr<pf::Menu> bar = SRBuildMainMenu(&appMenu);
  app.setAppleMenu(appMenu);
  app.setMainMenu(std::move(bar));

  pf::AlsaSoundPlayer player(app.clock());
  pf::announceSounds(player, app);
  SRController controller(app, player, pf::mainBundle(), SRReportText());
  app.setDelegate(&controller);
  controller.showWindow();
  app.activateIgnoringOtherApps();
  app.run();
  // Locals are destroyed in reverse order, so the controller goes before app. Clearing the
  // delegate here keeps app from holding a pointer to a destroyed object.
  app.setDelegate(nullptr);
  return 0;
}

const char kUsage[] =
    "usage: veltane-sysreport [--print | --script FILE]\n"
    "  (no options)    the report window in the terminal; type help for its commands\n"
    "  --print         write the report to standard output and end\n"
    "  --script FILE   run the window's commands from FILE instead of a person\n"
    "  --help          this text\n"
    "On Linux the lines are read as a Mac with this processor family would\n"
    "report them: any 64-bit x86 processor, AMD's too, reads as \"64-bit capable\n"
    "Intel\" (the README says how each line is read). Tarnwick is the name of\n"
    "this port of Veltane.\n";

}  // namespace

// Options are read left to right, and --help or a bad option ends the run at once. When both are
// given, --print wins and the script is never opened.
int main(int argc, char **argv) {
  bool print = false;
  const char *scriptPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--print") == 0) {
      print = true;
    } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
      // Steps over the file name so the loop does not read it as an option. A final --script with
      // no name after it fails the i + 1 test and falls to the usage error.
      scriptPath = argv[++i];
    } else {
      std::fprintf(stderr, "veltane-sysreport: unknown or incomplete option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  return print ? printReport() : runApplication(scriptPath);
}
