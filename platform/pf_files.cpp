/*
 * Treats paths as plain text split at slashes, and builds on that to find the program's bundle,
 * the user's folders and the name of a save's temporary sibling. mainBundle() gets the
 * executable's path and the override from the system, and bundleForExecutable() decides the layout
 * from the text alone, without looking at the disk. Nothing is cached, so each call sees the
 * environment and the volumes as they are at that moment.
 */
#include "pf_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace pf {

namespace {

bool endsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Works on the text only: "/a/b" gives "/a", "/b" gives "/", and "b" gives ".". A trailing slash
// counts as a separator, so "/a/b/" gives "/a/b".
std::string parentPath(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastPathComponent(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty side returns the other unchanged, so no stray slash turns a relative name into an
// absolute one.
std::string joinPath(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string Bundle::parentFolder() const { return parentPath(bundlePath); }

std::string Bundle::resource(const std::string &name) const { return joinPath(resourcesPath, name); }

Bundle bundleForExecutable(const std::string &executablePath, const std::string &resourcesOverride) {
  Bundle bundle;
  bundle.executablePath = executablePath;
  const std::string macos = parentPath(executablePath);
  const std::string contents = parentPath(macos);
  const std::string app = parentPath(contents);
  // All three names must match: "/x/Foo.app/Contents/MacOS/Foo" gives the bundle "/x/Foo.app",
  // while "/x/bin/foo" falls back to "/x/bin" for both folders.
  if (lastPathComponent(macos) == "MacOS" && lastPathComponent(contents) == "Contents" && endsWith(app, ".app")) {
    bundle.bundlePath = app;
    bundle.resourcesPath = joinPath(contents, "Resources");
  } else {
    bundle.bundlePath = macos;
    bundle.resourcesPath = macos;
  }
  if (!resourcesOverride.empty()) bundle.resourcesPath = resourcesOverride;
  return bundle;
}

Bundle mainBundle() {
  std::vector<char> buffer(PATH_MAX + 1, '\0');
  const ssize_t len = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  // readlink adds no terminator, so the returned length bounds the string.
  const std::string exe = len > 0 ? std::string(buffer.data(), size_t(len)) : std::string("./unknown");
  const char *override = std::getenv("VELTANE_RESOURCES");
  return bundleForExecutable(exe, override ? override : "");
}

std::string homeFolder() {
  const char *home = std::getenv("HOME");
  if (home && *home) return home;
  if (const struct passwd *pw = getpwuid(getuid()))
    if (pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string desktopFolder() { return joinPath(homeFolder(), "Desktop"); }

std::string downloadsFolder() { return joinPath(homeFolder(), "Downloads"); }

bool isDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool writeFileAtomically(const std::string &path, const std::string &bytes, std::string *reason) {
  // The system's reason for the first step that failed.
  const auto fail = [reason](int error) {
    if (reason) *reason = std::strerror(error);
    return false;
  };
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  std::string temp = joinPath(parentPath(path), "." + lastPathComponent(path) + ".XXXXXX");
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return fail(errno);
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns zero sets no errno, so it is reported as a full disk.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
  // mkstemp makes the file private; a saved document gets the usual mode.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once.
  umask(mask);
  // With a mask of 022 the file ends up as 0644.
  if (error == 0 && fchmod(fd, 0666 & ~mask) != 0) error = errno;
  // Closing can reveal a late write error, which must stop the rename; an earlier error is kept.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(name.data(), path.c_str()) != 0) error = errno;
  if (error == 0) return true;
  // The error was saved beforehand, since unlink may change errno.
  unlink(name.data());
  return fail(error);
}

std::optional<uint64_t> LinuxVolumeInfo::freeBytes(const std::string &path) const {
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  // Both factors are widened first so that the product is computed in 64 bits.
  return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

std::optional<bool> LinuxVolumeInfo::isReadOnly(const std::string &path) const {
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  return (vfs.f_flag & ST_RDONLY) != 0;
}

}  // namespace pf
