// Sounds heard through ALSA. Each play runs on a thread of its own, so the
// main thread never waits for a device: not to open it, not to feed it, not
// to stop it (stopping only raises a flag the thread sees within one wait).
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "pf_sound.h"
#include "pf_thread.h"

namespace pf {

namespace {

// How long the playing thread waits at most before it looks for a stop.
constexpr int kWaitMs = 20;
// The latency asked of the device: short, so a stop is heard promptly.
constexpr unsigned kLatencyUs = 100000;

// alsa-lib reports a missing card or device on standard error; a program that
// draws in the terminal must stay silent when there is nothing to play on.
void quietAlsaErrors(const char *, int, const char *, int, const char *, ...) {}

// The ALSA sample format of a WAV file's; unknown where there is none.
snd_pcm_format_t formatOf(const WavInfo &info) {
  struct Row {
    uint16_t wavFormat, bits;
    snd_pcm_format_t alsa;
  };
  static const Row kFormats[] = {
      {1, 8, SND_PCM_FORMAT_U8},        {1, 16, SND_PCM_FORMAT_S16_LE},  {1, 24, SND_PCM_FORMAT_S24_3LE},
      {1, 32, SND_PCM_FORMAT_S32_LE},   {3, 32, SND_PCM_FORMAT_FLOAT_LE}, {3, 64, SND_PCM_FORMAT_FLOAT64_LE},
  };
  for (const Row &row : kFormats)
    if (row.wavFormat == info.format && row.bits == info.bitsPerSample) return row.alsa;
  return SND_PCM_FORMAT_UNKNOWN;
}

}  // namespace

struct AlsaSoundPlayer::Playback {
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> finished{false};
  std::thread thread;
};

class AlsaSoundPlayer::AlsaVoice : public SilentSoundPlayer::Voice {
 public:
  explicit AlsaVoice(std::shared_ptr<Playback> playback) : m_playback(std::move(playback)) {}
  ~AlsaVoice() override { m_playback->stopRequested = true; }

 private:
  std::shared_ptr<Playback> m_playback;
};

namespace {

// Writes the frames until they are all written or a stop is asked for.
void writeFrames(snd_pcm_t *pcm, const uint8_t *frames, snd_pcm_uframes_t total, size_t frameBytes,
                 const std::atomic<bool> &stop) {
  snd_pcm_uframes_t done = 0;
  while (done < total && !stop) {
    const snd_pcm_sframes_t n = snd_pcm_writei(pcm, frames + done * frameBytes, total - done);
    if (n == -EAGAIN) {
      snd_pcm_wait(pcm, kWaitMs);
    } else if (n < 0) {
      if (snd_pcm_recover(pcm, int(n), 1) < 0) return;
    } else {
      done += snd_pcm_uframes_t(n);
    }
  }
}

// Lets what was written play out; a sound shorter than the device's buffer
// has not started by itself yet.
void playOut(snd_pcm_t *pcm, unsigned rate, const std::atomic<bool> &stop) {
  if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
  while (!stop && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING) {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) return;
    const long ms = std::clamp<long>(long(int64_t(delay) * 1000 / rate), 1, kWaitMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void playFile(const std::string &device, const std::shared_ptr<const std::vector<uint8_t>> &file, const WavInfo &info,
              const std::atomic<bool> &stop) {
  const snd_pcm_format_t format = formatOf(info);
  if (format == SND_PCM_FORMAT_UNKNOWN) return;
  const size_t frameBytes = size_t(info.channels) * size_t(snd_pcm_format_physical_width(format) / 8);
  if (frameBytes == 0 || info.blockAlign != frameBytes || info.dataOffset > file->size() ||
      info.dataBytes > file->size() - info.dataOffset)
    return;
  snd_pcm_t *pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
  if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, info.channels, info.sampleRate, 1, kLatencyUs) ==
      0) {
    writeFrames(pcm, file->data() + info.dataOffset, info.dataBytes / frameBytes, frameBytes, stop);
    playOut(pcm, info.sampleRate, stop);
  }
  snd_pcm_drop(pcm);
  snd_pcm_close(pcm);
}

}  // namespace

AlsaSoundPlayer::AlsaSoundPlayer(Clock &clock, std::string device)
    : SilentSoundPlayer(clock), m_device(std::move(device)) {
  snd_lib_error_set_handler(quietAlsaErrors);
}

AlsaSoundPlayer::~AlsaSoundPlayer() {
  for (const auto &playback : m_playbacks) playback->stopRequested = true;
  for (const auto &playback : m_playbacks) playback->thread.join();
}

void AlsaSoundPlayer::reapFinished() {
  for (auto it = m_playbacks.begin(); it != m_playbacks.end();) {
    if ((*it)->finished) {
      (*it)->thread.join();
      it = m_playbacks.erase(it);
    } else {
      ++it;
    }
  }
}

std::unique_ptr<SilentSoundPlayer::Voice> AlsaSoundPlayer::startVoice(
    const std::shared_ptr<const std::vector<uint8_t>> &file, const WavInfo &info) {
  checkMainThread("AlsaSoundPlayer::startVoice");
  reapFinished();
  auto playback = std::make_shared<Playback>();
  Playback *raw = playback.get();
  raw->thread = std::thread([device = m_device, file, info, raw] {
    playFile(device, file, info, raw->stopRequested);
    raw->finished = true;
  });
  m_playbacks.push_back(playback);
  return std::make_unique<AlsaVoice>(std::move(playback));
}

}  // namespace pf
