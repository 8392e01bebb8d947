// The TGA reader: accepted and refused headers, both pixel sizes, row order,
// run-length packets that overrun, and the largest accepted image.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fetch_test_support.h"
#include "qv_tga.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The defaults describe a file the reader accepts: 2x2, uncompressed, 24-bit, rows stored from the
// bottom. A test changes just the fields it is about.
struct Header {
  uint8_t idLength = 0;
  uint8_t colourMapType = 0;
  uint8_t type = 2;
  int width = 2;
  int height = 2;
  uint8_t bits = 24;
  uint8_t descriptor = 0;
};

Bytes MakeHeader(const Header &h) {
  // Offsets 3 to 11, the colour map details and the image origin, stay zero.
  Bytes b(18, 0);
  b[0] = h.idLength;
  b[1] = h.colourMapType;
  b[2] = h.type;
  // Both sides are stored low byte first: 4097 is 0x1001, so byte 12 gets 0x01 and byte 13 gets
  // 0x10. Higher bits are dropped, so 65535 is the largest side that survives.
  b[12] = static_cast<uint8_t>(h.width);
  b[13] = static_cast<uint8_t>(h.width >> 8);
  b[14] = static_cast<uint8_t>(h.height);
  b[15] = static_cast<uint8_t>(h.height >> 8);
  b[16] = h.bits;
  b[17] = h.descriptor;
  // The image ID sits between header and pixels. Its filler is non-zero, so a reader that failed
  // to skip it would produce wrong colours.
  b.insert(b.end(), h.idLength, 0x5a);
  return b;
}

// One stored pixel (blue, green, red[, alpha]) for a red, green, blue value.
Bytes Stored(uint8_t r, uint8_t g, uint8_t bl, int bits) {
  Bytes p = {bl, g, r};
  // The alpha value appears nowhere in the expected pictures, so it shows up in a comparison if
  // the reader lets it through.
  if (bits == 32) p.push_back(0x7f);
  return p;
}

// A test picture: the pixel at (x, y from the top) has a distinct colour.
void PixelAt(int x, int y, uint8_t *rgb) {
  // Values wrap at 256. Pixel (2, 1) gives red 75, green 16 and blue 2 ^ 3 = 1. At the small sizes
  // used here no two pixels share a red value, so swapped rows or columns are noticed.
  rgb[0] = static_cast<uint8_t>(x * 37 + y);
  rgb[1] = static_cast<uint8_t>(y * 11 + 5);
  rgb[2] = static_cast<uint8_t>(x ^ (y * 3));
}

// The layout a decoded image must have: top row first, three bytes a pixel, no padding. In a
// 3-wide picture pixel (1, 1) starts at (3 + 1) * 3 = 12.
Bytes ExpectedRGB(int w, int h) {
  Bytes out(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PixelAt(x, y, &out[(static_cast<size_t>(y) * w + x) * 3]);
  return out;
}

// The picture as uncompressed pixel data, rows in the order the header says.
Bytes UncompressedPixels(int w, int h, int bits, bool topDown) {
  Bytes data;
  for (int row = 0; row < h; ++row) {
    // For a bottom-up file of height 2, stored row 0 holds picture row 1 and stored row 1 holds
    // picture row 0.
    const int y = topDown ? row : h - 1 - row;
    for (int x = 0; x < w; ++x) {
      uint8_t rgb[3];
      PixelAt(x, y, rgb);
      const Bytes p = Stored(rgb[0], rgb[1], rgb[2], bits);
      data.insert(data.end(), p.begin(), p.end());
    }
  }
  return data;
}

// The first argument is a copy, so callers can append to a shared header or file without changing
// it.
Bytes Concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::optional<QVImage> Decode(const Bytes &b) { return QVTGA::imageWithData(b.data(), b.size()); }

TEST(QVTGA, RefusesEveryHeaderItCannotRead) {
  // Twelve bytes, the full data for the unchanged header, so the colour-map case cannot be refused
  // for want of pixels.
  const Bytes pixels = UncompressedPixels(2, 2, 24, false);
  struct Case {
    const char *name;
    Header header;
  };
  std::vector<Case> cases;
  // Starts from the accepted defaults for every case, so a case differs from a readable header in
  // one field.
  auto with = [](auto change) {
    Header h;
    change(h);
    return h;
  };
  cases.push_back({"colour-mapped", with([](Header &h) { h.colourMapType = 1; })});
  // Types 2 and 10 are absent because the tests below decode them.
  for (uint8_t type : {0, 1, 3, 9, 11, 32}) cases.push_back({"image type", with([type](Header &h) { h.type = type; })});
  // Zero is an empty side, 4097 is one more than the largest side accepted below, and 65535 is the
  // most the field can hold.
  for (int side : {0, 4097, 65535}) {
    cases.push_back({"width", with([side](Header &h) { h.width = side; })});
    cases.push_back({"height", with([side](Header &h) { h.height = side; })});
  }
  for (uint8_t bits : {8, 15, 16, 31, 33}) cases.push_back({"bits", with([bits](Header &h) { h.bits = bits; })});
  for (const Case &c : cases) {
    EXPECT_FALSE(Decode(Concat(MakeHeader(c.header), pixels)).has_value())
        << c.name << " type " << int(c.header.type) << " " << c.header.width << "x" << c.header.height
        << " bits " << int(c.header.bits);
  }
  // Too short to hold a header at all, and an image ID running past the end.
  const Bytes header = MakeHeader(Header{});
  // One byte less than the 18-byte header.
  EXPECT_FALSE(Decode(Bytes(header.begin(), header.begin() + 17)).has_value());
  EXPECT_FALSE(QVTGA::imageWithData(nullptr, 0).has_value());
  Bytes longId = MakeHeader(Header{});
  // Set after the header is built, so no ID bytes were added: the ID claims to end at 18 + 200 =
  // 218, but the file has 118 bytes.
  longId[0] = 200;
  EXPECT_FALSE(Decode(Concat(longId, Bytes(100, 0))).has_value());
}

TEST(QVTGA, DecodesBothPixelSizesDroppingAlpha) {
  for (int bits : {24, 32}) {
    Header h;
    h.width = 3;
    h.height = 2;
    h.bits = static_cast<uint8_t>(bits);
    h.descriptor = 0x20;
    // The non-empty ID makes the pixels start at byte 23, and the unequal sides would expose
    // swapped width and height.
    h.idLength = 5;
    const auto image = Decode(Concat(MakeHeader(h), UncompressedPixels(3, 2, bits, true)));
    ASSERT_TRUE(image.has_value()) << bits;
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->rgb, ExpectedRGB(3, 2)) << bits;
  }
}

