// The host's game folder: real files, in-memory files over them, the engine's
// file services and its CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host.h"

using vt::host::FileSystem;
using vt::host::ScratchFolder;

namespace {

// Each test gets a fresh scratch folder with a FileSystem rooted in it. The fatal assertion in
// SetUp skips the test body when the root is refused. Members are destroyed in reverse order, so
// files goes before the folder it points into.
class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(files.setRoot(folder.path())); }

  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next call reads them. Binary mode keeps them unaltered, and a subfolder in the path must
  // already exist.
  void WriteReal(const std::string &path, const std::string &bytes) {
    std::ofstream(folder.path() + "/" + path, std::ios::binary) << bytes;
  }

  ScratchFolder folder;
  FileSystem files;
};

// Turns a load into a string that can be compared: "<null>" marks a failed load, which keeps it
// apart from an empty file. The copy goes by length, so NULs inside the file survive, and the
// buffer is freed here.
std::string Loaded(const FileSystem &files, const char *path, int *length) {
  uint8_t *buffer = files.loadFile(path, length);
  if (!buffer) return "<null>";
  EXPECT_EQ(buffer[*length], 0) << "not NUL-terminated";
  std::string bytes(reinterpret_cast<char *>(buffer), static_cast<size_t>(*length));
  FileSystem::FreeFile(buffer);
  return bytes;
}

}  // namespace

TEST_F(GameFolder, LoadsRealFilesAndMemoryFilesStandOverThem) {
  // The explicit length 3 keeps the bytes after the NUL; built from the literal alone, the string
  // would end at "a".
  WriteReal("real.txt", std::string("a\0b", 3));
  WriteReal("both.txt", "disk");
  files.addFile("both.txt", "memory");
  files.addFile("only.txt", "");

  int length = -1;
  EXPECT_EQ(Loaded(files, "real.txt", &length), std::string("a\0b", 3));
  EXPECT_EQ(length, 3);
  EXPECT_EQ(Loaded(files, "both.txt", &length), "memory");
  EXPECT_EQ(Loaded(files, "only.txt", &length), "");
  EXPECT_EQ(length, 0);
  files.removeFile("both.txt");
  EXPECT_EQ(Loaded(files, "both.txt", &length), "disk");
}

TEST_F(GameFolder, RefusesMissingFilesAndPathsLeavingTheFolder) {
  WriteReal("x.txt", "x");
  files.addFile("../memory.txt", "escaped");
  // "sub/../../x.txt" goes one folder down and two up, so it ends outside the root although it
  // starts inside.
  for (const char *path : {"missing.txt", "", "../x.txt", "sub/../../x.txt", "/etc/passwd", "..\\x.txt", "."}) {
    // Starting at -1 shows that a failed load itself sets the length to 0.
    int length = -1;
    EXPECT_EQ(files.loadFile(path, &length), nullptr) << path;
    EXPECT_EQ(length, 0) << path;
  }
  int length = 0;
  EXPECT_EQ(files.loadFile(nullptr, &length), nullptr);
}

TEST_F(GameFolder, ComparesFileTimesOnlyWhenBothAreKnown) {
  files.addFile("old", "", 1000);
  files.addFile("new", "", 2000);
  files.addFile("same", "", 2000);
  struct Case {
    const char *first, *second;
    int known, comparison;
  } cases[] = {{"new", "old", 1, 1}, {"old", "new", 1, -1}, {"new", "same", 1, 0},
               {"old", "missing", 0, 0}, {"missing", "old", 0, 0}, {"../old", "old", 0, 0}};
  for (const Case &c : cases) {
    // 99 is no valid result, so a 0 for an unknown time must have been written by the call. "new"
    // against "same" also gives 0, and only the return value tells the two apart.
    int comparison = 99;
    EXPECT_EQ(files.compareFileTime(c.first, c.second, &comparison), c.known) << c.first << " " << c.second;
    EXPECT_EQ(comparison, c.comparison) << c.first << " " << c.second;
  }
  // A real file written now is newer than one stamped long ago.
  WriteReal("fresh", "f");
  int comparison = 0;
  EXPECT_EQ(files.compareFileTime("fresh", "old", &comparison), 1);
  EXPECT_EQ(comparison, 1);
}

