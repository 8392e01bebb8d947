#pragma once
// Stand-ins shared by the fetch suites: a temporary folder, a sink that
// records every report and can cancel on cue, and small file helpers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "qv_progress_sink.h"

namespace vt_test {

namespace fs = std::filesystem;

// A fresh folder under the temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vt-fetch-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const fs::path &path() const { return m_path; }
  std::string operator/(const std::string &name) const { return (m_path / name).string(); }

 private:
  fs::path m_path;
};

class RecordingSink : public QVProgressSink {
 public:
  void qvLog(const std::string &line) override { logs.push_back(line); }
  void qvStatus(const std::string &line) override { statuses.push_back(line); }
  void qvProgress(double value) override { progress.push_back(value); }
  void qvArtwork(const QVImage *, const std::string &) override {}
  bool qvCancelled() override {
    ++cancelQueries;
    return cancelWhen && cancelWhen(cancelQueries);
  }

  std::vector<std::string> logs;
  std::vector<std::string> statuses;
  std::vector<double> progress;
  int cancelQueries = 0;
  // Given the number of the query (from 1); true cancels.
  std::function<bool(int)> cancelWhen;
};

inline void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes from a fixed-seed generator, so a failure repeats.
inline std::string PseudoRandomBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed ? seed : 1;
  for (char &c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The digest the system's md5sum computes for a file.
inline std::string SystemMD5(const std::string &path) {
  const std::string command = "md5sum '" + path + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return std::string();
  char digest[33] = {0};
  const size_t got = std::fread(digest, 1, 32, pipe);
  pclose(pipe);
  return std::string(digest, got);
}

}  // namespace vt_test
