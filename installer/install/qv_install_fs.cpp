#include "qv_install_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// liblist.gam, gameinfo.txt and the resource files are a few kilobytes; a
// file far beyond that is not one of them.
const off_t kMaxTextFileBytes = 16 * 1024 * 1024;
const size_t kCopyChunkBytes = 64 * 1024;

class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd) : m_fd(fd) {}
  ~CFileDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  CFileDescriptor(const CFileDescriptor &) = delete;
  CFileDescriptor &operator=(const CFileDescriptor &) = delete;
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Closes now so that a failing close (a full disk on some file systems) is seen.
  bool closeChecked() {
    const int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
  }

 private:
  int m_fd;
};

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
    if (bytes) *bytes += got;
  }
}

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

// A temporary sibling of `path`, open for writing; its name is in *tempPath.
int CreateTemporarySibling(const std::string &path, std::string *tempPath) {
  std::string pattern = QVJoinPath(ParentFolder(path), "." + LastComponent(path) + ".qvtmp-XXXXXX");
  const int fd = mkostemp(&pattern[0], O_CLOEXEC);
  if (fd >= 0) *tempPath = pattern;
  return fd;
}

// Puts a finished temporary file in place of `path`. A folder there would
// refuse the rename, so it goes first; anything else is replaced in one step.
bool MoveTemporaryIntoPlace(const std::string &tempPath, const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) QVRemoveTree(path);
  if (rename(tempPath.c_str(), path.c_str()) != 0) {
    unlink(tempPath.c_str());
    return false;
  }
  return true;
}

mode_t PermissionBitsOf(const std::string &path, mode_t fallback) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return fallback;
}

bool SyncFolder(const std::string &folder) {
  CFileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && fsync(fd.get()) == 0;
}

// Writes a temporary sibling through `fill`, flushes it and puts it in place.
template <typename Fill>
bool ReplaceFileAtomically(const std::string &path, mode_t mode, Fill fill) {
  std::string tempPath;
  CFileDescriptor fd(CreateTemporarySibling(path, &tempPath));
  if (!fd.valid()) return false;
  const bool written = fill(fd.get()) && fchmod(fd.get(), mode) == 0 && fsync(fd.get()) == 0;
  if (!fd.closeChecked() || !written) {
    unlink(tempPath.c_str());
    return false;
  }
  if (!MoveTemporaryIntoPlace(tempPath, path)) return false;
  SyncFolder(ParentFolder(path));
  return true;
}

}  // namespace

std::string QVJoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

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
    errno = 0;
    const dirent *entry = readdir(dir);
    if (!entry) break;
    const std::string name(entry->d_name);
    if (name != "." && name != "..") names->push_back(name);
  }
  const bool complete = errno == 0;
  closedir(dir);
  std::sort(names->begin(), names->end());
  return complete;
}

bool QVRemoveTree(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  std::vector<std::string> names;
  QVListDirectory(path, &names);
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
    if (data.size() + static_cast<size_t>(got) > static_cast<size_t>(kMaxTextFileBytes)) return false;
    data.append(buffer, static_cast<size_t>(got));
  }
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  *text = std::move(data);
  return true;
}

bool QVWriteFileAtomically(const std::string &path, const std::string &data) {
  return ReplaceFileAtomically(path, PermissionBitsOf(path, 0644),
                               [&data](int fd) { return WriteAll(fd, data.data(), data.size()); });
}

bool QVCopyRegularFile(const std::string &source, const std::string &destination, int64_t *bytes) {
  CFileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat info;
  if (!in.valid() || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  CFileDescriptor out(open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           info.st_mode & 0777));
  if (!out.valid()) return false;
  const bool copied = CopyStream(in.get(), out.get(), bytes);
  return out.closeChecked() && copied;
}

bool QVCopyFileAtomically(const std::string &source, const std::string &destination) {
  CFileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!in.valid() || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ReplaceFileAtomically(destination, info.st_mode & 0777,
                               [&in](int fd) { return CopyStream(in.get(), fd, nullptr); });
}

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

bool QVSyncFileSystemOf(const std::string &path) {
  CFileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.valid() && syncfs(fd.get()) == 0;
}

bool QVExchangePaths(const std::string &first, const std::string &second) {
  return renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}
