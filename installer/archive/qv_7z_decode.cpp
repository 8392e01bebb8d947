// Unpacking one 7z folder: linear coder chains go to liblzma's raw decoder,
// BCJ2 folders are assembled here from their four inputs.
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qv_7z_db.h"
#include "qv_alloc_big.h"
#include "qv_file_io.h"
#include "qv_lzma_dec.h"

namespace {

// The kind picks the decoding path: Copy reads bytes straight from the archive, Bcj2 joins four
// inputs, and the others form chains. Unsupported has no row in the table and stands in for a
// method the lookup does not find.
enum class QV7zCoderKind { Copy, Lzma, Lzma2, Filter, Delta, Bcj2, Unsupported };

struct QV7zMethodInfo {
  uint64_t method;
  QV7zCoderKind kind;
  // The liblzma filter id, copied into a chain by qv_add_filter. Copy and Bcj2 carry 0 because
  // they do not become chain links.
  lzma_vli filter;
};

// PPMd, AES and anything unknown are missing on purpose: such folders cannot
// be unpacked.
constexpr QV7zMethodInfo kMethods[] = {
    {kQV7zCopy, QV7zCoderKind::Copy, 0},
    {kQV7zLzma, QV7zCoderKind::Lzma, LZMA_FILTER_LZMA1EXT},
    {kQV7zLzma2, QV7zCoderKind::Lzma2, LZMA_FILTER_LZMA2},
    {kQV7zDelta, QV7zCoderKind::Delta, LZMA_FILTER_DELTA},
    {kQV7zBcj, QV7zCoderKind::Filter, LZMA_FILTER_X86},
    {kQV7zPpc, QV7zCoderKind::Filter, LZMA_FILTER_POWERPC},
    {kQV7zIa64, QV7zCoderKind::Filter, LZMA_FILTER_IA64},
    {kQV7zArm, QV7zCoderKind::Filter, LZMA_FILTER_ARM},
    {kQV7zArmThumb, QV7zCoderKind::Filter, LZMA_FILTER_ARMTHUMB},
    {kQV7zSparc, QV7zCoderKind::Filter, LZMA_FILTER_SPARC},
    {kQV7zArm64, QV7zCoderKind::Filter, LZMA_FILTER_ARM64},
    {kQV7zBcj2, QV7zCoderKind::Bcj2, 0},
};

// Casts to size_t and back to see whether the value survives. With a 32-bit size_t, 4 GiB would
// turn into 0 and a buffer far too small would be allocated; with a 64-bit one every size passes.
bool qv_fits_memory(uint64_t size) { return static_cast<uint64_t>(static_cast<size_t>(size)) == size; }

// Null means the method is not in the table, and callers have to test for it before they use the
// kind.
const QV7zMethodInfo *qv_method_info(uint64_t method) {
  for (const QV7zMethodInfo &info : kMethods)
    if (info.method == method) return &info;
  return nullptr;
}

// The decoder never looks further back than the output it has produced, so a
// dictionary larger than the output would only waste memory (or let a hostile
// header ask for 4 GiB).
uint32_t qv_clamp_dictionary(uint64_t dictionary, uint64_t outSize) {
  // The floor is applied to both sides, so liblzma's minimum of 4096 holds for tiny blocks too. A
  // 64 MiB dictionary for a 1 MiB block becomes 1 MiB; for a 100-byte block it becomes 4096.
  const uint64_t limit = std::max<uint64_t>(outSize, LZMA_DICT_SIZE_MIN);
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(dictionary, LZMA_DICT_SIZE_MIN), limit));
}

// Options for every filter of one chain; they must outlive the decoder.
struct QV7zChainOptions {
  // One slot more than liblzma's filter limit, for the terminator entry. The options pointers in
  // these entries lead into the members below, so a copied or moved object would still point at
  // the old one.
  lzma_filter filters[LZMA_FILTERS_MAX + 1];
  lzma_options_lzma lzma;
  lzma_options_bcj bcj[LZMA_FILTERS_MAX];
  lzma_options_delta delta[LZMA_FILTERS_MAX];
  size_t count = 0;
  // Points into the folder's coder list, so the folder must stay unchanged while the chain is in
  // use.
  const QV7zCoder *compressor = nullptr;  // the LZMA or LZMA2 coder at the bottom
  bool lzma2 = false;
  // A lone LZMA or LZMA2 coder is decoded by QVLzmaDecoder; chains with
  // filters above it by liblzma.
  bool plain() const { return count == 1; }
};

// Where a plain chain's packed stream lies in the archive.
struct QV7zPackSource {
  int fd;
  uint64_t offset;
};

