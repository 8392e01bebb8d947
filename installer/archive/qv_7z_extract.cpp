#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "qv_7z.h"
#include "qv_7z_db.h"
#include "qv_alloc_big.h"
#include "qv_archive.h"
#include "qv_file_io.h"
#include "qv_member_path.h"
#include "qv_progress_sink.h"

namespace {

constexpr unsigned kProgressEvery = 25;
constexpr size_t kOutputPathMax = 2048;

size_t qv_put_utf8(uint32_t code, char *out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// The solid block last decoded, kept so that its other files need no second pass.
class QV7zBlockCache {
 public:
  explicit QV7zBlockCache(QVBigAllocator *alloc) : m_alloc(alloc) {}
  ~QV7zBlockCache() { release(); }
  QV7zBlockCache(const QV7zBlockCache &) = delete;
  QV7zBlockCache &operator=(const QV7zBlockCache &) = delete;

  QV7zStatus load(const QV7zArchive &archive, uint32_t folder, uint8_t *inBuffer) {
    if (m_valid && m_folder == folder) return QV7zStatus::Ok;
    release();
    const uint64_t size = archive.streams().folders[folder].unpackSize();
    if (static_cast<uint64_t>(static_cast<size_t>(size)) != size) return QV7zStatus::NoMemory;
    m_block = static_cast<uint8_t *>(qv_alloc_big(m_alloc, static_cast<size_t>(size)));
    if (m_block == nullptr && size != 0) return QV7zStatus::NoMemory;
    const QV7zStatus status = qv7z_decode_folder(archive.fd(), archive.streams(), folder, m_block, m_alloc, inBuffer);
    if (status != QV7zStatus::Ok) {
      release();
      return status;
    }
    m_size = size;
    m_folder = folder;
    m_valid = true;
    return QV7zStatus::Ok;
  }

  const uint8_t *data() const { return m_block; }
  uint64_t size() const { return m_size; }

  void release() {
    qv_free_big(m_alloc, m_block);
    m_block = nullptr;
    m_size = 0;
    m_valid = false;
  }

 private:
  QVBigAllocator *m_alloc;
  uint8_t *m_block = nullptr;
  uint64_t m_size = 0;
  uint32_t m_folder = 0;
  bool m_valid = false;
};

class QV7zExtraction {
 public:
  QV7zExtraction(const char *root, const char *dest, const QV7zCallbacks *callbacks, QVBigAllocator *alloc)
      : m_root(root != nullptr ? root : ""), m_dest(dest != nullptr ? dest : ""), m_callbacks(callbacks),
        m_cache(alloc) {}

  int run(const char *archive, std::string *error);

 private:
  bool poll(size_t index, size_t count, std::string *error) const;
  bool extractEntry(const QV7zEntry &entry, std::string *error);
  bool fileData(const QV7zEntry &entry, const std::string &name, const uint8_t **data, std::string *error);

  const std::string m_root;
  const std::string m_dest;
  const QV7zCallbacks *m_callbacks;
  QV7zArchive m_archive;
  QV7zBlockCache m_cache;
  std::unique_ptr<uint8_t[]> m_inBuffer;
  std::unique_ptr<char[]> m_name;
  int m_written = 0;
};

bool QV7zExtraction::poll(size_t index, size_t count, std::string *error) const {
  if (m_callbacks == nullptr || index % kProgressEvery != 0) return true;
  if (m_callbacks->cancelled != nullptr && m_callbacks->cancelled(m_callbacks->user) != 0) {
    *error = "cancelled";
    return false;
  }
  if (m_callbacks->progress != nullptr) m_callbacks->progress(m_callbacks->user, static_cast<double>(index) / count);
  return true;
}

namespace {

// Says why a member cannot be unpacked, as the zip reader does.
std::string qv_unsupported_member_text(const std::string &name, uint64_t method) {
  struct MethodName {
    uint64_t method;
    const char *name;
  };
  static const MethodName kNames[] = {{kQV7zPpmd, "PPMd"},
                                      {kQV7zDeflate, "Deflate"},
                                      {kQV7zDeflate64, "Deflate64"},
                                      {kQV7zBzip2, "BZip2"}};
  if (method == kQV7zAes) return qv_text("archive member '%s' is encrypted", name);
  char methodText[32];
  std::snprintf(methodText, sizeof methodText, "0x%llX", static_cast<unsigned long long>(method));
  for (const MethodName &known : kNames)
    if (known.method == method) std::snprintf(methodText, sizeof methodText, "%s", known.name);
  return "archive member '" + name + "' uses compression method " + methodText + ", which this app does not read";
}

}  // namespace

bool QV7zExtraction::fileData(const QV7zEntry &entry, const std::string &name, const uint8_t **data,
                              std::string *error) {
  *data = nullptr;
  if (!entry.hasStream) return true;
  QV7zStatus status = m_cache.load(m_archive, entry.folder, m_inBuffer.get());
  if (status == QV7zStatus::Ok && (entry.offset > m_cache.size() || entry.size > m_cache.size() - entry.offset))
    status = QV7zStatus::DataError;
  if (status == QV7zStatus::Ok) {
    *data = m_cache.data() + entry.offset;
    const size_t size = static_cast<size_t>(entry.size);
    if (entry.crcDefined && crc32_z(0L, *data, size) != entry.crc) status = QV7zStatus::CrcError;
  }
  if (status == QV7zStatus::Ok) return true;
  uint64_t method = 0;
  if (status == QV7zStatus::Unsupported && qv7z_unknown_coder(m_archive.streams().folders[entry.folder], &method))
    *error = qv_unsupported_member_text(name, method);
  else if (status == QV7zStatus::CrcError)
    *error = qv_text("'%s' failed its checksum - the download is damaged", name);
  else if (status == QV7zStatus::NoMemory)
    *error = qv_text("not enough memory to unpack '%s'", name);
  else
    *error = qv_text("'%s' could not be decompressed", name);
  return false;
}

bool QV7zExtraction::extractEntry(const QV7zEntry &entry, std::string *error) {
  const size_t units = entry.hasName ? entry.name.size() + 1 : 0;
  if (units == 0 || units > kQV7zNameUnitsMax) return true;
  qv_7z_name_to_utf8(entry.name.data(), entry.name.size(), m_name.get());
  std::string name(m_name.get());
  qv_member_slashes(&name);
  if (qv_member_is_unsafe(name)) {
    *error = qv_text("archive member '%s' has an unsafe path and was refused", name);
    return false;
  }
  std::string relative;
  if (!qv_member_under_root(name, m_root, &relative)) return true;
  const std::string target = qv_join_path(m_dest, relative);
  if (target.size() >= kOutputPathMax) return true;
  if (entry.isDir) {
    qv_mkdir_p(target);
    return true;
  }
  const std::string parent = qv_parent_path(target);
  if (!qv_mkdir_p(parent)) {
    *error = "cannot create " + parent;
    return false;
  }
  const uint8_t *data = nullptr;
  if (!fileData(entry, name, &data, error)) return false;
  QVFileHandle out(qv_open_for_writing(target));
  if (!out.isOpen()) {
    *error = "cannot write " + target;
    return false;
  }
  if (!qv_write_all(out.get(), data, static_cast<size_t>(entry.size)) || !out.close()) {
    *error = "write failed (disk full?)";
    return false;
  }
  ++m_written;
  return true;
}

int QV7zExtraction::run(const char *archive, std::string *error) {
  QVFileHandle file(::open(archive, O_RDONLY | O_CLOEXEC));
  if (!file.isOpen()) {
    *error = qv_text("cannot open %s", archive);
    return -1;
  }
  m_inBuffer.reset(new (std::nothrow) uint8_t[kQV7zReadBuffer]);
  if (!m_inBuffer) {
    *error = "out of memory";
    return -1;
  }
  struct stat info;
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      !m_archive.open(file.get(), static_cast<uint64_t>(info.st_size))) {
    *error = "this file is not a readable 7z archive";
    return -1;
  }
  m_name.reset(new (std::nothrow) char[kQV7zNameBytes]);
  if (!m_name) {
    *error = "out of memory";
    return -1;
  }
  const std::vector<QV7zEntry> &entries = m_archive.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!poll(i, entries.size(), error) || !extractEntry(entries[i], error)) return -1;
  }
  if (m_written == 0) {
    *error = qv_text("nothing was extracted: no files inside the archive are under '%s'",
                     m_root.empty() ? std::string(".") : m_root);
    return -1;
  }
  return m_written;
}

}  // namespace

