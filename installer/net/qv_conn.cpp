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
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#if defined(MBEDTLS_PSA_CRYPTO_C)
#include <psa/crypto.h>
#endif
#if defined(MBEDTLS_PLATFORM_MS_TIME_ALT)
#include <mbedtls/platform_time.h>
#endif

#include "qv_gcm.h"

// The record reader below needs the negotiated keys, which this library
// version hands out through its key export.
#if MBEDTLS_VERSION_NUMBER < 0x03000000 && defined(MBEDTLS_SSL_EXPORT_KEYS)
#define QV_TLS_RECORD_READER 1
#endif

// Encrypted bytes are taken from the socket in large reads and handed to the
// TLS library from here: it asks for each record's 5-byte header and then its
// body, and a system call (with a wait) for each of those halves the speed.
constexpr size_t kQVTlsInBytes = 128 * 1024;

// TLS 1.2 application data sealed with AES-256-GCM, read and opened here
// when the processor has the instructions for it: straight from the socket
// buffer into the caller's, four cipher blocks at a time. The TLS library
// keeps the handshake, the writes and the close notification.
struct QVRecordReader {
  enum { kMaxPlain = 16384, kHeader = 5, kExplicitNonce = 8, kOverhead = kExplicitNonce + QVGcmOpener::kTagBytes };
  QVGcmOpener opener;
  uint8_t salt[4] = {};
  uint64_t sequence = 0;
  std::unique_ptr<uint8_t[]> plain;  // a record's plaintext the caller's buffer could not hold
  size_t plainStart = 0;
  size_t plainEnd = 0;
  bool ended = false;  // the peer's close notification arrived
  int emptyRecords = 0;  // records in a row that gave the caller nothing
};

// More records in a row without a byte of data are a peer stalling the
// reader (which does not return to its caller meanwhile): the TLS library
// draws the line at the same place.
constexpr int kQVMaxEmptyRecords = 3;

struct QVConn {
  int socket = -1;
  uint8_t tls = 0;
  int ioTimeoutMs = 0;
  bool noWait = false;  // a read already has data for the caller: take only what has arrived
  size_t inStart = 0;
  size_t inEnd = 0;
  std::unique_ptr<uint8_t[]> in;
  mbedtls_ssl_context context;
  mbedtls_ssl_config config;
  mbedtls_ctr_drbg_context random;
  mbedtls_entropy_context entropy;
  mbedtls_x509_crt roots;
  // The server's write key and salt as the handshake exported them, until the record reader takes them.
  bool keysExported = false;
  uint8_t serverKey[QVGcmOpener::kKeyBytes] = {};
  uint8_t serverSalt[4] = {};
  std::unique_ptr<QVRecordReader> records;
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
#if defined(MBEDTLS_ERR_SSL_RECEIVED_NEW_SESSION_TICKET)
  // 3.6.0 reports a TLS 1.3 session ticket as an event; nothing to do but read on.
  if (result == MBEDTLS_ERR_SSL_RECEIVED_NEW_SESSION_TICKET) return true;
#endif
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

void setMinimumTls12(mbedtls_ssl_config *config) {
#if MBEDTLS_VERSION_NUMBER >= 0x03020000
  mbedtls_ssl_conf_min_tls_version(config, MBEDTLS_SSL_VERSION_TLS1_2);
#else
  // 2.28 would otherwise accept TLS 1.0.
  mbedtls_ssl_conf_min_version(config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
#endif
}

void initialiseTls(QVConn *conn) {
  conn->tls = 1;
  mbedtls_ssl_init(&conn->context);
  mbedtls_ssl_config_init(&conn->config);
  mbedtls_ctr_drbg_init(&conn->random);
  mbedtls_entropy_init(&conn->entropy);
  mbedtls_x509_crt_init(&conn->roots);
}

// The TLS set-up and handshake; an empty text on success.
std::string startTls(QVConn *conn, const std::string &host, const std::string &caBundlePath);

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
  conn->inStart += take;
  return static_cast<int>(take);
}

#if defined(QV_TLS_RECORD_READER)
int qv_export_keys(void *context, const unsigned char *, const unsigned char *keyBlock, size_t macLength,
                   size_t keyLength, size_t ivLength) {
  QVConn *conn = static_cast<QVConn *>(context);
  conn->keysExported = false;
  if (macLength == 0 && keyLength == sizeof conn->serverKey && ivLength == sizeof conn->serverSalt) {
    // A client's key block: client key, server key, client salt, server salt.
    std::memcpy(conn->serverKey, keyBlock + keyLength, keyLength);
    std::memcpy(conn->serverSalt, keyBlock + 2 * keyLength + ivLength, ivLength);
    conn->keysExported = true;
  }
  return 0;
}
#endif

}  // extern "C"

