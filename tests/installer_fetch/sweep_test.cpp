// The sweep of leftovers: only what this program makes is removed, and a
// moved-aside mod folder is put back when the mod folder is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fetch_test_support.h"
#include "qv_fetch.h"
#include "qv_installer.h"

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
  const std::string aside = QVInstaller::kMovedAsideSuffix;
  // alpha: interrupted between moving the old folder aside and moving the new one in.
  MakeMod(dest / ("alpha" + aside), "previous alpha");
  MakeMod(dest / "alpha.partial", "new alpha, maybe incomplete");
  // beta: the new folder is in place; the old copy is stale.
  MakeMod(dest / "beta", "new beta");
  MakeMod(dest / ("beta" + aside), "previous beta");

  // A name that only ends like a moved-aside copy is nobody's.
  MakeMod(dest / aside, "not ours to judge");

  EXPECT_EQ(QVFetch::sweepLeftoversIn(dest.path().string(), {"alpha", "beta"}, nullptr), 3u);
  EXPECT_EQ(vt_test::ReadFile(dest / (aside + "/liblist.gam")), "not ours to judge");
  EXPECT_EQ(vt_test::ReadFile(dest / "alpha/liblist.gam"), "previous alpha");
  EXPECT_EQ(vt_test::ReadFile(dest / "beta/liblist.gam"), "new beta");
  for (const std::string &gone : {"alpha" + aside, std::string("alpha.partial"), "beta" + aside})
    EXPECT_FALSE(fs::exists(dest / gone)) << gone;
}

TEST(QVFetchSweep, RemovesTemporaryFilesOfAKilledLibraryReplacement) {
  TempDir dest;
  TempDir outside;
  MakeMod(dest / "alpha", "installed");
  fs::create_directories(dest / "alpha/dlls");
  fs::create_directories(dest / "alpha/cl_dlls");
  const char *const leftovers[] = {"alpha/.liblist.gam.qvtmp-Ab3dE9", "alpha/dlls/.alpha.dylib.qvtmp-x0x0x0",
                                   "alpha/cl_dlls/.client.dylib.qvtmp-ZZZZZZ"};
  const char *const kept[] = {"alpha/maps/.a.bsp.qvtmp-abcdef", "alpha/.liblist.gam.qvtmp-short",
                              "alpha/dlls/alpha.qvtmp-abcdef", "alpha/.x.qvtmp-abc-de"};
  for (const char *name : leftovers) vt_test::WriteFile(dest / name, "half");
  for (const char *name : kept) vt_test::WriteFile(dest / name, "someone's");
  // A link in place of a library folder is not looked into.
  vt_test::WriteFile(outside / ".client.dylib.qvtmp-abcdef", "elsewhere");
  MakeMod(dest / "beta", "installed");
  ASSERT_EQ(symlink(outside.path().c_str(), (dest / "beta/cl_dlls").c_str()), 0);

  RecordingSink sink;
  EXPECT_EQ(QVFetch::sweepLeftoversIn(dest.path().string(), {"alpha", "beta"}, &sink), 0u);
  EXPECT_TRUE(sink.logs.empty());
  for (const char *name : leftovers) EXPECT_FALSE(fs::exists(dest / name)) << name;
  for (const char *name : kept) EXPECT_TRUE(fs::exists(dest / name)) << name;
  EXPECT_TRUE(fs::exists(outside / ".client.dylib.qvtmp-abcdef"));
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
