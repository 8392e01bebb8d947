// Bundle layout, atomic saves, volume facts, and the WAV reader behind the
// silent sound player.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pf_files.h"
#include "pf_sound.h"

namespace {

// Checks bundle path layout, file saving, volume queries, WAV parsing and silent playback. The
// helpers build WAV bytes in memory from the inside out: fmt16 makes a format body, chunk wraps a
// body in an id and size, and riff joins chunks under one header. The Wav and SilentSound tests
// pass those bytes to parseWav and makeSound, while the Files and Volume tests work on the real
// /tmp.
void le16(std::vector<uint8_t> &v, uint16_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
void le32(std::vector<uint8_t> &v, uint32_t x) {
  v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
}

// A nonzero sizeOverride is written in place of the true size and drops the pad byte, so a chunk
// can lie about its length. Zero means the real size: {1, 2, 3} gives 4 id bytes, a 4-byte size of
// 3, the body and one uncounted pad byte, 12 in all.
std::vector<uint8_t> chunk(const char *id, const std::vector<uint8_t> &body, uint32_t sizeOverride = 0) {
  std::vector<uint8_t> out(id, id + 4);
  le32(out, sizeOverride ? sizeOverride : uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (!sizeOverride && body.size() % 2) out.push_back(0);
  return out;
}

std::vector<uint8_t> fmt16(uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f;
  le16(f, 1);
  le16(f, channels);
  le32(f, rate);
  // Bytes per second, which turns a data size into a duration: 8000 * 2 channels * 8 bits / 8 =
  // 16000.
  le32(f, rate * channels * bits / 8);
  le16(f, uint16_t(channels * bits / 8));
  le16(f, bits);
  return f;
}

std::vector<uint8_t> riff(const std::vector<std::vector<uint8_t>> &chunks) {
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  for (const auto &c : chunks) body.insert(body.end(), c.begin(), c.end());
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The size counts "WAVE" and the chunks but not these first eight bytes.
  le32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

TEST(Bundle, LayoutAroundTheExecutable) {
  const pf::Bundle inside =
      pf::bundleForExecutable("/games/Veltane System Report.app/Contents/MacOS/veltane-sysreport");
  EXPECT_EQ(inside.bundlePath, "/games/Veltane System Report.app");
  EXPECT_EQ(inside.resourcesPath, "/games/Veltane System Report.app/Contents/Resources");
  EXPECT_EQ(inside.parentFolder(), "/games");
  EXPECT_EQ(inside.resource("About-Scientist.png"),
            "/games/Veltane System Report.app/Contents/Resources/About-Scientist.png");

  const pf::Bundle loose = pf::bundleForExecutable("/opt/bin/veltane-sysreport");
  EXPECT_EQ(loose.bundlePath, "/opt/bin");
  EXPECT_EQ(loose.resourcesPath, "/opt/bin");
  EXPECT_EQ(pf::bundleForExecutable("/a/X.app/Contents/MacOS/x", "/res").resourcesPath, "/res");
  // Without the .app suffix, Contents/MacOS is an ordinary folder.
  EXPECT_EQ(pf::bundleForExecutable("/a/X/Contents/MacOS/x").bundlePath, "/a/X/Contents/MacOS");
}

TEST(Files, AtomicWriteReplacesWholeOrNothing) {
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char dir[] = "/tmp/pf_files_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/report.txt";
  ASSERT_TRUE(pf::writeFileAtomically(path, "first"));
  ASSERT_TRUE(pf::writeFileAtomically(path, "second version"));
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), "second version");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u);  // readable like any saved document, not private
  EXPECT_FALSE(pf::writeFileAtomically(std::string(dir) + "/missing/x.txt", "x"));
  // Only report.txt may remain; a temporary file left by any of the three writes would raise the
  // count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

TEST(Volume, FreeSpaceAndWritability) {
  const pf::LinuxVolumeInfo volumes;
  EXPECT_GT(volumes.freeBytes("/tmp").value_or(0), 0u);
  EXPECT_EQ(volumes.isReadOnly("/tmp"), std::optional<bool>(false));
  EXPECT_FALSE(volumes.freeBytes("/no/such/folder"));
  // EXPECT_FALSE on an optional checks that there is no answer; an answer of false would fail
  // here.
  EXPECT_FALSE(volumes.isReadOnly("/no/such/folder"));
  EXPECT_TRUE(pf::isDirectory("/tmp"));
  EXPECT_FALSE(pf::isRegularFile("/tmp"));
}

TEST(Wav, HeadersAreReadWithinTheBytes) {
  const std::vector<uint8_t> samples(16000, 0x80);
  const auto good = riff({chunk("fmt ", fmt16(2, 8000, 8)), chunk("data", samples)});
  auto info = pf::parseWav(good.data(), good.size());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->channels, 2);
  EXPECT_EQ(info->dataBytes, 16000u);
  EXPECT_DOUBLE_EQ(info->duration, 1.0);

  // An odd-sized chunk before the format is padded and skipped.
  const auto padded = riff({chunk("LIST", {1, 2, 3}), chunk("fmt ", fmt16(1, 8000, 8)), chunk("data", {1, 2})});
  ASSERT_TRUE(pf::parseWav(padded.data(), padded.size()));

  // A data chunk that claims more than the file holds plays what is there.
  auto cut = riff({chunk("fmt ", fmt16(1, 8000, 8)), chunk("data", std::vector<uint8_t>(4000, 1), 8000)});
  info = pf::parseWav(cut.data(), cut.size());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->dataBytes, 4000u);
  EXPECT_DOUBLE_EQ(info->duration, 0.5);

  auto zeroRate = fmt16(1, 8000, 8);
  // Bytes 8 to 11 of the format body hold the byte rate, the divisor for the duration.
  zeroRate[8] = zeroRate[9] = zeroRate[10] = zeroRate[11] = 0;
  // The size 0xFFFFFFF0 follows 20 bytes of headers, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, so
  // a bounds check must not add in that width.
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {'R', 'I', 'F', 'F'},
      riff({chunk("data", {1, 2})}),                                          // data before format
      riff({chunk("fmt ", {1, 0, 1, 0})}),                                    // format too short
      riff({chunk("fmt ", zeroRate), chunk("data", {1})}),                    // no byte rate
      riff({chunk("fmt ", fmt16(1, 8000, 8))}),                               // no data
      riff({chunk("fmt ", fmt16(1, 8000, 8), 0xFFFFFFF0u)}),                  // chunk past the end
      riff({chunk("junk", {}, 0xFFFFFFFFu), chunk("fmt ", fmt16(1, 8000, 8))}),
  };
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(pf::parseWav(bad[i].data(), bad[i].size())) << i;
}

TEST(SilentSound, PlaysForItsDurationUntilStopped) {
  pf::FakeClock clock;
  pf::SilentSoundPlayer player(clock);
  EXPECT_EQ(player.makeSound({'n', 'o'}), nullptr);
  const auto bytes = riff({chunk("fmt ", fmt16(1, 8000, 8)), chunk("data", std::vector<uint8_t>(8000, 0x80))});
  auto sound = player.makeSound(bytes);
  ASSERT_NE(sound, nullptr);
  EXPECT_FALSE(sound->isPlaying());
  sound->play();
  clock.advance(0.9);
  EXPECT_TRUE(sound->isPlaying());
  // The sound holds 8000 bytes at 8000 per second, so 1.1 seconds is past its end and it stops
  // without a call to stop.
  clock.advance(0.2);
  EXPECT_FALSE(sound->isPlaying());
  sound->play();
  EXPECT_TRUE(sound->stop());
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_EQ(player.playsStarted(), 2);
}
