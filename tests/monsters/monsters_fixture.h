#pragma once
// Creatures in a level the host starts from a map: a walled box with a floor
// at height 0, the world first, a player start, a node graph over the floor
// and a player who connects as a client does. The creatures are the game's
// own, made by their factories from the map's keys.
#include <string>
#include <utility>
#include <vector>

#include "basemonster.h"
#include "gamerules.h"
#include "nodes.h"
#include "player_fixture.h"
#include "sentences.h"
#include "soundent.h"
#include "support/test_graph.h"
#include "talkmonster.h"

extern "C" {
void worldspawn(entvars_t *pev);
void bodyque(entvars_t *pev);
void monster_headcrab(entvars_t *pev);
void monster_babycrab(entvars_t *pev);
void monster_human_grunt(entvars_t *pev);
void monster_grunt_repel(entvars_t *pev);
void monster_hgrunt_dead(entvars_t *pev);
}

using MapKeys = std::vector<std::pair<std::string, std::string>>;

// A sequence of a creature's test model: its activity (0 for a sequence
// played by name), frames at 10 per second, and the events on its frames.
struct CreatureSequence {
  const char *label;
  int activity;
  int frames = 10;
  bool loops = false;
  float speed = 0;  // ground speed, units per second along +x
  std::vector<std::pair<int, int>> events = {};  // frame, event
};

class MonsterLevel : public PlayerTest {
 protected:
  // The room's half width and its walls' height.
  static constexpr float kHalf = 1024;
  static constexpr float kWallHeight = 512;

  void SetUp() override {
    PlayerTest::SetUp();
    messages.useSentenceFile(&host.files);
    host.files.addFile("sound/sentences.txt", kSentences);
    host.linkedSymbols = [](const std::string &name) -> void * { return Factory(name); };
    console.set("skill", "1");
    for (const auto &[name, value] : kSkill) console.set(name, value);
    Reset();
    Room(kWallHeight);
  }
  void TearDown() override {
    Reset();
    PlayerTest::TearDown();
  }

  // The floor and four walls; a lower height also roofs the room over.
  void Room(float height) {
    host.worldBoxes.clear();
    host.worldBoxes.push_back({Vector(-kHalf, -kHalf, -64), Vector(kHalf, kHalf, 0)});
    host.worldBoxes.push_back({Vector(-kHalf - 64, -kHalf, 0), Vector(-kHalf, kHalf, height)});
    host.worldBoxes.push_back({Vector(kHalf, -kHalf, 0), Vector(kHalf + 64, kHalf, height)});
    host.worldBoxes.push_back({Vector(-kHalf, -kHalf - 64, 0), Vector(kHalf, -kHalf, height)});
    host.worldBoxes.push_back({Vector(-kHalf, kHalf, 0), Vector(kHalf, kHalf + 64, height)});
    if (height < kWallHeight) host.worldBoxes.push_back({Vector(-kHalf, -kHalf, height), Vector(kHalf, kHalf, height + 64)});
  }

  // Starts the level with the world, a player start at `start` and the
  // given entities; builds the node graph and connects the player.
  CBasePlayer *StartLevel(const std::vector<MapKeys> &entities, const Vector &start) {
    RegisterModels();
    std::vector<vt::host::MapEntity> map;
    map.push_back({{{"classname", "worldspawn"}}});
    map.push_back({{{"classname", "info_player_start"}, {"origin", Text(start)}}});
    for (const MapKeys &keys : entities) map.push_back({keys});
    const auto report = host.startLevel("monsters", map);
    EXPECT_TRUE(report.unknown.empty()) << report.unknown.front();
    EXPECT_TRUE(report.refused.empty()) << report.refused.front();
    FloorGraph();
    return Connect(1, "ann");
  }

  static std::string Text(const Vector &v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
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

  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

  // The sentence groups spoken by an entity, in order.
  std::vector<std::string> SentencesOf(CBaseEntity *speaker) const {
    std::vector<std::string> groups;
    for (const auto &sound : messages.sounds)
      if (sound.entity == speaker->entindex() && !sound.group.empty()) groups.push_back(sound.group);
    return groups;
  }

  // The creatures' test models; a later creature adds its own here.
  void RegisterModels() {
    AddModel("models/headcrab.mdl", Vector(0, 0, 20), kCrabSequences, {});
    AddModel("models/baby_headcrab.mdl", Vector(0, 0, 20), kCrabSequences, {});
    AddModel("models/hgrunt.mdl", Vector(0, 0, 64), kGruntSequences, {1, 4, 3});
  }

  void AddModel(const char *path, const Vector &eyes, const std::vector<CreatureSequence> &sequences,
                const std::vector<int> &bodyGroups) {
    vt::host::StudioModelDesc desc;
    desc.eye_position = eyes;
    int base = 1;
    for (int models : bodyGroups) {
      desc.body_parts.push_back({models, base});
      base *= models;
    }
    for (const CreatureSequence &s : sequences) {
      vt::host::StudioSequence sequence;
      sequence.label = s.label;
      sequence.activity = s.activity;
      sequence.weight = 1;
      sequence.frames = s.frames;
      sequence.loops = s.loops;
      sequence.linear_movement = Vector(s.speed * (s.frames - 1) / 10.0f, 0, 0);
      for (const auto &[frame, event] : s.events) sequence.events.push_back({frame, event, ""});
      desc.sequences.push_back(sequence);
    }
    desc.attachments = {Vector(24, 0, 48)};
    host.addStudioModel(path, desc);
  }

 private:
  static void *Factory(const std::string &name) {
    static const std::pair<const char *, void (*)(entvars_t *)> kFactories[] = {
        {"worldspawn", worldspawn},
        {"info_player_start", info_player_start},
        {"bodyque", bodyque},
        {"monster_headcrab", monster_headcrab},
        {"monster_babycrab", monster_babycrab},
        {"monster_human_grunt", monster_human_grunt},
        {"monster_grunt_repel", monster_grunt_repel},
        {"monster_hgrunt_dead", monster_hgrunt_dead},
    };
    for (const auto &[classname, factory] : kFactories)
      if (name == classname) return reinterpret_cast<void *>(factory);
    return nullptr;
  }

  // Nodes every 256 units over the floor, linked to their neighbours.
  static void FloorGraph() {
    constexpr int kSide = 7;
    constexpr float kStep = 256;
    std::vector<Vector> origins;
    std::vector<TestLink> links;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        origins.emplace_back((x - kSide / 2) * kStep, (y - kSide / 2) * kStep, 0);
        const int n = y * kSide + x;
        if (x + 1 < kSide) links.push_back({n, n + 1});
        if (y + 1 < kSide) links.push_back({n, n + kSide});
      }
    MakeTestGraph(WorldGraph, origins, BothWays(links));
  }

