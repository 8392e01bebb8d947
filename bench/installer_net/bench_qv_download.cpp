// Downloading a 512 MiB file from the loopback origin server, QVDownload (as
// the whole process qv-fetch-once) beside curl (when /usr/bin/curl exists) on
// the same origin in the same run: plain HTTP and HTTPS as fast as loopback
// goes, and HTTPS from an origin that sends at 125 MB/s, as a 1 Gbit/s line
// would. Each download is a child process, timed on the wall clock and by the
// CPU time it used. Prints the time ratios and CPU seconds per GB at the end;
// the goal is the paced HTTPS ratio (at most 1.05), the loopback one is shown
// beside it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "net_test_support.h"

extern char **environ;

namespace {

constexpr long long kFileBytes = 512LL * 1024 * 1024;
constexpr long long kLineBytesPerSecond = 125000000;  // 1 Gbit/s
constexpr const char *kCurl = "/usr/bin/curl";
constexpr const char *kQVFetch = QV_FETCH_ONCE;

QVOriginServer *gOrigin = nullptr;

// The best (shortest) run of one client on one origin, with its CPU time.
struct QVRunFigures {
  double seconds = 0;
  double cpuSeconds = 0;
};
std::map<std::string, QVRunFigures> gBest;

// Runs a download as a child process; false when it failed.
bool runChild(const std::vector<std::string> &args, QVRunFigures *figures) {
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  rusage usage = {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  figures->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  figures->cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                        usage.ru_stime.tv_usec / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> commandFor(bool curl, const std::string &address, const std::string &output) {
  const std::string ca = QVOriginServer::caFile("roots.pem");
  if (curl) return {kCurl, "-s", "-f", "--cacert", ca, "-o", output, address};
  return {kQVFetch, address, output, ca};
}

void runFetch(benchmark::State &state, bool curl, const std::string &listener, long long rate) {
  if (gOrigin == nullptr) {
    state.SkipWithError("the origin server did not start");
    return;
  }
  if (curl && access(kCurl, X_OK) != 0) {
    state.SkipWithError("no /usr/bin/curl: comparison skipped");
    return;
  }
  QVTempDir dir;
  const std::string output = dir.file("download.bin");
  const std::string path = rate > 0 ? "/paced/" + std::to_string(rate) + "/" + std::to_string(kFileBytes)
                                    : "/file/" + std::to_string(kFileBytes);
  const std::string name = std::string(curl ? "curl " : "qv ") + listener + (rate > 0 ? " paced" : "");
  for (auto _ : state) {
    state.PauseTiming();
    unlink(output.c_str());
    state.ResumeTiming();
    QVRunFigures figures;
    if (!runChild(commandFor(curl, gOrigin->url(listener, path), output), &figures)) {
      state.SkipWithError("fetch failed");
      break;
    }
    QVRunFigures &best = gBest[name];
    if (best.seconds == 0 || figures.seconds < best.seconds) best = figures;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}

void BM_QVDownload_HTTP(benchmark::State &state) { runFetch(state, false, "http", 0); }
void BM_Curl_HTTP(benchmark::State &state) { runFetch(state, true, "http", 0); }
void BM_QVDownload_HTTPS(benchmark::State &state) { runFetch(state, false, "https", 0); }
void BM_Curl_HTTPS(benchmark::State &state) { runFetch(state, true, "https", 0); }
void BM_QVDownload_HTTPS_1Gbit(benchmark::State &state) { runFetch(state, false, "https", kLineBytesPerSecond); }
void BM_Curl_HTTPS_1Gbit(benchmark::State &state) { runFetch(state, true, "https", kLineBytesPerSecond); }

BENCHMARK(BM_QVDownload_HTTP)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_HTTP)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QVDownload_HTTPS)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_HTTPS)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QVDownload_HTTPS_1Gbit)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_HTTPS_1Gbit)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void printComparison(const char *label, const std::string &what) {
  const auto ours = gBest.find("qv " + what);
  const auto theirs = gBest.find("curl " + what);
  if (ours == gBest.end() || theirs == gBest.end() || theirs->second.seconds <= 0) return;
  const double gigabytes = kFileBytes / 1e9;
  std::printf("%-30s QVDownload %6.2f s (%4.0f MB/s), curl %6.2f s (%4.0f MB/s): time ratio ours/curl %.3f; "
              "CPU s/GB QVDownload %.2f, curl %.2f: CPU ratio ours/curl %.2f\n",
              label, ours->second.seconds, kFileBytes / 1e6 / ours->second.seconds, theirs->second.seconds,
              kFileBytes / 1e6 / theirs->second.seconds, ours->second.seconds / theirs->second.seconds,
              ours->second.cpuSeconds / gigabytes, theirs->second.cpuSeconds / gigabytes,
              theirs->second.cpuSeconds > 0 ? ours->second.cpuSeconds / theirs->second.cpuSeconds : 0.0);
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
  std::printf("\n512 MiB, best of 3 each; ratios are ours / curl's: below 1, ours is faster or cheaper:\n");
  printComparison("HTTPS at 125 MB/s (goal 1.05):", "https paced");
  printComparison("HTTPS loopback, unpaced:", "https");
  printComparison("HTTP loopback, unpaced:", "http");
  gOrigin = nullptr;
  return 0;
}
