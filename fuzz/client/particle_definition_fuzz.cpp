// Reads arbitrary bytes as a particle definition file, then runs and draws
// the system it makes for a few frames, its emitter switched on and off, so
// whatever types, counts and chains the file builds are also exercised.
#include <cstdint>
#include <string>

#include "client_host.h"
#include "particle_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vt::host::ClientHost host;
  vt::host::ClientEntryPoints entries;
  entries.Initialize = Initialize;
  host.attachLinkedClient(entries);
  host.initialize();
  host.files.addFile("particles/fuzz.txt", std::string(reinterpret_cast<const char *>(data), size));
  host.spriteFrames["sprites/dot.spr"] = 4;
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  host.worldBoxes.push_back({Vector(-512, -512, 0), Vector(0, 512, 64), -3});
  cl_entity_s *emitter = host.entity(1);
  emitter->curstate.body = 1;
  emitter->curstate.origin = Vector(8, 8, 32);

  ParticleSystem system(1, "particles/fuzz.txt");
  for (int frame = 0; frame < 12; ++frame) {
    if (frame == 8) emitter->curstate.body = 0;
    system.UpdateSystem(0.1f, 0);
    system.DrawSystem();
  }
  return 0;
}
