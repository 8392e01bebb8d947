// Extraction of a mod-like archive (about 3,000 files, 300 MB unpacked: small
// text files, incompressible models and sounds, half-compressible maps), as
// zip beside `unzip` and as a solid LZMA2 7z beside `7zz x -mmt1`, all from a
// warm page cache into folders of the build tree, wall-clock time. After the timed
// runs a summary gives each ratio and the peak resident memory of each
// extractor (measured in a child process of its own).
//
// Beside them the raw LZMA2 decoders alone, over a 32 MiB sample of the same
// data packed once: liblzma into a buffer and QVLzmaDecoder handing out its
// window, in MB/s of unpacked output.
#include <benchmark/benchmark.h>
#include <lzma.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "qv_archive.h"
#include "qv_lzma_dec.h"

namespace {

namespace fs = std::filesystem;

// Cached between runs in the build tree (about 640 MB): the data and both
// archives take a minute to make.
const std::string kWork = VT_BINARY_DIR "/bench-data/qv-archive-bench-v1";
const std::string kSource = kWork + "/src";
const std::string kZip = kWork + "/mod.zip";
const std::string k7z = kWork + "/mod.7z";
const std::string kSample = kWork + "/sample.lzma2";
constexpr size_t kSampleSize = 32 << 20;
constexpr uint32_t kSampleDictionary = 32 << 20;

uint64_t g_unpackedBytes = 0;
std::vector<uint8_t> g_samplePacked;
std::map<std::string, double> g_seconds;

class QVFiller {
 public:
  explicit QVFiller(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }
  void noise(std::vector<char> *out, size_t size) {
    for (size_t i = 0; i < size; i += 8) {
      const uint64_t v = next();
      for (size_t k = 0; k < 8 && i + k < size; ++k) out->push_back(static_cast<char>(v >> (8 * k)));
    }
  }
  void prose(std::vector<char> *out, size_t size) {
    static const char *const kWords[] = {"monster_scientist ", "func_door ", "\"origin\" ", "\"0 0 64\"\n",
                                         "trigger_multiple ", "{\n", "}\n", "\"targetname\" ", "lift1 ", "wad "};
    const size_t end = out->size() + size;
    while (out->size() < end) {
      const char *word = kWords[next() % 10];
      for (; *word != '\0' && out->size() < end; ++word) out->push_back(*word);
    }
  }