size_t qv_7z_name_to_utf8(const uint16_t *units, size_t count, char *out) {
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    if (kQV7zNameBytes - length < 5) break;
    uint32_t code = units[i];
    const bool high = code >= 0xD800 && code <= 0xDBFF;
    if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    length += qv_put_utf8(code, out + length);
  }
  out[length] = '\0';
  return length;
}

void qv_7z_progress(void *user, double fraction) {
  if (user != nullptr) static_cast<QVProgressSink *>(user)->qvProgress(fraction);
}

int qv_7z_cancelled(void *user) {
  return user != nullptr && static_cast<QVProgressSink *>(user)->qvCancelled() ? 1 : 0;
}

int qv7z_extract(const char *archive, const char *root, const char *dest, const char *tempDir,
                 const QV7zCallbacks *callbacks, char *error, size_t errorSize) {
  if (error != nullptr && errorSize > 0) error[0] = '\0';
  std::string message;
  int result = -1;
  {
    QVBigAllocator alloc;
    qv_big_init(&alloc, tempDir);
    try {
      QV7zExtraction extraction(root, dest, callbacks, &alloc);
      result = extraction.run(archive != nullptr ? archive : "", &message);
    } catch (const std::bad_alloc &) {
      message = "out of memory";
      result = -1;
    }
  }
  if (result < 0 && error != nullptr && errorSize > 0) std::snprintf(error, errorSize, "%s", message.c_str());
  return result;
}
