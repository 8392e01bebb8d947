// One server frame that dispatches 1,000 thinks through the entry table.
#include <benchmark/benchmark.h>

#include <vector>

#include "console.h"
#include "host.h"
#include "util.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

// Thinks every frame, as a busy entity does.
class CTicker : public CBaseEntity {
 public:
  void Tick() {
    ++m_ticks;
    pev->nextthink = gpGlobals->time + 0.1f;
  }
  int m_ticks;
};

void BM_FrameWith1000Thinks(benchmark::State &state) {
  vt::host::HostConfig config;
  config.max_entities = 1100;
  vt::host::Host host(config);
  vt::host::Console console;
  console.install(host.engine());
  std::string error;
  if (!host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<CTicker *> tickers;
  for (int i = 0; i < 1000; ++i) {
    edict_t *e = host.createEntity();
    CTicker *ticker = GetClassPtr(reinterpret_cast<CTicker *>(&e->v));
    ticker->SetThink(&CTicker::Tick);
    // Only a starting value: the timed loop sets it again before the first frame.
    ticker->pev->nextthink = gpGlobals->time;
    tickers.push_back(ticker);
  }
  for (auto _ : state) {
    host.globals().time = 1.0f;  // keep the clock where float steps of 0.1 s are exact enough
    // 1.05 falls inside the frame from 1.0 to 1.1, so every ticker is due. Tick moves nextthink on
    // by 0.1 s while the clock is put back each pass, so without this reset the next frame could
    // find nothing due.
    for (CTicker *t : tickers) t->pev->nextthink = 1.05f;
    host.runFrame(0.1f);
  }
  long long thinks = 0;
  for (CTicker *t : tickers) thinks += t->m_ticks;
  // The count must match exactly: 500 iterations need 500,000 ticks, so a ticker that ran twice in
  // a frame fails the run as well as one that was skipped.
  if (thinks != static_cast<long long>(state.iterations()) * 1000) state.SkipWithError("a think was missed");
  state.SetItemsProcessed(state.iterations() * 1000);
  // Inverted rate: elapsed time divided by the number of thinks.
  state.counters["ns_per_think"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith1000Thinks);

}  // namespace

BENCHMARK_MAIN();
