// The engine's save-restore block over the game entry table.
#include "save_game.h"

#include <cstring>

namespace vt::host {

namespace {

// A block with its own buffer, token table and entity table; the pointers the
// engine hands over stay valid for as long as this lives.
class SaveBlock {
 public:
  SaveBlock(std::vector<char> data, int buffer_bytes, const std::vector<std::string> &tokens, int token_count)
      : data_(std::move(data)), token_texts_(tokens) {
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
  std::vector<char> data_;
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

}  // namespace

bool SaveGame(Host &host, const SaveOptions &options, SavedGame *saved, std::string *error) {
  if (!host.game().DispatchSave) {
    *error = "no game loaded";
    return false;
  }
  const std::string map = host.string(host.globals().map_name);
  SaveBlock block({}, options.buffer_bytes, {}, options.token_count);
  for (int i = 0; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (e->free || !e->private_data) continue;
    ENTITYTABLE row{};
    row.id = static_cast<int32_t>(block.table().size());
    row.edict = e;
    block.table().push_back(row);
  }
  block.bindTable();
  SAVERESTOREDATA &data = block.block();
  SetTimeAndLandmark(host, data, options, map);
  host.globals().save_data = &data;
  for (size_t i = 0; i < block.table().size(); ++i) {
    data.current_index = static_cast<int32_t>(i);
    host.game().DispatchSave(block.table()[i].edict, &data);
  }
  host.globals().save_data = nullptr;

  saved->data.assign(data.base_data, data.base_data + data.size);
  saved->rows.clear();
  for (const ENTITYTABLE &row : block.table())
    saved->rows.push_back({row.id, row.location, row.size, row.flags, row.classname ? host.string(row.classname) : ""});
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
  const int bytes = static_cast<int>(saved.data.size());
  SaveBlock block(saved.data, bytes, saved.tokens, static_cast<int>(saved.tokens.size()));
  for (const SavedRow &row : saved.rows) {
    ENTITYTABLE entry{};
    entry.id = row.id;
    entry.location = row.location;
    entry.size = row.size;
    entry.flags = row.flags;
    if (row.size > 0 && !row.classname.empty()) entry.edict = CreateRowEntity(host, row);
    if (row.size > 0 && !entry.edict) report->refused.push_back(row.classname + ": no factory");
    if (entry.edict) entry.classname = entry.edict->v.classname;
    block.table().push_back(entry);
  }
  block.bindTable();
  SAVERESTOREDATA &data = block.block();
  SetTimeAndLandmark(host, data, options, saved.map_name);
  host.globals().save_data = &data;
  for (size_t i = 0; i < block.table().size(); ++i) {
    ENTITYTABLE &row = block.table()[i];
    if (!row.edict) continue;
    data.current_index = static_cast<int32_t>(i);
    block.seek(row.location);
    if (host.game().DispatchRestore(row.edict, &data, 0) < 0) {
      report->refused.push_back(saved.rows[i].classname + ": restore refused");
      host.freeEntity(row.edict);
      row.edict = nullptr;
      continue;
    }
    ++report->restored;
  }
  host.globals().save_data = nullptr;
  return true;
}

int RestoreEntityBytes(Host &host, const char *classname, const std::vector<char> &bytes,
                       const std::vector<std::string> &tokens) {
  edict_t *e = host.createNamedEntity(classname);
  if (!e) return 0;
  SaveBlock block(bytes, static_cast<int>(bytes.size()), tokens, static_cast<int>(tokens.size()));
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
