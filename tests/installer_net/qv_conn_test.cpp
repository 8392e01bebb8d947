// QVConn: connecting, time-outs, writes to a closed peer, and TLS with the
// test certificate authority.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "origin_fixture.h"
#include "qv_conn.h"

namespace {

// A listening socket on 127.0.0.1 that the test itself drives.
class QVLocalListener {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, and getsockname reads the
  // choice back. If a step fails, m_port keeps its 0, which a test can check before it goes on.
  explicit QVLocalListener(int backlog) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) == 0 && listen(m_fd, backlog) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~QVLocalListener() {
    for (int fd : m_clients) close(fd);
    if (m_fd >= 0) close(m_fd);
  }
  int port() const { return m_port; }
  // Blocks until a client connects. The returned descriptor is the caller's to close; the
  // destructor does not know of it.
  int accept() { return ::accept(m_fd, nullptr, nullptr); }
  // Fills the accept queue with connections nobody accepts, so that the
  // next connection attempt is left unanswered.
  void fillBacklog() {
    // The sockets are non-blocking, so connect returns at once even where no answer comes. The
    // descriptors stay open in m_clients, because closing one could give up its place in the
    // queue.
    for (int i = 0; i < 8; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(m_port));
      connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
      m_clients.push_back(fd);
    }
    // The handshakes go on in the kernel after connect has returned; the pause lets them settle
    // before the test's own attempt.
    usleep(200 * 1000);
  }

 private:
  int m_fd = -1;
  int m_port = 0;
  std::vector<int> m_clients;
};

