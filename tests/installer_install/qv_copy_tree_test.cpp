// copyTree and countFilesAt: what a shipped mod may bring in, links, progress,
// cancellation and the errors.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "install_test_support.h"
#include "qv_installer.h"

namespace {

using qvtest::CRecordingSink;
using qvtest::CScratchFolder;
using qvtest::ListFiles;
using qvtest::WriteFile;
using qvtest::WriteTree;

TEST(QVCopyTreeTest, LeavesOutGameCodeSavesPlayerFilesAndLinks) {
  CScratchFolder scratch;
  const std::string source = scratch / "source";
  // Names come in near pairs to pin down each rule: game code folders are skipped at the top and
  // with exact case, the save folder in any case, player settings at any depth, and .bak in lower
  // case.
  WriteTree(source, {
                        {"liblist.gam", "game"},
                        {"maps/a.bsp", "aaaa"},
                        {"maps/dlls/kept.txt", "a dlls folder below the top is content"},
                        {"maps/config.cfg", "player file below the top"},
                        {"Save/slot.sav", "s"},
                        {"SAVE2/kept.sav", "not the save folder"},
                        {"dlls/hl.dll", "x"},
                        {"dlls 2/hl.dll", "x"},
                        {"cl_dlls/client.dll", "x"},
                        {"cl_dlls 2/client.dll", "x"},
                        {"DLLS/kept.txt", "only the exact names are game code folders"},
                        {"config.cfg", "x"},
                        {"video.cfg", "x"},
                        {"opengl.cfg", "x"},
                        {"keyboard.cfg", "x"},
                        {".pellar_id", "x"},
                        {"sound/.DS_Store", "x"},
                        {"last-run.log", "x"},
                        {"models/old.mdl.bak", "x"},
                        {"models/kept.BAK", "x"},
                    });
  WriteFile(scratch / "outside/secret.txt", "outside the mod");
  ASSERT_EQ(symlink((scratch / "outside/secret.txt").c_str(), (source + "/maps/link.txt").c_str()), 0);
  ASSERT_EQ(symlink((scratch / "outside").c_str(), (source + "/linked_folder").c_str()), 0);
  // Following this link would recurse without end, and opening the pipe below for reading would
  // wait for a writer that never comes.
  ASSERT_EQ(symlink(source.c_str(), (source + "/maps/loop").c_str()), 0);
  ASSERT_EQ(mkfifo((source + "/maps/pipe").c_str(), 0644), 0);

  // No sink is given, so copying must work without anyone to report to.
  QVInstaller installer(nullptr, scratch / "res", scratch / "dest");
  int64_t bytes = 0;
  std::string error;
  const int64_t copied = installer.copyTree(source, scratch / "copy", "", &bytes, 0, &error);

  // In byte order, as ListFiles sorts: capitals come before small letters.
  const std::vector<std::string> expected = {"DLLS/kept.txt",     "SAVE2/kept.sav", "liblist.gam",
                                             "maps/a.bsp",        "maps/dlls/kept.txt", "models/kept.BAK"};
  EXPECT_EQ(ListFiles(scratch / "copy"), expected);
  EXPECT_EQ(copied, static_cast<int64_t>(expected.size())) << error;
  // Lengths of liblist.gam, maps/a.bsp, maps/dlls/kept.txt, SAVE2/kept.sav, DLLS/kept.txt and
  // models/kept.BAK, 108 in all; skipped files add nothing.
  EXPECT_EQ(bytes, 4 + 4 + 38 + 19 + 42 + 1);
}

TEST(QVCopyTreeTest, ReplacesExistingItemsAndReportsProgressEvery25Files) {
  CScratchFolder scratch;
  const std::string source = scratch / "source";
  // The sub-folder's name sorts before the files, so it is copied first. The progress values below
  // depend on that order.
  for (int i = 0; i < 30; ++i) WriteFile(source + "/a_sub/f" + std::to_string(100 + i), std::string(10, 'x'));
  for (int i = 0; i < 30; ++i) WriteFile(source + "/f" + std::to_string(100 + i), std::string(10, 'y'));
  WriteFile(scratch / "copy/f100/stale", "a folder where the file goes");

  CRecordingSink sink;
  QVInstaller installer(&sink, scratch / "res", scratch / "dest");
  int64_t bytes = 0;
  std::string error;
  // The total passed in is twice the 600 bytes really copied, so the fractions show that progress
  // is measured against the given total.
  EXPECT_EQ(installer.copyTree(source, scratch / "copy", "", &bytes, 1200, &error), 60) << error;
  EXPECT_EQ(bytes, 600);
  EXPECT_EQ(qvtest::ReadFile(scratch / "copy/f100"), std::string(10, 'y'));
  // The sub-folder reports at its 25th file; the top call at its own 50th
  // (its 30 from the sub-folder plus 20 of its own), not at 25 + 30.
  EXPECT_EQ(sink.m_progress, (std::vector<double>{250.0 / 1200, 500.0 / 1200}));

  CRecordingSink quiet;
  QVInstaller noTotal(&quiet, scratch / "res", scratch / "dest");
  // A total of 0 turns progress reports off, and the byte counter may be null.
  EXPECT_EQ(noTotal.copyTree(source, scratch / "copy2", "", nullptr, 0, &error), 60);
  EXPECT_TRUE(quiet.m_progress.empty());
}

TEST(QVCopyTreeTest, StopsWithTheFixedErrors) {
  CScratchFolder scratch;
  const std::string source = scratch / "source";
  WriteTree(source, {{"a", "1"}, {"b/c", "2"}, {"d", "3"}});
  std::string error;

  CRecordingSink cancelling;
  // The sink says no twice and yes at the third poll.
  cancelling.m_cancelAfterPolls = 2;
  QVInstaller cancelled(&cancelling, scratch / "res", scratch / "dest");
  EXPECT_EQ(cancelled.copyTree(source, scratch / "c1", "", nullptr, 0, &error), -1);
  EXPECT_EQ(error, "cancelled");

  QVInstaller installer(nullptr, scratch / "res", scratch / "dest");
  // Two levels are missing here. copyTree makes the destination folder itself but not its parents.
  const std::string noParent = scratch / "missing/deeper";
  EXPECT_EQ(installer.copyTree(source, noParent, "", nullptr, 0, &error), -1);
  EXPECT_EQ(error, "cannot create " + noParent);

  // A destination that is a file cannot take the entries.
  WriteFile(scratch / "c2", "a file");
  EXPECT_EQ(installer.copyTree(source, scratch / "c2", "", nullptr, 0, &error), -1);
  // The error names the first entry in sorted order, by its path relative to the source.
  EXPECT_EQ(error, "copy failed: a");

  EXPECT_EQ(installer.copyTree(scratch / "no-such-source", scratch / "c3", "", nullptr, 0, &error), -1);
  // When the source itself cannot be read there is no entry to name, so its full path is given.
  EXPECT_EQ(error, "copy failed: " + scratch / "no-such-source");

  ASSERT_EQ(mkdir((scratch / "empty").c_str(), 0755), 0);
  // Nothing to copy is a success with count 0, distinct from -1, and the destination is still
  // created.
  EXPECT_EQ(installer.copyTree(scratch / "empty", scratch / "c4", "", nullptr, 0, &error), 0);
  EXPECT_TRUE(qvtest::Exists(scratch / "c4"));
}

TEST(QVCountFilesTest, CountsWhatExistsWithoutDescendingIntoLinks) {
  CScratchFolder scratch;
  const std::string mod = scratch / "mod";
  WriteTree(mod, {{"a", ""}, {"maps/b", ""}, {"maps/deep/c", ""}});
  WriteFile(scratch / "outside/x", "");
  WriteFile(scratch / "outside/y", "");
  ASSERT_EQ(symlink((scratch / "outside/x").c_str(), (mod + "/file_link").c_str()), 0);
  ASSERT_EQ(symlink((scratch / "outside").c_str(), (mod + "/folder_link").c_str()), 0);
  ASSERT_EQ(symlink((scratch / "nowhere").c_str(), (mod + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink(mod.c_str(), (mod + "/maps/loop").c_str()), 0);
  // Three real files and the link to a file make 4. The linked folder's two files, the dangling
  // link and the loop add nothing.
  EXPECT_EQ(QVInstaller::countFilesAt(mod), 4);
  EXPECT_EQ(QVInstaller::countFilesAt(scratch / "nowhere"), 0);
}

}  // namespace
