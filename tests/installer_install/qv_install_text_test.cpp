// The text rules: mods.map, manifests.txt, the server library name a mod's
// files declare, the liblist.gam edit and which game folder names are safe.

#include <gtest/gtest.h>

#include <climits>

#include "install_test_support.h"
#include "qv_installer.h"

namespace {

using qvtest::CScratchFolder;
using qvtest::ReadFile;
using qvtest::WriteFile;

// One text handed to QVParseModMap and the single entry it must give. When gamedir is null, the
// loop checks only that the map is empty and never reads the other three pointers.
struct ModMapCase {
  const char *text;
  const char *gamedir;  // nullptr: the text yields no entry
  const char *branch;
  const char *serverDLL;
  const char *title;
};

// The first three words, split at runs of blanks, are folder, branch and server library; the rest
// is the title, whose inner blanks shrink to one space. Without a title the expected one is
// "gnaw", which here equals both the folder and the library name, so the case does not tell which
// is used. "gnaw sm\r" must give nothing: a trailing carriage return may not count as the third
// word.
TEST(QVModMapTest, ParsesOneEntryPerLine) {
  const ModMapCase cases[] = {
      {"gnaw sm gnaw Gnawfield", "gnaw", "sm", "gnaw", "Gnawfield"},
      {"gnaw  sm   gnaw", "gnaw", "sm", "gnaw", "gnaw"},
      {"  \tgnaw sm gnaw   The  Long   Night \t", "gnaw", "sm", "gnaw", "The Long Night"},
      {"gnaw sm gnaw Title\r", "gnaw", "sm", "gnaw", "Title"},
      {"gnaw sm\r", nullptr, nullptr, nullptr, nullptr},
      {"gnaw sm", nullptr, nullptr, nullptr, nullptr},
      {"# gnaw sm gnaw", nullptr, nullptr, nullptr, nullptr},
      {"   ", nullptr, nullptr, nullptr, nullptr},
      // Names that would steer where files are written or deleted.
      {".. sm gnaw", nullptr, nullptr, nullptr, nullptr},
      {"a/b sm gnaw", nullptr, nullptr, nullptr, nullptr},
      {"Orbisk sm gnaw", nullptr, nullptr, nullptr, nullptr},
      {"gnaw.partial sm gnaw", nullptr, nullptr, nullptr, nullptr},
      {"gnaw ../x gnaw", nullptr, nullptr, nullptr, nullptr},
      {"gnaw sm ../../evil", nullptr, nullptr, nullptr, nullptr},
  };
  for (const ModMapCase &c : cases) {
    SCOPED_TRACE(c.text);
    const QVModMap map = QVParseModMap(c.text);
    // Has to come before the lookup below, because building the std::string key from a null
    // pointer is undefined.
    if (!c.gamedir) {
      EXPECT_TRUE(map.empty());
      continue;
    }
    // Asserts rather than expects, because the entry is dereferenced further down and must exist.
    ASSERT_EQ(map.size(), 1u);
    const auto entry = map.find(c.gamedir);
    ASSERT_NE(entry, map.end());
    EXPECT_EQ(entry->second.branch, c.branch);
    EXPECT_EQ(entry->second.serverDLL, c.serverDLL);
    EXPECT_EQ(entry->second.title, c.title);
  }
}

TEST(QVModMapTest, LaterLineWinsAndOrderIsStable) {
  // The second zed line replaces the entry of the first, so branch b1 becomes b3 and First becomes
  // Second. alpha comes first although it is written later, since the order follows the key and
  // not the line. The blank line adds nothing.
  const QVModMap map = QVParseModMap("zed b1 s1 First\n\nalpha b2 s2\nzed b3 s3 Second\n");
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->first, "alpha");
  EXPECT_EQ(map.at("zed").branch, "b3");
  EXPECT_EQ(map.at("zed").title, "Second");
}

