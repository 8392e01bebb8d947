/*
 * Handles archive member names as plain strings, without touching the file system: it converts
 * separators, detects absolute names and ".." parts, strips a root folder, validates UTF-8, and
 * joins or splits paths. The name checks recognise only '/', so backslashes have to be converted
 * first.
 */
#include "qv_member_path.h"

#include <algorithm>
#include <cstdint>

void qv_member_slashes(std::string *name) { std::replace(name->begin(), name->end(), '\\', '/'); }

bool qv_member_is_unsafe(const std::string &name) {
  if (name.empty() || name[0] == '/') return true;
  if (name.size() > 1 && name[1] == ':') return true;
  size_t start = 0;
  // A trailing slash leaves an empty last part, which passes; "a/.." yields "a", then ".." and is
  // reported.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

bool qv_member_under_root(const std::string &name, const std::string &root, std::string *relative) {
  if (root.empty() || root == ".") {
    *relative = name;
    return true;
  }
  const size_t prefix = root.size() + 1;
  // With root "app", prefix is 4: "app/x" gives "x", while "app/" has nothing left and "apple/x"
  // lacks the slash at index 3.
  if (name.size() <= prefix || name.compare(0, root.size(), root) != 0 || name[root.size()] != '/')
    return false;
  *relative = name.substr(prefix);
  return true;
}

namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that cannot start one.
size_t qv_utf8_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool qv_is_valid_utf8(const std::string &text) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const size_t length = qv_utf8_length(bytes[i]);
    // Rejecting a sequence cut off by the end keeps the reads of bytes[i + k] in bounds.
    if (length == 0 || length > size - i) return false;
    for (size_t k = 1; k < length; ++k)
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    // Overlong forms, surrogates and values past U+10FFFF.
    if (length == 3 && bytes[i] == 0xE0 && bytes[i + 1] < 0xA0) return false;
    if (length == 3 && bytes[i] == 0xED && bytes[i + 1] >= 0xA0) return false;
    if (length == 4 && bytes[i] == 0xF0 && bytes[i + 1] < 0x90) return false;
    if (length == 4 && bytes[i] == 0xF4 && bytes[i + 1] >= 0x90) return false;
    i += length;
  }
  return true;
}

std::string qv_join_path(const std::string &folder, const std::string &relative) {
  std::string joined = folder;
  while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  // An empty folder must not gain a slash, or the relative path would become absolute.
  if (joined.empty()) return relative;
  if (joined.back() != '/') joined += '/';
  return joined + relative;
}

std::string qv_parent_path(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the substring would be empty, so the root is returned explicitly.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
