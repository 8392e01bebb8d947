/*
 * Answers named system queries from a table of raw bytes, and fills such a table with facts about
 * a Linux machine. The setters turn numbers and strings into bytes, and query() hands them out in
 * a size-then-read protocol. LinuxSysInfo's constructor does all its probing once, from /proc,
 * /sys and system calls or from values given in its sources, so later queries see a snapshot. A
 * fact that cannot be found is mostly left out of the table, which makes its query fail.
 */
#include "pf_sysinfo.h"

#include <dirent.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace pf {

// ---------------------------------------------------------------- table

bool TableSysInfo::query(const std::string &name, void *buffer, size_t *size) const {
  if (!size) return false;
  const auto it = m_values.find(name);
  if (it == m_values.end()) return false;
  const std::vector<uint8_t> &bytes = it->second;
  // A null buffer asks only for the size. This succeeds even for a name in m_failingReads, whose
  // actual read then fails.
  if (!buffer) {
    *size = bytes.size();
    return true;
  }
  // A buffer that is too small gets no partial copy, and *size keeps the caller's value.
  if (m_failingReads.count(name) || *size < bytes.size()) return false;
  // An empty vector's data() may be null, which memcpy must not be given.
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  *size = bytes.size();
  return true;
}

// Stored in the host's byte order, ready to be copied straight into an int32_t.
void TableSysInfo::setInt32(const std::string &name, int32_t value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  setBytes(name, std::move(bytes));
}

void TableSysInfo::setInt64(const std::string &name, int64_t value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  setBytes(name, std::move(bytes));
}

void TableSysInfo::setString(const std::string &name, const std::string &value) {
  std::vector<uint8_t> bytes(value.begin(), value.end());
  // The terminating zero is part of the stored size, so "arm64" takes 6 bytes.
  bytes.push_back(0);
  setBytes(name, std::move(bytes));
}

void TableSysInfo::setBytes(const std::string &name, std::vector<uint8_t> bytes) {
  m_values[name] = std::move(bytes);
  // A new value makes the name readable again, so a failing read has to be set up after the value.
  m_failingReads.erase(name);
}

void TableSysInfo::erase(const std::string &name) {
  m_values.erase(name);
  m_failingReads.erase(name);
}

// ---------------------------------------------------------------- Linux