// Reader callback for QVLzmaDecoder. The offset counts from the start of the packed stream, and
// the source turns it into an absolute file offset.
bool qv_read_pack(void *user, uint64_t offset, uint8_t *out, size_t size) {
  const auto *source = static_cast<const QV7zPackSource *>(user);
  return qv_read_at(source->fd, source->offset + offset, out, size);
}

// Read errors are folded into DataError, since QV7zStatus has no value of its own for them.
// Without a default label, compilers can warn when a new status is not handled here.
QV7zStatus qv_status_of(QVLzmaStatus status) {
  switch (status) {
    case QVLzmaStatus::Ok:
      return QV7zStatus::Ok;
    case QVLzmaStatus::NoMemory:
      return QV7zStatus::NoMemory;
    case QVLzmaStatus::Unsupported:
      return QV7zStatus::Unsupported;
    case QVLzmaStatus::DataError:
    case QVLzmaStatus::ReadError:
      break;
  }
  return QV7zStatus::DataError;
}

// Needs a chain that buildChain has finished, because it reads the compressor's properties. The
// decoder gets plain pointers to `source` and to the property bytes, so both must outlive it.
QV7zStatus qv_start_own(const QV7zChainOptions &chain, QV7zPackSource *source, uint64_t packSize,
                        uint64_t size, QVLzmaDecoder *decoder) {
  QVLzmaSetup setup;
  setup.format = chain.lzma2 ? QVLzmaFormat::Lzma2 : QVLzmaFormat::Lzma;
  setup.props = chain.compressor->props.data();
  setup.propsSize = chain.compressor->props.size();
  setup.packSize = packSize;
  setup.unpackSize = size;
  setup.reader = qv_read_pack;
  setup.user = source;
  return qv_status_of(decoder->start(setup));
}

// Checks the coder's property bytes and translates them for liblzma. It also runs for plain
// chains, so bad properties are refused there before QVLzmaDecoder is started.
bool qv_set_lzma_options(const QV7zCoder &coder, QV7zCoderKind kind, uint64_t outSize, lzma_options_lzma *o) {
  std::memset(o, 0, sizeof *o);
  if (kind == QV7zCoderKind::Lzma) {
    // lc, lp and pb packed in one byte, then the dictionary size.
    if (coder.props.size() < 5 || coder.props[0] >= 9 * 5 * 5) return false;
    // The byte is (pb * 5 + lp) * 9 + lc. For example 93 gives lc = 93 % 9 = 3, lp = 10 % 5 = 0
    // and pb = 93 / 45 = 2. The limit of 225 above keeps pb at 4 or less.
    const unsigned packed = coder.props[0];
    o->lc = packed % 9;
    o->lp = (packed / 9) % 5;
    o->pb = packed / 45;
    o->dict_size = qv_clamp_dictionary(qv_le32(coder.props.data() + 1), outSize);
    // 7z streams may or may not end with a marker; the size ends them either way.
    o->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    // The extended LZMA1 filter takes the 64-bit unpack size as two 32-bit halves.
    o->ext_size_low = static_cast<uint32_t>(outSize);
    o->ext_size_high = static_cast<uint32_t>(outSize >> 32);
    return true;
  }
  // LZMA2: one byte codes the dictionary size as 2 or 3 times a power of two.
  if (coder.props.size() != 1 || coder.props[0] > 40) return false;
  const unsigned bits = coder.props[0];
  // 24 gives 2 << 23, or 16 MiB, and 25 gives 3 << 23, or 24 MiB. 40 would give 4 GiB, one more
  // than 32 bits hold, so it is set to the largest 32-bit value.
  const uint64_t dictionary = bits == 40 ? 0xFFFFFFFFull : (2ull | (bits & 1)) << (bits / 2 + 11);
  o->dict_size = qv_clamp_dictionary(dictionary, outSize);
  return true;
}

