// "mod-sources.txt" parsing, the plain-name rule and the machine lookups.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "fetch_test_support.h"
#include "qv_fetch.h"
#include "qv_sources.h"
#include "qv_system_folders.h"

namespace {

// Checks the parsing of mod-sources.txt and the small helpers around it: name checks, number
// parsing, free space and the download folder. Parser cases are rows of a table, each pairing
// input text with the records it should give, and ExpectSources compares them field by field. URLs
// form an ordered list, while the other keys land in a map. The last test changes HOME for the
// whole process and puts it back at the end.
struct ExpectedSource {
  std::string mod;
  std::vector<std::string> urls;
  std::map<std::string, std::string> values;
};

struct ParseCase {
  const char *name;
  const char *text;
  std::vector<ExpectedSource> expected;
};

void ExpectSources(const ParseCase &c) {
  const std::vector<QVSource> got = QVParseSources(c.text);
  // Stops this helper when the counts differ, since the loop would otherwise index past the end of
  // expected. The remaining table rows still run.
  ASSERT_EQ(got.size(), c.expected.size()) << c.name;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].mod, c.expected[i].mod) << c.name << " #" << i;
    EXPECT_EQ(got[i].urls, c.expected[i].urls) << c.name << " #" << i;
    EXPECT_EQ(got[i].values, c.expected[i].values) << c.name << " #" << i;
  }
}

TEST(QVParseSources, Table) {
  const std::vector<ParseCase> cases = {
      {"two records in file order",
       "mod alpha\nurl http://a/1.zip\nurl https://b/2.zip\nkind zip\nmd5 ABC\nsize 10\n"
       "mod beta\nkind 7z\nroot Beta Folder\n",
       {{"alpha", {"http://a/1.zip", "https://b/2.zip"}, {{"kind", "zip"}, {"md5", "ABC"}, {"size", "10"}}},
        {"beta", {}, {{"kind", "7z"}, {"root", "Beta Folder"}}}}},
      {"keys before the first mod are ignored",
       "kind 7z\nurl http://early\nmod alpha\n", {{"alpha", {}, {}}}},
      {"a key with no value is ignored",
       "mod alpha\nurl\nurl   \nkind zip\nmd5 \t \n", {{"alpha", {}, {{"kind", "zip"}}}}},
      {"comments, blank lines and surrounding blanks",
       "# header\n\n \t mod  alpha \t\n\t# indented comment\n  size   42 \t\n",
       {{"alpha", {}, {{"size", "42"}}}}},
      {"a tab does not split a key from its value",
       "mod\tignored\nmod alpha\nkind\tzip\nurl http://x\ty\n",
       {{"alpha", {"http://x\ty"}, {}}}},
      {"a repeated key keeps the last value; unknown keys are kept",
       "mod alpha\nkind zip\nkind 7z\nnote any text here\n",
       {{"alpha", {}, {{"kind", "7z"}, {"note", "any text here"}}}}},
      {"no final newline", "mod alpha\nmd5 00ff", {{"alpha", {}, {{"md5", "00ff"}}}}},
      {"empty text", "", {}},
  };
  for (const ParseCase &c : cases) ExpectSources(c);
}

TEST(QVFetchSources, LoadsFromTheResourcesFolderOrNothing) {
  vt_test::TempDir resources;
  // Loading needs just the resources folder, so the sink, downloader and extractor can be null
  // here.
  QVFetch fetch(nullptr, resources.path().string(), resources / "cache", nullptr, nullptr);
  EXPECT_TRUE(fetch.loadSources().empty());
  vt_test::WriteFile(resources / "mod-sources.txt", "mod alpha\nurl http://a\n");
  // The same object finds the file once it exists, so the earlier empty result was not remembered.
  const auto sources = fetch.loadSources();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].mod, "alpha");
}

TEST(QVIsPlainName, AcceptsOnlyOnePlainComponent) {
  for (const char *good : {"alpha", "a.b", "...", ".hidden", "with space", "x..y"}) EXPECT_TRUE(QVIsPlainName(good)) << good;
  // The explicit length 5 keeps the zero byte inside the string. Built from a plain literal it
  // would end at "nul", an acceptable name.
  for (const std::string &bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                std::string("/abs"), std::string("trail/"), std::string("nul\0x", 5)})
    EXPECT_FALSE(QVIsPlainName(bad)) << bad;
}

TEST(QVParseDecimal64, LeadingDigitsWithSaturation) {
  // Leading blanks and a sign are accepted, reading stops at the first other character, and text
  // without digits gives 0. Values out of range stick to the nearest limit: twenty nines give
  // INT64_MAX.
  const std::vector<std::pair<const char *, int64_t>> cases = {
      {"", 0},          {"abc", 0},   {"123", 123},        {"  77x", 77},
      {"-5", -5},       {"+9", 9},    {"1073741824", 1073741824LL},
      {"9223372036854775807", INT64_MAX}, {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
  };
  for (const auto &c : cases) EXPECT_EQ(QVParseDecimal64(c.first), c.second) << c.first;
}

TEST(QVSystemFolders, FreeSpaceAndDownloadFolder) {
  EXPECT_GT(QVFreeSpaceAt("/tmp"), 0);
  // -1 is the same "cannot be queried" value that makes the archive download skip its space check.
  EXPECT_EQ(QVFreeSpaceAt(""), -1);
  EXPECT_EQ(QVFreeSpaceAt("/no/such/folder/anywhere"), -1);

  struct FixedHome : QVUserFolders {
    std::string home;
    std::string homeFolder() const override { return home; }
  } folders;
  folders.home = "/home/player";
  EXPECT_EQ(QVDownloadCacheFolder(folders), "/home/player/Downloads/Veltane Mods");
  folders.home = "/home/player/";
  EXPECT_EQ(QVDownloadCacheFolder(folders), "/home/player/Downloads/Veltane Mods");
  // Without a home folder the result is empty too, not a "/Downloads" path at the root of the
  // disk.
  folders.home = "";
  EXPECT_EQ(QVDownloadCacheFolder(folders), "");

  const char *saved = getenv("HOME");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string savedHome = saved ? saved : "";
  setenv("HOME", "/srv/somebody", 1);
  EXPECT_EQ(QVSystemUserFolders().homeFolder(), "/srv/somebody");
  unsetenv("HOME");
  EXPECT_FALSE(QVSystemUserFolders().homeFolder().empty()) << "falls back to the account entry";
  // If HOME was not set at the start, the unsetenv above has already restored that state.
  if (saved) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
