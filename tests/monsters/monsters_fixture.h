#pragma once
// Creatures in a level the host starts from a map (creature_level.h), with a
// player who connects as a client does. The creatures are the game's own,
// made by their factories from the map's keys.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "basemonster.h"
#include "creature_level.h"
#include "gamerules.h"
#include "player_fixture.h"
#include "save_game.h"
#include "scientist.h"
#include "sentences.h"
#include "soundent.h"
#include "support/saved_level.h"
#include "talkmonster.h"
#include "weapons.h"
#include "weapons.h"

using MapKeys = std::vector<std::pair<std::string, std::string>>;
using creature_level::Text;

class MonsterLevel : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    messages.useSentenceFile(&host.files);
    creature_level::GameFolder(host, console);
    host.linkedSymbols = creature_level::Factory;
    Reset();
    Room(creature_level::kWallHeight);
  }
  void TearDown() override {
    Reset();
    PlayerTest::TearDown();
  }

  void Room(float height) { creature_level::Room(host, height); }

  // Starts the level with the world, a player start at `start` and the
  // given entities; builds the node graph and connects the player.
  CBasePlayer *StartLevel(const std::vector<MapKeys> &entities, const Vector &start) {
    creature_level::RegisterModels(host);
    const auto report = host.startLevel("monsters", creature_level::Map(entities, start));
    EXPECT_TRUE(report.unknown.empty()) << report.unknown.front();
    EXPECT_TRUE(report.refused.empty()) << report.refused.front();
    creature_level::FloorGraph();
    return Connect(1, "ann");
  }

  // Every creature of a class, in slot order.
  template <class T = CBaseMonster>
  std::vector<T *> All(const char *classname) {
    std::vector<T *> found;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, classname); e;
         e = UTIL_FindEntityByClassname(e, classname))
      found.push_back(static_cast<T *>(e));
    return found;
  }

  // Server frames of 0.1 s; the player stands still and thinks each frame.
  void Frames(int count) {
    usercmd_s cmd{};
    cmd.msec = 100;
    for (int i = 0; i < count; ++i) {
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
  }

  // The level saved and restored in its place, as a saved game is loaded.
  void SaveAndRestore() { ::SaveAndRestore(host); }

  // Saves name these handlers by their exported names; every other name is
  // a creature's factory.
  void NameHandlers(const ExportedHandlers &handlers) { ::NameHandlers(host, handlers, creature_level::Factory); }

  // Frames of 0.1 s with the player looking along `yaw`; his body turns with
  // his view, as the engine turns it. A diver keeps air to breathe.
  void FramesLooking(int count, float yaw, bool diving = false) {
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.view_angles[1] = yaw;
    CBaseEntity *player = UTIL_PlayerByIndex(1);
    for (int i = 0; i < count; ++i) {
      if (diving) player->pev->air_finished = gpGlobals->time + 12;
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
      player->pev->angles = Vector(0, yaw, 0);
    }
  }

  // A map entity of a class at a place, with more keys.
  static MapKeys Keys(const char *classname, const Vector &at, const MapKeys &more = {}) {
    MapKeys keys = {{"classname", classname}, {"origin", Text(at)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  }

  // How often a sample whose name starts so was played.
  int Heard(const std::string &sample) const {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample.rfind(sample, 0) == 0;
    return n;
  }

  // Frames until the condition holds; false when it never did.
  template <class Condition>
  bool FramesUntil(int most, Condition condition) {
    for (int frame = 0; frame < most; ++frame) {
      if (condition()) return true;
      Frames(1);
    }
    return condition();
  }

  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

 private:
  // The weapon registries name their classes by the level's own strings,
  // which go with the host.
  static void Reset() {
    std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
    std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
    giAmmoIndex = 0;
    // A creature's last shot leaves its target in the accumulator, which
    // must not outlive the level.
    ClearMultiDamage();
    pSoundEnt = nullptr;
    g_pBodyQueueHead = nullptr;
    SENTENCEG_Clear();
    WorldGraph.InitGraph();
    CTalkMonster::g_talkWaitTime = 0;
    // The model override is a console variable, and the console goes with the host.
    g_psv_override_scientist_mdl = nullptr;
  }
};
