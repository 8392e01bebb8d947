#include "qv_conn.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <memory>
#include <new>

#include <mbedtls/version.h>  // first: it brings in the library's build configuration
#if MBEDTLS_VERSION_NUMBER < 0x03060000
#error "Veltane Mods is built on Mbed TLS 3.6 (scripts/fetch-mbedtls)"
#endif
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#if defined(MBEDTLS_PSA_CRYPTO_C)
#include <psa/crypto.h>
#endif
#if defined(MBEDTLS_PLATFORM_MS_TIME_ALT)
#include <mbedtls/platform_time.h>
#endif

// Encrypted bytes are taken from the socket in large reads and handed to the
// TLS library from here: it asks for each record's 5-byte header and then its
// body, and a system call (with a wait) for each of those halves the speed.
constexpr size_t kQVTlsInBytes = 128 * 1024;

// Where the bytes handed to the TLS library stand in the record framing, so
// that a TCP close can be told apart: between two records, or inside one
// (which loses part of a record and is never a clean end).
class QVRecordFraming {
 public:
  void pass(const uint8_t *bytes, size_t count) {
    while (count > 0) {
      if (m_bodyLeft > 0) {
        const size_t take = std::min(count, m_bodyLeft);
        m_bodyLeft -= take;
        bytes += take;
        count -= take;
        continue;
      }
      m_header[m_headerSeen++] = *bytes++;
      --count;
      if (m_headerSeen == kHeaderBytes) {
        m_bodyLeft = static_cast<size_t>(m_header[3]) << 8 | m_header[4];
        m_headerSeen = 0;
      }
    }
  }
  bool atBoundary() const { return m_headerSeen == 0 && m_bodyLeft == 0; }

 private:
  enum { kHeaderBytes = 5 };
  uint8_t m_header[kHeaderBytes] = {};
  size_t m_headerSeen = 0;
  size_t m_bodyLeft = 0;
};

// How the peer's stream ended. Set once by the read that meets the end and
// kept, so that data arriving in the same read is handed out first and the
// end is reported by the next read, never lost.
enum class QVStreamEnd : uint8_t {
  kOpen,
  kCloseNotify,       // the peer said it sends nothing more
  kUnannouncedClose,  // TCP closed between records without the close notification
  kFailed,            // a damaged, replayed or out-of-place record, a cut record, a time-out
};

struct QVConn {
  int socket = -1;
  uint8_t tls = 0;
  int ioTimeoutMs = 0;
  bool noWait = false;  // a read already has data for the caller: take only what has arrived
  QVStreamEnd end = QVStreamEnd::kOpen;
  size_t inStart = 0;
  size_t inEnd = 0;
  std::unique_ptr<uint8_t[]> in;
  QVRecordFraming framing;
  mbedtls_ssl_context context;
  mbedtls_ssl_config config;
  mbedtls_ctr_drbg_context random;
  mbedtls_entropy_context entropy;
  mbedtls_x509_crt roots;
};

#if defined(MBEDTLS_PLATFORM_MS_TIME_ALT)
// Builds of the library that leave the millisecond clock to the application.
extern "C" mbedtls_ms_time_t mbedtls_ms_time(void) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<mbedtls_ms_time_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}
#endif

namespace {

// Fixed personalisation of the random generator: 20 bytes naming the program.
const char kPersonalisation[] = "VeltaneMods-TLS-DRBG";
static_assert(sizeof(kPersonalisation) - 1 == 20, "the personalisation text is 20 bytes");

// How long the close notification may wait for room in the socket: the
// download is over by then, so a peer that takes nothing must not hold it up.
constexpr int kCloseNotifyTimeoutMs = 1000;

std::string formatted(const char *format, const std::string &text, long long number) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, text.c_str(), number);
  return buffer;
}

