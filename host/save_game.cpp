// The engine's save-restore block over the game entry table.
#include "save_game.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vt::host {

namespace {

// A block over a buffer, with its own token table and entity table; the
// pointers the engine hands over stay valid for as long as this lives. A save
// writes into the host's save buffer, which is grown once and then reused
// without being cleared: a save keeps only the bytes it wrote itself (the
// first `size`), so what an earlier save left behind them is never read.
class SaveBlock {
 public:
  SaveBlock(std::vector<char> &data, int buffer_bytes, const std::vector<std::string> &tokens, int token_count)
      : data_(data), token_texts_(tokens) {
    if (static_cast<int>(data_.size()) < buffer_bytes) data_.resize(static_cast<size_t>(buffer_bytes));
    token_texts_.resize(static_cast<size_t>(token_count));
    token_slots_.assign(static_cast<size_t>(token_count), nullptr);
    for (size_t i = 0; i < token_texts_.size(); ++i)
      if (!token_texts_[i].empty()) token_slots_[i] = &token_texts_[i][0];
    block_.base_data = data_.data();
    block_.current_data = data_.data();
    block_.buffer_size = buffer_bytes;
    block_.token_count = token_count;
    block_.tokens = token_slots_.empty() ? nullptr : token_slots_.data();
  }

  SAVERESTOREDATA &block() { return block_; }
  std::vector<ENTITYTABLE> &table() { return table_; }
  void bindTable() {
    block_.table = table_.empty() ? nullptr : table_.data();
    block_.table_count = static_cast<int32_t>(table_.size());
  }
  void seek(int location) {
    block_.size = location;
    block_.current_data = block_.base_data + location;
  }
  std::vector<std::string> tokenTexts() const {
    std::vector<std::string> texts(token_slots_.size());
    for (size_t i = 0; i < token_slots_.size(); ++i)
      if (token_slots_[i]) texts[i] = token_slots_[i];
    return texts;
  }

 private:
  SAVERESTOREDATA block_{};
  std::vector<char> &data_;
  std::vector<std::string> token_texts_;
  std::vector<char *> token_slots_;
  std::vector<ENTITYTABLE> table_;
};

void SetTimeAndLandmark(Host &host, SAVERESTOREDATA &block, const SaveOptions &options, const std::string &map) {
  block.time = host.globals().time;
  block.use_landmark = options.use_landmark ? 1 : 0;
  block.landmark_offset = options.landmark_offset;
  std::snprintf(block.current_map_name, sizeof(block.current_map_name), "%s", map.c_str());
}

// The entity of a row in a fresh level: the world for row id 0, else a new
// entity built by its class's factory.
edict_t *CreateRowEntity(Host &host, const SavedRow &row) {
  if (row.id != 0) return host.createNamedEntity(row.classname.c_str());
  edict_t *world = host.edict(0);
  auto factory = reinterpret_cast<EntityFactoryFn>(host.gameSymbol(row.classname.c_str()));
  if (!factory) return nullptr;
  world->v.classname = host.allocString(row.classname.c_str());
  factory(&world->v);
  return world;
}

bool IsClientSlot(Host &host, int slot) { return slot >= 1 && slot <= host.globals().max_clients; }

// A client's player, rebuilt in its own slot by its class's factory; else
// null, with why in *reason: the game has no such class, or the slot is
// already in use.
edict_t *ReclaimClient(Host &host, int slot, const SavedRow &row, std::string *reason) {
  auto factory = reinterpret_cast<EntityFactoryFn>(host.gameSymbol(row.classname.c_str()));
  if (!factory) {
    *reason = row.classname + ": no factory";
    return nullptr;
  }
  edict_t *e = host.occupyClientSlot(slot);
  if (!e) {
    *reason = row.classname + ": its slot is taken";
    return nullptr;
  }
  e->v.classname = host.allocString(row.classname.c_str());
  factory(&e->v);
  return e;
}

// The entity table of a save: a row for every entity that holds game data, in
// edict order, and the edict index of each. Row 0 always stands for the world,
// as references to index 0 mean it: a level whose world holds no game data
// keeps that row empty instead of giving it to the first entity, which a
// restore would then build in the world's slot.
void FillEntityTable(Host &host, SaveBlock &block, std::vector<int> *slots) {
  for (int i = 0; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    const bool holds_data = !e->free && e->private_data;
    if (!holds_data && i != 0) continue;
    ENTITYTABLE row{};
    row.id = static_cast<int32_t>(block.table().size());
    row.edict = holds_data ? e : nullptr;
    block.table().push_back(row);
    if (slots) slots->push_back(i);
  }
}

// Restores each row of the block that has an entity, the level's rows before
// the clients' players: they join a level that stands (a player's precache
// binds the node graph's links to doors by their models, which only a
// restored door has), and a row the game refuses is dropped before a player's
// references to it are read, so none reaches an entity the game would not
// restore into. A row restored as global (`global`) is handed over the live
// copy of its global name, which a refusal leaves to its level; the entity
// the host made for any other refused row is freed. `took` hears of every row
// the game took; `refused` of every row it did not.
template <typename Took, typename Refused>
void RestoreRows(Host &host, SaveBlock &block, const std::vector<bool> &client, const std::vector<bool> &global,
                 Took took, Refused refused) {
  SAVERESTOREDATA &data = block.block();
  for (const bool clients : {false, true}) {
    for (size_t i = 0; i < block.table().size(); ++i) {
      ENTITYTABLE &row = block.table()[i];
      if (!row.edict || client[i] != clients) continue;
      data.current_index = static_cast<int32_t>(i);
      block.seek(row.location);
      if (host.game().DispatchRestore(row.edict, &data, global[i] ? 1 : 0) < 0) {
        refused(i);
        if (!global[i]) host.freeEntity(row.edict);
        row.edict = nullptr;
        continue;
      }
      took(i, row.edict);
    }
  }
}

}  // namespace

