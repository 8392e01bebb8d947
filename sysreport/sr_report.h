#pragma once
// The Veltane System Report text: what this machine is and which slice of the
// game's universal program it would load. Built once per run; it only reads.

#include <cstdint>
#include <optional>
#include <string>

#include "pf_gl.h"
#include "pf_osversion.h"
#include "pf_sysinfo.h"

// The project's public issue tracker, a build setting (with its scheme).
extern const char *const kSRIssueTracker;

// The tracker's address without "scheme://", as the copy confirmation shows it.
std::string SRAddressWithoutScheme(const std::string &address);

// An integer reading: 8-byte values as they are, 4-byte values widened with
// their sign; any other size or any failure gives `fallback`.
int64_t SRSysctlInt(const pf::SysInfo &sys, const std::string &name, int64_t fallback);
// A string reading up to its first NUL; none when it cannot be read or is empty.
std::optional<std::string> SRSysctlString(const pf::SysInfo &sys, const std::string &name);

// The version number (major * 1000 + minor) * 1000 + patch of a
// "ProductVersion" text; none when missing or not a usable version.
std::optional<int64_t> SRVersionNumber(const std::optional<std::string> &productVersion);

// The processor facts the decisions are made from, read afresh by each call.
struct SRProcessor {
  int64_t type = -1;
  int64_t subtype = -1;
  bool arm64 = false;        // "hw.optional.arm64" non-zero
  bool translated = false;   // "sysctl.proc_translated" non-zero
  std::optional<bool> capable64;  // none: not reported
};
SRProcessor SRReadProcessor(const pf::SysInfo &sys);

// The three decision tables.
std::string SRReadsAs(const SRProcessor &cpu);
std::string SRSlice(const SRProcessor &cpu);
std::optional<std::string> SROSWarning(const SRProcessor &cpu, std::optional<int64_t> version);

// The OpenGL part of the report: the GL lines and the renderer lines, or the
// single line that tells why there are none.
std::string SRGraphicsBlock(pf::GLQuery &gl);

// Where the report's facts come from.
struct SRSources {
  const pf::SysInfo &sys;
  const pf::SystemVersionSource &os;
  pf::ScreenInfo &screen;
  pf::GLQuery &gl;
  std::string tracker = kSRIssueTracker;
};

std::string SRReportText(SRSources &sources);
// The report of this machine: Linux readings, EGL and the X screen.
std::string SRReportText();
