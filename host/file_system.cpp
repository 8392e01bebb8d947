/*
 * Answers reads, existence checks and time queries for a game folder from three sources in turn:
 * files held in memory, paths linked to files elsewhere, then the disk under the root. The lookup
 * lives in read and modified; the engine-style services go through those two, so they share the
 * path check and the same order of sources. Disk files are looked at afresh on each call. A
 * self-deleting temporary folder and a table-driven CRC-32 stand beside it.
 */
#include "file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vt::host {

namespace {

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A regular file's modification time in nanoseconds since the epoch.
std::optional<int64_t> ModifiedOnDisk(const std::string &real) {
  struct stat info {};
  if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

std::optional<std::string> ReadFromDisk(const std::string &real) {
  // Rules out folders first: one can open as a stream on some platforms and would then pass for an
  // empty file.
  if (!ModifiedOnDisk(real)) return std::nullopt;
  std::ifstream in(real, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

FileSystem::FileSystem(std::string root) { setRoot(std::move(root)); }

bool FileSystem::setRoot(std::string root) {
  if (root.empty()) root = ".";
  // A refused path leaves the earlier root in place; 255 bytes pass, 256 do not.
  if (root.size() > kMaxGameDirectory) return false;
  root_ = std::move(root);
  return true;
}

void FileSystem::addFile(const std::string &path, std::string bytes, std::optional<int64_t> modified) {
  memory_[path] = {std::move(bytes), modified ? *modified : Now()};
}

void FileSystem::setModified(const std::string &path, int64_t modified) {
  auto found = memory_.find(path);
  // Reaches in-memory files only; for a linked or disk path nothing changes.
  if (found != memory_.end()) found->second.modified = modified;
}

void FileSystem::removeFile(const std::string &path) {
  // Nothing on disk is deleted, so a real file of the same path shows again.
  memory_.erase(path);
  linked_.erase(path);
}

void FileSystem::addLinkedFile(const std::string &path, std::vector<std::string> sources) {
  linked_[path] = std::move(sources);
}

bool FileSystem::IsSafePath(const std::string &path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // Looks at each part between separators, a backslash counting as one too. "maps/../x" gives
  // "maps" at 0 to 4, then ".." at 5 to 7, and is refused; "a..b" is a single part and passes.
  // Past the last separator, min turns npos into the path's length, and start then steps beyond it
  // to end the loop.
  while (start <= path.size()) {
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

std::string FileSystem::realPath(const std::string &path) const { return root_ + "/" + path; }

bool FileSystem::exists(const std::string &path) const { return modified(path).has_value(); }

std::optional<std::string> FileSystem::read(const std::string &path) const {
  if (!IsSafePath(path)) return std::nullopt;
  if (auto found = memory_.find(path); found != memory_.end()) return found->second.bytes;
  // The bytes come from the first source, but modified must find them all. It also answers nothing
  // for an empty list, which keeps front() from being reached on one.
  if (auto found = linked_.find(path); found != linked_.end())
    return modified(path) ? ReadFromDisk(found->second.front()) : std::nullopt;
  return ReadFromDisk(realPath(path));
}

std::optional<int64_t> FileSystem::modified(const std::string &path) const {
  if (!IsSafePath(path)) return std::nullopt;
  if (auto found = memory_.find(path); found != memory_.end()) return found->second.modified;
  if (auto found = linked_.find(path); found != linked_.end()) {
    std::optional<int64_t> newest;
    for (const std::string &source : found->second) {
      const std::optional<int64_t> time = ModifiedOnDisk(source);
      if (!time) return std::nullopt;
      // The first source seeds the maximum: times 5, 9 and 7 give 9.
      newest = std::max(newest.value_or(*time), *time);
    }
    return newest;
  }
  return ModifiedOnDisk(realPath(path));
}

uint8_t *FileSystem::loadFile(const char *path, int *length) const {
  if (length) *length = 0;
  const std::optional<std::string> bytes = path ? read(path) : std::nullopt;
  // The length travels as an int.
  if (!bytes || bytes->size() > static_cast<size_t>(INT32_MAX) - 1) return nullptr;
  // The extra byte holds the NUL, so an empty file still yields a buffer, unlike a missing one. It
  // must come from malloc because FreeFile releases it with free.
  auto *buffer = static_cast<uint8_t *>(std::malloc(bytes->size() + 1));
  if (!buffer) return nullptr;
  std::memcpy(buffer, bytes->data(), bytes->size());
  buffer[bytes->size()] = 0;
  if (length) *length = static_cast<int>(bytes->size());
  return buffer;
}

void FileSystem::FreeFile(void *buffer) { std::free(buffer); }

int FileSystem::compareFileTime(const char *first, const char *second, int *comparison) const {
  if (comparison) *comparison = 0;
  if (!first || !second) return 0;
  const std::optional<int64_t> a = modified(first);
  const std::optional<int64_t> b = modified(second);
  if (!a || !b) return 0;
  if (comparison) *comparison = *a < *b ? -1 : (*a > *b ? 1 : 0);
  return 1;
}

void FileSystem::gameDirectory(char *out) const {
  // Needs no length check because setRoot keeps the root within the limit.
  std::memcpy(out, root_.c_str(), root_.size() + 1);
}

int FileSystem::isMapValid(const char *map) const {
  return map && *map && exists(std::string("maps/") + map + ".bsp") ? 1 : 0;
}

ScratchFolder::ScratchFolder() {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vt-game-XXXXXX";
  // mkdtemp fills in the X's within the string itself. On failure path_ stays empty, and the
  // destructor then removes nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error code overload reports file system errors without throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

// --- CRC-32 -------------------------------------------------------------------

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Shifts low bit first, folding in the polynomial whenever a 1 drops out. For n = 128, seven
    // shifts leave 1 and the eighth gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

void Crc32Init(uint32_t *crc) { *crc = 0xFFFFFFFFu; }

// The running value stays in *crc, so data fed in several pieces, in order, gives the same result
// as one call.
void Crc32ProcessBuffer(uint32_t *crc, const void *data, int length) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  uint32_t c = *crc;
  for (int i = 0; i < length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  *crc = c;
}

uint32_t Crc32Final(uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

}  // namespace vt::host
