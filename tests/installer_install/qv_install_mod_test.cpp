// Installing a staged mod, refreshing an installed one, adopting a folder the
// player put beside the game, and what a failure at each step leaves behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "install_test_support.h"
#include "qv_fetch.h"
#include "qv_installer.h"

namespace {

using qvtest::CRecordingSink;
using qvtest::CScratchFolder;
using qvtest::Exists;
using qvtest::ListFiles;
using qvtest::ListNames;
using qvtest::ReadFile;
using qvtest::WriteFile;
using qvtest::WriteTree;

using qvtest::kNewContent;
using qvtest::kPlayedMod;
using qvtest::kReinstalledMod;
using qvtest::Snapshot;
using qvtest::Tree;

// Fields are folder, branch of the bundled build, server library and an optional title that may
// contain spaces. The third line names a branch for which no build is made.
const char kModsMap[] = "gnaw sm gnaw Gnawfield Nights\nkx kxb kx\nnobuild missing nb\n";

class QVInstallModTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manifest line holds the expected files and bytes; a count of 0 demands no minimum.
    qvtest::MakeResources(m_resources, kModsMap, "gnaw 0 0\n", {"sm", "kxb"});
    // The destination starts out empty, so listing it later shows exactly what an install left
    // there.
    ASSERT_EQ(mkdir(m_dest.c_str(), 0755), 0);
  }

  std::string stage(const Tree &files) {
    const std::string staged = m_scratch / "staged/gnaw";
    // Repeated calls write into the same folder without clearing it, so files of an earlier call
    // in the same test remain.
    WriteTree(staged, files);
    return staged;
  }

  QVMod modFor(const std::string &gamedir, const std::string &staged) {
    const std::optional<QVMod> mod = m_installer.modForGamedir(gamedir, staged);
    EXPECT_TRUE(mod.has_value());
    // The argument of value_or is evaluated on every call, so mods.map must have a gnaw line even
    // when another folder is asked for.
    return mod.value_or(*m_installer.modForGamedir("gnaw", staged));
  }

  // Declaration order matters: the paths are built from the scratch folder and the installer takes
  // the sink's address. Destruction runs in reverse, so the folder goes last.
  CScratchFolder m_scratch;
  const std::string m_resources = m_scratch / "Resources";
  const std::string m_dest = m_scratch / "dest";
  const std::string m_modFolder = m_dest + "/gnaw";
  CRecordingSink m_sink;
  // Constructed before SetUp writes the resources, so the map and manifest are read on later
  // calls. That lets tests rewrite them midway, provided they fetch a new record afterwards.
  QVInstaller m_installer{&m_sink, m_resources, m_dest};
};

TEST_F(QVInstallModTest, FreshInstallPutsContentLibrariesAndLiblistInPlace) {
  Tree content = kNewContent;
  // 1.5 times 1024 * 1024 bytes; the log line below says 1 MB, so sizes are rounded down.
  content["sound/big.wav"] = std::string(1572864, 's');
  const QVMod mod = modFor("gnaw", stage(content));
  EXPECT_EQ(mod.title(), "Gnawfield Nights");
  // Taken from the gamedll line of the staged liblist.gam, ahead of the map's gnaw.
  EXPECT_EQ(mod.serverDLL(), "hl");

  std::string error;
  ASSERT_TRUE(m_installer.installMod(mod, &error)) << error;
  const Tree installed = Snapshot(m_modFolder);
  EXPECT_EQ(installed.at("dlls/hl.dylib"), "server:sm");
  EXPECT_EQ(installed.at("cl_dlls/client.dylib"), "client:sm");
  EXPECT_EQ(installed.at("liblist.gam"), kReinstalledMod.at("liblist.gam"));
  // Four content files plus two libraries. The log line counts the content alone.
  EXPECT_EQ(installed.size(), 6u);
  EXPECT_EQ(ListNames(m_dest), std::vector<std::string>{"gnaw"});
  EXPECT_EQ(m_sink.m_status, std::vector<std::string>{"Installing Gnawfield Nights..."});
  EXPECT_EQ(m_sink.m_log, std::vector<std::string>{"  gnaw: 4 files, 1 MB, dlls/hl.dylib + cl_dlls/client.dylib"});
}

