// Veltane Mods end to end: the shipped program, in scripted mode, downloads
// from a loopback origin (HTTPS with the test CA, and plain HTTP), checks the
// digests, unpacks archives made by the real zip and 7-Zip tools and installs
// into a temporary destination, with HOME (and so the download cache) in a
// temporary folder too. Then it is killed during a download and during the
// copy, and cancelled during a download, and run again.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e_fixture.h"
#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace qve2e;

// Slow enough to interrupt a download on purpose: the 1,572,864-byte map of SlowModTree takes
// about 12 s at 131,072 bytes per second, while waitUntil looks every millisecond.
constexpr long long kSlowRate = 128 * 1024;

// The suite negotiated depends on the TLS libraries of the machine.
std::string MaskCipherSuite(std::string text) {
  // Masks the first such line and leaves the rest of the text alone. Without the marker the text
  // comes back unchanged, so a run that never logged its TLS connection still fails a comparison
  // that expects "<suite>". The newline itself stays in place.
  const std::string marker = "  TLS established, ";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return text;
  const size_t from = at + marker.size();
  return text.replace(from, text.find('\n', from) - from, "<suite>");
}

// The line the origin notes for a request that resumes from `offset`.
std::string RangeRequest(const std::string &name, long long offset) {
  // Byte offsets start at 0, so the number of bytes already held is also the position of the first
  // missing one: with 500 bytes kept, the request reads "range=bytes=500-", open at the end.
  return "GET /" + name + " range=bytes=" + std::to_string(offset) + "-";
}

// Adds origin servers, archive making and program launches to the bundle fixture. A test goes in a
// fixed order: write a tree, pack it, start the origin, then write the sources. The record needs
// the finished archive for its size and digest, and the running server for its port.
class QVEndToEndTest : public QVE2EBundleTest {
 protected:
  // The base goes first because the served folder is placed below its m_root.
  void SetUp() override {
    QVE2EBundleTest::SetUp();
    m_served = (m_root / "served").string();
    fs::create_directories(m_served);
  }
  // Reverse order of SetUp: the servers serve from and log into folders below m_root, so they stop
  // before the base takes its turn. Tests that started one server, or none, come through here too,
  // so stop() has to accept a server that was not started.
  void TearDown() override {
    m_origin.stop();
    m_second.stop();
    QVE2EBundleTest::TearDown();
  }

  // Replaces both files whole, so one call must name every mod of the test. In the manifests the
  // number after the folder name matches the count the log reports once a mod is installed, for
  // example 3 for quarry, although 4 files are unpacked there.
  void writeCatalogue(const std::string &modsMap, const std::string &manifests) {
    WriteFile(m_res + "/mods.map", kCatalogueHead + modsMap);
    WriteFile(m_res + "/manifests.txt", manifests);
  }

  // Writes the files of `tree` (relative path -> bytes) below the work folder.
  void writeTree(const std::map<std::string, std::string> &tree) {
    // Adds to the work folder without clearing it. What ends up in an archive is decided by the
    // member list given to makeZip or make7z, not by what lies here.
    for (const auto &file : tree) WriteFile(m_work + "/" + file.first, file.second);
  }

  // Packs folders of the work folder into the served folder with the real tool.
  void makeArchive(const std::string &name, const std::vector<std::string> &tool,
                   const std::vector<std::string> &members) {
    // The order matters to both tools: command and options, then the archive, then the members.
    // Members are relative to m_work, where the tool runs, so the paths stored in the archive
    // start at the mod's folder.
    std::vector<std::string> argv = tool;
    argv.push_back(m_served + "/" + name);
    argv.insert(argv.end(), members.begin(), members.end());
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper, not
    // the test that called it.
    ASSERT_TRUE(RunTool(m_work, argv)) << "could not make " << name;
  }
  // Like 7zz's "a" command, zip adds to an archive that already exists, so a test makes each
  // archive name once. -r takes in whole folders and -X leaves out extra file attributes.
  void makeZip(const std::string &name, const std::vector<std::string> &members) {
    makeArchive(name, {"/usr/bin/zip", "-q", "-r", "-X"}, members);
  }
  void make7z(const std::string &name, const std::vector<std::string> &members) {
    makeArchive(name, {"/usr/bin/7zz", "a", "-t7z", "-bd", "-mx=5"}, members);
  }

