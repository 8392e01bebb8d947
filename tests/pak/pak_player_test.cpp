// The installer's one-sound player: at most one sound, every request stops
// the previous one, and missing pieces play nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "pak_fixture.h"
#include "pf_clock.h"
#include "qv_pak_player.h"
#include "recording_sound.h"

namespace {

// Gives a test its own temporary root with an orbisk folder but no archive until writeArchive puts
// one there, and a sound player driven by a hand-moved clock.
class PakPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array, not a pointer
    // to a literal.
    char dir[] = "/tmp/pak_player_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_root = dir;
    std::filesystem::create_directories(m_root + "/orbisk");
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  void writeArchive(std::vector<pak_fixture::Entry> entries) {
    pak_fixture::Archive a;
    a.entries = std::move(entries);
    ASSERT_TRUE(a.writeTo(m_root + "/orbisk/pak0.pak"));
  }

  // Order matters: m_sounds is built from m_clock and m_player from m_sounds, and destruction runs
  // the other way round.
  pf::FakeClock m_clock;
  pf::SilentSoundPlayer m_sounds{m_clock};
  QVPakPlayer m_player{m_sounds};
  std::string m_root;
};

}  // namespace

TEST_F(PakPlayerTest, EachRequestStopsThePreviousSound) {
  // At 8000 bytes per second these last 8000 / 8000 = 1 s and 16000 / 8000 = 2 s, so the duration
  // tells which sound is current.
  writeArchive({{kQVScientistLine, pak_fixture::makeWav(8000)}, {"sound/b.wav", pak_fixture::makeWav(16000)}});
  std::vector<std::string> announced;
  m_sounds.setPlayListener([&](const std::string &name, double) { announced.push_back(name); });
  m_player.playScientist(m_root);
  ASSERT_NE(m_player.current(), nullptr);
  EXPECT_TRUE(m_player.current()->isPlaying());
  EXPECT_DOUBLE_EQ(m_player.current()->duration(), 1.0);

  // Half of the first sound's second has passed, so the next request interrupts it rather than
  // following its end.
  m_clock.advance(0.5);
  m_player.playPakSound(m_root, std::string("sound/b.wav"));
  ASSERT_NE(m_player.current(), nullptr);
  EXPECT_DOUBLE_EQ(m_player.current()->duration(), 2.0);
  EXPECT_EQ(m_sounds.playsStarted(), 2);
  // Each start is announced by its entry's name.
  EXPECT_EQ(announced, (std::vector<std::string>{kQVScientistLine, "sound/b.wav"}));

  // The entry is missing: nothing plays, and the previous sound is gone.
  m_player.playPakSound(m_root, std::string("sound/missing.wav"));
  EXPECT_EQ(m_player.current(), nullptr);
}

TEST(PakPlayer, StopsAndReleasesThePreviousSoundBeforeReading) {
  char dir[] = "/tmp/pak_player_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir;
  std::filesystem::create_directories(root + "/orbisk");
  pak_fixture::Archive a;
  a.entries.push_back({kQVScientistLine, pak_fixture::makeWav(800)});
  ASSERT_TRUE(a.writeTo(root + "/orbisk/pak0.pak"));

  // Must outlive the player in the block below, because its sounds write into events when they are
  // destroyed.
  RecordingSoundPlayer sounds;
  {
    QVPakPlayer player(sounds);
    player.playScientist(root);
    player.playScientist(root);
    // With the archive gone the third request has nothing to load, so the expected list holds no
    // "make 3".
    std::filesystem::remove(root + "/orbisk/pak0.pak");
    player.playScientist(root);
  }
  // "release 1" stands before "make 2": the old sound has to be gone before the new one is
  // created, not replaced afterwards.
  const std::vector<std::string> expected = {"make 1", "play 1", "stop 1", "release 1",
                                             "make 2", "play 2", "stop 2", "release 2"};
  EXPECT_EQ(sounds.events, expected);
  std::filesystem::remove_all(root);
}

TEST_F(PakPlayerTest, MissingRootOrNameDoesNothingAtAll) {
  writeArchive({{kQVScientistLine, pak_fixture::makeWav(8000)}});
  m_player.playScientist(m_root);
  pf::Sound *playing = m_player.current();
  m_player.playScientist(std::nullopt);
  m_player.playPakSound(m_root, std::nullopt);
  // Same pointer and still playing: a missing argument must not even stop the sound, unlike a root
  // whose archive is missing.
  EXPECT_EQ(m_player.current(), playing);
  EXPECT_TRUE(playing->isPlaying());
}

TEST_F(PakPlayerTest, ADestinationWithoutTheArchiveStillStopsThePreviousSound) {
  writeArchive({{kQVScientistLine, pak_fixture::makeWav(8000)}});
  m_player.playScientist(m_root);
  ASSERT_NE(m_player.current(), nullptr);
  std::filesystem::remove(m_root + "/orbisk/pak0.pak");
  m_player.playScientist(m_root);
  EXPECT_EQ(m_player.current(), nullptr);
}

TEST_F(PakPlayerTest, DataThatIsNotASoundPlaysNothing) {
  // The entry is found, but its seven bytes are no WAV, so it is making the sound that fails, not
  // the lookup.
  writeArchive({{kQVScientistLine, {'n', 'o', 't', ' ', 'w', 'a', 'v'}}});
  m_player.playScientist(m_root);
  EXPECT_EQ(m_player.current(), nullptr);
  EXPECT_EQ(m_sounds.playsStarted(), 0);
}
