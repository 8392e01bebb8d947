// QVLzmaDecoder against liblzma: streams liblzma's encoder makes from many
// kinds of data and settings, LZMA2 chunk sequences put together by hand,
// damaged streams, and a reader that fails.
#include <gtest/gtest.h>
#include <lzma.h>

#include <string>
#include <vector>

#include "archive_test_support.h"
#include "installer_archive/qv_lzma_check.h"
#include "qv_lzma_dec.h"

namespace {

// --- data ----------------------------------------------------------------------

// Runs of one byte, from a single byte to thousands.
QVBytes qv_runs(size_t size, uint32_t seed) {
  const QVBytes pick = qv_noise(4096, seed);
  QVBytes bytes;
  for (size_t i = 0; bytes.size() < size; i += 2) {
    const size_t length = 1 + (pick[i % pick.size()] * 37u + pick[(i + 1) % pick.size()]) % 6000;
    bytes.insert(bytes.end(), std::min(length, size - bytes.size()), pick[(i + 7) % pick.size()]);
  }
  return bytes;
}

// Short repeating patterns (periods 1..15), so matches overlap their own output.
QVBytes qv_periods(size_t size, uint32_t seed) {
  const QVBytes pick = qv_noise(4096, seed);
  QVBytes bytes;
  for (size_t i = 0; bytes.size() < size; ++i) {
    const size_t period = 1 + i % 15;
    const size_t start = bytes.size();
    for (size_t k = 0; k < period; ++k) bytes.push_back(pick[(i * 16 + k) % pick.size()]);
    const size_t length = 20 + pick[i % pick.size()] * 8u;
    for (size_t k = period; k < length && bytes.size() < size; ++k) bytes.push_back(bytes[start + k - period]);
    bytes.resize(std::min(bytes.size(), size));
  }
  return bytes;
}

// Every kind above in pieces of uneven sizes, so chunks of each kind follow
// one another and the encoder switches between them.
QVBytes qv_mix(size_t size, uint32_t seed) {
  QVBytes bytes;
  for (uint32_t i = 0; bytes.size() < size; ++i) {
    const size_t piece = std::min<size_t>(size - bytes.size(), 3000 + (i * 7919u) % 90000);
    QVBytes part;
    switch (i % 4) {
      case 0: part = qv_prose(piece, seed + i); break;
      case 1: part = qv_noise(piece, seed + i); break;
      case 2: part = qv_runs(piece, seed + i); break;
      default: part = qv_periods(piece, seed + i); break;
    }
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

// --- encoding --------------------------------------------------------------------

struct QVEncoding {
  const char *label;
  QVLzmaFormat format;
  uint32_t preset;
  int lc = -1;  // -1 keeps the preset's
  int lp = -1;
  int pb = -1;
  uint32_t dictionary = 0;  // 0 keeps the preset's
  bool endMark = true;      // LZMA only: without it the unpacked size ends the stream
};

uint8_t qv_lzma2_dictionary_byte(uint32_t dictionary) {
  uint8_t bits = 0;
  while (bits < 40 && dictionary > ((2u | (bits & 1u)) << (bits / 2 + 11))) ++bits;
  return bits;
}

// liblzma's raw encoder over `data`; *props gets the coder properties a 7z
// header would carry.
QVBytes qv_encode(const QVEncoding &e, const QVBytes &data, QVBytes *props) {
  lzma_options_lzma options;
  EXPECT_FALSE(lzma_lzma_preset(&options, e.preset)) << e.label;
  if (e.lc >= 0) options.lc = static_cast<uint32_t>(e.lc);
  if (e.lp >= 0) options.lp = static_cast<uint32_t>(e.lp);
  if (e.pb >= 0) options.pb = static_cast<uint32_t>(e.pb);
  // The presets' large dictionaries are declared but not used: clearing the
  // encoder's tables for them would take longer than the rest of the test,
  // and a declared dictionary larger than the data is worth decoding anyway.
  const uint32_t declared = e.dictionary != 0 ? e.dictionary : options.dict_size;
  options.dict_size = static_cast<uint32_t>(std::min<size_t>(declared, std::max<size_t>(data.size(), 4096)));
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (e.format == QVLzmaFormat::Lzma2) {
    *props = {qv_lzma2_dictionary_byte(declared)};
  } else {
    filters[0].id = e.endMark ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT;
    options.ext_flags = 0;
    *props = {static_cast<uint8_t>(options.lc + options.lp * 9 + options.pb * 45)};
    for (int i = 0; i < 4; ++i) props->push_back(static_cast<uint8_t>(declared >> (8 * i)));
  }
  QVBytes packed(data.size() + data.size() / 16 + 4096);
  size_t used = 0;
  EXPECT_EQ(LZMA_OK, lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), packed.data(), &used,
                                            packed.size()))
      << e.label;
  packed.resize(used);
  return packed;
}

// --- LZMA2 chunks ------------------------------------------------------------------

struct QVChunk {
  size_t at;  // offset of the control byte
  uint8_t control;
  size_t size;  // header and data
};

// The chunks of a valid LZMA2 stream, its 0x00 end last.
std::vector<QVChunk> qv_chunks(const QVBytes &packed) {
  std::vector<QVChunk> chunks;
  size_t at = 0;
  while (at < packed.size()) {
    const uint8_t control = packed[at];
    size_t size = 1;
    if (control == 1 || control == 2) {
      size = 3 + ((packed[at + 1] << 8) | packed[at + 2]) + 1;
    } else if (control >= 0x80) {
      size = 5 + (control >= 0xC0 ? 1 : 0) + ((packed[at + 3] << 8) | packed[at + 4]) + 1;
    }
    chunks.push_back({at, control, size});
    if (control == 0) break;
    at += size;
  }
  return chunks;
}

QVBytes qv_stored_chunk(uint8_t control, const QVBytes &data) {
  QVBytes chunk = {control, static_cast<uint8_t>((data.size() - 1) >> 8), static_cast<uint8_t>(data.size() - 1)};
  chunk.insert(chunk.end(), data.begin(), data.end());
  return chunk;
}

QVBytes qv_join(std::initializer_list<QVBytes> parts) {
  QVBytes all;
  for (const QVBytes &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

QVBytes qv_without_end(QVBytes packed) {
  EXPECT_EQ(0, packed.back());
  packed.pop_back();
  return packed;
}

const QVEncoding kLzma2Normal = {"lzma2-6", QVLzmaFormat::Lzma2, 6};
const QVEncoding kNormal[] = {kLzma2Normal, {"lzma-6", QVLzmaFormat::Lzma, 6}};
const QVEncoding kFast = {"lzma-0", QVLzmaFormat::Lzma, 0};

}  // namespace

// Every stream liblzma's encoder makes decodes to its data, through pieces of
// every size the caller may ask for.
TEST(QVLzmaDecoderTest, DecodesWhatLiblzmaEncodesInPiecesOfEverySize) {
  struct Data {
    const char *label;
    QVBytes bytes;
  };
  const std::vector<Data> small = {
      {"empty", {}},
      {"one", {0x42}},
      {"text", qv_prose(20000, 1)},
      {"noise", qv_noise(20000, 2)},
      {"runs", qv_runs(30000, 3)},
      {"periods", qv_periods(20000, 4)},
  };
  const Data mix = {"mix", qv_mix(64000, 5)};
  // Over the 2 MiB one LZMA2 chunk may give, yet quick to encode.
  const Data large = {"large", qv_join({qv_runs(1400000, 6), qv_periods(800000, 7)})};
  // Packs to more than the decoder reads at once, and to stored LZMA2 chunks.
  const Data noise = {"noise", qv_noise(300000, 8)};
  struct Case {
    QVEncoding encoding;
    const Data *data;  // nullptr: every small set
  };
  const Case cases[] = {
      {kLzma2Normal, nullptr},
      {{"lzma2-0", QVLzmaFormat::Lzma2, 0}, &mix},
      {{"lzma2-9", QVLzmaFormat::Lzma2, 9}, &mix},
      {{"lzma2-lc0-lp2-pb0", QVLzmaFormat::Lzma2, 6, 0, 2, 0}, &mix},
      {{"lzma2-lc4-lp0-pb4", QVLzmaFormat::Lzma2, 6, 4, 0, 4}, &mix},
      {{"lzma2-lc1-lp3-pb2", QVLzmaFormat::Lzma2, 0, 1, 3, 2}, &mix},
      {{"lzma2-dict4k", QVLzmaFormat::Lzma2, 6, -1, -1, -1, 4096}, &large},
      {{"lzma2-0-dict4k", QVLzmaFormat::Lzma2, 0, -1, -1, -1, 4096}, &noise},
      {kNormal[1], nullptr},
      {{"lzma-6-no-end-mark", QVLzmaFormat::Lzma, 6, -1, -1, -1, 0, false}, nullptr},
      {{"lzma-0-lc4-lp0-pb4", QVLzmaFormat::Lzma, 0, 4, 0, 4}, &mix},
      {{"lzma-lc0-lp2-pb0-dict4k", QVLzmaFormat::Lzma, 6, 0, 2, 0, 4096}, &mix},
      {kFast, &noise},
  };
  for (const Case &c : cases) {
    for (const Data &set : c.data == nullptr ? small : std::vector<Data>{*c.data}) {
      const std::string label = std::string(c.encoding.label) + "/" + set.label;
      QVBytes props;
      const QVBytes packed = qv_encode(c.encoding, set.bytes, &props);
      QVBytes reference;
      ASSERT_TRUE(qv_lzma_run_reference(c.encoding.format, props, packed, set.bytes.size(), &reference)) << label;
      ASSERT_TRUE(reference == set.bytes) << label;
      // One byte a call costs a call per byte: the larger sets go in pieces of
      // changing sizes instead.
      const std::vector<size_t> limits =
          set.bytes.size() <= 32768 ? std::vector<size_t>{1, 7, 65536, SIZE_MAX} : std::vector<size_t>{0};
      for (size_t max : limits) {
        const QVLzmaRun run = qv_lzma_run_ours(c.encoding.format, props, packed, set.bytes.size(), max);
        EXPECT_EQ(nullptr, run.broken) << label << " max " << max << ": " << run.broken;
        ASSERT_EQ(QVLzmaStatus::Ok, run.status) << label << " max " << max << ": " << qv_lzma_status_name(run.status);
        ASSERT_TRUE(run.out == set.bytes) << label << " max " << max << " differs";
      }
    }
  }
}

// Chunk sequences liblzma's encoder does not make, valid and damaged. Valid
// ones decode as liblzma decodes them; damaged ones are refused for good.
TEST(QVLzmaDecoderTest, DecodesCraftedChunksAndRefusesDamagedStreams) {
  const QVBytes text = qv_prose(30000, 21);
  const QVBytes tail = qv_periods(20000, 22);
  QVBytes props;
  const QVBytes packedText = qv_encode(kLzma2Normal, text, &props);
  const QVBytes packedTail = qv_encode(kLzma2Normal, tail, &props);
  props = {qv_lzma2_dictionary_byte(1 << 20)};  // covers every stream below

  const QVBytes hello = {'h', 'e', 'l', 'l', 'o'};
  const QVBytes world = {' ', 'w', 'o', 'r', 'l', 'd'};
  const QVBytes stored = qv_join({qv_stored_chunk(1, hello), qv_stored_chunk(2, world)});
  const QVBytes end = {0};

  // Stored chunks, then LZMA chunks packed on their own. With lc, lp and pb
  // zero those decode alike whatever comes before them, once their first
  // chunk keeps the dictionary (state reset and properties only). Nibbles
  // pack to two LZMA chunks, the second one without any reset.
  QVBytes nibbles = qv_noise(140000, 23);
  for (uint8_t &b : nibbles) b &= 0x0F;
  QVBytes unused;
  QVBytes packedNibbles = qv_encode({"lzma2-0-lc0-lp0-pb0", QVLzmaFormat::Lzma2, 0, 0, 0, 0}, nibbles, &unused);
  const std::vector<QVChunk> chunks = qv_chunks(packedNibbles);
  ASSERT_EQ(3u, chunks.size());
  ASSERT_EQ(0xE0, chunks[0].control & 0xE0);
  ASSERT_EQ(0x80, chunks[1].control & 0xE0);
  packedNibbles[0] = static_cast<uint8_t>(0xC0 | (packedNibbles[0] & 0x1F));
  const QVBytes afterStored = qv_join({stored, packedNibbles});
  const uint64_t afterStoredSize = 11 + nibbles.size();
  const size_t firstLzma = stored.size();
  const size_t secondLzma = stored.size() + chunks[1].at;

  auto withByte = [](QVBytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto cut = [](const QVBytes &bytes, size_t length) { return QVBytes(bytes.begin(), bytes.begin() + length); };
  // Stored chunks then LZMA chunks whose properties were dropped.
  auto withoutProps = [&](uint8_t control) {
    QVBytes bytes(afterStored.begin(), afterStored.begin() + firstLzma);
    bytes.push_back(control);
    bytes.insert(bytes.end(), afterStored.begin() + firstLzma + 1, afterStored.begin() + firstLzma + 5);
    bytes.insert(bytes.end(), afterStored.begin() + firstLzma + 6, afterStored.end());
    return bytes;
  };

  // Matches 6000 bytes back, for dictionaries declared smaller and larger.
  const QVBytes half = qv_noise(6000, 25);
  const QVBytes far = qv_join({half, half});
  auto withDictionary = [](QVBytes lzmaProps, uint32_t dictionary) {
    for (int i = 0; i < 4; ++i) lzmaProps[1 + i] = static_cast<uint8_t>(dictionary >> (8 * i));
    return lzmaProps;
  };
  const QVBytes packedFar =
      qv_encode({"lzma2-far", QVLzmaFormat::Lzma2, 6, -1, -1, -1, 16384}, far, &unused);

  struct Case {
    std::string label;
    QVBytes packed;
    uint64_t unpackSize;
    QVLzmaStatus expected;
    QVBytes props = {};  // empty: the table's
  };
  const uint64_t both = text.size() + tail.size();
  const std::vector<Case> cases = {
      // Stored chunks before LZMA ones, and a dictionary reset in the middle.
      {"stored then lzma", afterStored, afterStoredSize, QVLzmaStatus::Ok},
      {"stored, then a fresh stream", qv_join({stored, packedText}), 11 + text.size(), QVLzmaStatus::Ok},
      {"two streams spliced", qv_join({qv_without_end(packedText), packedTail}), both, QVLzmaStatus::Ok},
      {"stored between spliced streams", qv_join({qv_without_end(packedText), stored, packedTail}), both + 11,
       QVLzmaStatus::Ok},
      {"only the end", end, 0, QVLzmaStatus::Ok},
      // Control bytes no chunk has.
      {"control 0x03 first", withByte(packedText, 0, 0x03), text.size(), QVLzmaStatus::DataError},
      {"control 0x7F first", withByte(packedText, 0, 0x7F), text.size(), QVLzmaStatus::DataError},
      {"control 0x03 after a chunk", qv_join({stored, QVBytes{0x03}, packedText}), 11 + text.size(),
       QVLzmaStatus::DataError},
      {"control 0x7F after a chunk", withByte(afterStored, secondLzma, 0x7F), afterStoredSize,
       QVLzmaStatus::DataError},
      // The first chunk must reset the dictionary.
      {"stored chunk 2 first", qv_join({qv_stored_chunk(2, hello), end}), 5, QVLzmaStatus::DataError},
      {"lzma chunk without dictionary reset first", withByte(packedText, 0, 0xC0 | (packedText[0] & 0x1F)),
       text.size(), QVLzmaStatus::DataError},
      // Properties are needed by the first LZMA chunk and after a stored chunk 1.
      {"state reset without properties after chunk 1", withoutProps(0xA0 | (afterStored[firstLzma] & 0x1F)),
       afterStoredSize, QVLzmaStatus::DataError},
      {"no reset without properties after chunk 1", withoutProps(0x80 | (afterStored[firstLzma] & 0x1F)),
       afterStoredSize, QVLzmaStatus::DataError},
      // Properties with lc + lp over 4, or out of range.
      {"properties lc4 lp1", withByte(packedText, 5, 4 + 1 * 9 + 0 * 45), text.size(), QVLzmaStatus::DataError},
      {"properties lc2 lp3", withByte(packedText, 5, 2 + 3 * 9 + 2 * 45), text.size(), QVLzmaStatus::DataError},
      {"properties 225", withByte(packedText, 5, 225), text.size(), QVLzmaStatus::DataError},
      {"properties 255", withByte(packedText, 5, 255), text.size(), QVLzmaStatus::DataError},
      // Packed bytes cut short, or left over.
      {"without the end", qv_without_end(packedText), text.size(), QVLzmaStatus::DataError},
      {"cut inside a chunk", cut(packedText, packedText.size() / 2), text.size(), QVLzmaStatus::DataError},
      {"cut inside a chunk header", cut(packedText, 3), text.size(), QVLzmaStatus::DataError},
      {"nothing at all", {}, 0, QVLzmaStatus::DataError},
      {"a byte after the end", qv_join({packedText, end}), text.size(), QVLzmaStatus::DataError},
      {"bytes after the end", qv_join({packedText, hello}), text.size(), QVLzmaStatus::DataError},
      // Declared sizes the stream does not give.
      {"unpacked size one short", packedText, text.size() - 1, QVLzmaStatus::DataError},
      {"unpacked size one over", packedText, text.size() + 1, QVLzmaStatus::DataError},
      {"unpacked size zero", packedText, 0, QVLzmaStatus::DataError},
      {"unpacked size short of a stored chunk", qv_join({stored, end}), 8, QVLzmaStatus::DataError},
      // A match farther back than the declared dictionary.
      {"match beyond the dictionary", packedFar, far.size(), QVLzmaStatus::DataError,
       {qv_lzma2_dictionary_byte(4096)}},
      {"match within the dictionary", packedFar, far.size(), QVLzmaStatus::Ok, {qv_lzma2_dictionary_byte(8192)}},
  };
  for (const Case &c : cases) {
    const QVBytes &caseProps = c.props.empty() ? props : c.props;
    QVBytes reference;
    const bool accepted = qv_lzma_run_reference(QVLzmaFormat::Lzma2, caseProps, c.packed, c.unpackSize, &reference);
    ASSERT_EQ(c.expected == QVLzmaStatus::Ok, accepted) << c.label << ": liblzma sees it otherwise";
    const QVLzmaRun run = qv_lzma_run_ours(QVLzmaFormat::Lzma2, caseProps, c.packed, c.unpackSize, 0);
    EXPECT_EQ(nullptr, run.broken) << c.label << ": " << run.broken;
    EXPECT_EQ(c.expected, run.status) << c.label << ": " << qv_lzma_status_name(run.status);
    if (accepted) {
      EXPECT_TRUE(run.out == reference) << c.label << " differs";
    }
  }

  // LZMA: the declared sizes against a stream with and one without its end mark.
  for (bool endMark : {true, false}) {
    QVEncoding encoding = {"lzma", QVLzmaFormat::Lzma, 6};
    encoding.endMark = endMark;
    QVBytes lzmaProps;
    const QVBytes packed = qv_encode(encoding, text, &lzmaProps);
    encoding.dictionary = 16384;
    QVBytes farProps;
    const QVBytes packedLzmaFar = qv_encode(encoding, far, &farProps);
    const std::vector<Case> lzmaCases = {
        {"whole", packed, text.size(), QVLzmaStatus::Ok},
        {"unpacked size one short", packed, text.size() - 1, QVLzmaStatus::DataError},
        {"unpacked size one over", packed, text.size() + 1, QVLzmaStatus::DataError},
        {"last byte missing", cut(packed, packed.size() - 1), text.size(), QVLzmaStatus::DataError},
        {"cut in half", cut(packed, packed.size() / 2), text.size(), QVLzmaStatus::DataError},
        {"a byte left over", qv_join({packed, end}), text.size(), QVLzmaStatus::DataError},
        {"match beyond the dictionary", packedLzmaFar, far.size(), QVLzmaStatus::DataError,
         withDictionary(farProps, 4096)},
        {"match within the dictionary", packedLzmaFar, far.size(), QVLzmaStatus::Ok, withDictionary(farProps, 8192)},
    };
    for (const Case &c : lzmaCases) {
      const std::string label = c.label + (endMark ? " (end mark)" : " (no end mark)");
      const QVBytes &caseProps = c.props.empty() ? lzmaProps : c.props;
      QVBytes reference;
      ASSERT_EQ(c.expected == QVLzmaStatus::Ok,
                qv_lzma_run_reference(QVLzmaFormat::Lzma, caseProps, c.packed, c.unpackSize, &reference))
          << label << ": liblzma sees it otherwise";
      const QVLzmaRun run = qv_lzma_run_ours(QVLzmaFormat::Lzma, caseProps, c.packed, c.unpackSize, 0);
      EXPECT_EQ(nullptr, run.broken) << label << ": " << run.broken;
      EXPECT_EQ(c.expected, run.status) << label << ": " << qv_lzma_status_name(run.status);
    }
  }
}

// A damaged byte anywhere is refused, or decodes to some other bytes the
// archive's checksum catches; where liblzma accepts it too, both agree.
TEST(QVLzmaDecoderTest, SurvivesDamageAtEveryPlace) {
  const QVBytes data = qv_mix(50000, 31);
  for (const QVEncoding &encoding : kNormal) {
    QVBytes props;
    const QVBytes packed = qv_encode(encoding, data, &props);
    for (size_t at = 0; at < packed.size(); at += 1 + at / 4) {
      QVBytes damaged = packed;
      damaged[at] ^= static_cast<uint8_t>(1u << (at % 8));
      const std::string label = std::string(encoding.label) + " at " + std::to_string(at);
      const QVLzmaRun run = qv_lzma_run_ours(encoding.format, props, damaged, data.size(), 0);
      EXPECT_EQ(nullptr, run.broken) << label << ": " << run.broken;
      EXPECT_TRUE(run.status == QVLzmaStatus::Ok || run.status == QVLzmaStatus::DataError)
          << label << ": " << qv_lzma_status_name(run.status);
      QVBytes reference;
      if (run.status == QVLzmaStatus::Ok &&
          qv_lzma_run_reference(encoding.format, props, damaged, data.size(), &reference)) {
        EXPECT_TRUE(run.out == reference) << label;
      }
    }
  }
}

// The reader's failure is the stream's: ReadError from the first read that
// fails, for good. Properties no decoder takes are refused before any read.
TEST(QVLzmaDecoderTest, ReportsReaderFailuresAndRefusesUnknownProperties) {
  // Noise packs to more than one read's worth, so reads fail mid-stream too.
  const QVBytes data = qv_noise(300000, 41);
  for (const QVEncoding &encoding : {QVEncoding{"lzma2-0", QVLzmaFormat::Lzma2, 0}, kFast}) {
    QVBytes props;
    const QVBytes packed = qv_encode(encoding, data, &props);
    for (uint64_t failAt : {uint64_t{0}, uint64_t{1}, uint64_t{packed.size() / 2}, uint64_t{packed.size() - 1}}) {
      const QVLzmaRun run = qv_lzma_run_ours(encoding.format, props, packed, data.size(), 0, failAt);
      EXPECT_EQ(nullptr, run.broken) << encoding.label << " " << failAt << ": " << run.broken;
      EXPECT_EQ(QVLzmaStatus::ReadError, run.status) << encoding.label << " " << failAt;
      EXPECT_LT(run.out.size(), data.size()) << encoding.label << " " << failAt;
    }
  }

  struct Case {
    const char *label;
    QVLzmaFormat format;
    QVBytes props;
  };
  const Case cases[] = {
      {"lzma2 41", QVLzmaFormat::Lzma2, {41}},
      {"lzma2 255", QVLzmaFormat::Lzma2, {255}},
      {"lzma 225", QVLzmaFormat::Lzma, {225, 0, 0, 1, 0}},
      {"lzma 255", QVLzmaFormat::Lzma, {255, 0, 0, 1, 0}},
      {"lzma four bytes", QVLzmaFormat::Lzma, {93, 0, 0, 1}},
      {"lzma none", QVLzmaFormat::Lzma, {}},
  };
  const QVBytes packed = {0};
  for (const Case &c : cases) {
    QVLzmaSource source;
    source.bytes = &packed;
    QVLzmaSetup setup;
    setup.format = c.format;
    setup.props = c.props.data();
    setup.propsSize = c.props.size();
    setup.packSize = packed.size();
    setup.unpackSize = 0;
    setup.reader = qv_lzma_source_read;
    setup.user = &source;
    QVLzmaDecoder decoder;
    EXPECT_EQ(QVLzmaStatus::Unsupported, decoder.start(setup)) << c.label;
    const uint8_t *out = nullptr;
    size_t got = 1;
    EXPECT_EQ(QVLzmaStatus::Unsupported, decoder.next(SIZE_MAX, &out, &got)) << c.label;
  }
}