  // The record of mod-sources.txt for a served archive whose root is the
  // game folder.
  std::string sourceRecord(const std::string &gamedir, const std::string &kind, const std::string &archive,
                           const std::string &url) const {
    // Size and digest are read from the archive on disk, so it must exist by now: FileSize gives
    // -1 for a missing file, and that would go into the record. Each record ends with a newline,
    // which lets a test join several with +.
    const std::string path = m_served + "/" + archive;
    return "mod " + gamedir + "\nkind " + kind + "\nroot " + gamedir + "\nsize " + std::to_string(FileSize(path)) +
           "\nmd5 " + FileMD5(path) + "\nurl " + url + "\n";
  }
  void writeSources(const std::string &text) { WriteFile(m_res + "/mod-sources.txt", text); }

  // `logName` should be new for each start within a test, so that requests() after a restart shows
  // what the second run asked for and not the requests of the first.
  void startOrigin(QVE2EOrigin *origin, bool tls, long long rate, const std::string &logName,
                   long long stopAfter = 0) {
    QVE2EOrigin::Options options;
    options.root = m_served;
    options.tls = tls;
    options.rate = rate;
    options.stopAfter = stopAfter;
    std::string error;
    ASSERT_TRUE(origin->start(options, (m_root / logName).string(), &error)) << error;
  }

  // Starts the program over the destination with `args`; with `fifo` the
  // script comes from a FIFO the test writes to.
  void launch(QVE2EProgram *program, const std::vector<std::string> &args, bool fifo = false) {
    std::vector<std::string> argv = {m_exe, "--dest", m_dest};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string fifoPath = (m_root / "script.fifo").string();
    if (fifo) {
      // mkfifo fails when the path exists, so a FIFO from an earlier launch is removed first. The
      // new one must be there before the program starts, because its path is on the command line.
      fs::remove(fifoPath);
      ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
      argv.insert(argv.end(), {"--script", fifoPath});
    }
    ASSERT_TRUE(program->start(argv, m_home, outPath()));
    if (fifo) {
      // Comes after start(), since a FIFO can be opened for writing only once something reads it;
      // the program gets 20 s to get that far.
      ASSERT_TRUE(program->openScript(fifoPath, 20.0)) << "the program did not open its script";
    }
  }
  // Runs the program to its end; the exit status.
  int runToEnd(const std::vector<std::string> &args) {
    // Returns a value, so the fatal ASSERT macros cannot be used for the status here. The EXPECT
    // adds the program's output to the failure, and callers wrap the call in ASSERT_EQ to end the
    // test. A run that hits the time limit gives -1 and fails the same way.
    QVE2EProgram program;
    launch(&program, args);
    const int status = program.waitForExit(kRunSeconds);
    EXPECT_EQ(status, 0) << "output:\n" << ReadFile(outPath());
    return status;
  }

  std::string log() const { return ReadFile(m_logPath); }
  std::string runPart() const {
    return RunPartOfLog(log());
  }
  std::string cachePath(const std::string &file) const { return m_cache + "/" + file; }
  // symlink_status does not follow links, so a link whose target is gone still counts as something
  // left behind.
  bool exists(const std::string &path) const { return fs::exists(fs::symlink_status(path)); }
  // Nothing of an install left half done in the destination.
  void expectNoWorkFolders(const std::string &gamedir) const {
    // The staging folder is shared by the whole destination, while the other two carry the mod's
    // name: for quarry they are "quarry.partial" and "quarry.qv-previous".
    EXPECT_FALSE(exists(m_dest + "/.qv-staging"));
    EXPECT_FALSE(exists(m_dest + "/" + gamedir + ".partial"));
    EXPECT_FALSE(exists(m_dest + "/" + gamedir + ".qv-previous"));
  }