TEST_F(QVInstallModTest, RecordTakesLibraryNameFromTheContentElseTheMap) {
  // There is no liblist.gam to name a library, so the name has to come from the map.
  const std::string staged = stage({{"maps/a.bsp", "a"}});
  WriteFile(m_resources + "/manifests.txt", "kx 12 3456\n");
  const std::optional<QVMod> mod = m_installer.modForGamedir("kx", staged);
  ASSERT_TRUE(mod.has_value());
  EXPECT_EQ(mod->gamedir(), "kx");
  EXPECT_EQ(mod->branch(), "kxb");
  EXPECT_EQ(mod->serverDLL(), "kx");
  // The map line has no title, so the folder name serves.
  EXPECT_EQ(mod->title(), "kx");
  EXPECT_EQ(mod->sourcePath(), staged);
  EXPECT_EQ(mod->expectedFiles(), 12);
  EXPECT_EQ(mod->expectedBytes(), 3456);
  // The rewritten manifest has no gnaw line; that gives 0 and not a failure.
  EXPECT_EQ(m_installer.modForGamedir("gnaw", staged)->expectedFiles(), 0);
  EXPECT_FALSE(m_installer.modForGamedir("unknown", staged).has_value());
}

TEST_F(QVInstallModTest, CompletenessCheckAllowsFivePercentMissing) {
  WriteFile(m_resources + "/manifests.txt", "gnaw 1000 0\n");
  Tree content;
  // Of 1000 expected files 950 are enough. This makes 949, and the one file added further down
  // reaches the limit exactly.
  for (int i = 0; i < 949; ++i) content["maps/f" + std::to_string(i)] = "";
  const std::string staged = stage(content);

  std::string error;
  EXPECT_FALSE(m_installer.installMod(modFor("gnaw", staged), &error));
  EXPECT_EQ(error, "only 949 of ~1000 files copied - source looks incomplete");
  // Neither a half-filled mod folder nor a work folder may remain after the refusal.
  EXPECT_TRUE(ListNames(m_dest).empty());

  WriteFile(staged + "/maps/f949", "");
  EXPECT_TRUE(m_installer.installMod(modFor("gnaw", staged), &error)) << error;
}

TEST_F(QVInstallModTest, CompleteInstalledModOnlyGetsItsGameCodeRefreshed) {
  WriteTree(m_modFolder, kPlayedMod);
  // Equal to the number of files in kPlayedMod, so the installed mod counts as complete and its
  // content is left alone.
  WriteFile(m_resources + "/manifests.txt", "gnaw 9 0\n");
  std::string error;
  ASSERT_TRUE(m_installer.installMod(modFor("gnaw", stage(kNewContent)), &error)) << error;

  Tree refreshed = kPlayedMod;
  // The new name comes from the staged content. The old dlls/gnaw.dylib stays beside it, and the
  // existing gamedll_osx line is rewritten, not doubled.
  refreshed["dlls/hl.dylib"] = "server:sm";
  refreshed["cl_dlls/client.dylib"] = "client:sm";
  refreshed["liblist.gam"] = "game \"Gnaw\"\ngamedll_osx \"dlls/hl.dylib\"\n";
  EXPECT_EQ(Snapshot(m_modFolder), refreshed);
  EXPECT_EQ(m_sink.m_status, std::vector<std::string>{"Refreshing Gnawfield Nights..."});
  EXPECT_EQ(m_sink.m_log, std::vector<std::string>{"  gnaw: already installed (9 files) - game code refreshed"});
}

