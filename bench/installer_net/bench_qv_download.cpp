// QVDownload fetching a 512 MiB file from the loopback origin server, over
// plain HTTP and over TLS, and curl (only a yardstick, when /usr/bin/curl
// exists) fetching the same file in the same run. Prints the throughput
// ratios at the end.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "net_test_support.h"
#include "qv_download.h"

extern char **environ;

namespace {

constexpr long long kFileBytes = 512LL * 1024 * 1024;
constexpr const char *kCurl = "/usr/bin/curl";

QVOriginServer *gOrigin = nullptr;
std::map<std::string, double> gBestBytesPerSecond;

std::string filePath() { return "/file/" + std::to_string(kFileBytes); }

bool curlFetch(const std::string &address, const std::string &output) {
  const std::string ca = QVOriginServer::caFile("roots.pem");
  const char *argv[] = {kCurl, "-s", "-f", "--cacert", ca.c_str(), "-o", output.c_str(), address.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, kCurl, nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool qvFetch(const std::string &address, const std::string &output) {
  QVDownload download(nullptr, QVOriginServer::caFile("roots.pem"));
  std::string error;
  const bool ok = download.fetchOneURL(address, output, &error);
  if (!ok) std::fprintf(stderr, "download failed: %s\n", error.c_str());
  return ok;
}

void runFetch(benchmark::State &state, const std::string &name, const std::string &listener, bool useCurl) {
  if (gOrigin == nullptr) {
    state.SkipWithError("the origin server did not start");
    return;
  }
  if (useCurl && access(kCurl, X_OK) != 0) {
    state.SkipWithError("no /usr/bin/curl: comparison skipped");
    return;
  }
  QVTempDir dir;
  const std::string output = dir.file("download.bin");
  const std::string address = gOrigin->url(listener, filePath());
  for (auto _ : state) {
    state.PauseTiming();
    unlink(output.c_str());
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    const bool ok = useCurl ? curlFetch(address, output) : qvFetch(address, output);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!ok) {
      state.SkipWithError("fetch failed");
      break;
    }
    double &best = gBestBytesPerSecond[name];
    if (seconds > 0 && kFileBytes / seconds > best) best = kFileBytes / seconds;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}

void BM_QVDownload_HTTP(benchmark::State &state) { runFetch(state, "qv http", "http", false); }
void BM_Curl_HTTP(benchmark::State &state) { runFetch(state, "curl http", "http", true); }
void BM_QVDownload_HTTPS(benchmark::State &state) { runFetch(state, "qv https", "https", false); }
void BM_Curl_HTTPS(benchmark::State &state) { runFetch(state, "curl https", "https", true); }

BENCHMARK(BM_QVDownload_HTTP)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_HTTP)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QVDownload_HTTPS)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_HTTPS)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void printRatio(const char *label, const std::string &ours, const std::string &theirs) {
  const auto a = gBestBytesPerSecond.find(ours);
  const auto b = gBestBytesPerSecond.find(theirs);
  if (a == gBestBytesPerSecond.end() || b == gBestBytesPerSecond.end() || b->second <= 0) return;
  std::printf("%s: QVDownload %.0f MB/s, curl %.0f MB/s, ratio %.2f\n", label, a->second / 1048576.0,
              b->second / 1048576.0, a->second / b->second);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  QVOriginServer origin;
  std::string error;
  if (origin.start(&error))
    gOrigin = &origin;
  else
    std::fprintf(stderr, "%s\n", error.c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printRatio("HTTP (best of each)", "qv http", "curl http");
  printRatio("HTTPS (best of each)", "qv https", "curl https");
  gOrigin = nullptr;
  return 0;
}
