/*
 * Unpacks a zip archive by way of its central directory: the end record gives the directory's
 * range, the directory is read whole into memory, and each entry leads to a local header and the
 * member's data. The end record and the overlap of members are checked before the first file is
 * created. Names, methods and checksums are checked member by member during the walk, so an error
 * there comes after earlier members were already written. One reader serves one archive, shares
 * its two buffers and its folder cache among the members, and stops at the first error.
 */
#include "qv_zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "qv_archive.h"
#include "qv_file_io.h"
#include "qv_member_path.h"
#include "qv_progress_sink.h"

namespace {

constexpr uint32_t kSigEnd = 0x06054b50;
constexpr uint32_t kSigCentral = 0x02014b50;
constexpr uint32_t kSigLocal = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// The archive comment's length is a 16-bit field, so the end record starts at most 22 + 65535 =
// 65557 bytes before the end of the file.
constexpr uint64_t kTailMax = kEndSize + 65535;
constexpr size_t kReadPiece = 65536;
constexpr size_t kInflateOut = 262144;
constexpr size_t kNameMax = 1023;
constexpr unsigned kProgressEvery = 25;
constexpr uint16_t kFlagEncrypted = 1;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// The end record's fields as host integers. The position is the record's own offset in the file,
// and the central directory must end at or before it.
struct QVZipEnd {
  uint64_t position;
  uint16_t disk;
  uint16_t cdDisk;
  uint16_t entriesHere;
  uint16_t total;
  uint32_t cdSize;
  uint32_t cdOffset;
};

// One central directory entry. Sizes and CRC are taken from here because the local header may hold
// zeros for them when the archiver wrote them after the data.
struct QVZipMember {
  std::string name;
  uint16_t flags;
  uint16_t method;
  uint16_t startDisk;
  uint32_t crc;
  uint32_t packed;
  uint32_t size;
  uint32_t localOffset;
};

// What one member's data turned out to be after copying.
struct QVZipCopy {
  uint32_t crc = 0;
  uint64_t written = 0;
  // Set only at the end of a copy, so each early return reports failure without further work.
  bool clean = false;
};

class QVZipReader {
 public:
  QVZipReader(int fd, uint64_t fileSize, const std::string &root, const std::string &dest, QVProgressSink *sink)
      : m_fd(fd), m_fileSize(fileSize), m_root(root), m_dest(dest), m_sink(sink) {}

  int run(std::string *error);

 private:
  bool findEnd(QVZipEnd *end, std::string *error) const;
  static bool checkEnd(const QVZipEnd &end, std::string *error);
  static bool checkNoOverlap(const std::vector<uint8_t> &directory, const QVZipEnd &end, std::string *error);
  bool walk(const std::vector<uint8_t> &directory, const QVZipEnd &end, std::string *error);
  static bool parseMember(const uint8_t *entry, size_t available, QVZipMember *member, size_t *length,
                          std::string *error);
  bool pollSink(unsigned processed, unsigned total, std::string *error) const;
  bool extractFile(const QVZipMember &member, const std::string &target, uint32_t cdOffset, std::string *error);
  bool locateData(const QVZipMember &member, uint32_t cdOffset, uint64_t *start, std::string *error) const;
  QVZipCopy copyStored(const QVZipMember &member, uint64_t start, int out);
  QVZipCopy copyDeflated(z_stream *stream, const QVZipMember &member, uint64_t start, int out);

