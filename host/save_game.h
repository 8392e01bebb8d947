#pragma once
// The engine's save-restore block: saves every entity of a host through the
// game's entry table and restores the result into another host, as an engine
// does for a saved game or a level change.

#include <string>
#include <vector>

#include "host.h"

namespace vt::host {

// Row flag of an entity that carries a global name across a level change:
// it is restored over the live copy that holds that name in the new level.
constexpr int kRowGlobal = 0x10000000;

// One row of the entity table of a save.
struct SavedRow {
  int id = 0;
  int location = 0;  // byte offset of the entity's data
  int size = 0;      // 0: nothing was saved for it
  int flags = 0;
  std::string classname;
  int slot = -1;     // the entity's slot when saved: a client's player comes back into its own
};

// A saved level, independent of the host and library that wrote it.
struct SavedGame {
  std::vector<char> data;
  std::vector<SavedRow> rows;
  std::vector<std::string> tokens;  // one per slot, "" for a free slot
  float time = 0;                   // server time of the save
  std::string map_name;
  int globals_location = 0;         // where the global entity states lie in `data`
};

struct SaveOptions {
  int buffer_bytes = 1 << 20;
  int token_count = 4096;
  bool use_landmark = false;
  Vector landmark_offset{0, 0, 0};
  // RestoreGame first restores the save's global entity states; off for the
  // entities carried into a new level, whose states came back before the
  // level spawned (RestoreGlobalStates).
  bool restore_global_states = true;
};

struct RestoreReport {
  int restored = 0;
  std::vector<std::string> refused;  // "class: reason"
};

// Saves every entity that has a game object (the world included), at the
// host's current time, then the global entity states.
bool SaveGame(Host &host, const SaveOptions &options, SavedGame *saved, std::string *error);

// Creates every row's entity and object in the host first (so references
// between entities resolve), then restores each one at the host's current
// time. Positions are shifted by the landmark offset when use_landmark is set.
// A row flagged global is restored with the global flag through the world's
// edict: the game finds the live copy itself. A client's player is rebuilt in
// its own slot, where the client's commands find it.
bool RestoreGame(Host &host, const SavedGame &saved, const SaveOptions &options, RestoreReport *report,
                 std::string *error);

// What a level change did.
struct LevelChangeReport {
  int connection = -1;          // the connection of the game's list that was taken; -1 none
  int connection_count = 0;     // connections the game listed
  std::vector<LEVELLIST> levels;  // the game's list, as it filled it
  SavedGame saved;              // the level left, with the flags the game set per row
  SpawnReport spawned;          // the next map's own entities
  int carried = 0;              // entities restored into the next map, clients included
  std::vector<int> carriedSlots;  // their entity indexes
  std::vector<std::string> refused;  // "class: reason"
};

// Carries out the level change the game asked for (Host::levelChange): saves
// every entity of the level after ParmsChangeLevel has listed the connected
// levels and flagged the rows that travel, clears the level, spawns the next
// map's entities, restores the rows flagged for the connection of that map and
// landmark (moveable ones as new entities, global ones over their live copy)
// and every client's player into its own slot, positions moved from the old
// landmark to the new one, then activates the level. A change asked for
// without a landmark (a multiplayer game's map cycle) saves and carries
// nothing: the level ends and is cleared, the clock starts again at 1 s as
// on a new map, the next map spawns and is activated, and every connected
// client enters it as on its first connection. Fake clients are dropped
// either way. False with *error when no change was asked for or nothing is
// loaded.
bool ChangeLevel(Host &host, const std::vector<MapEntity> &next_map, LevelChangeReport *report,
                 std::string *error);

// Loads a saved game in place of the running level, as an engine does: the
// level ends (ServerDeactivate) and is cleared, the clients staying connected;
// the save's global entity states and entities come back (RestoreGame, each
// client's player into its own slot, ClientPutInServer not called again) with
// the landmark flag set and no offset, so everything, the player included,
// is where it was saved; then ServerActivate. A connected client the save
// holds no player for (saved before it connected) enters the level anew. A
// pending level change is dropped.
bool LoadGame(Host &host, const SavedGame &saved, RestoreReport *report, std::string *error);

// Restores the global entity states of a save, as the engine does before the
// entities of a new level spawn on a level change.
bool RestoreGlobalStates(Host &host, const SavedGame &saved, std::string *error);

// A record of a saved entity as the file holds it: its name and each field
// written, with its bytes, in the order written.
struct SavedField {
  std::string name;
  std::vector<char> bytes;
};
struct SavedRecord {
  std::string name;
  std::vector<SavedField> fields;
};

// The records of a row's entity in file order, its entity variables first.
// A record cut short, or a name not in the token table, ends the list.
std::vector<SavedRecord> SavedRecords(const SavedGame &saved, const SavedRow &row);

// Writes `records` as the row's entity in place of what the save held for
// it, as a save written by another build would hold it: the rows after it
// and the global states move with the change of size, and a name new to the
// save takes the first free token slot. False with *error for a row the save
// holds no data for or a token table with no room.
bool ReplaceSavedRecords(SavedGame &saved, size_t row, const std::vector<SavedRecord> &records, std::string *error);

// Restores raw bytes as one entity of the given class into the host: the path
// a corrupt save takes. Returns the dispatch result.
int RestoreEntityBytes(Host &host, const char *classname, const std::vector<char> &bytes,
                       const std::vector<std::string> &tokens);

}  // namespace vt::host
