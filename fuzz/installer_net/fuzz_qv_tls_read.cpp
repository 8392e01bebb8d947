// The TLS read path of the download connection as a server drives it: after a
// real handshake over a socket pair, a server of the TLS library sends what
// the input asks for (application data, alerts of any level and kind, the
// close notification, raw bytes that are no proper record, a close at any
// point) and the connection reads it in pieces whose sizes the input chooses.
//
// Input: byte 0 picks the protocol version (bit 0: TLS 1.2, else 1.3) and the
// read size (the other bits); then steps of one kind byte and its operands.
// What must hold: the bytes read are exactly the data sent, in order, up to
// the first raw bytes; a read ends the stream once and stays ended; the end is
// announced only after the close notification.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include "qv_conn.h"

namespace {

const std::string kCaDir = QV_FUZZ_CA_DIR;

enum Step : uint8_t { kData, kAlert, kCloseNotify, kRaw, kClose, kSteps };

struct Script {
  bool tls12 = false;
  size_t readSize = 1;
  std::vector<uint8_t> steps;  // the input after byte 0
};

int sendAll(void *context, const unsigned char *bytes, size_t length) {
  const ssize_t sent = send(*static_cast<int *>(context), bytes, length, MSG_NOSIGNAL);
  return sent < 0 ? MBEDTLS_ERR_NET_SEND_FAILED : static_cast<int>(sent);
}

int receive(void *context, unsigned char *buffer, size_t size) {
  const ssize_t got = recv(*static_cast<int *>(context), buffer, size, 0);
  return got < 0 ? MBEDTLS_ERR_NET_RECV_FAILED : static_cast<int>(got);
}

// The server's side: handshake, then the script; the data it sent in order
// before anything that breaks the record stream.
class Server {
 public:
  explicit Server(int socket) : m_socket(socket) {
    mbedtls_ssl_init(&m_ssl);
    mbedtls_ssl_config_init(&m_config);
    mbedtls_x509_crt_init(&m_cert);
    mbedtls_pk_init(&m_key);
    mbedtls_entropy_init(&m_entropy);
    mbedtls_ctr_drbg_init(&m_random);
  }
  ~Server() {
    mbedtls_ssl_free(&m_ssl);
    mbedtls_ssl_config_free(&m_config);
    mbedtls_x509_crt_free(&m_cert);
    mbedtls_pk_free(&m_key);
    mbedtls_ctr_drbg_free(&m_random);
    mbedtls_entropy_free(&m_entropy);
    close(m_socket);
  }

  bool setUp(bool tls12) {
    if (mbedtls_ctr_drbg_seed(&m_random, mbedtls_entropy_func, &m_entropy, nullptr, 0) != 0) return false;
    if (mbedtls_x509_crt_parse_file(&m_cert, (kCaDir + "/localhost.pem").c_str()) != 0) return false;
    if (mbedtls_pk_parse_keyfile(&m_key, (kCaDir + "/localhost.key").c_str(), nullptr, mbedtls_ctr_drbg_random,
                                 &m_random) != 0)
      return false;
    if (mbedtls_ssl_config_defaults(&m_config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                    MBEDTLS_SSL_PRESET_DEFAULT) != 0)
      return false;
    mbedtls_ssl_conf_rng(&m_config, mbedtls_ctr_drbg_random, &m_random);
    if (mbedtls_ssl_conf_own_cert(&m_config, &m_cert, &m_key) != 0) return false;
    const mbedtls_ssl_protocol_version version = tls12 ? MBEDTLS_SSL_VERSION_TLS1_2 : MBEDTLS_SSL_VERSION_TLS1_3;
    mbedtls_ssl_conf_min_tls_version(&m_config, version);
    mbedtls_ssl_conf_max_tls_version(&m_config, version);
    if (mbedtls_ssl_setup(&m_ssl, &m_config) != 0) return false;
    mbedtls_ssl_set_bio(&m_ssl, &m_socket, sendAll, receive, nullptr);
    return true;
  }

  bool handshake() {
    int result;
    while ((result = mbedtls_ssl_handshake(&m_ssl)) != 0)
      if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) return false;
    return true;
  }