  const int m_fd;
  const uint64_t m_fileSize;
  // Root and destination are references to the caller's strings, which must outlive the reader.
  const std::string &m_root;
  const std::string &m_dest;
  QVProgressSink *const m_sink;
  // Both buffers are allocated in run() before the walk; the copy methods use them without a
  // check.
  std::unique_ptr<uint8_t[]> m_readBuffer;
  std::unique_ptr<uint8_t[]> m_inflateBuffer;
  // Counts files only. Folder entries and skipped members do not add to it.
  unsigned m_extracted = 0;
  QVFolderMaker m_folders;
};

// The end record is the one whose comment runs exactly to the end of the file,
// so a signature inside a comment or trailing junk is never taken for it.
bool QVZipReader::findEnd(QVZipEnd *end, std::string *error) const {
  const uint64_t tailSize = std::min(m_fileSize, kTailMax);
  const uint64_t tailStart = m_fileSize - tailSize;
  std::unique_ptr<uint8_t[]> tail(new (std::nothrow) uint8_t[tailSize]);
  if (!tail) {
    *error = "out of memory";
    return false;
  }
  if (!qv_read_at(m_fd, tailStart, tail.get(), tailSize)) {
    *error = "archive is truncated";
    return false;
  }
  // Scans backwards from the last place where a whole record fits. For a 100-byte file the loop
  // starts at 79 and the first candidate is 78 = 100 - 22. The file must hold at least 22 bytes or
  // this subtraction would wrap; qv_zip_extract checks that.
  for (uint64_t at = tailSize - kEndSize + 1; at-- > 0;) {
    const uint8_t *record = tail.get() + at;
    if (qv_le32(record) != kSigEnd) continue;
    if (qv_le16(record + 20) != tailSize - at - kEndSize) continue;
    end->position = tailStart + at;
    end->disk = qv_le16(record + 4);
    end->cdDisk = qv_le16(record + 6);
    end->entriesHere = qv_le16(record + 8);
    end->total = qv_le16(record + 10);
    end->cdSize = qv_le32(record + 12);
    end->cdOffset = qv_le32(record + 16);
    return true;
  }
  *error = "not a zip archive (no end-of-central-directory record)";
  return false;
}

bool QVZipReader::checkEnd(const QVZipEnd &end, std::string *error) {
  if (end.disk != 0 || end.cdDisk != 0 || end.entriesHere != end.total) {
    *error = "multi-disk zip archives are not supported";
    return false;
  }
  // Zip64 archives fill a field with ones when its real value is kept in a zip64 record, so such
  // values must not be used as counts or offsets.
  if (end.total == 0xFFFF || end.cdSize == 0xFFFFFFFFu || end.cdOffset == 0xFFFFFFFFu) {
    *error = "this archive is zip64, which this app does not read";
    return false;
  }
  // Added in 64 bits because the sum of two 32-bit values can wrap. Each entry takes at least 46
  // bytes, so 3 entries need a directory of at least 138. Passing this also bounds the directory's
  // size by the file's size before run() allocates memory for it.
  const uint64_t cdEnd = static_cast<uint64_t>(end.cdOffset) + end.cdSize;
  if (cdEnd > end.position || end.cdSize < static_cast<uint64_t>(kCentralSize) * end.total) {
    *error = "archive has an invalid central directory range";
    return false;
  }
  return true;
}

// Needs kCentralSize readable bytes at the entry, which walk() ensures; the variable part (name,
// extra field, comment) is measured against the available bytes here.
bool QVZipReader::parseMember(const uint8_t *entry, size_t available, QVZipMember *member, size_t *length,
                              std::string *error) {
  const size_t nameLength = qv_le16(entry + 28);
  const size_t entryLength = kCentralSize + nameLength + qv_le16(entry + 30) + qv_le16(entry + 32);
  if (entryLength > available) {
    *error = "archive is truncated (central directory member)";
    return false;
  }
  const char *name = reinterpret_cast<const char *>(entry + kCentralSize);
  // A zero byte inside the name would make C file calls see a shorter path than the one the later
  // checks looked at.
  if (nameLength == 0 || nameLength > kNameMax || std::memchr(name, 0, nameLength) != nullptr) {
    *error = "archive has an invalid member name";
    return false;
  }
  member->name.assign(name, nameLength);
  member->flags = qv_le16(entry + 8);
  member->method = qv_le16(entry + 10);
  member->crc = qv_le32(entry + 16);
  member->packed = qv_le32(entry + 20);
  member->size = qv_le32(entry + 24);
  member->startDisk = qv_le16(entry + 34);
  member->localOffset = qv_le32(entry + 42);
  if (member->packed == 0xFFFFFFFFu || member->size == 0xFFFFFFFFu || member->localOffset == 0xFFFFFFFFu ||
      member->startDisk != 0) {
    *error = "zip64 or multi-disk member is not supported";
    return false;
  }
  // Parsing comes before the root filter, so an encrypted member fails the archive even when it
  // lies outside the wanted root.
  if ((member->flags & kFlagEncrypted) != 0) {
    *error = qv_text("archive member '%s' is encrypted", member->name);
    return false;
  }
  *length = entryLength;
  return true;
}

// Acts when the running entry number is a multiple of 25 and that entry is a file to extract,
// because walk() gets here only for those. Cancellation is therefore noticed between files, not
// within one. The total cannot be 0 here, since at least one entry was processed.
bool QVZipReader::pollSink(unsigned processed, unsigned total, std::string *error) const {
  if (m_sink == nullptr || processed % kProgressEvery != 0) return true;
  if (m_sink->qvCancelled()) {
    *error = "cancelled";
    return false;
  }
  m_sink->qvProgress(static_cast<double>(processed) / total);
  return true;
}

// Members of a real archive each have their own bytes. Members that share or
// overlap theirs are how a small file unpacks to gigabytes, so such an
// archive is refused before anything is written. Each member is taken to
// span at least its local header, its name and its packed data.
bool QVZipReader::checkNoOverlap(const std::vector<uint8_t> &directory, const QVZipEnd &end, std::string *error) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  size_t position = 0;
  while (spans.size() < end.total && directory.size() - position >= kCentralSize) {
    const uint8_t *entry = directory.data() + position;
    if (qv_le32(entry) != kSigCentral) break;
    const uint64_t start = qv_le32(entry + 42);
    // A member at offset 0 with a 5-byte name and 100 packed bytes spans 0 to 135, so the next one
    // may start at 135 but not at 134.
    spans.emplace_back(start, start + kLocalSize + qv_le16(entry + 28) + qv_le32(entry + 20));
    // The position may pass the end when the lengths are damaged; leaving the loop then keeps the
    // unsigned subtraction in its condition from wrapping.
    position += kCentralSize + qv_le16(entry + 28) + qv_le16(entry + 30) + qv_le16(entry + 32);
    if (position > directory.size()) break;  // the walk reports the damage
  }
  std::sort(spans.begin(), spans.end());
  // With the spans sorted by start, comparing neighbours is enough: if each begins at or after the
  // end of the one before it, no two can overlap.
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) {
      *error = "archive members overlap each other - the download is damaged";
      return false;
    }
  }
  return true;
}

