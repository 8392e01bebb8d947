/*
 * Logs the order in which sounds are made, played, stopped and destroyed, so a test can compare
 * the whole list at once. Sounds write into the list of the player that made them, even from their
 * destructor, so that player must outlive them. No clock is involved: only stop() ends a sound.
 */
#pragma once
// A sound player that records what happens to its sounds: "make 1",
// "play 1", "stop 1", "release 1". A sound plays until stopped.

#include <memory>
#include <string>
#include <vector>

#include "pf_sound.h"

class RecordingSoundPlayer : public pf::SoundPlayer {
 public:
  std::vector<std::string> events;

  std::unique_ptr<pf::Sound> createSound(const std::vector<uint8_t> &bytes) override {
    const auto info = pf::parseWav(bytes.data(), bytes.size());
    // Bytes that do not parse as a WAV give null before a number is taken, so they leave no event
    // and no gap in the numbering.
    if (!info) return nullptr;
    const int id = ++m_next;
    events.push_back("make " + std::to_string(id));
    return std::make_unique<RecordedSound>(*this, id, info->duration);
  }

 private:
  class RecordedSound : public pf::Sound {
   public:
    RecordedSound(RecordingSoundPlayer &owner, int id, double duration)
        : m_owner(owner), m_id(id), m_duration(duration) {}
    ~RecordedSound() override { m_owner.events.push_back("release " + std::to_string(m_id)); }
    bool play() override {
      m_owner.events.push_back("play " + std::to_string(m_id));
      m_playing = true;
      return true;
    }
    bool stop() override {
      m_owner.events.push_back("stop " + std::to_string(m_id));
      m_playing = false;
      return true;
    }
    bool isPlaying() const override { return m_playing; }
    double duration() const override { return m_duration; }

   private:
    RecordingSoundPlayer &m_owner;
    int m_id;
    double m_duration;
    bool m_playing = false;
  };

  int m_next = 0;
};