// The library's description of an error code, with the code.
std::string libraryText(int code) {
  char description[256];
  mbedtls_strerror(code, description, sizeof description);
  char buffer[320];
  std::snprintf(buffer, sizeof buffer, "%s (-0x%04x)", description, static_cast<unsigned>(-code));
  return buffer;
}

// Waits until the socket is ready for `events`: 1 ready, 0 timed out, -1 failed.
int waitForSocket(int fd, short events, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd entry = {fd, events, 0};
    const int ready = poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready > 0) return 1;
    if (ready == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

bool setBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool connectWithin(int fd, const sockaddr *address, socklen_t length, int timeoutMs) {
  if (!setBlocking(fd, false)) return false;
  if (connect(fd, address, length) != 0) {
    if (errno != EINPROGRESS) return false;
    if (waitForSocket(fd, POLLOUT, timeoutMs) != 1) return false;
    int failure = 0;
    socklen_t size = sizeof failure;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) return false;
  }
  return setBlocking(fd, true);
}

// The first IPv4 address of the host, connected; -1 on any failure.
int connectedSocket(const std::string &host, int port, int timeoutMs) {
  if (port < 1 || port > 65535) return -1;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  char service[16];
  std::snprintf(service, sizeof service, "%d", port);
  addrinfo *found = nullptr;
  if (getaddrinfo(host.c_str(), service, &hints, &found) != 0 || found == nullptr) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && !connectWithin(fd, found->ai_addr, found->ai_addrlen, timeoutMs)) {
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd;
}

bool isTryAgain(int result) {
  if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE) return true;
  // Some 3.6 releases report a TLS 1.3 session ticket as an event; nothing to do but read on.
  if (result == MBEDTLS_ERR_SSL_RECEIVED_NEW_SESSION_TICKET) return true;
  return false;
}

void initialisePsaOnce() {
#if defined(MBEDTLS_PSA_CRYPTO_C)
  static std::once_flag once;
  // A failure shows up later as the library's own error from the step that needs it.
  std::call_once(once, [] { (void)psa_crypto_init(); });
#endif
}

