/*
 * Builds the plain-text system report by reading the processor, OS version, screen and OpenGL
 * through the interfaces in SRSources and appending one section after another to a string.
 * Processor facts are gathered into an SRProcessor, which ordered tables then turn into a
 * description, a matching game slice and, with the version number, an optional OS warning. In
 * those tables the first matching row wins, so row order is part of the logic. Values that cannot
 * be read become a fallback such as "unknown" or -1, or their line is left out, so one failed
 * reading does not stop the report.
 */
#include "sr_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qv_pak.h"

#ifndef SR_ISSUE_TRACKER_URL
#error "SR_ISSUE_TRACKER_URL is set by the build (VT_ISSUE_TRACKER_URL)"
#endif

const char *const kSRIssueTracker = SR_ISSUE_TRACKER_URL;

namespace {

// The facts of this build that the report states about itself.
#if defined(__x86_64__)
const char kSRRunningArch[] = "x86_64";
#elif defined(__aarch64__)
const char kSRRunningArch[] = "arm64";
#elif defined(__i386__)
const char kSRRunningArch[] = "i386";
#elif defined(__powerpc__)
const char kSRRunningArch[] = "ppc";
#else
const char kSRRunningArch[] = "unknown";
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const char kSRByteOrder[] = "big-endian";
#else
const char kSRByteOrder[] = "little-endian";
#endif
// Describes this build, not the processor: 8-byte pointers give 64, 4-byte pointers give 32.
const int kSRPointerBits = int(sizeof(void *) * 8);

// The attribute makes the compiler check literal formats against their arguments. Formats taken
// from a table at run time get no such check, so their conversions must be matched to the
// arguments by hand.
void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Formats in two passes, first to measure and then to write, so no line is cut at a fixed size. An
// empty result or a formatting error appends nothing.
void appendf(std::string &out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args fresh for
  // the second pass.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    // The extra byte holds the terminator that vsnprintf writes; only the needed characters are
    // appended.
    std::vector<char> buffer(size_t(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.append(buffer.data(), size_t(needed));
  }
  va_end(args);
}

// 8-bit text that is not UTF-8 is taken as Latin-1, so the report stays UTF-8.
std::string eightBitToUTF8(const std::string &bytes) {
  // Plain ASCII is valid UTF-8 and leaves here unchanged, so the loop below runs only for text
  // with bytes that do not decode.
  if (QVIsValidUTF8(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size())) return bytes;
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += char(c);
    } else {
      // Splits a Latin-1 byte into a two-byte sequence, the top two bits first and the low six
      // after: 0xE9 becomes 0xC3 0xA9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The leading decimal integer of a piece: optional blanks and sign, then
// digits up to the first non-digit; 0 where there are none. Saturates at the
// 32-bit range as the system's conversion does.
int64_t leadingInteger(const std::string &piece) {
  size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
  bool negative = false;
  // The increment steps past either sign, while the comparison is true only for a minus.
  if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
  int64_t value = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    value = value * 10 + (piece[i] - '0');
    // Holding the value one past INT32_MAX keeps long digit runs from overflowing and still allows
    // the lowest negative number: 2147483648 negated is exactly INT32_MIN, while the positive form
    // is cut to 2147483647 below.
    if (value > INT32_MAX) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return value;
}

enum class Group { Intel, PowerPC, Arm32, Arm64, Other };

// Goes by the CPU type alone. The arm64 and translated flags are not consulted, so a translated
// process on Apple Silicon that is shown an x86 type counts as Intel here.
Group groupOf(const SRProcessor &cpu) {
  if (cpu.type == pf::kCpuTypeX86 || cpu.type == pf::kCpuTypeX86_64) return Group::Intel;
  if (cpu.type == pf::kCpuTypePowerPC) return Group::PowerPC;
  if (cpu.type == pf::kCpuTypeArm) return Group::Arm32;
  if (cpu.type == pf::kCpuTypeArm64) return Group::Arm64;
  return Group::Other;
}

// How a row's condition reads the processor.
enum class When {
  TranslatedArm64,  // "hw.optional.arm64" and "sysctl.proc_translated" non-zero
  NativeArm64,      // "hw.optional.arm64" non-zero
  IntelCapable,
  Intel32,
  IntelUnreported,
  Arm32,
  PowerPCSubtype,   // PowerPC with the row's subtype
  PowerPCAny,
  Arm64Type,
  Any,
};

// Tests one table condition against the processor. The subtype argument matters only for
// PowerPCSubtype; the other conditions ignore it, which is why their rows carry 0.
bool rowMatches(When when, int64_t subtype, const SRProcessor &cpu) {
  const Group group = groupOf(cpu);
  switch (when) {
    // These two conditions use the flags instead of the group, because under Rosetta 2 the CPU
    // type is reported as x86. A translated processor satisfies both of them.
    case When::TranslatedArm64: return cpu.arm64 && cpu.translated;
    case When::NativeArm64: return cpu.arm64;
    // capable64 has three states, so its presence is tested before its value. The three Intel
    // conditions therefore exclude one another, and between them cover any processor in the Intel
    // group.
    case When::IntelCapable: return group == Group::Intel && cpu.capable64 && *cpu.capable64;
    case When::Intel32: return group == Group::Intel && cpu.capable64 && !*cpu.capable64;
    case When::IntelUnreported: return group == Group::Intel && !cpu.capable64;
    case When::Arm32: return group == Group::Arm32;
    case When::PowerPCSubtype: return group == Group::PowerPC && cpu.subtype == subtype;
    case When::PowerPCAny: return group == Group::PowerPC;
    case When::Arm64Type: return group == Group::Arm64;
    case When::Any: return true;
  }
  return false;
}

// What a row's text is filled with.
enum class Fill { None, Subtype, TypeAndSubtype };

// With Fill::None the text is returned as it stands. With the other fills it is a printf format
// whose conversions must be %lld, in the number and order that firstMatch passes them.
struct Row {
  When when;
  int64_t subtype;
  const char *text;
  Fill fill;
};

// Narrow rows must stay above wide ones. TranslatedArm64 comes before NativeArm64, which would
// also match, and the PowerPC subtypes come before PowerPCAny: subtype 11 reads as "ppc7450",
// while subtype 5 falls through to "ppc (subtype 5)". The closing Any row ensures a match.
const Row kReadsAs[] = {
    {When::TranslatedArm64, 0, "arm64 (Apple Silicon), reporting as x86_64 under Rosetta 2", Fill::None},
    {When::NativeArm64, 0, "arm64 (Apple Silicon)", Fill::None},
    {When::IntelCapable, 0, "x86_64 (64-bit capable Intel)", Fill::None},
    {When::Intel32, 0, "i386 (32-bit-only Intel)", Fill::None},
    {When::IntelUnreported, 0, "Intel, 64-bit capability not reported by this OS", Fill::None},
    {When::Arm32, 0, "arm (32-bit), which is not a Mac; please report this", Fill::None},
    {When::PowerPCSubtype, 0, "ppc (generic)", Fill::None},
    {When::PowerPCSubtype, 9, "ppc750", Fill::None},
    {When::PowerPCSubtype, 10, "ppc7400", Fill::None},
    {When::PowerPCSubtype, 11, "ppc7450", Fill::None},
    {When::PowerPCSubtype, 100, "ppc970", Fill::None},
    {When::PowerPCAny, 0, "ppc (subtype %lld)", Fill::Subtype},
    {When::Arm64Type, 0, "arm64 (Apple Silicon)", Fill::None},
    {When::Any, 0, "cputype %lld subtype %lld", Fill::TypeAndSubtype},
};

// Follows the same first-match rule, and its conditions are separate from those of kReadsAs, so a
// new processor may need a row in both. Subtypes 10, 11 and 100 share the ppc7400 slice.
// Continuation lines carry their own two-space indent because appendSlice indents only the first
// line.
const Row kSlices[] = {
    {When::TranslatedArm64, 0,
     "this app is running under Rosetta 2; the game has a native arm64\n"
     "  slice (needs macOS 11 or newer) and runs it natively",
     Fill::None},
    {When::NativeArm64, 0, "served by our native arm64 slice (needs macOS 11 or newer)", Fill::None},
    {When::IntelCapable, 0, "served by our x86_64 slice (needs 10.6.8 or newer)", Fill::None},
    {When::Intel32, 0,
     "served by our i386 slice - 32-bit-only Intel (Core Solo / Core Duo).\n"
     "  The game needs 10.6 Snow Leopard on this Mac",
     Fill::None},
    {When::IntelUnreported, 0,
     "UNKNOWN - this OS does not report 64-bit capability.\n"
     "  If this Mac is a Core 2 Duo or newer it needs 10.6.8 to run the game.\n"
     "  Please report this, the exact model matters here",
     Fill::None},
    {When::PowerPCSubtype, 10, "served by our ppc7400 slice (needs 10.3.9 to 10.5)", Fill::None},
    {When::PowerPCSubtype, 11, "served by our ppc7400 slice (needs 10.3.9 to 10.5)", Fill::None},
    {When::PowerPCSubtype, 100, "served by our ppc7400 slice (needs 10.3.9 to 10.5)", Fill::None},
    {When::PowerPCSubtype, 9, "served by our ppc750 slice (needs 10.3.9 to 10.5)", Fill::None},
    {When::PowerPCAny, 0, "NO SLICE for this PowerPC subtype - please report this", Fill::None},
    {When::Any, 0, "NO SLICE - unrecognised CPU, please report this", Fill::None},
};

// The array length is deduced from the table, so rows can be added without changing a count. An
// empty string would come back only from a table in which no row matches; both tables here end in
// Any.
template <size_t N>
std::string firstMatch(const Row (&rows)[N], const SRProcessor &cpu) {
  for (const Row &row : rows) {
    if (!rowMatches(row.when, row.subtype, cpu)) continue;
    std::string out;
    switch (row.fill) {
      case Fill::None: return row.text;
      // The casts make the arguments match %lld on platforms where int64_t is a plain long.
      case Fill::Subtype: appendf(out, row.text, (long long)cpu.subtype); return out;
      case Fill::TypeAndSubtype: appendf(out, row.text, (long long)cpu.type, (long long)cpu.subtype); return out;
    }
  }
  return "";
}

// The OS warning rows: a processor group, a version range [from, below) and the warning.
struct WarningRow {
  When when;
  // Both bounds use the encoding of SRVersionNumber, so 10.6.8 is 10006008. INT64_MIN as the lower
  // bound means there is none.
  int64_t from, below;
  const char *text;
};

// The two PowerPC rows leave a gap from 10.3.9 up to but not including 10.6, where no warning is
// given: 10.5.8 is 10005008 and matches neither. On 64-bit Intel, 10.6.7 is 10006007 and warns,
// while 10.6.8 does not.
const WarningRow kWarnings[] = {
    {When::IntelCapable, INT64_MIN, 10006008, "THIS OS IS TOO OLD: the x86_64 slice needs 10.6.8."},
    {When::Intel32, INT64_MIN, 10006000, "THIS OS IS TOO OLD: the game's i386 slice needs 10.6 Snow Leopard."},
    {When::PowerPCAny, INT64_MIN, 10003009, "THIS OS IS TOO OLD: the PowerPC slices need 10.3.9 Panther."},
    {When::PowerPCAny, 10006000, INT64_MAX,
     "THIS OS IS NEWER THAN ANY TESTED HERE: the PowerPC slices\n"
     "  were built for 10.3.9 through 10.5. If it works, please say so."},
};

const char *const kExtensionsOfInterest[] = {
    "GL_ARB_multitexture",
    "GL_ARB_texture_env_combine",
    "GL_EXT_texture_env_combine",
    "GL_ARB_texture_non_power_of_two",
    "GL_EXT_texture_filter_anisotropic",
    "GL_ARB_vertex_buffer_object",
    "GL_EXT_texture_compression_s3tc",
    "GL_ARB_depth_texture",
};

// Each string brings its own indent and line break and is appended unchanged, so an entry without
// "\n" would run into the next one.
const char *const kAdvice[] = {
    "  Please also add anything else you can, even if it looks irrelevant:\n",
    "    - did the game launch at all, and how far did it get\n",
    "    - the exact wording of any error dialog\n",
    "    - whether it was the game, the mod installer or a specific mod\n",
    "    - anything in Console.app, or a crash report from\n",
    "      ~/Library/Logs/CrashReporter\n",
    "    - the Veltane-Mods-install.log next to the app, if mods were involved\n",
    "    - what your graphics card is, if you know and it is not named above\n",
    "    - a photo of the screen is fine if you cannot copy the text\n",
    "\n",
    "  Too much detail is far more useful than too little. A machine we have\n",
    "  never seen is exactly the interesting case.\n",
};

std::string orUnknown(const std::optional<std::string> &value) { return value ? *value : "unknown"; }

// "%ld MB", rounding toward zero; "unknown" where the system does not say.
std::string megabytesOrUnknown(const std::optional<int64_t> &bytes) {
  if (!bytes) return "unknown";
  std::string out;
  // The division drops any part of a megabyte: 1610612735 bytes, one short of 1536 MB, prints as
  // 1535 MB.
  appendf(out, "%lld MB", (long long)(*bytes / 1048576));
  return out;
}

// A missing dictionary and a missing key give the same empty result, so callers need not tell them
// apart.
std::optional<std::string> dictValue(const std::optional<pf::StringDictionary> &dict, const std::string &key) {
  if (!dict) return std::nullopt;
  const auto it = dict->find(key);
  if (it == dict->end()) return std::nullopt;
  return it->second;
}

void appendMachine(std::string &out, const pf::SysInfo &sys) {
  const SRProcessor cpu = SRReadProcessor(sys);
  out += "MACHINE\n";
  appendf(out, "  Model               : %s\n", orUnknown(SRSysctlString(sys, "hw.model")).c_str());
  appendf(out, "  hw.machine          : %s\n", orUnknown(SRSysctlString(sys, "hw.machine")).c_str());
  appendf(out, "  CPU type / subtype  : %lld / %lld\n", (long long)cpu.type, (long long)cpu.subtype);
  appendf(out, "  Reads as            : %s\n", SRReadsAs(cpu).c_str());
  appendf(out, "  Cores               : %lld\n", (long long)SRSysctlInt(sys, "hw.ncpu", -1));
  // The fallback of -1 fails the test below, so a system that does not state a frequency gets no
  // Clock line instead of a wrong one.
  const int64_t hz = SRSysctlInt(sys, "hw.cpufrequency", -1);
  if (hz > 0) appendf(out, "  Clock               : %lld MHz\n", (long long)(hz / 1000000));
  int64_t memory = SRSysctlInt(sys, "hw.memsize", -1);
  // hw.physmem is asked only when hw.memsize gives a negative result, which includes the fallback.
  // If neither gives a positive number, the Memory line is left out.
  if (memory < 0) memory = SRSysctlInt(sys, "hw.physmem", -1);
  if (memory > 0) appendf(out, "  Memory              : %lld MB\n", (long long)(memory / 1048576));
  appendf(out, "  Byte order          : %s\n", kSRByteOrder);
  appendf(out, "  AltiVec             : %s\n", SRSysctlInt(sys, "hw.optional.altivec", 0) != 0 ? "yes" : "no");
  appendf(out, "  Pointer size        : %d-bit\n", kSRPointerBits);
  const std::optional<bool> capable = SRReadProcessor(sys).capable64;
  // An empty optional means that neither capability name could be read, which is kept apart from a
  // definite "no".
  appendf(out, "  64-bit capable      : %s\n", !capable ? "not reported by this OS" : *capable ? "yes" : "no");
  if (SRSysctlInt(sys, "sysctl.proc_translated", 0) != 0) {
    // Both translators set the same flag, so the arm64 flag tells them apart: Rosetta 2 runs on
    // Apple Silicon, the earlier Rosetta on Intel.
    const char *translator = SRSysctlInt(sys, "hw.optional.arm64", 0) != 0 ? "Rosetta 2" : "Rosetta";
    appendf(out, "  This app running as : %s, translated by %s\n", kSRRunningArch, translator);
  } else {
    appendf(out, "  This app running as : %s\n", kSRRunningArch);
  }
  out += "\n";
}

// Writes the slice for this processor, then a warning if the version calls for one, then a closing
// note that depends on the platform. The version is the Mac product version only; the caller
// passes onLinux as true only when that version is absent, so the Linux text is never preceded by
// an OS warning.
void appendSlice(std::string &out, const pf::SysInfo &sys, const std::optional<std::string> &version, bool onLinux) {
  out += "WHICH SLICE THIS MAC WOULD LOAD\n";
  appendf(out, "  %s\n", SRSlice(SRReadProcessor(sys)).c_str());
  if (const std::optional<std::string> warning = SROSWarning(SRReadProcessor(sys), SRVersionNumber(version)))
    appendf(out, "\n  %s\n", warning->c_str());
  out += "\n";
  if (onLinux) {
    // No Mac version is judged here, and nothing here would launch the app.
    out += "  This is not a Mac: the line above is the slice a Mac with this\n";
    out += "  processor would load.\n";
    out += "\n";
    return;
  }
  out += "  dyld chooses by CPU subtype and ignores the OS version, so if the\n";
  out += "  OS above is outside the range named here, the app will not launch\n";
  out += "  and will NOT fall back to a slice that would have worked.\n";
  out += "\n";
}

}  // namespace

// Keeps what follows the first "://", the 3 being the length of that mark. An address without it
// comes back whole.
std::string SRAddressWithoutScheme(const std::string &address) {
  const size_t scheme = address.find("://");
  return scheme == std::string::npos ? address : address.substr(scheme + 3);
}

// Asks for the size first, because the same name may hold a 4-byte or an 8-byte integer depending
// on the system. An unknown name, another size, or a second answer whose size differs yields the
// fallback, so callers pick a fallback they can tell from a real value.
int64_t SRSysctlInt(const pf::SysInfo &sys, const std::string &name, int64_t fallback) {
  size_t size = 0;
  if (!sys.query(name, nullptr, &size)) return fallback;
  if (size == 8) {
    int64_t value = 0;
    size_t got = sizeof value;
    if (!sys.query(name, &value, &got) || got != sizeof value) return fallback;
    return value;
  }
  if (size == 4) {
    int32_t value = 0;
    size_t got = sizeof value;
    if (!sys.query(name, &value, &got) || got != sizeof value) return fallback;
    // Widening from a signed 32-bit value keeps the sign, so a stored -1 stays -1 and does not
    // become 4294967295.
    return int64_t(value);
  }
  return fallback;
}

std::optional<std::string> SRSysctlString(const pf::SysInfo &sys, const std::string &name) {
  size_t size = 0;
  if (!sys.query(name, nullptr, &size) || size == 0) return std::nullopt;
  // The spare byte leaves room for a terminator even when the system's value does not end in one.
  std::vector<char> buffer(size + 1, '\0');
  size_t got = size;
  if (!sys.query(name, buffer.data(), &got)) return std::nullopt;
  // The index is capped at size, so the terminator stays inside the buffer whatever length the
  // second query reports. The string built from the buffer ends at the first zero byte.
  buffer[std::min(got, size)] = '\0';
  return eightBitToUTF8(std::string(buffer.data()));
}

// Packs a dotted version into one number that compares in version order, three decimal digits each
// for the second and third parts: "10.4.11" gives 10004011, which is below "10.6" at 10006000.
// Missing parts count as 0 and parts after the third are ignored.
std::optional<int64_t> SRVersionNumber(const std::optional<std::string> &productVersion) {
  if (!productVersion) return std::nullopt;
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t dot = productVersion->find('.', start);
    // The last piece is added before the loop breaks, so there is at least one piece. An empty
    // version string gives one empty piece, which reads as 0 and is refused below.
    pieces.push_back(productVersion->substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  int64_t parts[3] = {0, 0, 0};
  for (size_t i = 0; i < 3 && i < pieces.size(); ++i) parts[i] = leadingInteger(pieces[i]);
  const int64_t number = (parts[0] * 1000 + parts[1]) * 1000 + parts[2];
  // A version must have a positive first part, so text such as "unknown" gives no number and leads
  // to no OS warning. The parts are limited to 32 bits, so the multiplication cannot overflow 64
  // bits.
  if (parts[0] <= 0 || number < 0) return std::nullopt;
  return number;
}

// Type and subtype become -1 when unreadable, while the two flags become false, since systems that
// lack those names are neither arm64 nor translated.
SRProcessor SRReadProcessor(const pf::SysInfo &sys) {
  SRProcessor cpu;
  cpu.type = SRSysctlInt(sys, "hw.cputype", -1);
  cpu.subtype = SRSysctlInt(sys, "hw.cpusubtype", -1);
  cpu.arm64 = SRSysctlInt(sys, "hw.optional.arm64", 0) != 0;
  cpu.translated = SRSysctlInt(sys, "sysctl.proc_translated", 0) != 0;
  int64_t capable = SRSysctlInt(sys, "hw.cpu64bit_capable", -1);
  // The second name is tried only if the first gives no answer; a definite 0 from the first is
  // kept. If both fail, capable64 is not assigned, and an Intel processor then matches
  // IntelUnreported.
  if (capable < 0) capable = SRSysctlInt(sys, "hw.optional.x86_64", -1);
  if (capable >= 0) cpu.capable64 = capable != 0;
  return cpu;
}

std::string SRReadsAs(const SRProcessor &cpu) { return firstMatch(kReadsAs, cpu); }

std::string SRSlice(const SRProcessor &cpu) { return firstMatch(kSlices, cpu); }

std::optional<std::string> SROSWarning(const SRProcessor &cpu, std::optional<int64_t> version) {
  // No row applies to Apple Silicon. The arm64 test must come before the table, since a translated
  // process can also look like a 64-bit Intel one and match the first row. Without a version there
  // is nothing to compare.
  if (!version || cpu.arm64) return std::nullopt;
  for (const WarningRow &row : kWarnings)
    if (rowMatches(row.when, 0, cpu) && *version >= row.from && *version < row.below) return std::string(row.text);
  return std::nullopt;
}

// Either early return gives a one-line block and skips the renderer list too. Past those checks,
// the strings and limits are read between makeCurrent and clearCurrent, because OpenGL answers
// them only for a current context.
std::string SRGraphicsBlock(pf::GLQuery &gl) {
  if (!gl.choosePixelFormat()) return "  OpenGL              : no pixel format available\n";
  if (!gl.createContext()) return "  OpenGL              : no context available\n";
  std::string out;
  gl.makeCurrent();
  const std::optional<std::string> vendor = gl.getString(pf::GLString::Vendor);
  const std::optional<std::string> renderer = gl.getString(pf::GLString::Renderer);
  const std::optional<std::string> version = gl.getString(pf::GLString::Version);
  const std::optional<std::string> extensions = gl.getString(pf::GLString::Extensions);
  appendf(out, "  GL vendor           : %s\n", orUnknown(vendor).c_str());
  appendf(out, "  GL renderer         : %s\n", orUnknown(renderer).c_str());
  appendf(out, "  GL version          : %s\n", orUnknown(version).c_str());

  // Starts at 0, so if the query leaves it alone the report shows 0 units and "too few".
  int32_t units = 0;
  gl.getInteger(pf::GLInteger::MaxTextureUnits, &units);
  appendf(out, "  GL texture units    : %ld%s\n", long(units),
          units > 1 ? "  (single-pass multitexture possible)" : "  (too few for single-pass multitexture)");
  int32_t maxSize = 0;
  gl.getInteger(pf::GLInteger::MaxTextureSize, &maxSize);
  appendf(out, "  GL max texture size : %ld\n", long(maxSize));

  const std::optional<std::string> glsl = gl.getString(pf::GLString::ShadingLanguageVersion);
  // An OpenGL older than 2.0 does not know this string and raises an error when asked, so the
  // error state is read straight after the request and either sign counts as no GLSL.
  const bool error = gl.errorPending();
  if (error || !glsl)
    out += "  GLSL version        : none (pre-GL 2.0)\n";
  else
    appendf(out, "  GLSL version        : %s\n", glsl->c_str());

  if (extensions) {
    // Counts names as one more than the spaces between them: "a b c" gives 3.
    int pieces = 1;
    for (char c : *extensions) pieces += c == ' ';
    appendf(out, "  GL extension count  : %d\n", pieces);
    for (const char *name : kExtensionsOfInterest)
      appendf(out, "    %-34s %s\n", name, extensions->find(name) != std::string::npos ? "yes" : "no");
  }
  gl.clearCurrent();

  const std::optional<std::vector<pf::RendererInfo>> renderers = gl.renderersForMainDisplay();
  // A failed query is reported differently from an empty list, which prints a count of 0.
  if (!renderers) {
    out += "  CGL renderers       : could not be queried\n";
    return out;
  }
  appendf(out, "  CGL renderers       : %ld\n", long(renderers->size()));
  for (size_t i = 0; i < renderers->size(); ++i) {
    const pf::RendererInfo &r = (*renderers)[i];
    // Narrowing the id to 32 bits before widening it for %08lx stops a set top bit from spreading
    // into extra leading digits where long has 64 bits.
    appendf(out, "    [%ld] %s, id 0x%08lx, VRAM %s, texture %s\n", long(i), r.accelerated ? "hardware" : "software",
            (unsigned long)uint32_t(r.rendererId), megabytesOrUnknown(r.videoMemory).c_str(),
            megabytesOrUnknown(r.textureMemory).c_str());
  }
  return out;
}

// Puts the sections together in a fixed order. System readings come through src, so a caller can
// supply other sources and get the same layout; the architecture, byte order and pointer size
// still come from this build.
std::string SRReportText(SRSources &src) {
  std::string out;
  out += "Veltane Tarnwick port - system report\n";
  out += "======================================\n\n";
  appendMachine(out, src.sys);

  const std::optional<pf::StringDictionary> os = src.os.systemVersion();
  const std::optional<std::string> version = dictValue(os, "ProductVersion");
  // On Linux the line names the distribution; only a Mac's version is ever
  // judged against the slices below.
  const std::optional<std::string> versionLine = version ? version : dictValue(os, pf::kLinuxDistributionKey);
  out += "OPERATING SYSTEM\n";
  appendf(out, "  Version             : %s\n", orUnknown(versionLine).c_str());
  appendf(out, "  Build               : %s\n", orUnknown(dictValue(os, "ProductBuildVersion")).c_str());
  out += "\n";

  // The Linux note needs both a missing ProductVersion and a distribution entry. When neither is
  // present the version shows as "unknown" and the Mac paragraph about dyld is printed.
  appendSlice(out, src.sys, version, !version && dictValue(os, pf::kLinuxDistributionKey));

  out += "GRAPHICS\n";
  // Without a main screen the Screen line is left out, and the OpenGL block still follows.
  if (const std::optional<pf::Screen> screen = src.screen.mainScreen())
    appendf(out, "  Screen              : %d x %d, %d bit\n", int(screen->width), int(screen->height),
            screen->bitsPerPixel);
  out += SRGraphicsBlock(src.gl);
  out += "\n";

  out += "WHAT TO DO WITH THIS\n";
  out += "  Paste it into a new issue at\n";
  appendf(out, "  %s\n", src.tracker.c_str());
  out += "\n";
  for (const char *line : kAdvice) out += line;
  return out;
}

// Supplies the Linux readers and hands them to the overload above, which makes a fresh set of
// readings on each call. The readers are declared before sources and live until the text has been
// built.
std::string SRReportText() {
  const pf::LinuxSysInfo sys;
  const pf::LinuxSystemVersion os;
  const std::unique_ptr<pf::ScreenInfo> screen = pf::makeX11ScreenInfo();
  const std::unique_ptr<pf::GLQuery> gl = pf::makeEGLQuery();
  SRSources sources{sys, os, *screen, *gl};
  return SRReportText(sources);
}
