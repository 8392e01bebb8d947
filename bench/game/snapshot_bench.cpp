// One server frame's snapshot work with 32 connected players and 1,000
// entities: AddToFullPack over every entity, the client data and the
// weapons, for each client.
#include <benchmark/benchmark.h>

#include <string>

#include "console.h"
#include "gamerules.h"
#include "host.h"
#include "messages.h"
#include "player.h"
#include "util.h"
#include "../split_clock.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

constexpr int kClients = 32;
constexpr int kEntities = 1000;

// Sets up a deathmatch level once, then times only the snapshot frames. With split, the game's
// entry points and its delta encoders run through timing wrappers.
void Snapshots(benchmark::State &state, bool split) {
  vt::host::HostConfig config;
  config.max_clients = kClients;
  config.max_entities = kClients + kEntities + 64;
  vt::host::Host host(config);
  vt::host::Console console;
  vt::host::Messages messages;
  console.install(host.engine());
  messages.install(host.engine());
  std::string error;
  if (!host.attachLinkedGame(GiveFnptrsToDll, split ? split::TimedEntityAPI2<GetEntityAPI2> : GetEntityAPI2,
                             &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  host.game().GameDLLInit();
  console.execute();
  // Set after the console has run its commands, so none of those can undo it. The cvar and the
  // global must both be in place before the rules are chosen.
  console.set("deathmatch", "1");
  gpGlobals->deathmatch = 1;
  g_pGameRules = InstallGameRules();
  host.startLevel("bench", {});
  for (int slot = 1; slot <= kClients; ++slot) {
    if (!host.connectClient(slot, "p" + std::to_string(slot))) {
      state.SkipWithError("a client was refused");
      return;
    }
    host.clientSlot(host.edict(slot))->local_weapons = true;
  }
  for (int i = 0; i < kEntities; ++i) {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString("info_target");
    e->v.model = host.allocString("models/thing.mdl");
    e->v.modelindex = 2;
    // Rows of 40, 64 units apart: entity 999 lies at (2496, 1536).
    e->v.origin = Vector(static_cast<float>(i % 40) * 64, static_cast<float>(i / 40) * 64, 0);
    e->v.animtime = 1;
  }
  host.createBaselines();
  // Drops what connecting and the baselines left behind, so the timed frames start with an empty
  // record.
  messages.clear();
  long long sent = 0;
  auto frame = [&] {
    host.sendSnapshots();
    // Counts one client's entities only, as a check that the frames did real work; it is not the
    // total sent.
    sent += static_cast<long long>(host.snapshots[1].entities.size());
  };
  if (split) {
    // The encoders are looked up by name, not through the entry table, so they are wrapped
    // separately. The differing numbers give each its own wrapper instantiation.
    split::Wrap<split::kGame, 1>(host.deltaEncoders["Entity_Encode"]);
    split::Wrap<split::kGame, 2>(host.deltaEncoders["Player_Encode"]);
    split::Wrap<split::kGame, 3>(host.deltaEncoders["Custom_Encode"]);
    split::RunSplit(state, frame);
  } else {
    for (auto _ : state) frame();
  }
  if (sent == 0) state.SkipWithError("nothing was sent");
  // The rules are a global that outlives this host, and the next run installs its own.
  delete g_pGameRules;
  g_pGameRules = nullptr;
  // An inverted rate, so time divided by client snapshots: 100 frames are 3,200 snapshots, and
  // 0.32 s for them gives 0.0001 s each.
  state.counters["ns_per_client"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kClients,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_SnapshotsFor32Clients(benchmark::State &state) { Snapshots(state, false); }
// The same frames, their time split between the game's own code and the host.
void BM_SnapshotsFor32ClientsSplit(benchmark::State &state) { Snapshots(state, true); }
BENCHMARK(BM_SnapshotsFor32Clients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotsFor32ClientsSplit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
