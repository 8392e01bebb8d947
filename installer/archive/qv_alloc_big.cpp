#include "qv_alloc_big.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

QVBigSlot *qv_find_free_slot(QVBigAllocator *state) {
  for (QVBigSlot &slot : state->slots)
    if (slot.address == nullptr) return &slot;
  return nullptr;
}

// The file is unlinked at once, so it vanishes with the mapping or the process,
// even after a crash. Its blocks are reserved before mapping: a sparse file on
// a full disk would turn the first write into SIGBUS instead of an error.
void *qv_map_temp_file(const char *tempDir, size_t size) {
  if (tempDir[0] == '\0') return nullptr;
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return nullptr;
  char path[kQVBigTempDirMax + 32];
  const int n = std::snprintf(path, sizeof path, "%s/.qv-unpack-XXXXXX", tempDir);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
  const int fd = mkostemp(path, O_CLOEXEC);
  if (fd < 0) return nullptr;
  unlink(path);
  void *address = nullptr;
  if (posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0) {
    void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) address = mapped;
  }
  close(fd);
  return address;
}

}  // namespace

void qv_big_init(QVBigAllocator *state, const char *tempDir) {
  std::memset(state, 0, sizeof *state);
  if (tempDir == nullptr) return;
  const size_t length = std::strlen(tempDir);
  if (length < sizeof state->tempDir) std::memcpy(state->tempDir, tempDir, length + 1);
}

void *qv_alloc_big(QVBigAllocator *state, size_t size) {
  if (size == 0) return nullptr;
  if (size > kQVBigThreshold) {
    QVBigSlot *slot = qv_find_free_slot(state);
    void *mapped = slot != nullptr ? qv_map_temp_file(state->tempDir, size) : nullptr;
    if (mapped != nullptr) {
      slot->address = mapped;
      slot->length = size;
      return mapped;
    }
  }
  return std::malloc(size);
}

void qv_free_big(QVBigAllocator *state, void *address) {
  if (address == nullptr) return;
  for (QVBigSlot &slot : state->slots) {
    if (slot.address == address) {
      munmap(slot.address, slot.length);
      slot.address = nullptr;
      slot.length = 0;
      return;
    }
  }
  std::free(address);
}

namespace {
constexpr size_t kQVHugePage = 2u << 20;
}

void *qv_alloc_window(size_t size) {
  if (size < kQVHugePage) return std::malloc(size);
  void *memory = nullptr;
  if (posix_memalign(&memory, kQVHugePage, size) != 0) return nullptr;
#if defined(MADV_HUGEPAGE)
  madvise(memory, size & ~(kQVHugePage - 1), MADV_HUGEPAGE);  // a hint; failure costs only speed
#endif
  return memory;
}

void qv_free_window(void *address) { std::free(address); }