 private:
  uint64_t m_state;
};

bool qv_write(const std::string &path, const std::vector<char> &bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool qv_make_tree() {
  QVFiller fill(42);
  std::vector<char> bytes;
  for (int i = 0; i < 2000; ++i) {
    bytes.clear();
    fill.prose(&bytes, 2000 + fill.next() % 18000);
    if (!qv_write(kSource + "/text/" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".cfg", bytes))
      return false;
  }
  for (int i = 0; i < 600; ++i) {
    bytes.clear();
    fill.noise(&bytes, 50000 + fill.next() % 200000);
    const char *folder = i % 2 == 0 ? "/models/" : "/sound/";
    if (!qv_write(kSource + folder + std::to_string(i % 20) + "/asset" + std::to_string(i) + ".bin", bytes))
      return false;
  }
  for (int i = 0; i < 400; ++i) {
    bytes.clear();
    const size_t size = 270000 + fill.next() % 400000;
    while (bytes.size() < size) {
      fill.prose(&bytes, 4096);
      fill.noise(&bytes, 2048);
    }
    if (!qv_write(kSource + "/maps/map" + std::to_string(i) + ".bsp", bytes)) return false;
  }
  return true;
}

int qv_spawn(const std::vector<std::string> &argv, const std::string &cwd, struct rusage *usage = nullptr) {
  std::fflush(nullptr);  // or the child's freopen writes our pending output a second time
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ignored;
  if (wait4(child, &status, 0, usage != nullptr ? usage : &ignored) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool qv_prepare() {
  if (!fs::exists(kZip) || !fs::exists(k7z)) {
    fs::remove_all(kWork);
    if (!qv_make_tree()) return false;
    std::printf("compressing the test mod (once; kept in %s)...\n", kWork.c_str());
    std::fflush(stdout);
    if (qv_spawn({"zip", "-q", "-r", kZip, "."}, kSource) != 0) return false;
    if (qv_spawn({"7zz", "a", "-bd", "-y", "-m0=LZMA2", "-mx5", "-ms=on", k7z, "."}, kSource) != 0) return false;
  }
  g_unpackedBytes = 0;
  for (const auto &entry : fs::recursive_directory_iterator(kSource))
    if (entry.is_regular_file()) g_unpackedBytes += entry.file_size();
  return true;
}

// Every n-th file of the tree (by path), so the sample has the mod's mix of
// text, models, sounds and maps, cut to kSampleSize.
bool qv_make_sample(std::vector<uint8_t> *sample) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::recursive_directory_iterator(kSource))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const size_t step = std::max<size_t>(1, static_cast<size_t>(g_unpackedBytes / kSampleSize));
  sample->clear();
  for (size_t i = 0; i < files.size() && sample->size() < kSampleSize; i += step) {
    std::ifstream in(files[i], std::ios::binary);
    sample->insert(sample->end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (sample->size() < kSampleSize) return false;
  sample->resize(kSampleSize);
  return true;
}

// The sample packed as raw LZMA2 (preset 6, 32 MiB dictionary), cached.
bool qv_prepare_sample() {
  if (!fs::exists(kSample)) {
    std::vector<uint8_t> sample;
    if (!qv_make_sample(&sample)) return false;
    std::printf("packing the LZMA2 sample (once; kept in %s)...\n", kSample.c_str());
    std::fflush(stdout);
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6)) return false;
    options.dict_size = kSampleDictionary;
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<uint8_t> packed(kSampleSize + kSampleSize / 8);
    size_t used = 0;
    if (lzma_raw_buffer_encode(filters, nullptr, sample.data(), sample.size(), packed.data(), &used,
                               packed.size()) != LZMA_OK)
      return false;
    packed.resize(used);
    // Named only once whole, so an interrupted run leaves no half sample.
    const std::string part = kSample + ".part";
    if (!qv_write(part, std::vector<char>(packed.begin(), packed.end()))) return false;
    fs::rename(part, kSample);
  }
  std::ifstream in(kSample, std::ios::binary);
  g_samplePacked.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !g_samplePacked.empty();
}

// Runs one extraction per iteration into a fresh folder; the removal of the
// previous output is not timed.
void qv_bench_extraction(benchmark::State &state, const std::string &name,
                         const std::function<bool(const std::string &)> &extract) {
  const std::string out = kWork + "/out-" + name;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    if (!extract(out)) state.SkipWithError("extraction failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_unpackedBytes));
}

bool qv_ours(const std::string &archive, const std::string &kind, const std::string &out) {
  std::string error;
  const bool ok = QVExtractArchive(archive, kind, "", out, nullptr, &error);
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  return ok;
}

void BM_ZipQVExtractArchive(benchmark::State &state) {
  qv_bench_extraction(state, "zip-qv", [](const std::string &out) { return qv_ours(kZip, "zip", out); });
}
void BM_ZipUnzip(benchmark::State &state) {
  qv_bench_extraction(state, "zip-unzip", [](const std::string &out) {
    return qv_spawn({"unzip", "-q", "-o", kZip, "-d", out}, kWork) == 0;
  });
}
void BM_7zQVExtractArchive(benchmark::State &state) {
  qv_bench_extraction(state, "7z-qv", [](const std::string &out) { return qv_ours(k7z, "7z", out); });
}
void BM_7z7zz(benchmark::State &state) {
  qv_bench_extraction(state, "7z-7zz", [](const std::string &out) {
    return qv_spawn({"7zz", "x", "-mmt1", "-y", "-o" + out, k7z}, kWork) == 0;
  });
}

// The LZMA2 sample unpacked by liblzma into a buffer: Ok with the output's
// CRC-32 in *crc.
bool qv_sample_liblzma(std::vector<uint8_t> *out, uint32_t *crc) {
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof options);
  options.dict_size = kSampleDictionary;
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return false;
  stream.next_in = g_samplePacked.data();
  stream.avail_in = g_samplePacked.size();
  stream.next_out = out->data();
  stream.avail_out = out->size();
  const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
  const bool ok = ret == LZMA_STREAM_END && stream.total_out == kSampleSize;
  lzma_end(&stream);
  if (crc != nullptr) *crc = lzma_crc32(out->data(), out->size(), 0);
  return ok;
}

bool qv_read_sample(void *, uint64_t offset, uint8_t *out, size_t size) {
  if (offset > g_samplePacked.size() || size > g_samplePacked.size() - offset) return false;
  std::memcpy(out, g_samplePacked.data() + offset, size);
  return true;
}

// The same through QVLzmaDecoder, its pieces used where they lie.
bool qv_sample_ours(uint32_t *crc) {
  uint8_t props = 0;
  while (props < 40 && kSampleDictionary > ((2u | (props & 1u)) << (props / 2 + 11))) ++props;
  QVLzmaSetup setup;
  setup.format = QVLzmaFormat::Lzma2;
  setup.props = &props;
  setup.propsSize = 1;
  setup.packSize = g_samplePacked.size();
  setup.unpackSize = kSampleSize;
  setup.reader = qv_read_sample;
  QVLzmaDecoder decoder;
  if (decoder.start(setup) != QVLzmaStatus::Ok) return false;
  uint32_t sum = 0;
  for (;;) {
    const uint8_t *data = nullptr;
    size_t got = 0;
    if (decoder.next(SIZE_MAX, &data, &got) != QVLzmaStatus::Ok) return false;
    if (got == 0) break;
    if (crc != nullptr) sum = lzma_crc32(data, got, sum);
  }
  if (crc != nullptr) *crc = sum;
  return decoder.position() == kSampleSize;
}

bool qv_sample_decoders_agree() {
  std::vector<uint8_t> reference(kSampleSize);
  uint32_t theirs = 0;
  uint32_t ours = 0;
  return qv_sample_liblzma(&reference, &theirs) && qv_sample_ours(&ours) && theirs == ours;
}

void BM_Lzma2RawLiblzma(benchmark::State &state) {
  std::vector<uint8_t> out(kSampleSize);
  for (auto _ : state)
    if (!qv_sample_liblzma(&out, nullptr)) state.SkipWithError("liblzma failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleSize));
}
void BM_Lzma2RawQV(benchmark::State &state) {
  for (auto _ : state)
    if (!qv_sample_ours(nullptr)) state.SkipWithError("QVLzmaDecoder failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleSize));
}

BENCHMARK(BM_Lzma2RawLiblzma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lzma2RawQV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipQVExtractArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_7zQVExtractArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_7z7zz)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects each benchmark's wall time per iteration (the mean when repeated)
// for the summary.
class QVSummaryReporter : public benchmark::ConsoleReporter {
 public:
  QVSummaryReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean")) continue;
      g_seconds[run.run_name.function_name] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
};

// Peak resident memory (KiB) of one extraction in a child process.
long qv_peak_ours(const std::string &archive, const std::string &kind) {
  const std::string out = kWork + "/out-peak";
  fs::remove_all(out);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(qv_ours(archive, kind, out) ? 0 : 1);
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

long qv_peak_tool(const std::vector<std::string> &argv) {
  fs::remove_all(kWork + "/out-peak");
  struct rusage usage;
  return qv_spawn(argv, kWork, &usage) == 0 ? usage.ru_maxrss : -1;
}

// With `bytes`, each side's rate of unpacked output as well.
void qv_print_ratio(const char *label, const std::string &ours, const std::string &theirs, uint64_t bytes = 0) {
  const auto a = g_seconds.find(ours);
  const auto b = g_seconds.find(theirs);
  if (a == g_seconds.end() || b == g_seconds.end() || a->second <= 0 || b->second <= 0) return;
  std::printf("%-4s ours %.3f s, peer %.3f s: time ratio ours/peer %.2f", label, a->second, b->second,
              a->second / b->second);
  if (bytes != 0) std::printf(" (ours %.1f MB/s, peer %.1f MB/s)", bytes / a->second / 1e6, bytes / b->second / 1e6);
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (!qv_prepare()) {
    std::fprintf(stderr, "cannot prepare the test mod in %s\n", kWork.c_str());
    return 1;
  }
  std::printf("test mod: %.1f MB unpacked, zip %.1f MB, 7z %.1f MB\n", g_unpackedBytes / 1e6,
              fs::file_size(kZip) / 1e6, fs::file_size(k7z) / 1e6);
  if (!qv_prepare_sample()) {
    std::fprintf(stderr, "cannot prepare the LZMA2 sample in %s\n", kSample.c_str());
    return 1;
  }
  // Both decoders must give the same bytes before their speed means anything.
  const bool agree = qv_sample_decoders_agree();
  std::printf("LZMA2 sample: %.1f MB unpacked, %.1f MB packed; decoders %s\n", kSampleSize / 1e6,
              g_samplePacked.size() / 1e6, agree ? "agree" : "DISAGREE");
  if (!agree) return 1;
  benchmark::Initialize(&argc, argv);
  QVSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("time ratios are ours / peer's: below 1, ours is faster\n");
  qv_print_ratio("zip", "BM_ZipQVExtractArchive", "BM_ZipUnzip");
  qv_print_ratio("7z", "BM_7zQVExtractArchive", "BM_7z7zz");
  qv_print_ratio("lzma2 raw", "BM_Lzma2RawQV", "BM_Lzma2RawLiblzma", kSampleSize);
  // The peaks below are measured in forked children, which start with this
  // process's resident pages.
  std::vector<uint8_t>().swap(g_samplePacked);
  std::printf("peak resident memory: zip ours %ld KiB, unzip %ld KiB; 7z ours %ld KiB, 7zz -mmt1 %ld KiB\n",
              qv_peak_ours(kZip, "zip"), qv_peak_tool({"unzip", "-q", "-o", kZip, "-d", kWork + "/out-peak"}),
              qv_peak_ours(k7z, "7z"), qv_peak_tool({"7zz", "x", "-mmt1", "-y", "-o" + kWork + "/out-peak", k7z}));
  for (const char *name : {"out-zip-qv", "out-zip-unzip", "out-7z-qv", "out-7z-7zz", "out-peak"})
    fs::remove_all(kWork + "/" + name);
  return 0;
}
