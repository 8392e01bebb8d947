#pragma once
// Machine readings by name, answered the way sysctlbyname answers: ask with no
// buffer for the size, then read into a buffer of that size. Integer values
// are 4 or 8 bytes in the machine's order; strings carry their final NUL.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pf {

class SysInfo {
 public:
  virtual ~SysInfo() = default;
  // With buffer == nullptr stores the value's size in *size. Otherwise copies
  // the value when *size is large enough and stores the bytes copied. False
  // for an unknown name, a buffer too small or a failing read.
  virtual bool query(const std::string &name, void *buffer, size_t *size) const = 0;
};

// Readings from a table. The fake for tests, and the store behind the Linux
// readings.
class TableSysInfo : public SysInfo {
 public:
  bool query(const std::string &name, void *buffer, size_t *size) const override;

  void setInt32(const std::string &name, int32_t value);
  void setInt64(const std::string &name, int64_t value);
  void setString(const std::string &name, const std::string &value);
  void setBytes(const std::string &name, std::vector<uint8_t> bytes);
  void erase(const std::string &name);
  // The size is still reported, but reading the value fails.
  void failReads(const std::string &name) { m_failingReads.insert(name); }
  bool has(const std::string &name) const { return m_values.count(name) != 0; }

 private:
  std::map<std::string, std::vector<uint8_t>> m_values;
  std::set<std::string> m_failingReads;
};

// Where the Linux readings come from; tests point them at prepared files.
struct LinuxSysSources {
  std::string cpuinfoPath = "/proc/cpuinfo";
  std::string sysRoot = "/sys";
  std::string deviceTreeModelPath = "/proc/device-tree/model";
  std::string machine;  // empty: the kernel's (uname)
  long processorCount = -1;        // negative: sysconf
  int64_t memoryBytes = -1;        // negative: sysfs memory blocks, else sysinfo
};

// The readings the programs use, answered from uname, sysconf, sysinfo,
// /proc/cpuinfo and sysfs. What Linux cannot tell stays unknown. Memory is
// what is installed (the kernel's memory blocks), falling back to the
// kernel's total (MemTotal) where the blocks are not listed.
class LinuxSysInfo : public TableSysInfo {
 public:
  explicit LinuxSysInfo(const LinuxSysSources &sources = LinuxSysSources());
};

// Mach processor type numbers the readings use.
enum : int32_t {
  kCpuTypeX86 = 7,
  kCpuTypeX86_64 = 16777223,
  kCpuTypeArm = 12,
  kCpuTypeArm64 = 16777228,
  kCpuTypePowerPC = 18,
};

}  // namespace pf
