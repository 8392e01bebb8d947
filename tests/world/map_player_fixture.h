#pragma once
// Levels loaded one after another in a test, with the game's factories linked
// in by name, players standing where a test puts them, and what was sent.
#include <string>
#include <vector>

#include "player_map_fixture.h"

class MapPlayerTest : public PlayerMapTest {
 protected:
  template <size_t N>
  void LinkFactories(const NamedFactory (&factories)[N]) {
    host.linkedSymbols = [&factories](const std::string &name) { return FactoryNamed(factories, name); };
  }

  // Ends the level and empties it, players included, for the next Load.
  void NextLevel() {
    for (int slot = 1; slot <= gpGlobals->max_clients; ++slot) host.disconnectClient(slot);
    host.endLevel();
    host.clearLevel();
    messages.clear();
  }

  static CBaseEntity *NamedObject(const char *name) {
    edict_t *e = Named(name);
    return e ? CBaseEntity::Instance(e) : nullptr;
  }

  static std::vector<edict_t *> OfClass(const char *classname) {
    std::vector<edict_t *> found;
    for (edict_t *e = g_engfuncs.find_entity_by_string(nullptr, "classname", classname); !FNullEnt(e);
         e = g_engfuncs.find_entity_by_string(e, "classname", classname))
      found.push_back(e);
    return found;
  }

  CBasePlayer *StandingPlayer(int slot, const Vector &origin) {
    CBasePlayer *player = Connect(slot, "player" + std::to_string(slot));
    UTIL_SetOrigin(player->pev, origin);
    player->pev->flags |= FL_ONGROUND;
    return player;
  }

  std::vector<vt::host::DecodedMessage> Sent(const std::string &name) const { return messages.decodedNamed(name); }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) host.runFrame(0.1f);
  }
};