TEST_F(QVInstallModTest, ReinstallReplacesContentAndKeepsSavesAndSettings) {
  // The new folder gets into place either by exchanging it with the old one or, when that is
  // refused, by moving the old one aside first. Both ways must end in the same tree.
  for (const bool exchangeRefused : {false, true}) {
    SCOPED_TRACE(exchangeRefused ? "moved aside" : "exchanged");
    // A fresh folder for each round, because the first round has already turned the played mod
    // into the reinstalled one.
    qvtest::CScratchFolder scratch;
    const std::string dest = scratch / "dest";
    qvtest::MakeResources(scratch / "res", kModsMap, "", {"sm"});
    WriteTree(dest + "/gnaw", kPlayedMod);
    WriteTree(scratch / "staged", kNewContent);
    QVInstaller installer(nullptr, scratch / "res", dest);
    // Asks for a full reinstall even though the mod is already there, in place of a refresh of its
    // game code.
    installer.setForceReinstall(true);
    std::vector<QVInstallStep> steps;
    installer.setStepHook([&](QVInstallStep step) {
      steps.push_back(step);
      // Returning false makes the installer treat the step as failed.
      return !(exchangeRefused && step == QVInstallStep::kExchange);
    });
    std::string error;
    ASSERT_TRUE(installer.installMod(*installer.modForGamedir("gnaw", scratch / "staged"), &error)) << error;
    EXPECT_EQ(Snapshot(dest + "/gnaw"), kReinstalledMod);
    // The old content, wherever it was put during the swap, has been cleared away too.
    EXPECT_EQ(ListNames(dest), std::vector<std::string>{"gnaw"});
    const bool movedAside =
        std::find(steps.begin(), steps.end(), QVInstallStep::kMoveOldAside) != steps.end();
    EXPECT_EQ(movedAside, exchangeRefused);
  }
}

// Each way an install can fail, and the old mod folder must come through it
// unchanged.
struct FailureCase {
  const char *name;
  const char *expectedError;  // "%s" stands for the mod folder
  std::vector<QVInstallStep> refused;
  // Whether gnaw.partial is still there when installMod returns: false for failures before the
  // swap, true for those during it.
  bool leavesWorkFolder;
};

// GoogleTest finds this by argument lookup and prints the name; otherwise it would dump the bytes
// of the struct.
void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

class QVInstallFailureTest : public QVInstallModTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QVInstallFailureTest, LeavesTheOldModIntact) {
  const FailureCase &c = GetParam();
  WriteTree(m_modFolder, kPlayedMod);
  m_installer.setForceReinstall(true);
  m_installer.setStepHook([&c](QVInstallStep step) {
    return std::find(c.refused.begin(), c.refused.end(), step) == c.refused.end();
  });
  std::string error;
  EXPECT_FALSE(m_installer.installMod(modFor("gnaw", stage(kNewContent)), &error));
  std::string expected = c.expectedError;
  // The libraries case has no placeholder, so a search without a result is normal.
  const size_t at = expected.find("%s");
  if (at != std::string::npos) expected.replace(at, 2, m_modFolder);
  EXPECT_EQ(error, expected);

  // Has to be checked before the sweep, which removes the work folder.
  EXPECT_EQ(Exists(m_dest + "/gnaw.partial"), c.leavesWorkFolder);
  // The next run's sweep leaves the old mod as it was.
  QVFetch::sweepLeftoversIn(m_dest, {"gnaw"}, nullptr);
  EXPECT_EQ(Snapshot(m_modFolder), kPlayedMod);
  EXPECT_EQ(ListNames(m_dest), std::vector<std::string>{"gnaw"});
  // The summary line is written after success alone.
  EXPECT_TRUE(m_sink.m_log.empty());
}