  // The summary of a run that reached its end without failures; a cancelled run closes with
  // different text. The leading newline makes the blank line after the last "OK" line.
  std::string doneTail(unsigned installed, unsigned updated) const {
    return "\nDone: " + std::to_string(installed) + " installed, " + std::to_string(updated) +
           " already-present mods updated, 0 failed.\nLaunch Veltane and pick a mod under Custom Game.\n";
  }

  std::string m_served;
  // Two servers let a single run fetch one mod over HTTPS and another over plain HTTP.
  QVE2EOrigin m_origin, m_second;
};

// A mod of one big incompressible map, so a slow origin needs a while for it.
std::map<std::string, std::string> SlowModTree() {
  // The noise keeps the zip about as large as the map, so the origin's rate really sets how long
  // the download takes. The same seed gives the same bytes on each call, which lets tests call
  // this again at the end to get the expected digest.
  return {{"quarry/liblist.gam", "game \"Quarry of Ash\"\ngamedll \"dlls\\quarry.dll\"\n"},
          {"quarry/maps/q1.bsp", NoiseBytes(1, 1536 * 1024)},
          {"quarry/sound/wind.wav", "wind"}};
}
// The third field, "sm", does not show up in the library name here. The mod's liblist.gam names
// quarry.dll, and the installed library becomes dlls/quarry.dylib.
const char kSlowModMap[] = "quarry sweetmaw sm Quarry of Ash\n";

