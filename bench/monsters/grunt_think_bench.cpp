// A frame of human soldiers fighting a player in one level: 64 soldiers, and
// 128 to see that the frame's cost grows no faster than their number. Each
// measured run starts a fresh level and times 50 frames of the fight.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "creature_level.h"
#include "gamerules.h"
#include "messages.h"
#include "player.h"
#include "sentences.h"
#include "soundent.h"
#include "talkmonster.h"
#include "user_messages.h"
#include "basemonster.h"
#include "util.h"
#include "weapons.h"
#include "world.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

constexpr int kFrames = 50;

class GruntScene {
 public:
  explicit GruntScene(int soldiers) : host_(Config()) {
    console_.install(host_.engine());
    messages_.install(host_.engine());  // the soldiers' shots send effects
    std::string error;
    ok_ = host_.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error);
    if (!ok_) return;
    host_.game().GameDLLInit();
    ResetGlobals();
    creature_level::GameFolder(host_, console_);
    host_.linkedSymbols = creature_level::Factory;
    creature_level::Room(host_, creature_level::kWallHeight);
    creature_level::RegisterModels(host_);

    // Rows of sixteen, 96 apart, facing the player at the room's far side.
    std::vector<std::vector<std::pair<std::string, std::string>>> map;
    for (int i = 0; i < soldiers; ++i) {
      const Vector at(-900.0f + static_cast<float>(i / 16) * 96, -720.0f + static_cast<float>(i % 16) * 96, 8);
      map.push_back({{"classname", "monster_human_grunt"}, {"origin", creature_level::Text(at)}});
    }
    host_.startLevel("bench", creature_level::Map(map, Vector(800, 0, 37)));
    creature_level::FloorGraph();
    std::string reject;
    ok_ = host_.connectClient(1, "bench", &reject);
    if (!ok_) return;
    host_.edict(1)->v.flags |= FL_GODMODE;
    // One command of the player's, which sets the movement code up: the
    // soldiers' bullets ask it for the surfaces they hit.
    usercmd_s command{};
    command.msec = 100;
    host_.runCommand(1, command);
    // Start-up, the spread first thinks and the squads forming.
    for (int i = 0; i < 10; ++i) Frame();
  }
  ~GruntScene() {
    delete g_pGameRules;
    g_pGameRules = nullptr;
    ResetGlobals();
  }

  bool ok() const { return ok_; }
  void Frame() { host_.runFrame(0.1f); }
  // Soldiers fighting (monster state combat), so the figures are of a fight.
  int InCombat() const {
    int n = 0;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "monster_human_grunt"); e;
         e = UTIL_FindEntityByClassname(e, "monster_human_grunt"))
      n += e->MyMonsterPointer()->m_MonsterState == MS_COMBAT;
    return n;
  }

 private:
  static vt::host::HostConfig Config() {
    vt::host::HostConfig config;
    config.max_entities = 900;
    config.max_clients = 1;
    return config;
  }
  // The weapon registries name their classes by the level's own strings.
  static void ResetGlobals() {
    std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
    std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
    giAmmoIndex = 0;
    for (int i = 0; i < gUserMessageCount; ++i) *gUserMessages[i].type = 0;
    pSoundEnt = nullptr;
    g_pBodyQueueHead = nullptr;
    g_pLastSpawn = nullptr;
    gInitHUD = 1;
    SENTENCEG_Clear();
    WorldGraph.InitGraph();
    CTalkMonster::g_talkWaitTime = 0;
  }

  vt::host::Host host_;
  vt::host::Console console_;
  vt::host::Messages messages_;
  bool ok_ = false;
};

void BM_GruntFrame(benchmark::State &state) {
  const int soldiers = static_cast<int>(state.range(0));
  double fighting = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<GruntScene>(soldiers);
    if (!scene->ok()) {
      state.SkipWithError("the level did not start");
      return;
    }
    state.ResumeTiming();
    for (int i = 0; i < kFrames; ++i) scene->Frame();
    state.PauseTiming();
    fighting += scene->InCombat();
    scene.reset();
    state.ResumeTiming();
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  // Seconds per frame and per soldier's think.
  state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fighting"] = fighting / static_cast<double>(state.iterations());
  state.counters["per_think"] =
      benchmark::Counter(frames * soldiers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GruntFrame)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
