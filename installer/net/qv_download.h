#pragma once
// QVDownload: fetches one file over HTTP/1.1 (plain or TLS) into a path,
// following redirects, resuming a partial file with a range request and
// trying each source address in turn, up to three times when the failure
// looks temporary.

#include <functional>
#include <string>
#include <vector>

#include "qv_conn.h"
#include "qv_downloader.h"
#include "qv_progress_sink.h"
#include "qv_url.h"

class QVDownload : public QVDownloader {
 public:
  // Blocks the worker for the retry delay; tests hand in one that records.
  using Sleeper = std::function<void(unsigned seconds)>;

  // `sink` may be null; an empty `caBundlePath` means the application lacks
  // its root list, so https sources cannot be used.
  QVDownload(QVProgressSink *sink, std::string caBundlePath);

  void setCABundlePath(const std::string &path) { m_caBundlePath = path; }
  void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }
  void setTimeouts(const QVConnTimeouts &timeouts) { m_timeouts = timeouts; }

  void log(const std::string &line);

  static bool parseURL(const std::string &address, QVURL *url) { return QVParseURL(address, url); }

  // One download with redirects, from redirect depth 0 (or `depth`).
  bool fetchOneURL(const std::string &address, const std::string &path, std::string *error);
  bool fetchOneURL(const std::string &address, const std::string &path, int depth, std::string *error);

  // True when one of the addresses delivered the file.
  bool fetchURLs(const std::vector<std::string> &urls, const std::string &path, std::string *error) override;

 private:
  struct Transfer;

  void status(const std::string &line);
  bool cancelled();
  bool openConnection(const QVURL &url, long long resumeAt, Transfer *transfer, std::string *error);
  bool planBody(const QVURL &url, const std::string &path, long long resumeAt, Transfer *transfer,
                std::string *error);
  bool receiveBody(const std::string &path, Transfer *transfer, std::string *error);
  void reportProgress(long long bytes, long long total, double *lastReported);
  bool attemptSource(const std::string &address, const std::string &path, unsigned number, unsigned count,
                     std::string *error);

  QVProgressSink *m_sink;
  std::string m_caBundlePath;
  Sleeper m_sleeper;
  QVConnTimeouts m_timeouts;
};
