// The real program (with stand-ins for downloading and unpacking) in its
// scripted mode over a temporary destination: adopting, installing,
// reinstalling with saves kept, refreshing, the exact log file, the summary
// and the finish alert, and cancelling and quitting during a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "qv_md5.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception. Binary mode keeps the bytes as they are on disk.
std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Uses the project's own MD5 code, so source records carry a checksum that matches whatever
// archive text a test makes up.
std::string MD5Of(const std::string &bytes) {
  QVMD5State state;
  qv_md5_init(&state);
  qv_md5_update(&state, bytes.data(), bytes.size());
  uint8_t digest[16];
  qv_md5_final(&state, digest);
  return qv_md5_hex(digest);
}

struct ProgramRun {
  // Stays -1 when the program was ended by a signal, including the kill at the time limit, so it
  // cannot be mistaken for an exit code.
  int status = -1;
  std::string out;
  std::string log;
};

// Every test gets its own bundle, home, destination and download origin under one temporary
// folder, then starts the real executable as a child process and judges it by exit code, output,
// log and files.
class QVProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qv-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    const fs::path contents = m_root / "App" / "Veltane Mods.app" / "Contents";
    fs::create_directories(contents / "MacOS");
    m_exe = contents / "MacOS" / "veltane-mods";
    // A copy, so the log file lands beside this test's own bundle.
    fs::copy_file(QV_STANDIN_PROGRAM, m_exe);
    m_res = contents / "Resources";
    fs::create_directories(m_res / "mods" / "sweetmaw");
    fs::copy_file(fs::path(QV_FIXTURES) / "mods.map", m_res / "mods.map");
    fs::copy_file(fs::path(QV_FIXTURES) / "manifests.txt", m_res / "manifests.txt");
    // This is the only bundled build. Tidewane and dossel are given the same libraries in the
    // tests below, which is why their server library also reads "server library".
    std::ofstream(m_res / "mods" / "sweetmaw" / "server.dylib") << "server library";
    std::ofstream(m_res / "mods" / "sweetmaw" / "client.dylib") << "client library";
    fs::create_directories(m_root / "home");
    fs::create_directories(m_root / "dest");
    fs::create_directories(m_root / "origin");
    m_dest = m_root / "dest";
  }
  void TearDown() override { fs::remove_all(m_root); }

  // An archive for the stand-in extractor and its source record.
  // `gate` empty: no gate; "missing": the download fails.
  std::string source(const std::string &gamedir, const std::string &archive, const std::string &gate = "") {
    const fs::path file = m_root / "origin" / (gamedir + ".txt");
    std::ofstream(file, std::ios::binary) << archive;
    std::string url = "standin:" + (gate == "missing" ? (m_root / "missing").string() : file.string());
    // The address names a file that does not exist, so the download fails before the size and
    // checksum could matter.
    if (gate == "missing") return "mod " + gamedir + "\nkind zip\nsize 5\nmd5 " + MD5Of(archive) + "\nurl " + url + "\n";
    // The gate is a path added to the address. The download is held while no file exists there,
    // which gives the scripted tests time to cancel or quit.
    if (!gate.empty()) url += "?gate=" + gate;
    return "mod " + gamedir + "\nkind zip\nroot " + gamedir + "\nsize " + std::to_string(archive.size()) + "\nmd5 " +
           MD5Of(archive) + "\nurl " + url + "\n";
  }
  // Each call replaces the whole file, so a test with several mods joins their records into one
  // string. The order of the records is the order in which the mods are tried.
  void writeSources(const std::string &text) { std::ofstream(m_res / "mod-sources.txt") << text; }

  // One archive file per line: the path, a tab, then the contents. The doubled backslash before n
  // leaves a literal \n in the text, which becomes a line break inside the unpacked file. Six
  // files are listed, but the save and the config must not be installed, so four remain.
  static std::string sweetmawArchive() {
    return "sweetmaw/liblist.gam\tgame \"Sweetmaw\"\\ngamedll \"dlls\\sm_win.dll\"\\n\n"
           "sweetmaw/maps/a.bsp\tmap a\nsweetmaw/maps/b.bsp\tmap b\nsweetmaw/sound/x.wav\tsound\n"
           "sweetmaw/save/old.sav\tshipped save\nsweetmaw/config.cfg\tshipped config\n";
  }

  // Runs the program with HOME in the test folder; ends it after 60 s.
  ProgramRun run(const std::vector<std::string> &args, const std::string &script = "") {
    // The test's arguments follow the default destination, so a test can give --dest again and the
    // later one counts, as the missing folder case below does.
    std::vector<std::string> argv = {m_exe.string(), "--dest", m_dest.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!script.empty()) {
      // The stream is a temporary that closes at the end of this statement, so the script is
      // complete on disk before the program starts.
      std::ofstream(m_root / "script.txt") << script;
      argv.push_back("--script");
      argv.push_back((m_root / "script.txt").string());
    }
    const fs::path outPath = m_root / "out.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      // The download cache and the fallback log live under HOME, so this keeps them inside the
      // test folder and away from the real home.
      setenv("HOME", (m_root / "home").c_str(), 1);
      // A value inherited from the caller's environment could point the program at other resources
      // than the ones SetUp prepared.
      unsetenv("VELTANE_RESOURCES");
      // Input comes from /dev/null so that a prompt meets end of file and cannot wait for a
      // person. The child leaves with _exit so that it does not run the test program's own exit
      // handlers or flush its buffers twice.
      if (!freopen(outPath.c_str(), "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(127);
      dup2(fileno(stdout), STDERR_FILENO);  // refusals are part of what a person sees
      // execv needs an array of pointers ended by null. The pointers refer to the strings in argv,
      // which stay in place until the new program takes over.
      std::vector<char *> raw;
      for (std::string &arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      // Reached only when execv fails; 127 then shows up as the status.
      _exit(127);
    }
    ProgramRun result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs, so the loop can watch the
    // deadline between polls.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // Waits once more after the kill to collect the child. The status then says it was
        // signalled, and the result keeps -1.
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end in 60 s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    const fs::path log = m_root / "App" / "Veltane-Mods-install.log";
    // Checks for a regular file because one test puts a folder where the log belongs; the log is
    // then left empty.
    if (fs::is_regular_file(log)) result.log = ReadFile(log);
    return result;
  }

  // The log after the introduction, which is the same for every run.
  std::string runPart(const std::string &log) const {
    // This is the last line of the introduction together with the blank line after it. If it is
    // not found, the whole log is returned, so the failure message still has something to show.
    const std::string introEnd = "  Full instructions: Help menu, or press Cmd-?\n\n";
    const size_t at = log.find(introEnd);
    return at == std::string::npos ? log : log.substr(at + introEnd.size());
  }

  fs::path m_root, m_exe, m_res, m_dest;
};

TEST_F(QVProgramTest, AdoptsInstallsAndEndsWithSummaryAndAlert) {
  // Four records, of which only sweetmaw can succeed: notinmap downloads but has no line in
  // mods.map, and dossel and broken both point at files that do not exist.
  writeSources(source("sweetmaw", sweetmawArchive()) + source("notinmap", "notinmap/liblist.gam\tgame\n") +
               source("dossel", "dossel/liblist.gam\tgame\n", "missing") +
               "mod broken\nkind zip\nsize 5\nmd5 0123456789abcdef0123456789abcdef\nurl standin:/nonexistent\n");
  // A mod that is already there. Its liblist.gam names a library for this system, and the adoption
  // uses that name for the file it adds.
  fs::create_directories(m_dest / "tidewane" / "maps");
  std::ofstream(m_dest / "tidewane" / "liblist.gam") << "game \"Tidewane\"\ngamedll_osx \"dlls/tidewane.dylib\"\n";
  // Stands for what an interrupted run leaves behind, and is the one folder the log says was
  // cleared.
  fs::create_directories(m_dest / ".qv-staging" / "junk");

  const ProgramRun result = run({"--get"});
  EXPECT_EQ(result.status, 1);  // three mods failed
  const std::string dest = m_dest.string();
  const std::string log = runPart(result.log);
  SCOPED_TRACE(result.out);

  // The introduction with its two title lists.
  EXPECT_NE(result.log.find("Log: " + (m_root / "App" / "Veltane-Mods-install.log").string() +
                            "\n\nWHAT THIS APP DOES\n"),
            std::string::npos);
  // The counts are the catalogue's.
  EXPECT_NE(result.log.find("\nSets up 5 Veltane mods to play on this Mac. Press Get Mods and\n"), std::string::npos);
  // Only mods named in mods.map are counted. Dossel and Sweetmaw also have source records, so they
  // are the 2; the other three mapped mods have none, and 2 and 3 make the 5 above. Having a
  // record does not bring notinmap or broken into the list.
  EXPECT_NE(result.log.find("IT DOWNLOADS AND SETS UP THESE 2\n  Dossel Deep, Sweetmaw: The Long Night\n"),
            std::string::npos);
  EXPECT_NE(result.log.find("IT SETS UP THESE 3 FROM A COPY YOU PROVIDE\n  Not Sourced, pack_hd, Tidewane\n"),
            std::string::npos);

  // The folder given with --dest is taken at once, in place of the search.
  EXPECT_EQ(result.log.rfind("Installing into: " + dest + "\n"
                             "Note: there is no Veltane.app in that folder.\n"
                             "Mods will install, but move them beside the game to play them.\n"
                             "Log: ",
                             0),
            0u);
  EXPECT_EQ(result.log.find("You will be asked"), std::string::npos);
  // Compares everything before the first mod's heading, which fixes the order: leftovers are
  // cleared, present mods are adopted, and only then does downloading begin.
  EXPECT_EQ(log.substr(0, log.find("Sweetmaw: The Long Night:\n")),
            "Cleared 1 leftover folder(s) from an interrupted run.\n"
            "Found 1 mod folder(s) already here. Adding our game code to them:\n"
            "  tidewane: content already present - added dlls/tidewane.dylib + cl_dlls/client.dylib\n"
            "\n");
  EXPECT_NE(log.find("  sweetmaw: 4 files, 0 MB, dlls/sm_win.dylib + cl_dlls/client.dylib\nOK    Sweetmaw: The Long "
                     "Night\nnotinmap:\n"),
            std::string::npos);
  EXPECT_NE(log.find("\nFAIL  notinmap - not listed in mods.map\nDossel Deep:\nFAIL  dossel - "), std::string::npos);
  EXPECT_NE(log.find("\nbroken:\nFAIL  broken - "), std::string::npos);
  // Taken from the summary to the end of the log, so the comparison also fails if anything is
  // written after it. Tidewane has no source either but is not listed, because its folder was
  // found and updated.
  const std::string tail = log.substr(log.find("\n\nDone: "));
  EXPECT_EQ(tail,
            "\n\nDone: 1 installed, 1 already-present mods updated, 3 failed.\n"
            "Launch Veltane and pick a mod under Custom Game.\n"
            "\n"
            "2 mod(s) were not installed:\n"
            "    notsourced - not a mod this app knows about\n"
            "    pack_hd - HD model pack for another mod, not a mod itself\n"
            "For each of these: put the mod's own folder next to Veltane.app,\n"
            "then run this again and it will add the game code it needs.\n");

  // The installed mod: content without the shipped save and settings, the
  // libraries, and liblist.gam pointing at the server library.
  const fs::path mod = m_dest / "sweetmaw";
  EXPECT_EQ(ReadFile(mod / "maps" / "a.bsp"), "map a");
  EXPECT_FALSE(fs::exists(mod / "save"));
  EXPECT_FALSE(fs::exists(mod / "config.cfg"));
  EXPECT_EQ(ReadFile(mod / "dlls" / "sm_win.dylib"), "server library");
  EXPECT_EQ(ReadFile(mod / "cl_dlls" / "client.dylib"), "client library");
  // The shipped lines stay as they were and one line is added after them. The library's name comes
  // from the Windows one: sm_win.dll gives sm_win.dylib, the file checked above.
  EXPECT_EQ(ReadFile(mod / "liblist.gam"),
            "game \"Sweetmaw\"\ngamedll \"dlls\\sm_win.dll\"\n\ngamedll_osx \"dlls/sm_win.dylib\"");
  EXPECT_EQ(ReadFile(m_dest / "tidewane" / "dlls" / "tidewane.dylib"), "server library");
  EXPECT_FALSE(fs::exists(m_dest / ".qv-staging"));
  // A failed download must not leave a folder that a later run could take for a mod already
  // present.
  EXPECT_FALSE(fs::exists(m_dest / "dossel"));

  // The finish alert, answered with its default button, which quits.
  EXPECT_NE(result.out.find("*** Mods installed\n    1 mod downloaded and installed, and 1 you already had given Mac "
                            "game code. 3 did not - the log says which and why, and running this again will retry "
                            "them.\n"),
            std::string::npos);
  // The cache the run used is named: the one under this run's home.
  EXPECT_NE(result.out.find("    The downloaded archives were kept in " +
                            (m_root / "home" / "Downloads" / "Veltane Mods").string() + ", so running"),
            std::string::npos);
  EXPECT_NE(result.out.find("    They are in:\n    " + dest + "\n"), std::string::npos);
  EXPECT_NE(result.out.find("    [1] Quit  (default)\n    [2] Leave Open\n"), std::string::npos);
  // The cache holds the download for the next run.
  EXPECT_TRUE(fs::exists(m_root / "home" / "Downloads" / "Veltane Mods" / "sweetmaw.zip"));
}

// A mod folder beside the game that could not be given its game code is a
// failed mod: counted, told in the alert and in the status.
TEST_F(QVProgramTest, AFailedAdoptionCountsAsFailed) {
  writeSources(source("sweetmaw", sweetmawArchive()));
  // Adds a mapped mod whose branch has no folder under the bundled mods, so there is no game code
  // to give it. Its liblist.gam below is what makes the folder count as a present mod.
  std::ofstream(m_res / "mods.map", std::ios::app) << "lost lostbranch lb Lost Mod\n";
  fs::create_directories(m_dest / "lost");
  std::ofstream(m_dest / "lost" / "liblist.gam") << "game \"Lost Mod\"\n";
  const ProgramRun result = run({"--get"});
  // One mod was installed, yet the exit code is 1, because a single failure is enough.
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.log.find("      lost - missing bundled build for 'lostbranch'\n"), std::string::npos) << result.log;
  EXPECT_NE(result.log.find("Done: 1 installed, 0 already-present mods updated, 1 failed.\n"), std::string::npos);
  EXPECT_NE(result.out.find("    1 mod installed. 1 did not - the log says which and why, and running this again "
                            "will retry it.\n"),
            std::string::npos)
      << result.out;
}