// Appends one coder to the chain. The caller goes from the folder's output towards the packed
// data, which is the order liblzma expects: filters first, compressor last.
bool qv_add_filter(const QV7zCoder &coder, const QV7zMethodInfo &info, uint64_t outSize, QV7zChainOptions *chain) {
  const size_t n = chain->count;
  // Besides guarding the arrays, this limit ends the walk in buildChain when damaged bind pairs
  // lead round in a circle.
  if (n == LZMA_FILTERS_MAX) return false;
  lzma_filter &filter = chain->filters[n];
  filter.id = info.filter;
  filter.options = nullptr;
  if (info.kind == QV7zCoderKind::Lzma || info.kind == QV7zCoderKind::Lzma2) {
    if (!qv_set_lzma_options(coder, info.kind, outSize, &chain->lzma)) return false;
    filter.options = &chain->lzma;
  } else if (info.kind == QV7zCoderKind::Delta) {
    if (coder.props.size() != 1) return false;
    std::memset(&chain->delta[n], 0, sizeof chain->delta[n]);
    chain->delta[n].type = LZMA_DELTA_TYPE_BYTE;
    // The property byte stores the distance less one, so 0 means 1 and 255 means 256.
    chain->delta[n].dist = coder.props[0] + 1u;
    filter.options = &chain->delta[n];
  } else if (coder.props.size() == 4) {
    // Branch filters may carry the address the data was meant to start at.
    std::memset(&chain->bcj[n], 0, sizeof chain->bcj[n]);
    chain->bcj[n].start_offset = qv_le32(coder.props.data());
    filter.options = &chain->bcj[n];
  } else if (!coder.props.empty()) {
    // A branch filter has either no properties, which leaves the options null and the start offset
    // at zero, or exactly four bytes. Any other length is refused.
    return false;
  }
  // The count grows only after the link is complete, so filters[count] is the free slot where
  // buildChain puts the terminator.
  chain->count = n + 1;
  return true;
}

// Walks the coder graph of one folder from an out-stream back to the packed streams. It keeps
// references to the stream tables and the folder and owns no buffers, so everything passed in must
// outlive it.
class QV7zFolderDecoder {
 public:
  QV7zFolderDecoder(int fd, const QV7zStreams &streams, const QV7zFolder &folder, QVBigAllocator *alloc,
                    uint8_t *inBuffer)
      : m_fd(fd), m_streams(streams), m_folder(folder), m_alloc(alloc), m_in(inBuffer) {}

  QV7zStatus decodeOut(uint32_t out, uint8_t *dest, uint64_t size, int depth);
  // The chain of branch or delta filters above the LZMA or LZMA2 coder that
  // produces `out`, and the packed stream that coder reads.
  QV7zStatus buildChain(uint32_t coder, uint64_t size, QV7zChainOptions *chain, uint32_t *pack) const;
  // The packed stream a stored (copy) out-stream reads.
  QV7zStatus storedPack(uint32_t out, uint32_t *pack) const;
  // Finds the coder that makes the folder's result, so that QV7zFolderStream can choose how to
  // read it. The results are meaningful only when it returns true.
  bool mainCoder(QV7zCoderKind *kind, uint32_t *coder) const;

 private:
  // Depth grows by one each time a BCJ2 input comes from another coder. The limit stops endless
  // recursion when bind pairs form a loop.
  static constexpr int kMaxDepth = 4;

  bool coderOfOut(uint32_t out, uint32_t *coder) const;
  uint32_t firstIn(uint32_t coder) const;
  bool boundOut(uint32_t in, uint32_t *out) const;
  bool packOf(uint32_t in, uint32_t *pack) const;
  QV7zStatus readPacked(uint32_t pack, uint8_t *dest, uint64_t size);
  QV7zStatus decodeChain(uint32_t coder, uint8_t *dest, uint64_t size);
  QV7zStatus runLzma(const QV7zChainOptions &chain, uint32_t pack, uint8_t *dest, uint64_t size);
  QV7zStatus runOwn(const QV7zChainOptions &chain, uint32_t pack, uint8_t *dest, uint64_t size);
  QV7zStatus decodeBcj2(uint32_t coder, uint8_t *dest, uint64_t size, int depth);
  QV7zStatus fetchInput(uint32_t in, uint8_t **buffer, uint64_t *size, int depth);

  const int m_fd;
  const QV7zStreams &m_streams;
  const QV7zFolder &m_folder;
  QVBigAllocator *const m_alloc;
  // One buffer is enough for nested decoding, because each BCJ2 input is unpacked to its end
  // before the next one starts.
  uint8_t *const m_in;
};

// Out-streams are numbered through all coders in order. With out counts 1, 2 and 1, out-stream 3
// belongs to coder 2, because the coders before it take numbers 0 to 2.
bool QV7zFolderDecoder::coderOfOut(uint32_t out, uint32_t *coder) const {
  uint32_t first = 0;
  for (uint32_t i = 0; i < m_folder.coders.size(); ++i) {
    const uint32_t count = m_folder.coders[i].numOut;
    if (out < first + count) {
      *coder = i;
      // A coder with several out-streams is refused here, as the decoding paths each write a
      // single output.
      return count == 1;
    }
    first += count;
  }
  return false;
}