bool SaveGame(Host &host, const SaveOptions &options, SavedGame *saved, std::string *error) {
  if (!host.game().DispatchSave) {
    *error = "no game loaded";
    return false;
  }
  const std::string map = host.string(host.globals().map_name);
  SaveBlock block(host.saveBuffer, options.buffer_bytes, {}, options.token_count);
  FillEntityTable(host, block, nullptr);
  block.bindTable();
  SAVERESTOREDATA &data = block.block();
  SetTimeAndLandmark(host, data, options, map);
  host.globals().save_data = &data;
  for (size_t i = 0; i < block.table().size(); ++i) {
    if (!block.table()[i].edict) continue;
    data.current_index = static_cast<int32_t>(i);
    host.game().DispatchSave(block.table()[i].edict, &data);
  }
  saved->globals_location = data.size;
  if (host.game().SaveGlobalState) host.game().SaveGlobalState(&data);
  host.globals().save_data = nullptr;

  saved->data.assign(data.base_data, data.base_data + data.size);
  saved->rows.clear();
  for (const ENTITYTABLE &row : block.table())
    saved->rows.push_back({row.id, row.location, row.size, row.flags, row.classname ? host.string(row.classname) : "",
                           row.edict ? host.indexOf(row.edict) : -1});
  saved->tokens = block.tokenTexts();
  saved->time = data.time;
  saved->map_name = map;
  if (data.size >= data.buffer_size) {
    *error = "save buffer full";
    return false;
  }
  return true;
}

bool RestoreGame(Host &host, const SavedGame &saved, const SaveOptions &options, RestoreReport *report,
                 std::string *error) {
  if (!host.game().DispatchRestore) {
    *error = "no game loaded";
    return false;
  }
  std::vector<char> bytes = saved.data;
  SaveBlock block(bytes, static_cast<int>(bytes.size()), saved.tokens, static_cast<int>(saved.tokens.size()));
  std::vector<bool> client, global;
  for (const SavedRow &row : saved.rows) {
    ENTITYTABLE entry{};
    entry.id = row.id;
    entry.location = row.location;
    entry.size = row.size;
    entry.flags = row.flags;
    std::string reason = row.classname + ": no factory";
    if (row.flags & kRowGlobal)
      entry.edict = host.edict(0);
    else if (row.size > 0 && IsClientSlot(host, row.slot))
      entry.edict = ReclaimClient(host, row.slot, row, &reason);
    else if (row.size > 0 && !row.classname.empty())
      entry.edict = CreateRowEntity(host, row);
    if (row.size > 0 && !entry.edict) report->refused.push_back(reason);
    if (entry.edict) entry.classname = entry.edict->v.classname;
    block.table().push_back(entry);
    client.push_back(IsClientSlot(host, row.slot));
    global.push_back((row.flags & kRowGlobal) != 0);
  }
  block.bindTable();
  SAVERESTOREDATA &data = block.block();
  SetTimeAndLandmark(host, data, options, saved.map_name);
  host.globals().save_data = &data;
  if (options.restore_global_states && host.game().RestoreGlobalState) {
    block.seek(saved.globals_location);
    host.game().RestoreGlobalState(&data);
  }
  RestoreRows(
      host, block, client, global, [&](size_t, edict_t *) { ++report->restored; },
      [&](size_t i) { report->refused.push_back(saved.rows[i].classname + ": restore refused"); });
  host.globals().save_data = nullptr;
  return true;
}

