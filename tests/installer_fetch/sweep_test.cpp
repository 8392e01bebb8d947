// The sweep of leftovers: only what this program makes is removed, and a
// moved-aside mod folder is put back when the mod folder is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fetch_test_support.h"
#include "qv_fetch.h"

namespace {

using vt_test::RecordingSink;
using vt_test::TempDir;
namespace fs = std::filesystem;

void MakeMod(const std::string &folder, const std::string &marker) {
  fs::create_directories(folder + "/maps");
  vt_test::WriteFile(folder + "/liblist.gam", marker);
}

TEST(QVFetchSweep, RemovesOnlyWhatThisProgramMakes) {
  TempDir dest;
  fs::create_directories(dest / ".qv-staging/alpha/maps");
  MakeMod(dest / "alpha.partial", "half-copied");
  MakeMod(dest / "beta", "installed");
  MakeMod(dest / "beta.partial", "old copy after a swap");
  // The destination may be the home folder: the user's own things stay.
  fs::create_directories(dest / "Photos.partial");
  fs::create_directories(dest / "Thesis.staging");
  vt_test::WriteFile(dest / "notes.partial", "mine");
  fs::create_directories(dest / "gamma.partial.keep");

  RecordingSink sink;
  EXPECT_EQ(QVFetch::sweepLeftoversIn(dest.path().string(), {"alpha", "beta", "gamma"}, &sink), 3u);
  EXPECT_EQ(sink.logs, std::vector<std::string>({"Cleared 3 leftover folder(s) from an interrupted run."}));
  EXPECT_FALSE(fs::exists(dest / ".qv-staging"));
  EXPECT_FALSE(fs::exists(dest / "alpha.partial"));
  EXPECT_FALSE(fs::exists(dest / "beta.partial"));
  for (const char *kept : {"beta", "Photos.partial", "Thesis.staging", "notes.partial", "gamma.partial.keep"})
    EXPECT_TRUE(fs::exists(dest / kept)) << kept;
}

TEST(QVFetchSweep, MovedAsideCopyIsPutBackOrDropped) {
  TempDir dest;
  const std::string aside = QVFetch::kAsideSuffix;
  // alpha: interrupted between moving the old folder aside and moving the new one in.
  MakeMod(dest / ("alpha" + aside), "previous alpha");
  MakeMod(dest / "alpha.partial", "new alpha, maybe incomplete");
  // beta: the new folder is in place; the old copy is stale.
  MakeMod(dest / "beta", "new beta");
  MakeMod(dest / ("beta" + aside), "previous beta");

  EXPECT_EQ(QVFetch::sweepLeftoversIn(dest.path().string(), {"alpha", "beta"}, nullptr), 3u);
  EXPECT_EQ(vt_test::ReadFile(dest / "alpha/liblist.gam"), "previous alpha");
  EXPECT_EQ(vt_test::ReadFile(dest / "beta/liblist.gam"), "new beta");
  for (const std::string &gone : {"alpha" + aside, std::string("alpha.partial"), "beta" + aside})
    EXPECT_FALSE(fs::exists(dest / gone)) << gone;
}

TEST(QVFetchSweep, UnsafeNamesAndLinksAreNeverFollowed) {
  TempDir dest;
  TempDir outside;
  MakeMod(outside / "precious", "keep me");
  // A link named like a work folder: the link goes, what it points at stays.
  ASSERT_EQ(symlink((outside / "precious").c_str(), (dest / "alpha.partial").c_str()), 0);
  fs::create_directories(dest / ".partial");
  fs::create_directories(dest / "...partial");

  RecordingSink sink;
  EXPECT_EQ(QVFetch::sweepLeftoversIn(dest.path().string(), {"alpha", "", ".", "..", "x/y", "alpha"}, &sink), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dest / "alpha.partial")));
  EXPECT_EQ(vt_test::ReadFile(outside / "precious/liblist.gam"), "keep me");
  EXPECT_TRUE(fs::exists(dest / ".partial"));
  EXPECT_TRUE(fs::exists(dest / "...partial"));
}

TEST(QVFetchSweep, NothingToDoLogsNothing) {
  TempDir dest;
  MakeMod(dest / "alpha", "installed");
  RecordingSink sink;
  EXPECT_EQ(QVFetch::sweepLeftoversIn(dest.path().string(), {"alpha"}, &sink), 0u);
  EXPECT_TRUE(sink.logs.empty());
  EXPECT_EQ(QVFetch::sweepLeftoversIn("", {"alpha"}, &sink), 0u);
  EXPECT_EQ(QVFetch::sweepLeftoversIn(dest / "missing", {"alpha"}, &sink), 0u);
}

}  // namespace