// In-streams are numbered the same way. When a BCJ2 coder with four inputs comes first, followed
// by coders with one each, coder 2 starts at in-stream 5.
uint32_t QV7zFolderDecoder::firstIn(uint32_t coder) const {
  uint32_t first = 0;
  for (uint32_t i = 0; i < coder; ++i) first += m_folder.coders[i].numIn;
  return first;
}

// False means no coder feeds this in-stream; it may still be fed by a packed stream, which packOf
// answers.
bool QV7zFolderDecoder::boundOut(uint32_t in, uint32_t *out) const {
  for (const QV7zBindPair &pair : m_folder.bindPairs) {
    if (pair.in == in) {
      *out = pair.out;
      return true;
    }
  }
  return false;
}

// Turns a place in the folder's own list into an index for the archive-wide pack tables. With
// firstPack 7 and packedIn {2, 5}, in-stream 5 reads packed stream 8.
bool QV7zFolderDecoder::packOf(uint32_t in, uint32_t *pack) const {
  for (uint32_t i = 0; i < m_folder.packedIn.size(); ++i) {
    if (m_folder.packedIn[i] == in) {
      *pack = m_folder.firstPack + i;
      return true;
    }
  }
  return false;
}

QV7zStatus QV7zFolderDecoder::readPacked(uint32_t pack, uint8_t *dest, uint64_t size) {
  // Stored data has the same size on both sides. The check also keeps the read inside `dest`,
  // which has room for `size` bytes.
  if (m_streams.packSizes[pack] != size) return QV7zStatus::DataError;
  return qv_read_at(m_fd, m_streams.packOffsets[pack], dest, size) ? QV7zStatus::Ok : QV7zStatus::DataError;
}

// Follows a chain of branch or delta filters down to the LZMA or LZMA2 coder
// that reads a packed stream; the whole chain runs as one raw decoder.
QV7zStatus QV7zFolderDecoder::buildChain(uint32_t coder, uint64_t size, QV7zChainOptions *chain,
                                         uint32_t *pack) const {
  for (;;) {
    const QV7zCoder &c = m_folder.coders[coder];
    const QV7zMethodInfo *info = qv_method_info(c.method);
    const QV7zCoderKind kind = info != nullptr ? info->kind : QV7zCoderKind::Unsupported;
    const bool compressor = kind == QV7zCoderKind::Lzma || kind == QV7zCoderKind::Lzma2;
    const bool filter = kind == QV7zCoderKind::Filter || kind == QV7zCoderKind::Delta;
    // The order of the tests matters: `info` is dereferenced only after the kind has shown that it
    // is not null.
    if ((!compressor && !filter) || c.numIn != 1 || !qv_add_filter(c, *info, size, chain))
      return QV7zStatus::Unsupported;
    const uint32_t in = firstIn(coder);
    uint32_t link = 0;
    if (compressor) {
      if (!packOf(in, pack)) return QV7zStatus::Unsupported;
      chain->compressor = &c;
      chain->lzma2 = kind == QV7zCoderKind::Lzma2;
      // liblzma finds the end of the filter array by this id.
      chain->filters[chain->count].id = LZMA_VLI_UNKNOWN;
      return QV7zStatus::Ok;
    }
    // Steps down one link: the out-stream bound to this filter's input names the next coder, which
    // replaces `coder` for the next round.
    if (!boundOut(in, &link) || !coderOfOut(link, &coder)) return QV7zStatus::Unsupported;
    // Filters keep the size: anything else is a damaged header.
    if (m_folder.outSizes[link] != size) return QV7zStatus::DataError;
  }
}

// The chain lives on this stack frame, which is enough because both runners finish the whole block
// before returning.
QV7zStatus QV7zFolderDecoder::decodeChain(uint32_t coder, uint8_t *dest, uint64_t size) {
  QV7zChainOptions chain;
  uint32_t pack = 0;
  const QV7zStatus status = buildChain(coder, size, &chain, &pack);
  if (status != QV7zStatus::Ok) return status;
  return chain.plain() ? runOwn(chain, pack, dest, size) : runLzma(chain, pack, dest, size);
}

QV7zStatus QV7zFolderDecoder::storedPack(uint32_t out, uint32_t *pack) const {
  uint32_t coder = 0;
  // A copy coder fed by another coder has no packed stream of its own and is reported as
  // unsupported.
  if (!coderOfOut(out, &coder) || m_folder.coders[coder].numIn != 1 || !packOf(firstIn(coder), pack))
    return QV7zStatus::Unsupported;
  return QV7zStatus::Ok;
}

