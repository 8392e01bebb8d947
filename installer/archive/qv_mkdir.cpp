/*
 * Creates a folder and its missing ancestors, one level at a time from the top down, and remembers
 * each folder it made or found so that later paths with a common prefix skip those system calls.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "qv_archive.h"

namespace {

constexpr size_t kMaxPath = 2048;

// A name that already exists passes only if stat, which follows links, finds a directory there; a
// regular file fails.
bool qv_make_one_folder(const char *path) {
  if (mkdir(path, 0755) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool QVFolderMaker::make(const std::string &path) {
  const size_t length = path.size();
  if (length == 0 || length >= kMaxPath || path.find('\0') != std::string::npos) return false;
  if (m_known.count(path) != 0) return true;
  // Each prefix ending before a "/" (after the first character) and the whole
  // path; prefixes up to the longest one already known are skipped.
  size_t from = 1;
  // With "a/b" known, "a/b/c/d" gives from = 4, so only "a/b/c" and the whole path are made.
  for (size_t i = length - 1; i > 0; --i) {
    if (path[i] == '/' && m_known.count(path.substr(0, i)) != 0) {
      from = i + 1;
      break;
    }
  }
  for (size_t i = from; i < length; ++i) {
    if (path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (!qv_make_one_folder(prefix.c_str())) return false;
    m_known.insert(std::move(prefix));
  }
  if (!qv_make_one_folder(path.c_str())) return false;
  m_known.insert(path);
  return true;
}

bool qv_mkdir_p_c(const char *path) {
  if (path == nullptr) return false;
  const size_t length = strnlen(path, kMaxPath);
  if (length >= kMaxPath) return false;
  return QVFolderMaker().make(std::string(path, length));
}

bool qv_mkdir_p(const std::string &path) { return QVFolderMaker().make(path); }
