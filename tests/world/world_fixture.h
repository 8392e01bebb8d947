#pragma once
// World entities spawned as a map spawns them: the class's factory, its keys
// through DispatchKeyValue, then DispatchSpawn.
#include <string>
#include <utility>
#include <vector>

#include "game_entry.h"
#include "messages.h"
#include "toggle_fixture.h"

using Keys = std::vector<std::pair<std::string, std::string>>;

// Spawns an entity as a map does; null when the spawn was refused.
inline edict_t *SpawnWithKeys(vt::host::Host &host, EntityFactoryFn factory, const char *classname,
                              const Keys &keys) {
  edict_t *e = host.createEntity();
  e->v.classname = host.allocString(classname);
  factory(&e->v);
  for (const auto &[key, value] : keys) {
    KeyValueData kvd{classname, key.c_str(), value.c_str(), 0};
    host.game().DispatchKeyValue(e, &kvd);
  }
  if (host.game().DispatchSpawn(e) < 0) {
    host.freeEntity(e);
    return nullptr;
  }
  return e;
}

// A class name's factory among those a test links, as `Host::linkedSymbols`
// answers it; null for any other name.
struct NamedFactory {
  const char *classname;
  EntityFactoryFn factory;
};
template <size_t N>
void *FactoryNamed(const NamedFactory (&factories)[N], const std::string &name) {
  for (const NamedFactory &f : factories)
    if (name == f.classname) return reinterpret_cast<void *>(f.factory);
  return nullptr;
}

class WorldFixture : public ToggleFixture {
 protected:
  explicit WorldFixture(vt::host::HostConfig config = {}) : ToggleFixture(config) {}

  edict_t *Spawn(EntityFactoryFn factory, const char *classname, const Keys &keys = {}) {
    return SpawnWithKeys(host, factory, classname, keys);
  }

  template <class T = CBaseEntity>
  static T *Object(edict_t *e) {
    return static_cast<T *>(CBaseEntity::Instance(e));
  }

  // Frames of 0.1 s until `seconds` have passed.
  void RunSeconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) host.runFrame(0.1f);
  }

  // The target names of the recorded uses, in order.
  static std::vector<std::string> UsedNames() {
    std::vector<std::string> names;
    for (const UseRecord &use : gUses) names.push_back(STRING(use.used->pev->targetname));
    return names;
  }

  static bool Gone(edict_t *e) { return e->free || (e->v.flags & FL_KILLME); }

  // The silent sound movers fall back on is the world's to precache.
  void PrecacheWorldSounds() { g_engfuncs.precache_sound("common/null.wav"); }
  void ExpectEverySoundPrecached() const {
    EXPECT_TRUE(host.unprecachedSounds.empty()) << host.unprecachedSounds.front();
  }
};

// Also records what the game sends toward its clients: sounds, messages,
// light styles and decals.
class RecordingFixture : public WorldFixture {
 protected:
  void SetUp() override {
    messages.install(host.engine());  // before the game takes the table
    messages.useSentenceFile(&host.files);
    WorldFixture::SetUp();
  }

  vt::host::Messages messages;
};
