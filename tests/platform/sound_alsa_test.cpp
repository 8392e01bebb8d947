// Sounds heard through ALSA: the samples of the file reach the device in the
// file's own format, and without a device a sound is silent and says nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "pak_fixture.h"
#include "pf_clock.h"
#include "pf_sound.h"

namespace {

// A stereo WAV at 22050 Hz whose sample bytes count up, so any reordering shows.
std::vector<uint8_t> stereoWav(uint32_t frames, uint16_t format = 1, uint16_t bits = 16) {
  std::vector<uint8_t> data(size_t(frames) * 2 * bits / 8);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 251);
  return pak_fixture::makeWavOf(data, 2, 22050, bits, format);
}

std::vector<uint8_t> readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits (a few seconds at most) until the file holds `size` bytes.
bool waitForSize(const std::string &path, size_t size) {
  for (int i = 0; i < 500; ++i) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) >= size && !error) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class AlsaSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/pf_alsa_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  // ALSA's file device: what is played is written to a file as raw samples.
  std::string fileDevice(const std::string &name) const { return "file:FILE=" + m_dir + "/" + name + ",FORMAT=raw"; }

  std::string m_dir;
};

}  // namespace

TEST_F(AlsaSoundTest, TheFilesSamplesReachTheDevice) {
  pf::FakeClock clock;
  const std::vector<uint8_t> wav = stereoWav(4410);  // 0.2 s
  const std::vector<uint8_t> samples(wav.begin() + 44, wav.end());
  {
    pf::AlsaSoundPlayer player(clock, fileDevice("heard.raw"));
    const auto sound = player.makeSound(wav, "count.wav");
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->play());
    EXPECT_TRUE(sound->isPlaying());
    ASSERT_TRUE(waitForSize(m_dir + "/heard.raw", samples.size()));

    // A format the device has no name for is not sent at all (opening the
    // device again would have started the file anew).
    const auto adpcm = player.makeSound(stereoWav(100, 2, 4), "adpcm.wav");
    ASSERT_NE(adpcm, nullptr);
    EXPECT_TRUE(adpcm->play());
  }
  EXPECT_EQ(readAll(m_dir + "/heard.raw"), samples);
}

TEST_F(AlsaSoundTest, WithoutADeviceASoundIsSilentAndQuiet) {
  pf::FakeClock clock;
  testing::internal::CaptureStderr();
  {
    pf::AlsaSoundPlayer player(clock, "hw:CARD=VeltaneNoSuchCard");
    const auto sound = player.makeSound(stereoWav(22050));  // 1 s
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->play());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the device be tried
    clock.advance(0.5);
    EXPECT_TRUE(sound->isPlaying());  // playing goes by the clock, heard or not
    EXPECT_TRUE(sound->stop());
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_TRUE(sound->play());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