TEST(QVManifestsTest, ReadsCountsLikeTheResourceFilesExpect) {
  // Counts are read as far as their digits go: "77x" gives 77, "12abc" gives 12 and "abc" gives 0.
  // A value too large for its type stops at the maximum, so 99999999999 files become INT32_MAX.
  // Signs are accepted, and a line with only one count is dropped whole.
  const QVManifests m = QVParseManifests(
      "gnaw 1000 123456789012\n"
      "short 12\n"
      "# skipped 1 1\n"
      "words abc 77x\n"
      "huge 99999999999 99999999999999999999\n"
      "neg -5 +9\n"
      "gnaw2  12abc   \t40\n");
  EXPECT_EQ(m.count("short"), 0u);
  // A parser that split the comment line like the others would store it under the key "#".
  EXPECT_EQ(m.count("#"), 0u);
  EXPECT_EQ(m.at("gnaw").files, 1000);
  EXPECT_EQ(m.at("gnaw").bytes, 123456789012LL);
  EXPECT_EQ(m.at("words").files, 0);
  EXPECT_EQ(m.at("words").bytes, 77);
  EXPECT_EQ(m.at("huge").files, INT32_MAX);
  EXPECT_EQ(m.at("huge").bytes, INT64_MAX);
  EXPECT_EQ(m.at("neg").files, -5);
  EXPECT_EQ(m.at("neg").bytes, 9);
  EXPECT_EQ(m.at("gnaw2").files, 12);
  EXPECT_EQ(m.at("gnaw2").bytes, 40);
}

// osx chooses the key that is looked for: gamedll_osx when true, plain gamedll when false. An
// empty expected name means that no line gave a usable one.
struct ServerNameCase {
  const char *text;
  bool osx;
  const char *expected;
};

// The name is the last path component without its extension. Either slash separates, doubled
// backslashes count as one, and a trailing slash is ignored, so "dlls/folder/" gives "folder". The
// key matches in any case while the name keeps its own. Unquoted or empty values and the names "."
// and ".." are passed over, and the search goes on to the next line.
TEST(QVServerDLLTest, TakesTheDeclaredLibraryName) {
  const ServerNameCase cases[] = {
      {"game \"X\"\ngamedll_osx \"dlls/gnaw.dylib\"\n", true, "gnaw"},
      {"  GameDLL_OSX\t\"dlls/Gnaw.dylib\"", true, "Gnaw"},
      {"gamedll \"dlls\\\\sub\\\\hl_gnaw.dll\"", false, "hl_gnaw"},
      {"gamedll \"dlls\\sub\\hl.dll\"", false, "hl"},
      {"gamedll_linux \"dlls/linux.so\"", false, ""},
      {"gamedll_linux \"dlls/linux.so\"\ngamedll \"dlls/win.dll\"", false, "win"},
      {"gamedll_osx \"dlls/mac.dylib\"", false, ""},
      {"gamedll \"dlls/win.dll\"", true, ""},
      {"gamedll dlls/unquoted.dll\ngamedll \"\"\ngamedll \"dlls/second.dll\"", false, "second"},
      {"gamedll \"dlls/..\"\ngamedll \"dlls/.\"", false, ""},
      {"gamedll \"dlls/noext\"", false, "noext"},
      {"gamedll \"dlls/folder/\"", false, "folder"},
      {"", false, ""},
  };
  for (const ServerNameCase &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QVServerDLLFromText(c.text, c.osx), c.expected);
  }
}

// Each write adds a source that outranks those before it, so the order of the steps matters. From
// weakest to strongest: gamedll in liblist.gam, gamedll in gameinfo.txt, gamedll_osx in
// liblist.gam, gamedll_osx in gameinfo.txt.
TEST(QVServerDLLTest, OsxLineWinsOverGameinfoAndLiblistWindowsLines) {
  CScratchFolder scratch;
  const std::string mod = scratch / "mod";
  // The mod folder does not exist yet; that gives an empty name, not a failure.
  EXPECT_EQ(QVInstaller::serverDLLFromLiblist(mod), "");

  WriteFile(mod + "/liblist.gam", "gamedll \"dlls\\liblist_win.dll\"\n");
  EXPECT_EQ(QVInstaller::serverDLLFromLiblist(mod), "liblist_win");
  WriteFile(mod + "/gameinfo.txt", "gamedll \"dlls\\gameinfo_win.dll\"\n");
  EXPECT_EQ(QVInstaller::serverDLLFromLiblist(mod), "gameinfo_win");
  WriteFile(mod + "/liblist.gam", "gamedll \"dlls\\liblist_win.dll\"\ngamedll_osx \"dlls/liblist_osx.dylib\"\n");
  EXPECT_EQ(QVInstaller::serverDLLFromLiblist(mod), "liblist_osx");
  // The three leading bytes are a UTF-8 byte order mark, which must not hide the key on the first
  // line.
  WriteFile(mod + "/gameinfo.txt", "\xEF\xBB\xBFgamedll_osx \"dlls/gameinfo_osx.dylib\"\n");
  EXPECT_EQ(QVInstaller::serverDLLFromLiblist(mod), "gameinfo_osx");
}

