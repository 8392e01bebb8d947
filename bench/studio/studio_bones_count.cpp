// Sets up the bones of the benchmark's model a fixed number of times, for
// counting instructions under callgrind without the benchmark library:
//   studio_bones_count <set-ups>
// The instructions of a run with 0 set-ups are the set-up cost to subtract.
#include <cstdio>
#include <cstdlib>

#include "studio_bench_scene.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <set-ups>\n", argv[0]);
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  StudioBenchScene scene;
  if (!scene.ok()) return 1;
  for (long i = 0; i < count; ++i) scene.SetUp();
  std::printf("%ld set-ups, last bone at %.3f %.3f %.3f\n", count, scene.Bones()[59][0][3],
              scene.Bones()[59][1][3], scene.Bones()[59][2][3]);
  return 0;
}
