// Installs one staged mod the way the install run does, and can be killed or
// made to fail at a named step, so tests can check what a crash or a refusing
// file system leaves beside the game.
//
//   qv_install_step_tool RESOURCES DEST GAMEDIR STAGED [--force]
//       [--kill-before STEP] [--kill-after-polls N] [--refuse STEP]...
//
// STEP is a name such as "exchange" or "move-new-in". --kill-after-polls kills
// the process at the N+1st cancellation poll, that is in the middle of the
// copy. Log lines go to standard output, the error to standard error. Exit
// status: 0 installed, 1 failed, 2 bad arguments.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "qv_installer.h"
#include "qv_progress_sink.h"

namespace {

class CPrintingSink : public QVProgressSink {
 public:
  explicit CPrintingSink(long killAfterPolls) : m_killAfterPolls(killAfterPolls) {}
  void qvLog(const std::string &line) override { std::printf("%s\n", line.c_str()); }
  void qvStatus(const std::string &) override {}
  void qvProgress(double) override {}
  void qvArtwork(const QVImage *, const std::string &) override {}
  bool qvCancelled() override {
    if (m_killAfterPolls >= 0 && ++m_polls > m_killAfterPolls) KillSelf();
    return false;
  }

  static void KillSelf() {
    std::fflush(stdout);
    raise(SIGKILL);
  }

 private:
  long m_killAfterPolls;
  long m_polls = 0;
};

struct Options {
  std::string resources, dest, gamedir, staged;
  bool force = false;
  bool killAtStep = false;
  QVInstallStep killBefore = QVInstallStep::kFinished;
  long killAfterPolls = -1;
  std::set<QVInstallStep> refused;
};

bool ParseStep(const char *name, QVInstallStep *step) {
  if (QVInstallStepFromName(name, step)) return true;
  std::fprintf(stderr, "unknown step: %s\n", name);
  return false;
}

bool ParseOptions(int argc, char **argv, Options *options) {
  if (argc < 5) return false;
  options->resources = argv[1];
  options->dest = argv[2];
  options->gamedir = argv[3];
  options->staged = argv[4];
  for (int i = 5; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--force") == 0) {
      options->force = true;
    } else if (std::strcmp(argv[i], "--kill-before") == 0 && hasValue) {
      options->killAtStep = true;
      if (!ParseStep(argv[++i], &options->killBefore)) return false;
    } else if (std::strcmp(argv[i], "--kill-after-polls") == 0 && hasValue) {
      options->killAfterPolls = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--refuse") == 0 && hasValue) {
      QVInstallStep step;
      if (!ParseStep(argv[++i], &step)) return false;
      options->refused.insert(step);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s RESOURCES DEST GAMEDIR STAGED [--force] [--kill-before STEP] "
                         "[--kill-after-polls N] [--refuse STEP]...\n", argv[0]);
    return 2;
  }
  CPrintingSink sink(options.killAfterPolls);
  QVInstaller installer(&sink, options.resources, options.dest);
  installer.setForceReinstall(options.force);
  installer.setStepHook([&options](QVInstallStep step) {
    if (options.killAtStep && step == options.killBefore) CPrintingSink::KillSelf();
    return options.refused.count(step) == 0;
  });
  const std::optional<QVMod> mod = installer.modForGamedir(options.gamedir, options.staged);
  std::string error = "not listed in mods.map";
  if (mod && installer.installMod(*mod, &error)) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}