namespace {

constexpr int kTableMoveable = 0x20000000;

// The level's landmark of a name, found the way the game finds it.
edict_t *FindLandmark(Host &host, const std::string &name) {
  for (int i = 1; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (e->free || !e->v.targetname || !e->v.classname) continue;
    if (name == host.string(e->v.targetname) && std::strcmp(host.string(e->v.classname), "info_landmark") == 0)
      return e;
  }
  return nullptr;
}

edict_t *FindGlobal(Host &host, string_t globalname) {
  for (int i = 1; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e->free && e->private_data && e->v.globalname &&
        std::strcmp(host.string(e->v.globalname), host.string(globalname)) == 0)
      return e;
  }
  return nullptr;
}

}  // namespace

bool ChangeLevel(Host &host, const std::vector<MapEntity> &next_map, LevelChangeReport *report,
                 std::string *error) {
  if (!host.game().ParmsChangeLevel || !host.game().DispatchSave) {
    *error = "no game loaded";
    return false;
  }
  if (!host.levelChange.pending) {
    *error = "the game asked for no level change";
    return false;
  }
  const Host::LevelChangeRequest request = host.levelChange;
  host.levelChange = {};
  host.dropFakeClients();

  if (!request.carry) {
    // Nothing travels: the server starts the next map as a new one, its
    // clock at 1 s, and every client still connected enters it anew
    // (ClientConnect, ClientPutInServer).
    host.endLevel();
    host.clearLevel();
    host.globals().time = 1.0f;
    report->spawned = host.spawnLevel(request.map, next_map);
    host.activateLevel();
    host.enterEmptyClientSlots();
    return true;
  }

  // Save the level, asking the game first what travels.
  SaveBlock save(host.saveBuffer, SaveOptions{}.buffer_bytes, {}, SaveOptions{}.token_count);
  std::vector<int> slots;              // the edict index of each row
  std::vector<string_t> globalnames;  // and its global name
  FillEntityTable(host, save, &slots);
  for (int slot : slots) globalnames.push_back(host.edict(slot)->v.globalname);
  save.bindTable();
  SAVERESTOREDATA &out = save.block();
  const std::string old_map = host.string(host.globals().map_name);
  SaveOptions leaving;
  leaving.use_landmark = true;
  leaving.landmark_offset = host.globals().landmark_offset;
  SetTimeAndLandmark(host, out, leaving, old_map);
  host.globals().save_data = &out;
  host.game().ParmsChangeLevel();
  report->connection_count = std::min<int>(std::max<int>(out.connection_count, 0), MAX_LEVEL_CONNECTIONS);
  report->levels.assign(out.level_list, out.level_list + report->connection_count);
  for (int i = 0; i < report->connection_count; ++i) {
    const LEVELLIST &level = out.level_list[i];
    if (request.map == std::string(level.map_name, strnlen(level.map_name, sizeof(level.map_name))) &&
        request.landmark == std::string(level.landmark_name, strnlen(level.landmark_name, sizeof(level.landmark_name)))) {
      report->connection = i;
      leaving.landmark_offset = level.landmark_origin;
      out.landmark_offset = level.landmark_origin;
      break;
    }
  }
  for (size_t i = 0; i < save.table().size(); ++i) {
    if (!save.table()[i].edict) continue;
    out.current_index = static_cast<int32_t>(i);
    host.game().DispatchSave(save.table()[i].edict, &out);
  }
  const int globals_location = out.size;
  if (host.game().SaveGlobalState) host.game().SaveGlobalState(&out);
  host.globals().save_data = nullptr;
  if (out.size >= out.buffer_size) {
    *error = "save buffer full";
    return false;
  }
  SavedGame &saved = report->saved;
  saved.data.assign(out.base_data, out.base_data + out.size);
  saved.rows.clear();
  for (const ENTITYTABLE &row : save.table())
    saved.rows.push_back({row.id, row.location, row.size, row.flags, row.classname ? host.string(row.classname) : "",
                          row.edict ? host.indexOf(row.edict) : -1});
  saved.tokens = save.tokenTexts();
  saved.time = out.time;
  saved.map_name = old_map;
  saved.globals_location = globals_location;

  // The next map, with what travels restored into it.
  host.endLevel();
  host.clearLevel();
  if (!RestoreGlobalStates(host, saved, error)) return false;
  report->spawned = host.spawnLevel(request.map, next_map);
  edict_t *landmark = FindLandmark(host, request.landmark);
  if (report->connection >= 0 && !landmark) report->refused.push_back(request.landmark + ": no such landmark here");
  const int bit = report->connection >= 0 && landmark ? 1 << report->connection : 0;

  std::vector<char> carried = saved.data;
  SaveBlock restore(carried, static_cast<int>(carried.size()), saved.tokens, static_cast<int>(saved.tokens.size()));
  std::vector<bool> over_live(saved.rows.size(), false);  // restored over the next map's own copy
  std::vector<bool> client(saved.rows.size(), false);
  for (size_t i = 0; i < saved.rows.size(); ++i) {
    const SavedRow &row = saved.rows[i];
    ENTITYTABLE entry{};
    entry.id = row.id;
    entry.location = row.location;
    entry.size = row.size;
    entry.flags = row.flags;
    if (row.size > 0 && IsClientSlot(host, slots[i])) {
      // The player of a client who left stays behind.
      if (host.clientConnected(slots[i])) {
        std::string reason;
        entry.edict = ReclaimClient(host, slots[i], row, &reason);
        if (!entry.edict) report->refused.push_back(reason);
      }
    } else if (row.size > 0 && (row.flags & bit)) {
      edict_t *live = (row.flags & kRowGlobal) && globalnames[i] ? FindGlobal(host, globalnames[i]) : nullptr;
      over_live[i] = live != nullptr;
      if (live) {
        entry.edict = live;
      } else if (row.flags & kTableMoveable) {
        entry.edict = host.createNamedEntity(row.classname.c_str());
        if (!entry.edict) report->refused.push_back(row.classname + ": no factory");
      }
    }
    if (entry.edict) entry.classname = entry.edict->v.classname;
    restore.table().push_back(entry);
    client[i] = IsClientSlot(host, slots[i]);
  }
  restore.bindTable();
  SAVERESTOREDATA &in = restore.block();
  SaveOptions arriving;
  arriving.use_landmark = true;
  arriving.landmark_offset = landmark ? landmark->v.origin : leaving.landmark_offset;
  SetTimeAndLandmark(host, in, arriving, old_map);
  host.globals().save_data = &in;
  std::vector<int> carried_to(saved.rows.size(), -1);  // told in the order of the rows
  RestoreRows(
      host, restore, client, over_live, [&](size_t i, edict_t *e) { carried_to[i] = host.indexOf(e); },
      [&](size_t i) { report->refused.push_back(saved.rows[i].classname + ": restore refused"); });
  for (int index : carried_to) {
    if (index < 0) continue;
    ++report->carried;
    report->carriedSlots.push_back(index);
  }
  host.globals().save_data = nullptr;
  host.activateLevel();
  return true;
}