// Four mods cover the possible outcomes in one run: quarry and lantern have a source and are
// downloaded, tidewane is already in the destination and just gets game code, and arn has neither
// source nor folder and is reported as not installed.
TEST_F(QVEndToEndTest, FullRunInstallsZipAnd7zAdoptsAndLogsExactly) {
  writeCatalogue(
      "quarry sweetmaw sm Quarry of Ash\nlantern sweetmaw lt The Lantern Hall\n"
      "tidewane sweetmaw tw Tidewane\narn sweetmaw ar Arn\n",
      "quarry 3 300\nlantern 3 200000\n");
  // Kept in a variable because the installed file is compared with it at the end. It does not
  // compress, while the 50,000 equal bytes of l1.bsp compress very well, so the 7z archive holds
  // both kinds.
  const std::string lamp = NoiseBytes(2, 200 * 1024);
  writeTree({{"quarry/liblist.gam", "game \"Quarry of Ash\"\ngamedll \"dlls\\quarry.dll\"\n"},
             {"quarry/maps/q1.bsp", "quarry map"},
             {"quarry/sound/wind.wav", "wind"},
             {"quarry/save/shipped.sav", "a save the author left in"},
             {"lantern/liblist.gam", "game \"The Lantern Hall\"\n"},
             {"lantern/maps/l1.bsp", std::string(50000, 'L')},
             {"lantern/models/lamp.mdl", lamp},
             {"README.txt", "outside the root: not installed"}});
  // README.txt goes into both archives beside the mod's folder, to show that files outside the
  // declared root are not installed.
  makeZip("quarry.zip", {"quarry", "README.txt"});
  make7z("lantern.7z", {"lantern", "README.txt"});
  startOrigin(&m_origin, true, 0, "tls-requests.txt");
  startOrigin(&m_second, false, 0, "plain-requests.txt");
  writeSources(sourceRecord("quarry", "zip", "quarry.zip", m_origin.url("quarry.zip")) +
               sourceRecord("lantern", "7z", "lantern.7z", m_second.url("lantern.7z")));
  // Without the app in the destination the log gains a note that there is no Veltane.app, as the
  // test that kills a download expects.
  addGameApp();
  // This liblist.gam has no gamedll line, so the library takes its name from the catalogue's third
  // field: dlls/tw.dylib.
  WriteFile(m_dest + "/tidewane/liblist.gam", "game \"Tidewane\"\n");
  WriteFile(m_dest + "/tidewane/maps/t1.bsp", "tidewane map");

  ASSERT_EQ(runToEnd({"--get"}), 0);

  // The whole log file, with the negotiated cipher suite masked.
  const std::string logText = MaskCipherSuite(log());
  // The counts follow from the trees. The quarry zip holds five files; README.txt lies outside the
  // root, so 4 are unpacked, and the shipped save is dropped, so 3 are installed. The two added
  // libraries are not counted. Lantern has no save and stays at 3. The plain HTTP source has no
  // TLS line.
  EXPECT_EQ(logText,
            "Installing into: " + m_dest + "\n"
            "Log: " + m_logPath + "\n"
            "\n"
            "WHAT THIS APP DOES\n"
            "\n"
            "Sets up 4 Veltane mods to play on this Mac. Press Get Mods and\n"
            "leave it running; when it finishes, play them from Custom Game in\n"
            "Veltane's main menu.\n"
            "\n"
            "IT DOWNLOADS AND SETS UP THESE 2\n"
            "  Quarry of Ash, The Lantern Hall\n"
            "Each one comes from its author's own public release, checked against\n"
            "a known checksum. This project hosts no content.\n"
            "\n"
            "IT SETS UP THESE 2 FROM A COPY YOU PROVIDE\n"
            "  Arn, Tidewane\n"
            "No free download exists for these: three are Orbisk games you buy, and\n"
            "four were only released as Windows installer programs. Put the mod's\n"
            "folder in this folder before pressing Get Mods and it is set up like\n"
            "the rest.\n"
            "\n"
            "Stop at any time: running it again carries on where it stopped. Needs\n"
            "about 6 GB free, 256 MB of memory and an internet connection.\n"
            "\n"
            "  Full instructions: Help menu, or press Cmd-?\n"
            "\n"
            "Found 1 mod folder(s) already here. Adding our game code to them:\n"
            "  tidewane: content already present - added dlls/tw.dylib + cl_dlls/client.dylib\n"
            "\n"
            "Quarry of Ash:\n"
            "connecting to localhost:" + std::to_string(m_origin.port()) + " over https\n"
            "  TLS established, <suite>\n"
            "  unpacked 4 files\n"
            "  quarry: 3 files, 0 MB, dlls/quarry.dylib + cl_dlls/client.dylib\n"
            "OK    Quarry of Ash\n"
            "The Lantern Hall:\n"
            "connecting to 127.0.0.1:" + std::to_string(m_second.port()) + "\n"
            "  unpacked 3 files\n"
            "  lantern: 3 files, 0 MB, dlls/lt.dylib + cl_dlls/client.dylib\n"
            "OK    The Lantern Hall\n" +
            doneTail(2, 1) +
            "\n"
            "1 mod(s) were not installed:\n"
            "    arn - not a free download - copy the folder here and run again\n"
            "For each of these: put the mod's own folder next to Veltane.app,\n"
            "then run this again and it will add the game code it needs.\n");

  // The finish alert, answered with its default button.
  EXPECT_NE(output().find("*** Mods installed\n"
                          "    2 mods downloaded and installed, and 1 you already had given Mac game code. All ready "
                          "to play.\n"
                          "    \n"
                          "    They are in:\n"
                          "    " + m_dest + "\n"),
            std::string::npos)
      << output();
  EXPECT_NE(output().find("    [1] Quit  (default)\n    [2] Leave Open\n    (answered with the default button)\n"),
            std::string::npos);

  // The installed mods: only what lies under the root, the author's save
  // left out, the libraries in, liblist.gam pointing at the server library.
  EXPECT_EQ(TreeDigests(m_dest + "/quarry"),
            (std::map<std::string, std::string>{
                {"liblist.gam",
                 BytesMD5("game \"Quarry of Ash\"\ngamedll \"dlls\\quarry.dll\"\n\ngamedll_osx \"dlls/quarry.dylib\"")},
                {"maps/q1.bsp", BytesMD5("quarry map")},
                {"sound/wind.wav", BytesMD5("wind")},
                {"dlls/quarry.dylib", BytesMD5(m_serverLibrary)},
                {"cl_dlls/client.dylib", BytesMD5(m_clientLibrary)}}));
  EXPECT_EQ(FileMD5(m_dest + "/lantern/models/lamp.mdl"), BytesMD5(lamp));
  EXPECT_EQ(ReadFile(m_dest + "/lantern/maps/l1.bsp"), std::string(50000, 'L'));
  // EXPECT_TRUE with == keeps a mismatch short; EXPECT_EQ would print the bytes of both libraries.
  EXPECT_TRUE(ReadFile(m_dest + "/lantern/dlls/lt.dylib") == m_serverLibrary);
  // The line is added after an extra newline and without one at its end; the text that was there
  // stays untouched.
  EXPECT_EQ(ReadFile(m_dest + "/lantern/liblist.gam"), "game \"The Lantern Hall\"\n\ngamedll_osx \"dlls/lt.dylib\"");
  EXPECT_TRUE(ReadFile(m_dest + "/tidewane/dlls/tw.dylib") == m_serverLibrary);
  EXPECT_TRUE(ReadFile(m_dest + "/tidewane/cl_dlls/client.dylib") == m_clientLibrary);
  EXPECT_FALSE(exists(m_dest + "/README.txt"));
  EXPECT_FALSE(exists(m_dest + "/arn"));
  expectNoWorkFolders("quarry");
  expectNoWorkFolders("lantern");

  // Both archives stay in the cache, whole; each was fetched once.
  EXPECT_EQ(FileMD5(cachePath("quarry.zip")), FileMD5(m_served + "/quarry.zip"));
  EXPECT_EQ(FileMD5(cachePath("lantern.7z")), FileMD5(m_served + "/lantern.7z"));
  // "range=-" means that no Range header was sent. Comparing the whole list also rules out a
  // second request for the same file.
  EXPECT_EQ(m_origin.requests(), std::vector<std::string>{"GET /quarry.zip range=-"});
  EXPECT_EQ(m_second.requests(), std::vector<std::string>{"GET /lantern.7z range=-"});
}

