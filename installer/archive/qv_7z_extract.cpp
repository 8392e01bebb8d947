/*
 * Unpacks the wanted members of one 7z archive into a folder. qv7z_extract sets up the allocator
 * and a QV7zExtraction, whose run opens the archive and hands its entries in order to
 * extractEntry. That checks the path, makes the parent folder, positions the folder stream with
 * seekTo and writes the data through copyData. The stream is kept between entries, so a solid
 * block is decoded once as long as the offsets in it rise. The first failure leaves its text in
 * *error and ends the walk; files finished before it stay on disk.
 */
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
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

// The callbacks run at entries 0, 25, 50 and so on, so a cancel request waits for the next such
// entry and does not interrupt a file.
constexpr unsigned kProgressEvery = 25;
// In bytes; a member whose full target path reaches this length is skipped without an error.
constexpr size_t kOutputPathMax = 2048;

// Writes no terminator, and `out` needs room for four bytes. Example: 0x20AC takes the third
// branch and becomes E2 82 AC.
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

// Decoded data goes from the folder stream to the files in pieces of at most
// this size: small enough to stay in the processor's cache, large enough that
// the system calls do not count.
constexpr size_t kQV7zWritePiece = 256 * 1024;

// Serves one archive: the stream, the folder cache and the file count carry over from entry to
// entry. The callbacks and the allocator are borrowed and must outlive it.
class QV7zExtraction {
 public:
  QV7zExtraction(const char *root, const char *dest, const QV7zCallbacks *callbacks, QVBigAllocator *alloc)
      : m_root(root != nullptr ? root : ""), m_dest(dest != nullptr ? dest : ""), m_callbacks(callbacks),
        m_alloc(alloc) {}

  int run(const char *archive, std::string *error);

 private:
  bool poll(size_t index, size_t count, std::string *error) const;
  bool extractEntry(const QV7zEntry &entry, std::string *error);
  QV7zStatus seekTo(const QV7zEntry &entry);
  QV7zStatus copyData(const QV7zEntry &entry, int fd, bool *writeFailed);
  std::string failureText(QV7zStatus status, const QV7zEntry &entry, const std::string &name) const;

  const std::string m_root;
  const std::string m_dest;
  const QV7zCallbacks *m_callbacks;
  // Declared before m_stream, so it is destroyed after the stream that was built on its descriptor
  // and stream table.
  QV7zArchive m_archive;
  QVBigAllocator *m_alloc;
  std::unique_ptr<QV7zFolderStream> m_stream;  // the folder being read, where the last file ended
  std::unique_ptr<uint8_t[]> m_inBuffer;
  std::unique_ptr<char[]> m_name;
  // Counts finished files; folders and skipped members do not add to it.
  int m_written = 0;
  QVFolderMaker m_folders;
};

bool QV7zExtraction::poll(size_t index, size_t count, std::string *error) const {
  // The division below is reached only from the loop in run, so count is at least 1. With 200
  // entries, index 50 reports 0.25; the value 1 is not reported.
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
  // Tested before the table, because encryption deserves its own message rather than a method
  // number.
  if (method == kQV7zAes) return qv_text("archive member '%s' is encrypted", name);
  char methodText[32];
  std::snprintf(methodText, sizeof methodText, "0x%llX", static_cast<unsigned long long>(method));
  for (const MethodName &known : kNames)
    if (known.method == method) std::snprintf(methodText, sizeof methodText, "%s", known.name);
  return "archive member '" + name + "' uses compression method " + methodText + ", which this app does not read";
}

}  // namespace

// Files of a solid block follow each other: the stream moves on from where
// the last file ended, reading past the data of files that are not wanted, and
// starts the block again only for a file that lies behind it.
QV7zStatus QV7zExtraction::seekTo(const QV7zEntry &entry) {
  const uint64_t blockSize = m_archive.streams().folders[entry.folder].unpackSize();
  // Comparing the size with what remains after the offset avoids an overflowing sum. In a block of
  // 100 bytes, offset 90 with size 20 fails because only 10 remain.
  if (entry.offset > blockSize || entry.size > blockSize - entry.offset) return QV7zStatus::DataError;
  // The stream moves forward only, so a position beyond the wanted offset forces a new one, as
  // does a change of folder.
  if (!m_stream || m_stream->folder() != entry.folder || m_stream->position() > entry.offset) {
    m_stream.reset();  // its memory first
    m_stream.reset(new QV7zFolderStream(m_archive.fd(), m_archive.streams(), entry.folder, m_alloc,
                                        m_inBuffer.get()));
  }
  // Skipped data must still be decoded, then is dropped. From position 100000 to offset 700000 the
  // gap is 600000, so the first request is for 262144 bytes.
  while (m_stream->position() < entry.offset) {
    const uint64_t gap = entry.offset - m_stream->position();
    const uint8_t *data = nullptr;
    size_t got = 0;
    const QV7zStatus status =
        m_stream->next(static_cast<size_t>(std::min<uint64_t>(gap, kQV7zWritePiece)), &data, &got);
    if (status != QV7zStatus::Ok) return status;
    // Ok without bytes means the block ended early; without this test the loop would not end.
    if (got == 0) return QV7zStatus::DataError;
  }
  return QV7zStatus::Ok;
}

