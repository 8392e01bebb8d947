// Machine readings and the operating-system version: the sysctl-style query,
// the Linux answers from prepared /proc and /sys files, the property-list
// reader and the os-release fallback.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pf_osversion.h"
#include "pf_sysinfo.h"

namespace {

// Feeds prepared files to the system readers and checks what they report. A TempDir holds one
// test's imitation of /proc, /sys or os-release; its paths go into LinuxSysSources or
// LinuxSystemVersion, and its destructor removes the tree. readInt and readString wrap the
// two-step query, size first and then value, and turn a failure into nullopt, so a missing reading
// differs from a zero. ThisMachineAnswers uses the default sources instead and compares with
// uname.
class TempDir {
 public:
  TempDir() {
    char dir[] = "/tmp/pf_readings_XXXXXX";
    if (mkdtemp(dir)) m_path = dir;
  }
  ~TempDir() { std::filesystem::remove_all(m_path); }
  // Creates missing parent folders, replaces an existing file and returns the full path, ready for
  // a source field. The temporary stream closes at the end of its statement, so the text is
  // written out before a reader opens it.
  std::string write(const std::string &name, const std::string &text) const {
    const std::string path = m_path + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  const std::string &path() const { return m_path; }

 private:
  std::string m_path;
};

// Asks for the size first, then reads into a variable of that width; a 4-byte value is widened
// with its sign. A size other than 4 or 8, or a failure of either call, gives nullopt.
std::optional<int64_t> readInt(const pf::SysInfo &sys, const char *name) {
  size_t size = 0;
  if (!sys.query(name, nullptr, &size)) return std::nullopt;
  if (size == 4) {
    int32_t v = 0;
    size_t got = 4;
    if (!sys.query(name, &v, &got)) return std::nullopt;
    return v;
  }
  int64_t v = 0;
  size_t got = 8;
  if (size != 8 || !sys.query(name, &v, &got)) return std::nullopt;
  return v;
}

std::optional<std::string> readString(const pf::SysInfo &sys, const char *name) {
  size_t size = 0;
  if (!sys.query(name, nullptr, &size)) return std::nullopt;
  std::string buffer(size, '\0');
  if (!sys.query(name, &buffer[0], &size)) return std::nullopt;
  // The size includes the NUL, so going through c_str drops it; "x86_64" would otherwise compare
  // as seven characters.
  return std::string(buffer.c_str());
}

}  // namespace

TEST(SysInfoTable, AnswersLikeSysctl) {
  pf::TableSysInfo sys;
  sys.setInt32("four", -5);
  sys.setInt64("eight", 1LL << 40);
  sys.setString("text", "Mac");
  size_t size = 0;
  ASSERT_TRUE(sys.query("four", nullptr, &size));
  EXPECT_EQ(size, 4u);
  ASSERT_TRUE(sys.query("eight", nullptr, &size));
  EXPECT_EQ(size, 8u);
  ASSERT_TRUE(sys.query("text", nullptr, &size));
  EXPECT_EQ(size, 4u);  // the NUL counts
  char small[2];
  size = sizeof small;
  EXPECT_FALSE(sys.query("text", small, &size));
  EXPECT_FALSE(sys.query("missing", nullptr, &size));
  // After this the size can still be asked for, and only reading the value fails.
  sys.failReads("four");
  ASSERT_TRUE(sys.query("four", nullptr, &size));
  int32_t v = 0;
  size = 4;
  EXPECT_FALSE(sys.query("four", &v, &size));
}

TEST(LinuxSysInfo, IntelReadingsFromProcAndSys) {
  TempDir t;
  pf::LinuxSysSources src;
  src.cpuinfoPath = t.write("cpuinfo",
                            "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 2096.034\n"
                            "flags\t\t: fpu vme lm sse2\n\nprocessor\t: 1\n");
  src.sysRoot = t.path() + "/sys";
  src.deviceTreeModelPath = t.path() + "/none";
  t.write("sys/class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n");
  src.machine = "x86_64";
  // The prepared cpuinfo lists two processors, so an answer of 6 shows that the count comes from
  // this field.
  src.processorCount = 6;
  src.memoryBytes = 8LL << 30;
  const pf::LinuxSysInfo sys(src);
  EXPECT_EQ(readInt(sys, "hw.cputype"), 7);
  EXPECT_EQ(readInt(sys, "hw.cpusubtype"), 3);
  EXPECT_EQ(readInt(sys, "hw.ncpu"), 6);
  EXPECT_EQ(readInt(sys, "hw.cpufrequency"), 2096034000);
  EXPECT_EQ(readInt(sys, "hw.memsize"), 8LL << 30);
  EXPECT_EQ(readInt(sys, "hw.physmem"), INT32_MAX);  // the 32-bit value saturates
  EXPECT_EQ(readString(sys, "hw.model"), "Standard PC (Q35 + ICH9, 2009)");
  EXPECT_EQ(readString(sys, "hw.machine"), "x86_64");
  EXPECT_EQ(readInt(sys, "hw.cpu64bit_capable"), 1);
  EXPECT_EQ(readInt(sys, "hw.optional.x86_64"), 1);
  EXPECT_EQ(readInt(sys, "sysctl.proc_translated"), 0);
  // These names have no answer on this machine, which differs from an answer of 0 such as the one
  // above.
  EXPECT_FALSE(readInt(sys, "hw.optional.arm64"));
  EXPECT_FALSE(readInt(sys, "hw.optional.altivec"));

  // The frequency the kernel's cpufreq gives wins over /proc/cpuinfo.
  t.write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3500000\n");
  // cpufreq states kHz: 3500000 * 1000 = 3500000000 Hz, which needs the 8-byte form because it
  // exceeds INT32_MAX.
  EXPECT_EQ(readInt(pf::LinuxSysInfo(src), "hw.cpufrequency"), 3500000000LL);
}

TEST(LinuxSysInfo, OtherFamiliesAndMissingFacts) {
  TempDir t;
  pf::LinuxSysSources src;
  src.sysRoot = t.path() + "/sys";
  // The length 12 keeps the NUL after the 11 characters, as device-tree strings end in one;
  // without it the constructor would stop at the NUL.
  src.deviceTreeModelPath = t.write("model", std::string("PowerMac3,6\0", 12));
  src.cpuinfoPath = t.write("ppc", "cpu\t\t: 7447A, altivec supported\nclock\t\t: 1250.000000MHz\n");
  src.machine = "ppc";
  const pf::LinuxSysInfo ppc(src);
  EXPECT_EQ(readInt(ppc, "hw.cputype"), 18);
  EXPECT_EQ(readInt(ppc, "hw.cpusubtype"), 11);
  EXPECT_EQ(readInt(ppc, "hw.optional.altivec"), 1);
  EXPECT_EQ(readInt(ppc, "hw.cpu64bit_capable"), 0);
  EXPECT_EQ(readInt(ppc, "hw.cpufrequency"), 1250000000);
  EXPECT_EQ(readString(ppc, "hw.model"), "PowerMac3,6");

  src.cpuinfoPath = t.write("g5", "cpu\t\t: PPC970FX, altivec supported\n");
  // src still says ppc, so the PPC970FX line alone changes the subtype from 11 to 100 and makes
  // the processor 64-bit capable.
  EXPECT_EQ(readInt(pf::LinuxSysInfo(src), "hw.cpusubtype"), 100);
  EXPECT_EQ(readInt(pf::LinuxSysInfo(src), "hw.cpu64bit_capable"), 1);

  src.cpuinfoPath = t.path() + "/no-cpuinfo";
  src.deviceTreeModelPath = t.path() + "/no-model";
  src.machine = "aarch64";
  const pf::LinuxSysInfo arm(src);
  EXPECT_EQ(readInt(arm, "hw.cputype"), 16777228);
  EXPECT_EQ(readInt(arm, "hw.optional.arm64"), 1);
  EXPECT_FALSE(readInt(arm, "hw.cpufrequency"));
  EXPECT_FALSE(readString(arm, "hw.model"));

  src.machine = "mips";
  const pf::LinuxSysInfo unknown(src);
  // An unknown machine name yields no type and no 64-bit verdict, yet the name itself is still
  // passed on.
  EXPECT_FALSE(readInt(unknown, "hw.cputype"));
  EXPECT_FALSE(readInt(unknown, "hw.cpu64bit_capable"));
  EXPECT_EQ(readString(unknown, "hw.machine"), "mips");
}

TEST(LinuxSysInfo, MemoryIsWhatIsInstalled) {
  TempDir t;
  pf::LinuxSysSources src;
  src.sysRoot = t.path() + "/sys";
  src.machine = "x86_64";
  // Three blocks of 128 MiB; an offline block still counts, other entries do not.
  t.write("sys/devices/system/memory/block_size_bytes", "8000000\n");
  // memory0, memory1 and memory37 are the blocks; memory_tier and auto_online_blocks must not
  // raise the total.
  for (const char *entry : {"memory0/state", "memory1/state", "memory37/state", "memory_tier/x", "auto_online_blocks"})
    t.write(std::string("sys/devices/system/memory/") + entry, "online\n");
  t.write("sys/devices/system/memory/memory37/state", "offline\n");
  // The block size is hexadecimal without a prefix: 8000000 is 134217728 bytes, or 128 MiB.
  EXPECT_EQ(readInt(pf::LinuxSysInfo(src), "hw.memsize"), 3LL * 128 * 1048576);

  // Without usable blocks, the kernel's total.
  struct sysinfo info;
  ASSERT_EQ(sysinfo(&info), 0);
  // totalram counts units of mem_unit bytes; widening both before the product keeps it from
  // overflowing where long is 32 bits.
  const int64_t total = int64_t(info.totalram) * int64_t(info.mem_unit);
  // The block folders stay in place, so a size that is not hexadecimal, is zero or is empty is by
  // itself enough to bring in the kernel's total.
  for (const char *size : {"zz\n", "0\n", ""}) {
    t.write("sys/devices/system/memory/block_size_bytes", size);
    EXPECT_EQ(readInt(pf::LinuxSysInfo(src), "hw.memsize"), total) << size;
  }
}

TEST(LinuxSysInfo, ThisMachineAnswers) {
  const pf::LinuxSysInfo sys;
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(readString(sys, "hw.machine"), std::string(names.machine));
  EXPECT_GT(readInt(sys, "hw.ncpu").value_or(0), 0);
  EXPECT_GT(readInt(sys, "hw.memsize").value_or(0), 0);
}

TEST(Plist, ReadsTopLevelStrings) {
  // ProductName and ProductVersion come after the nested dictionary and other types, so the reader
  // must skip those whole and go on.
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "\t<key>ProductBuildVersion</key>\n\t<string>8S165</string>\n"
      "\t<!-- a comment -->\n"
      "\t<key>Nested</key>\n\t<dict><key>a</key><array><string>x</string><true/></array></dict>\n"
      "\t<key>Count</key>\n\t<integer>3</integer>\n"
      "\t<key>Flag</key>\n\t<false/>\n"
      "\t<key>Empty</key>\n\t<string/>\n"
      "\t<key>ProductName</key>\n\t<string>Mac OS X &amp; more</string>\n"
      "\t<key>ProductVersion</key>\n\t<string>10.4.11</string>\n"
      "</dict>\n</plist>\n";
  const auto dict = pf::parsePlistStrings(plist);
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->at("ProductVersion"), "10.4.11");
  EXPECT_EQ(dict->at("ProductBuildVersion"), "8S165");
  EXPECT_EQ(dict->at("ProductName"), "Mac OS X & more");
  // A self-closed string is kept as an empty value, while keys with other types are left out.
  EXPECT_EQ(dict->at("Empty"), "");
  EXPECT_EQ(dict->count("Count"), 0u);
  EXPECT_EQ(dict->count("Nested"), 0u);