// A kill gives the program no chance to tidy up, so the next run has to work from what is on disk:
// it must continue the cached part at the right byte and still end with a whole, verified archive.
TEST_F(QVEndToEndTest, KilledDuringDownloadResumesAndVerifies) {
  writeCatalogue(kSlowModMap, "quarry 3 1572864\n");
  writeTree(SlowModTree());
  makeZip("quarry.zip", {"quarry"});
  // Measured on the real archive, because zip adds its own headers to the content.
  const long long declared = FileSize(m_served + "/quarry.zip");
  startOrigin(&m_origin, false, kSlowRate, "slow-requests.txt");
  writeSources(sourceRecord("quarry", "zip", "quarry.zip", m_origin.url("quarry.zip")));

  {
    QVE2EProgram program;
    launch(&program, {"--get"});
    // FileSize is -1 while the file is missing and 0 while it is empty, so this waits for the
    // first real bytes. The part already carries the final name in the cache.
    ASSERT_TRUE(program.waitUntil([&] { return FileSize(cachePath("quarry.zip")) > 0; }, kRunSeconds))
        << "no partial download appeared\n" << output();
    program.killNow();
  }
  // Read after killNow has reaped the process, so the size can no longer grow. It is the exact
  // offset the next run must ask for.
  const long long partial = FileSize(cachePath("quarry.zip"));
  ASSERT_GT(partial, 0);
  // Guards the test itself: with a complete file there would be nothing left to resume.
  ASSERT_LT(partial, declared);
  EXPECT_FALSE(exists(m_dest + "/quarry"));
  expectNoWorkFolders("quarry");

  m_origin.stop();
  // The new server may get another port, so the source record is written again. Size and digest
  // stay the same, and the kept part must be taken up even if the URL has changed.
  startOrigin(&m_origin, false, 0, "requests.txt");
  writeSources(sourceRecord("quarry", "zip", "quarry.zip", m_origin.url("quarry.zip")));
  ASSERT_EQ(runToEnd({"--get"}), 0);

  // Nothing was left to clear: a download in progress lives only in the cache.
  EXPECT_EQ(runPart(), "Installing into: " + m_dest + "\n"
                       "Note: there is no Veltane.app in that folder.\n"
                       "Mods will install, but move them beside the game to play them.\n"
                       "Quarry of Ash:\n"
                       "connecting to 127.0.0.1:" + std::to_string(m_origin.port()) + " (resuming)\n"
                       "  unpacked 3 files\n"
                       "  quarry: 3 files, 1 MB, dlls/quarry.dylib + cl_dlls/client.dylib\n"
                       "OK    Quarry of Ash\n" +
                       doneTail(1, 0));
  EXPECT_EQ(m_origin.requests(), std::vector<std::string>{RangeRequest("quarry.zip", partial)});
  // The digest covers the place where the old and the new bytes meet; a wrong offset would show
  // here.
  EXPECT_EQ(FileMD5(cachePath("quarry.zip")), FileMD5(m_served + "/quarry.zip"));
  EXPECT_EQ(FileMD5(m_dest + "/quarry/maps/q1.bsp"), BytesMD5(SlowModTree().at("quarry/maps/q1.bsp")));
  expectNoWorkFolders("quarry");
}

