/*
 * Plays one entry of the PAK archive at a time: its bytes are read, turned into a sound and held
 * in m_current until the next request replaces it.
 */
#include "qv_pak_player.h"

#include "pf_files.h"
#include "pf_thread.h"
#include "qv_pak.h"

const char *const kQVPakArchive = "orbisk/pak0.pak";
const char *const kQVScientistLine = "sound/scientist/whatyoudoing.wav";

void QVPakPlayer::playPakSound(const std::optional<std::string> &gameRoot,
                               const std::optional<std::string> &entryName) {
  pf::checkMainThread("QVPakPlayer::playPakSound");
  if (!gameRoot || !entryName) return;
  if (m_current) {
    if (m_current->isPlaying()) m_current->stop();
    // Emptied before the lookup, so current() gives none when the entry or its sound cannot be
    // had.
    m_current.reset();
  }
  const std::optional<std::vector<uint8_t>> bytes = QVPakEntry(pf::joinPath(*gameRoot, kQVPakArchive), *entryName);
  if (!bytes) return;
  m_current = m_player.makeSound(*bytes, *entryName);
  if (m_current) m_current->play();
}

void QVPakPlayer::playScientist(const std::optional<std::string> &gameRoot) {
  playPakSound(gameRoot, std::string(kQVScientistLine));
}
