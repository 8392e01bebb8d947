#pragma once
// Memory for 7z blocks that must be unpacked whole (BCJ2 and its inputs). The
// largest mods come as one solid block of several hundred megabytes, so big
// blocks live in memory-mapped temporary files on the destination's volume
// instead of the heap.

#include <cstddef>

// Blocks above this size are file-backed when a slot is free.
constexpr size_t kQVBigThreshold = 16777215;
constexpr int kQVBigSlots = 4;
constexpr size_t kQVBigTempDirMax = 2048;

struct QVBigSlot {
  void *address;
  size_t length;
};

struct QVBigAllocator {
  char tempDir[kQVBigTempDirMax];  // where the backing files go; empty: heap only
  QVBigSlot slots[kQVBigSlots];    // file-backed blocks; all zero when free
};

// Remembers the temporary folder (heap only when it does not fit) and frees all slots.
void qv_big_init(QVBigAllocator *state, const char *tempDir);
// Memory of `size` bytes, or null for size 0 or when even the heap fails.
void *qv_alloc_big(QVBigAllocator *state, size_t size);
// Releases what qv_alloc_big gave; null is ignored.
void qv_free_big(QVBigAllocator *state, void *address);

// A decoder's dictionary window: read at random, so windows of 2 MiB and more
// sit on huge pages where the system offers them (address-cache misses drop).
// Null when the heap fails. Free with qv_free_window.
void *qv_alloc_window(size_t size);
void qv_free_window(void *address);
