#pragma once
// Reading one entry of the base game's PAK archive.
//
// Layout (integers unsigned 32-bit little-endian): "PACK", the directory's
// offset, the directory's length; the directory is a packed array of 64-byte
// entries: a 56-byte name (NUL-terminated when shorter), the data's offset and
// the data's length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr size_t kQVPakHeaderSize = 12;
constexpr size_t kQVPakEntrySize = 64;
constexpr size_t kQVPakNameSize = 56;
constexpr uint32_t kQVPakMaxDirectory = 4194304;  // 4 MiB
constexpr uint32_t kQVPakMaxEntryData = 8388608;  // 8 MiB

// Bytes of an archive by offset. Reads never go past the end: they return
// fewer bytes, down to none.
class QVPakSource {
 public:
  virtual ~QVPakSource() = default;
  virtual size_t readAt(uint64_t offset, uint8_t *buffer, size_t length) = 0;
  // The archive's size where known.
  virtual std::optional<uint64_t> size() const = 0;
};

class QVPakMemorySource : public QVPakSource {
 public:
  QVPakMemorySource(const uint8_t *bytes, size_t size) : m_bytes(bytes), m_size(size) {}
  size_t readAt(uint64_t offset, uint8_t *buffer, size_t length) override;
  std::optional<uint64_t> size() const override { return m_size; }

 private:
  const uint8_t *m_bytes;
  size_t m_size;
};

// An open file, closed with the object.
class QVPakFileSource : public QVPakSource {
 public:
  explicit QVPakFileSource(const std::string &path);
  ~QVPakFileSource() override;
  QVPakFileSource(const QVPakFileSource &) = delete;
  QVPakFileSource &operator=(const QVPakFileSource &) = delete;

  bool isOpen() const { return m_fd >= 0; }
  size_t readAt(uint64_t offset, uint8_t *buffer, size_t length) override;
  std::optional<uint64_t> size() const override;

 private:
  int m_fd = -1;
};

// Why a lookup gave no data, for callers and tests that care.
enum class QVPakStatus {
  Found,
  CannotOpen,
  ShortHeader,          // fewer than 12 bytes
  BadMagic,
  BadDirectoryLength,   // 0 or above 4 MiB
  ShortDirectory,       // the directory runs past the end of the file
  NotFound,
  BadDataLength,        // the first match is empty or above 8 MiB
  NoData,               // the first match's data lies wholly past the end
};

struct QVPakResult {
  QVPakStatus status = QVPakStatus::NotFound;
  std::vector<uint8_t> data;  // may be shorter than the entry says when the file ends early
};

// Walks the directory in order; the first entry whose name equals `entryName`
// exactly (letter case counts; a name that is not UTF-8 matches nothing)
// decides.
QVPakResult QVPakLookup(QVPakSource &source, const std::string &entryName);

// The entry's bytes, or none.
std::optional<std::vector<uint8_t>> QVPakEntry(const std::string &archivePath, const std::string &entryName);

// True when the bytes are well-formed UTF-8.
bool QVIsValidUTF8(const uint8_t *bytes, size_t length);