namespace {

// Takes the reading side over from the TLS library once the handshake is done,
// when the connection and the processor allow it.
void startRecordReader(QVConn *conn) {
#if defined(QV_TLS_RECORD_READER)
  const char *suite = mbedtls_ssl_get_ciphersuite(&conn->context);
  const char *version = mbedtls_ssl_get_version(&conn->context);
  const bool suitable = conn->keysExported && QVGcmOpener::Supported() && suite != nullptr &&
                        std::strstr(suite, "-WITH-AES-256-GCM-") != nullptr && version != nullptr &&
                        std::strcmp(version, "TLSv1.2") == 0 && conn->context.in_ctr != nullptr;
  if (suitable) {
    std::unique_ptr<QVRecordReader> reader(new (std::nothrow) QVRecordReader);
    if (reader) reader->plain.reset(new (std::nothrow) uint8_t[QVRecordReader::kMaxPlain]);
    if (reader && reader->plain) {
      reader->opener.setKey(conn->serverKey);
      std::memcpy(reader->salt, conn->serverSalt, sizeof reader->salt);
      for (int i = 0; i < 8; ++i) reader->sequence = reader->sequence << 8 | conn->context.in_ctr[i];
      conn->records = std::move(reader);
    }
  }
  mbedtls_platform_zeroize(conn->serverKey, sizeof conn->serverKey);
  mbedtls_platform_zeroize(conn->serverSalt, sizeof conn->serverSalt);
  conn->keysExported = false;
#else
  (void)conn;
#endif
}

std::string startTls(QVConn *conn, const std::string &host, const std::string &caBundlePath) {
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
  setMinimumTls12(&conn->config);
  if ((result = mbedtls_ssl_setup(&conn->context, &conn->config)) != 0) return libraryText(result);
  if ((result = mbedtls_ssl_set_hostname(&conn->context, host.c_str())) != 0) return libraryText(result);
  mbedtls_ssl_set_bio(&conn->context, conn, qv_bio_send, qv_bio_recv, nullptr);
#if defined(QV_TLS_RECORD_READER)
  mbedtls_ssl_conf_export_keys_cb(&conn->config, qv_export_keys, conn);
#endif

  while ((result = mbedtls_ssl_handshake(&conn->context)) != 0)
    if (!isTryAgain(result)) return handshakeFailure(conn, host, result);
  startRecordReader(conn);
  return std::string();
}

}  // namespace

QVConn *QVConnOpen(const std::string &host, int port, bool tls, const std::string &caBundlePath, std::string *error,
                   const QVConnTimeouts &timeouts) {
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
  if (!tls) return conn;

  const std::string failure = startTls(conn, host, caBundlePath);
  if (failure.empty()) return conn;
  QVConnClose(conn);
  *error = failure;
  return nullptr;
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
    mbedtls_platform_zeroize(conn->serverKey, sizeof conn->serverKey);
  }
  if (conn->socket >= 0) close(conn->socket);
  delete conn;
}

namespace {

// Fills as much of the buffer as the records already received allow, and
// waits only while it has nothing: fewer and larger pieces for the caller.
long readTls(QVConn *conn, void *buffer, size_t size) {
  unsigned char *bytes = static_cast<unsigned char *>(buffer);
  size_t filled = 0;
  while (filled < size) {
    const size_t left = size - filled;
    const size_t want = left > INT_MAX ? INT_MAX : left;
    conn->noWait = filled > 0;
    const int got = mbedtls_ssl_read(&conn->context, bytes + filled, want);
    conn->noWait = false;
    if (got > 0) {
      filled += static_cast<size_t>(got);
      continue;
    }
    if (filled > 0) break;  // the rest, or the end or error after it, comes with the next read
    if (got == 0) return 0;
    if (isTryAgain(got)) continue;
    // Many servers close without a close notification; that is still the end
    // of the stream, and a short body is caught by its length and digest.
    if (got == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || got == MBEDTLS_ERR_SSL_CONN_EOF) return 0;
    return -1;
  }
  return static_cast<long>(filled);
}

enum class QVRecordStep { kData, kNothingYet, kEnd, kError };

// Makes `count` bytes stand in the socket buffer from its read position,
// moving what is left to the front when the rest would not fit. Waits for the
// peer (within the time-out) unless `wait` is false.
QVRecordStep fillSocketBuffer(QVConn *conn, size_t count, bool wait) {
  while (conn->inEnd - conn->inStart < count) {
    if (conn->inStart + count > kQVTlsInBytes) {
      std::memmove(conn->in.get(), conn->in.get() + conn->inStart, conn->inEnd - conn->inStart);
      conn->inEnd -= conn->inStart;
      conn->inStart = 0;
    }
    if (wait && waitForSocket(conn->socket, POLLIN, conn->ioTimeoutMs) != 1) return QVRecordStep::kError;
    const ssize_t got =
        recv(conn->socket, conn->in.get() + conn->inEnd, kQVTlsInBytes - conn->inEnd, wait ? 0 : MSG_DONTWAIT);
    if (got == 0) return QVRecordStep::kEnd;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!wait) return QVRecordStep::kNothingYet;
        continue;
      }
      return QVRecordStep::kError;
    }
    conn->inEnd += static_cast<size_t>(got);
  }
  return QVRecordStep::kData;
}