TEST(QVTGA, BottomUpAndTopDownGiveTheSameImageAndBitFourIsIgnored) {
  // A height of 1 has nothing to flip, 4 swaps rows in pairs, and 5 has a middle row that must
  // stay where it is.
  for (int height : {1, 4, 5}) {
    Header bottomUp;
    bottomUp.width = 3;
    bottomUp.height = height;
    Header topDown = bottomUp;
    topDown.descriptor = 0x20;
    Header mirrored = bottomUp;
    mirrored.descriptor = 0x10 | 0x08;  // horizontal order and alpha depth bits
    const auto a = Decode(Concat(MakeHeader(bottomUp), UncompressedPixels(3, height, 24, false)));
    const auto b = Decode(Concat(MakeHeader(topDown), UncompressedPixels(3, height, 24, true)));
    // Same pixel bytes as the plain bottom-up file, so equality with it shows that columns are
    // still read left to right.
    const auto c = Decode(Concat(MakeHeader(mirrored), UncompressedPixels(3, height, 24, false)));
    ASSERT_TRUE(a && b && c) << height;
    EXPECT_EQ(a->rgb, ExpectedRGB(3, height));
    EXPECT_EQ(a->rgb, b->rgb);
    EXPECT_EQ(a->rgb, c->rgb);
  }
}

TEST(QVTGA, UncompressedDataOneByteShortIsRefused) {
  Header h;
  Bytes file = Concat(MakeHeader(h), UncompressedPixels(2, 2, 24, false));
  // The complete 30-byte file must pass first; then the missing last byte is the sole reason for
  // the refusal.
  EXPECT_TRUE(Decode(file).has_value());
  file.pop_back();
  EXPECT_FALSE(Decode(file).has_value());
}

// Run-length packets for a 4-pixel-wide row picture: a run of 3 and a raw
// packet of 2, then a run of 3 covering the last pixels of an 8-pixel image.
Bytes RunLengthFile(int bits) {
  Header h;
  h.type = 10;
  h.width = 4;
  h.height = 2;
  h.bits = static_cast<uint8_t>(bits);
  h.descriptor = 0x20;
  Bytes file = MakeHeader(h);
  const Bytes red = Stored(255, 0, 0, bits), green = Stored(0, 255, 0, bits), blue = Stored(0, 0, 255, bits);
  // The top bit marks a run and the low seven bits hold the count less one, so 0x82 repeats the
  // next pixel 3 times.
  file.push_back(0x80 | 2);  // run of 3
  file.insert(file.end(), red.begin(), red.end());
  // These two pixels are the last of the first row and the first of the second, so a packet has to
  // be able to cross a row boundary.
  file.push_back(1);  // raw packet of 2
  file.insert(file.end(), green.begin(), green.end());
  file.insert(file.end(), blue.begin(), blue.end());
  file.push_back(0x80 | 2);  // run of 3
  file.insert(file.end(), blue.begin(), blue.end());
  return file;
}