TEST_F(QVProgramTest, ReinstallKeepsSavesAndSettings) {
  writeSources(source("sweetmaw", sweetmawArchive()));
  ASSERT_EQ(run({"--get"}).status, 0);
  const fs::path mod = m_dest / "sweetmaw";
  // The archive spells this folder save. A rule that matched only the lower-case name could lose
  // the player's games.
  fs::create_directories(mod / "SAVE");
  std::ofstream(mod / "SAVE" / "quick.sav") << "my game";
  std::ofstream(mod / "config.cfg") << "my settings";
  // This map is not in the archive. It tells a replaced folder from one that was merely copied
  // over, where it would survive.
  std::ofstream(mod / "maps" / "stale.bsp") << "left over from an older version";

  // Without reinstall the present mod is only adopted.
  ProgramRun again = run({"--get"});
  EXPECT_NE(again.log.find("Found 1 mod folder(s) already here."), std::string::npos);
  // The first run's mod is now counted as updated and not as installed, which shows that it was
  // not fetched again.
  EXPECT_NE(again.log.find("Done: 0 installed, 1 already-present mods updated, 0 failed.\n"), std::string::npos);
  EXPECT_NE(again.out.find("    0 mods downloaded and installed, and 1 you already had given Mac game code. All ready "
                           "to play.\n"),
            std::string::npos);
  // Nothing was downloaded or reused, so no cache is spoken of.
  EXPECT_EQ(again.out.find("archive"), std::string::npos) << again.out;

  const ProgramRun forced = run({"--get", "--reinstall"});
  EXPECT_NE(forced.log.find("Reinstall requested: already-installed mods will be fetched and re-copied.\n"),
            std::string::npos);
  EXPECT_NE(forced.log.find("OK    Sweetmaw: The Long Night\n"), std::string::npos) << forced.log;
  // A reinstall sets the mod up once: fetched and copied, not also adopted.
  EXPECT_EQ(forced.log.find("already here"), std::string::npos) << forced.log;
  EXPECT_NE(forced.log.find("Done: 1 installed, 0 already-present mods updated, 0 failed.\n"), std::string::npos);
  EXPECT_NE(forced.out.find("    All 1 mod downloaded and installed, and ready to play.\n"), std::string::npos);
  // The archive ships its own config.cfg, so finding the player's text shows that the kept file
  // wins over the shipped one.
  EXPECT_EQ(ReadFile(mod / "SAVE" / "quick.sav"), "my game");
  EXPECT_EQ(ReadFile(mod / "config.cfg"), "my settings");
  EXPECT_FALSE(fs::exists(mod / "maps" / "stale.bsp"));
  EXPECT_EQ(ReadFile(mod / "maps" / "b.bsp"), "map b");
  // Neither side folder may remain beside the finished mod once the reinstall is done.
  EXPECT_FALSE(fs::exists(m_dest / "sweetmaw.partial"));
  EXPECT_FALSE(fs::exists(m_dest / "sweetmaw.qv-previous"));
}