bool QVZipReader::walk(const std::vector<uint8_t> &directory, const QVZipEnd &end, std::string *error) {
  size_t position = 0;
  unsigned processed = 0;
  // The subtraction cannot wrap, because parseMember accepts an entry only if it fits in the bytes
  // that are left.
  while (processed < end.total && directory.size() - position >= kCentralSize) {
    const uint8_t *entry = directory.data() + position;
    if (qv_le32(entry) != kSigCentral) break;
    QVZipMember member;
    size_t entryLength = 0;
    if (!parseMember(entry, directory.size() - position, &member, &entryLength, error)) return false;
    ++processed;
    position += entryLength;
    qv_member_slashes(&member.name);
    // Tested before the root filter, so an unsafe name fails the whole archive even if that member
    // would have been skipped.
    if (qv_member_is_unsafe(member.name)) {
      *error = qv_text("archive member '%s' has an unsafe path and was refused", member.name);
      return false;
    }
    std::string relative;
    if (!qv_member_under_root(member.name, m_root, &relative)) continue;
    if (!qv_is_valid_utf8(relative)) {
      *error = "archive member name is not valid UTF-8";
      return false;
    }
    const std::string target = qv_join_path(m_dest, relative);
    // A trailing "/" marks a folder entry. The call to back() needs a non-empty string:
    // parseMember refuses empty names, and the root filter keeps only names with something after
    // the root.
    if (relative.back() == '/') {
      if (!m_folders.make(target)) {
        *error = "cannot create archive directory";
        return false;
      }
      continue;
    }
    // Archives may leave out folder entries or list them after their files, so the parent is made
    // for each file; the folder cache keeps repeats cheap.
    const std::string parent = qv_parent_path(target);
    if (!m_folders.make(parent)) {
      *error = "cannot create " + parent;
      return false;
    }
    if (!pollSink(processed, end.total, error)) return false;
    if (!extractFile(member, target, end.cdOffset, error)) return false;
  }
  // Both conditions are needed: a low count means the loop stopped at a bad signature or ran out
  // of bytes, and leftover bytes mean the directory holds more than the declared entries.
  if (processed != end.total || position != directory.size()) {
    *error = "archive has an incomplete central directory";
    return false;
  }
  return true;
}

