// One frame of the transparent triangle pass with 10,000 live particles:
// sparks that fall, drift with the wind, fade, turn and keep trying to
// spray, each drawn as a textured quad. Items are particles, so the time
// per item is the cost of one particle's update and draw.
#include <benchmark/benchmark.h>

#include <string>

#include "cl_services.h"
#include "client_host.h"
#include "hud.h"
#include "particle_system.h"

namespace {

const char *const kSparks =
    "particles 10000\n"
    "maintype seed\n"
    "{ name seed sprayrate 1000 spraytype spark }\n"
    "{ name spark lifetime 1000 sprayrate 1000 spraytype spark sprite sprites/dot.spr startsize 2 sizedelta 0.1\n"
    "  gravity -100 drag 0.5 windstrength 10 windyaw 0..359 startangle 0..360 angledelta 30\n"
    "  startalpha 1 endalpha 0 startframe 0 framerate 10 sprayforce 50 spraypitch -90..0 sprayyaw 0..359 }\n";

void BM_ParticleFrame(benchmark::State &state) {
  vt::host::ClientHost host;
  vt::host::ClientEntryPoints entries;
  entries.Initialize = Initialize;
  entries.HUD_Init = HUD_Init;
  entries.HUD_VidInit = HUD_VidInit;
  host.attachLinkedClient(entries);
  host.files.addFile("particles/sparks.txt", kSparks);
  host.spriteFrames["sprites/dot.spr"] = 8;
  std::string error;
  if (!host.startUp(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  host.logCalls = false;
  // The particles' clock remembers the last frame's time: every run goes on
  // from where the last one stopped, as the engine's clock would.
  static float clock = 0;
  host.clientTime = clock;
  cl_entity_s *emitter = host.entity(5);
  emitter->curstate.body = 1;
  emitter->curstate.origin = Vector(0, 0, 64);
  const std::vector<uint8_t> message = {5, 'p', 'a', 'r', 't', 'i', 'c', 'l', 'e', 's', '/', 's', 'p', 'a', 'r', 'k',
                                        's', '.', 't', 'x', 't', 0};
  host.deliverMessage("Particle", message);
  ParticleSystem *system = g_pParticleSystems ? g_pParticleSystems->m_pFirstSystem : nullptr;
  // Every spark sprays one more each frame until the pool is full.
  for (int frame = 0; frame < 40; ++frame) {
    host.clientTime += 1.0f / 60;
    HUD_DrawTransparentTriangles();
  }
  if (!system || system->ActiveCount() != kMaxParticlesPerSystem) {
    const std::string error = "the pool did not fill: " +
                              (system ? std::to_string(system->ActiveCount()) + " of " +
                                            std::to_string(system->PoolSize()) + " live"
                                      : std::string("no system"));
    state.SkipWithError(error.c_str());
    clock = host.clientTime;
    return;
  }
  for (auto _ : state) {
    host.clientTime += 1.0f / 60;
    HUD_DrawTransparentTriangles();
  }
  state.SetItemsProcessed(state.iterations() * system->ActiveCount());
  clock = host.clientTime;
  HUD_Shutdown();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