bool LoadGame(Host &host, const SavedGame &saved, RestoreReport *report, std::string *error) {
  if (!host.game().DispatchRestore) {
    *error = "no game loaded";
    return false;
  }
  host.dropFakeClients();
  host.endLevel();
  host.clearLevel();
  host.levelChange = {};
  host.globals().map_name = host.allocString(saved.map_name.c_str());
  // A saved game keeps its places: with the flag off the game would take the
  // player for one arriving without a landmark and send him to a spawn spot.
  SaveOptions options;
  options.use_landmark = true;
  if (!RestoreGame(host, saved, options, report, error)) return false;
  host.activateLevel();
  host.enterEmptyClientSlots();
  return true;
}

bool RestoreGlobalStates(Host &host, const SavedGame &saved, std::string *error) {
  if (!host.game().RestoreGlobalState) {
    *error = "no game loaded";
    return false;
  }
  std::vector<char> bytes = saved.data;
  SaveBlock block(bytes, static_cast<int>(bytes.size()), saved.tokens, static_cast<int>(saved.tokens.size()));
  block.bindTable();
  SAVERESTOREDATA &data = block.block();
  SetTimeAndLandmark(host, data, {}, saved.map_name);
  block.seek(saved.globals_location);
  host.game().RestoreGlobalState(&data);
  return true;
}

