#pragma once
// The operating system's version facts as a dictionary of strings, in the
// keys of the system's version property list ("ProductVersion",
// "ProductBuildVersion", "ProductName").

#include <map>
#include <optional>
#include <string>

namespace pf {

using StringDictionary = std::map<std::string, std::string>;

// The string values of the top-level dictionary of an XML property list;
// values of other kinds are skipped. None when the text is not such a list.
std::optional<StringDictionary> parsePlistStrings(const std::string &xml);
std::optional<StringDictionary> readPlistStrings(const std::string &path);

// KEY=VALUE lines of an os-release file, quotes removed.
StringDictionary parseOsRelease(const std::string &text);

class SystemVersionSource {
 public:
  virtual ~SystemVersionSource() = default;
  virtual std::optional<StringDictionary> systemVersion() const = 0;
};

// Where the facts come from a Linux distribution rather than a Mac, its name
// and version as one text ("Debian GNU/Linux 12 (bookworm)"). Such a
// dictionary has no "ProductVersion": a distribution's version number is not
// a Mac OS version and must never be judged as one.
extern const char *const kLinuxDistributionKey;

// The version property list where one exists at `plistPath`; otherwise the
// distribution's os-release (ProductName from NAME, kLinuxDistributionKey
// from NAME and VERSION) with the kernel release as ProductBuildVersion.
class LinuxSystemVersion : public SystemVersionSource {
 public:
  explicit LinuxSystemVersion(std::string plistPath = "/System/Library/CoreServices/SystemVersion.plist",
                              std::string osReleasePath = "/etc/os-release", std::string kernelRelease = "");
  std::optional<StringDictionary> systemVersion() const override;

 private:
  std::string m_plistPath, m_osReleasePath, m_kernelRelease;
};

class FakeSystemVersion : public SystemVersionSource {
 public:
  explicit FakeSystemVersion(std::optional<StringDictionary> dict = std::nullopt) : m_dict(std::move(dict)) {}
  std::optional<StringDictionary> systemVersion() const override { return m_dict; }
  void set(std::optional<StringDictionary> dict) { m_dict = std::move(dict); }

 private:
  std::optional<StringDictionary> m_dict;
};

}  // namespace pf
