/*
 * Builds a table of named integer readings from a few fields, leaving a name out of the table when
 * its field is unset, so that a test can tell an absent reading from a zero one.
 */
#pragma once
// Fake readings of a Mac for the report's tests.

#include <optional>
#include <string>

#include "pf_sysinfo.h"

struct FakeMac {
  std::optional<int32_t> type, subtype;
  int32_t arm64 = 0;        // 0: the name is not reported at all
  int32_t translated = -1;  // -1: not reported
  std::optional<int32_t> cpu64bitCapable, optionalX86_64;

  pf::TableSysInfo sysinfo() const {
    pf::TableSysInfo sys;
    if (type) sys.setInt32("hw.cputype", *type);
    if (subtype) sys.setInt32("hw.cpusubtype", *subtype);
    if (arm64) sys.setInt32("hw.optional.arm64", arm64);
    if (translated >= 0) sys.setInt32("sysctl.proc_translated", translated);
    if (cpu64bitCapable) sys.setInt32("hw.cpu64bit_capable", *cpu64bitCapable);
    if (optionalX86_64) sys.setInt32("hw.optional.x86_64", *optionalX86_64);
    return sys;
  }
};

// An empty capable leaves the name out; zero is still stored as a reading.
inline FakeMac intel(std::optional<int32_t> capable) { return FakeMac{7, 4, 0, -1, capable, std::nullopt}; }
inline FakeMac powerpc(int32_t subtype) { return FakeMac{18, subtype, 0, -1, std::nullopt, std::nullopt}; }
