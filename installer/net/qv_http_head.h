#pragma once
// Reading an HTTP/1.1 response head: the status line and the header lines
// that the downloader acts on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Where response bytes come from: a connection, or memory in tests and fuzzing.
class QVByteStream {
 public:
  virtual ~QVByteStream() = default;
  // Up to `size` bytes into `buffer`: the count, 0 at the end of the stream,
  // -1 on an error.
  virtual long read(uint8_t *buffer, size_t size) = 0;
  // Whether the end just read was announced by the peer, so that a body that
  // runs until the end is known to be whole (a TLS close notification).
  virtual bool endAnnounced() const { return true; }
};

// Longest response line kept; the rest of a longer line is read as the next line.
constexpr size_t kQVMaxLineBytes = 2047;

enum class QVLineEnd {
  kNewline,    // ended by "\n"
  kFull,       // stopped at kQVMaxLineBytes; the rest stays in the stream
  kEndOfData,  // the stream ended (or failed) after some bytes
  kNoData,     // end of stream before any byte
  kError,      // read error before any byte
};

// One line, a byte at a time so nothing past it is consumed; "\r" is dropped.
QVLineEnd QVReadLineEnd(QVByteStream &stream, std::string *line);
// The same, where only the text matters: the empty line at the end of the stream.
std::string QVReadLine(QVByteStream &stream);

// The integer value of the second space-separated piece; 0 when there is none.
int QVParseStatusLine(const std::string &line);

struct QVResponseHead {
  int status = 0;
  long long length = -1;       // "Content-Length"; -1 when absent or unreadable
  bool rangeAnswered = false;  // a "Content-Range" header came
  long long rangeStart = -1;   // its first byte; -1 when unreadable
  bool chunked = false;        // "Transfer-Encoding: chunked"
  bool redirect = false;       // a "Location" came with a redirecting status
  std::string location;        // the redirect target, as sent
};

// Applies one header line to `head`; true when it is a redirect to follow now.
bool QVApplyHeaderLine(const std::string &line, QVResponseHead *head);

// A head that goes on past these is no answer to a download; a peer that
// trickles one out slowly cannot hold the run for ever.
constexpr size_t kQVMaxHeadLines = 100;
constexpr size_t kQVMaxHeadBytes = 64 * 1024;

enum class QVHeadResult {
  kComplete,   // up to the empty line, the end of the stream or a redirect
  kNoAnswer,   // the stream ended before any byte
  kReadError,  // the stream failed before any byte
  kNotHTTP,    // the first line is not an HTTP status line
  kTooLong,    // more lines or bytes than the limits above
  kCancelled,  // `cancelled` answered yes between two lines
};

// Reads the status line and the header lines up to the empty line, or up to
// the first redirect, which is acted on at once. `cancelled` (may be empty)
// is asked before each header line.
QVHeadResult QVReadResponseHead(QVByteStream &stream, QVResponseHead *head,
                                const std::function<bool()> &cancelled = nullptr);

// Strict unsigned decimal (blanks around allowed); -1 when unreadable or too large.
long long QVParseDecimal(const std::string &text);
