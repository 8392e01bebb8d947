#pragma once
// Helpers for the archive tests: temporary folders, running the real archive
// tools, reading back extracted trees, a recording progress sink, and writers
// for crafted zip and 7z files.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qv_progress_sink.h"

using QVBytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class QVTestDir {
 public:
  QVTestDir();
  ~QVTestDir();
  QVTestDir(const QVTestDir &) = delete;
  QVTestDir &operator=(const QVTestDir &) = delete;
  const std::string &path() const { return m_path; }
  std::string operator/(const std::string &relative) const { return m_path + "/" + relative; }

 private:
  std::string m_path;
};

// Runs a program (no shell) in `cwd`, with its standard output sent to
// `stdoutPath` when given; returns its exit status or -1.
int qv_run(const std::vector<std::string> &argv, const std::string &cwd, const std::string &stdoutPath = "");

void qv_write_file(const std::string &path, const QVBytes &bytes);
void qv_write_text(const std::string &path, const std::string &text);
QVBytes qv_read_file(const std::string &path);
// Appends the bytes of `text` or `bytes` to `out`.
void qv_append(QVBytes *out, const std::string &text);
void qv_append(QVBytes *out, const QVBytes &bytes);
bool qv_exists(const std::string &path);

// Every file (with its bytes) and folder (as "<dir>") under `root`, by relative path.
std::map<std::string, std::string> qv_snapshot(const std::string &root);

// Deterministic filler: random-looking bytes, or text that compresses well.
QVBytes qv_noise(size_t size, uint32_t seed);
QVBytes qv_prose(size_t size, uint32_t seed);

// Writes a small tree of mixed files (text, binary, empty, nested) under `root`.
void qv_make_sample_tree(const std::string &root);

class QVRecordingSink : public QVProgressSink {
 public:
  void qvLog(const std::string &line) override { logs.push_back(line); }
  void qvStatus(const std::string &line) override { statuses.push_back(line); }
  void qvProgress(double value) override { progress.push_back(value); }
  void qvArtwork(const QVImage *, const std::string &) override {}
  bool qvCancelled() override {
    ++cancelQueries;
    return cancelAfter >= 0 && cancelQueries > cancelAfter;
  }

  std::vector<std::string> logs;
  std::vector<std::string> statuses;
  std::vector<double> progress;
  int cancelQueries = 0;
  int cancelAfter = -1;  // answer yes once this many queries said no (-1: never)
};

// A zip written member by member, with every field open to damage.
struct QVZipMemberSpec {
  std::string name;
  QVBytes data;           // what the member unpacks to
  uint16_t method = 0;    // 0 stored, 8 deflated (compressed here), others stored as is
  uint16_t flags = 0;
  QVBytes packedOverride;  // when not empty: the member's packed bytes as given
  bool crcOverride = false;
  uint32_t crc = 0;
  bool sizeOverride = false;
  uint32_t size = 0;
  uint32_t offsetOverride = 0;  // nonzero: local header offset written in the directory
  uint16_t startDisk = 0;
};

struct QVZipSpec {
  std::vector<QVZipMemberSpec> members;
  std::string comment;
  QVBytes trailing;  // bytes after the end record
  bool totalOverride = false;
  uint16_t total = 0;
  uint16_t disk = 0;
  QVBytes directoryPadding;  // bytes appended to the central directory (counted in its size)
};

QVBytes qv_build_zip(const QVZipSpec &layout);
QVBytes qv_deflate_raw(const QVBytes &data);

// 7z pieces: the container's numbers and a whole file from a plain header.
void qv_7z_number(QVBytes *out, uint64_t value);
QVBytes qv_7z_file(const QVBytes &packed, const QVBytes &header);
std::u16string qv_utf16(const std::string &ascii);

// A plain-header 7z of stored (Copy) files: one folder per file with data,
// empty files and folders as empty streams.
struct QV7zFileSpec {
  std::u16string name;
  QVBytes data;
  bool isDir = false;
};
QVBytes qv_build_7z_copy(const std::vector<QV7zFileSpec> &files);