  static void Reset() {
    pSoundEnt = nullptr;
    g_pBodyQueueHead = nullptr;
    SENTENCEG_Clear();
    WorldGraph.InitGraph();
    CTalkMonster::g_talkWaitTime = 0;
  }

  static inline const char kSentences[] =
      "HG_GREN0 hgrunt/grenade\nHG_ALERT0 hgrunt/alert\nHG_MONST0 hgrunt/monster\nHG_COVER0 hgrunt/cover\n"
      "HG_THROW0 hgrunt/throw\nHG_CHARGE0 hgrunt/charge\nHG_TAUNT0 hgrunt/taunt\nHG_CHECK0 hgrunt/check\n"
      "HG_QUEST0 hgrunt/quest\nHG_IDLE0 hgrunt/idle\nHG_CLEAR0 hgrunt/clear\nHG_ANSWER0 hgrunt/answer\n";
  static inline const std::pair<const char *, const char *> kSkill[] = {
      {"sk_headcrab_health1", "10"}, {"sk_headcrab_dmg_bite1", "10"}, {"sk_hgrunt_health1", "50"},
      {"sk_hgrunt_kick1", "10"},     {"sk_hgrunt_pellets1", "3"},     {"sk_hgrunt_gspeed1", "600"},
      {"sk_9mmAR_bullet1", "3"},     {"sk_9mm_bullet1", "5"},         {"sk_plr_hand_grenade1", "100"},
  };
  static inline const std::vector<CreatureSequence> kCrabSequences = {
      {"idle", ACT_IDLE, 10, true},
      {"walk", ACT_WALK, 10, true, 40},
      {"run", ACT_RUN, 10, true, 80},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"jump", ACT_RANGE_ATTACK1, 20, false, 0, {{2, 2}}},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"die", ACT_DIESIMPLE, 5},
  };
  static inline const std::vector<CreatureSequence> kGruntSequences = {
      {"idle", ACT_IDLE, 10, true},
      {"combatidle", ACT_IDLE_ANGRY, 10, true},
      {"walk", ACT_WALK, 10, true, 60},
      {"run", ACT_RUN, 10, true, 150},
      {"limp", ACT_WALK_HURT, 10, true, 40},
      {"limprun", ACT_RUN_HURT, 10, true, 80},
      {"turnl", ACT_TURN_LEFT, 5},
      {"turnr", ACT_TURN_RIGHT, 5},
      {"standing_mp5", ACT_RANGE_ATTACK1, 6, false, 0, {{1, 4}, {3, 5}, {5, 6}}},
      {"crouching_mp5", ACT_RANGE_ATTACK1, 6, false, 0, {{1, 4}, {3, 5}, {5, 6}}},
      {"standing_shotgun", 0, 6, false, 0, {{1, 4}}},
      {"crouching_shotgun", 0, 6, false, 0, {{1, 4}}},
      {"throwgrenade", ACT_RANGE_ATTACK2, 10, false, 0, {{5, 7}}},
      {"launchgrenade", 0, 10, false, 0, {{5, 8}}},
      {"kick", ACT_MELEE_ATTACK1, 8, false, 0, {{3, 3}}},
      {"reload", ACT_RELOAD, 10, false, 0, {{5, 2}}},
      {"signal_advance", ACT_SIGNAL1, 5},
      {"signal_flank", ACT_SIGNAL2, 5},
      {"crouch", ACT_CROUCH, 3},
      {"grenadedrop", ACT_SPECIAL_ATTACK1, 6, false, 0, {{3, 9}}},
      {"repel_jump", ACT_GLIDE, 5, true},
      {"repel_shoot", ACT_FLY, 5, true},
      {"repel_land", ACT_LAND, 5},
      {"flinch", ACT_SMALL_FLINCH, 5},
      {"victory", ACT_VICTORY_DANCE, 10},
      {"die", ACT_DIESIMPLE, 5},
      {"deadstomach", 0},
      {"deadside", 0},
      {"deadsitting", 0},
  };
};