bool QV7zFolderDecoder::mainCoder(QV7zCoderKind *kind, uint32_t *coder) const {
  if (!coderOfOut(m_folder.mainOut, coder)) return false;
  const QV7zMethodInfo *info = qv_method_info(m_folder.coders[*coder].method);
  if (info == nullptr) return false;
  *kind = info->kind;
  return true;
}

// Decodes the whole block in one go. `size` must already have passed qv_fits_memory, since it is
// cast to size_t for the output length.
QV7zStatus QV7zFolderDecoder::runLzma(const QV7zChainOptions &chain, uint32_t pack, uint8_t *dest, uint64_t size) {
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret init = lzma_raw_decoder(&stream, chain.filters);
  if (init != LZMA_OK) return init == LZMA_MEM_ERROR ? QV7zStatus::NoMemory : QV7zStatus::Unsupported;
  uint64_t offset = m_streams.packOffsets[pack];
  uint64_t remaining = m_streams.packSizes[pack];
  stream.next_out = dest;
  stream.avail_out = static_cast<size_t>(size);
  // Starts out as a failure, so each early break, such as a failed read, reports damage unless a
  // more exact status was set first.
  QV7zStatus status = QV7zStatus::DataError;
  for (;;) {
    if (stream.avail_in == 0 && remaining > 0) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, kQV7zReadBuffer));
      if (!qv_read_at(m_fd, offset, m_in, piece)) break;
      stream.next_in = m_in;
      stream.avail_in = piece;
      offset += piece;
      remaining -= piece;
    }
    // LZMA_FINISH is passed as soon as the last piece is loaded, even while its bytes are still
    // unread. If the stream is cut short, liblzma then makes no progress and returns
    // LZMA_BUF_ERROR, which ends the loop.
    const lzma_ret ret = lzma_code(&stream, remaining == 0 ? LZMA_FINISH : LZMA_RUN);
    if (ret == LZMA_STREAM_END) {
      // The stream must fill the block exactly and use up its packed data.
      if (stream.avail_out == 0 && stream.avail_in == 0 && remaining == 0) status = QV7zStatus::Ok;
      break;
    }
    if (ret == LZMA_MEM_ERROR) status = QV7zStatus::NoMemory;
    if (ret != LZMA_OK) break;
  }
  lzma_end(&stream);
  return status;
}

QV7zStatus QV7zFolderDecoder::runOwn(const QV7zChainOptions &chain, uint32_t pack, uint8_t *dest, uint64_t size) {
  QV7zPackSource source{m_fd, m_streams.packOffsets[pack]};
  QVLzmaDecoder decoder;
  QV7zStatus status = qv_start_own(chain, &source, m_streams.packSizes[pack], size, &decoder);
  for (uint64_t at = 0; status == QV7zStatus::Ok;) {
    const uint8_t *data = nullptr;
    size_t got = 0;
    // SIZE_MAX leaves the piece size to the decoder. The pieces lie in memory that is not `dest`,
    // hence the copy below, and an empty piece ends the loop.
    status = qv_status_of(decoder.next(SIZE_MAX, &data, &got));
    if (status != QV7zStatus::Ok || got == 0) break;
    std::memcpy(dest + at, data, got);
    at += got;
  }
  return status;
}

// A folder input: a packed stream read whole, or another coder's output.
QV7zStatus QV7zFolderDecoder::fetchInput(uint32_t in, uint8_t **buffer, uint64_t *size, int depth) {
  uint32_t link = 0;
  const bool packed = packOf(in, &link);
  // An in-stream that neither a packed stream nor a coder feeds means the folder's graph is
  // broken.
  if (!packed && !boundOut(in, &link)) return QV7zStatus::DataError;
  *size = packed ? m_streams.packSizes[link] : m_folder.outSizes[link];
  if (!qv_fits_memory(*size)) return QV7zStatus::NoMemory;
  *buffer = static_cast<uint8_t *>(qv_alloc_big(m_alloc, static_cast<size_t>(*size)));
  // A null buffer is an error only when bytes were wanted; an empty input may have none. Once
  // allocated, the buffer belongs to the caller, even if filling it fails.
  if (*buffer == nullptr && *size != 0) return QV7zStatus::NoMemory;
  return packed ? readPacked(link, *buffer, *size) : decodeOut(link, *buffer, *size, depth + 1);
}