TEST_F(QVProgramTest, CompleteFolderWithoutLiblistIsRefreshed) {
  // dossel expects 3 files; a folder with 3 files but neither liblist.gam nor
  // maps is not "present", so it is fetched, and then found complete.
  writeSources(source("dossel", "dossel/liblist.gam\tgame\ndossel/models/a.mdl\ta\n"));
  // The three models reach the expected count without making the folder look like a present mod,
  // so it skips adoption and goes through the download path.
  fs::create_directories(m_dest / "dossel" / "models");
  for (const char *name : {"a.mdl", "b.mdl", "c.mdl"}) std::ofstream(m_dest / "dossel" / "models" / name) << name;
  const ProgramRun result = run({"--get"});
  const std::string log = runPart(result.log);
  EXPECT_NE(log.find("Dossel Deep:\n  dossel: already installed (3 files) - game code refreshed\nOK    Dossel Deep\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadFile(m_dest / "dossel" / "dlls" / "ds.dylib"), "server library");
  // The archive does contain a liblist.gam, so its absence shows that nothing was copied from the
  // archive and only the game code was added.
  EXPECT_FALSE(fs::exists(m_dest / "dossel" / "liblist.gam"));
}

TEST_F(QVProgramTest, CancelDuringADownloadEndsCancelled) {
  const std::string gate = (m_root / "gate").string();  // never created
  // Dossel comes first and is held at its gate, so the cancel arrives during its download and
  // sweetmaw is never started.
  writeSources(source("dossel", "dossel/liblist.gam\tgame\n", gate) + source("sweetmaw", sweetmawArchive()));
  // The script presses the buttons itself, so --get is not passed. The last wait leaves time for
  // the run to wind down and write its summary before the script ends.
  const ProgramRun result = run({}, "click Get Mods\nwait 2\nclick Cancel\nwait 10\n");
  // A run the user cancelled is not a failed run, so the exit code is 0, and no mod may be marked
  // FAIL either.
  EXPECT_EQ(result.status, 0);
  const std::string log = runPart(result.log);
  EXPECT_NE(log.find("Dossel Deep:\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Cancel requested - finishing the current file.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n\nCancelled: 0 installed, 0 updated, 0 failed.\n"
                     "The mods listed OK above are complete and usable.\n"
                     "Run again to install the rest - finished mods are left alone, and\n"
                     "part-finished downloads carry on from where they stopped.\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("FAIL"), std::string::npos);
  EXPECT_NE(result.out.find("*** Installation cancelled\n    Stopped early. 0 mods finished and are ready to play."),
            std::string::npos);
  EXPECT_FALSE(fs::exists(m_dest / "dossel"));
  EXPECT_FALSE(fs::exists(m_dest / "sweetmaw"));
  EXPECT_FALSE(fs::exists(m_dest / ".qv-staging"));
}

TEST_F(QVProgramTest, QuitDuringARunStopsAndQuits) {
  const std::string gate = (m_root / "gate").string();
  writeSources(source("dossel", "dossel/liblist.gam\tgame\n", gate));
  const auto start = std::chrono::steady_clock::now();
  // The answer picks the alert's button by its title. The quit then has to wait for the worker,
  // which is held at a gate that never opens and gets out only by noticing the cancel.
  const ProgramRun result = run({}, "click Get Mods\nwait 2\nquit\nanswer Stop and Quit\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("*** Veltane Mods is still working\n"), std::string::npos);
  const std::string log = runPart(result.log);
  EXPECT_NE(log.find("Quit requested - stopping and tidying up.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Cancelled: 0 installed, 0 updated, 0 failed.\n"), std::string::npos) << log;
  // The worker gave up by itself, so the 60 s limit on waiting for it was never reached.
  EXPECT_EQ(log.find("Worker did not stop"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_dest / "dossel"));
}

TEST_F(QVProgramTest, NoSourcesEndsWithoutAlertAndFails) {
  // No source file was written in this test, so the run ends before there is anything to report.
  const ProgramRun result = run({"--get"});
  EXPECT_EQ(result.status, 1);  // nothing could be installed
  EXPECT_NE(result.log.find("mod-sources.txt is missing or empty - this app was built wrong.\n"), std::string::npos);
  // Alerts are printed with three stars in front, so finding none in the output means that no
  // alert was shown.
  EXPECT_EQ(result.out.find("***"), std::string::npos);
}

// Runs that cannot install anything fail; asking for help or giving a wrong
// option shows how to call the program.
TEST_F(QVProgramTest, StartUpFailuresAndUsage) {
  writeSources(source("sweetmaw", sweetmawArchive()));
  const std::string missing = (m_root / "no-such-folder").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inOutput;
  };
  // The exit codes differ by kind: 0 for help that was asked for, 1 for a run that could not
  // install, 2 for a wrong option. Help wins even when --get comes before it.
  const Case cases[] = {
      {{"--dest", missing, "--get"}, 1, "There is no folder " + missing + "\nPick a folder that exists, or create it first.\n"},
      {{"--get", "--help"}, 0, "usage: veltane-mods [--resources DIR]"},
      {{"--bogus"}, 2, "veltane-mods: unknown or incomplete option --bogus\nusage: "},
      {{"--resources", (m_root / "empty").string(), "--get"}, 1, "mod-sources.txt is missing or empty"},
  };
  // The folder is made after the table but before the first run, because the table only needs its
  // path. It holds neither mod-sources.txt nor mods.map.
  fs::create_directories(m_root / "empty");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.front());
    const ProgramRun result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    // Output and log are searched together, since an early refusal may appear in only one of them.
    EXPECT_NE((result.out + result.log).find(c.inOutput), std::string::npos) << result.out;
  }
  // Without mods.map the headings say why no names follow them.
  const ProgramRun bare = run({"--resources", (m_root / "empty").string(), "--get"});
  const std::string noNames = "  (no names to show: mods.map is missing or empty in the resources folder)\n";
  EXPECT_NE(bare.log.find("IT DOWNLOADS AND SETS UP THESE 0\n" + noNames), std::string::npos) << bare.log;
  EXPECT_NE(bare.log.find("IT SETS UP THESE 0 FROM A COPY YOU PROVIDE\n" + noNames), std::string::npos);
  // A mod map that names only downloadable mods is not missing.
  fs::create_directories(m_root / "downloads-only");
  std::ofstream(m_root / "downloads-only" / "mod-sources.txt")
      << "mod sweetmaw\nkind zip\nsize 5\nurl standin:" << (m_root / "missing").string() << "\n";
  // The map's only mod also has a source record, so the list of mods to provide is truly empty and
  // needs a different explanation from a missing map.
  std::ofstream(m_root / "downloads-only" / "mods.map") << "sweetmaw sweetmaw sm Sweetmaw\n";
  const ProgramRun downloadsOnly = run({"--resources", (m_root / "downloads-only").string(), "--get"});
  EXPECT_NE(downloadsOnly.log.find("IT SETS UP THESE 0 FROM A COPY YOU PROVIDE\n  (none: mods.map names no such mod)\n"),
            std::string::npos)
      << downloadsOnly.log;
  EXPECT_EQ(downloadsOnly.log.find("missing or empty"), std::string::npos);

  // A log that could not be written anywhere is not named as if it were there.
  fs::remove(m_root / "App" / "Veltane-Mods-install.log");
  // A folder with the log's name keeps the file from being opened beside the app. SetUp makes home
  // without a Desktop, so the fallback place fails too and no log can be written.
  fs::create_directories(m_root / "App" / "Veltane-Mods-install.log");
  const ProgramRun unlogged = run({"--resources", (m_root / "empty").string(), "--get"});
  EXPECT_NE(unlogged.out.find("Log: none - " + (m_root / "home" / "Desktop" / "Veltane-Mods-install.log").string() +
                              " could not be written."),
            std::string::npos)
      << unlogged.out;
}

}  // namespace
