// MD5 throughput on a 256 MiB file: the installer's file digest beside the
// system's md5sum on the same file in the same run (both from a warm page
// cache, wall-clock time), plus the in-memory transform alone. The summary
// gives the time ratio ours / md5sum, as the other comparisons do.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qv_md5.h"

namespace {

// 268,435,456 bytes. The rates in the summary divide by 1e6, so a run of 0.5 s shows as 537 MB/s.
constexpr size_t kFileSize = 256u * 1048576u;

// Set by main before the benchmarks run, since they take no path of their own.
std::string g_path;

// Random bytes from a fixed seed, written once for every benchmark.
bool WriteTestFile(const std::string &path) {
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::vector<uint8_t> chunk(1048576);
  // The xorshift state must not start at zero: shifts and xors of zero stay zero, and the file
  // would be all zero bytes.
  uint64_t x = 0x9e3779b97f4a7c15ull;
  // Whole chunks only, 256 of 1 MiB here. A size that is no multiple of the chunk would make the
  // file longer than the byte counts the benchmarks report.
  for (size_t written = 0; written < kFileSize; written += chunk.size()) {
    for (uint8_t &b : chunk) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      b = static_cast<uint8_t>(x);
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
      std::fclose(out);
      return false;
    }
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show up here.
  return std::fclose(out) == 0;
}

std::string RunMd5sum(const std::string &path) {
  const std::string command = "md5sum '" + path + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return std::string();
  char digest[33] = {0};
  // md5sum prints the 32 hex digits first and the file name after them, which stays unread. If the
  // command fails, fewer characters arrive, and callers tell that by the length.
  const size_t got = std::fread(digest, 1, 32, pipe);
  pclose(pipe);
  return std::string(digest, got);
}

void BM_QVFileMD5Progress(benchmark::State &state) {
  for (auto _ : state) {
    const auto digest = QVFileMD5Progress(g_path, nullptr);
    if (!digest) state.SkipWithError("could not hash the file");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_QVFileMD5Progress)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sum(benchmark::State &state) {
  for (auto _ : state) {
    const std::string digest = RunMd5sum(g_path);
    if (digest.size() != 32) state.SkipWithError("md5sum failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
// Real time matters here, because the hashing happens in a child process whose CPU time this
// process is not charged for.
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MD5Update(benchmark::State &state) {
  std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)), 0xa5);
  for (auto _ : state) {
    QVMD5State md5;
    qv_md5_init(&md5);
    qv_md5_update(&md5, bytes.data(), bytes.size());
    uint8_t digest[16];
    qv_md5_final(&md5, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// 64 bytes is one MD5 block, but the padding needs a second, so the small case times two
// transforms plus set-up; 1 MiB is 16,384 blocks plus one.
BENCHMARK(BM_MD5Update)->Arg(64)->Arg(1 << 20);

// Each benchmark's wall time per iteration, for the summary.
std::map<std::string, double> g_seconds;

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Failed runs and aggregates are left out. The bare function name is the key, without the
    // real-time suffix, so main can look it up. The time is in the run's own unit: 500 ms / 1000
    // gives 0.5 s.
    for (const Run &run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        g_seconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
};

}  // namespace

int main(int argc, char **argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vt-md5-bench-XXXXXX").string();
  // mkstemp fills in the X's in place and creates the file, so pattern then holds the real name.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return 1;
  close(fd);
  g_path = pattern;
  if (!WriteTestFile(g_path)) {
    std::fprintf(stderr, "cannot write %s\n", g_path.c_str());
    unlink(g_path.c_str());
    return 1;
  }
  // Both contenders read from the page cache, and must agree.
  const auto ours = QVFileMD5Progress(g_path, nullptr);
  const std::string theirs = RunMd5sum(g_path);
  if (!ours || *ours != theirs) {
    std::fprintf(stderr, "digests differ: %s vs %s\n", ours ? ours->c_str() : "(none)", theirs.c_str());
    unlink(g_path.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  unlink(g_path.c_str());
  const auto mine = g_seconds.find("BM_QVFileMD5Progress");
  const auto peer = g_seconds.find("BM_Md5sum");
  // A benchmark filter or a failed run can leave either entry out, and then no ratio is printed.
  if (mine != g_seconds.end() && peer != g_seconds.end() && mine->second > 0 && peer->second > 0)
    std::printf("256 MiB file: ours %.3f s (%.0f MB/s), md5sum %.3f s (%.0f MB/s): time ratio ours/md5sum %.2f "
                "(below 1, ours is faster)\n",
                mine->second, kFileSize / 1e6 / mine->second, peer->second, kFileSize / 1e6 / peer->second,
                mine->second / peer->second);
  return 0;
}
