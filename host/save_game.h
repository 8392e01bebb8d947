#pragma once
// The engine's save-restore block: saves every entity of a host through the
// game's entry table and restores the result into another host, as an engine
// does for a saved game or a level change.

#include <string>
#include <vector>

#include "host.h"

namespace vt::host {

// One row of the entity table of a save.
struct SavedRow {
  int id = 0;
  int location = 0;  // byte offset of the entity's data
  int size = 0;      // 0: nothing was saved for it
  int flags = 0;
  std::string classname;
};

// A saved level, independent of the host and library that wrote it.
struct SavedGame {
  std::vector<char> data;
  std::vector<SavedRow> rows;
  std::vector<std::string> tokens;  // one per slot, "" for a free slot
  float time = 0;                   // server time of the save
  std::string map_name;
};

struct SaveOptions {
  int buffer_bytes = 1 << 20;
  int token_count = 4096;
  bool use_landmark = false;
  Vector landmark_offset{0, 0, 0};
};

struct RestoreReport {
  int restored = 0;
  std::vector<std::string> refused;  // "class: reason"
};

// Saves every entity that has a game object (the world included), at the
// host's current time.
bool SaveGame(Host &host, const SaveOptions &options, SavedGame *saved, std::string *error);

// Creates every row's entity and object in the host first (so references
// between entities resolve), then restores each one at the host's current
// time. Positions are shifted by the landmark offset when use_landmark is set.
bool RestoreGame(Host &host, const SavedGame &saved, const SaveOptions &options, RestoreReport *report,
                 std::string *error);

// Restores raw bytes as one entity of the given class into the host: the path
// a corrupt save takes. Returns the dispatch result.
int RestoreEntityBytes(Host &host, const char *classname, const std::vector<char> &bytes,
                       const std::vector<std::string> &tokens);

}  // namespace vt::host
