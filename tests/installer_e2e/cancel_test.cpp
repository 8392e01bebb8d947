// Veltane Mods end to end: Cancel clicked through the script while the real
// program hashes a large cached archive, unpacks a large archive and copies a
// mod of thousands of files. Each phase is caught by something the test can
// see from outside (the archive open in the program, the staging folder, the
// work folder), and each is made long enough by its input that the click
// lands inside it. A cancelled run keeps what it downloaded, leaves nothing
// half installed and logs the cancelled form of the summary.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e_fixture.h"
#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace qve2e;

// Enough files that copying, and unpacking (which costs less per file),
// each take over a second under the sanitizers, many times what a click
// sent once the phase shows needs to be seen.
constexpr int kFilesToCopy = 12000;
constexpr int kFilesToUnpack = 30000;
// A cached archive whose digest takes many seconds to compute; sparse, so it
// costs the disk nothing.
constexpr long long kHugeArchive = 4LL * 1024 * 1024 * 1024;

// What the script does once the phase is seen: let the reports already
// posted reach the log, click Cancel, then keep the program serving its
// queue in short waits (a script that ends early would end the program
// before its run), each short so the finish alert's Quit ends it promptly.
std::string CancelScript() {
  std::string script = "wait 0\nclick Cancel\n";
  for (int i = 0; i < 240; ++i) script += "wait 0.25\n";
  return script;
}

// The process started from `exe` by this test, or -1.
pid_t ProgramPid(const std::string &exe) {
  DIR *proc = opendir("/proc");
  if (!proc) return -1;
  pid_t found = -1;
  while (const dirent *entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    if (first == exe) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

// Whether process `pid` has `path` open.
bool HasOpen(pid_t pid, const std::string &path) {
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  DIR *fds = opendir(fdDir.c_str());
  if (!fds) return false;
  bool open = false;
  char target[4096];
  while (const dirent *entry = readdir(fds)) {
    const std::string link = fdDir + "/" + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<size_t>(length)) == path) {
      open = true;
      break;
    }
  }
  closedir(fds);
  return open;
}

class QVEndToEndCancelTest : public QVE2EBundleTest {
 protected:
  void SetUp() override {
    QVE2EBundleTest::SetUp();
    fs::create_directories(m_cache);
    addGameApp();
  }

  // The catalogue and sources for one mod "bigmod" whose archive `file` is
  // already in the download cache. Its address is never asked for: the
  // cached copy is used, or the run stops before a download.
  void describeCachedMod(const std::string &kind, const std::string &file, long long size, const std::string &md5,
                         int files) {
    WriteFile(m_res + "/mods.map", std::string(kCatalogueHead) + "bigmod sweetmaw bg Big Mod\n");
    WriteFile(m_res + "/manifests.txt", "bigmod " + std::to_string(files) + " 300000\n");
    WriteFile(m_res + "/mod-sources.txt", "mod bigmod\nkind " + kind + "\nroot bigmod\nsize " + std::to_string(size) +
                                              "\nmd5 " + md5 + "\nurl http://127.0.0.1:9/" + file + "\n");
  }

  // A mod of `maps` small maps plus liblist.gam, packed by the real tool
  // straight into the download cache; the number of files.
  int cacheManyFileArchive(const std::string &kind, int maps) {
    WriteFile(m_work + "/bigmod/liblist.gam", "game \"Big Mod\"\n");
    const std::string folder = m_work + "/bigmod/maps/";
    fs::create_directories(folder);
    for (int i = 0; i < maps; ++i)
      std::ofstream(folder + "m" + std::to_string(i) + ".bsp", std::ios::binary) << "new map " << i;
    const std::string archive = cachePath("bigmod." + kind);
    const std::vector<std::string> tool =
        kind == "zip" ? std::vector<std::string>{"/usr/bin/zip", "-q", "-r", "-X", archive, "bigmod"}
                      : std::vector<std::string>{"/usr/bin/7zz", "a", "-t7z", "-bd", "-mx=1", archive, "bigmod"};
    EXPECT_TRUE(RunTool(m_work, tool)) << "could not make " << archive;
    fs::remove_all(m_work + "/bigmod");
    return maps + 1;
  }

  // Starts the program with the script FIFO and clicks Get Mods.
  void launchScripted(QVE2EProgram *program, const std::vector<std::string> &args) {
    std::vector<std::string> argv = {m_exe, "--dest", m_dest};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string fifoPath = (m_root / "script.fifo").string();
    fs::remove(fifoPath);
    ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
    argv.insert(argv.end(), {"--script", fifoPath});
    ASSERT_TRUE(program->start(argv, m_home, outPath()));
    ASSERT_TRUE(program->openScript(fifoPath, 20.0)) << "the program did not open its script";
    ASSERT_TRUE(program->sendScript("click Get Mods\n"));
  }

  // Waits for `phase` to show, clicks Cancel and waits for the program to
  // end by itself, with `status` (1 when the summary counts a failed mod).
  void cancelWhen(QVE2EProgram *program, const std::function<bool()> &phase, const char *what, int status = 0) {
    ASSERT_TRUE(program->waitUntil(phase, kRunSeconds)) << what << " never showed\n" << output();
    ASSERT_TRUE(program->sendScript(CancelScript()));
    program->closeScript();
    ASSERT_EQ(program->waitForExit(kRunSeconds), status) << output();
  }