std::string todayInLocalTime() {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TEST(QVConn, RefusedOrImpossibleConnections) {
  int closedPort = 0;
  {
    QVLocalListener listener(1);
    closedPort = listener.port();
  }
  struct Case {
    std::string host;
    int port;
  };
  // 70000 is above the largest port, 65535; cut to 16 bits it would become 4464 and could reach
  // something else. The error still names the port as given, and speaks of the connection although
  // the root list does not exist.
  const Case cases[] = {{"127.0.0.1", closedPort}, {"127.0.0.1", 70000}, {"127.0.0.1", 0}, {"", 80}};
  for (const Case &c : cases) {
    std::string error;
    EXPECT_EQ(QVConnOpen(c.host, c.port, true, "/nonexistent/roots.pem", &error), nullptr);
    EXPECT_EQ(error, "cannot connect to " + c.host + ":" + std::to_string(c.port));
  }
}

// With the queue full the attempt is left hanging, so connectMs has to end it. It allows 300 ms;
// the limit of 3 s leaves room for a slow machine.
TEST(QVConn, AnUnansweredConnectGivesUp) {
  QVLocalListener listener(0);
  ASSERT_NE(listener.port(), 0);
  listener.fillBacklog();
  QVConnTimeouts timeouts;
  timeouts.connectMs = 300;
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  QVConn *conn = QVConnOpen("127.0.0.1", listener.port(), false, "", &error, timeouts);
  if (conn != nullptr) {
    QVConnClose(conn);
    GTEST_SKIP() << "this kernel answered a connection beyond the backlog";
  }
  EXPECT_EQ(error, "cannot connect to 127.0.0.1:" + std::to_string(listener.port()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

// Writing to a socket whose peer has gone raises SIGPIPE by default, which would end the whole
// test program. The connection has to report false instead.
TEST(QVConn, WritingToAClosedPeerFailsWithoutASignal) {
  QVLocalListener listener(4);
  std::string error;
  QVConn *conn = QVConnOpen("127.0.0.1", listener.port(), false, "", &error);
  ASSERT_NE(conn, nullptr) << error;
  EXPECT_EQ(QVConnCipherName(conn), "plain");
  close(listener.accept());
  const std::vector<char> block(1 << 16, 'x');
  bool failed = false;
  // The first writes may still succeed, since the kernel buffers them before it learns of the
  // close. 64 blocks of 65536 bytes, 4 MiB in all, bound the loop.
  for (int i = 0; i < 64 && !failed; ++i) failed = !QVConnWriteAll(conn, block.data(), block.size());
  EXPECT_TRUE(failed);  // and the process is still here to say so
  QVConnClose(conn);
}

// A null connection is a valid argument for these four calls. RefusesVersionsBelowTls12 relies on
// that when it closes the result of a failed open without a check.
TEST(QVConn, NoConnection) {
  char byte = 0;
  EXPECT_EQ(QVConnRead(nullptr, &byte, 1), -1);
  EXPECT_FALSE(QVConnWriteAll(nullptr, &byte, 1));
  EXPECT_EQ(QVConnCipherName(nullptr), "plain");
  QVConnClose(nullptr);
}

using QVTlsTest = QVOriginTest;

TEST_F(QVTlsTest, DownloadsOverVerifiedTls) {
  const size_t mark = server().logMark();
  struct Case {
    const char *listener;
    const char *suitePrefix;
  };
  // The default listener speaks TLS 1.3 and, like most servers, sends session
  // tickets after the handshake: records without data that are read past.
  const Case cases[] = {{"https", "TLS1-3-"},
                        {"tls12", "TLS-ECDHE-ECDSA-"},
                        {"tls13", "TLS1-3-"},
                        {"tls12rsa", "TLS-ECDHE-RSA-"},
                        {"tls13rsa", "TLS1-3-"},
                        {"tls12dhe", "TLS-DHE-RSA-"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.listener);
    QVRecordingSink sink;
    const std::string path = m_dir.file(c.listener);
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(downloader(&sink)->fetchOneURL(url(c.listener, "/file/70000"), path, &error)) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(70000));
    const std::vector<std::string> logs = sink.logs();
    // ASSERT, because the next lines index the first two entries. A result of 0 from rfind with
    // position 0 means that the line begins with the prefix.
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[0], "connecting to localhost:" + std::to_string(server().port(c.listener)) + " over https");
    EXPECT_EQ(logs[1].rfind(std::string("  TLS established, ") + c.suitePrefix, 0), 0u) << logs[1];
  }
  const std::vector<std::string> requests = server().requestsFor("/file/70000", mark);
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_NE(requests[0].find("\r\nHost: localhost\r\n"), std::string::npos);
}

// How a TLS body ends: a length says where; without one only the close
// notification does, and a bare TCP close could be a cut.
TEST_F(QVTlsTest, TheEndOfABodyWithAndWithoutCloseNotification) {
  struct Case {
    const char *listener;
    const char *path;
    long long size;
    const char *error;  // "" for a whole file
  };
  const Case cases[] = {
      {"tls12", "/noclosenotify/50000", 50000, ""},
      {"tls13", "/noclosenotify/50000", 50000, ""},
      {"tls12", "/nolengthnotify/30000", 30000, ""},
      {"tls13", "/nolengthnotify/30000", 30000, ""},
      {"tls12", "/nolength/30000", 30000, "connection closed early (30000 bytes, without the TLS close notification)"},
      {"tls13", "/nolength/30000", 30000, "connection closed early (30000 bytes, without the TLS close notification)"},
      {"https", "/cut/1000/300", 300, "connection closed early (300 of 1000 bytes)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.listener) + c.path);
    const std::string path = m_dir.file("body");
    // The cases share one file name. A file left by the previous case would be taken as a partial
    // download and resumed.
    unlink(path.c_str());
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    // An empty error text marks the cases that must succeed. In the failing ones the bytes that
    // did arrive stay in the file: 300 of 1000 for /cut/1000/300.
    EXPECT_EQ(downloader(&m_sink)->fetchOneURL(url(c.listener, c.path), path, &error), *c.error == '\0');
    EXPECT_EQ(error, c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(c.size));
  }
}

TEST_F(QVTlsTest, CertificateFailuresExplainThemselves) {
  // A certificate that has expired and one that is not valid yet get the same text, since a wrong
  // clock can cause both.
  const std::string outOfDate =
      "localhost: the server's certificate looks out of date, but the more likely cause is this Mac's own clock: it "
      "currently says " +
      todayInLocalTime() +
      ". Set the date and time correctly (a dead PRAM battery resets it at every boot) and try again.";
  struct Case {
    const char *listener;
    std::string error;
  };
  const Case cases[] = {
      {"expired", outOfDate},
      {"notyet", outOfDate},
      {"unknownroot",
       "localhost: the server's certificate is not signed by any root this app carries. The bundled root list ages; a "
       "newer one can be dropped in beside the app."},
      {"wrongname", "localhost: the server's certificate is for a different host name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.listener);
    std::string error;
    // fetchURLs is the call that retries, so the empty m_sleeps shows that a certificate failure
    // ends the source at the first attempt.
    EXPECT_FALSE(downloader(&m_sink)->fetchURLs({url(c.listener, "/file/10")}, m_dir.file("c"), &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(m_sleeps.empty());
  }
  EXPECT_TRUE(server().requestsFor("/file/10").empty());  // no request ever went out
}

TEST_F(QVTlsTest, RootLists) {
  std::string error;
  // A damaged block among good ones: the good ones still serve.
  ASSERT_TRUE(downloader(&m_sink, "roots-damaged.pem")->fetchOneURL(url("https", "/file/100"), m_dir.file("d"), &error))
      << error;
  // Neither list lets the download go ahead. The message starts with the path and ends with a
  // negative hexadecimal code in brackets; the text between them is not compared.
  for (const char *list : {"missing.pem", "roots-garbage.pem"}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(downloader(&m_sink, list)->fetchOneURL(url("https", "/file/100"), m_dir.file("e"), &error));
    const std::string prefix = "could not read the root certificate list (" + QVOriginServer::caFile(list) + "): ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_EQ(error.back(), ')');
    EXPECT_NE(error.find(" (-0x"), std::string::npos) << error;
  }
}

TEST_F(QVTlsTest, RefusesVersionsBelowTls12) {
  if (server().port("tls11") == 0) GTEST_SKIP() << "this system's OpenSSL offers no TLS 1.1 server";
  std::string error;
  QVConn *conn = QVConnOpen("localhost", server().port("tls11"), true, QVOriginServer::caFile("roots.pem"), &error);
  EXPECT_EQ(conn, nullptr);
  QVConnClose(conn);
  EXPECT_EQ(error.rfind("TLS handshake with localhost failed: ", 0), 0u) << error;
}

TEST_F(QVTlsTest, ConnectionLevelReadsAndWrites) {
  std::string error;
  QVConn *conn = QVConnOpen("localhost", server().port("https"), true, QVOriginServer::caFile("roots.pem"), &error);
  ASSERT_NE(conn, nullptr) << error;
  EXPECT_NE(QVConnCipherName(conn), "plain");
  const std::string request = "GET /file/20 HTTP/1.1\r\nHost: localhost\r\n\r\n";
  ASSERT_TRUE(QVConnWriteAll(conn, request.data(), request.size()));
  std::string answer;
  char buffer[4096];
  long got = 0;
  // A read of 0 is the end and -1 an error; got keeps whichever came last. The limit of 100 reads
  // bounds the loop.
  for (int i = 0; i < 100 && (got = QVConnRead(conn, buffer, sizeof buffer)) > 0; ++i) answer.append(buffer, static_cast<size_t>(got));
  EXPECT_EQ(got, 0);  // the server's close notification ends the stream
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  const std::vector<uint8_t> body = QVPatternBytes(20);
  // The size check keeps the subtraction from wrapping: for an answer of 5 bytes, size() - 20
  // would be a huge position and substr would throw.
  EXPECT_EQ(answer.size() >= 20 ? answer.substr(answer.size() - 20) : std::string(),
            std::string(body.begin(), body.end()));
  QVConnClose(conn);
}

int qv_connect_loopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the relay does to one of the server's records.
enum class QVRelayAct {
  kFlipByte,      // damages a byte in the middle
  kReplay,        // sends the record a second time
  kInjectAlert,   // puts a plaintext close notification alert before it
  kCutInside,     // sends half of it, then closes both connections
  kCloseBetween,  // closes both connections instead of sending it
};

// Passes one connection through to the origin server and acts on the
// server's n-th record of type application data (counted from 0; in TLS 1.3
// the encrypted handshake counts too): a network or an attacker in between.
class QVRecordRelay {
 public:
  // The listener is set up before the constructor returns, so port() can be used at once. The
  // thread starts in the body, when the members it uses have been set.
  QVRecordRelay(int serverPort, QVRelayAct act, int record)
      : m_listener(1), m_serverPort(serverPort), m_act(act), m_record(record) {
    m_thread = std::thread([this] { relay(); });
  }
  // Waits for relay() to end, which needs a client that has connected, as accept blocks until
  // then. Close that connection before the relay goes out of scope, or the wait can last until
  // poll gives up.
  ~QVRecordRelay() { m_thread.join(); }
  int port() const { return m_listener.port(); }

 private:
  // A TLS record starts with 5 bytes: one for the type, two for the version and two for the
  // length. Type 23 is application data.
  enum { kHeader = 5, kApplicationData = 23 };

  // Runs on m_thread. Bytes from the client go through unchanged; bytes from the server are
  // collected in m_fromServer and leave as whole records. Both sockets are closed at the end, so
  // each side sees the connection end.
  void relay() {
    const int client = m_listener.accept();
    const int server = qv_connect_loopback(m_serverPort);
    char buffer[16384];
    for (bool open = client >= 0 && server >= 0; open;) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(ends, 2, 10000) <= 0) break;
      for (int side = 0; side < 2 && open; ++side) {
        if (ends[side].revents == 0) continue;
        const ssize_t got = recv(ends[side].fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
          open = false;
        } else if (side == 0) {
          open = sendAll(server, buffer, static_cast<size_t>(got));
        } else {
          m_fromServer.append(buffer, static_cast<size_t>(got));
          open = forwardRecords(client);
        }
      }
    }
    if (client >= 0) close(client);
    if (server >= 0) close(server);
  }

  static bool sendAll(int fd, const char *bytes, size_t length) {
    return send(fd, bytes, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
  }

  // Sends every whole record received so far; false once the relay closes.
  bool forwardRecords(int client) {
    while (m_fromServer.size() >= kHeader) {
      // The length is big-endian: bytes 0x01 and 0x2C give 300. The cast to uint8_t comes first
      // because char may be signed, and a byte such as 0x90 would then turn negative.
      const size_t length = static_cast<size_t>(static_cast<uint8_t>(m_fromServer[3])) << 8 |
                            static_cast<uint8_t>(m_fromServer[4]);
      if (m_fromServer.size() < kHeader + length) break;
      std::string record = m_fromServer.substr(0, kHeader + length);
      m_fromServer.erase(0, kHeader + length);
      // The order of the conditions matters: m_seen goes up only for application data. With
      // m_record 12 the thirteenth such record is the target.
      const bool target = record[0] == kApplicationData && m_seen++ == m_record;
      if (!target) {
        if (!sendAll(client, record.data(), record.size())) return false;
        continue;
      }
      switch (m_act) {
        case QVRelayAct::kFlipByte:
          // One changed bit, at index 55 for a length of 100, makes the integrity check fail. The
          // header stays whole, so the reader still finds where the record ends.
          record[kHeader + length / 2] ^= 0x20;
          break;
        case QVRelayAct::kReplay:
          // The copy is well formed, but TLS numbers records implicitly, so it no longer passes
          // the check under the next number.
          record += record;
          break;
        case QVRelayAct::kInjectAlert:
          // The length 7 is given because the bytes contain zeros; without it the string would
          // stop after the first three.
          record.insert(0, std::string("\x15\x03\x03\x00\x02\x01\x00", 7));
          break;
        case QVRelayAct::kCutInside:
          sendAll(client, record.data(), kHeader + length / 2);
          return false;
        case QVRelayAct::kCloseBetween:
          return false;
      }
      if (!sendAll(client, record.data(), record.size())) return false;
    }
    return true;
  }

  QVLocalListener m_listener;
  int m_serverPort;
  QVRelayAct m_act;
  int m_record;
  int m_seen = 0;
  std::string m_fromServer;
  std::thread m_thread;
};

// Sends a request for a file of `size` bytes and reads the answer in pieces
// of the given sizes, in turn; the bytes read until the end or an error.
std::string qv_read_answer(QVConn *conn, long long size, const std::vector<size_t> &pieces, long *last) {
  const std::string request = "GET /file/" + std::to_string(size) + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
  EXPECT_TRUE(QVConnWriteAll(conn, request.data(), request.size()));
  std::string answer;
  // Sets the upper limit for the pieces: an entry above 20000 would let the read run past the
  // buffer.
  std::vector<char> buffer(20000);
  // Pieces {1, 5, 3} ask for 1, 5, 3, 1 bytes and so on; the list must not be empty. *last ends as
  // 0 or negative.
  for (size_t i = 0;; ++i) {
    *last = QVConnRead(conn, buffer.data(), pieces[i % pieces.size()]);
    if (*last <= 0) break;
    answer.append(buffer.data(), static_cast<size_t>(*last));
  }
  return answer;
}

// Cuts off the head, up to the first blank line, and nothing else: a chunked body would keep its
// framing. Without a complete head the result is empty.
std::string qv_body_of(const std::string &answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

TEST_F(QVTlsTest, ReadsOfAnySizeGiveTheStreamAsSent) {
  // A TLS record holds at most 16384 bytes of data. Some sizes lie just around that; the small
  // ones need several reads for one record, so its rest has to be kept between reads.
  const std::vector<std::vector<size_t>> patterns = {{1, 5, 3}, {16383, 16384, 16385}, {100, 20000, 7}, {20000}};
  const std::vector<uint8_t> expected = QVPatternBytes(70000);
  for (const std::vector<size_t> &pieces : patterns) {
    std::string error;
    QVConn *conn = QVConnOpen("localhost", server().port("https"), true, QVOriginServer::caFile("roots.pem"), &error);
    ASSERT_NE(conn, nullptr) << error;
    long last = 0;
    const std::string body = qv_body_of(qv_read_answer(conn, 70000, pieces, &last));
    EXPECT_EQ(last, 0) << pieces[0];
    EXPECT_TRUE(body == std::string(expected.begin(), expected.end())) << pieces[0] << ": " << body.size();
    QVConnClose(conn);
  }
}

// Whatever the network does to a record, the reader hands out exactly the
// bytes before it and then reports the failure (or, for a close between
// records, an end the peer did not announce) without waiting for more.
TEST_F(QVTlsTest, TamperedRecordsEndTheStreamAfterTheGoodBytes) {
  struct Case {
    QVRelayAct act;
    long last;
  };
  // A close between records looks like an ordinary end of the TCP stream and reads as 0; the other
  // four acts give an error.
  const Case cases[] = {{QVRelayAct::kFlipByte, -1},   {QVRelayAct::kReplay, -1},
                        {QVRelayAct::kInjectAlert, -1}, {QVRelayAct::kCutInside, -1},
                        {QVRelayAct::kCloseBetween, 0}};
  const std::vector<uint8_t> expected = QVPatternBytes(300000);
  for (const char *listener : {"tls12", "tls13"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(listener) + " act " + std::to_string(static_cast<int>(c.act)));
      // Record 12 has to lie behind 50000 bytes of the body and before its end at 300000, or the
      // size checks below fail.
      QVRecordRelay relay(server().port(listener), c.act, 12);
      std::string error;
      // The host stays localhost and only the port is the relay's, so the certificate check passes
      // as with the server itself.
      QVConn *conn = QVConnOpen("localhost", relay.port(), true, QVOriginServer::caFile("roots.pem"), &error);
      ASSERT_NE(conn, nullptr) << error;
      const auto started = std::chrono::steady_clock::now();
      long last = 0;
      const std::string body = qv_body_of(qv_read_answer(conn, 300000, {20000, 3000}, &last));
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
      EXPECT_EQ(last, c.last);
      // Holds for the injected alert too: a close notification that came unencrypted must not
      // count as the peer's word.
      EXPECT_FALSE(QVConnEndAnnounced(conn));
      EXPECT_GT(body.size(), 50000u);
      EXPECT_LT(body.size(), expected.size());
      EXPECT_TRUE(body == std::string(expected.begin(), expected.begin() + static_cast<long>(body.size())));
      char byte = 0;
      EXPECT_EQ(QVConnRead(conn, &byte, 1), last) << "the end stays reported";
      QVConnClose(conn);
    }
  }
}

}  // namespace

namespace {

using QVConnFallbackTest = QVOriginTest;

// The first address hangs until its 300 ms are over, then the second serves the file. The sizes 10
// and 4321 tell which one it came from.
TEST_F(QVConnFallbackTest, AnUnansweredAddressMovesOnToTheNext) {
  QVLocalListener silent(0);
  silent.fillBacklog();
  auto download = downloader(&m_sink);
  QVConnTimeouts timeouts;
  timeouts.connectMs = 300;
  // Replaces the whole set of time-outs from the fixture, so ioMs goes back to the default of
  // QVConnTimeouts.
  download->setTimeouts(timeouts);
  const std::string path = m_dir.file("fallback");
  const std::string unanswered = "http://127.0.0.1:" + std::to_string(silent.port()) + "/file/10";
  std::string error;
  ASSERT_TRUE(download->fetchURLs({unanswered, http("/file/4321")}, path, &error)) << error;
  EXPECT_EQ(QVReadFileBytes(path), QVPatternBytes(4321));
  EXPECT_TRUE(m_sleeps.empty());  // a connect failure is not retried at the same address
}

}  // namespace
