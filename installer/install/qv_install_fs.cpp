/*
 * Does the low-level file work of an install: listing, reading, copying, replacing and removing
 * files, and locking a folder. Replacements share one path: a temporary file is created next to
 * the target, filled, flushed and renamed over it, so the target name holds either the old or the
 * new content. The steps run relative to an open folder descriptor, which keeps them in the same
 * folder even if its path changes. A process killed midway leaves a temporary file whose name
 * QVIsTemporaryName recognises and QVRemoveTemporaryFilesIn deletes. Failures are reported through
 * return values.
 */
#include "qv_install_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// liblist.gam, gameinfo.txt and the resource files are a few kilobytes; a
// file far beyond that is not one of them.
const off_t kMaxTextFileBytes = 16 * 1024 * 1024;
const size_t kCopyChunkBytes = 64 * 1024;

// Owns one descriptor and closes it once. A negative value means none, so the result of a failed
// open can be passed in directly and tested with valid().
class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd) : m_fd(fd) {}
  ~CFileDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  // Leaves the source at -1 so that only the new owner closes. QVRemoveTemporaryFilesIn needs this
  // to keep the objects in a vector.
  CFileDescriptor(CFileDescriptor &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  CFileDescriptor(const CFileDescriptor &) = delete;
  CFileDescriptor &operator=(const CFileDescriptor &) = delete;
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Closes now so that a failing close (a full disk on some file systems) is seen.
  bool closeChecked() {
    // The member is cleared before closing, so the destructor does not close the same number
    // again, even when this close fails.
    const int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
  }

 private:
  int m_fd;
};