TEST_F(QVEndToEndTest, DroppedConnectionIsResumedWithinTheRun) {
  writeCatalogue(kSlowModMap, "quarry 3 1572864\n");
  writeTree(SlowModTree());
  makeZip("quarry.zip", {"quarry"});
  const long long declared = FileSize(m_served + "/quarry.zip");
  // The extra byte matters for odd sizes. With 1,000,001 bytes each connection carries up to
  // 500,001, and the second has 500,000 left to send. A plain half of 500,000 would leave one byte
  // for a third connection.
  const long long half = declared / 2 + 1;  // two connections deliver it all
  startOrigin(&m_origin, false, 0, "requests.txt", half);
  writeSources(sourceRecord("quarry", "zip", "quarry.zip", m_origin.url("quarry.zip")));
  addGameApp();

  ASSERT_EQ(runToEnd({"--get"}), 0);
  const std::string origin = "127.0.0.1:" + std::to_string(m_origin.port());
  // The failed attempt reports the bytes received against the declared size, and the retry goes to
  // the same source as attempt 2 of 3. One dropped connection thus ends neither the mod nor the
  // run.
  EXPECT_EQ(runPart(), "Installing into: " + m_dest + "\n"
                       "Quarry of Ash:\n"
                       "connecting to " + origin + "\n"
                       "source 1 failed: connection closed early (" + std::to_string(half) + " of " +
                       std::to_string(declared) + " bytes)\n"
                       "retrying source 1 in 2 s (attempt 2 of 3)\n"
                       "connecting to " + origin + " (resuming)\n"
                       "  unpacked 3 files\n"
                       "  quarry: 3 files, 1 MB, dlls/quarry.dylib + cl_dlls/client.dylib\n"
                       "OK    Quarry of Ash\n" +
                       doneTail(1, 0));
  // The second request starts exactly where the first connection closed, so no byte is fetched
  // twice.
  EXPECT_EQ(m_origin.requests(),
            (std::vector<std::string>{"GET /quarry.zip range=-", RangeRequest("quarry.zip", half)}));
  EXPECT_EQ(FileMD5(m_dest + "/quarry/maps/q1.bsp"), BytesMD5(SlowModTree().at("quarry/maps/q1.bsp")));
}

