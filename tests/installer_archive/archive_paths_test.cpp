// Folder creation, member-name rules and name conversion shared by both readers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "archive_test_support.h"
#include "qv_7z.h"
#include "qv_archive.h"
#include "qv_member_path.h"

// Calling twice on one path shows that an existing folder counts as success, so callers need not
// check first. The trailing slash and the doubled slash check that empty path components are
// skipped, not treated as errors.
TEST(QVMkdirP, CreatesEveryMissingParentAndAcceptsExistingFolders) {
  QVTestDir dir;
  EXPECT_TRUE(qv_mkdir_p(dir / "a/b/c"));
  EXPECT_TRUE(qv_mkdir_p(dir / "a/b/c"));
  EXPECT_TRUE(qv_mkdir_p(dir / "a/b/d/"));
  EXPECT_TRUE(qv_mkdir_p(dir / "a//e"));
  struct stat info;
  ASSERT_EQ(0, stat((dir / "a/b/c").c_str(), &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(0755u, info.st_mode & 0777);
  EXPECT_TRUE(qv_mkdir_p_c((dir / "x/y").c_str()));
}

TEST(QVMkdirP, RefusesEmptyOverlongAndBlockedPaths) {
  QVTestDir dir;
  qv_write_text(dir / "file", "x");
  EXPECT_FALSE(qv_mkdir_p(""));
  EXPECT_FALSE(qv_mkdir_p_c(nullptr));
  // A plain file blocks the path both as its last component and as a parent, so finding something
  // at the path is not enough: it has to be a folder.
  EXPECT_FALSE(qv_mkdir_p(dir / "file"));
  EXPECT_FALSE(qv_mkdir_p(dir / "file/below"));
  std::string longPath = dir.path() + "/";
  // The count is what the prefix leaves over, so the path is exactly 2048 characters for whatever
  // temporary folder is in use. The subtraction is unsigned, so the prefix itself must stay below
  // 2048.
  longPath.append(2048 - longPath.size(), 'n');
  EXPECT_EQ(2048u, longPath.size());
  EXPECT_FALSE(qv_mkdir_p(longPath));
  EXPECT_FALSE(qv_exists(longPath));
}

// An extraction of many files in a few folders asks the file system for each
// folder once: a folder removed behind the maker's back is not made again,
// while a failure is not remembered.
TEST(QVFolderMaker, MakesEachFolderOnce) {
  QVTestDir dir;
  QVFolderMaker folders;
  EXPECT_TRUE(folders.make(dir / "a/b/c"));
  EXPECT_TRUE(folders.make(dir / "a/b/d"));
  EXPECT_TRUE(qv_exists(dir / "a/b/d"));
  ASSERT_EQ(0, rmdir((dir / "a/b/c").c_str()));
  EXPECT_TRUE(folders.make(dir / "a/b/c"));
  EXPECT_FALSE(qv_exists(dir / "a/b/c"));

  qv_write_text(dir / "f", "x");
  EXPECT_FALSE(folders.make(dir / "f/g"));
  // The same maker is asked again once the blocking file is gone. Had it recorded "f/g" as made,
  // the call would return true without creating anything, which the existence check below would
  // catch.
  ASSERT_EQ(0, unlink((dir / "f").c_str()));
  EXPECT_TRUE(folders.make(dir / "f/g"));
  EXPECT_TRUE(qv_exists(dir / "f/g"));
}

TEST(QVMemberPath, RefusesNamesThatLeaveTheDestination) {
  struct Case {
    const char *name;
    bool unsafe;
  };
  // Only a whole ".." component counts, so "a..b" and "x/.../y" pass, while "a/.." is refused
  // although it never climbs above the destination.
  const Case cases[] = {
      {"../x", true},        {"a/../../x", true}, {"/abs", true}, {"C:x", true},     {"a/..", true},
      {"..", true},          {"", true},          {"a..b", false}, {"..a/b", false}, {"a/b../c", false},
      {"x/.../y", false},    {"./x", false},      {"a", false},    {"dir/", false},
  };
  for (const Case &c : cases) EXPECT_EQ(c.unsafe, qv_member_is_unsafe(c.name)) << c.name;

  const char *const backslashed[] = {"..\\x", "a\\..\\..\\x", "\\abs"};
  for (const char *raw : backslashed) {
    // The conversion edits the string in place and has to run before the check: "..\x" becomes
    // "../x", whose first component is then seen as "..".
    std::string name = raw;
    qv_member_slashes(&name);
    EXPECT_TRUE(qv_member_is_unsafe(name)) << raw;
  }
}

TEST(QVMemberPath, KeepsOnlyWhatLiesBelowTheRoot) {
  struct Case {
    const char *name;
    const char *root;
    bool kept;
    const char *relative;
  };
  // The root matches as a complete first component, so "Rx/a" and "S/R/a" are dropped. The root
  // folder's own entry is dropped too, because nothing remains of its name. A root of "." or ""
  // keeps every name unchanged.
  const Case cases[] = {
      {"R/liblist.gam", "R", true, "liblist.gam"},
      {"R/maps/a.bsp", "R", true, "maps/a.bsp"},
      {"R/", "R", false, ""},
      {"R", "R", false, ""},
      {"Rx/a", "R", false, ""},
      {"S/R/a", "R", false, ""},
      {"any/thing", ".", true, "any/thing"},
      {"any/thing", "", true, "any/thing"},
  };
  for (const Case &c : cases) {
    std::string relative;
    EXPECT_EQ(c.kept, qv_member_under_root(c.name, c.root, &relative)) << c.name;
    if (c.kept) {
      EXPECT_EQ(c.relative, relative) << c.name;
    }
  }
}

TEST(QVMemberPath, ValidatesUtf8) {
  EXPECT_TRUE(qv_is_valid_utf8("plain/ascii.txt"));
  EXPECT_TRUE(qv_is_valid_utf8("caf\xC3\xA9/\xE6\x97\xA5/\xF0\x9F\x98\x80"));
  // In order: a lead byte without its continuation, "/" overlong in two and in three bytes, the
  // surrogate U+D800, U+110000 just past the last code point, a byte UTF-8 never uses, and a stray
  // continuation byte.
  const char *const bad[] = {"\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF",
                             "a\x80"};
  // The cast prints the pointer, so a failure message does not carry the malformed bytes
  // themselves.
  for (const char *text : bad) EXPECT_FALSE(qv_is_valid_utf8(text)) << static_cast<const void *>(text);
}

TEST(QV7zNames, ConvertsUtf16WithTheSurrogateRules) {
  struct Case {
    std::u16string units;
    std::string utf8;
  };
  // The pair works out as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is still
  // encoded as three bytes, not dropped, so the result need not be valid UTF-8.
  const Case cases[] = {
      {u"abc", "abc"},
      {u"\u00e9\u65e5", "\xC3\xA9\xE6\x97\xA5"},
      {std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},          // a pair: one 4-byte character
      {std::u16string{0xD83D, u'x'}, "\xED\xA0\xBD" "x"},             // lone high surrogate: 3 bytes
      {std::u16string{0xDE00}, "\xED\xB8\x80"},                       // lone low surrogate: 3 bytes
      {std::u16string{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},   // wrong order: two singles
  };
  char out[kQV7zNameBytes];
  for (const Case &c : cases) {
    const size_t length =
        qv_7z_name_to_utf8(reinterpret_cast<const uint16_t *>(c.units.data()), c.units.size(), out);
    EXPECT_EQ(c.utf8, std::string(out, length));
    EXPECT_EQ('\0', out[length]);
  }
}

TEST(QV7zNames, StopsBeforeOverflowingTheBuffer) {
  const std::u16string longName(2047, u'\u65e5');  // 3 bytes each: would need 6141
  char out[kQV7zNameBytes];
  const size_t length =
      qv_7z_name_to_utf8(reinterpret_cast<const uint16_t *>(longName.data()), longName.size(), out);
  EXPECT_LE(length, 4095u);
  // Only whole characters may be written, so the length is a multiple of 3. Between the two bounds
  // that leaves 4092 or 4095, which lets the converter stop early when a longer character might
  // not have fitted.
  EXPECT_GT(length, 4095u - 5);
  EXPECT_EQ(0u, length % 3);
  EXPECT_EQ('\0', out[length]);
}
