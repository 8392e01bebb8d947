// Hostile maps for a built game library, as the engine loads it: the bytes
// become a level of the library's exported classes, each with keys drawn from
// the names that class reads and values a careless or hostile mapper writes
// (its own name and the level's other names, so targets fire themselves and
// each other in rings; "nan", infinities, huge and negative numbers, names of
// 300 characters, targets that do not exist). The level runs a few hundred
// frames with a player pressing keys, is saved, loaded and runs on. A crash,
// a sanitizer report or a frame that works longer than a second (processor
// time, so a busy machine raises no false alarm) is a finding.
//
// An input that starts with the four bytes "LVL2" plays two levels built
// alike, each with a landmark and a change-level trigger the fuzzed entities
// may fire or the player walk into; a change the game asks for is carried
// out after its frame, with what travels, into the level it names (its own
// name gives the same level again, any other name the other one). Their
// entities also take what hostile maps wire by hand: a name shared with the
// entity before, which both then target; an empty kill target or target; a
// target that is their own name, or the entity before's; a global name of a few
// that both levels share across classes; a place at the player's feet (the
// weapons he then carries across); now and then a second world. The game is
// saved and loaded between frames where the input says, after whatever the
// frames removed. Other inputs play one level as before.
//
// kFuzzLibrary is the library; kFuzzFactories lists the factory lists
// (variants/exports) that name its classes, separated by ','. Each target
// defines both in a file of its own, so this one is compiled once for all.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "file_system.h"
#include "host.h"
#include "map_file.h"
#include "messages.h"
#include "save_game.h"

// Defined by each target (fuzz/maps/CMakeLists.txt).
extern const char *const kFuzzLibrary;
extern const char *const kFuzzFactories;