// Finds where the packed bytes begin. The name and extra lengths are read from the local header,
// because its extra field may differ in length from the central one. Header and data must both end
// at or before the central directory.
bool QVZipReader::locateData(const QVZipMember &member, uint32_t cdOffset, uint64_t *start,
                             std::string *error) const {
  uint8_t local[kLocalSize];
  if (static_cast<uint64_t>(member.localOffset) + kLocalSize > cdOffset ||
      !qv_read_at(m_fd, member.localOffset, local, sizeof local) || qv_le32(local) != kSigLocal) {
    *error = qv_text("bad local header for '%s'", member.name);
    return false;
  }
  *start = static_cast<uint64_t>(member.localOffset) + kLocalSize + qv_le16(local + 26) + qv_le16(local + 28);
  if (*start + member.packed > cdOffset) {
    *error = "archive member data is truncated";
    return false;
  }
  return true;
}

QVZipCopy QVZipReader::copyStored(const QVZipMember &member, uint64_t start, int out) {
  QVZipCopy copy;
  // With a null buffer, crc32 returns zlib's starting value.
  copy.crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  uint64_t remaining = member.packed;
  while (remaining > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, kReadPiece));
    if (!qv_read_at(m_fd, start, m_readBuffer.get(), piece)) return copy;
    // Tested before the write, so the file never grows past the declared size. A total that falls
    // short is caught by the final comparison instead.
    if (copy.written + piece > member.size) return copy;
    copy.crc = static_cast<uint32_t>(crc32(copy.crc, m_readBuffer.get(), static_cast<uInt>(piece)));
    if (!qv_write_all(out, m_readBuffer.get(), piece)) return copy;
    copy.written += piece;
    start += piece;
    remaining -= piece;
  }
  copy.clean = copy.written == member.size;
  return copy;
}

// Inflates one member, never writing past its declared size: a stream that
// would outgrow it is an error, not an overflow.
QVZipCopy QVZipReader::copyDeflated(z_stream *stream, const QVZipMember &member, uint64_t start, int out) {
  QVZipCopy copy;
  copy.crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  uint64_t remaining = member.packed;
  bool ended = false;
  while (remaining > 0 && !ended) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, kReadPiece));
    if (!qv_read_at(m_fd, start, m_readBuffer.get(), piece)) return copy;
    start += piece;
    remaining -= piece;
    stream->next_in = m_readBuffer.get();
    stream->avail_in = static_cast<uInt>(piece);
    // One input piece may inflate to more than the output buffer holds. A full buffer means more
    // output may be waiting even with no input left, so inflate is called again until it leaves
    // room.
    do {
      stream->next_out = m_inflateBuffer.get();
      stream->avail_out = static_cast<uInt>(kInflateOut);
      const int status = inflate(stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) ended = true;
      else if (status != Z_OK && status != Z_BUF_ERROR) return copy;
      const size_t produced = kInflateOut - stream->avail_out;
      if (copy.written + produced > member.size) return copy;
      copy.crc = static_cast<uint32_t>(crc32(copy.crc, m_inflateBuffer.get(), static_cast<uInt>(produced)));
      if (!qv_write_all(out, m_inflateBuffer.get(), produced)) return copy;
      copy.written += produced;
      // Z_BUF_ERROR means inflate could make no progress, for instance when the last output filled
      // the buffer exactly and nothing was pending. It is not fatal: the outer loop goes on with
      // the next piece.
      if (status == Z_BUF_ERROR) break;
    } while (!ended && (stream->avail_out == 0 || stream->avail_in > 0));
  }
  // The stream must end exactly where the packed data ends and give exactly the declared size. A
  // deflated member with a packed size of 0 never enters the loop and so fails, since even an
  // empty deflate stream takes two bytes.
  copy.clean = ended && remaining == 0 && stream->avail_in == 0 && copy.written == member.size;
  return copy;
}

