/*
 * Answers questions about the machine through POSIX calls: the free bytes of a volume, the user's
 * home folder, and the cache folder built from it; failures come back as -1 or an empty string,
 * not as exceptions.
 */
#include "qv_system_folders.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

long long QVFreeSpaceAt(const std::string &path) {
  if (path.empty()) return -1;
  struct statvfs volume;
  if (statvfs(path.c_str(), &volume) != 0) return -1;
  const unsigned long long blocks = volume.f_bavail;
  // f_bavail is counted in f_frsize units; f_bsize stands in only when that field is zero.
  const unsigned long long blockSize = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
  if (blockSize != 0 && blocks > static_cast<unsigned long long>(LLONG_MAX) / blockSize) return LLONG_MAX;
  return static_cast<long long>(blocks * blockSize);
}

const QVSystemVolumeInfo &QVSystemVolumeInfo::shared() {
  static const QVSystemVolumeInfo volumes;
  return volumes;
}

std::string QVSystemUserFolders::homeFolder() const {
  const char *home = std::getenv("HOME");
  if (home && home[0] != '\0') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd *found = nullptr;
  // A missing account entry returns 0 with found left null, so both are tested. pw_dir points into
  // buffer and is copied into the returned string before buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return std::string();
  return found->pw_dir;
}

std::string QVDownloadCacheFolder(const QVUserFolders &folders) {
  const std::string home = folders.homeFolder();
  if (home.empty()) return std::string();
  const bool endsWithSlash = home.back() == '/';
  return home + (endsWithSlash ? "" : "/") + "Downloads/Veltane Mods";
}
