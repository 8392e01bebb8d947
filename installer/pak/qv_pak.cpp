/*
 * Finds one named entry in a PAK archive and returns its bytes. QVPakLookup reaches the archive
 * only through QVPakSource, so a file and a block of memory are handled alike: it reads the
 * header, then the whole directory, and then the data of the first entry that matches. The lengths
 * come from the archive itself, so they are held to fixed limits, and to the archive's size where
 * known, before memory is taken for them. QVPakEntry does this for a path on disk and turns every
 * failure into no value.
 */
#include "qv_pak.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Put together from single bytes, so neither the processor's byte order nor the alignment of `p`
// matters.
uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads `length` bytes at `offset`, or fewer where the archive ends.
std::vector<uint8_t> readUpTo(QVPakSource &source, uint64_t offset, size_t length) {
  // Never allocate for bytes the archive cannot hold.
  if (const std::optional<uint64_t> size = source.size()) {
    // The comparison keeps the unsigned subtraction from wrapping round. With a size of 100, an
    // offset of 90 and a length of 50, 10 bytes are left to read.
    const uint64_t available = offset < *size ? *size - offset : 0;
    length = size_t(std::min<uint64_t>(length, available));
  }
  std::vector<uint8_t> bytes(length);
  // The source may still give less than asked, for instance when its size is unknown, so the
  // buffer is cut to what arrived.
  if (length > 0) bytes.resize(source.readAt(offset, bytes.data(), length));
  return bytes;
}

bool entryNameMatches(const uint8_t *nameField, const std::string &wanted) {
  // A name that fills all 56 bytes has no NUL, so the search must stop at the end of the field.
  const void *nul = std::memchr(nameField, 0, kQVPakNameSize);
  const size_t length = nul ? size_t(static_cast<const uint8_t *>(nul) - nameField) : kQVPakNameSize;
  if (length != wanted.size() || std::memcmp(nameField, wanted.data(), length) != 0) return false;
  return QVIsValidUTF8(nameField, length);
}

}  // namespace

bool QVIsValidUTF8(const uint8_t *bytes, size_t length) {
  size_t i = 0;
  while (i < length) {
    const uint8_t lead = bytes[i];
    // The lead byte gives the number of bytes that follow, the top bits of the code and the
    // smallest code that needs this length.
    size_t extra;
    uint32_t code, minimum;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // The sequence takes extra + 1 bytes. This stops one that is cut off before the loop reads
    // past the end.
    if (length - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    // Refuses codes written longer than needed, codes beyond Unicode and surrogate halves. The
    // bytes C0 80 decode to 0, which is below their minimum of 0x80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

size_t QVPakMemorySource::readAt(uint64_t offset, uint8_t *buffer, size_t length) {
  // Must come before the unsigned subtraction below, which would wrap for an offset past the end.
  if (offset >= m_size) return 0;
  const size_t n = size_t(std::min<uint64_t>(length, m_size - offset));
  std::memcpy(buffer, m_bytes + offset, n);
  return n;
}

// A failed open leaves m_fd negative; readAt() then returns 0 and size() no value.
QVPakFileSource::QVPakFileSource(const std::string &path) { m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); }

QVPakFileSource::~QVPakFileSource() {
  if (m_fd >= 0) close(m_fd);
}

size_t QVPakFileSource::readAt(uint64_t offset, uint8_t *buffer, size_t length) {
  size_t done = 0;
  while (m_fd >= 0 && done < length) {
    // pread may return less than asked, so the loop goes on until the count is full, the file ends
    // or an error other than an interruption comes. Bytes read before an error are still returned.
    const ssize_t n = pread(m_fd, buffer + done, length - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

std::optional<uint64_t> QVPakFileSource::size() const {
  struct stat st;
  // st_size gives the length of the contents only for a regular file; for a pipe or a device the
  // size is reported as unknown.
  if (m_fd < 0 || fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return uint64_t(st.st_size);
}

QVPakResult QVPakLookup(QVPakSource &source, const std::string &entryName) {
  QVPakResult result;
  uint8_t header[kQVPakHeaderSize];
  if (source.readAt(0, header, sizeof header) != sizeof header) {
    result.status = QVPakStatus::ShortHeader;
    return result;
  }
  if (std::memcmp(header, "PACK", 4) != 0) {
    result.status = QVPakStatus::BadMagic;
    return result;
  }
  const uint32_t dirOffset = le32(header + 4);
  const uint32_t dirLength = le32(header + 8);
  // Tested before the read, because this length sets the size of the buffer.
  if (dirLength == 0 || dirLength > kQVPakMaxDirectory) {
    result.status = QVPakStatus::BadDirectoryLength;
    return result;
  }
  const std::vector<uint8_t> directory = readUpTo(source, dirOffset, dirLength);
  if (directory.size() < dirLength) {
    result.status = QVPakStatus::ShortDirectory;
    return result;
  }
  // A trailing partial entry is ignored.
  const size_t entries = dirLength / kQVPakEntrySize;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t *entry = directory.data() + i * kQVPakEntrySize;
    if (!entryNameMatches(entry, entryName)) continue;
    const uint32_t dataOffset = le32(entry + kQVPakNameSize);
    const uint32_t dataLength = le32(entry + kQVPakNameSize + 4);
    // A bad length ends the lookup at once; a later entry of the same name is not tried.
    if (dataLength == 0 || dataLength > kQVPakMaxEntryData) {
      result.status = QVPakStatus::BadDataLength;
      return result;
    }
    result.data = readUpTo(source, dataOffset, dataLength);
    // Data cut short by the end of the archive still counts as Found.
    result.status = result.data.empty() ? QVPakStatus::NoData : QVPakStatus::Found;
    return result;
  }
  result.status = QVPakStatus::NotFound;
  return result;
}

std::optional<std::vector<uint8_t>> QVPakEntry(const std::string &archivePath, const std::string &entryName) {
  QVPakFileSource file(archivePath);
  if (!file.isOpen()) return std::nullopt;
  QVPakResult result = QVPakLookup(file, entryName);
  if (result.status != QVPakStatus::Found) return std::nullopt;
  // result.data is a member and not a local variable, so without the move the vector would be
  // copied.
  return std::move(result.data);
}
