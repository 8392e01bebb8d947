#include "parsemsg.h"

#include <cstdint>
#include <cstring>

unsigned char *gpBuf;
int giSize;
int giRead;

namespace {

bool gReadFailed;

// Whether `width` more bytes are there; a failed check marks the message.
bool Fits(int width) {
  if (gpBuf && giRead >= 0 && giSize - giRead >= width) return true;
  gReadFailed = true;
  return false;
}

// The next `width` bytes as a little-endian number, consumed.
uint32_t TakeLittleEndian(int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<uint32_t>(gpBuf[giRead + i]) << (8 * i);
  giRead += width;
  return value;
}

}  // namespace

void BEGIN_READ(void *buffer, int size) {
  gpBuf = static_cast<unsigned char *>(buffer);
  giSize = size;
  giRead = 0;
  gReadFailed = false;
}

bool READ_FAILED() { return gReadFailed; }

int READ_CHAR() { return Fits(1) ? static_cast<int8_t>(TakeLittleEndian(1)) : -1; }
int READ_BYTE() { return Fits(1) ? static_cast<int>(TakeLittleEndian(1)) : -1; }
int READ_SHORT() { return Fits(2) ? static_cast<int16_t>(TakeLittleEndian(2)) : -1; }
int READ_WORD() { return READ_SHORT(); }
int READ_LONG() { return Fits(4) ? static_cast<int32_t>(TakeLittleEndian(4)) : -1; }

float READ_FLOAT() {
  if (!Fits(4)) return -1.0f;
  const uint32_t bits = TakeLittleEndian(4);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

float READ_COORD() { return static_cast<float>(READ_SHORT() * (1.0 / 8)); }
float READ_ANGLE() { return static_cast<float>(READ_CHAR() * (360.0 / 256)); }
float READ_HIRESANGLE() { return static_cast<float>(READ_SHORT() * (360.0 / 65536)); }

char *READ_STRING() {
  static char text[2048];
  int length = 0;
  text[0] = '\0';
  if (!Fits(1)) return text;
  // A text that runs to the end of the payload without its NUL still counts.
  while (giRead < giSize) {
    const char c = static_cast<char>(gpBuf[giRead++]);
    if (c == '\0') break;
    text[length++] = c;
    if (length >= static_cast<int>(sizeof(text)) - 1) break;
  }
  text[length] = '\0';
  return text;
}
