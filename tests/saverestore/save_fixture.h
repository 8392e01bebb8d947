/*
 * Gives a test a host attached to the game code and a save block whose buffer, token slots and
 * entity table live in vectors of the fixture. SetUp attaches the game first, then UseBuffer lays
 * out the block. A test writes through CSave, calls Rewind, and reads the same bytes back through
 * CRestore.
 */
#pragma once
// A save-restore block over a buffer of its own, with the game code linked in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_entry.h"
#include "host.h"
#include "util.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

class SaveFixture : public ::testing::Test {
 protected:
  explicit SaveFixture(vt::host::HostConfig config = {}) : host(config) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    UseBuffer(4096, 64);
  }

  // Replaces the whole block, so position, time and landmark go back to zero; table rows survive
  // because BindTable hooks them up again.
  void UseBuffer(int bytes, int token_count) {
    buffer.assign(static_cast<size_t>(bytes), 0);
    tokens.assign(static_cast<size_t>(token_count), nullptr);
    block = SAVERESTOREDATA{};
    block.base_data = buffer.data();
    block.current_data = buffer.data();
    block.buffer_size = bytes;
    block.token_count = token_count;
    block.tokens = tokens.empty() ? nullptr : tokens.data();
    BindTable();
  }
  void BindTable() {
    block.table = table.empty() ? nullptr : table.data();
    block.table_count = static_cast<int32_t>(table.size());
  }
  // Moves the position back to the start for reading what was written.
  void Rewind() {
    written = block.size;
    block.size = 0;
    block.current_data = block.base_data;
  }
  std::vector<unsigned char> Bytes() const {
    // Until Rewind has noted a length, written is 0 and the block's current position marks the
    // end.
    return std::vector<unsigned char>(buffer.begin(), buffer.begin() + (written ? written : block.size));
  }
  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }
  CBaseEntity *NewEntity() {
    edict_t *e = host.createEntity();
    return GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
  }
  // Adds an entity-table row for the edict; its number is its id.
  int AddRow(edict_t *e) {
    ENTITYTABLE row{};
    row.id = static_cast<int32_t>(table.size());
    row.edict = e;
    table.push_back(row);
    // push_back may move the rows, which would leave the block pointing at freed memory.
    BindTable();
    return row.id;
  }

  vt::host::Host host;
  std::vector<char> buffer;
  std::vector<char *> tokens;
  std::vector<ENTITYTABLE> table;
  SAVERESTOREDATA block{};
  int written = 0;
};