QV7zStatus QV7zFolderDecoder::decodeBcj2(uint32_t coder, uint8_t *dest, uint64_t size, int depth) {
  const QV7zCoder &c = m_folder.coders[coder];
  if (c.numIn != 4 || !c.props.empty()) return QV7zStatus::Unsupported;
  // The slots start as null so that the cleanup below can run over all four, whichever input
  // failed first.
  uint8_t *inputs[4] = {nullptr, nullptr, nullptr, nullptr};
  uint64_t sizes[4] = {0, 0, 0, 0};
  QV7zStatus status = QV7zStatus::Ok;
  // The four in-streams follow one another in the order main, call, jump and range-coded
  // selectors, as qv_bcj2_decode takes them.
  const uint32_t first = firstIn(coder);
  for (uint32_t k = 0; k < 4 && status == QV7zStatus::Ok; ++k)
    status = fetchInput(first + k, &inputs[k], &sizes[k], depth);
  if (status == QV7zStatus::Ok &&
      !qv_bcj2_decode(inputs[0], sizes[0], inputs[1], sizes[1], inputs[2], sizes[2], inputs[3], sizes[3], dest,
                      static_cast<size_t>(size)))
    status = QV7zStatus::DataError;
  for (uint8_t *input : inputs) qv_free_big(m_alloc, input);
  return status;
}

// Chooses the path by the kind of the coder that makes `out`. `dest` must hold `size` bytes. BCJ2
// comes back here through fetchInput with a greater depth, while filter chains are followed in a
// loop.
QV7zStatus QV7zFolderDecoder::decodeOut(uint32_t out, uint8_t *dest, uint64_t size, int depth) {
  uint32_t coder = 0;
  if (depth > kMaxDepth || !coderOfOut(out, &coder)) return QV7zStatus::Unsupported;
  const QV7zMethodInfo *info = qv_method_info(m_folder.coders[coder].method);
  if (info == nullptr) return QV7zStatus::Unsupported;
  if (info->kind == QV7zCoderKind::Bcj2) return decodeBcj2(coder, dest, size, depth);
  if (info->kind != QV7zCoderKind::Copy) return decodeChain(coder, dest, size);
  uint32_t pack = 0;
  const QV7zStatus status = storedPack(out, &pack);
  return status == QV7zStatus::Ok ? readPacked(pack, dest, size) : status;
}

}  // namespace

namespace {

void *qv_lzma_alloc(void *, size_t count, size_t size) {
  // Refuses a product that would wrap round to a small size. liblzma reports the null as
  // LZMA_MEM_ERROR, which becomes NoMemory.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return qv_alloc_window(count * size);
}

void qv_lzma_free(void *, void *memory) { qv_free_window(memory); }

// The lzma_stream keeps a pointer to this table and needs it again in lzma_end, so it has static
// lifetime.
const lzma_allocator kQVLzmaAllocator = {qv_lzma_alloc, qv_lzma_free, nullptr};

}  // namespace

// What must survive between two calls of next(). It sits on the heap at a fixed address, which
// matters because the filter options point into `chain` and the own decoder's reader points at
// `source`.
struct QV7zFolderStream::State {
  enum class Mode { Failed, Stored, Own, Lzma, Whole };
  Mode mode = Mode::Failed;
  QV7zStatus status = QV7zStatus::Ok;  // the first failure, kept for every later read
  QV7zChainOptions chain;
  // Declared before `own`, so it is destroyed after the decoder that reads through it.
  QV7zPackSource source{-1, 0};
  QVLzmaDecoder own;
  lzma_stream lzma = LZMA_STREAM_INIT;
  // Set only after lzma_raw_decoder has succeeded; it tells the destructor whether there is a
  // decoder to end.
  bool lzmaOpen = false;
  std::unique_ptr<uint8_t[]> out;  // liblzma's output pieces
  uint64_t packOffset = 0;
  uint64_t packLeft = 0;
  uint8_t *whole = nullptr;  // a block unpacked at once
  uint32_t crc = 0;
  bool ended = false;  // the last byte has been read and the block checked
};

QV7zFolderStream::QV7zFolderStream(int fd, const QV7zStreams &streams, uint32_t folder, QVBigAllocator *alloc,
                                   uint8_t *inBuffer)
    : m_state(new State), m_fd(fd), m_streams(streams), m_folder(folder), m_alloc(alloc), m_in(inBuffer) {
  // `folder` must be a valid index. The tables are kept by reference and must outlive the stream.
  const QV7zFolder &f = streams.folders[folder];
  m_size = f.unpackSize();
  State &st = *m_state;
  // A constructor has no status to return, so a failure is stored here and the first next()
  // reports it. m_size has to be set before this call because start() works from it.
  st.status = start(f);
  if (st.status != QV7zStatus::Ok) st.mode = State::Mode::Failed;
}

