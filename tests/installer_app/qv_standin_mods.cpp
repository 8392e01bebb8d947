// Veltane Mods with stand-ins for downloading and unpacking, so the tests can
// run the whole program over a temporary destination without a network.
//
// Addresses read "standin:<file>" or "standin:<file>?gate=<file>": the file is
// copied as the download; with a gate, the download first waits (for at most
// 30 s) until the gate file exists, and ends as cancelled when the run is
// cancelled meanwhile. An "archive" is a text file of lines
// "<relative path>\t<file content>" ("\\n" in the content is a line feed); a line "!ignore-cancel" makes the
// unpacking ignore cancellation and wait for a gate named by the line
// "!gate\t<file>", as a worker that will not stop.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "qv_app_main.h"

namespace {

namespace fs = std::filesystem;

constexpr char kScheme[] = "standin:";
constexpr char kGate[] = "?gate=";
constexpr auto kGateLimit = std::chrono::seconds(30);

// Waits for the gate; false when the sink cancelled first or time ran out.
bool WaitForGate(const std::string &gate, QVProgressSink *sink, bool ignoreCancel) {
  const auto deadline = std::chrono::steady_clock::now() + kGateLimit;
  while (!fs::exists(gate)) {
    if ((!ignoreCancel && sink && sink->qvCancelled()) || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class StandInDownloader : public QVDownloader {
 public:
  explicit StandInDownloader(QVProgressSink *sink) : m_sink(sink) {}

  bool fetchURLs(const std::vector<std::string> &urls, const std::string &path, std::string *error) override {
    for (const std::string &url : urls) {
      if (url.rfind(kScheme, 0) != 0) continue;
      std::string file = url.substr(sizeof kScheme - 1);
      const size_t gateAt = file.find(kGate);
      if (gateAt != std::string::npos) {
        const std::string gate = file.substr(gateAt + sizeof kGate - 1);
        file.resize(gateAt);
        if (!WaitForGate(gate, m_sink, false)) {
          *error = "cancelled";
          return false;
        }
      }
      std::error_code ec;
      fs::copy_file(file, path, fs::copy_options::overwrite_existing, ec);
      if (!ec) return true;
    }
    *error = "stand-in download failed";
    return false;
  }

 private:
  QVProgressSink *m_sink;
};

class StandInExtractor : public QVExtractor {
 public:
  bool extract(const std::string &archive, const std::string &kind, const std::string &root, const std::string &dest,
               QVProgressSink *sink, std::string *error) override {
    std::ifstream in(archive);
    std::string line;
    unsigned files = 0;
    bool ignoreCancel = false;
    const std::string prefix = root.empty() ? std::string() : root + "/";
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      if (line == "!ignore-cancel") ignoreCancel = true;
      if (line.rfind("!gate\t", 0) == 0) WaitForGate(line.substr(6), sink, ignoreCancel);
      if (line.empty() || line[0] == '!' || tab == std::string::npos) continue;
      if (!ignoreCancel && sink && sink->qvCancelled()) {
        *error = "cancelled";
        return false;
      }
      const std::string name = line.substr(0, tab);
      if (name.rfind(prefix, 0) != 0 || name.find("..") != std::string::npos) continue;
      const fs::path target = fs::path(dest) / name.substr(prefix.size());
      std::error_code ec;
      fs::create_directories(target.parent_path(), ec);
      std::string content = line.substr(tab + 1);
      for (size_t at = content.find("\\n"); at != std::string::npos; at = content.find("\\n", at + 1))
        content.replace(at, 2, "\n");
      std::ofstream(target, std::ios::binary) << content;
      ++files;
    }
    if (files == 0) *error = "there was nothing to extract";
    return files > 0;
  }
};

}  // namespace

int main(int argc, char **argv) {
  QVAppServices services;
  services.makeDownloader = [](QVProgressSink *sink, const std::string &) -> std::unique_ptr<QVDownloader> {
    return std::make_unique<StandInDownloader>(sink);
  };
  services.makeExtractor = []() -> std::unique_ptr<QVExtractor> { return std::make_unique<StandInExtractor>(); };
  return QVModsMain(argc, argv, std::move(services));
}
