#pragma once
// What the download tests and the benchmark share: the loopback origin server
// run as a child process, a recording progress sink, and the file pattern.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qv_progress_sink.h"

// The origin server (origin_server.py under Debian's /usr/bin/python3) on
// 127.0.0.1, ports picked by the system. Stopped by stop() or the destructor.
class QVOriginServer {
 public:
  ~QVOriginServer() { stop(); }
  bool start(std::string *error);
  void stop();

  // 0 when the listener is absent (for example TLS 1.1 on a system without it).
  int port(const std::string &listener) const;
  // "http://127.0.0.1:P/path" for the plain listener, "https://localhost:P/path" for TLS ones.
  std::string url(const std::string &listener, const std::string &path) const;
  // The raw request heads received so far whose request line names `path`,
  // from `mark` on (a logMark() taken earlier): the origin is shared by the
  // tests of a suite, which run in any order.
  std::vector<std::string> requestsFor(const std::string &path, size_t mark = 0) const;
  size_t logMark() const;

  static std::string caDir();
  static std::string caFile(const std::string &name) { return caDir() + "/" + name; }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  std::string m_workDir;
  std::string m_log;
  std::map<std::string, int> m_ports;
};

// Byte i of every file the origin server serves.
inline uint8_t QVPatternByte(long long i) { return static_cast<uint8_t>(i % 251); }
// The first `size` bytes of the served file.
std::vector<uint8_t> QVPatternBytes(long long size);

// A progress sink that remembers everything; it can report a cancel from the
// start or after a number of progress reports.
class QVRecordingSink : public QVProgressSink {
 public:
  void qvLog(const std::string &line) override;
  void qvStatus(const std::string &line) override;
  void qvProgress(double value) override;
  void qvArtwork(const QVImage *, const std::string &) override {}
  bool qvCancelled() override;

  void cancelNow() { m_cancelAfter = 0; }
  void cancelAfterProgress(int reports) { m_cancelAfter = reports; }

  std::vector<std::string> logs() const;
  std::vector<std::string> statuses() const;
  std::vector<double> progress() const;
  bool logged(const std::string &line) const;

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_logs;
  std::vector<std::string> m_statuses;
  std::vector<double> m_progress;
  std::atomic<int> m_cancelAfter{-1};
};

// A fresh folder under the temporary directory, removed with everything in it.
class QVTempDir {
 public:
  QVTempDir();
  ~QVTempDir();
  const std::string &path() const { return m_path; }
  std::string file(const std::string &name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

std::vector<uint8_t> QVReadFileBytes(const std::string &path);
void QVWriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);
