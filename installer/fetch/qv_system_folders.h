#pragma once
// What the fetch step asks of the machine: free space on a volume and the
// user's home folder. Each sits behind a small interface so tests can hand in
// a fake volume or a home folder of their own.

#include <string>

// Bytes available to the user on the volume holding `path` (available blocks
// times the block size), or -1 when the path is empty or the volume cannot be
// queried.
long long QVFreeSpaceAt(const std::string &path);

class QVVolumeInfo {
 public:
  virtual ~QVVolumeInfo() = default;
  // As QVFreeSpaceAt: bytes free to the user, or -1 when unknown.
  virtual long long freeSpaceAt(const std::string &path) const = 0;
};

// The real volumes, through statvfs.
class QVSystemVolumeInfo : public QVVolumeInfo {
 public:
  long long freeSpaceAt(const std::string &path) const override { return QVFreeSpaceAt(path); }
  // One shared instance; it holds no state.
  static const QVSystemVolumeInfo &shared();
};

class QVUserFolders {
 public:
  virtual ~QVUserFolders() = default;
  // The user's home folder, or empty when it cannot be found.
  virtual std::string homeFolder() const = 0;
};

// $HOME, else the home folder of the user's account entry.
class QVSystemUserFolders : public QVUserFolders {
 public:
  std::string homeFolder() const override;
};

// The download cache: "Downloads" then "Veltane Mods" under the home folder;
// empty when there is no home folder.
std::string QVDownloadCacheFolder(const QVUserFolders &folders);
