// Arbitrary user message payloads read field by field: the first bytes pick
// the reads, the rest is the payload. No read goes past the payload, a read
// that does not fit consumes nothing and marks the message failed, and a
// string is the payload's bytes up to its NUL.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "parsemsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const size_t reads = data[0] % 32;
  if (size < 1 + reads) return 0;
  const uint8_t *kinds = data + 1;
  // A copy of the exact length lets the sanitizers see a read past its end.
  std::vector<uint8_t> payload(data + 1 + reads, data + size);
  BEGIN_READ(payload.data(), static_cast<int>(payload.size()));
  static const int kWidths[] = {1, 1, 2, 2, 4, 4, 2, 1, 2, 0};
  bool failed = false;
  for (size_t i = 0; i < reads; ++i) {
    const int kind = kinds[i] % 10;
    const int before = giRead;
    const bool fits = kind == 9 ? before < giSize : giSize - before >= kWidths[kind];
    switch (kind) {
      case 0: READ_CHAR(); break;
      case 1: READ_BYTE(); break;
      case 2: READ_SHORT(); break;
      case 3: READ_WORD(); break;
      case 4: READ_LONG(); break;
      case 5: READ_FLOAT(); break;
      case 6: READ_COORD(); break;
      case 7: READ_ANGLE(); break;
      case 8: READ_HIRESANGLE(); break;
      default: {
        const char *text = READ_STRING();
        const size_t length = std::strlen(text);
        if (length >= 2048) std::abort();
        if (fits && std::memcmp(text, payload.data() + before, length) != 0) std::abort();
        break;
      }
    }
    if (giRead < before || giRead > giSize) std::abort();
    if (!fits && giRead != before) std::abort();
    if (kind != 9 && fits && giRead != before + kWidths[kind]) std::abort();
    failed = failed || !fits;
    if (READ_FAILED() != failed) std::abort();
  }
  return 0;
}
