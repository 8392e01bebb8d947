// A reinstall killed at each of its steps: after the next run's sweep a
// complete mod, saves included, is always there, and the next install
// finishes the job.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "qv_fetch.h"
#include "qv_install_fs.h"
#include "qv_install_text.h"
#include "qv_installer.h"

namespace {

using qvtest::CScratchFolder;
using qvtest::kNewContent;
using qvtest::kPlayedMod;
using qvtest::kReinstalledMod;
using qvtest::Snapshot;
using qvtest::Tree;

// What the sweep must leave in the destination: the mod as it was played, the newly installed one,
// or no mod folder, which is allowed only where none existed before.
enum class Outcome { kOldMod, kNewMod, kNoMod };

// The defaults stand for a run that never ended by itself. They are returned after a failed fork
// or a timeout, and fail both the check for a kill and the check for exit status 0.
struct RunResult {
  bool killed = false;  // by SIGKILL
  int signal = 0;       // the signal that ended it, 0 when it exited
  int exitStatus = -1;
};

// Runs the step tool and waits for it, at most 60 s. A file size limit above
// 0 ends the tool with SIGXFSZ at the first write past it.
RunResult RunStepTool(const std::vector<std::string> &args, rlim_t fileSizeLimit = 0) {
  // execv takes mutable pointers and a closing null. They point into tool and copies, so neither
  // may change or go out of scope before the call; the loop below therefore takes its strings by
  // reference.
  std::vector<char *> argv;
  std::string tool = QV_STEP_TOOL;
  argv.push_back(&tool[0]);
  std::vector<std::string> copies = args;
  for (std::string &arg : copies) argv.push_back(&arg[0]);
  argv.push_back(nullptr);

  RunResult result;
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    // The tool's log lines would only clutter the test output.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    if (fileSizeLimit > 0) {
      // SIGXFSZ dumps core by default, so core files are turned off first. Both limits survive
      // execv and so apply to the tool.
      const rlimit noCore = {0, 0};
      const rlimit size = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_CORE, &noCore);
      setrlimit(RLIMIT_FSIZE, &size);
    }
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 127 then shows up as the exit status.
    _exit(127);
  }
  int status = 0;
  // 6000 rounds of 10 ms make the 60 s. WNOHANG returns at once while the tool still runs, so a
  // hung tool cannot block the test.
  for (int waited = 0; waited < 6000; ++waited) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      result.killed = result.signal == SIGKILL;
      result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return result;
    }
    const timespec tick = {0, 10 * 1000 * 1000};
    nanosleep(&tick, nullptr);
  }
  // result is deliberately left alone here: killed stays false, so this SIGKILL cannot pass for
  // the one a test asked for.
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ADD_FAILURE() << "the step tool did not finish in 60 s";
  return result;
}

// The next run's sweep of the destination.
void SweepLikeTheNextRun(const std::string &dest) { QVFetch::sweepLeftoversIn(dest, {"gnaw"}, nullptr); }

// Every name below a folder (links not followed) that the one-step file
// replacements use for their temporary files.
std::vector<std::string> TemporaryNamesBelow(const std::string &folder) {
  // The error code keeps the walk from throwing. A folder that does not exist gives an empty list.
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (QVIsTemporaryName(it->path().filename().string())) found.push_back(it->path().string());
  return found;
}

struct KillCase {
  const char *name;
  bool fresh;  // no mod folder before the install
  std::vector<std::string> toolOptions;
  Outcome afterSweep;
};

// GoogleTest finds this by argument lookup and prints the case name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const KillCase &c, std::ostream *out) { *out << c.name; }

class QVInterruptedInstallTest : public ::testing::TestWithParam<KillCase> {};

// Installs with a kill, sweeps, compares the destination with the expected tree, then installs
// again without a kill. All cases share this path; they differ in the tool options, in whether a
// mod was there before, and in the expected outcome.
TEST_P(QVInterruptedInstallTest, ACompleteModIsAlwaysThereAfterTheSweep) {
  const KillCase &c = GetParam();
  CScratchFolder scratch;
  const std::string resources = scratch / "Resources";
  const std::string dest = scratch / "dest";
  const std::string staged = scratch / "staged";
  qvtest::MakeResources(resources, "gnaw sm gnaw Gnawfield\n", "", {"sm"});
  ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
  if (!c.fresh) qvtest::WriteTree(dest + "/gnaw", kPlayedMod);
  qvtest::WriteTree(staged, kNewContent);

  // The four paths and names come first because the tool reads them by position and looks for
  // options only after them.
  std::vector<std::string> args = {resources, dest, "gnaw", staged, "--force"};
  args.insert(args.end(), c.toolOptions.begin(), c.toolOptions.end());
  const RunResult interrupted = RunStepTool(args);
  // If the named step is never reached, the tool exits normally and the case would prove nothing
  // about a crash, so the test stops here.
  ASSERT_TRUE(interrupted.killed) << "exit status " << interrupted.exitStatus;

  SweepLikeTheNextRun(dest);
  Tree expected = c.fresh ? Tree() : kPlayedMod;
  if (c.afterSweep == Outcome::kNewMod) {
    expected = kReinstalledMod;
    if (c.fresh) {
      // kReinstalledMod includes the files carried over from the played mod. A fresh install has
      // none to carry over, so they are taken out of the expected tree.
      for (const char *playerFile : {"SAVE/slot1.sav", "SAVE/sub/slot2.sav", "config.cfg", "video.cfg"})
        expected.erase(playerFile);
    }
  }
  EXPECT_EQ(Snapshot(dest + "/gnaw"), expected);
  // Looks at the destination itself, so a work folder or an old mod left aside fails the case even
  // when gnaw is right.
  const std::vector<std::string> names = qvtest::ListNames(dest);
  EXPECT_EQ(names, c.afterSweep == Outcome::kNoMod ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"gnaw"});

  // The next run finishes what this one started.
  const RunResult again = RunStepTool({resources, dest, "gnaw", staged, "--force"});
  ASSERT_FALSE(again.killed);
  EXPECT_EQ(again.exitStatus, 0);
  // For fresh cases the second run is checked only by its exit status and the folder name.
  if (!c.fresh) {
    EXPECT_EQ(Snapshot(dest + "/gnaw"), kReinstalledMod);
  }
  EXPECT_EQ(qvtest::ListNames(dest), std::vector<std::string>{"gnaw"});
}

