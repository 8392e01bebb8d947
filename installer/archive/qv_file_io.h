#pragma once
// Small POSIX helpers the archive readers share.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

// Closes its descriptor when it goes out of scope.
class QVFileHandle {
 public:
  explicit QVFileHandle(int fd = -1) : m_fd(fd) {}
  ~QVFileHandle() {
    if (m_fd >= 0) ::close(m_fd);
  }
  QVFileHandle(const QVFileHandle &) = delete;
  QVFileHandle &operator=(const QVFileHandle &) = delete;
  int get() const { return m_fd; }
  bool isOpen() const { return m_fd >= 0; }
  // Closes now and reports whether the close succeeded.
  bool close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_fd;
};

// Reads exactly `size` bytes at `offset`; false on an error or an early end of file.
inline bool qv_read_at(int fd, uint64_t offset, void *buffer, size_t size) {
  auto *out = static_cast<uint8_t *>(buffer);
  while (size > 0) {
    const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Writes all of `size` bytes; false on an error (a full disk among them).
inline bool qv_write_all(int fd, const void *buffer, size_t size) {
  const auto *in = static_cast<const uint8_t *>(buffer);
  while (size > 0) {
    const ssize_t put = ::write(fd, in, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    in += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

inline int qv_open_for_writing(const std::string &path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// The text with its first "%s" replaced by `value` (no printf: names come from archives).
inline std::string qv_text(const char *format, const std::string &value) {
  std::string text(format);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

inline uint16_t qv_le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t qv_le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t qv_le64(const uint8_t *p) {
  return static_cast<uint64_t>(qv_le32(p)) | (static_cast<uint64_t>(qv_le32(p + 4)) << 32);
}