  void play(const std::vector<uint8_t> &steps) {
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < steps.size() ? steps[at++] : 0; };
    while (at < steps.size() && !m_broken) {
      switch (next() % kSteps) {
        case kData: {
          const size_t length = 1 + next() * 97u;  // up to about 24 KiB: records of every size
          std::vector<unsigned char> data(length);
          for (size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(m_sent.size() + i);
          if (!writeAll(data)) return;
          m_sent.insert(m_sent.end(), data.begin(), data.end());
          break;
        }
        case kAlert: {
          const uint8_t level = next() % 3;  // 0 is no level at all
          const uint8_t description = next();
          if (mbedtls_ssl_send_alert_message(&m_ssl, level, description) != 0) return;
          // A warning whose description is close_notify is the close notification itself.
          if (level == MBEDTLS_SSL_ALERT_LEVEL_WARNING && description == MBEDTLS_SSL_ALERT_MSG_CLOSE_NOTIFY)
            m_notified = true;
          if (level != MBEDTLS_SSL_ALERT_LEVEL_WARNING || m_notified) m_broken = true;
          break;
        }
        case kCloseNotify:
          if (mbedtls_ssl_close_notify(&m_ssl) != 0) return;
          m_notified = true;
          m_broken = true;  // nothing after it counts
          break;
        case kRaw: {
          std::vector<uint8_t> raw(next() % 24);
          for (uint8_t &byte : raw) byte = next();
          if (!raw.empty()) m_broken = true;
          if (send(m_socket, raw.data(), raw.size(), MSG_NOSIGNAL) < 0) return;
          break;
        }
        case kClose:
          m_broken = true;
          break;
      }
    }
  }

  const std::vector<uint8_t> &sent() const { return m_sent; }
  bool notified() const { return m_notified; }

 private:
  bool writeAll(const std::vector<unsigned char> &data) {
    size_t done = 0;
    while (done < data.size()) {
      const int wrote = mbedtls_ssl_write(&m_ssl, data.data() + done, data.size() - done);
      if (wrote == MBEDTLS_ERR_SSL_WANT_READ || wrote == MBEDTLS_ERR_SSL_WANT_WRITE) continue;
      if (wrote <= 0) return false;
      done += static_cast<size_t>(wrote);
    }
    return true;
  }

  int m_socket;
  bool m_broken = false;
  bool m_notified = false;
  std::vector<uint8_t> m_sent;
  mbedtls_ssl_context m_ssl;
  mbedtls_ssl_config m_config;
  mbedtls_x509_crt m_cert;
  mbedtls_pk_context m_key;
  mbedtls_entropy_context m_entropy;
  mbedtls_ctr_drbg_context m_random;
};

void check(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "TLS read path: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  Script script;
  script.tls12 = (data[0] & 1) != 0;
  script.readSize = 1 + (data[0] >> 1) * 521u;  // 1 byte to about 64 KiB
  script.steps.assign(data + 1, data + size);

  // The library's crypto layer is set up once per process, before any key is read.
  static const bool psaReady = psa_crypto_init() == PSA_SUCCESS;
  if (!psaReady) return 0;
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return 0;
  Server server(sockets[1]);
  if (!server.setUp(script.tls12)) {
    close(sockets[0]);
    return 0;
  }
  // The server plays its part on a thread of its own, and closes its end
  // when done, so every read below ends.
  std::thread serverSide([&] {
    if (server.handshake()) server.play(script.steps);
    shutdown(sockets[1], SHUT_RDWR);
  });
  std::string error;
  QVConnTimeouts timeouts;
  timeouts.ioMs = 5000;
  QVConn *conn = QVConnOverSocket(sockets[0], "localhost", true, kCaDir + "/roots.pem", &error, timeouts);
  std::vector<uint8_t> received;
  long last = 1;
  if (conn != nullptr) {
    std::vector<uint8_t> buffer(script.readSize);
    while ((last = QVConnRead(conn, buffer.data(), buffer.size())) > 0)
      received.insert(received.end(), buffer.begin(), buffer.begin() + last);
  }
  serverSide.join();
  if (conn != nullptr) {
    const std::vector<uint8_t> &sent = server.sent();
    check(received.size() <= sent.size(), "more bytes read than were sent");
    check(std::equal(received.begin(), received.end(), sent.begin()), "the bytes read differ from those sent");
    // Once ended, the stream stays ended.
    uint8_t more[16];
    check(QVConnRead(conn, more, sizeof more) == last, "a read after the end gave something else");
    if (QVConnEndAnnounced(conn)) check(server.notified() && received == sent && last == 0, "an end announced falsely");
    if (server.notified() && last == 0) check(received == sent, "data lost before the close notification");
    QVConnClose(conn);
  }
  return 0;
}
