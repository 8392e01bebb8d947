/*
 * Each test gets its own host and folder, while WorldGraph is one global that outlives them and so
 * has to be cleared around every test. Tests build or load a graph, spawn entities through the
 * host, then look at the alerts and messages it collected. The byte helpers patch saved graph
 * files, which FileOf produces and Load reads, at given offsets in little-endian order.
 */
#pragma once
// The game code linked into the test program, in a host rooted at a fresh game
// folder, with WorldGraph reset before and after each test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "messages.h"
#include "support/test_graph.h"
#include "util.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

using Bytes = std::vector<uint8_t>;

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, though TearDown still runs.
    ASSERT_TRUE(host.files.setRoot(folder.path()));
    messages.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    WorldGraph.InitGraph();
  }
  void TearDown() override { WorldGraph.InitGraph(); }

  static Bytes FileOf(const CGraph &graph) {
    int64_t length = 0;
    uint8_t *bytes = graph.BuildGraphFile(&length);
    // The bytes are copied first, because the caller owns the returned buffer and frees it next.
    Bytes file(bytes, bytes + length);
    std::free(bytes);
    return file;
  }

  int Load(const Bytes &file) { return WorldGraph.FLoadGraphBytes(file.data(), static_cast<int64_t>(file.size())); }

  // An entity with a game object of class T and the given class name.
  template <class T = CBaseEntity>
  T *Spawn(const char *classname) {
    edict_t *e = host.createEntity();
    e->free = 0;
    // This only makes the game object; calling its own Spawn is left to the test.
    T *entity = GetClassPtr(reinterpret_cast<T *>(&e->v));
    entity->pev->classname = host.allocString(classname);
    return entity;
  }

  vt::host::ScratchFolder folder;
  vt::host::Host host;
  vt::host::Messages messages;
};

// The file must already hold at + 4 bytes, since nothing here grows it.
inline void PutInt(Bytes &file, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
inline void PutShort(Bytes &file, size_t at, int16_t v) {
  file[at] = static_cast<uint8_t>(v);
  file[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
inline void PutFloat(Bytes &file, size_t at, float v) {
  int32_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  PutInt(file, at, bits);
}
inline int32_t GetInt(const Bytes &file, size_t at) {
  uint32_t v = 0;
  // Going from the highest byte down undoes PutInt.
  for (int i = 3; i >= 0; --i) v = v << 8 | file[at + i];
  return static_cast<int32_t>(v);
}