// write may take fewer bytes than asked: if 40000 of 65536 are taken, the loop goes on with the
// remaining 25536. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Copies everything from `in` to `out`; adds the bytes to *bytes.
bool CopyStream(int in, int out, int64_t *bytes) {
  std::vector<char> buffer(kCopyChunkBytes);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(got))) return false;
    // Counted only after the whole piece is written, so a copy that fails later has still added
    // its earlier pieces.
    if (bytes) *bytes += got;
  }
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x". Without the two special cases
// the first two would have no usable folder to open.
std::string ParentFolder(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastComponent(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary names are "." + the final name + this marker + six letters or
// digits, so the leftover sweep can tell them from everything else.
const char kTemporaryMarker[] = ".qvtmp-";
// RandomSuffix and QVIsTemporaryName both rely on this length; a change makes the sweep pass over
// files left under the old one.
const size_t kTemporarySuffixLength = 6;
const char kTemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Has to accept the same characters as kTemporaryLetters, or the sweep would miss some temporary
// files.
bool IsTemporaryLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string RandomSuffix() {
  thread_local std::mt19937 generator{std::random_device{}()};
  // sizeof counts the closing NUL: 62 characters give 63, and minus 2 the last valid index is 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof kTemporaryLetters - 2);
  std::string suffix;
  for (size_t i = 0; i < kTemporarySuffixLength; ++i) suffix.push_back(kTemporaryLetters[pick(generator)]);
  return suffix;
}

// A new temporary file for `name` in the folder open as `folderFd`, open for
// writing; its name is in *tempName.
int CreateTemporaryIn(int folderFd, const std::string &name, std::string *tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = "." + name + kTemporaryMarker + RandomSuffix();
    // O_EXCL refuses a name that already exists, a link included, so another file is never opened
    // by chance. Mode 0600 keeps the content private until the final mode is set.
    const int fd = openat(folderFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *tempName = candidate;
      return fd;
    }
    // Only a name collision is worth another random name; other errors would most likely repeat.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// lstat does not follow a link, so a link at the path gives the fallback and not the mode of its
// target.
mode_t PermissionBitsOf(const std::string &path, mode_t fallback) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return fallback;
}

// Writes a temporary file in the folder through `fill`, flushes it and puts
// it in place of `name` in one step. Everything is relative to the open
// folder, so nothing is written through a link that replaces the folder's
// path meanwhile. A folder at `name` would refuse the rename, so it goes
// first (`folderPath` names the same folder for that).
template <typename Fill>
bool ReplaceFileAtomicallyIn(int folderFd, const std::string &folderPath, const std::string &name, mode_t mode,
                             Fill fill) {
  std::string tempName;
  CFileDescriptor fd(CreateTemporaryIn(folderFd, name, &tempName));
  if (!fd.valid()) return false;
  // fchmod sets the exact mode, which the umask would trim at creation. The fsync comes before the
  // rename so that after a crash the final name does not stand for data that never reached the
  // disk.
  const bool written = fill(fd.get()) && fchmod(fd.get(), mode) == 0 && fsync(fd.get()) == 0;
  // closeChecked stands first so that it runs even when writing failed.
  if (!fd.closeChecked() || !written) {
    unlinkat(folderFd, tempName.c_str(), 0);
    return false;
  }
  // The link itself is examined, not its target: a link to a folder is simply replaced by the
  // rename, and only a real folder is removed as a tree.
  struct stat info;
  if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
    QVRemoveTree(QVJoinPath(folderPath, name));
  if (renameat(folderFd, tempName.c_str(), folderFd, name.c_str()) != 0) {
    unlinkat(folderFd, tempName.c_str(), 0);
    return false;
  }
  // Flushes the folder entry, so the rename itself survives a crash. The result is not used
  // because the new file is already in place.
  fsync(folderFd);
  return true;
}

int OpenFolder(const std::string &path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The temporary file is made in the target's own folder because a rename cannot cross file
// systems. That folder must already exist.
template <typename Fill>
bool ReplaceFileAtomically(const std::string &path, mode_t mode, Fill fill) {
  const std::string folder = ParentFolder(path);
  CFileDescriptor folderFd(OpenFolder(folder));
  return folderFd.valid() && ReplaceFileAtomicallyIn(folderFd.get(), folder, LastComponent(path), mode, fill);
}

// The sub-folder `name` of the open folder as a real folder, open: whatever
// else is there (a link, a file) is replaced by an empty folder, so a link
// can never carry a write outside.
int OpenRealSubfolder(int folderFd, const std::string &name) {
  struct stat info;
  if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    // unlinkat without flags removes a link or file itself, never what a link points to.
    if (!S_ISDIR(info.st_mode) && unlinkat(folderFd, name.c_str(), 0) != 0) return -1;
  } else if (errno != ENOENT) {
    return -1;
  }
  // EEXIST is the normal case of a folder that was already there.
  if (mkdirat(folderFd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  // O_NOFOLLOW and O_DIRECTORY make the open fail if something else took the name after mkdirat.
  return openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Asks the open descriptor, not the path, so the file tested is the one then read. On success
// *info also supplies the mode for the copy.
bool IsRegularFile(const CFileDescriptor &fd, struct stat *info) {
  return fd.valid() && fstat(fd.get(), info) == 0 && S_ISREG(info->st_mode);
}

}  // namespace

std::string QVJoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Follows links, so a link whose target is gone counts as missing here, while QVPathIsPresent
// reports it as present.
bool QVPathExists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool QVIsDirectory(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool QVPathIsPresent(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool QVListDirectory(const std::string &folder, std::vector<std::string> *names) {
  names->clear();
  DIR *dir = opendir(folder.c_str());
  if (!dir) return false;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent *entry = readdir(dir);
    if (!entry) break;
    const std::string name(entry->d_name);
    if (name != "." && name != "..") names->push_back(name);
  }
  const bool complete = errno == 0;
  closedir(dir);
  // readdir promises no order; sorting gives callers a stable one. After a read error the names
  // found so far are still handed back, with false.
  std::sort(names->begin(), names->end());
  return complete;
}

// A path that is already gone counts as removed. Links are unlinked, not followed, so the tree
// behind one stays untouched.
bool QVRemoveTree(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  std::vector<std::string> names;
  QVListDirectory(path, &names);
  // Results of the children are ignored because the rmdir below fails if anything is left inside.
  for (const std::string &name : names) QVRemoveTree(QVJoinPath(path, name));
  return rmdir(path.c_str()) == 0 || errno == ENOENT;
}

bool QVReadTextFile(const std::string &path, std::string *text) {
  CFileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxTextFileBytes)
    return false;
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    // The size is tested again while reading because the file may have grown since fstat.
    if (data.size() + static_cast<size_t>(got) > static_cast<size_t>(kMaxTextFileBytes)) return false;
    data.append(buffer, static_cast<size_t>(got));
  }
  // Drops a UTF-8 byte order mark so that it does not stick to the first word. compare also copes
  // with texts shorter than three bytes.
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  *text = std::move(data);
  return true;
}

// An existing regular file keeps its permission bits; a new one gets 0644.
bool QVWriteFileAtomically(const std::string &path, const std::string &data) {
  return ReplaceFileAtomically(path, PermissionBitsOf(path, 0644),
                               [&data](int fd) { return WriteAll(fd, data.data(), data.size()); });
}

// Refuses a link as the source and a destination that already exists. The other two copy functions
// follow a source link and replace the destination.
bool QVCopyRegularFile(const std::string &source, const std::string &destination, int64_t *bytes) {
  CFileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat info;
  if (!in.valid() || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  CFileDescriptor out(open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           info.st_mode & 0777));
  if (!out.valid()) return false;
  const bool copied = CopyStream(in.get(), out.get(), bytes);
  // Closes first in either case, so a failing close also makes the copy fail.
  return out.closeChecked() && copied;
}

bool QVCopyFileAtomically(const std::string &source, const std::string &destination) {
  CFileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!IsRegularFile(in, &info)) return false;
  return ReplaceFileAtomically(destination, info.st_mode & 0777,
                               [&in](int fd) { return CopyStream(in.get(), fd, nullptr); });
}

bool QVCopyFileIntoSubfolder(const std::string &source, const std::string &folder, const std::string &subfolder,
                             const std::string &name) {
  CFileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  // The source is checked before OpenRealSubfolder, which may delete a link or file, so an
  // unusable source changes nothing.
  if (!IsRegularFile(in, &info)) return false;
  CFileDescriptor folderFd(OpenFolder(folder));
  if (!folderFd.valid()) return false;
  CFileDescriptor subFd(OpenRealSubfolder(folderFd.get(), subfolder));
  return subFd.valid() &&
         ReplaceFileAtomicallyIn(subFd.get(), QVJoinPath(folder, subfolder), name, info.st_mode & 0777,
                                 [&in](int fd) { return CopyStream(in.get(), fd, nullptr); });
}

bool QVIsTemporaryName(const std::string &name) {
  // In ".liblist.gam.qvtmp-a1B2c3" the marker is at 12 and the suffix begins at 19, leaving 25 -
  // 19 = 6 characters. A marker below 2 would mean no final name before it. Searching from the end
  // allows the marker to occur in the final name too.
  const size_t marker = name.rfind(kTemporaryMarker);
  if (name.size() < 2 || name[0] != '.' || marker == std::string::npos || marker < 2) return false;
  const size_t suffix = marker + sizeof kTemporaryMarker - 1;
  if (name.size() - suffix != kTemporarySuffixLength) return false;
  return std::all_of(name.begin() + static_cast<long>(suffix), name.end(), IsTemporaryLetter);
}

unsigned QVRemoveTemporaryFilesIn(const std::string &folder, const std::vector<std::string> &subfolders) {
  CFileDescriptor folderFd(OpenFolder(folder));
  if (!folderFd.valid()) return 0;
  // These numbers are only borrowed: folderFd and opened own them and must live until the loop
  // below is done.
  std::vector<int> folders = {folderFd.get()};
  std::vector<CFileDescriptor> opened;
  opened.reserve(subfolders.size());
  for (const std::string &name : subfolders) {
    // A link in place of a sub-folder is not ours to look into.
    opened.emplace_back(openat(folderFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.back().valid()) folders.push_back(opened.back().get());
  }
  unsigned removed = 0;
  for (int fd : folders) {
    // fdopendir takes over its descriptor and closedir closes it; the duplicate leaves fd open for
    // the unlinkat calls.
    const int listFd = dup(fd);
    DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
      if (listFd >= 0) close(listFd);
      continue;
    }
    // Names are collected first, so the folder does not change while readdir walks through it.
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir))
      if (QVIsTemporaryName(entry->d_name)) names.push_back(entry->d_name);
    closedir(dir);
    struct stat info;
    for (const std::string &name : names)
      if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode) &&
          unlinkat(fd, name.c_str(), 0) == 0)
        ++removed;
  }
  return removed;
}

