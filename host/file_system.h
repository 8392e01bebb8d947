#pragma once
// The game folder as the engine's file services see it: the files under one
// folder on disk, and files held in memory that stand over a file of the same
// path (a test gives a map or a broken graph file without writing it). Server
// and client hosts share this one component.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vt::host {

class FileSystem {
 public:
  // The longest game folder path `gameDirectory` hands out, without its NUL.
  static constexpr size_t kMaxGameDirectory = 255;

  explicit FileSystem(std::string root = ".");

  // The game folder every relative path starts from. A path longer than
  // kMaxGameDirectory is refused (false): the game copies it into a fixed buffer.
  bool setRoot(std::string root);
  const std::string &root() const { return root_; }

  // An in-memory file, hiding a real one of the same path. `modified` is in
  // nanoseconds since the epoch; unset, the time of the call.
  void addFile(const std::string &path, std::string bytes, std::optional<int64_t> modified = {});
  void setModified(const std::string &path, int64_t modified);
  void removeFile(const std::string &path);
  // A path of the game folder that shows files kept elsewhere (paths as the
  // host was given them): the level the host loaded from its map and world
  // files reads as "maps/<level>.bsp". It reads as the first file and is as
  // new as the newest; while one of them is missing, it is missing too.
  void addLinkedFile(const std::string &path, std::vector<std::string> sources);

  // A path relative to the game folder that stays inside it: not absolute,
  // no ".." part, no NUL. Every service below refuses any other path.
  static bool IsSafePath(const std::string &path);
  // The real file's path for a relative path.
  std::string realPath(const std::string &path) const;

  bool exists(const std::string &path) const;
  std::optional<std::string> read(const std::string &path) const;
  std::optional<int64_t> modified(const std::string &path) const;

  // The engine's services. `loadFile` answers a malloc'd copy of the whole
  // file with one NUL after it (not counted in *length), or null.
  uint8_t *loadFile(const char *path, int *length) const;
  static void FreeFile(void *buffer);
  // Nonzero when both times are known; *comparison is -1, 0 or 1 as the first
  // file is older than, as old as or newer than the second.
  int compareFileTime(const char *first, const char *second, int *comparison) const;
  // Writes the game folder's path and its NUL (at most kMaxGameDirectory + 1 bytes).
  void gameDirectory(char *out) const;
  // Nonzero when "maps/<map>.bsp" exists.
  int isMapValid(const char *map) const;

 private:
  struct MemoryFile {
    std::string bytes;
    int64_t modified;
  };
  std::string root_;
  std::map<std::string, MemoryFile> memory_;
  std::map<std::string, std::vector<std::string>> linked_;
};

// A fresh empty folder under the temporary folder, removed with everything in
// it when the object goes: one game folder per test.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// CRC-32 as zip and PNG compute it (reflected polynomial 0xEDB88320, start
// and final xor 0xFFFFFFFF): Crc32Final(process(Crc32Init, "123456789")) is
// 0xCBF43926.
void Crc32Init(uint32_t *crc);
void Crc32ProcessBuffer(uint32_t *crc, const void *data, int length);
uint32_t Crc32Final(uint32_t crc);

}  // namespace vt::host