// Opens the next record: application data goes into `out` (up to `room`
// bytes, the rest kept for the next read), the close notification ends the
// stream, anything damaged or unexpected is an error and stays unread.
QVRecordStep readRecord(QVConn *conn, uint8_t *out, size_t room, size_t *got, bool wait) {
  QVRecordReader &reader = *conn->records;
  *got = 0;
  QVRecordStep step = fillSocketBuffer(conn, QVRecordReader::kHeader, wait);
  if (step != QVRecordStep::kData) return step;
  const uint8_t *header = conn->in.get() + conn->inStart;
  const uint8_t type = header[0];
  const size_t length = static_cast<size_t>(header[3]) << 8 | header[4];
  if (header[1] != 3 || header[2] != 3 || length < QVRecordReader::kOverhead ||
      length > QVRecordReader::kMaxPlain + QVRecordReader::kOverhead)
    return QVRecordStep::kError;
  step = fillSocketBuffer(conn, QVRecordReader::kHeader + length, wait);
  if (step != QVRecordStep::kData) return step;

  const uint8_t *record = conn->in.get() + conn->inStart + QVRecordReader::kHeader;
  const size_t plainLength = length - QVRecordReader::kOverhead;
  uint8_t nonce[QVGcmOpener::kNonceBytes];
  std::memcpy(nonce, reader.salt, sizeof reader.salt);
  std::memcpy(nonce + sizeof reader.salt, record, QVRecordReader::kExplicitNonce);
  // Sequence number, type, version and plaintext length, as the sender sealed them.
  uint8_t aad[13];
  for (int i = 0; i < 8; ++i) aad[i] = static_cast<uint8_t>(reader.sequence >> (56 - 8 * i));
  aad[8] = type;
  aad[9] = 3;
  aad[10] = 3;
  aad[11] = static_cast<uint8_t>(plainLength >> 8);
  aad[12] = static_cast<uint8_t>(plainLength);
  const bool direct = type == MBEDTLS_SSL_MSG_APPLICATION_DATA && plainLength <= room;
  uint8_t *plain = direct ? out : reader.plain.get();
  const uint8_t *sealed = record + QVRecordReader::kExplicitNonce;
  if (!reader.opener.open(nonce, aad, sizeof aad, sealed, plainLength, sealed + plainLength, plain))
    return QVRecordStep::kError;
  ++reader.sequence;
  conn->inStart += QVRecordReader::kHeader + length;

  switch (type) {
    case MBEDTLS_SSL_MSG_APPLICATION_DATA:
      if (direct) {
        *got = plainLength;
      } else {
        *got = std::min(room, plainLength);
        std::memcpy(out, plain, *got);
        reader.plainStart = *got;
        reader.plainEnd = plainLength;
      }
      return QVRecordStep::kData;
    case MBEDTLS_SSL_MSG_ALERT:
      if (plainLength != 2 || plain[0] == MBEDTLS_SSL_ALERT_LEVEL_FATAL) return QVRecordStep::kError;
      if (plain[1] != MBEDTLS_SSL_ALERT_MSG_CLOSE_NOTIFY) return QVRecordStep::kData;  // a warning: read on
      reader.ended = true;
      return QVRecordStep::kEnd;
    case MBEDTLS_SSL_MSG_HANDSHAKE:
      // A request to renegotiate, which this client does not offer: a client may ignore it.
      return QVRecordStep::kData;
    default:
      return QVRecordStep::kError;
  }
}

// Like readTls, on the record reader: fills what the records already received
// allow and waits only while it has nothing.
long readRecords(QVConn *conn, void *buffer, size_t size) {
  QVRecordReader &reader = *conn->records;
  uint8_t *bytes = static_cast<uint8_t *>(buffer);
  size_t filled = std::min(size, reader.plainEnd - reader.plainStart);
  std::memcpy(bytes, reader.plain.get() + reader.plainStart, filled);
  reader.plainStart += filled;
  while (filled < size && !reader.ended) {
    size_t got = 0;
    QVRecordStep step = readRecord(conn, bytes + filled, size - filled, &got, filled == 0);
    if (step == QVRecordStep::kData) {
      reader.emptyRecords = got > 0 ? 0 : reader.emptyRecords + 1;
      filled += got;
      if (reader.emptyRecords <= kQVMaxEmptyRecords) continue;
      step = QVRecordStep::kError;
    }
    if (filled > 0 || step == QVRecordStep::kNothingYet) break;  // an end or error comes with the next read
    return step == QVRecordStep::kEnd ? 0 : -1;
  }
  return static_cast<long>(filled);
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
  return conn->records ? readRecords(conn, buffer, size) : readTls(conn, buffer, size);
}

bool QVConnWriteAll(QVConn *conn, const void *bytes, size_t length) {
  if (conn == nullptr) return false;
  const unsigned char *data = static_cast<const unsigned char *>(bytes);
  return conn->tls ? writeTls(conn, data, length) : writePlain(conn, data, length);
}

std::string QVConnCipherName(QVConn *conn) {
  if (conn == nullptr || !conn->tls) return "plain";
  const char *name = mbedtls_ssl_get_ciphersuite(&conn->context);
  return name != nullptr ? name : "unknown";
}
