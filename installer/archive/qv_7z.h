#pragma once
// 7z extraction: the glue between the container reader and the staging folder.

#include <cstddef>
#include <cstdint>

// How the extraction reports: progress fractions and a cancel query (nonzero:
// stop). Either operation may be null.
struct QV7zCallbacks {
  void *user;
  void (*progress)(void *user, double fraction);
  int (*cancelled)(void *user);
};

// Forwarders for a QVProgressSink passed as `user` (null: nothing, not cancelled).
void qv_7z_progress(void *user, double fraction);
int qv_7z_cancelled(void *user);

// Unpacks the files under `root` ("", "." or null for all) of the 7z at
// `archive` into `dest`. Solid blocks are decoded as a stream, file by file;
// a block that must be unpacked whole (BCJ2) is backed by an unlinked file in
// `tempDir` when it is above 16 MiB. Returns the number of files written, or -1 with a message in
// `error` (always zero-terminated when errorSize > 0).
int qv7z_extract(const char *archive, const char *root, const char *dest, const char *tempDir,
                 const QV7zCallbacks *callbacks, char *error, size_t errorSize);

// Largest name accepted, in UTF-16 units with its closing zero, and the size of
// the UTF-8 buffer it converts into.
constexpr size_t kQV7zNameUnitsMax = 2048;
constexpr size_t kQV7zNameBytes = 4096;

// Converts a UTF-16 name to zero-terminated UTF-8 in `out` (kQV7zNameBytes):
// a high surrogate followed by a low one makes one 4-byte character, any other
// unit (a lone surrogate too) is encoded by itself. Stops early rather than
// overflow. Returns the length written.
size_t qv_7z_name_to_utf8(const uint16_t *units, size_t count, char *out);
