/*
 * Copies a buffer into a memory-backed file whose /proc path can be opened until the object is
 * destroyed.
 */
#pragma once
// The readers take a path; fuzz inputs become an anonymous in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class QVFuzzMemFile {
 public:
  QVFuzzMemFile(const uint8_t *data, size_t size) : m_fd(memfd_create("qv-fuzz", MFD_CLOEXEC)) {
    size_t done = 0;
    while (m_fd >= 0 && done < size) {
      // A write may take only part of the bytes, so the loop carries on from where it stopped.
      const ssize_t put = write(m_fd, data + done, size - done);
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
  }
  ~QVFuzzMemFile() {
    if (m_fd >= 0) close(m_fd);
  }
  // A copy would close the same descriptor twice.
  QVFuzzMemFile(const QVFuzzMemFile &) = delete;
  QVFuzzMemFile &operator=(const QVFuzzMemFile &) = delete;

  int fd() const { return m_fd; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

 private:
  int m_fd;
};
