// The real program end to end: "--print" writes the report of this machine
// and exits 0 without a window; a scripted session copies and saves it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pak_fixture.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

// Runs the program (by default the one built) with standard error dropped or kept.
ProgramRun runProgram(const std::string &arguments, const std::string &program = SR_PROGRAM,
                      bool keepErrors = false) {
  ProgramRun run;
  const std::string command = "'" + program + "' " + arguments + (keepErrors ? " 2>&1" : " 2>/dev/null");
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const char kLastLine[] = "  never seen is exactly the interesting case.\n";

}  // namespace

TEST(SysreportProgram, PrintWritesTheReportOfThisMachine) {
  const ProgramRun run = runProgram("--print");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Veltane Tarnwick port - system report\n", 0), 0u);
  // The report's last line, then the one extra newline.
  ASSERT_GE(run.out.size(), sizeof kLastLine);
  EXPECT_EQ(run.out.substr(run.out.size() - (sizeof kLastLine - 1) - 1), std::string(kLastLine) + "\n");
  for (const char *line : {"  CPU type / subtype  : ", "  Cores               : ", "  Memory              : ",
                           "  Version             : ", "WHICH SLICE THIS MAC WOULD LOAD\n  ", "  GL renderer         : ",
                           "  GL version          : ", "  CGL renderers       : "})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  EXPECT_EQ(run.out.find("GL renderer         : unknown"), std::string::npos);
  // The tracker's address is the one the build was configured with.
  EXPECT_NE(run.out.find(std::string("  Paste it into a new issue at\n  ") + SR_TRACKER + "\n"), std::string::npos);
  EXPECT_EQ(run.out.find("==="), run.out.find("======================================\n\n"));  // no window drawn

}

TEST(SysreportProgram, HelpAndUnknownOptionsShowTheUsage) {
  const ProgramRun help = runProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: veltane-sysreport [--print | --script FILE]\n", 0), 0u) << help.out;
  for (const char *args : {"--unknown --print", "--script"}) {
    SCOPED_TRACE(args);
    const ProgramRun refused = runProgram(args, SR_PROGRAM, true);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("veltane-sysreport: unknown or incomplete option"), std::string::npos);
    EXPECT_NE(refused.out.find("usage: veltane-sysreport"), std::string::npos);
    EXPECT_EQ(refused.out.find("system report\n"), std::string::npos);  // no report, no window
  }
}

TEST(SysreportProgram, ScriptedSessionCopiesAndSaves) {
  char dir[] = "/tmp/sr_program_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir;
  const std::string script = root + "/script.txt";
  std::ofstream(script) << "show\nkey return\nanswer OK\nclick Save to file...\nsave\nanswer OK\n"
                           "pasteboard\nmenu About Veltane System Report\nshow\nclick 1\nclose\nkey cmd+q\n";
  const char *home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("HOME", root.c_str(), 1);
  const ProgramRun run = runProgram("--script '" + script + "'");
  setenv("HOME", savedHome.c_str(), 1);

  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("=== Veltane System Report (620 x 560) ===\n"), std::string::npos);
  EXPECT_NE(run.out.find("  [1] Copy report  (return)\n  [2] Save to file...\n"), std::string::npos);
  EXPECT_NE(run.out.find("*** Copied\n"), std::string::npos);
  EXPECT_NE(run.out.find("*** Save\n    folder: " + root + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("=== About Veltane System Report (430 x 300) ===\n"), std::string::npos);
  // A save says where the report went.
  EXPECT_NE(run.out.find("*** Saved\n    The report was written to\n    " + root + "/veltane-system-report.txt\n"),
            std::string::npos);
  // Away from the game, the picture's click names the line and why it is silent.
  EXPECT_NE(run.out.find("> click 1\n(sound: sound/scientist/whatyoudoing.wav, not played: no orbisk/pak0.pak beside "
                         "the application)\n"),
            std::string::npos);

  std::stringstream saved;
  saved << std::ifstream(root + "/veltane-system-report.txt").rdbuf();
  EXPECT_EQ(saved.str().rfind("Veltane Tarnwick port - system report\n", 0), 0u);
  ASSERT_GE(saved.str().size(), sizeof kLastLine);
  EXPECT_EQ(saved.str().substr(saved.str().size() - (sizeof kLastLine - 1)), kLastLine);
  // The pasteboard holds the same report that was saved.
  EXPECT_NE(run.out.find("> pasteboard\n" + saved.str()), std::string::npos);
  std::filesystem::remove_all(root);

  EXPECT_EQ(runProgram("--script /nonexistent/script").status, 2);
}

TEST(SysreportProgram, ThePicturesSoundShowsALineWhenItPlays) {
  char dir[] = "/tmp/sr_sound_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir;
  // The program placed beside a game whose archive holds the line.
  const std::string macos = root + "/Veltane System Report.app/Contents/MacOS";
  std::filesystem::create_directories(macos);
  std::filesystem::copy_file(SR_PROGRAM, macos + "/veltane-sysreport");
  std::filesystem::create_directories(root + "/orbisk");
  pak_fixture::Archive pak;
  pak.entries.push_back({"sound/scientist/whatyoudoing.wav", pak_fixture::makeWav(4000)});
  ASSERT_TRUE(pak.writeTo(root + "/orbisk/pak0.pak"));
  std::ofstream(root + "/script.txt") << "menu About Veltane System Report\nclick 1\nclick 1\nkey cmd+q\n";

  const ProgramRun run = runProgram("--script '" + root + "/script.txt'", macos + "/veltane-sysreport", true);
  EXPECT_EQ(run.status, 0);
  const std::string line = "> click 1\n(sound: sound/scientist/whatyoudoing.wav, 0.5 s)\n";
  const size_t first = run.out.find(line);
  ASSERT_NE(first, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(line, first + line.size()), std::string::npos);  // again on each click
  // Heard or not (this machine may have no sound device), nothing else is said.
  EXPECT_EQ(run.out.find("ALSA"), std::string::npos);
  std::filesystem::remove_all(root);
}