// An update must not touch the installed mod until its replacement is complete. This kills the
// program while the new files are still being gathered in "bigmod.partial", then lets a second run
// finish the job.
TEST_F(QVEndToEndTest, KilledWhileCopyingKeepsTheOldModWhole) {
  // Many small files make the copy into the work folder long enough to be
  // caught in the act.
  constexpr int kMaps = 2500;
  std::map<std::string, std::string> tree = {{"bigmod/liblist.gam", "game \"Big Mod\"\n"}};
  for (int i = 0; i < kMaps; ++i)
    tree["bigmod/maps/m" + std::to_string(i) + ".bsp"] = "new map " + std::to_string(i);
  writeTree(tree);
  makeZip("bigmod.zip", {"bigmod"});
  // The count is the 2,500 maps plus liblist.gam, so 2,501; the log must show the same number for
  // files unpacked and installed.
  writeCatalogue("bigmod sweetmaw bg Big Mod\n", "bigmod " + std::to_string(kMaps + 1) + " 30000\n");
  startOrigin(&m_origin, false, 0, "requests.txt");
  writeSources(sourceRecord("bigmod", "zip", "bigmod.zip", m_origin.url("bigmod.zip")));
  addGameApp();

  // An older install, as an earlier run left it, with the player's own
  // saved game. The run's adopt phase rewrites its game code with the same
  // bytes before the reinstall starts.
  WriteFile(m_dest + "/bigmod/liblist.gam", "game \"Big Mod\"\ngamedll_osx \"dlls/bg.dylib\"\n");
  // This map is not in the new archive, so it tells the two versions apart: it must survive the
  // kill and be gone after the finished reinstall.
  WriteFile(m_dest + "/bigmod/maps/old.bsp", "old map");
  WriteFile(m_dest + "/bigmod/dlls/bg.dylib", m_serverLibrary);
  WriteFile(m_dest + "/bigmod/cl_dlls/client.dylib", m_clientLibrary);
  WriteFile(m_dest + "/bigmod/SAVE/quick.sav", "my game");
  const std::map<std::string, std::string> before = TreeDigests(m_dest + "/bigmod");

  {
    QVE2EProgram program;
    launch(&program, {"--get", "--reinstall"});
    // The folder's appearance marks the start of the copy, and the kill has to land before the
    // copy is done. By then the archive is already in the cache.
    ASSERT_TRUE(program.waitUntil([&] { return exists(m_dest + "/bigmod.partial"); }, kRunSeconds))
        << "the work folder never appeared\n" << output();
    program.killNow();
  }
  // The old mod exactly as it was; the new content only in the work folder.
  EXPECT_EQ(TreeDigests(m_dest + "/bigmod"), before);
  EXPECT_TRUE(exists(m_dest + "/bigmod.partial"));
  // With the whole archive in the cache, the second run has nothing to download.
  EXPECT_EQ(FileSize(cachePath("bigmod.zip")), FileSize(m_served + "/bigmod.zip"));

  ASSERT_EQ(runToEnd({"--get", "--reinstall"}), 0);
  // The two leftovers are the staging folder and "bigmod.partial"; the old mod had not been moved
  // aside yet. The mod counts as installed and not as updated, hence doneTail(1, 0), although it
  // was there before.
  EXPECT_EQ(runPart(), "Installing into: " + m_dest + "\n"
                       "Cleared 2 leftover folder(s) from an interrupted run.\n"
                       "Reinstall requested: already-installed mods will be fetched and re-copied.\n"
                       "Big Mod:\n"
                       "  already downloaded and verified\n"
                       "  unpacked " + std::to_string(kMaps + 1) + " files\n"
                       "  bigmod: " + std::to_string(kMaps + 1) + " files, 0 MB, dlls/bg.dylib + cl_dlls/client.dylib\n"
                       "OK    Big Mod\n" +
                       doneTail(1, 0));
  // The new content in place of the old, the player's save carried over.
  EXPECT_FALSE(exists(m_dest + "/bigmod/maps/old.bsp"));
  EXPECT_EQ(ReadFile(m_dest + "/bigmod/maps/m2499.bsp"), "new map 2499");
  EXPECT_EQ(ReadFile(m_dest + "/bigmod/SAVE/quick.sav"), "my game");
  EXPECT_TRUE(ReadFile(m_dest + "/bigmod/dlls/bg.dylib") == m_serverLibrary);
  expectNoWorkFolders("bigmod");
  // The origin ran through both launches, so this single request covers the two of them:
  // --reinstall copies again but takes the archive from the cache.
  EXPECT_EQ(m_origin.requests(), std::vector<std::string>{"GET /bigmod.zip range=-"});
}

