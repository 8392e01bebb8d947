// One download as a whole process, for timing beside curl with /usr/bin/time
// or hyperfine: qv-fetch-once URL OUTPUT ROOTS.PEM
#include <cstdio>
#include <string>

#include "qv_download.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s URL OUTPUT ROOTS.PEM\n", argv[0]);
    return 2;
  }
  QVDownload download(nullptr, argv[3]);
  std::string error;
  if (download.fetchOneURL(argv[1], argv[2], &error)) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}
