#include "pf_sound.h"

#include <cstring>

namespace pf {

namespace {

uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

bool readFormat(const uint8_t *chunk, uint32_t size, WavInfo *info) {
  if (size < 16) return false;
  info->format = le16(chunk);
  info->channels = le16(chunk + 2);
  info->sampleRate = le32(chunk + 4);
  info->byteRate = le32(chunk + 8);
  info->blockAlign = le16(chunk + 12);
  info->bitsPerSample = le16(chunk + 14);
  return info->channels != 0 && info->sampleRate != 0 && info->byteRate != 0;
}

}  // namespace

std::optional<WavInfo> parseWav(const uint8_t *bytes, size_t size) {
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return std::nullopt;
  WavInfo info;
  bool haveFormat = false;
  size_t pos = 12;
  while (size - pos >= 8) {
    const uint8_t *chunk = bytes + pos;
    const uint32_t chunkSize = le32(chunk + 4);
    const size_t available = size - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize > available || !readFormat(chunk + 8, chunkSize, &info)) return std::nullopt;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return std::nullopt;
      // A header that claims more than the file holds plays what is there.
      info.dataBytes = chunkSize <= available ? chunkSize : uint32_t(available);
      info.duration = double(info.dataBytes) / double(info.byteRate);
      return info;
    }
    if (chunkSize > available) return std::nullopt;
    // Chunks are padded to an even size.
    const size_t step = 8 + size_t(chunkSize) + (chunkSize & 1);
    if (step > size - pos) return std::nullopt;
    pos += step;
  }
  return std::nullopt;
}

class SilentSound : public Sound {
 public:
  SilentSound(SilentSoundPlayer &player, double duration) : m_player(player), m_duration(duration) {}

  bool play() override {
    m_startedAt = m_player.m_clock.now();
    m_started = true;
    ++m_player.m_plays;
    return true;
  }
  bool stop() override {
    const bool was = isPlaying();
    m_started = false;
    return was;
  }
  bool isPlaying() const override { return m_started && m_player.m_clock.now() < m_startedAt + m_duration; }
  double duration() const override { return m_duration; }

 private:
  SilentSoundPlayer &m_player;
  double m_duration;
  double m_startedAt = 0;
  bool m_started = false;
};

std::unique_ptr<Sound> SilentSoundPlayer::makeSound(const std::vector<uint8_t> &bytes) {
  const std::optional<WavInfo> info = parseWav(bytes.data(), bytes.size());
  if (!info) return nullptr;
  ++m_made;
  return std::make_unique<SilentSound>(*this, info->duration);
}

}  // namespace pf