// Unlike a kill, a cancel lets the program close its run properly: it exits with 0, writes its own
// summary and leaves the part for later.
TEST_F(QVEndToEndTest, CancelDuringDownloadKeepsThePartialFileForResume) {
  writeCatalogue(kSlowModMap, "quarry 3 1572864\n");
  writeTree(SlowModTree());
  makeZip("quarry.zip", {"quarry"});
  const long long declared = FileSize(m_served + "/quarry.zip");
  startOrigin(&m_origin, false, kSlowRate, "slow-requests.txt");
  writeSources(sourceRecord("quarry", "zip", "quarry.zip", m_origin.url("quarry.zip")));
  addGameApp();

  {
    QVE2EProgram program;
    // There is no --get here; the script presses the buttons. The FIFO lets the cancel wait until
    // the download is seen to be under way, which a script written in advance could only guess at.
    launch(&program, {}, true);
    ASSERT_TRUE(program.sendScript("click Get Mods\n"));
    ASSERT_TRUE(program.waitUntil([&] { return FileSize(cachePath("quarry.zip")) > 0; }, kRunSeconds))
        << "no partial download appeared\n" << output();
    // The pause lets the run's reports reach the log before the cancel line.
    ASSERT_TRUE(program.sendScript("wait 0.5\nclick Cancel\nwait 30\n"));
    // Closing the writing end gives the program the end of its script; with it open, a reader
    // would keep waiting for more lines.
    program.closeScript();
    EXPECT_EQ(program.waitForExit(kRunSeconds), 0) << output();
  }
  // A cancel is not logged as a failed source and leads to no retry. The mod counts as neither
  // installed nor failed.
  EXPECT_EQ(runPart(), "Installing into: " + m_dest + "\n"
                       "Quarry of Ash:\n"
                       "connecting to 127.0.0.1:" + std::to_string(m_origin.port()) + "\n"
                       "Cancel requested - finishing the current file.\n"
                       "cancelled - partial file kept for resume\n"
                       "\n"
                       "Cancelled: 0 installed, 0 updated, 0 failed.\n"
                       "The mods listed OK above are complete and usable.\n"
                       "Run again to install the rest - finished mods are left alone, and\n"
                       "part-finished downloads carry on from where they stopped.\n");
  EXPECT_NE(output().find("*** Installation cancelled\n    Stopped early. 0 mods finished and are ready to play.\n"),
            std::string::npos)
      << output();
  const long long partial = FileSize(cachePath("quarry.zip"));
  EXPECT_GT(partial, 0);
  // Shows that the cancel took effect in the middle of the download and did not wait for the whole
  // archive.
  EXPECT_LT(partial, declared);
  EXPECT_FALSE(exists(m_dest + "/quarry"));
  expectNoWorkFolders("quarry");

  // The kept part is what the next run builds on.
  m_origin.stop();
  startOrigin(&m_origin, false, 0, "requests.txt");
  writeSources(sourceRecord("quarry", "zip", "quarry.zip", m_origin.url("quarry.zip")));
  ASSERT_EQ(runToEnd({"--get"}), 0);
  EXPECT_EQ(m_origin.requests(), std::vector<std::string>{RangeRequest("quarry.zip", partial)});
  // Looks for just the success line, since the test that kills a download already compares the
  // full log of a resumed run.
  EXPECT_NE(runPart().find("\nOK    Quarry of Ash\n"), std::string::npos) << runPart();
  EXPECT_EQ(FileMD5(m_dest + "/quarry/maps/q1.bsp"), BytesMD5(SlowModTree().at("quarry/maps/q1.bsp")));
}

}  // namespace