// The whole text is compared, so line endings and a missing final newline count too.
struct LiblistCase {
  const char *before;
  const char *after;
};

// The first gamedll_osx line is replaced where it stands and later ones are removed. If there is
// none, a newline and the new line are appended without a final newline, so text already ending in
// a newline gets a blank line in between. A replaced line ends in a bare newline even among CRLF
// lines, and the gamedll line stays as it was.
TEST(QVFixLiblistTest, PointsTheOsxLineAtOurLibrary) {
  const LiblistCase cases[] = {
      {"game \"G\"\nGAMEDLL_OSX \"dlls/a.dylib\"\nx 1\n  gamedll_osx \"dlls/b.dylib\"\n",
       "game \"G\"\ngamedll_osx \"dlls/srv.dylib\"\nx 1\n"},
      {"game \"G\"\ngamedll \"dlls\\hl.dll\"\n", "game \"G\"\ngamedll \"dlls\\hl.dll\"\n\ngamedll_osx \"dlls/srv.dylib\""},
      {"game \"G\"", "game \"G\"\ngamedll_osx \"dlls/srv.dylib\""},
      {"game \"G\"\r\n\tGameDll_Osx \"dlls/old.dylib\"\r\n", "game \"G\"\r\ngamedll_osx \"dlls/srv.dylib\"\n"},
      {"", "\ngamedll_osx \"dlls/srv.dylib\""},
  };
  for (const LiblistCase &c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(QVFixLiblistText(c.before, "srv"), c.after);
  }
}

TEST(QVFixLiblistTest, RewritesTheFileInPlaceAndLeavesAMissingOneAlone) {
  CScratchFolder scratch;
  const std::string mod = scratch / "mod";
  // With no liblist.gam there is nothing to edit: the call succeeds and must not create the file.
  EXPECT_TRUE(QVInstaller::fixLiblist(mod, "srv"));
  EXPECT_FALSE(qvtest::Exists(mod + "/liblist.gam"));

  WriteFile(mod + "/liblist.gam", "game \"G\"\ngamedll_osx \"dlls/old.dylib\"\n");
  ASSERT_TRUE(QVInstaller::fixLiblist(mod, "srv"));
  EXPECT_EQ(ReadFile(mod + "/liblist.gam"), "game \"G\"\ngamedll_osx \"dlls/srv.dylib\"\n");
  // Written through a temporary sibling that does not stay behind.
  EXPECT_EQ(qvtest::ListNames(mod), std::vector<std::string>{"liblist.gam"});
}

// Besides separators, dot names and an embedded zero byte, the check refuses the game's own
// folders in any letter case and the names and suffixes of work folders. A leading dot alone is no
// reason to refuse, as ".hidden" shows.
TEST(QVGameFolderNameTest, AcceptsOnlyOnePlainComponentThatIsNotTheGames) {
  struct NameCase {
    // A std::string and not a char pointer, because one case holds a zero byte; its explicit
    // length of 3 keeps the "b" behind it.
    std::string name;
    bool accepted;
  };
  const NameCase cases[] = {
      {"gnaw", true},          {"Gnaw_HD", true},      {"two words", true},  {".hidden", true},
      {"", false},             {".", false},           {"..", false},        {"a/b", false},
      {"/abs", false},         {std::string("a\0b", 3), false},             {"orbisk", false},
      {"ORBISK", false},       {"Veltane.app", false}, {".qv-staging", false}, {"x.partial", false},
      {"x.staging", false},    {"x.qv-previous", false},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QVIsPlainGameFolderName(c.name), c.accepted);
  }
}

}  // namespace
