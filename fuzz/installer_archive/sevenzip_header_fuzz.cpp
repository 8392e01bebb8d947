// The 7z container reader: signature header, encoded headers and the files
// list, then every name through the conversion and path rules, and every
// folder small enough to unpack in memory through the decoders, whole and as
// a stream.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_memfile.h"
#include "qv_7z.h"
#include "qv_7z_db.h"
#include "qv_alloc_big.h"
#include "qv_member_path.h"

namespace {

constexpr uint64_t kLargestFolder = 1 << 20;

void qv_check_names(const QV7zArchive &archive) {
  char name[kQV7zNameBytes];
  for (const QV7zEntry &entry : archive.entries()) {
    if (!entry.hasName || entry.name.size() + 1 > kQV7zNameUnitsMax) continue;
    qv_7z_name_to_utf8(entry.name.data(), entry.name.size(), name);
    std::string text(name);
    qv_member_slashes(&text);
    std::string relative;
    if (!qv_member_is_unsafe(text)) qv_member_under_root(text, "R", &relative);
  }
}

// The folder read through the stream reader in uneven pieces; Ok with every
// byte, or the first failure.
QV7zStatus qv_stream_folder(const QV7zArchive &archive, uint32_t folder, QVBigAllocator *alloc, uint8_t *in,
                            std::vector<uint8_t> *out) {
  QV7zFolderStream stream(archive.fd(), archive.streams(), folder, alloc, in);
  for (size_t round = 0;; ++round) {
    const uint8_t *data = nullptr;
    size_t got = 0;
    const QV7zStatus status = stream.next(1 + (round * 389) % 1000, &data, &got);
    if (status != QV7zStatus::Ok) return status;
    if (got == 0) return QV7zStatus::Ok;
    out->insert(out->end(), data, data + got);
  }
}

// Each small folder unpacked whole and as a stream: both readers must agree
// on whether it unpacks and on its bytes.
void qv_unpack_small_folders(const QV7zArchive &archive) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[kQV7zReadBuffer]);
  QVBigAllocator heapOnly;
  qv_big_init(&heapOnly, nullptr);
  const std::vector<QV7zFolder> &folders = archive.streams().folders;
  for (uint32_t i = 0; i < folders.size(); ++i) {
    const uint64_t size = folders[i].unpackSize();
    if (size > kLargestFolder) continue;
    std::unique_ptr<uint8_t[]> out(new uint8_t[size == 0 ? 1 : size]);
    const bool whole = qv7z_decode_folder(archive.fd(), archive.streams(), i, out.get(), &heapOnly, in.get()) ==
                       QV7zStatus::Ok;
    std::vector<uint8_t> streamed;
    const bool flowed = qv_stream_folder(archive, i, &heapOnly, in.get(), &streamed) == QV7zStatus::Ok;
    if (whole != flowed) __builtin_trap();
    if (whole && (streamed.size() != size || !std::equal(streamed.begin(), streamed.end(), out.get())))
      __builtin_trap();
  }
}

// Mutations would almost never get past the two header checksums, so they are
// made right before the reader sees the input: the fuzzer explores the
// header's contents instead of rediscovering CRC-32.
std::vector<uint8_t> qv_with_header_checksums(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size < 32) return bytes;
  uint64_t offset = 0;
  uint64_t length = 0;
  for (int i = 7; i >= 0; --i) {
    offset = (offset << 8) | bytes[12 + i];
    length = (length << 8) | bytes[20 + i];
  }
  if (offset <= size - 32 && length <= size - 32 - offset) {
    const uint32_t crc = static_cast<uint32_t>(crc32_z(0L, bytes.data() + 32 + offset, length));
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  const uint32_t start = static_cast<uint32_t>(crc32_z(0L, bytes.data() + 12, 20));
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(start >> (8 * i));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> bytes = qv_with_header_checksums(data, size);
  QVFuzzMemFile file(bytes.data(), bytes.size());
  if (file.fd() < 0) return 0;
  QV7zArchive archive;
  if (!archive.open(file.fd(), size)) return 0;
  qv_check_names(archive);
  qv_unpack_small_folders(archive);
  return 0;
}