// The destination must not exist yet, but its parent must. Links and special files are skipped
// without failing the copy. Listing comes before mkdir, so an unreadable source creates nothing.
bool QVCopyFolderPlain(const std::string &source, const std::string &destination) {
  std::vector<std::string> names;
  if (!QVListDirectory(source, &names)) return false;
  if (mkdir(destination.c_str(), 0755) != 0) return false;
  for (const std::string &name : names) {
    const std::string from = QVJoinPath(source, name);
    const std::string to = QVJoinPath(destination, name);
    struct stat info;
    if (lstat(from.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      if (!QVCopyFolderPlain(from, to)) return false;
    } else if (S_ISREG(info.st_mode)) {
      if (!QVCopyRegularFile(from, to, nullptr)) return false;
    }
  }
  return true;
}

QVFolderLock::~QVFolderLock() {
  if (m_fd >= 0) close(m_fd);
}

QVFolderLock::Result QVFolderLock::tryLock(const std::string &folder) {
  // A repeated call gives up the lock held so far before trying the new folder.
  if (m_fd >= 0) close(m_fd);
  m_fd = OpenFolder(folder);
  if (m_fd < 0) return Result::kUnavailable;
  int locked;
  // LOCK_NB returns at once when another holder has the lock; only an interrupted call is
  // repeated. The lock lasts as long as this descriptor stays open.
  while ((locked = flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) return Result::kLocked;
  // Read before close, which may change errno.
  const bool busy = errno == EWOULDBLOCK;
  close(m_fd);
  m_fd = -1;
  return busy ? Result::kBusy : Result::kUnavailable;
}

// Flushes the whole file system that holds the path, not just this one file, and waits for it.
bool QVSyncFileSystemOf(const std::string &path) {
  CFileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.valid() && syncfs(fd.get()) == 0;
}

bool QVExchangePaths(const std::string &first, const std::string &second) {
  // Swaps the two in one step, so neither name is missing in between. Both must exist on the same
  // file system, and it must support the exchange.
  return renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}
