// Every cipher suite the TLS library offers, each against an origin limited
// to that one suite: the download goes through the library's own record
// layer whatever the suite and whatever the TLS version.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <mbedtls/build_info.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/dhm.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_ciphersuites.h>
#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include "net_test_support.h"
#include "qv_download.h"

namespace {

// The server side's certificates, keys and randomness, loaded once.
class QVSuiteKeys {
 public:
  QVSuiteKeys() {
    mbedtls_ctr_drbg_init(&m_random);
    mbedtls_entropy_init(&m_entropy);
    // The chain stops at the first failure, and its order matters: the generator must be seeded
    // before the keys are loaded, because load passes it to the key parser.
    m_ok = psa_crypto_init() == PSA_SUCCESS &&
           mbedtls_ctr_drbg_seed(&m_random, mbedtls_entropy_func, &m_entropy, nullptr, 0) == 0 &&
           m_ec.load("localhost", &m_random) && m_rsa.load("localhost-rsa", &m_random);
  }
  // Both contexts were initialised before anything could fail, so they can be freed even when ok()
  // is false. The two identities free themselves after this body has run.
  ~QVSuiteKeys() {
    mbedtls_ctr_drbg_free(&m_random);
    mbedtls_entropy_free(&m_entropy);
  }
  bool ok() const { return m_ok; }

  // A server configuration for exactly one suite and that suite's TLS version.
  bool configure(mbedtls_ssl_config *config, const int *suite, bool tls13) {
    // The configuration keeps pointers to the suite list, the generator, the certificates and the
    // keys. This object and the list must therefore outlive every connection that uses the
    // configuration.
    if (mbedtls_ssl_config_defaults(config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                    MBEDTLS_SSL_PRESET_DEFAULT) != 0)
      return false;
    const mbedtls_ssl_protocol_version version = tls13 ? MBEDTLS_SSL_VERSION_TLS1_3 : MBEDTLS_SSL_VERSION_TLS1_2;
    // Equal minimum and maximum leave a single version to negotiate, so a handshake cannot succeed
    // with another one.
    mbedtls_ssl_conf_min_tls_version(config, version);
    mbedtls_ssl_conf_max_tls_version(config, version);
    mbedtls_ssl_conf_ciphersuites(config, suite);
    mbedtls_ssl_conf_rng(config, mbedtls_ctr_drbg_random, &m_random);
    // Finite-field Diffie-Hellman suites of TLS 1.2 need a group from the server. The parameters
    // are set for every suite, which does no harm where the key exchange does not use them.
    static const unsigned char p[] = MBEDTLS_DHM_RFC3526_MODP_2048_P_BIN;
    static const unsigned char g[] = MBEDTLS_DHM_RFC3526_MODP_2048_G_BIN;
    return mbedtls_ssl_conf_dh_param_bin(config, p, sizeof p, g, sizeof g) == 0 &&
           mbedtls_ssl_conf_own_cert(config, &m_ec.cert, &m_ec.key) == 0 &&
           mbedtls_ssl_conf_own_cert(config, &m_rsa.cert, &m_rsa.key) == 0;
  }

 private:
  struct Identity {
    mbedtls_x509_crt cert;
    mbedtls_pk_context key;
    Identity() {
      mbedtls_x509_crt_init(&cert);
      mbedtls_pk_init(&key);
    }
    ~Identity() {
      mbedtls_x509_crt_free(&cert);
      mbedtls_pk_free(&key);
    }
    bool load(const std::string &name, mbedtls_ctr_drbg_context *random) {
      // The comparison with 0 is strict on purpose: the certificate parser returns a positive
      // count when only some certificates in a file could be read, and that must fail too.
      return mbedtls_x509_crt_parse_file(&cert, QVOriginServer::caFile(name + ".pem").c_str()) == 0 &&
             mbedtls_pk_parse_keyfile(&key, QVOriginServer::caFile(name + ".key").c_str(), nullptr,
                                      mbedtls_ctr_drbg_random, random) == 0;
    }
  };

