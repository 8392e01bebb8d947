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

// Taken one by one from the input; zeros once it runs out.
class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // 0 .. count-1.
  size_t pick(size_t count) {
    if (count == 0) return 0;
    const uint32_t v = (static_cast<uint32_t>(next()) << 8) | next();
    return v % count;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// Names the level's entities take and give: a target of one is the name of
// another, or of itself.
const char *const kNames[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};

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
    case 18: return "+" + std::string(kNames[in.pick(8)]);
    case 19: return "-" + std::string(kNames[in.pick(8)]);
    case 20: return std::string(kNames[in.pick(8)]) + "(" + kNames[in.pick(8)] + ")";
    case 21: return "*" + std::string(kNames[in.pick(8)]);
    case 22: return std::string(kNames[in.pick(8)]) + "." + kNames[in.pick(8)];
    case 23: return "player";
    case 24: return "worldspawn";
    case 25: return "monster_headcrab";
    case 26: return std::to_string(static_cast<int>(in.pick(512)) - 64);
    case 27: return std::to_string(static_cast<int>(in.pick(4096)) - 2048) + " " +
                    std::to_string(static_cast<int>(in.pick(4096)) - 2048) + " " + std::to_string(in.pick(512));
    case 28: return "0." + std::to_string(in.pick(100));
    case 29: return "*locus";
    case 30: return "*player";
    case 31: return "";
    case 32: {
      std::string text;
      for (size_t n = 1 + in.pick(12); n > 0; --n) text += static_cast<char>(' ' + in.pick(95));
      return text;
    }
    default: return kNames[in.pick(8)];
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

std::vector<vt::host::MapEntity> BuildMap(Fuzzed &f, Bytes &in) {
  std::vector<vt::host::MapEntity> map;
  map.push_back({{{"classname", "worldspawn"}}});
  map.push_back({{{"classname", "info_player_start"}, {"origin", "-700 -700 37"}}});
  f.host.brushModels.clear();
  const int count = 1 + static_cast<int>(in.pick(kMaxEntities));
  for (int i = 0; i < count && !in.empty(); ++i) {
    const std::string &name = f.classes[in.pick(f.classes.size())];
    const int self = static_cast<int>(in.pick(8));
    const Vector at(static_cast<float>(in.pick(1200)) - 600, static_cast<float>(in.pick(1200)) - 600,
                    static_cast<float>(in.pick(64)));
    vt::host::MapEntity entity{{{"classname", name}, {"targetname", kNames[self]}}};
    char origin[64];
    std::snprintf(origin, sizeof(origin), "%g %g %g", at.x, at.y, at.z);
    entity.keys.push_back({"origin", origin});
    if (vt::host::IsBrushClass(name)) {
      const std::string model = "*" + std::to_string(i + 1);
      f.host.brushModels[model] = {at + Vector(-16, -16, 0), at + Vector(16, 16, 64)};
      entity.keys.push_back({"model", model});
    }
    const std::vector<std::string> &read = f.keys[name];
    for (int k = static_cast<int>(in.pick(kMaxKeys + 1)); k > 0; --k) {
      // Now and then a key named as a target (multi_manager, aliases, watchers).
      const std::string key = read.empty() || in.pick(6) == 0 ? kNames[in.pick(8)] : read[in.pick(read.size())];
      entity.keys.push_back({key, Hostile(in, self)});
    }
    map.push_back(entity);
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

void Frames(Fuzzed &f, Bytes &in, int count) {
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
  Bytes in(data, size);
  const std::vector<vt::host::MapEntity> map = BuildMap(f, in);
  // VT_MAP_FUZZ_PRINT=1 prints each level as map text, to see what an input
  // that fails builds.
  if (const char *print = std::getenv("VT_MAP_FUZZ_PRINT"); print && *print == '1') PrintMap(map);
  if (f.host.game().ResetGlobalState) f.host.game().ResetGlobalState();
  // Every level starts its clock at 1 s, as a new map does on an engine: an
  // input plays the same alone as after thousands of others.
  f.host.globals().time = 1.0f;
  f.host.startLevel("fuzzed", map);
  std::string reject;
  f.host.connectClient(1, "ann", &reject);
  Frames(f, in, kFrames);

  vt::host::SavedGame saved;
  std::string error;
  if (vt::host::SaveGame(f.host, {}, &saved, &error)) {
    // Loaded as an engine loads a save: the level ends first, so nothing the
    // game keeps of it outlives its entities.
    vt::host::RestoreReport report;
    if (vt::host::LoadGame(f.host, saved, &report, &error)) Frames(f, in, kFramesAfterLoad);
  }
  EndLevel(f);
  return 0;
}