QV7zFolderStream::~QV7zFolderStream() {
  if (m_state->lzmaOpen) lzma_end(&m_state->lzma);
  qv_free_big(m_alloc, m_state->whole);
}

QV7zStatus QV7zFolderStream::start(const QV7zFolder &f) {
  State &st = *m_state;
  if (!qv_fits_memory(m_size)) return QV7zStatus::NoMemory;
  // This helper is gone when start() returns. What it found stays usable, because the chain is in
  // the state and its compressor pointer leads into the caller's tables.
  QV7zFolderDecoder decoder(m_fd, m_streams, f, m_alloc, m_in);
  QV7zCoderKind kind = QV7zCoderKind::Unsupported;
  uint32_t coder = 0;
  uint32_t pack = 0;
  if (!decoder.mainCoder(&kind, &coder)) return QV7zStatus::Unsupported;
  if (kind == QV7zCoderKind::Copy) {
    const QV7zStatus status = decoder.storedPack(f.mainOut, &pack);
    if (status != QV7zStatus::Ok) return status;
    // With equal sizes, an offset within the block is also an offset within the packed stream, and
    // next() relies on that.
    if (m_streams.packSizes[pack] != m_size) return QV7zStatus::DataError;
    st.mode = State::Mode::Stored;
  } else if (kind == QV7zCoderKind::Bcj2) {
    // Its four inputs are needed side by side: the block is unpacked whole.
    st.whole = static_cast<uint8_t *>(qv_alloc_big(m_alloc, static_cast<size_t>(m_size)));
    if (st.whole == nullptr && m_size != 0) return QV7zStatus::NoMemory;
    // All the work happens here, in the constructor. If it fails, the destructor still frees the
    // block, since the state already holds it.
    const QV7zStatus status = decoder.decodeOut(f.mainOut, st.whole, m_size, 0);
    if (status != QV7zStatus::Ok) return status;
    st.mode = State::Mode::Whole;
    return QV7zStatus::Ok;
  } else {
    const QV7zStatus status = decoder.buildChain(coder, m_size, &st.chain, &pack);
    if (status != QV7zStatus::Ok) return status;
    if (st.chain.plain()) {
      st.source = QV7zPackSource{m_fd, m_streams.packOffsets[pack]};
      st.mode = State::Mode::Own;
      // Returns without setting packOffset and packLeft: this decoder fetches its packed data
      // through `source`.
      return qv_start_own(st.chain, &st.source, m_streams.packSizes[pack], m_size, &st.own);
    }
    st.out.reset(new (std::nothrow) uint8_t[kQV7zReadBuffer]);
    if (!st.out) return QV7zStatus::NoMemory;
    st.lzma.allocator = &kQVLzmaAllocator;
    const lzma_ret init = lzma_raw_decoder(&st.lzma, st.chain.filters);
    if (init != LZMA_OK) return init == LZMA_MEM_ERROR ? QV7zStatus::NoMemory : QV7zStatus::Unsupported;
    st.lzmaOpen = true;
    st.mode = State::Mode::Lzma;
  }
  // Reached by the Stored and Lzma modes. Stored reads leave packOffset alone and add the position
  // to it, while readLzma moves it forward piece by piece.
  st.packOffset = m_streams.packOffsets[pack];
  st.packLeft = m_streams.packSizes[pack];
  return QV7zStatus::Ok;
}

// Fills exactly `want` bytes or fails. Packed bytes not yet used stay in m_in for the next call,
// so nothing else may write to that buffer in between.
QV7zStatus QV7zFolderStream::readLzma(uint8_t *out, size_t want) {
  State &st = *m_state;
  lzma_stream &stream = st.lzma;
  stream.next_out = out;
  stream.avail_out = want;
  // For a block of 300000 bytes read in the largest pieces, the first read takes 262144 and is not
  // the last; the second takes 37856 and reaches the end.
  const bool last = m_position + want == m_size;
  for (;;) {
    // Short of the block's end the read is done when the piece is full; at the
    // end the stream must also say it has ended.
    if (stream.avail_out == 0 && !last) return QV7zStatus::Ok;
    if (stream.avail_in == 0 && st.packLeft > 0) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(st.packLeft, kQV7zReadBuffer));
      if (!qv_read_at(m_fd, st.packOffset, m_in, piece)) return QV7zStatus::DataError;
      stream.next_in = m_in;
      stream.avail_in = piece;
      st.packOffset += piece;
      st.packLeft -= piece;
    }
    // On the last piece this is called even when the output is already full, so that liblzma can
    // report the end of the stream or show that it is missing.
    const lzma_ret ret = lzma_code(&stream, st.packLeft == 0 ? LZMA_FINISH : LZMA_RUN);
    if (ret == LZMA_STREAM_END) {
      // The stream must fill the block exactly and use up its packed data.
      const bool exact = last && stream.avail_out == 0 && stream.avail_in == 0 && st.packLeft == 0;
      return exact ? QV7zStatus::Ok : QV7zStatus::DataError;
    }
    if (ret == LZMA_MEM_ERROR) return QV7zStatus::NoMemory;
    if (ret != LZMA_OK) return QV7zStatus::DataError;
  }
}

