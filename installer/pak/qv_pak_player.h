#pragma once
// The installer's one-sound-at-a-time player for sounds from the game's PAK
// archive. Every request ends the sound started before it, even when the new
// entry turns out to be missing. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf_sound.h"

extern const char *const kQVPakArchive;    // "orbisk/pak0.pak" under the game root
extern const char *const kQVScientistLine;  // "sound/scientist/whatyoudoing.wav"

class QVPakPlayer {
 public:
  explicit QVPakPlayer(pf::SoundPlayer &player) : m_player(player) {}

  // Plays the entry of the root's archive. Does nothing at all when the root
  // or the name is missing.
  void playPakSound(const std::optional<std::string> &gameRoot, const std::optional<std::string> &entryName);
  void playScientist(const std::optional<std::string> &gameRoot);

  // The sound started last, or none.
  pf::Sound *current() const { return m_current.get(); }

 private:
  pf::SoundPlayer &m_player;
  std::unique_ptr<pf::Sound> m_current;
};
