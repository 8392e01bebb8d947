#pragma once
// A deathmatch level running in the linked game for the whole fuzz run, with
// players in some of its client slots.
#include <cstdlib>

#include "../linked_game_host.h"
#include "gamerules.h"
#include "rule_sets.h"

// Levels the server has ("maps/<name>.bsp"): the level itself, a few more,
// the map a deathmatch falls back on, a name as long as a cycle keeps, and
// every single lowercase letter.
constexpr const char *kDeathmatchLevel = "fuzzdm";
inline void AddDeathmatchMaps(vt::host::FileSystem &files) {
  for (const char *map :
       {kDeathmatchLevel, "vtdm1", "vtdm2", "vtdm3", "dm_a", "dm_b", "a_map_name_of_31_characters_xyz"})
    files.addFile(std::string("maps/") + map + ".bsp", "");
  for (char letter = 'a'; letter <= 'z'; ++letter) files.addFile(std::string("maps/") + letter + ".bsp", "");
}

inline LinkedServer &DeathmatchServer(int slots, int players) {
  static LinkedServer *server = [slots, players] {
    vt::host::HostConfig config;
    config.max_clients = slots;
    auto *s = new LinkedServer(config);
    AddDeathmatchMaps(s->host.files);
    s->console.set("deathmatch", "1");
    s->host.globals().deathmatch = 1;
    g_pGameRules = InstallGameRules();
    if (!g_pGameRules || !g_pGameRules->IsDeathmatch()) std::abort();
    s->host.startLevel(kDeathmatchLevel, {});
    const char *const names[] = {"ann", "bo", "cy", "di", "ed", "flo", "gus", "hal"};
    for (int slot = 1; slot <= players; ++slot)
      if (!s->host.connectClient(slot, names[(slot - 1) % 8])) std::abort();
    return s;
  }();
  return *server;
}

inline CVeltaneMultiplay &DeathmatchRules() { return *static_cast<CVeltaneMultiplay *>(g_pGameRules); }
