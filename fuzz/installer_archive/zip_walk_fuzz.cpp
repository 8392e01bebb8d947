// The zip reader from end record to the last member, extracting into a scratch
// folder that is emptied after every input.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_memfile.h"
#include "qv_progress_sink.h"
#include "qv_zip.h"

namespace {

// Answers "go on" and swallows the reports, so progress code runs too.
class QVQuietSink : public QVProgressSink {
 public:
  void qvLog(const std::string &) override {}
  void qvStatus(const std::string &) override {}
  void qvProgress(double) override {}
  void qvArtwork(const QVImage *, const std::string &) override {}
  bool qvCancelled() override { return false; }
};

const std::string &qv_scratch_folder() {
  static const std::string folder = [] {
    const char *base = std::getenv("TMPDIR");
    return std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/qv-zip-fuzz-" +
           std::to_string(getpid());
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QVFuzzMemFile file(data, size);
  if (file.fd() < 0) return 0;
  const std::string &dest = qv_scratch_folder();
  std::error_code ignored;
  std::filesystem::create_directories(dest, ignored);
  // Odd sizes also exercise the root filter.
  const std::string root = size % 2 != 0 ? "R" : ".";
  QVQuietSink sink;
  std::string error;
  qv_zip_extract(file.path(), root, dest, &sink, &error);
  std::filesystem::remove_all(dest, ignored);
  return 0;
}
