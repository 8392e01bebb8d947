#pragma once
// Sound playback. A sound is made from the bytes of a sound file (a WAV file
// here) and plays without blocking. Whether a sound is playing is kept by the
// clock from its start and the duration in the file's header, the same with
// or without an audio device, so "stop the previous sound" behaves alike
// everywhere. The ALSA player is also heard where a device exists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf_clock.h"

namespace pf {

struct WavInfo {
  uint16_t format = 0;  // 1: integer PCM, 3: floating point
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  size_t dataOffset = 0;   // where the samples start in the file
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
  // Told of every sound that starts: the name it was made with and its length.
  using PlayListener = std::function<void(const std::string &name, double seconds)>;

  virtual ~SoundPlayer() = default;
  // None when the bytes are not a sound. The player must outlive its sounds.
  std::unique_ptr<Sound> makeSound(const std::vector<uint8_t> &bytes, const std::string &name = "");
  void setPlayListener(PlayListener listener) { m_listener = std::move(listener); }

 protected:
  virtual std::unique_ptr<Sound> createSound(const std::vector<uint8_t> &bytes) = 0;

 private:
  friend class AnnouncedSound;
  PlayListener m_listener;
};

// Plays nothing aloud; a sound counts as playing from play() until its
// duration has passed on the clock or it is stopped.
class SilentSoundPlayer : public SoundPlayer {
 public:
  explicit SilentSoundPlayer(Clock &clock = systemClock()) : m_clock(clock) {}

  // How many sounds were made and started, for tests and the front end.
  int soundsMade() const { return m_made; }
  int playsStarted() const { return m_plays; }

 protected:
  // What is heard of one play of a sound; destroying it silences it at once.
  class Voice {
   public:
    virtual ~Voice() = default;
  };
  std::unique_ptr<Sound> createSound(const std::vector<uint8_t> &bytes) override;
  // Starts making the file heard, without waiting; none when nothing will be.
  virtual std::unique_ptr<Voice> startVoice(const std::shared_ptr<const std::vector<uint8_t>> &file,
                                            const WavInfo &info) {
    return nullptr;
  }

 private:
  friend class ClockedSound;
  Clock &m_clock;
  int m_made = 0;
  int m_plays = 0;
};

// Also plays aloud through an ALSA device. The device is opened and fed on a
// thread of the sound's own, opened without waiting for a busy device; where
// there is no device, or it refuses the file's format, the sound is silent
// and nothing is printed. Main thread only.
class AlsaSoundPlayer : public SilentSoundPlayer {
 public:
  // "default" is the device the user's system plays through.
  explicit AlsaSoundPlayer(Clock &clock = systemClock(), std::string device = "default");
  // Silences every sound still playing and waits for their threads.
  ~AlsaSoundPlayer() override;

 protected:
  std::unique_ptr<Voice> startVoice(const std::shared_ptr<const std::vector<uint8_t>> &file,
                                    const WavInfo &info) override;

 private:
  struct Playback;
  class AlsaVoice;
  void reapFinished();

  std::string m_device;
  std::vector<std::shared_ptr<Playback>> m_playbacks;
};

}  // namespace pf