  mbedtls_ctr_drbg_context m_random;
  mbedtls_entropy_context m_entropy;
  Identity m_ec;
  Identity m_rsa;
  bool m_ok = false;
};

// One connection on 127.0.0.1: the handshake, the request head, then a body
// without a length that ends with the close notification.
class QVSuiteOrigin {
 public:
  // The socket is bound and listening before the thread starts, so port() is valid once the
  // constructor returns. A client that connects before accept is reached waits in the queue.
  QVSuiteOrigin(QVSuiteKeys &keys, int suite, bool tls13, size_t bodyBytes) : m_keys(keys), m_body(bodyBytes) {
    m_suite[0] = suite;
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address has port 0, so the system chooses a free one. getsockname then overwrites the
    // address with the real port, and size is both its input and its output.
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) == 0 && listen(m_listener, 1) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) == 0)
      m_port = ntohs(address.sin_port);
    // Started last, because serve reads the listener and the suite list set above.
    m_thread = std::thread([this, tls13] { serve(tls13); });
  }
  ~QVSuiteOrigin() {
    // Wakes the thread if it still waits in accept because no client came; otherwise join would
    // never return. The descriptor is closed only after the join, so the thread cannot use a
    // number that has been given to another file.
    shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    close(m_listener);
  }
  int port() const { return m_port; }
  // The server's own failure, when it had one.
  const std::string &failure() const { return m_failure; }

 private:
  void serve(bool tls13) {
    // The client, configuration and session are all initialised before the first branch, so the
    // three frees at the end are valid on every path, including the one where accept failed.
    mbedtls_net_context client;
    mbedtls_net_init(&client);
    client.fd = accept(m_listener, nullptr, nullptr);
    const int on = 1;  // no waiting for delayed acknowledgements between handshake messages
    if (client.fd >= 0) setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    mbedtls_ssl_config config;
    mbedtls_ssl_config_init(&config);
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init(&ssl);
    if (client.fd < 0) {
      m_failure = "no connection";
    } else if (!m_keys.configure(&config, m_suite, tls13) || mbedtls_ssl_setup(&ssl, &config) != 0) {
      m_failure = "server set-up failed";
    } else {
      mbedtls_ssl_set_bio(&ssl, &client, mbedtls_net_send, mbedtls_net_recv, nullptr);
      answer(&ssl);
    }
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&config);
    mbedtls_net_free(&client);
  }

  void answer(mbedtls_ssl_context *ssl) {
    int result = 0;
    // The two "want" results mean the handshake should be called again; any other non-zero result
    // ends it.
    while ((result = mbedtls_ssl_handshake(ssl)) != 0) {
      if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) {
        m_failure = "server handshake failed: -0x" + std::to_string(-result);
        return;
      }
    }
    std::string head;
    unsigned char byte = 0;
    // Reading one byte at a time stops exactly at the blank line that ends the request. A failed
    // read or a close also ends the loop, and the answer is then attempted all the same.
    while (head.find("\r\n\r\n") == std::string::npos && mbedtls_ssl_read(ssl, &byte, 1) == 1)
      head.push_back(static_cast<char>(byte));
    const std::vector<uint8_t> body = QVPatternBytes(static_cast<long long>(m_body));
    std::string answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    answer.append(body.begin(), body.end());
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(answer.data());
    // One write call takes at most one record's worth of data, so the 40000-byte body needs
    // several. The loop advances by the count that was accepted.
    for (size_t sent = 0; sent < answer.size();) {
      result = mbedtls_ssl_write(ssl, bytes + sent, answer.size() - sent);
      if (result <= 0) {
        m_failure = "server write failed";
        return;
      }
      sent += static_cast<size_t>(result);
    }
    // With no length in the head, this notification is how the client learns that the body is
    // complete and not cut off.
    mbedtls_ssl_close_notify(ssl);
  }

  QVSuiteKeys &m_keys;
  size_t m_body;
  // The library expects a list that ends in 0, so the second element stays 0 and the constructor
  // fills only the first.
  int m_suite[2] = {0, 0};
  int m_listener = -1;
  int m_port = 0;
  std::string m_failure;
  std::thread m_thread;
};

// The suites a client without pre-shared keys offers. Static ECDH with an
// RSA-signed certificate is left out: the test root signs with ECDSA.
std::vector<int> qv_offered_suites() {
  std::vector<int> suites;
  for (const int *id = mbedtls_ssl_list_ciphersuites(); *id != 0; ++id) {
    const std::string name = mbedtls_ssl_get_ciphersuite_name(*id);
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    if (name.find("PSK") == std::string::npos && name.rfind("TLS-ECDH-RSA-", 0) != 0) suites.push_back(*id);
  }
  return suites;
}

TEST(QVTlsSuites, EverySuiteCarriesADownloadToItsCloseNotification) {
  QVSuiteKeys keys;
  ASSERT_TRUE(keys.ok());
  const std::vector<int> suites = qv_offered_suites();
  int tls13Suites = 0;
  for (int suite : suites) {
    const std::string name = mbedtls_ssl_get_ciphersuite_name(suite);
    SCOPED_TRACE(name);
    const bool tls13 = name.rfind("TLS1-3-", 0) == 0;
    tls13Suites += tls13;
    // An origin serves one connection, so each suite gets its own. Declared before the download,
    // it is destroyed after it.
    QVSuiteOrigin origin(keys, suite, tls13, 40000);
    QVTempDir dir;
    QVRecordingSink sink;
    QVDownload download(&sink, QVOriginServer::caFile("roots.pem"));
    std::string error;
    const bool fetched =
        download.fetchOneURL("https://localhost:" + std::to_string(origin.port()) + "/file", dir.file("f"), &error);
    EXPECT_TRUE(fetched) << error << " " << origin.failure();
    // Checks on the file would only repeat the failure. The loop goes on, so one broken suite does
    // not hide the others.
    if (!fetched) continue;
    EXPECT_EQ(QVReadFileBytes(dir.file("f")), QVPatternBytes(40000));
    // The logged name shows that the connection really used the suite under test.
    EXPECT_TRUE(sink.logged("  TLS established, " + name));
  }
  // A library built with few suites would let the loop pass while testing little, so the counts
  // are checked as well.
  EXPECT_GE(tls13Suites, 3);
  EXPECT_GE(suites.size(), 60u);  // every family: GCM, CCM, ChaCha20, CBC, Camellia, ARIA
}

}  // namespace
