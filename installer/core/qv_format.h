#pragma once
// printf-style formatting into a string, for the installer's texts (every
// log line and error message is a format from one table of texts).

#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string QVFormatV(const char *format, va_list args) {
  char small[256];
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  std::string out;
  if (needed >= 0 && static_cast<size_t>(needed) < sizeof small) {
    out.assign(small, static_cast<size_t>(needed));
  } else if (needed > 0) {
    out.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(&out[0], out.size(), format, again);
    out.resize(static_cast<size_t>(needed));
  }
  va_end(again);
  return out;
}

inline std::string QVFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline std::string QVFormat(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = QVFormatV(format, args);
  va_end(args);
  return out;
}