// The level the host loaded from its map and world files shows in the game
// folder as its map, as new as the newer of the two.
TEST_F(GameFolder, LinkedLevelReadsAsItsMapFileAndIsAsNewAsItsNewestFile) {
  // A second scratch folder, outside the game folder's root: the linked files are reached by their
  // own paths.
  ScratchFolder level;
  const std::string map = level.path() + "/box.map", world = level.path() + "/box.world";
  std::ofstream(map) << "{ \"classname\" \"worldspawn\" }";
  std::ofstream(world) << "box 0 0 0 1 1 1";
  // Stamps count from the file clock's own epoch, so only their order matters here. Stamp after
  // writing, since a write renews the time.
  const auto stamp = [](const std::string &path, int seconds) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type(std::chrono::seconds(seconds)));
  };
  stamp(map, 2000);
  stamp(world, 1000);
  files.addLinkedFile("maps/box.bsp", {map, world});
  WriteReal("graph", "");
  // 1500 lies between the level's two stamps, 2000 and 1000, so the result shows which of them
  // counts.
  stamp(folder.path() + "/graph", 1500);

  EXPECT_EQ(files.isMapValid("box"), 1);
  int length = 0;
  EXPECT_EQ(Loaded(files, "maps/box.bsp", &length), "{ \"classname\" \"worldspawn\" }");
  int comparison = 0;
  EXPECT_EQ(files.compareFileTime("maps/box.bsp", "graph", &comparison), 1);
  EXPECT_EQ(comparison, 1) << "the map file is the newer";
  // Both level files now stand at 1000, older than the graph's 1500, hence -1.
  stamp(map, 1000);
  EXPECT_EQ(files.compareFileTime("maps/box.bsp", "graph", &comparison), 1);
  EXPECT_EQ(comparison, -1);
  stamp(world, 3000);
  EXPECT_EQ(files.compareFileTime("maps/box.bsp", "graph", &comparison), 1);
  EXPECT_EQ(comparison, 1) << "the world file is the newer";

  // The map text is still there, but one missing file makes the whole level unknown, invalid and
  // unloadable.
  std::filesystem::remove(world);
  EXPECT_EQ(files.compareFileTime("maps/box.bsp", "graph", &comparison), 0) << "a level with a file missing";
  EXPECT_EQ(files.isMapValid("box"), 0);
  EXPECT_EQ(Loaded(files, "maps/box.bsp", &length), "<null>");
}

TEST_F(GameFolder, NamesItsFolderAndKnowsItsMaps) {
  char out[FileSystem::kMaxGameDirectory + 1];
  files.gameDirectory(out);
  EXPECT_EQ(out, folder.path());
  // One character over the limit is refused, and the earlier root stays in force.
  EXPECT_FALSE(files.setRoot(std::string(FileSystem::kMaxGameDirectory + 1, 'a')));
  EXPECT_EQ(files.root(), folder.path());

  files.addFile("maps/c1a0.bsp", "BSP");
  EXPECT_EQ(files.isMapValid("c1a0"), 1);
  EXPECT_EQ(files.isMapValid("c1a1"), 0);
  EXPECT_EQ(files.isMapValid(""), 0);
  // Put between "maps/" and ".bsp", this name would lead back to the file added above, yet it is
  // refused.
  EXPECT_EQ(files.isMapValid("../maps/c1a0"), 0);
}

TEST(Crc32, IsTheStandardCrcWhetherFedWholeOrInPieces) {
  struct Case {
    std::string bytes;
    uint32_t crc;
  } cases[] = {{"", 0x00000000u}, {"123456789", 0xCBF43926u}, {std::string("\0\0\0\0", 4), 0x2144DF1Cu}};
  for (const Case &c : cases) {
    uint32_t whole;
    vt::host::Crc32Init(&whole);
    vt::host::Crc32ProcessBuffer(&whole, c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(vt::host::Crc32Final(whole), c.crc) << c.bytes;

    uint32_t pieces;
    vt::host::Crc32Init(&pieces);
    // The running value carries over between calls, so nine calls of one byte must equal one call
    // of nine. The empty case makes no call at all.
    for (char b : c.bytes) vt::host::Crc32ProcessBuffer(&pieces, &b, 1);
    EXPECT_EQ(vt::host::Crc32Final(pieces), c.crc);
  }
}

TEST(HostFiles, TheEngineTableServesTheHostsGameFolder) {
  ScratchFolder folder;
  vt::host::Host host;
  ASSERT_TRUE(host.files.setRoot(folder.path()));
  host.files.addFile("maps/a.bsp", "bsp");
  enginefuncs_t &engine = host.engine();

  int length = 0;
  uint8_t *buffer = engine.load_file("maps/a.bsp", &length);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, 3);
  // The string comparison relies on the NUL that follows the 3 loaded bytes.
  EXPECT_STREQ(reinterpret_cast<char *>(buffer), "bsp");
  engine.free_file(buffer);

  char directory[256];
  engine.game_directory(directory);
  EXPECT_EQ(directory, folder.path());
  EXPECT_EQ(engine.is_map_valid("a"), 1);
  int comparison = 5;
  EXPECT_EQ(engine.compare_file_time("maps/a.bsp", "maps/b.bsp", &comparison), 0);

  uint32_t crc;
  engine.crc32_init(&crc);
  engine.crc32_process_buffer(&crc, "123456789", 9);
  EXPECT_EQ(engine.crc32_final(crc), 0xCBF43926u);
}
