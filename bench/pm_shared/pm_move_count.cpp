// Runs a fixed number of movement commands of one scene, for counting
// instructions under callgrind without the benchmark library's own loop:
//   pm_move_count walk|stairs|swim <commands>
// The instructions of a run with 0 commands are the set-up cost to subtract.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pm_bench_scenes.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s walk|stairs|swim <commands>\n", argv[0]);
    return 2;
  }
  PmBenchScene::Kind kind;
  if (std::strcmp(argv[1], "walk") == 0)
    kind = PmBenchScene::kWalk;
  else if (std::strcmp(argv[1], "stairs") == 0)
    kind = PmBenchScene::kStairs;
  else if (std::strcmp(argv[1], "swim") == 0)
    kind = PmBenchScene::kSwim;
  else {
    std::fprintf(stderr, "unknown scene %s\n", argv[1]);
    return 2;
  }
  const long commands = std::strtol(argv[2], nullptr, 10);
  PmBenchScene scene(kind);
  for (long i = 0; i < commands; ++i) scene.Step();
  const float *o = scene.World().State().origin;
  std::printf("%s %ld commands, origin %.2f %.2f %.2f\n", argv[1], commands, o[0], o[1], o[2]);
  return 0;
}