namespace {

enum class Family { Unknown, Intel, Arm, Arm64, PowerPC };

// One row of a prefix table where order matters: "arm64" has to stand before "arm", or 64-bit
// machines would be taken for Arm. "armv7l" falls through to "arm".
struct MachineFamily {
  const char *prefix;
  Family family;
};

// Matched by prefix, first match wins.
const MachineFamily kFamilies[] = {
    {"x86_64", Family::Intel}, {"i386", Family::Intel},    {"i486", Family::Intel},  {"i586", Family::Intel},
    {"i686", Family::Intel},   {"aarch64", Family::Arm64}, {"arm64", Family::Arm64}, {"arm", Family::Arm},
    {"ppc", Family::PowerPC},  {"powerpc", Family::PowerPC},
};

struct FamilyType {
  Family family;
  int32_t type;
};

const FamilyType kFamilyTypes[] = {
    {Family::Intel, kCpuTypeX86}, {Family::Arm, kCpuTypeArm}, {Family::Arm64, kCpuTypeArm64},
    {Family::PowerPC, kCpuTypePowerPC},
};

// PowerPC processors by the name /proc/cpuinfo gives, to the Mach subtype.
struct PowerPCModel {
  const char *prefix;
  int32_t subtype;
};

const PowerPCModel kPowerPCModels[] = {
    {"750", 9}, {"7400", 10}, {"7410", 10}, {"7450", 11}, {"7445", 11},
    {"7447", 11}, {"7448", 11}, {"7455", 11}, {"970", 100}, {"PPC970", 100},
};

constexpr int32_t kSubtypeX86All = 3;

Family familyOf(const std::string &machine) {
  for (const MachineFamily &f : kFamilies)
    if (machine.compare(0, std::strlen(f.prefix), f.prefix) == 0) return f.family;
  return Family::Unknown;
}

// Text of nothing but white space becomes empty, which callers treat as no value.
std::string trim(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Reads at most a small file; system files here are short.
std::optional<std::string> readSmallFile(const std::string &path, size_t limit = 1 << 20) {
  // Reads up to the limit and then shrinks to what arrived, so the size the file system reports is
  // never relied on; files under /proc commonly report zero.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(limit, '\0');
  in.read(&text[0], std::streamsize(limit));
  text.resize(size_t(in.gcount()));
  return text;
}

// The values of the first "key : value" line of /proc/cpuinfo with this key.
std::optional<std::string> cpuinfoField(const std::string &cpuinfo, const std::string &key) {
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first colon, so a value may contain more of them.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (trim(line.substr(0, colon)) == key) return trim(line.substr(colon + 1));
  }
  return std::nullopt;
}

// Compares whole words, so "lm" is not found inside "lahf_lm".
bool hasFlag(const std::string &flags, const std::string &flag) {
  std::istringstream words(flags);
  std::string word;
  while (words >> word)
    if (word == flag) return true;
  return false;
}

// Leading decimal number of a text such as "2096.034" or "1250.000000MHz".
std::optional<double> leadingNumber(const std::string &text) {
  char *end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Fails when no digits were read. Writing the test as !(value > 0) turns away NaN along with
  // zero and negatives.
  if (end == text.c_str() || !(value > 0)) return std::nullopt;
  return value;
}

// Tries the sources in order and takes the first positive number. The cpufreq files are in kHz and
// the cpuinfo fields in MHz, hence the two factors: "1250.000000MHz" gives 1250000000.
std::optional<int64_t> clockHz(const LinuxSysSources &src, const std::string &cpuinfo) {
  static const char *const kFreqFiles[] = {"base_frequency", "cpuinfo_max_freq"};
  for (const char *file : kFreqFiles) {
    if (auto text = readSmallFile(src.sysRoot + "/devices/system/cpu/cpu0/cpufreq/" + file))
      if (auto khz = leadingNumber(trim(*text))) return int64_t(*khz * 1000.0);
  }
  static const char *const kMHzFields[] = {"cpu MHz", "clock"};
  for (const char *field : kMHzFields)
    if (auto text = cpuinfoField(cpuinfo, field))
      if (auto mhz = leadingNumber(*text)) return int64_t(*mhz * 1000000.0);
  return std::nullopt;
}

std::optional<std::string> modelName(const LinuxSysSources &src) {
  // A blank product name does not end the search; the device tree is asked next.
  if (auto name = readSmallFile(src.sysRoot + "/class/dmi/id/product_name", 4096)) {
    const std::string t = trim(*name);
    if (!t.empty()) return t;
  }
  if (auto model = readSmallFile(src.deviceTreeModelPath, 4096)) {
    // Device tree strings end in a zero byte, which trim() would keep; going through c_str() cuts
    // the text there.
    const std::string t = trim(std::string(model->c_str()));
    if (!t.empty()) return t;
  }
  return std::nullopt;
}

int32_t powerPCSubtype(const std::string &cpuinfo) {
  const std::optional<std::string> cpu = cpuinfoField(cpuinfo, "cpu");
  if (!cpu) return 0;
  // Prefixes let a longer name match: "7447A, altivec supported" finds "7447" and gives 11. An
  // unlisted processor gives 0.
  for (const PowerPCModel &m : kPowerPCModels)
    if (cpu->compare(0, std::strlen(m.prefix), m.prefix) == 0) return m.subtype;
  return 0;
}

// Memory installed: the kernel's memory blocks (present ones, online or not)
// times their size. MemTotal would give what is left after the firmware and
// the kernel took their share.
std::optional<int64_t> memoryBlocksBytes(const std::string &sysRoot) {
  const std::string folder = sysRoot + "/devices/system/memory";
  const std::optional<std::string> sizeText = readSmallFile(folder + "/block_size_bytes", 64);
  if (!sizeText) return std::nullopt;
  const std::string hex = trim(*sizeText);
  char *end = nullptr;
  const unsigned long long blockSize = std::strtoull(hex.c_str(), &end, 16);
  // The file holds bare hexadecimal, so "8000000" means 134217728 bytes. Trailing characters are
  // refused, and the upper bound keeps the later casts to int64_t positive.
  if (hex.empty() || *end != '\0' || blockSize == 0 || blockSize > (1ULL << 40)) return std::nullopt;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  int64_t blocks = 0;
  while (const struct dirent *entry = readdir(dir)) {
    const char *name = entry->d_name;
    // Only "memory" followed by nothing but digits is a block, such as "memory12"; other entries
    // in the folder are passed over.
    if (std::strncmp(name, "memory", 6) != 0 || name[6] == '\0') continue;
    if (std::all_of(name + 6, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; })) ++blocks;
  }
  closedir(dir);
  // The division tests for overflow before the product is formed. With 128 MiB blocks, 32 of them
  // make 4 GiB.
  if (blocks == 0 || blocks > INT64_MAX / int64_t(blockSize)) return std::nullopt;
  return blocks * int64_t(blockSize);
}