// Expects seekTo to have placed the stream at the entry's first byte. A failed write returns Ok
// with *writeFailed set, so the caller must look at both; this keeps a full disk apart from a
// damaged archive.
QV7zStatus QV7zExtraction::copyData(const QV7zEntry &entry, int fd, bool *writeFailed) {
  uint64_t left = entry.size;
  uint32_t crc = 0;
  while (left > 0) {
    const uint8_t *data = nullptr;
    size_t got = 0;
    const QV7zStatus status =
        m_stream->next(static_cast<size_t>(std::min<uint64_t>(left, kQV7zWritePiece)), &data, &got);
    if (status != QV7zStatus::Ok) return status;
    if (got == 0) return QV7zStatus::DataError;
    if (entry.crcDefined) crc = static_cast<uint32_t>(crc32_z(crc, data, got));
    if (!qv_write_all(fd, data, got)) {
      *writeFailed = true;
      return QV7zStatus::Ok;
    }
    left -= got;
  }
  // The checksum is known only after the last piece, when the bytes are already in the file, so
  // the caller has to delete it on CrcError.
  return entry.crcDefined && crc != entry.crc ? QV7zStatus::CrcError : QV7zStatus::Ok;
}

std::string QV7zExtraction::failureText(QV7zStatus status, const QV7zEntry &entry, const std::string &name) const {
  uint64_t method = 0;
  // If no unknown coder is found, an Unsupported status falls through to the general text at the
  // end.
  if (status == QV7zStatus::Unsupported && qv7z_unknown_coder(m_archive.streams().folders[entry.folder], &method))
    return qv_unsupported_member_text(name, method);
  if (status == QV7zStatus::CrcError) return qv_text("'%s' failed its checksum - the download is damaged", name);
  if (status == QV7zStatus::NoMemory) return qv_text("not enough memory to unpack '%s'", name);
  return qv_text("'%s' could not be decompressed", name);
}

// True means carry on, also for a member that was skipped; false ends the whole extraction with
// *error set.
bool QV7zExtraction::extractEntry(const QV7zEntry &entry, std::string *error) {
  // The count includes the terminating zero. Unnamed and overlong entries are skipped.
  const size_t units = entry.hasName ? entry.name.size() + 1 : 0;
  if (units == 0 || units > kQV7zNameUnitsMax) return true;
  qv_7z_name_to_utf8(entry.name.data(), entry.name.size(), m_name.get());
  std::string name(m_name.get());
  qv_member_slashes(&name);
  // Checked before the root filter, so an unsafe name stops the extraction even when it lies
  // outside the wanted root.
  if (qv_member_is_unsafe(name)) {
    *error = qv_text("archive member '%s' has an unsafe path and was refused", name);
    return false;
  }
  std::string relative;
  if (!qv_member_under_root(name, m_root, &relative)) return true;
  const std::string target = qv_join_path(m_dest, relative);
  if (target.size() >= kOutputPathMax) return true;
  if (entry.isDir) {
    m_folders.make(target);
    return true;
  }
  const std::string parent = qv_parent_path(target);
  if (!m_folders.make(parent)) {
    *error = "cannot create " + parent;
    return false;
  }
  // Done before the target is opened, so a block that cannot be decoded up to this entry leaves no
  // file behind.
  if (entry.hasStream) {
    const QV7zStatus status = seekTo(entry);
    if (status != QV7zStatus::Ok) {
      *error = failureText(status, entry, name);
      return false;
    }
  }
  QVFileHandle out(qv_open_for_writing(target));
  if (!out.isOpen()) {
    *error = "cannot write " + target;
    return false;
  }
  bool writeFailed = false;
  // An entry without a stream is an empty file: it is created, closed and counted.
  const QV7zStatus status = entry.hasStream ? copyData(entry, out.get(), &writeFailed) : QV7zStatus::Ok;
  // Closed explicitly because a write error may surface only here.
  const bool closed = out.close();
  if (status != QV7zStatus::Ok || writeFailed || !closed) {
    // A file cut short must not pass for a complete one.
    ::unlink(target.c_str());
    *error = status != QV7zStatus::Ok ? failureText(status, entry, name) : "write failed (disk full?)";
    return false;
  }
  ++m_written;
  return true;
}

// Returns the number of files written, or -1 with *error set.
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
  // The size passed to open is meaningful only for a regular file, hence the type test first.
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
  // An archive that yielded only folders or skipped members counts as a failure too.
  if (m_written == 0) {
    *error = qv_text("nothing was extracted: no files inside the archive are under '%s'",
                     m_root.empty() ? std::string(".") : m_root);
    return -1;
  }
  return m_written;
}

}  // namespace

// `out` must hold kQV7zNameBytes. Returns the length without the terminator.
size_t qv_7z_name_to_utf8(const uint16_t *units, size_t count, char *out) {
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    // Keeps room for the longest sequence, four bytes, and the terminator, so a long name is cut
    // between characters.
    if (kQV7zNameBytes - length < 5) break;
    uint32_t code = units[i];
    const bool high = code >= 0xD800 && code <= 0xDBFF;
    if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i consumes
      // the second unit.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    length += qv_put_utf8(code, out + length);
  }
  out[length] = '\0';
  return length;
}

// `user` must have been stored as a QVProgressSink pointer, since the cast from void cannot check
// it; null means nobody is listening.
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
    // Declared outside the try block, so the extraction and its stream are gone before the
    // allocator they use.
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
  // A message longer than the buffer is cut but still terminated.
  if (result < 0 && error != nullptr && errorSize > 0) std::snprintf(error, errorSize, "%s", message.c_str());
  return result;
}
