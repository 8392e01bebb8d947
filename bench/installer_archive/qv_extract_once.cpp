// One extraction as a whole process, for timing beside other tools with
// /usr/bin/time or hyperfine: qv-extract-once ARCHIVE zip|7z DEST
#include <cstdio>
#include <string>

#include "qv_archive.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ARCHIVE zip|7z DEST\n", argv[0]);
    return 2;
  }
  std::string error;
  if (QVExtractArchive(argv[1], argv[2], "", argv[3], nullptr, &error)) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}