std::string kernelMachine() {
  struct utsname names;
  if (uname(&names) != 0) return "";
  return names.machine;
}

}  // namespace

// Values given in the sources take the place of probing: a non-empty machine name, or a processor
// count or memory size that is not negative. The family found from the machine name then decides
// which processor keys are set.
LinuxSysInfo::LinuxSysInfo(const LinuxSysSources &src) {
  const std::string machine = src.machine.empty() ? kernelMachine() : src.machine;
  // An unreadable cpuinfo is treated as empty, so lookups in it simply find nothing.
  const std::string cpuinfo = readSmallFile(src.cpuinfoPath).value_or("");
  const Family family = familyOf(machine);

  if (!machine.empty()) setString("hw.machine", machine);
  if (auto model = modelName(src)) setString("hw.model", *model);

  // An unknown family matches no row and gets no hw.cputype.
  for (const FamilyType &ft : kFamilyTypes)
    if (ft.family == family) setInt32("hw.cputype", ft.type);
  if (family == Family::Intel) setInt32("hw.cpusubtype", kSubtypeX86All);
  if (family == Family::Arm || family == Family::Arm64) setInt32("hw.cpusubtype", 0);
  const int32_t ppcSubtype = family == Family::PowerPC ? powerPCSubtype(cpuinfo) : 0;
  if (family == Family::PowerPC) setInt32("hw.cpusubtype", ppcSubtype);

  // A negative count means ask the system. A count of 0 is taken as given and leaves hw.ncpu out.
  const long cpus = src.processorCount >= 0 ? src.processorCount : sysconf(_SC_NPROCESSORS_CONF);
  if (cpus > 0) setInt32("hw.ncpu", int32_t(std::min<long>(cpus, INT32_MAX)));

  if (auto hz = clockHz(src, cpuinfo)) setInt64("hw.cpufrequency", *hz);

  int64_t memory = src.memoryBytes;
  // Negative means unknown from here on: first the memory blocks are tried, then sysinfo(). A
  // given 0 skips both and leaves the memory keys out.
  if (memory < 0) memory = memoryBlocksBytes(src.sysRoot).value_or(-1);
  struct sysinfo info;
  // totalram is counted in units of mem_unit bytes; widening both first keeps the product from
  // overflowing a 32-bit long.
  if (memory < 0 && sysinfo(&info) == 0) memory = int64_t(info.totalram) * int64_t(info.mem_unit);
  if (memory > 0) {
    setInt64("hw.memsize", memory);
    // Capped to fit 32 bits: with 8 GiB this holds 2147483647 while hw.memsize holds 8589934592.
    setInt32("hw.physmem", int32_t(std::min<int64_t>(memory, INT32_MAX)));
  }

  // This program runs natively, never under a translator.
  setInt32("sysctl.proc_translated", 0);
  if (family == Family::Arm64) setInt32("hw.optional.arm64", 1);
  if (family == Family::PowerPC) {
    // Searches the whole text, since the phrase can stand inside the "cpu" line's value rather
    // than in a field of its own.
    const bool altivec = cpuinfo.find("altivec supported") != std::string::npos;
    setInt32("hw.optional.altivec", altivec ? 1 : 0);
    // 100 is the subtype that kPowerPCModels gives the 970 rows.
    setInt32("hw.cpu64bit_capable", ppcSubtype == 100 ? 1 : 0);
  }
  if (family == Family::Intel) {
    // "lm" is the kernel's flag for long mode, the 64-bit mode of x86 processors. Missing flags
    // count as no 64-bit support, so both keys are set either way.
    const bool longMode = hasFlag(cpuinfoField(cpuinfo, "flags").value_or(""), "lm");
    setInt32("hw.cpu64bit_capable", longMode ? 1 : 0);
    setInt32("hw.optional.x86_64", longMode ? 1 : 0);
  }
  if (family == Family::Arm64) setInt32("hw.cpu64bit_capable", 1);
  if (family == Family::Arm) setInt32("hw.cpu64bit_capable", 0);
}

}  // namespace pf
