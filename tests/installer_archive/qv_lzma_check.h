#pragma once
// Runs one packed LZMA or LZMA2 stream through QVLzmaDecoder and through
// liblzma's raw decoder, which is the reference for what a stream means. The
// tests and the decoder's fuzz target both use these.

#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qv_lzma_dec.h"

inline const char *qv_lzma_status_name(QVLzmaStatus status) {
  switch (status) {
    case QVLzmaStatus::Ok: return "Ok";
    case QVLzmaStatus::DataError: return "DataError";
    case QVLzmaStatus::ReadError: return "ReadError";
    case QVLzmaStatus::NoMemory: return "NoMemory";
    case QVLzmaStatus::Unsupported: return "Unsupported";
  }
  return "?";
}

// Packed bytes in memory. A read past them is the decoder's fault (it was told
// the packed size); reads reaching `failAt` fail as a broken download would.
struct QVLzmaSource {
  const std::vector<uint8_t> *bytes = nullptr;
  uint64_t failAt = UINT64_MAX;
  bool strayRead = false;
};

inline bool qv_lzma_source_read(void *user, uint64_t offset, uint8_t *out, size_t size) {
  auto *source = static_cast<QVLzmaSource *>(user);
  const uint64_t total = source->bytes->size();
  if (offset > total || size > total - offset) {
    source->strayRead = true;
    return false;
  }
  if (offset + size > source->failAt) return false;
  if (size != 0) std::memcpy(out, source->bytes->data() + offset, size);
  return true;
}

struct QVLzmaRun {
  QVLzmaStatus status = QVLzmaStatus::Ok;
  std::vector<uint8_t> out;
  const char *broken = nullptr;  // the first promise of the decoder's interface it broke
};

// The per-call limit for call `call` of a decode run with `max`: 0 cycles
// through uneven limits so pieces end at every kind of place.
inline size_t qv_lzma_call_limit(size_t max, size_t call) {
  static const size_t kCycle[] = {1, 7, 65536, SIZE_MAX, 3, 4096, 2, 1000};
  return max != 0 ? max : kCycle[call % (sizeof kCycle / sizeof kCycle[0])];
}

// Decodes the whole stream through `next`, checking on the way what the
// interface promises: pieces within the limit, never empty before the end,
// position() counting what was handed, and the first failure (or the end)
// answered again by later calls.
inline QVLzmaRun qv_lzma_run_ours(QVLzmaFormat format, const std::vector<uint8_t> &props,
                                  const std::vector<uint8_t> &packed, uint64_t unpackSize, size_t max,
                                  uint64_t failAt = UINT64_MAX) {
  QVLzmaRun run;
  QVLzmaSource source;
  source.bytes = &packed;
  source.failAt = failAt;
  QVLzmaSetup setup;
  setup.format = format;
  setup.props = props.data();
  setup.propsSize = props.size();
  setup.packSize = packed.size();
  setup.unpackSize = unpackSize;
  setup.reader = qv_lzma_source_read;
  setup.user = &source;
  QVLzmaDecoder decoder;
  run.out.reserve(static_cast<size_t>(std::min<uint64_t>(unpackSize, 1 << 16)));
  run.status = decoder.start(setup);
  for (size_t call = 0; run.status == QVLzmaStatus::Ok; ++call) {
    const size_t limit = qv_lzma_call_limit(max, call);
    const uint8_t *data = nullptr;
    size_t got = 0;
    run.status = decoder.next(limit, &data, &got);
    if (run.status != QVLzmaStatus::Ok) break;
    if (got > limit || got > unpackSize - run.out.size()) {
      run.broken = "handed more than asked for or than the unpacked size";
      return run;
    }
    if (got == 0) {
      if (run.out.size() != unpackSize) run.broken = "handed nothing before the end";
      break;
    }
    run.out.insert(run.out.end(), data, data + got);
    if (decoder.position() != run.out.size()) {
      run.broken = "position() is not the count of handed bytes";
      return run;
    }
  }
  if (source.strayRead) run.broken = "read past the packed size";
  if (run.broken != nullptr || decoder.position() != run.out.size()) return run;
  for (int again = 0; again < 2; ++again) {
    const uint8_t *data = nullptr;
    size_t got = 0;
    const QVLzmaStatus later = decoder.next(SIZE_MAX, &data, &got);
    if (later != run.status || (later == QVLzmaStatus::Ok && got != 0)) run.broken = "did not keep its outcome";
  }
  return run;
}

// The dictionary liblzma is given: what the properties say, within liblzma's
// bounds and no larger than the output (as the 7z reader sets it up).
inline uint32_t qv_lzma_reference_dictionary(uint64_t dictionary, uint64_t unpackSize) {
  const uint64_t limit = std::max<uint64_t>(unpackSize, LZMA_DICT_SIZE_MIN);
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(dictionary, LZMA_DICT_SIZE_MIN), limit));
}

// liblzma's verdict: true when the stream gives exactly `unpackSize` bytes
// (into *out), ends there and uses every packed byte. Properties liblzma does
// not take count as a refusal.
inline bool qv_lzma_run_reference(QVLzmaFormat format, const std::vector<uint8_t> &props,
                                  const std::vector<uint8_t> &packed, uint64_t unpackSize,
                                  std::vector<uint8_t> *out) {
  out->clear();
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof options);
  lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (format == QVLzmaFormat::Lzma2) {
    if (props.size() != 1 || props[0] > 40) return false;
    const unsigned bits = props[0];
    const uint64_t dictionary = bits == 40 ? 0xFFFFFFFFull : (2ull | (bits & 1)) << (bits / 2 + 11);
    options.dict_size = qv_lzma_reference_dictionary(dictionary, unpackSize);
    filters[0].id = LZMA_FILTER_LZMA2;
  } else {
    if (props.size() < 5 || props[0] >= 9 * 5 * 5) return false;
    options.lc = props[0] % 9;
    options.lp = (props[0] / 9) % 5;
    options.pb = props[0] / 45;
    const uint32_t dictionary = static_cast<uint32_t>(props[1]) | static_cast<uint32_t>(props[2]) << 8 |
                                static_cast<uint32_t>(props[3]) << 16 | static_cast<uint32_t>(props[4]) << 24;
    options.dict_size = qv_lzma_reference_dictionary(dictionary, unpackSize);
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = static_cast<uint32_t>(unpackSize);
    options.ext_size_high = static_cast<uint32_t>(unpackSize >> 32);
    filters[0].id = LZMA_FILTER_LZMA1EXT;
  }
  filters[0].options = &options;
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return false;
  // The output grows as it comes (most damaged streams end early); one
  // spare byte shows a stream that would give more than it should.
  const size_t room = static_cast<size_t>(unpackSize) + 1;
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  lzma_ret ret = LZMA_OK;
  while (ret == LZMA_OK) {
    if (stream.avail_out == 0) {
      if (out->size() == room) break;
      out->resize(std::min(room, std::max<size_t>(out->size() * 2, 65536)));
      stream.next_out = out->data() + stream.total_out;
      stream.avail_out = out->size() - static_cast<size_t>(stream.total_out);
    }
    ret = lzma_code(&stream, LZMA_FINISH);
  }
  const bool accepted = ret == LZMA_STREAM_END && stream.avail_in == 0 && stream.total_out == unpackSize;
  out->resize(static_cast<size_t>(stream.total_out));
  lzma_end(&stream);
  return accepted;
}
