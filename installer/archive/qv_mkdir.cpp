#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "qv_archive.h"

namespace {

constexpr size_t kMaxPath = 2048;

bool qv_make_one_folder(const char *path) {
  if (mkdir(path, 0755) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool qv_mkdir_p_c(const char *path) {
  if (path == nullptr) return false;
  const size_t length = strnlen(path, kMaxPath);
  if (length == 0 || length >= kMaxPath) return false;
  char prefix[kMaxPath];
  std::memcpy(prefix, path, length + 1);
  // Each prefix ending before a "/" (after the first character) and the whole path.
  for (size_t i = 1; i < length; ++i) {
    if (prefix[i] != '/') continue;
    prefix[i] = '\0';
    const bool made = qv_make_one_folder(prefix);
    prefix[i] = '/';
    if (!made) return false;
  }
  return qv_make_one_folder(prefix);
}

bool qv_mkdir_p(const std::string &path) {
  if (path.find('\0') != std::string::npos) return false;
  return qv_mkdir_p_c(path.c_str());
}
