#pragma once
// One outgoing TCP connection over IPv4, in plain text or TLS (1.2 or 1.3,
// read and written through the TLS library's own record layer) with the
// peer's certificate checked against a PEM root list.

#include <cstddef>
#include <string>

#include "qv_http_head.h"

struct QVConn;

// Limits on how long the worker waits for the peer. Name look-up cannot be
// bounded this way: getaddrinfo blocks until the resolver gives up.
struct QVConnTimeouts {
  int connectMs = 30000;  // connecting the socket
  int ioMs = 60000;       // each wait for the peer to send or to take data
};

// The open connection, or nullptr with *error set to a text fit for the log.
QVConn *QVConnOpen(const std::string &host, int port, bool tls, const std::string &caBundlePath, std::string *error,
                   const QVConnTimeouts &timeouts = QVConnTimeouts());
// The same over a socket already connected to `host` (the connection owns it
// from here on, and closes it on failure too).
QVConn *QVConnOverSocket(int socket, const std::string &host, bool tls, const std::string &caBundlePath,
                         std::string *error, const QVConnTimeouts &timeouts = QVConnTimeouts());
// Ends TLS with a close notification, frees everything; nullptr is allowed.
void QVConnClose(QVConn *conn);
// Bytes read, 0 at the end of the stream, -1 on an error, a time-out or no connection.
// Over TLS the end is the peer's close notification or a TCP close between
// records; a close inside a record, or a record that fails its checks, is an
// error. Either is reported by the read after the data that came before it.
long QVConnRead(QVConn *conn, void *buffer, size_t size);
// Whether the end of the stream was announced: always for plain connections,
// which have no way to say; over TLS only by the close notification.
bool QVConnEndAnnounced(const QVConn *conn);
// True when every byte was written.
bool QVConnWriteAll(QVConn *conn, const void *bytes, size_t length);
// The negotiated cipher suite's name, or "plain" without TLS.
std::string QVConnCipherName(QVConn *conn);

// The connection as a byte stream for the response reader.
class QVConnStream : public QVByteStream {
 public:
  explicit QVConnStream(QVConn *conn) : m_conn(conn) {}
  long read(uint8_t *buffer, size_t size) override { return QVConnRead(m_conn, buffer, size); }
  bool endAnnounced() const override { return QVConnEndAnnounced(m_conn); }

 private:
  QVConn *m_conn;
};