std::string todayInLocalTime() {
  const time_t now = time(nullptr);
  struct tm local;
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

struct QVVerifyText {
  uint32_t flags;
  const char *text;
};

// Tested in this order; the first whose flags are set explains the failure.
const QVVerifyText kVerifyTexts[] = {
    {MBEDTLS_X509_BADCERT_NOT_TRUSTED,
     "the server's certificate is not signed by any root this app carries. The bundled root list ages; a newer one "
     "can be dropped in beside the app."},
    {MBEDTLS_X509_BADCERT_CN_MISMATCH, "the server's certificate is for a different host name"},
};

std::string verificationText(uint32_t flags) {
  if (flags & (MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCERT_FUTURE))
    return "the server's certificate looks out of date, but the more likely cause is this Mac's own clock: it "
           "currently says " +
           todayInLocalTime() +
           ". Set the date and time correctly (a dead PRAM battery resets it at every boot) and try again.";
  for (const QVVerifyText &entry : kVerifyTexts)
    if (flags & entry.flags) return entry.text;
  char text[64];
  std::snprintf(text, sizeof text, "certificate verification failed (flags 0x%08x)", static_cast<unsigned>(flags));
  return text;
}

std::string handshakeFailure(QVConn *conn, const std::string &host, int result) {
  if (result == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
    return host + ": " + verificationText(mbedtls_ssl_get_verify_result(&conn->context));
  return "TLS handshake with " + host + " failed: " + libraryText(result);
}

void initialiseTls(QVConn *conn) {
  conn->tls = 1;
  mbedtls_ssl_init(&conn->context);
  mbedtls_ssl_config_init(&conn->config);
  mbedtls_ctr_drbg_init(&conn->random);
  mbedtls_entropy_init(&conn->entropy);
  mbedtls_x509_crt_init(&conn->roots);
}

// The TLS set-up and handshake; an empty text on success. With `tls12Only`
// the client offers TLS 1.2 alone (see QVConnOpen).
std::string startTls(QVConn *conn, const std::string &host, const std::string &caBundlePath, bool tls12Only,
                     int *result);

}  // namespace

extern "C" {

int qv_bio_send(void *context, const unsigned char *bytes, size_t length) {
  QVConn *conn = static_cast<QVConn *>(context);
  const int ready = waitForSocket(conn->socket, POLLOUT, conn->ioTimeoutMs);
  if (ready == 0) return MBEDTLS_ERR_SSL_TIMEOUT;
  if (ready < 0) return MBEDTLS_ERR_NET_SEND_FAILED;
  // A peer that has gone away must fail this write, not end the program.
  const ssize_t sent = send(conn->socket, bytes, length, MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return MBEDTLS_ERR_SSL_WANT_WRITE;
  return MBEDTLS_ERR_NET_SEND_FAILED;
}

int qv_bio_recv(void *context, unsigned char *buffer, size_t size) {
  QVConn *conn = static_cast<QVConn *>(context);
  if (conn->inStart == conn->inEnd) {
    if (!conn->noWait) {
      const int ready = waitForSocket(conn->socket, POLLIN, conn->ioTimeoutMs);
      if (ready == 0) return MBEDTLS_ERR_SSL_TIMEOUT;
      if (ready < 0) return MBEDTLS_ERR_NET_RECV_FAILED;
    }
    const ssize_t got = recv(conn->socket, conn->in.get(), kQVTlsInBytes, conn->noWait ? MSG_DONTWAIT : 0);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return MBEDTLS_ERR_SSL_WANT_READ;
      return MBEDTLS_ERR_NET_RECV_FAILED;
    }
    conn->inStart = 0;
    conn->inEnd = static_cast<size_t>(got);
  }
  const size_t take = std::min(size, conn->inEnd - conn->inStart);
  std::memcpy(buffer, conn->in.get() + conn->inStart, take);
  conn->framing.pass(conn->in.get() + conn->inStart, take);
  conn->inStart += take;
  return static_cast<int>(take);
}

}  // extern "C"

namespace {

std::string startTls(QVConn *conn, const std::string &host, const std::string &caBundlePath, bool tls12Only,
                     int *handshakeResult) {
  initialisePsaOnce();
  initialiseTls(conn);
  conn->in.reset(new (std::nothrow) uint8_t[kQVTlsInBytes]);
  if (!conn->in) return "out of memory";
  int result = mbedtls_ctr_drbg_seed(&conn->random, mbedtls_entropy_func, &conn->entropy,
                                     reinterpret_cast<const unsigned char *>(kPersonalisation),
                                     sizeof(kPersonalisation) - 1);
  if (result != 0) return "could not seed the random generator: " + libraryText(result);
  // A positive result counts certificates that were skipped; the rest still serve.
  result = mbedtls_x509_crt_parse_file(&conn->roots, caBundlePath.c_str());
  if (result < 0) return "could not read the root certificate list (" + caBundlePath + "): " + libraryText(result);

  result = mbedtls_ssl_config_defaults(&conn->config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                       MBEDTLS_SSL_PRESET_DEFAULT);
  if (result != 0) return libraryText(result);
  mbedtls_ssl_conf_authmode(&conn->config, MBEDTLS_SSL_VERIFY_REQUIRED);
  mbedtls_ssl_conf_ca_chain(&conn->config, &conn->roots, nullptr);
  mbedtls_ssl_conf_rng(&conn->config, mbedtls_ctr_drbg_random, &conn->random);
  // The highest version stays the library's own: TLS 1.3 where the peer offers it.
  mbedtls_ssl_conf_min_tls_version(&conn->config, MBEDTLS_SSL_VERSION_TLS1_2);
  if (tls12Only) mbedtls_ssl_conf_max_tls_version(&conn->config, MBEDTLS_SSL_VERSION_TLS1_2);
  if ((result = mbedtls_ssl_setup(&conn->context, &conn->config)) != 0) return libraryText(result);
  if ((result = mbedtls_ssl_set_hostname(&conn->context, host.c_str())) != 0) return libraryText(result);
  mbedtls_ssl_set_bio(&conn->context, conn, qv_bio_send, qv_bio_recv, nullptr);

  while ((result = mbedtls_ssl_handshake(&conn->context)) != 0) {
    if (isTryAgain(result)) continue;
    *handshakeResult = result;
    return handshakeFailure(conn, host, result);
  }
  return std::string();
}

// Offering TLS 1.3 as well, the client offers the RSA-PSS signatures TLS 1.3
// needs; the library's TLS 1.2 side cannot check a key exchange signed with
// one, and a TLS 1.2 server with an RSA key (OpenSSL's, among most) signs so.
// Such a handshake is refused as an illegal parameter once the server has
// chosen TLS 1.2, and is tried again offering TLS 1.2 alone, which that
// server chose anyway.
bool refusedTls12Signature(QVConn *conn, int result) {
  return result == MBEDTLS_ERR_SSL_ILLEGAL_PARAMETER &&
         mbedtls_ssl_get_version_number(&conn->context) == MBEDTLS_SSL_VERSION_TLS1_2;
}

// The connected socket becomes the connection: at once in plain text, after
// the handshake with TLS. A failed handshake closes everything; `retryTls12`,
// when given, tells whether offering TLS 1.2 alone may succeed.
QVConn *startOn(QVConn *conn, const std::string &host, bool tls, const std::string &caBundlePath,
                std::string *error, bool tls12Only = false, bool *retryTls12 = nullptr) {
  if (!tls) return conn;
  int result = 0;
  const std::string failure = startTls(conn, host, caBundlePath, tls12Only, &result);
  if (failure.empty()) return conn;
  if (retryTls12 != nullptr) *retryTls12 = !tls12Only && refusedTls12Signature(conn, result);
  QVConnClose(conn);
  *error = failure;
  return nullptr;
}

// A new connection to the host; null with the reason when none is made.
QVConn *connectTo(const std::string &host, int port, const QVConnTimeouts &timeouts, std::string *error) {
  QVConn *conn = new (std::nothrow) QVConn();
  if (conn == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  conn->ioTimeoutMs = timeouts.ioMs;
  conn->socket = connectedSocket(host, port, timeouts.connectMs);
  if (conn->socket < 0) {
    delete conn;
    *error = formatted("cannot connect to %s:%lld", host, port);
    return nullptr;
  }
  // Requests are small and sent in one go: do not hold them back.
  const int on = 1;
  setsockopt(conn->socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return conn;
}

}  // namespace

QVConn *QVConnOpen(const std::string &host, int port, bool tls, const std::string &caBundlePath, std::string *error,
                   const QVConnTimeouts &timeouts) {
  QVConn *conn = connectTo(host, port, timeouts, error);
  if (conn == nullptr) return nullptr;
  bool retryTls12 = false;
  conn = startOn(conn, host, tls, caBundlePath, error, false, &retryTls12);
  if (conn != nullptr || !retryTls12) return conn;
  conn = connectTo(host, port, timeouts, error);
  return conn == nullptr ? nullptr : startOn(conn, host, tls, caBundlePath, error, true);
}

QVConn *QVConnOverSocket(int socket, const std::string &host, bool tls, const std::string &caBundlePath,
                         std::string *error, const QVConnTimeouts &timeouts) {
  QVConn *conn = new (std::nothrow) QVConn();
  if (conn == nullptr) {
    close(socket);
    *error = "out of memory";
    return nullptr;
  }
  conn->ioTimeoutMs = timeouts.ioMs;
  conn->socket = socket;
  return startOn(conn, host, tls, caBundlePath, error);
}

void QVConnClose(QVConn *conn) {
  if (conn == nullptr) return;
  if (conn->tls) {
    conn->ioTimeoutMs = kCloseNotifyTimeoutMs;
    (void)mbedtls_ssl_close_notify(&conn->context);
    mbedtls_ssl_free(&conn->context);
    mbedtls_ssl_config_free(&conn->config);
    mbedtls_ctr_drbg_free(&conn->random);
    mbedtls_entropy_free(&conn->entropy);
    mbedtls_x509_crt_free(&conn->roots);
  }
  if (conn->socket >= 0) close(conn->socket);
  delete conn;
}

namespace {

QVStreamEnd streamEndFor(const QVConn *conn, int result) {
  if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) return QVStreamEnd::kCloseNotify;
  if (result == 0 || result == MBEDTLS_ERR_SSL_CONN_EOF)
    return conn->framing.atBoundary() ? QVStreamEnd::kUnannouncedClose : QVStreamEnd::kFailed;
  return QVStreamEnd::kFailed;
}

// Fills as much of the buffer as the records already received allow, and
// waits only while it has nothing: fewer and larger pieces for the caller.
// Records without application data (session tickets, warnings the library
// reads past) are taken in stride; the end of the stream, clean or not, is
// reported once everything before it was handed out.
long readTls(QVConn *conn, void *buffer, size_t size) {
  unsigned char *bytes = static_cast<unsigned char *>(buffer);
  size_t filled = 0;
  while (filled < size && conn->end == QVStreamEnd::kOpen) {
    const size_t left = size - filled;
    conn->noWait = filled > 0;
    const int got = mbedtls_ssl_read(&conn->context, bytes + filled, left > INT_MAX ? INT_MAX : left);
    conn->noWait = false;
    if (got > 0) {
      filled += static_cast<size_t>(got);
    } else if (isTryAgain(got)) {
      if (filled > 0) break;  // nothing more has arrived yet
    } else {
      conn->end = streamEndFor(conn, got);
    }
  }
  if (filled > 0) return static_cast<long>(filled);
  return conn->end == QVStreamEnd::kFailed ? -1 : 0;
}

long readPlain(QVConn *conn, void *buffer, size_t size) {
  for (;;) {
    const int ready = waitForSocket(conn->socket, POLLIN, conn->ioTimeoutMs);
    if (ready <= 0) {
      if (ready == 0) errno = ETIMEDOUT;
      return -1;
    }
    const ssize_t got = recv(conn->socket, buffer, size, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool writeTls(QVConn *conn, const unsigned char *bytes, size_t length) {
  while (length > 0) {
    const int sent = mbedtls_ssl_write(&conn->context, bytes, length);
    if (isTryAgain(sent)) continue;
    if (sent <= 0) return false;
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

bool writePlain(QVConn *conn, const unsigned char *bytes, size_t length) {
  while (length > 0) {
    if (waitForSocket(conn->socket, POLLOUT, conn->ioTimeoutMs) != 1) return false;
    const ssize_t sent = send(conn->socket, bytes, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace

long QVConnRead(QVConn *conn, void *buffer, size_t size) {
  if (conn == nullptr) return -1;
  if (!conn->tls) return readPlain(conn, buffer, size);
  return readTls(conn, buffer, size);
}

bool QVConnWriteAll(QVConn *conn, const void *bytes, size_t length) {
  if (conn == nullptr) return false;
  const unsigned char *data = static_cast<const unsigned char *>(bytes);
  return conn->tls ? writeTls(conn, data, length) : writePlain(conn, data, length);
}

bool QVConnEndAnnounced(const QVConn *conn) {
  return conn != nullptr && (!conn->tls || conn->end == QVStreamEnd::kCloseNotify);
}

std::string QVConnCipherName(QVConn *conn) {
  if (conn == nullptr || !conn->tls) return "plain";
  const char *name = mbedtls_ssl_get_ciphersuite(&conn->context);
  return name != nullptr ? name : "unknown";
}