TEST(QVTGA, RunLengthPacketsDecode) {
  for (int bits : {24, 32}) {
    const auto image = Decode(RunLengthFile(bits));
    ASSERT_TRUE(image.has_value()) << bits;
    // First row: three reds from the run and the raw green. Second row: the raw blue, then three
    // blues from the last run.
    const Bytes expected = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0,
                            0,   0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
    EXPECT_EQ(image->rgb, expected) << bits;
  }
}

TEST(QVTGA, RunLengthOverrunsAreRefused) {
  const Bytes good = RunLengthFile(24);
  struct Case {
    const char *name;
    Bytes file;
  };
  std::vector<Case> cases;
  Bytes longRun = good;
  // The last packet is one header byte and three colour bytes, so its header is 4 from the end.
  // The total becomes 3 + 2 + 4 = 9 pixels for an image of 8.
  longRun[good.size() - 4] = 0x80 | 3;  // last run covers 4 pixels where 3 remain
  cases.push_back({"last run past the pixel count", longRun});
  Bytes longRaw(good.begin(), good.begin() + 18);
  longRaw.push_back(0x7f);  // raw packet of 128 pixels in an 8-pixel image
  // All 384 bytes the packet asks for are present, so the pixel count is what must refuse it, not
  // the end of the data.
  longRaw.insert(longRaw.end(), 128 * 3, 1);
  cases.push_back({"raw packet past the pixel count", longRaw});
  // File header, first run, raw packet header, then 4 of the 6 raw bytes: the data stops within
  // the second pixel.
  cases.push_back({"data ends inside a raw packet", Bytes(good.begin(), good.begin() + 18 + 4 + 1 + 4)});
  // Five of the eight pixels are described when the data stops.
  cases.push_back({"data ends before a packet header", Bytes(good.begin(), good.end() - 4)});
  cases.push_back({"data ends inside a run value", Bytes(good.begin(), good.end() - 1)});
  for (const Case &c : cases) EXPECT_FALSE(Decode(c.file).has_value()) << c.name;
  EXPECT_TRUE(Decode(good).has_value());
}

TEST(QVTGA, LargestImageDecodes) {
  // 4096 x 4096 as runs of 128 pixels, each run a colour of its row.
  Header h;
  h.type = 10;
  h.width = 4096;
  h.height = 4096;
  Bytes file = MakeHeader(h);
  // 32 runs of 128 make a row of 4096. The 524,288 packet bytes expand to 50,331,648 bytes of
  // image.
  file.reserve(file.size() + 4096 * 32 * 4);
  for (int row = 0; row < 4096; ++row) {
    for (int run = 0; run < 32; ++run) {
      file.push_back(0x80 | 127);
      // Stored order is blue, green, red: blue numbers the run within the row, while green and red
      // hold the high and low byte of the row number.
      file.push_back(static_cast<uint8_t>(run));
      file.push_back(static_cast<uint8_t>(row >> 8));
      file.push_back(static_cast<uint8_t>(row));
    }
  }
  const auto image = Decode(file);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->rgb.size(), 4096u * 4096u * 3u);
  // Stored bottom-up: the first stored row (row 0) is the bottom one.
  const size_t bottom = static_cast<size_t>(4095) * 4096 * 3;
  EXPECT_EQ(image->rgb[bottom + 0], 0);
  EXPECT_EQ(image->rgb[bottom + 2], 0);
  // The last stored row, 4095 or 0x0fff, is the top one: green 15, red 255.
  EXPECT_EQ(image->rgb[0 + 1], 4095 >> 8);
  EXPECT_EQ(image->rgb[0 + 0], 4095 & 0xff);
  // The top row's last pixel belongs to run 31, which shows that the runs go left to right.
  EXPECT_EQ(image->rgb[(4095 * 3) + 2], 31);
}

TEST(QVTGA, ReadsFilesIgnoringTrailingBytes) {
  vt_test::TempDir dir;
  Header h;
  h.width = 3;
  h.height = 3;
  h.bits = 32;
  const Bytes file = Concat(MakeHeader(h), UncompressedPixels(3, 3, 32, false));
  const std::string path = dir / "game.tga";
  vt_test::WriteFile(path, std::string(file.begin(), file.end()) + std::string(26, 'F'));  // a footer
  const auto image = QVTGA::imageWithContentsOfFile(path);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->rgb, ExpectedRGB(3, 3));

  // The byte cut off is the last pixel's alpha. It would be discarded anyway, yet the file must
  // count as too short.
  vt_test::WriteFile(path, std::string(file.begin(), file.end() - 1));
  EXPECT_FALSE(QVTGA::imageWithContentsOfFile(path).has_value());
  EXPECT_FALSE(QVTGA::imageWithContentsOfFile(dir / "missing.tga").has_value());
  // A folder can exist and still not be readable as a file; it must give no image.
  EXPECT_FALSE(QVTGA::imageWithContentsOfFile(dir.path().string()).has_value());
}

}  // namespace
