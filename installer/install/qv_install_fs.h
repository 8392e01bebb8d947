#pragma once
// The file operations installing a mod is made of. None of them follows a
// symbolic link when it deletes or replaces something, so a link inside a
// mod folder can never steer a change outside it.

#include <cstdint>
#include <string>
#include <vector>

std::string QVJoinPath(const std::string &folder, const std::string &name);

// Links followed.
bool QVPathExists(const std::string &path);
bool QVIsDirectory(const std::string &path);
// Links not followed: true for anything at the path, dangling links included.
bool QVPathIsPresent(const std::string &path);

// The direct entries of a folder, sorted by name; false when it cannot be read.
bool QVListDirectory(const std::string &folder, std::vector<std::string> *names);

// Removes whatever is at the path, a folder with everything in it; a link is
// removed itself. True when nothing is left there.
bool QVRemoveTree(const std::string &path);

// Reads a whole text file (a leading UTF-8 byte order mark dropped); false
// when it cannot be read or is implausibly large for a text file.
bool QVReadTextFile(const std::string &path, std::string *text);

// Replaces the file at `path` in one step, keeping the old file's permission
// bits, so a crash leaves either the old or the new contents.
bool QVWriteFileAtomically(const std::string &path, const std::string &data);

// Copies a regular file to `destination`, which must not exist; adds the bytes
// copied to *bytes.
bool QVCopyRegularFile(const std::string &source, const std::string &destination, int64_t *bytes);

// Copies a regular file over `destination` in one step (whatever was there,
// link or folder, is replaced rather than written through).
bool QVCopyFileAtomically(const std::string &source, const std::string &destination);

// Copies a regular file in one step to `name` inside the sub-folder
// `subfolder` of `folder`. The sub-folder is made a real folder first: a link
// or file in its place is replaced (what a link points at is never touched).
bool QVCopyFileIntoSubfolder(const std::string &source, const std::string &folder, const std::string &subfolder,
                             const std::string &name);

// True for the names of the temporary files the one-step replacements above
// write beside their target.
bool QVIsTemporaryName(const std::string &name);
// Removes such temporary files, left by a killed run, directly inside
// `folder` and inside those of its `subfolders` that are real folders. The
// number removed.
unsigned QVRemoveTemporaryFilesIn(const std::string &folder, const std::vector<std::string> &subfolders);

// Copies a folder with everything in it, leaving out links and anything that
// is neither a folder nor a regular file. `destination` must not exist.
bool QVCopyFolderPlain(const std::string &source, const std::string &destination);

// An exclusive lock on a folder, held from tryLock until the object goes
// (or the process ends, however it ends). Other copies of the program that
// ask for the same folder are refused; nothing is written into the folder.
class QVFolderLock {
 public:
  enum class Result { kLocked, kBusy, kUnavailable };

  QVFolderLock() = default;
  ~QVFolderLock();
  QVFolderLock(const QVFolderLock &) = delete;
  QVFolderLock &operator=(const QVFolderLock &) = delete;

  // kBusy: another holder has it. kUnavailable: the folder cannot be opened
  // (nothing to protect yet).
  Result tryLock(const std::string &folder);

 private:
  int m_fd = -1;
};

// Flushes the file system holding `path` to disk; true when it was done.
bool QVSyncFileSystemOf(const std::string &path);

// Swaps two paths in one step; false (errno set) where the file system cannot.
bool QVExchangePaths(const std::string &first, const std::string &second);
