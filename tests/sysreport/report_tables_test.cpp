// The report's decisions: every row of the reads-as, slice and OS-warning
// tables through fake readings, the 64-bit capability's fallback, the version
// number, and the integer and string readings.
#include <gtest/gtest.h>

#include "fake_mac.h"
#include "sr_report.h"

namespace {

const char kNoSlice[] = "NO SLICE - unrecognised CPU, please report this";
const char kNoPPCSlice[] = "NO SLICE for this PowerPC subtype - please report this";
// Subtypes 10, 11 and 100 share this text: they read as three different processors but load one
// slice, while subtype 9 has its own.
const char kPPC7400[] = "served by our ppc7400 slice (needs 10.3.9 to 10.5)";

// One row of readings and the texts they must lead to. FakeMac is filled by position, so {7, 4, 0,
// -1, 0, 1} is type 7, subtype 4, no arm64 and no translation reading, then a first 64-bit reading
// of 0 and a second of 1.
struct DecisionCase {
  const char *what;
  FakeMac mac;
  const char *readsAs;
  // nullptr leaves the slice unchecked, for rows that are only about which capability reading
  // wins.
  const char *slice;
};

}  // namespace

// The arm64 flag outweighs the type: type 7 with it still reads as arm64, while type 16777228
// without it reads as arm64 but gets no slice. For Intel the first capability reading decides
// unless it is absent or negative, and then the second does: 0 then 1 is 32-bit, -1 then 1 is
// 64-bit.
TEST(ReportTables, EveryReadsAsAndSliceRow) {
  const DecisionCase cases[] = {
      {"Apple Silicon under Rosetta", {7, 8, 1, 1, 1, 1},
       "arm64 (Apple Silicon), reporting as x86_64 under Rosetta 2",
       "this app is running under Rosetta 2; the game has a native arm64\n"
       "  slice (needs macOS 11 or newer) and runs it natively"},
      {"Apple Silicon native", {16777228, 2, 1, 0, 1, std::nullopt}, "arm64 (Apple Silicon)",
       "served by our native arm64 slice (needs macOS 11 or newer)"},
      {"64-bit Intel", intel(1), "x86_64 (64-bit capable Intel)", "served by our x86_64 slice (needs 10.6.8 or newer)"},
      {"64-bit Intel, x86_64 type, second reading", {16777223, 3, 0, -1, std::nullopt, 1},
       "x86_64 (64-bit capable Intel)", "served by our x86_64 slice (needs 10.6.8 or newer)"},
      {"32-bit Intel", intel(0), "i386 (32-bit-only Intel)",
       "served by our i386 slice - 32-bit-only Intel (Core Solo / Core Duo).\n"
       "  The game needs 10.6 Snow Leopard on this Mac"},
      {"32-bit Intel, second reading", {7, 4, 0, -1, std::nullopt, 0}, "i386 (32-bit-only Intel)",
       "served by our i386 slice - 32-bit-only Intel (Core Solo / Core Duo).\n"
       "  The game needs 10.6 Snow Leopard on this Mac"},
      {"first reading wins over the second", {7, 4, 0, -1, 0, 1}, "i386 (32-bit-only Intel)", nullptr},
      {"a negative first reading counts as unreported", {7, 4, 0, -1, -1, 1}, "x86_64 (64-bit capable Intel)",
       nullptr},
      {"Intel, capability unreported", intel(std::nullopt), "Intel, 64-bit capability not reported by this OS",
       "UNKNOWN - this OS does not report 64-bit capability.\n"
       "  If this Mac is a Core 2 Duo or newer it needs 10.6.8 to run the game.\n"
       "  Please report this, the exact model matters here"},
      {"32-bit ARM", {12, 9, 0, -1, std::nullopt, std::nullopt},
       "arm (32-bit), which is not a Mac; please report this", kNoSlice},
      {"PowerPC generic", powerpc(0), "ppc (generic)", kNoPPCSlice},
      {"PowerPC G3", powerpc(9), "ppc750", "served by our ppc750 slice (needs 10.3.9 to 10.5)"},
      {"PowerPC G4 7400", powerpc(10), "ppc7400", kPPC7400},
      {"PowerPC G4 7450", powerpc(11), "ppc7450", kPPC7400},
      {"PowerPC G5", powerpc(100), "ppc970", kPPC7400},
      {"PowerPC subtype 1", powerpc(1), "ppc (subtype 1)", kNoPPCSlice},
      {"64-bit ARM type without the arm64 flag", {16777228, 2, 0, -1, std::nullopt, std::nullopt},
       "arm64 (Apple Silicon)", kNoSlice},
      {"an unknown type", {99, 5, 0, -1, std::nullopt, std::nullopt}, "cputype 99 subtype 5", kNoSlice},
      {"unreadable type and subtype", {std::nullopt, std::nullopt, 0, -1, std::nullopt, std::nullopt},
       "cputype -1 subtype -1", kNoSlice},
  };
  for (const DecisionCase &c : cases) {
    SCOPED_TRACE(c.what);
    const pf::TableSysInfo sys = c.mac.sysinfo();
    const SRProcessor cpu = SRReadProcessor(sys);
    EXPECT_EQ(SRReadsAs(cpu), c.readsAs);
    if (c.slice) {
      EXPECT_EQ(SRSlice(cpu), c.slice);
    }
  }
}

