// A reinstall killed at each of its steps: after the next run's sweep a
// complete mod, saves included, is always there, and the next install
// finishes the job.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "qv_install_text.h"
#include "qv_installer.h"

namespace {

using qvtest::CScratchFolder;
using qvtest::kNewContent;
using qvtest::kPlayedMod;
using qvtest::kReinstalledMod;
using qvtest::Snapshot;
using qvtest::Tree;

enum class Outcome { kOldMod, kNewMod, kNoMod };

struct RunResult {
  bool killed = false;
  int exitStatus = -1;
};

// Runs the step tool and waits for it, at most 60 s.
RunResult RunStepTool(const std::vector<std::string> &args) {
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
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  for (int waited = 0; waited < 6000; ++waited) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return result;
    }
    const timespec tick = {0, 10 * 1000 * 1000};
    nanosleep(&tick, nullptr);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ADD_FAILURE() << "the step tool did not finish in 60 s";
  return result;
}

// What the next run's sweep does with the destination.
void SweepLikeTheNextRun(const std::string &dest) {
  QVInstaller::restoreInterruptedSwaps(dest);
  for (const std::string &name : qvtest::ListNames(dest)) {
    if (QVHasSuffix(name, ".partial") || QVHasSuffix(name, ".staging")) std::filesystem::remove_all(dest + "/" + name);
  }
}

struct KillCase {
  const char *name;
  bool fresh;  // no mod folder before the install
  std::vector<std::string> toolOptions;
  Outcome afterSweep;
};

void PrintTo(const KillCase &c, std::ostream *out) { *out << c.name; }

class QVInterruptedInstallTest : public ::testing::TestWithParam<KillCase> {};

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

  std::vector<std::string> args = {resources, dest, "gnaw", staged, "--force"};
  args.insert(args.end(), c.toolOptions.begin(), c.toolOptions.end());
  const RunResult interrupted = RunStepTool(args);
  ASSERT_TRUE(interrupted.killed) << "exit status " << interrupted.exitStatus;

  SweepLikeTheNextRun(dest);
  Tree expected = c.fresh ? Tree() : kPlayedMod;
  if (c.afterSweep == Outcome::kNewMod) {
    expected = kReinstalledMod;
    if (c.fresh) {
      for (const char *playerFile : {"SAVE/slot1.sav", "SAVE/sub/slot2.sav", "config.cfg", "video.cfg"})
        expected.erase(playerFile);
    }
  }
  EXPECT_EQ(Snapshot(dest + "/gnaw"), expected);
  const std::vector<std::string> names = qvtest::ListNames(dest);
  EXPECT_EQ(names, c.afterSweep == Outcome::kNoMod ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"gnaw"});

  // The next run finishes what this one started.
  const RunResult again = RunStepTool({resources, dest, "gnaw", staged, "--force"});
  ASSERT_FALSE(again.killed);
  EXPECT_EQ(again.exitStatus, 0);
  if (!c.fresh) {
    EXPECT_EQ(Snapshot(dest + "/gnaw"), kReinstalledMod);
  }
  EXPECT_EQ(qvtest::ListNames(dest), std::vector<std::string>{"gnaw"});
}

std::vector<std::string> KillBefore(const char *step, std::vector<std::string> refused = {}) {
  std::vector<std::string> options = {"--kill-before", step};
  for (const std::string &name : refused) {
    options.push_back("--refuse");
    options.push_back(name);
  }
  return options;
}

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
INSTANTIATE_TEST_SUITE_P(KilledAt, QVInterruptedInstallTest, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase> &info) { return info.param.name; });

}  // namespace
