// Runs a fixed number of frames of the 256-monster scene, for counting
// instructions under callgrind without the benchmark library's own loop:
//   ai_think_count <frames>
// The instructions of a run with 0 frames are the set-up cost to subtract;
// divide the rest by frames x 256 for instructions per think.
#include <cstdio>
#include <cstdlib>

#include "ai_bench_scene.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <frames>\n", argv[0]);
    return 2;
  }
  const long frames = std::strtol(argv[1], nullptr, 10);
  AiBenchScene scene;
  if (!scene.ok()) return 1;
  for (long i = 0; i < frames; ++i) scene.Frame();
  int combat = 0, seeing = 0;
  for (const CBenchMonster *m : scene.Monsters()) {
    combat += m->m_MonsterState == MS_COMBAT;
    seeing += (m->m_afConditions & COND_SEE_CLIENT) != 0;
  }
  std::printf("%ld frames of %d monsters; %d see the client, %d in combat\n", frames, AiBenchScene::kMonsters,
              seeing, combat);
  return 0;
}
