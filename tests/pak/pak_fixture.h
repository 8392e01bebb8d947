#pragma once
// Builds PAK archives and WAV files byte by byte for tests.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace pak_fixture {

inline void putLE32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline void appendLE32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void appendLE16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// A WAV file holding `data` as its samples (`format` 1 is integer PCM).
inline std::vector<uint8_t> makeWavOf(const std::vector<uint8_t> &data, uint16_t channels, uint32_t rate,
                                      uint16_t bits, uint16_t format = 1) {
  const uint16_t blockAlign = uint16_t(channels * bits / 8);
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  appendLE32(out, uint32_t(36 + data.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  appendLE32(out, 16);
  appendLE16(out, format);
  appendLE16(out, channels);
  appendLE32(out, rate);
  appendLE32(out, rate * blockAlign);  // byte rate
  appendLE16(out, blockAlign);
  appendLE16(out, bits);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  appendLE32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A mono 8-bit PCM WAV of `samples` bytes at 8000 Hz (duration samples / 8000 s).
inline std::vector<uint8_t> makeWav(uint32_t samples, uint8_t fill = 0x80) {
  return makeWavOf(std::vector<uint8_t>(samples, fill), 1, 8000, 8);
}

struct Entry {
  std::string name;  // raw name bytes, up to 56 (56 means no terminator)
  std::vector<uint8_t> data;
  // Overrides of what the directory says; by default the real place and size.
  int64_t offsetOverride = -1;
  int64_t lengthOverride = -1;
};

// Header, then every entry's data, then the directory.
struct Archive {
  std::vector<Entry> entries;
  std::string magic = "PACK";
  int64_t dirOffsetOverride = -1;
  int64_t dirLengthOverride = -1;
  size_t extraDirectoryBytes = 0;  // a trailing partial entry

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(12, 0);
    std::memcpy(out.data(), magic.data(), std::min<size_t>(4, magic.size()));
    std::vector<uint32_t> offsets;
    for (const Entry &e : entries) {
      offsets.push_back(uint32_t(out.size()));
      out.insert(out.end(), e.data.begin(), e.data.end());
    }
    const size_t dirOffset = out.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry &e = entries[i];
      std::vector<uint8_t> record(64, 0);
      std::memcpy(record.data(), e.name.data(), std::min<size_t>(56, e.name.size()));
      putLE32(record, 56, e.offsetOverride >= 0 ? uint32_t(e.offsetOverride) : offsets[i]);
      putLE32(record, 60, e.lengthOverride >= 0 ? uint32_t(e.lengthOverride) : uint32_t(e.data.size()));
      out.insert(out.end(), record.begin(), record.end());
    }
    out.insert(out.end(), extraDirectoryBytes, 0xEE);
    const size_t dirLength = out.size() - dirOffset;
    putLE32(out, 4, dirOffsetOverride >= 0 ? uint32_t(dirOffsetOverride) : uint32_t(dirOffset));
    putLE32(out, 8, dirLengthOverride >= 0 ? uint32_t(dirLengthOverride) : uint32_t(dirLength));
    return out;
  }

  bool writeTo(const std::string &path) const {
    const std::vector<uint8_t> b = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    return bool(out);
  }
};

}  // namespace pak_fixture