  const char *const bad[] = {
      "", "not xml", "<plist><array></array></plist>", "<plist><dict><key>A</key><string>unterminated",
      "<plist><dict><key>A</key>", "<plist><dict><string>no key</string></dict></plist>",
  };
  for (const char *text : bad) EXPECT_FALSE(pf::parsePlistStrings(text)) << text;
}

TEST(SystemVersion, PlistFirstThenOsRelease) {
  TempDir t;
  const std::string osRelease = t.write("os-release",
                                        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                        "VERSION_ID=\"12\"\n# comment\nID=debian\n");
  const pf::LinuxSystemVersion fromRelease(t.path() + "/none.plist", osRelease, "6.1.0-test");
  auto dict = fromRelease.systemVersion();
  ASSERT_TRUE(dict);
  // A distribution's version is never given as a Mac's.
  EXPECT_EQ(dict->count("ProductVersion"), 0u);
  // Built from NAME and VERSION_ID, since this file has no VERSION; PRETTY_NAME would have added
  // "(bookworm)".
  EXPECT_EQ(dict->at(pf::kLinuxDistributionKey), "Debian GNU/Linux 12");
  EXPECT_EQ(dict->at("ProductName"), "Debian GNU/Linux");
  EXPECT_EQ(dict->at("ProductBuildVersion"), "6.1.0-test");

  // NAME comes first, followed by VERSION, or VERSION_ID when there is no VERSION, or nothing when
  // both are missing. Without NAME, PRETTY_NAME stands alone, so the 3 is not repeated; with
  // neither, "Linux" precedes the VERSION_ID.
  const struct {
    const char *release;
    const char *named;
  } kNames[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"NAME='Arch Linux'\nBUILD_ID=rolling\n", "Arch Linux"},
      {"PRETTY_NAME=\"Some OS 3\"\nVERSION_ID=3\n", "Some OS 3"},
      {"VERSION_ID=7\n", "Linux 7"},
  };
  for (const auto &c : kNames) {
    const auto named = pf::LinuxSystemVersion(t.path() + "/none.plist", t.write("named", c.release), "k").systemVersion();
    ASSERT_TRUE(named) << c.release;
    EXPECT_EQ(named->at(pf::kLinuxDistributionKey), c.named) << c.release;
  }

  const std::string plist = t.write("SystemVersion.plist",
                                    "<plist version=\"1.0\"><dict><key>ProductVersion</key><string>10.5.8</string>"
                                    "</dict></plist>");
  dict = pf::LinuxSystemVersion(plist, osRelease, "x").systemVersion();
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->at("ProductVersion"), "10.5.8");
  // Once the plist is read, neither os-release nor the kernel release fills its gaps.
  EXPECT_EQ(dict->count("ProductBuildVersion"), 0u);

  // The kernel release alone is not enough for an answer.
  EXPECT_FALSE(pf::LinuxSystemVersion(t.path() + "/a", t.path() + "/b", "x").systemVersion());
  const auto rolling = pf::LinuxSystemVersion(t.path() + "/a", t.write("rolling", "NAME='Arch'\n"), "k").systemVersion();
  ASSERT_TRUE(rolling);
  EXPECT_EQ(rolling->at("ProductName"), "Arch");
}
