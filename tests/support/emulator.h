#pragma once
// The PowerPC tree runs its tests under qemu-user. The qemu of Debian 12
// refuses an instruction form (the ISA 3.0 variants of mffs) that glibc's
// PowerPC libm executes inside sin, cos and friends; real PowerPC hardware
// runs it as a plain mffs. Tests that need those functions skip there, and
// run again by themselves once the emulator accepts it.

#include <gtest/gtest.h>

#if defined(__powerpc__)
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

inline bool VtLibmTrigWorks() {
  static const bool works = [] {
    const pid_t child = fork();
    if (child == 0) {
      volatile double angle = 0.5;
      volatile double result = std::sin(angle) + std::cos(angle);
      (void)result;
      _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return works;
}
#else
inline bool VtLibmTrigWorks() { return true; }
#endif

#define VT_SKIP_WITHOUT_LIBM_TRIG() \
  if (!VtLibmTrigWorks()) GTEST_SKIP() << "this emulator cannot run the C library's sin/cos"
