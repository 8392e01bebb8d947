#pragma once
// A decoded picture: top-down rows of 8-bit red, green, blue.

#include <cstdint>
#include <vector>

struct QVImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, first row on top
};
