/*
 * Parses WAV headers and models playback by the clock. makeSound has createSound build the sound,
 * then wraps it in an AnnouncedSound that reports successful starts to the player's listener. In
 * the silent player the inner sound is a ClockedSound, which derives its playing state from its
 * start time and the header's duration, and holds whatever voice startVoice returns. Both sound
 * classes keep a reference to their player.
 */
#include "pf_sound.h"

#include <cstring>

namespace pf {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of the pointer matters.
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// Fields past the first 16 bytes are ignored. A zero byte rate is refused because parseWav divides
// by it.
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
  // pos never exceeds size, so this unsigned subtraction cannot wrap; the check on step below
  // keeps it so.
  while (size - pos >= 8) {
    const uint8_t *chunk = bytes + pos;
    const uint32_t chunkSize = le32(chunk + 4);
    const size_t available = size - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize > available || !readFormat(chunk + 8, chunkSize, &info)) return std::nullopt;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format has to come first, as the duration needs its byte rate.
      if (!haveFormat) return std::nullopt;
      // A header that claims more than the file holds plays what is there.
      info.dataOffset = pos + 8;
      info.dataBytes = chunkSize <= available ? chunkSize : uint32_t(available);
      // For example, 88200 bytes at 176400 bytes per second last 0.5 seconds.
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

// Tells the player's listener of each start of the sound it wraps.
class AnnouncedSound : public Sound {
 public:
  AnnouncedSound(SoundPlayer &player, std::unique_ptr<Sound> sound, std::string name)
      : m_player(player), m_sound(std::move(sound)), m_name(std::move(name)) {}

  bool play() override {
    const bool started = m_sound->play();
    // The listener is called after the sound has started, and not at all when play() fails.
    if (started && m_player.m_listener) m_player.m_listener(m_name, m_sound->duration());
    return started;
  }
  bool stop() override { return m_sound->stop(); }
  bool isPlaying() const override { return m_sound->isPlaying(); }
  double duration() const override { return m_sound->duration(); }

 private:
  SoundPlayer &m_player;
  std::unique_ptr<Sound> m_sound;
  std::string m_name;
};

std::unique_ptr<Sound> SoundPlayer::makeSound(const std::vector<uint8_t> &bytes, const std::string &name) {
  std::unique_ptr<Sound> sound = createSound(bytes);
  if (!sound) return nullptr;
  return std::make_unique<AnnouncedSound>(*this, std::move(sound), name);
}

class ClockedSound : public Sound {
 public:
  ClockedSound(SilentSoundPlayer &player, std::shared_ptr<const std::vector<uint8_t>> file, const WavInfo &info)
      : m_player(player), m_file(std::move(file)), m_info(info) {}

  bool play() override {
    // The old voice goes before the new one is made, so a restart does not overlap itself.
    m_voice.reset();
    m_startedAt = m_player.m_clock.now();
    m_started = true;
    ++m_player.m_plays;
    m_voice = m_player.startVoice(m_file, m_info);
    return true;
  }
  bool stop() override {
    // Must be read before m_started is cleared, or stop() would always report false.
    const bool was = isPlaying();
    m_started = false;
    m_voice.reset();
    return was;
  }
  // Nothing resets m_started when the time runs out; the comparison alone ends the sound. A zero
  // duration never counts as playing.
  bool isPlaying() const override { return m_started && m_player.m_clock.now() < m_startedAt + m_info.duration; }
  double duration() const override { return m_info.duration; }

 private:
  SilentSoundPlayer &m_player;
  std::shared_ptr<const std::vector<uint8_t>> m_file;
  WavInfo m_info;
  double m_startedAt = 0;
  bool m_started = false;
  // Kept after the duration has passed, until the next play(), stop() or the sound's destruction.
  std::unique_ptr<SilentSoundPlayer::Voice> m_voice;
};

std::unique_ptr<Sound> SilentSoundPlayer::createSound(const std::vector<uint8_t> &bytes) {
  const std::optional<WavInfo> info = parseWav(bytes.data(), bytes.size());
  if (!info) return nullptr;
  ++m_made;
  // The sound gets its own copy of the bytes, shared with its voices, so the caller's vector may
  // go away.
  return std::make_unique<ClockedSound>(*this, std::make_shared<const std::vector<uint8_t>>(bytes), *info);
}

}  // namespace pf
