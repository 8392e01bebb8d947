#pragma once
// Places and volumes: the application bundle's layout, the user's folders,
// and what a volume says about free space and writability.

#include <cstdint>
#include <optional>
#include <string>

namespace pf {

// "<Name>.app/Contents/MacOS/<executable>" with "Contents/Resources" beside
// it. Outside such a layout the executable's folder stands for the bundle and
// for its resources.
struct Bundle {
  std::string executablePath;
  std::string bundlePath;
  std::string resourcesPath;

  // The folder that holds the bundle ("beside the application").
  std::string parentFolder() const;
  std::string resource(const std::string &name) const;
};

// The layout around an executable path. A non-empty `resourcesOverride`
// replaces the resources folder.
Bundle bundleForExecutable(const std::string &executablePath, const std::string &resourcesOverride = "");
// The running program's bundle; the environment variable VELTANE_RESOURCES,
// when set, overrides the resources folder.
Bundle mainBundle();

// $HOME, else the password database's home folder.
std::string homeFolder();
std::string desktopFolder();
std::string downloadsFolder();

bool isDirectory(const std::string &path);
bool isRegularFile(const std::string &path);
std::string parentPath(const std::string &path);
std::string lastPathComponent(const std::string &path);
std::string joinPath(const std::string &folder, const std::string &name);

// Writes the whole text to a temporary sibling and renames it over `path`, so
// the file is either the old one or the complete new one.
// `reason`, when given, receives the system's reason for a failure.
bool writeFileAtomically(const std::string &path, const std::string &bytes, std::string *reason = nullptr);

class VolumeInfo {
 public:
  virtual ~VolumeInfo() = default;
  // Bytes an unprivileged user may still write on the path's volume.
  virtual std::optional<uint64_t> freeBytes(const std::string &path) const = 0;
  // Whether the volume is mounted read-only; none when it cannot be asked.
  virtual std::optional<bool> isReadOnly(const std::string &path) const = 0;
};

class LinuxVolumeInfo : public VolumeInfo {
 public:
  std::optional<uint64_t> freeBytes(const std::string &path) const override;
  std::optional<bool> isReadOnly(const std::string &path) const override;
};

class FakeVolumeInfo : public VolumeInfo {
 public:
  std::optional<uint64_t> freeBytes(const std::string &path) const override { return m_free; }
  std::optional<bool> isReadOnly(const std::string &path) const override { return m_readOnly; }
  void setFreeBytes(std::optional<uint64_t> bytes) { m_free = bytes; }
  void setReadOnly(std::optional<bool> readOnly) { m_readOnly = readOnly; }

 private:
  std::optional<uint64_t> m_free;
  std::optional<bool> m_readOnly = false;
};

}  // namespace pf