// The last three cases refuse the exchange as well, since the moving steps are not reached while
// it works. They then fail one step later each: moving the old folder away, moving the new one in,
// and undoing the first move.
const FailureCase kFailureCases[] = {
    {"libraries", "could not install game dylibs", {QVInstallStep::kCopyLibraries}, false},
    {"keeping_saves", "could not carry over saved games and settings from %s", {QVInstallStep::kKeepPlayerFiles},
     false},
    {"move_aside", "cannot move into place: %s", {QVInstallStep::kExchange, QVInstallStep::kMoveOldAside}, true},
    {"move_in", "cannot move into place: %s", {QVInstallStep::kExchange, QVInstallStep::kMoveNewIn}, true},
    {"move_in_and_back",
     "cannot move into place: %s",
     {QVInstallStep::kExchange, QVInstallStep::kMoveNewIn, QVInstallStep::kMoveOldBack},
     true},
};
INSTANTIATE_TEST_SUITE_P(RefusedSteps, QVInstallFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

TEST_F(QVInstallModTest, FailuresBeforeTheSwapLeaveNoWorkFolder) {
  WriteTree(m_modFolder, kPlayedMod);
  m_installer.setForceReinstall(true);
  const std::string staged = stage(kNewContent);
  std::string error;

  WriteFile(m_resources + "/manifests.txt", "gnaw 100 0\n");
  EXPECT_FALSE(m_installer.installMod(modFor("gnaw", staged), &error));
  // Three files are far below the 95 that five percent tolerance would require.
  EXPECT_EQ(error, "only 3 of ~100 files copied - source looks incomplete");
  // Without this reset the count check would stop the attempts below before they reached their own
  // failure.
  WriteFile(m_resources + "/manifests.txt", "");

  m_sink.m_polls = 0;
  // The first poll is answered no and the second yes, so the cancellation arrives after the
  // install has begun.
  m_sink.m_cancelAfterPolls = 1;
  EXPECT_FALSE(m_installer.installMod(modFor("gnaw", staged), &error));
  EXPECT_EQ(error, "cancelled");
  // Otherwise the remaining attempts would end as cancelled too.
  m_sink.m_cancelAfterPolls = -1;

  // Here nobuild is the branch, the second field, and no folder of that name exists among the
  // bundled builds.
  WriteFile(m_resources + "/mods.map", "gnaw nobuild gnaw\n");
  EXPECT_FALSE(m_installer.installMod(modFor("gnaw", staged), &error));
  EXPECT_EQ(error, "missing bundled build for 'nobuild'");

  // A library that cannot be read as a file fails the copy.
  WriteFile(m_resources + "/mods.map", "gnaw broken gnaw\n");
  // Writing a file below it turns server.dylib into a folder. The build then counts as present,
  // and the failure comes from the copy itself.
  WriteFile(m_resources + "/mods/broken/server.dylib/inside", "a folder, not a library");
  WriteFile(m_resources + "/mods/broken/client.dylib", "client:broken");
  EXPECT_FALSE(m_installer.installMod(modFor("gnaw", staged), &error));
  EXPECT_EQ(error, "could not install game dylibs");

  // One check after four failed attempts: none of them touched the old mod or left anything beside
  // it.
  EXPECT_EQ(Snapshot(m_modFolder), kPlayedMod);
  EXPECT_EQ(ListNames(m_dest), std::vector<std::string>{"gnaw"});
}

TEST_F(QVInstallModTest, AdoptsAFolderThePlayerPutBesideTheGame) {
  // The folder's own gamedll line names kx_win, which must win over the kx in the map.
  WriteTree(m_dest + "/kx", {{"liblist.gam", "game \"KX\"\ngamedll \"dlls\\kx_win.dll\"\n"}, {"maps/a.bsp", "a"}});
  std::string error;
  ASSERT_TRUE(m_installer.adoptExistingMod("kx", &error)) << error;
  EXPECT_EQ(Snapshot(m_dest + "/kx"), (Tree{
                                          {"liblist.gam", "game \"KX\"\ngamedll \"dlls\\kx_win.dll\"\n\n"
                                                          "gamedll_osx \"dlls/kx_win.dylib\""},
                                          {"maps/a.bsp", "a"},
                                          {"dlls/kx_win.dylib", "server:kxb"},
                                          {"cl_dlls/client.dylib", "client:kxb"},
                                      }));
  EXPECT_EQ(m_sink.m_log, std::vector<std::string>{
                              "  kx: content already present - added dlls/kx_win.dylib + cl_dlls/client.dylib"});

  // Without a name of its own the map's is used; a link in place of the
  // library is replaced, not written through.
  WriteTree(m_modFolder, {{"maps/b.bsp", "b"}});
  WriteFile(m_scratch / "outside.txt", "outside");
  ASSERT_EQ(mkdir((m_modFolder + "/dlls").c_str(), 0755), 0);
  ASSERT_EQ(symlink((m_scratch / "outside.txt").c_str(), (m_modFolder + "/dlls/gnaw.dylib").c_str()), 0);
  ASSERT_TRUE(m_installer.adoptExistingMod("gnaw", &error)) << error;
  EXPECT_EQ(ReadFile(m_modFolder + "/dlls/gnaw.dylib"), "server:sm");
  // Reading through a surviving link would also show the new library, so the link's target is
  // checked for its old text.
  EXPECT_EQ(ReadFile(m_scratch / "outside.txt"), "outside");
}

// A library folder that is a link (to a folder elsewhere, or a dangling one)
// must not carry the library there: the link is replaced by a real folder.
TEST_F(QVInstallModTest, LinkedLibraryFoldersDoNotSteerTheCopy) {
  struct LinkCase {
    const char *name;
    bool refresh;
    const char *folder;
    const char *library;  // what the installer writes there
    const char *installed;
  };
  // The staged content names its server library "hl"; the adopted folder
  // names none, so the map's "gnaw" is used.
  const LinkCase cases[] = {
      {"adopt dlls", false, "dlls", "gnaw.dylib", "server:sm"},
      {"adopt cl_dlls", false, "cl_dlls", "client.dylib", "client:sm"},
      {"refresh dlls", true, "dlls", "hl.dylib", "server:sm"},
      {"refresh cl_dlls", true, "cl_dlls", "client.dylib", "client:sm"},
  };
  // Matches the two real files placed in the mod below, so installMod takes the refresh path. The
  // linked folder's content is not counted.
  WriteFile(m_resources + "/manifests.txt", "gnaw 2 0\n");
  for (const LinkCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string outside = m_scratch / "outside";
    // The file behind the link has the very name the installer writes, so a copy that followed the
    // link would overwrite it visibly.
    qvtest::WriteTree(outside, {{c.library, "someone else's library"}});
    // The liblist.gam has no gamedll line, which leaves the adoption cases with the map's name.
    WriteTree(m_modFolder, {{"liblist.gam", "game \"Gnaw\"\n"}, {"maps/a.bsp", "a"}});
    ASSERT_EQ(symlink(outside.c_str(), (m_modFolder + "/" + c.folder).c_str()), 0);

    std::string error;
    if (c.refresh)
      ASSERT_TRUE(m_installer.installMod(modFor("gnaw", stage(kNewContent)), &error)) << error;
    else
      ASSERT_TRUE(m_installer.adoptExistingMod("gnaw", &error)) << error;
    EXPECT_EQ(Snapshot(outside), (Tree{{c.library, "someone else's library"}}));
    struct stat info;
    // lstat looks at the entry itself; stat would follow a link and report a folder either way.
    ASSERT_EQ(lstat((m_modFolder + "/" + c.folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(ReadFile(m_modFolder + "/" + c.folder + "/" + c.library), c.installed);
    // The next case needs the name free again for its link, and must not find libraries from this
    // one.
    qvtest::RemoveAll(m_modFolder);
    qvtest::RemoveAll(outside);
  }
  EXPECT_EQ(m_sink.m_log.back(), "  gnaw: already installed (2 files) - game code refreshed");
}

TEST_F(QVInstallModTest, AdoptionRefusesWithTheFixedTexts) {
  // Has content but no line in the map, so the map alone decides that it is unknown.
  WriteTree(m_dest + "/stranger", {{"liblist.gam", "x"}});
  WriteTree(m_dest + "/nobuild", {{"maps/a.bsp", "a"}});
  // The folder exists, yet a readme is not content; it gets the same text as gnaw, whose folder is
  // absent.
  WriteTree(m_dest + "/kx", {{"readme.txt", "no content"}});
  struct AdoptCase {
    const char *gamedir;
    std::string error;
  };
  const AdoptCase cases[] = {
      {"stranger", "stranger is not a mod this app knows about"},
      {"..", ".. is not a mod this app knows about"},
      {"kx", "there is no kx content at " + m_dest + "/kx"},
      {"gnaw", "there is no gnaw content at " + m_modFolder},
      {"nobuild", "missing bundled build for 'missing'"},
  };
  for (const AdoptCase &c : cases) {
    SCOPED_TRACE(c.gamedir);
    std::string error;
    EXPECT_FALSE(m_installer.adoptExistingMod(c.gamedir, &error));
    EXPECT_EQ(error, c.error);
  }
  // The missing build is noticed before anything is created in the player's folder.
  EXPECT_FALSE(Exists(m_dest + "/nobuild/dlls"));
}

TEST_F(QVInstallModTest, ContentMeansALiblistOrAMapsFolder) {
  // Folder e has an entry named maps that is a file, which must not count as a maps folder.
  WriteTree(m_dest, {{"a/liblist.gam", ""}, {"b/maps/x.bsp", ""}, {"c/readme", ""}, {"d", "a file"},
                     {"orbisk/liblist.gam", ""}, {"e/maps", "a file"}});
  // Neither a nor b is in the map: this question is about the folder, not about whether the mod is
  // known.
  EXPECT_TRUE(m_installer.hasContentFor("a"));
  EXPECT_TRUE(m_installer.hasContentFor("b"));
  EXPECT_FALSE(m_installer.hasContentFor("c"));
  EXPECT_FALSE(m_installer.hasContentFor("d"));
  EXPECT_FALSE(m_installer.hasContentFor("e"));
  EXPECT_FALSE(m_installer.hasContentFor("missing"));
  // Refused despite its liblist.gam, so here the name decides and not the content.
  EXPECT_FALSE(m_installer.hasContentFor("orbisk"));
  EXPECT_FALSE(m_installer.hasContentFor(""));
}

TEST(QVDestinationTest, FindsTheFirstFolderHoldingThisPortsGame) {
  CScratchFolder scratch;
  const std::string home = scratch / "home";
  const std::string app = scratch / "apps";
  auto makeGame = [](const std::string &folder, bool ours) {
    WriteFile(folder + "/Veltane.app/Contents/MacOS/pellar3d.bin", "");
    // Both kinds of app have pellar3d.bin; the extra pellar3d is what marks the game as this
    // port's.
    if (ours) WriteFile(folder + "/Veltane.app/Contents/MacOS/pellar3d", "");
  };
  // With no game anywhere the answer is an empty string.
  EXPECT_EQ(QVInstaller::defaultDestination(app, home), "");
  // Games are added from the lowest rank to the highest, home, Games, Desktop, then the apps
  // folder, so each addition has to displace the previous answer.
  makeGame(home, true);
  EXPECT_EQ(QVInstaller::defaultDestination(app, home), home);
  makeGame(home + "/Games", true);
  EXPECT_EQ(QVInstaller::defaultDestination(app, home), home + "/Games");
  // Desktop ranks above Games, but this app lacks the marker and must be passed over.
  makeGame(home + "/Desktop", false);
  EXPECT_EQ(QVInstaller::defaultDestination(app, home), home + "/Games");
  makeGame(home + "/Desktop", true);
  EXPECT_EQ(QVInstaller::defaultDestination(app, home), home + "/Desktop");
  makeGame(app, true);
  EXPECT_EQ(QVInstaller::defaultDestination(app, home), app);
  EXPECT_TRUE(QVInstaller::isOurGameApp(app + "/Veltane.app"));
}

}  // namespace
