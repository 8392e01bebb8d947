/*
 * Fetches one file into a path and keeps whatever arrived on disk, so that a later attempt can
 * continue from there. Control runs from the address list to the attempts at one address, then
 * through a single request: open the connection, read the head, plan the body, receive it. A
 * Transfer carries the connection and the plan between those steps and closes the connection when
 * it goes out of scope. The file is opened only after the head has been accepted, so a refused
 * request leaves a partial file uncut. Failures travel as texts, and the retry logic matches on
 * their wording.
 */
#include "qv_download.h"
#include "qv_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>

#include "qv_http_body.h"

namespace {

constexpr int kMaxRedirectDepth = 6;  // so at most 5 redirects are followed
constexpr size_t kPieceBytes = 65536;
// With the step below, the waits are 2 s before the second attempt and 4 s before the third.
constexpr unsigned kAttemptsPerSource = 3;
constexpr unsigned kRetryStepSeconds = 2;
constexpr double kProgressStep = 0.002;
constexpr long long kMegabyte = 1048576;

// Failures worth another attempt at the same address: the server said it is
// busy, or the transfer broke off.
const char *const kRetryablePrefixes[] = {"HTTP 5", "HTTP 429", "connection closed early"};
// isRetryable compares the whole text with this one, so a read failure reported in other words
// would not be retried.
const char kReadFailed[] = "network read failed";
// Also a signal: attemptSource and fetchURLs compare against it to stop at once instead of trying
// further.
const char kCancelled[] = "cancelled";
const char kCancelledKeepingPartial[] = "cancelled - partial file kept for resume";
const char kRestartFromZero[] = "server ignored Range - restarting from 0";
const char kSentTooMuch[] = "%s sent more than the declared %lld bytes";
const char kAnnouncedTooMuch[] = "%s announced %lld bytes, more than the declared %lld";


// The size of the partial file to resume from; 0 when there is none.
long long resumePointOf(const std::string &path) {
  struct stat info;
  // Anything but a regular file counts as no partial file, and so does a failed stat.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<long long>(info.st_size);
}

// Offsets count from 0, so a partial file of 1000 bytes asks for "bytes=1000-", its first missing
// byte. Without a partial file the Range line is left out. "Connection: close" fits the one
// connection per request used here.
std::string requestFor(const QVURL &url, long long resumeAt) {
  const std::string range = resumeAt > 0 ? QVFormat("Range: bytes=%lld-\r\n", resumeAt) : std::string();
  return "GET " + url.path + " HTTP/1.1\r\nHost: " + url.host +
         "\r\nUser-Agent: TarnwickVeltane-ModInstaller/1.0\r\nAccept: */*\r\nConnection: close\r\n" + range + "\r\n";
}

// Matches the start of texts built in planBody and receiveBody: "HTTP 503 from ..." fits "HTTP 5",
// while "HTTP 404 from ..." fits nothing and gives the source up. Rewording those messages changes
// what is retried.
bool isRetryable(const std::string &error) {
  if (error == kReadFailed) return true;
  for (const char *prefix : kRetryablePrefixes)
    if (error.rfind(prefix, 0) == 0) return true;
  return false;
}

bool writeAll(int fd, const uint8_t *bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    // A signal arrived before any byte was taken, so the same write is repeated.
    if (written < 0 && errno == EINTR) continue;
    // A write of zero counts as a failure, otherwise the loop could spin without progress.
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Owns one descriptor and cannot be copied, since two owners would close the same number twice.
class QVFileHandle {
 public:
  explicit QVFileHandle(int fd) : m_fd(fd) {}
  ~QVFileHandle() {
    if (m_fd >= 0) close(m_fd);
  }
  QVFileHandle(const QVFileHandle &) = delete;
  QVFileHandle &operator=(const QVFileHandle &) = delete;
  int fd() const { return m_fd; }
  // Closes now; false when the system reports that buffered data was lost.
  bool closeChecked() {
    const int fd = m_fd;
    // Cleared before closing, so the destructor does not close the number again, even when this
    // close fails.
    m_fd = -1;
    return close(fd) == 0;
  }

 private:
  int m_fd;
};

void realSleep(unsigned seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

}  // namespace

// State of a single request, filled in by openConnection and planBody and read by receiveBody.
// Each redirect hop gets its own.
struct QVDownload::Transfer {
  QVConn *conn = nullptr;
  QVResponseHead head;
  bool alreadyComplete = false;  // 416 to a range request: nothing to receive
  bool restart = false;          // the server sends the whole file again
  long long resumeAt = 0;
  long long total = -1;          // bytes the file will hold; -1 when unknown
  std::string host;

  ~Transfer() { QVConnClose(conn); }
  void closeConnection() {
    QVConnClose(conn);
    // QVConnClose accepts nullptr, so the destructor may run after an explicit close without
    // freeing twice.
    conn = nullptr;
  }
};

QVDownload::QVDownload(QVProgressSink *sink, std::string caBundlePath)
    : m_sink(sink), m_caBundlePath(std::move(caBundlePath)), m_sleeper(realSleep) {}

void QVDownload::log(const std::string &line) {
  if (m_sink != nullptr) m_sink->qvLog(line);
}

void QVDownload::status(const std::string &line) {
  if (m_sink != nullptr) m_sink->qvStatus(line);
}

// Without a sink nothing can cancel the download.
bool QVDownload::cancelled() { return m_sink != nullptr && m_sink->qvCancelled(); }

bool QVDownload::fetchOneURL(const std::string &address, const std::string &path, std::string *error) {
  return fetchOneURL(address, path, 0, error);
}

bool QVDownload::fetchOneURL(const std::string &address, const std::string &path, int depth, std::string *error) {
  // Depth 0 is the first request, so depths 0 to 5 run and the sixth hop is refused here.
  if (depth >= kMaxRedirectDepth) {
    *error = "too many redirects";
    return false;
  }
  QVURL url;
  if (!parseURL(address, &url)) {
    *error = "not an http or https URL: " + address;
    return false;
  }
  if (url.tls && m_caBundlePath.empty()) {
    *error = "this source needs https but the root certificate list is missing from the app";
    return false;
  }
  // Measured anew on each call, so a retry, a redirect or the next source continues after the
  // bytes already on disk.
  const long long resumeAt = resumePointOf(path);
  log(QVFormat("connecting to %s:%d%s%s", url.host.c_str(), url.port, url.tls ? " over https" : "",
             resumeAt > 0 ? " (resuming)" : ""));

  Transfer transfer;
  transfer.resumeAt = resumeAt;
  transfer.host = url.host;
  if (!openConnection(url, resumeAt, &transfer, error)) return false;
  if (transfer.head.redirect) {
    // Closed before the recursion, or the old connection would stay open until the whole
    // redirected download had ended.
    transfer.closeConnection();
    log("redirected -> " + transfer.head.location);
    // Resolved against the current address, which lets a redirect name its target relative to it.
    return fetchOneURL(QVResolveURL(address, transfer.head.location), path, depth + 1, error);
  }
  if (!planBody(url, path, resumeAt, &transfer, error)) return false;
  if (transfer.alreadyComplete) return true;
  return receiveBody(path, &transfer, error);
}

// Connects, sends the request and reads the response head.
bool QVDownload::openConnection(const QVURL &url, long long resumeAt, Transfer *transfer, std::string *error) {
  std::string failure;
  transfer->conn = QVConnOpen(url.host, url.port, url.tls, m_caBundlePath, &failure, m_timeouts);
  if (transfer->conn == nullptr) {
    *error = failure.empty() ? QVFormat("cannot connect to %s:%d", url.host.c_str(), url.port) : failure;
    return false;
  }
  if (url.tls) log("  TLS established, " + QVConnCipherName(transfer->conn));
  const std::string request = requestFor(url, resumeAt);
  if (!QVConnWriteAll(transfer->conn, request.data(), request.size())) {
    transfer->closeConnection();
    *error = "could not send the request to " + url.host;
    return false;
  }
  QVConnStream stream(transfer->conn);
  // The cancel check is handed in so that waiting for the head can be broken off too. Each outcome
  // but kComplete leaves the switch for the shared close below.
  switch (QVReadResponseHead(stream, &transfer->head, [this] { return cancelled(); })) {
    case QVHeadResult::kComplete:
      return true;
    case QVHeadResult::kNoAnswer:
      *error = "no answer from " + url.host + " (it closed the connection without a reply)";
      break;
    case QVHeadResult::kReadError:
      *error = kReadFailed;
      break;
    case QVHeadResult::kNotHTTP:
      *error = url.host + " did not answer in HTTP";
      break;
    case QVHeadResult::kTooLong:
      *error = "the response head from " + url.host + " is too long";
      break;
    case QVHeadResult::kCancelled:
      log(kCancelledKeepingPartial);
      *error = kCancelled;
      break;
  }
  transfer->closeConnection();
  return false;
}

// Decides from the status what the body is and how much the file will hold.
bool QVDownload::planBody(const QVURL &url, const std::string &path, long long resumeAt, Transfer *transfer,
                          std::string *error) {
  const QVResponseHead &head = transfer->head;
  // For a chunked body any stated length is ignored and the size counts as unknown.
  const long long length = head.chunked ? -1 : head.length;
  // A 206 without rangeAnswered set is not accepted as a range and ends as an "HTTP 206" error
  // below.
  const bool ranged = head.status == 206 && head.rangeAnswered;
  // A range from the first byte is the whole file, as a 200 would send it.
  if (head.status == 200 || (ranged && head.rangeStart == 0)) {
    if (resumeAt > 0) {
      log(kRestartFromZero);
      // Makes receiveBody truncate the file instead of appending a second copy of its beginning.
      transfer->restart = true;
    }
    transfer->total = length;
  } else if (ranged) {
    // Appending bytes from anywhere but the end of the file would corrupt it;
    // the partial file goes so that the next attempt starts clean.
    if (head.rangeStart != resumeAt) {
      transfer->closeConnection();
      unlink(path.c_str());
      *error = QVFormat("%s answered a range from byte %lld instead of %lld", url.host.c_str(), head.rangeStart,
                        resumeAt);
      return false;
    }
    // The length covers just the remainder: resuming at 1000 with 500 bytes to come gives a total
    // of 1500.
    transfer->total = length < 0 ? -1 : length + resumeAt;
  } else {
    transfer->closeConnection();
    // 416 means the range asked for starts at the end: the file is complete.
    // Without a range request it means nothing of the kind.
    if (head.status == 416 && resumeAt > 0) {
      log("already fully downloaded");
      transfer->alreadyComplete = true;
      return true;
    }
    *error = QVFormat("HTTP %d from %s", head.status, url.host.c_str());
    return false;
  }
  const long long declared = declaredSize();
  // An unknown total of -1 passes here, which is why receiveBody checks the limit again on each
  // piece. A declared size of 0 or less sets no limit.
  if (declared > 0 && transfer->total > declared) {
    transfer->closeConnection();
    *error = QVFormat(kAnnouncedTooMuch, url.host.c_str(), transfer->total, declared);
    return false;
  }
  return true;
}

void QVDownload::reportProgress(long long bytes, long long total, double *lastReported) {
  if (total <= 0) return;
  const double fraction = static_cast<double>(bytes) / static_cast<double>(total);
  // The starting value of -1 lets the first report through. After that a report needs a further
  // 0.2 %, so a 1000 MB file reports about every 2 MB rather than on each 64 KB piece.
  if (*lastReported >= 0 && fraction - *lastReported < kProgressStep) return;
  *lastReported = fraction;
  if (m_sink == nullptr) return;
  m_sink->qvProgress(fraction);
  m_sink->qvStatus(QVFormat("Downloading - %lld of %lld MB", bytes / kMegabyte, total / kMegabyte));
}

bool QVDownload::receiveBody(const std::string &path, Transfer *transfer, std::string *error) {
  // Decides both the open mode and the starting count; the two must agree, or the byte totals
  // would not match the file.
  const bool appending = transfer->resumeAt > 0 && !transfer->restart;
  QVFileHandle file(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (appending ? O_APPEND : O_TRUNC), 0644));
  if (file.fd() < 0) {
    *error = "cannot write " + path;
    return false;
  }
  // The nothrow form turns a failed allocation into an error text instead of an exception.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPieceBytes]);
  if (!buffer) {
    *error = "out of memory";
    return false;
  }
  QVConnStream stream(transfer->conn);
  QVBodyReader body = QVBodyReader::forHead(stream, transfer->head);
  long long bytes = appending ? transfer->resumeAt : 0;
  const long long total = transfer->total;
  const long long declared = declaredSize();
  double lastReported = -1;
  bool stop = cancelled();
  while (!stop) {
    size_t got = 0;
    switch (body.read(buffer.get(), kPieceBytes, &got)) {
      case QVBodyResult::kReadError:
        *error = kReadFailed;
        return false;
      case QVBodyResult::kDone:
        // With an unknown total the reader's word that the body is done suffices. With a known one
        // the count must also reach it.
        if (total < 0 || bytes >= total) {
          // The close result is part of success, because some write errors show up only then.
          if (file.closeChecked()) return true;
          *error = "write failed (disk full?)";
          return false;
        }
        // The body ended short, say at 900 of 1000 bytes. Reported as closed early, it is retried,
        // and the next request starts at 900.
        [[fallthrough]];
      case QVBodyResult::kClosedEarly:
        *error = total >= 0 ? QVFormat("connection closed early (%lld of %lld bytes)", bytes, total)
                 : transfer->head.chunked
                     ? QVFormat("connection closed early (%lld bytes, chunked body unfinished)", bytes)
                     : QVFormat("connection closed early (%lld bytes, without the TLS close notification)", bytes);
        return false;
      case QVBodyResult::kBadFraming:
        *error = "malformed chunked body from " + transfer->host;
        return false;
      case QVBodyResult::kData:
        break;
    }
    // Tested before writing, and by subtraction so the sum cannot overflow: with 100 declared and
    // 90 on disk, a piece of 11 is refused because 11 > 10.
    if (declared > 0 && static_cast<long long>(got) > declared - bytes) {
      file.closeChecked();
      // Removed so that no later attempt resumes from a file this source has overfilled.
      unlink(path.c_str());
      *error = QVFormat(kSentTooMuch, transfer->host.c_str(), declared);
      return false;
    }
    if (!writeAll(file.fd(), buffer.get(), got)) {
      *error = "write failed (disk full?)";
      return false;
    }
    bytes += static_cast<long long>(got);
    reportProgress(bytes, total, &lastReported);
    // Asked after each piece has been written, so a cancelled download leaves whole pieces on disk
    // for resuming.
    stop = cancelled();
  }
  log(kCancelledKeepingPartial);
  *error = kCancelled;
  return false;
}

bool QVDownload::attemptSource(const std::string &address, const std::string &path, unsigned number, unsigned count,
                               std::string *error) {
  unsigned delay = 0;
  for (unsigned attempt = 1; attempt <= kAttemptsPerSource; ++attempt) {
    if (attempt > 1) {
      log(QVFormat("retrying source %u in %u s (attempt %u of %u)", number, delay, attempt, kAttemptsPerSource));
      m_sleeper(delay);
    }
    status(QVFormat("Downloading (source %u of %u)...", number, count));
    // Clears the previous attempt's text, which the tests below would otherwise mistake for this
    // one's.
    error->clear();
    if (fetchOneURL(address, path, error)) return true;
    if (error->empty()) *error = "unknown error";
    if (*error == kCancelled) return false;
    log(QVFormat("source %u failed: %s", number, error->c_str()));
    if (!isRetryable(*error)) return false;
    // Grows only after a retryable failure, so the wait lengthens with each attempt at this source
    // and starts from zero at the next.
    delay += kRetryStepSeconds;
  }
  return false;
}

bool QVDownload::fetchURLs(const std::vector<std::string> &urls, const std::string &path, std::string *error) {
  if (urls.empty()) {
    *error = "no URLs given";
    return false;
  }
  std::string last;
  const unsigned count = static_cast<unsigned>(urls.size());
  for (unsigned i = 0; i < count; ++i) {
    // The caller receives only the last source's error; those of earlier sources go to the log.
    if (attemptSource(urls[i], path, i + 1, count, &last)) return true;
    if (last == kCancelled) break;
  }
  *error = last;
  return false;
}