// Builds the tool options for a kill at one step with others refused. KillBefore("move-new-in",
// {"exchange"}) gives --kill-before move-new-in --refuse exchange. Each refused step needs its own
// flag, since the tool reads one value per flag.
std::vector<std::string> KillBefore(const char *step, std::vector<std::string> refused = {}) {
  std::vector<std::string> options = {"--kill-before", step};
  for (const std::string &name : refused) {
    options.push_back("--refuse");
    options.push_back(name);
  }
  return options;
}

// The exchange is the turning point: killed before it the old mod must survive, killed after it
// the new one. The fallback cases refuse the exchange, so the swap takes two moves, and a kill
// between them must still end with the old mod back in place. Two allowed polls mean the kill
// comes at the third, during the copy. A fresh install has no old mod, so before move-new-in
// nothing may remain.
const KillCase kKillCases[] = {
    {"clear_work_folder", false, KillBefore("clear-work-folder"), Outcome::kOldMod},
    {"copy_content", false, KillBefore("copy-content"), Outcome::kOldMod},
    {"mid_copy", false, {"--kill-after-polls", "2"}, Outcome::kOldMod},
    {"copy_libraries", false, KillBefore("copy-libraries"), Outcome::kOldMod},
    {"fix_liblist", false, KillBefore("fix-liblist"), Outcome::kOldMod},
    {"check_count", false, KillBefore("check-count"), Outcome::kOldMod},
    {"keep_player_files", false, KillBefore("keep-player-files"), Outcome::kOldMod},
    {"exchange", false, KillBefore("exchange"), Outcome::kOldMod},
    {"remove_old", false, KillBefore("remove-old"), Outcome::kNewMod},
    {"finished", false, KillBefore("finished"), Outcome::kNewMod},
    {"fallback_move_old_aside", false, KillBefore("move-old-aside", {"exchange"}), Outcome::kOldMod},
    {"fallback_move_new_in", false, KillBefore("move-new-in", {"exchange"}), Outcome::kOldMod},
    {"fallback_move_old_back", false, KillBefore("move-old-back", {"exchange", "move-new-in"}),
     Outcome::kOldMod},
    {"fallback_remove_old", false, KillBefore("remove-old", {"exchange"}), Outcome::kNewMod},
    {"fallback_finished", false, KillBefore("finished", {"exchange"}), Outcome::kNewMod},
    {"fresh_mid_copy", true, {"--kill-after-polls", "2"}, Outcome::kNoMod},
    {"fresh_move_new_in", true, KillBefore("move-new-in"), Outcome::kNoMod},
    {"fresh_finished", true, KillBefore("finished"), Outcome::kNewMod},
};
// Killed while a refresh writes the new server library over the old one: the
// temporary library file stays inside dlls until the next run's sweep.
TEST(QVInterruptedRefreshTest, TheSweepRemovesAHalfWrittenLibrary) {
  CScratchFolder scratch;
  const std::string resources = scratch / "Resources";
  const std::string dest = scratch / "dest";
  qvtest::MakeResources(resources, "gnaw sm gnaw Gnawfield\n", "gnaw 5 0\n", {"sm"});
  // 1 MiB is four times the 256 KiB limit set below, so the tool is stopped partway through
  // writing this file.
  const std::string bigLibrary(1 << 20, 'L');
  qvtest::WriteFile(resources + "/mods/sm/server.dylib", bigLibrary);
  qvtest::WriteTree(dest + "/gnaw", kPlayedMod);
  qvtest::WriteTree(scratch / "staged", kNewContent);

  const RunResult interrupted = RunStepTool({resources, dest, "gnaw", scratch / "staged"}, 256 * 1024);
  ASSERT_EQ(interrupted.signal, SIGXFSZ) << "exit status " << interrupted.exitStatus;
  // Proves that the run left a temporary file; otherwise the check after the sweep would pass with
  // nothing to remove.
  ASSERT_EQ(TemporaryNamesBelow(dest).size(), 1u);

  SweepLikeTheNextRun(dest);
  EXPECT_EQ(TemporaryNamesBelow(dest), std::vector<std::string>{});
  EXPECT_EQ(Snapshot(dest + "/gnaw"), kPlayedMod);

  // The same call without the size limit, so the library can now be written whole.
  const RunResult again = RunStepTool({resources, dest, "gnaw", scratch / "staged"});
  EXPECT_EQ(again.exitStatus, 0);
  // The staged content names its server library "hl".
  EXPECT_TRUE(qvtest::ReadFile(dest + "/gnaw/dlls/hl.dylib") == bigLibrary);
  EXPECT_EQ(TemporaryNamesBelow(dest), std::vector<std::string>{});
}

// The case names become part of the test names, where GoogleTest allows only letters, digits and
// underscores. They must also be unique, so the table writes underscores where the step names have
// dashes.
INSTANTIATE_TEST_SUITE_P(KilledAt, QVInterruptedInstallTest, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase> &info) { return info.param.name; });

}  // namespace
