#pragma once
// Sound playback. A sound is made from the bytes of a sound file (a WAV file
// here) and plays without blocking. The Linux player is silent: it keeps the
// playing state and the duration read from the file's header, so "stop the
// previous sound" behaves as it would with audio.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pf_clock.h"

namespace pf {

struct WavInfo {
  uint16_t format = 0;  // 1: integer PCM
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint32_t dataBytes = 0;  // what the file really holds, not what the header claims
  double duration = 0;     // seconds
};

// Reads a RIFF/WAVE header: the "fmt " chunk and the "data" chunk. None when
// the bytes are not a WAV file this reader understands.
std::optional<WavInfo> parseWav(const uint8_t *bytes, size_t size);

class Sound {
 public:
  virtual ~Sound() = default;
  // Starts from the beginning; false when it cannot play.
  virtual bool play() = 0;
  virtual bool stop() = 0;
  virtual bool isPlaying() const = 0;
  virtual double duration() const = 0;
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // None when the bytes are not a sound.
  virtual std::unique_ptr<Sound> makeSound(const std::vector<uint8_t> &bytes) = 0;
};

// Plays nothing aloud; a sound counts as playing from play() until its
// duration has passed on the clock or it is stopped.
class SilentSoundPlayer : public SoundPlayer {
 public:
  explicit SilentSoundPlayer(Clock &clock = systemClock()) : m_clock(clock) {}
  std::unique_ptr<Sound> makeSound(const std::vector<uint8_t> &bytes) override;

  // How many sounds were made and started, for tests and the front end.
  int soundsMade() const { return m_made; }
  int playsStarted() const { return m_plays; }

 private:
  friend class SilentSound;
  Clock &m_clock;
  int m_made = 0;
  int m_plays = 0;
};

}  // namespace pf