  std::string runPart() const {
    return RunPartOfLog(ReadFile(m_logPath));
  }
  std::string cachePath(const std::string &file) const { return m_cache + "/" + file; }
  bool exists(const std::string &path) const { return fs::exists(fs::symlink_status(path)); }

  void expectNothingHalfInstalled(bool oldModThere) const {
    EXPECT_FALSE(exists(m_dest + "/.qv-staging"));
    EXPECT_FALSE(exists(m_dest + "/bigmod.partial"));
    EXPECT_FALSE(exists(m_dest + "/bigmod.qv-previous"));
    if (!oldModThere) {
      EXPECT_FALSE(exists(m_dest + "/bigmod"));
    }
  }
  // The cancelled summary and the alert that goes with it.
  void expectCancelledEnd(const std::string &modPart, unsigned updated, unsigned failed) const {
    EXPECT_EQ(runPart(), "Installing into: " + m_dest + "\n" + modPart +
                             "\n"
                             "Cancelled: 0 installed, " +
                             std::to_string(updated) + " updated, " + std::to_string(failed) +
                             " failed.\n"
                             "The mods listed OK above are complete and usable.\n"
                             "Run again to install the rest - finished mods are left alone, and\n"
                             "part-finished downloads carry on from where they stopped.\n");
    EXPECT_NE(output().find("*** Installation cancelled\n    Stopped early. 0 mods finished and are ready to play.\n"),
              std::string::npos)
        << output();
  }
};

TEST_F(QVEndToEndCancelTest, CancelWhileHashingTheCachedArchiveKeepsIt) {
  // A cached archive of the declared size is checked in full before use;
  // the digest given is not this file's, so only a cancel that is honoured
  // during the check keeps the run from discarding the file and fetching.
  const std::string cached = cachePath("bigmod.zip");
  {
    std::ofstream(cached, std::ios::binary).flush();
  }
  fs::resize_file(cached, static_cast<uintmax_t>(kHugeArchive));
  struct stat before;
  ASSERT_EQ(stat(cached.c_str(), &before), 0);
  describeCachedMod("zip", "bigmod.zip", kHugeArchive, BytesMD5("another archive"), 1);

  {
    QVE2EProgram program;
    launchScripted(&program, {});
    const pid_t pid = ProgramPid(m_exe);
    ASSERT_GT(pid, 0);
    cancelWhen(&program, [&] { return HasOpen(pid, cached); }, "the check of the cached archive");
  }
  expectCancelledEnd("Big Mod:\nCancel requested - finishing the current file.\n", 0, 0);
  // The same file, untouched: not taken for a mismatch and deleted.
  struct stat after;
  ASSERT_EQ(stat(cached.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, kHugeArchive);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  expectNothingHalfInstalled(false);
}

TEST_F(QVEndToEndCancelTest, CancelWhileUnpackingLeavesNoStagingAndKeepsTheArchive) {
  const int files = cacheManyFileArchive("7z", kFilesToUnpack);
  const std::string archive = cachePath("bigmod.7z");
  const std::string digest = FileMD5(archive);
  describeCachedMod("7z", "bigmod.7z", FileSize(archive), digest, files);

  {
    QVE2EProgram program;
    launchScripted(&program, {});
    cancelWhen(&program, [&] { return exists(m_dest + "/.qv-staging/bigmod"); }, "the staging folder");
  }
  expectCancelledEnd(
      "Big Mod:\n"
      "  already downloaded and verified\n"
      "Cancel requested - finishing the current file.\n",
      0, 0);
  expectNothingHalfInstalled(false);
  // The archive stays whole in the cache, for the next run to use as it is.
  EXPECT_EQ(FileMD5(archive), digest);
}

TEST_F(QVEndToEndCancelTest, CancelWhileCopyingKeepsTheOldModWhole) {
  const int files = cacheManyFileArchive("zip", kFilesToCopy);
  const std::string archive = cachePath("bigmod.zip");
  const std::string digest = FileMD5(archive);
  describeCachedMod("zip", "bigmod.zip", FileSize(archive), digest, files);
  // An older install with the player's saved game; the adopt phase rewrites
  // its game code with the same bytes before the reinstall starts.
  WriteFile(m_dest + "/bigmod/liblist.gam", "game \"Big Mod\"\ngamedll_osx \"dlls/bg.dylib\"\n");
  WriteFile(m_dest + "/bigmod/maps/old.bsp", "old map");
  WriteFile(m_dest + "/bigmod/dlls/bg.dylib", m_serverLibrary);
  WriteFile(m_dest + "/bigmod/cl_dlls/client.dylib", ReadFile(m_res + "/mods/sweetmaw/client.dylib"));
  WriteFile(m_dest + "/bigmod/SAVE/quick.sav", "my game");
  const std::map<std::string, std::string> before = TreeDigests(m_dest + "/bigmod");

  {
    QVE2EProgram program;
    launchScripted(&program, {"--reinstall"});
    cancelWhen(&program, [&] { return exists(m_dest + "/bigmod.partial"); }, "the work folder", 1);
  }
  expectCancelledEnd(
      "Reinstall requested: already-installed mods will be fetched and re-copied.\n"
      "Big Mod:\n"
      "  already downloaded and verified\n"
      "  unpacked " + std::to_string(files) + " files\n"
      "Cancel requested - finishing the current file.\n"
      "FAIL  Big Mod - cancelled\n",
      0, 1);
  EXPECT_EQ(TreeDigests(m_dest + "/bigmod"), before);
  expectNothingHalfInstalled(true);
  EXPECT_EQ(FileMD5(archive), digest);
}

}  // namespace