namespace {

bool ReadHeader(const std::vector<char> &data, size_t at, size_t end, uint16_t *size, uint16_t *token) {
  if (at + 4 > end) return false;
  std::memcpy(size, &data[at], 2);
  std::memcpy(token, &data[at + 2], 2);
  return at + 4 + *size <= end;
}

void WriteHeader(std::vector<char> &out, size_t size, uint16_t token) {
  const uint16_t header[2] = {static_cast<uint16_t>(size), token};
  const char *bytes = reinterpret_cast<const char *>(header);
  out.insert(out.end(), bytes, bytes + sizeof(header));
}

}  // namespace

std::vector<SavedRecord> SavedRecords(const SavedGame &saved, const SavedRow &row) {
  std::vector<SavedRecord> records;
  if (row.location < 0 || row.size <= 0) return records;
  const size_t end = std::min(saved.data.size(), static_cast<size_t>(row.location) + static_cast<size_t>(row.size));
  const auto name = [&](uint16_t token) -> const std::string * {
    return token < saved.tokens.size() && !saved.tokens[token].empty() ? &saved.tokens[token] : nullptr;
  };
  size_t at = static_cast<size_t>(row.location);
  uint16_t size = 0, token = 0;
  while (ReadHeader(saved.data, at, end, &size, &token) && size == sizeof(int32_t) && name(token)) {
    SavedRecord record{*name(token), {}};
    int32_t count = 0;
    std::memcpy(&count, &saved.data[at + 4], sizeof(count));
    at += 4 + size;
    for (int32_t i = 0; i < count; ++i) {
      if (!ReadHeader(saved.data, at, end, &size, &token) || !name(token)) return records;
      const char *bytes = &saved.data[at + 4];
      record.fields.push_back({*name(token), std::vector<char>(bytes, bytes + size)});
      at += 4 + size;
    }
    records.push_back(std::move(record));
  }
  return records;
}

bool ReplaceSavedRecords(SavedGame &saved, size_t row, const std::vector<SavedRecord> &records, std::string *error) {
  if (row >= saved.rows.size() || saved.rows[row].size <= 0) {
    *error = "no saved entity in that row";
    return false;
  }
  bool full = false;
  const auto token = [&](const std::string &name) -> uint16_t {
    auto slot = std::find(saved.tokens.begin(), saved.tokens.end(), name);
    if (slot == saved.tokens.end()) slot = std::find(saved.tokens.begin(), saved.tokens.end(), std::string());
    if (slot == saved.tokens.end()) {
      full = true;
      return 0;
    }
    *slot = name;
    return static_cast<uint16_t>(slot - saved.tokens.begin());
  };
  std::vector<char> bytes;
  for (const SavedRecord &record : records) {
    const int32_t count = static_cast<int32_t>(record.fields.size());
    WriteHeader(bytes, sizeof(count), token(record.name));
    const char *countBytes = reinterpret_cast<const char *>(&count);
    bytes.insert(bytes.end(), countBytes, countBytes + sizeof(count));
    for (const SavedField &field : record.fields) {
      WriteHeader(bytes, field.bytes.size(), token(field.name));
      bytes.insert(bytes.end(), field.bytes.begin(), field.bytes.end());
    }
  }
  if (full) {
    *error = "the token table is full";
    return false;
  }
  SavedRow &changed = saved.rows[row];
  const int at = changed.location;
  const int growth = static_cast<int>(bytes.size()) - changed.size;
  saved.data.erase(saved.data.begin() + at, saved.data.begin() + at + changed.size);
  saved.data.insert(saved.data.begin() + at, bytes.begin(), bytes.end());
  changed.size = static_cast<int>(bytes.size());
  for (SavedRow &other : saved.rows)
    if (&other != &changed && other.location > at) other.location += growth;
  if (saved.globals_location > at) saved.globals_location += growth;
  return true;
}

int RestoreEntityBytes(Host &host, const char *classname, const std::vector<char> &bytes,
                       const std::vector<std::string> &tokens) {
  edict_t *e = host.createNamedEntity(classname);
  if (!e) return 0;
  std::vector<char> data = bytes;
  SaveBlock block(data, static_cast<int>(data.size()), tokens, static_cast<int>(tokens.size()));
  ENTITYTABLE row{};
  row.edict = e;
  row.size = static_cast<int32_t>(bytes.size());
  row.classname = e->v.classname;
  block.table().push_back(row);
  block.bindTable();
  block.block().time = host.globals().time;
  const int result = host.game().DispatchRestore(e, &block.block(), 0);
  host.freeEntity(e);
  return result;
}

}  // namespace vt::host