namespace {

constexpr float kHalf = 768;
constexpr int kMaxEntities = 24;
constexpr int kMaxKeys = 8;
constexpr int kFrames = 300;
constexpr int kFramesAfterLoad = 30;
constexpr double kLongestFrame = 1.0;  // seconds
constexpr char kTwoLevels[] = {'L', 'V', 'L', '2'};
constexpr int kMostLevelChanges = 4;
constexpr int kMostSaves = 4;
const char *const kLevelNames[] = {"fuzzed", "fuzzed2"};
constexpr const char *kPlayerStart = "-700 -700 37";

// Taken one by one from the input; zeros once it runs out.
class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // 0 .. count-1.
  size_t pick(size_t count) {
    if (count == 0) return 0;
    const uint32_t high = next();
    const uint32_t v = (high << 8) | next();
    return v % count;
  }
  // A name of kNames, and a place in the room: the operands of one
  // expression may be evaluated in any order, so each pick is a statement
  // of its own and an input builds the same level with every compiler.
  const char *name();
  Vector place(int height) {
    const float x = static_cast<float>(pick(1200)) - 600;
    const float y = static_cast<float>(pick(1200)) - 600;
    return Vector(x, y, static_cast<float>(pick(static_cast<size_t>(height))));
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// Names the level's entities take and give: a target of one is the name of
// another, or of itself.
const char *const kNames[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};
const char *Bytes::name() { return kNames[pick(8)]; }

// Classes the engine makes itself.
const std::set<std::string> kEngineMade = {"worldspawn", "player"};

std::vector<std::string> Lines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::string Hostile(Bytes &in, int self) {
  const std::string name = kNames[self];
  switch (in.pick(34)) {
    case 0: return name;
    case 1: return "nan";
    case 2: return "inf";
    case 3: return "-inf";
    case 4: return "1e30";
    case 5: return "-1e30";
    case 6: return "1e39";
    case 7: return "0 1e30 0";
    case 8: return "nan nan nan";
    case 9: return "-1";
    case 10: return "0";
    case 11: return "1";
    case 12: return "2147483648";
    case 13: return "-2147483649";
    case 14: return "99999999999999999999";
    case 15: return std::string(300, 'a' + static_cast<char>(in.pick(3)));
    case 16: return "missing";
    case 17: return "*" + std::to_string(1 + in.pick(kMaxEntities));
    case 18: return "+" + std::string(in.name());
    case 19: return "-" + std::string(in.name());
    case 20: {
      const std::string first = in.name();
      return first + "(" + in.name() + ")";
    }
    case 21: return "*" + std::string(in.name());
    case 22: {
      const std::string first = in.name();
      return first + "." + in.name();
    }
    case 23: return "player";
    case 24: return "worldspawn";
    case 25: return "monster_headcrab";
    case 26: return std::to_string(static_cast<int>(in.pick(512)) - 64);
    case 27: {
      const int x = static_cast<int>(in.pick(4096)) - 2048;
      const int y = static_cast<int>(in.pick(4096)) - 2048;
      return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(in.pick(512));
    }
    case 28: return "0." + std::to_string(in.pick(100));
    case 29: return "*locus";
    case 30: return "*player";
    case 31: return "";
    case 32: {
      std::string text;
      for (size_t n = 1 + in.pick(12); n > 0; --n) text += static_cast<char>(' ' + in.pick(95));
      return text;
    }
    default: return in.name();
  }
}

// The library in a host of its own for the whole run, and what each class
// reads.
struct Fuzzed {
  Fuzzed() {
    console.install(host.engine());
    messages.install(host.engine());
    std::string error;
    if (!host.loadGame(kFuzzLibrary, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    host.game().GameDLLInit();
    console.execute();
    if (!host.files.setRoot(folder.path())) std::abort();
    host.addClosedRoom(kHalf, 1024);

    std::stringstream lists(kFuzzFactories);
    std::set<std::string> seen;
    for (std::string list; std::getline(lists, list, ',');)
      for (const std::string &name : Lines(std::string(VT_SOURCE_DIR) + "/variants/exports/" + list))
        if (!kEngineMade.count(name) && host.gameSymbol(name.c_str()) && seen.insert(name).second)
          classes.push_back(name);
    const std::vector<std::string> candidates = Lines(std::string(VT_SOURCE_DIR) + "/fuzz/maps/keys.txt");
    for (const std::string &name : classes) keys[name] = KeysRead(name, candidates);
  }

  // The candidate keys a fresh entity of the class takes.
  std::vector<std::string> KeysRead(const std::string &name, const std::vector<std::string> &candidates) {
    std::vector<std::string> taken;
    edict_t *e = host.createNamedEntity(name.c_str());
    if (!e) return taken;
    for (const std::string &key : candidates) {
      KeyValueData kvd{};
      kvd.szClassName = const_cast<char *>(name.c_str());
      kvd.szKeyName = const_cast<char *>(key.c_str());
      char value[] = "1";
      kvd.szValue = value;
      host.game().DispatchKeyValue(e, &kvd);
      if (kvd.fHandled) taken.push_back(key);
    }
    if (!e->free) host.freeEntity(e);
    return taken;
  }

  vt::host::Host host;
  vt::host::Console console{std::string(VT_SOURCE_DIR) + "/host/game"};
  vt::host::Messages messages;
  vt::host::ScratchFolder folder;
  std::vector<std::string> classes;
  std::map<std::string, std::vector<std::string>> keys;
};

Fuzzed &Instance() {
  static Fuzzed *const fuzzed = new Fuzzed;
  return *fuzzed;
}

// Brush model `number`, a box around `at`.
std::string BrushModelAt(Fuzzed &f, int number, const Vector &at) {
  const std::string model = "*" + std::to_string(number);
  f.host.brushModels[model] = {at + Vector(-16, -16, 0), at + Vector(16, 16, 64)};
  return model;
}

std::string Text(const Vector &at) {
  char text[64];
  std::snprintf(text, sizeof(text), "%g %g %g", at.x, at.y, at.z);
  return text;
}

// One level: `two_levels` builds it with the wiring, the landmark and the
// way out of the richer inputs; `level` (0 or 1) names it and its brush
// models.
std::vector<vt::host::MapEntity> BuildMap(Fuzzed &f, Bytes &in, bool two_levels = false, int level = 0) {
  std::vector<vt::host::MapEntity> map;
  map.push_back({{{"classname", "worldspawn"}}});
  map.push_back({{{"classname", "info_player_start"}, {"origin", kPlayerStart}}});
  const int first_model = 1 + 100 * level;
  const int count = 1 + static_cast<int>(in.pick(kMaxEntities));
  for (int i = 0; i < count && !in.empty(); ++i) {
    std::string name = f.classes[in.pick(f.classes.size())];
    const bool second_world = two_levels && in.pick(32) == 0;
    if (second_world) name = "worldspawn";
    const int self = static_cast<int>(in.pick(8));
    Vector at = in.place(64);
    vt::host::MapEntity entity{{{"classname", name}, {"targetname", kNames[self]}}};
    // The fuzzed entity before this one, if any.
    vt::host::MapEntity *before = map.size() > 2 ? &map.back() : nullptr;
    for (int w = two_levels ? static_cast<int>(in.pick(3)) : 0; w > 0; --w) {
      switch (in.pick(8)) {
        case 0:  // its name shared with the entity before, both targeting it
          if (before) {
            const std::string shared = before->keys[1].second;
            entity.keys[1].second = shared;
            entity.keys.push_back({"target", shared});
            before->keys.push_back({"target", shared});
          }
          break;
        case 1: entity.keys.push_back({"killtarget", ""}); break;
        case 6: entity.keys.push_back({"target", ""}); break;
        case 2: entity.keys.push_back({"target", entity.keys[1].second}); break;
        case 3: if (before) entity.keys.push_back({"target", before->keys[1].second}); break;
        case 4: entity.keys.push_back({"globalname", "g" + std::to_string(in.pick(4))}); break;
        case 5: at = Vector(-700, -700, 37); break;  // at the player's feet
        default: break;
      }
    }
    // A second world with the skill levels that refuse an entity.
    if (second_world) entity.keys.push_back({"skill", Hostile(in, self)});
    entity.keys.push_back({"origin", Text(at)});
    // A brush model's box is moved by the entity's origin: a one-level input
    // keeps the box around the place too (the entity stands twice as far
    // out), a two-level input's entity stands at its place.
    if (vt::host::IsBrushClass(name))
      entity.keys.push_back({"model", BrushModelAt(f, first_model + i, two_levels ? Vector(0, 0, 0) : at)});
    const std::vector<std::string> &read = f.keys[name];
    for (int k = static_cast<int>(in.pick(kMaxKeys + 1)); k > 0; --k) {
      // Now and then a key named as a target (multi_manager, aliases, watchers).
      const std::string key = read.empty() || in.pick(6) == 0 ? in.name() : read[in.pick(read.size())];
      entity.keys.push_back({key, Hostile(in, self)});
    }
    map.push_back(entity);
  }
  if (two_levels) {
    // The landmark and the way out: to the other level, or now and then to
    // this one again; touched where it stands or fired by its name.
    const Vector landmark = in.place(1) + Vector(0, 0, 32);
    map.push_back({{{"classname", "info_landmark"}, {"targetname", "lm"}, {"origin", Text(landmark)}}});
    const Vector at = in.pick(2) ? Vector(-700, -700, 0) : in.place(1);
    const char *to = kLevelNames[in.pick(4) == 0 ? level : 1 - level];
    map.push_back({{{"classname", "trigger_changelevel"},
                    {"targetname", in.name()},
                    {"map", to},
                    {"landmark", "lm"},
                    {"origin", Text(at)},
                    {"model", BrushModelAt(f, first_model + kMaxEntities, Vector(0, 0, 0))}}});
  }
  return map;
}

void PrintMap(const std::vector<vt::host::MapEntity> &map) {
  for (const vt::host::MapEntity &entity : map) {
    std::fprintf(stderr, "{\n");
    for (const auto &[key, value] : entity.keys) std::fprintf(stderr, "\"%s\" \"%s\"\n", key.c_str(), value.c_str());
    std::fprintf(stderr, "}\n");
  }
}

// The processor time this thread has spent: a frame is long by the work it
// does, not by the time other programs on a busy machine take from it.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The game saved and loaded as an engine loads a save: the level ends
// first, so nothing the game keeps of it outlives its entities. False when
// either failed.
bool SaveAndLoad(Fuzzed &f) {
  vt::host::SavedGame saved;
  std::string error;
  if (!vt::host::SaveGame(f.host, {}, &saved, &error)) return false;
  vt::host::RestoreReport report;
  return vt::host::LoadGame(f.host, saved, &report, &error);
}

// The two levels of a richer input, the one being played and what it did.
struct Levels {
  std::vector<vt::host::MapEntity> map[2];
  int current = 0;
  int changes = 0;
  int saves = 0;
  bool print = false;  // tells the changes and the saves on standard error
};

// Carries out the level change the game asked for during the frame.
void ChangeLevel(Fuzzed &f, Levels &levels) {
  if (!f.host.levelChange.pending) return;
  if (levels.changes == kMostLevelChanges) {
    f.host.levelChange.pending = false;
    return;
  }
  ++levels.changes;
  const std::string to = f.host.levelChange.map;
  if (to != kLevelNames[levels.current]) levels.current = 1 - levels.current;
  vt::host::LevelChangeReport report;
  std::string error;
  const bool changed = vt::host::ChangeLevel(f.host, levels.map[levels.current], &report, &error);
  if (levels.print)
    std::fprintf(stderr, "map_fuzz: level change to %s: %s, %d carried, %zu refused\n", to.c_str(),
                 changed ? "done" : error.c_str(), report.carried, report.refused.size());
}

void Frames(Fuzzed &f, Bytes &in, int count, Levels *levels = nullptr) {
  for (int i = 0; i < count; ++i) {
    usercmd_s cmd{};
    cmd.msec = 100;
    const uint8_t move = in.next();
    cmd.forward_move = static_cast<float>(static_cast<int>(move % 5) - 2) * 200;
    cmd.side_move = static_cast<float>(static_cast<int>((move / 5) % 3) - 1) * 200;
    cmd.buttons = static_cast<uint16_t>(((move & 0x80) ? 0x20 /* use */ : 0) | ((move & 0x40) ? 1 /* attack */ : 0));
    cmd.view_angles[1] = static_cast<float>(in.pick(360));
    const double start = ThreadSeconds();
    f.host.runFrame(0.1f);
    if (f.host.clientConnected(1)) f.host.runCommand(1, cmd);
    const double took = ThreadSeconds() - start;
    if (took > kLongestFrame) {
      std::fprintf(stderr, "map_fuzz: frame %d took %.2f s\n", i, took);
      std::abort();
    }
    if (!levels) continue;
    ChangeLevel(f, *levels);
    if (in.next() % 32 == 31 && levels->saves < kMostSaves) {
      ++levels->saves;
      const bool loaded = SaveAndLoad(f);
      if (levels->print) std::fprintf(stderr, "map_fuzz: frame %d saved and %s\n", i, loaded ? "loaded" : "not");
    }
  }
}

void EndLevel(Fuzzed &f) {
  const vt::host::WorldBoxes room = f.host.worldBoxes;
  f.host.forgetLevel();
  f.host.worldBoxes = room;
  f.host.clearAlerts();
  f.messages.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Fuzzed &f = Instance();
  const bool two_levels = size >= sizeof(kTwoLevels) && std::memcmp(data, kTwoLevels, sizeof(kTwoLevels)) == 0;
  Bytes in(data, size);
  if (two_levels)
    for (size_t i = 0; i < sizeof(kTwoLevels); ++i) in.next();
  f.host.brushModels.clear();
  Levels levels;
  levels.map[0] = BuildMap(f, in, two_levels, 0);
  if (two_levels) levels.map[1] = BuildMap(f, in, two_levels, 1);
  // VT_MAP_FUZZ_PRINT=1 prints each level as map text, to see what an input
  // that fails builds, and tells its level changes and saves.
  if (const char *print = std::getenv("VT_MAP_FUZZ_PRINT"); print && *print == '1') {
    for (const std::vector<vt::host::MapEntity> &map : levels.map) PrintMap(map);
    levels.print = true;
  }
  if (f.host.game().ResetGlobalState) f.host.game().ResetGlobalState();
  // Every level starts its clock at 1 s, as a new map does on an engine: an
  // input plays the same alone as after thousands of others.
  f.host.globals().time = 1.0f;
  f.host.startLevel(kLevelNames[0], levels.map[0]);
  std::string reject;
  f.host.connectClient(1, "ann", &reject);
  Frames(f, in, kFrames, two_levels ? &levels : nullptr);

  if (SaveAndLoad(f)) Frames(f, in, kFramesAfterLoad);
  EndLevel(f);
  return 0;
}