// Header and method are checked before the target is opened, so a member refused for either leaves
// no file behind.
bool QVZipReader::extractFile(const QVZipMember &member, const std::string &target, uint32_t cdOffset,
                              std::string *error) {
  uint64_t start = 0;
  if (!locateData(member, cdOffset, &start, error)) return false;
  if (member.method != kMethodStored && member.method != kMethodDeflated) {
    *error = "archive member '" + member.name + "' uses compression method " + std::to_string(member.method) +
             ", which this app does not read";
    return false;
  }
  QVFileHandle out(qv_open_for_writing(target));
  if (!out.isOpen()) {
    *error = "cannot write " + target;
    return false;
  }
  QVZipCopy copy;
  if (member.method == kMethodDeflated) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    // Negative window bits select raw deflate data, since zip members carry no zlib header or
    // trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      *error = "could not start the decompressor";
      return false;
    }
    copy = copyDeflated(&stream, member, start, out.get());
    // Frees zlib's state here for each outcome, because copyDeflated returns early on errors
    // without doing so.
    inflateEnd(&stream);
  } else {
    copy = copyStored(member, start, out.get());
  }
  // Closed before the result is judged, because a delayed write error may show up only at close.
  const bool closed = out.close();
  if (!copy.clean || !closed) {
    *error = qv_text("'%s' did not decompress cleanly", member.name);
    return false;
  }
  // Compared only after a clean copy; the CRC of a partial copy would say nothing about the data.
  if (copy.crc != member.crc) {
    *error = qv_text("'%s' failed its checksum - the download is damaged", member.name);
    return false;
  }
  ++m_extracted;
  return true;
}

int QVZipReader::run(std::string *error) {
  QVZipEnd end;
  if (!findEnd(&end, error) || !checkEnd(end, error)) return -1;
  std::vector<uint8_t> directory;
  try {
    directory.resize(end.cdSize);
  } catch (const std::bad_alloc &) {
    *error = "out of memory";
    return -1;
  }
  if (!qv_read_at(m_fd, end.cdOffset, directory.data(), directory.size())) {
    *error = "archive is truncated (central directory)";
    return -1;
  }
  m_readBuffer.reset(new (std::nothrow) uint8_t[kReadPiece]);
  m_inflateBuffer.reset(new (std::nothrow) uint8_t[kInflateOut]);
  if (!m_readBuffer || !m_inflateBuffer) {
    *error = "out of memory";
    return -1;
  }
  if (!checkNoOverlap(directory, end, error) || !walk(directory, end, error)) return -1;
  // Reached only when the archive itself was read without error, so the usual cause is a root that
  // matches no file.
  if (m_extracted == 0) {
    *error = qv_text("nothing was extracted: no files inside the archive are under '%s'",
                     m_root.empty() ? std::string(".") : m_root);
    return -1;
  }
  if (m_sink != nullptr) m_sink->qvLog("  unpacked " + std::to_string(m_extracted) + " files");
  // Fits an int: checkEnd refuses a total of 65535, so at most 65534 files are counted.
  return static_cast<int>(m_extracted);
}

}  // namespace

int qv_zip_extract(const std::string &archive, const std::string &root, const std::string &dest,
                   QVProgressSink *sink, std::string *error) {
  QVFileHandle file(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.isOpen()) {
    *error = "cannot open " + archive;
    return -1;
  }
  // A failed lseek returns -1, which the test below catches together with files too short for an
  // end record. The comparison must stay signed, or -1 would count as a huge size.
  const off_t size = ::lseek(file.get(), 0, SEEK_END);
  if (size < static_cast<off_t>(kEndSize)) {
    *error = "archive is truncated or cannot be read";
    return -1;
  }
  QVZipReader reader(file.get(), static_cast<uint64_t>(size), root, dest, sink);
  return reader.run(error);
}