QV7zStatus QV7zFolderStream::next(size_t max, const uint8_t **data, size_t *got) {
  *data = nullptr;
  *got = 0;
  State &st = *m_state;
  if (st.status != QV7zStatus::Ok) return st.status;
  size_t want = static_cast<size_t>(std::min<uint64_t>(max, m_size - m_position));
  // An empty block passes this test on its first read, because position and size are both 0, so
  // its stream end and CRC are still checked once. A `max` of 0 before the end changes nothing.
  if (st.ended || (want == 0 && m_position < m_size)) return QV7zStatus::Ok;
  QV7zStatus status = QV7zStatus::Ok;
  switch (st.mode) {
    case State::Mode::Stored:
      // The packed-data buffer is free: stored blocks need no decoder.
      want = std::min(want, kQV7zReadBuffer);
      status = qv_read_at(m_fd, st.packOffset + m_position, m_in, want) ? QV7zStatus::Ok : QV7zStatus::DataError;
      *data = m_in;
      break;
    case State::Mode::Whole:
      *data = st.whole + m_position;
      break;
    case State::Mode::Own: {
      size_t given = 0;
      status = qv_status_of(st.own.next(want, data, &given));
      // The decoder has run dry before the block reached its stated size.
      if (status == QV7zStatus::Ok && given == 0 && want > 0) status = QV7zStatus::DataError;
      // The decoder may give less than was asked for, and the CRC and the position must count what
      // really came.
      want = given;
      break;
    }
    case State::Mode::Lzma:
      want = std::min(want, kQV7zReadBuffer);
      status = readLzma(st.out.get(), want);
      *data = st.out.get();
      break;
    case State::Mode::Failed:
      status = QV7zStatus::DataError;
      break;
  }
  if (status == QV7zStatus::Ok) {
    const QV7zFolder &f = m_streams.folders[m_folder];
    // The CRC runs on from piece to piece, so each byte must pass through here once and in order.
    if (f.crcDefined) st.crc = static_cast<uint32_t>(crc32_z(st.crc, *data, want));
    m_position += want;
    st.ended = m_position == m_size;
    // A mismatch shows up only with the last piece, which is then withheld. Earlier pieces have
    // already been handed out, so the caller can rely on them only once the end is reached without
    // an error.
    if (st.ended && f.crcDefined && st.crc != f.crc) status = QV7zStatus::CrcError;
  }
  if (status != QV7zStatus::Ok) {
    st.status = status;
    *data = nullptr;
    return status;
  }
  *got = want;
  return QV7zStatus::Ok;
}

// Looks up methods only. A folder that passes can still be refused during decoding, for instance
// for its properties or the way its coders are linked.
bool qv7z_unknown_coder(const QV7zFolder &folder, uint64_t *method) {
  for (const QV7zCoder &coder : folder.coders) {
    if (qv_method_info(coder.method) == nullptr) {
      *method = coder.method;
      return true;
    }
  }
  return false;
}

QV7zStatus qv7z_decode_folder(int fd, const QV7zStreams &streams, uint32_t folder, uint8_t *out,
                              QVBigAllocator *alloc, uint8_t *inBuffer) {
  // `folder` must be a valid index, and `out` must have room for the folder's whole unpack size.
  const QV7zFolder &f = streams.folders[folder];
  const uint64_t size = f.unpackSize();
  if (!qv_fits_memory(size)) return QV7zStatus::NoMemory;
  QV7zFolderDecoder decoder(fd, streams, f, alloc, inBuffer);
  const QV7zStatus status = decoder.decodeOut(f.mainOut, out, size, 0);
  if (status != QV7zStatus::Ok) return status;
  // The check comes after the block is complete, so on CrcError `out` already holds the damaged
  // bytes and the caller must discard them.
  if (f.crcDefined && crc32_z(0L, out, static_cast<size_t>(size)) != f.crc) return QV7zStatus::CrcError;
  return QV7zStatus::Ok;
}