// The rows stand on both sides of each limit. Subtype 100 on 10.5.99 is 10005099, still below
// 10006000, so it passes, and 10.6 is the first version called too new. Subtype 1 has no slice but
// is held to the PowerPC limits all the same. Intel of unknown capability, arm64 and 32-bit ARM
// get no warning, however old the version.
TEST(ReportTables, EveryWarningRow) {
  const char *const x86Old = "THIS OS IS TOO OLD: the x86_64 slice needs 10.6.8.";
  const char *const i386Old = "THIS OS IS TOO OLD: the game's i386 slice needs 10.6 Snow Leopard.";
  const char *const ppcOld = "THIS OS IS TOO OLD: the PowerPC slices need 10.3.9 Panther.";
  const char *const ppcNew =
      "THIS OS IS NEWER THAN ANY TESTED HERE: the PowerPC slices\n"
      "  were built for 10.3.9 through 10.5. If it works, please say so.";
  struct Case {
    FakeMac mac;
    std::optional<std::string> version;
    const char *warning;  // nullptr: none
  };
  const FakeMac rosetta{7, 8, 1, 1, 1, 1};
  const FakeMac silicon{16777228, 2, 1, 0, 1, std::nullopt};
  const Case cases[] = {
      {intel(1), "10.6", x86Old},          {intel(1), "10.6.7", x86Old},     {intel(1), "10.6.8", nullptr},
      {intel(1), "10.5.8", x86Old},        {intel(1), "11.2", nullptr},      {intel(0), "10.5.8", i386Old},
      {intel(0), "10.6", nullptr},         {intel(std::nullopt), "10.4", nullptr},
      {powerpc(9), "10.3", ppcOld},        {powerpc(9), "10.3.8", ppcOld},   {powerpc(9), "10.3.9", nullptr},
      {powerpc(10), "10.5.8", nullptr},    {powerpc(11), "10.5.99", nullptr}, {powerpc(100), "10.6", ppcNew},
      {powerpc(1), "10.6", ppcNew},        {powerpc(1), "10.2.8", ppcOld},   {rosetta, "10.4", nullptr},
      {rosetta, "14.0", nullptr},          {silicon, "10.3", nullptr},       {{12, 0, 0, -1, {}, {}}, "10.1", nullptr},
      {intel(1), "x.5", nullptr},          {intel(1), std::nullopt, nullptr}, {powerpc(9), "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version.value_or("(none)") + " / type " + std::to_string(c.mac.type.value_or(-1)));
    const pf::TableSysInfo sys = c.mac.sysinfo();
    // A version that gives no number, such as "x.5", an empty string or none at all, must end in
    // no warning rather than count as too old.
    const auto warning = SROSWarning(SRReadProcessor(sys), SRVersionNumber(c.version));
    // The text streamed after EXPECT_FALSE is evaluated only when the check fails, which is when
    // warning holds a value, so an empty optional is not dereferenced.
    if (c.warning)
      EXPECT_EQ(warning, std::optional<std::string>(c.warning));
    else
      EXPECT_FALSE(warning) << *warning;
  }
}

TEST(ReportTables, VersionNumbers) {
  struct Case {
    std::optional<std::string> text;
    std::optional<int64_t> number;
  };
  const Case cases[] = {
      {"10", 10000000},          {"10.3", 10003000},     {"10.3.9", 10003009},    {"10.6", 10006000},
      {"10.6.8", 10006008},      {"10.4.11", 10004011},  {"10.6.8.1", 10006008},  {"10..8", 10000008},
      {"10.6beta", 10006000},    {"11.0.1", 11000001},   {"x.5", std::nullopt},   {"0.9", std::nullopt},
      {"", std::nullopt},        {"-10.5", std::nullopt}, {std::nullopt, std::nullopt},
      {"99999999999.1", 2147483647001000LL},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SRVersionNumber(c.text), c.number) << c.text.value_or("(none)");
}

TEST(ReportReadings, IntegersBySizeAndStringsToTheirNul) {
  pf::TableSysInfo sys;
  // This value needs more than 32 bits, so a read that kept only four bytes could not return it.
  sys.setInt64("eight", -(1LL << 40));
  sys.setInt32("four", -2);
  // Two bytes are neither a 32-bit nor a 64-bit integer, so the caller's default of 7 must come
  // back and not the 1 these bytes might suggest.
  sys.setBytes("two", {1, 0});
  sys.setBytes("none", {});
  // The stored 5 differs from the default 7, which shows that a failed read yields the default and
  // not the table's value.
  sys.setInt32("failing", 5);
  sys.failReads("failing");
  EXPECT_EQ(SRSysctlInt(sys, "eight", 7), -(1LL << 40));
  EXPECT_EQ(SRSysctlInt(sys, "four", 7), -2);  // widened with its sign
  EXPECT_EQ(SRSysctlInt(sys, "two", 7), 7);
  EXPECT_EQ(SRSysctlInt(sys, "none", 7), 7);
  EXPECT_EQ(SRSysctlInt(sys, "failing", 7), 7);
  EXPECT_EQ(SRSysctlInt(sys, "missing", -1), -1);

  sys.setString("model", "PowerMac7,3");
  // Without a NUL the text ends where the bytes end.
  sys.setBytes("unterminated", {'a', 'b', 'c'});
  sys.setBytes("early-nul", {'a', 0, 'b', 0});
  // 0xE9 followed by a NUL is not valid UTF-8, so the byte is taken as Latin-1 and comes back as
  // the two bytes C3 A9.
  sys.setBytes("latin1", {'C', 0xE9, 0});
  sys.setString("failing-text", "x");
  sys.failReads("failing-text");
  EXPECT_EQ(SRSysctlString(sys, "model"), std::optional<std::string>("PowerMac7,3"));
  EXPECT_EQ(SRSysctlString(sys, "unterminated"), std::optional<std::string>("abc"));
  EXPECT_EQ(SRSysctlString(sys, "early-nul"), std::optional<std::string>("a"));
  EXPECT_EQ(SRSysctlString(sys, "latin1"), std::optional<std::string>("C\xC3\xA9"));
  // "none" was stored above with no bytes: a name that exists but holds nothing gives no string,
  // just like a missing one.
  EXPECT_FALSE(SRSysctlString(sys, "none"));
  EXPECT_FALSE(SRSysctlString(sys, "failing-text"));
  EXPECT_FALSE(SRSysctlString(sys, "missing"));
}

TEST(ReportReadings, TrackerAddressWithoutScheme) {
  EXPECT_EQ(SRAddressWithoutScheme("https://example.org/issues"), "example.org/issues");
  EXPECT_EQ(SRAddressWithoutScheme("example.org/issues"), "example.org/issues");
}
