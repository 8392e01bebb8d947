// Addresses, response heads and bodies, read from memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_stream.h"
#include "qv_http_body.h"
#include "qv_http_head.h"
#include "qv_url.h"

namespace {

// When ok is false the remaining fields are placeholders: the test goes on to the next case before
// comparing them.
struct URLCase {
  const char *address;
  bool ok;
  const char *host;
  int port;
  const char *path;
  bool tls;
};

TEST(QVParseURL, SplitsAddresses) {
  // A port that is zero or negative falls back to the scheme's default: ":0" under https gives 443
  // and ":-5" under http gives 80. Digits before junk still count, so ":81abc" gives 81. The
  // scheme is matched without regard to case, while host and path keep theirs, and a missing path
  // becomes "/".
  const URLCase cases[] = {
      {"http://example.org/a/b.zip", true, "example.org", 80, "/a/b.zip", false},
      {"HTTPS://Example.ORG/Mixed/Case.7z", true, "Example.ORG", 443, "/Mixed/Case.7z", true},
      {"http://mirror.test:8080/file", true, "mirror.test", 8080, "/file", false},
      {"https://mirror.test:0/file", true, "mirror.test", 443, "/file", true},
      {"http://mirror.test:-5/file", true, "mirror.test", 80, "/file", false},
      {"http://mirror.test:81abc/x", true, "mirror.test", 81, "/x", false},
      {"http://host.only", true, "host.only", 80, "/", false},
      {"https://h/p?q=1&r=/s", true, "h", 443, "/p?q=1&r=/s", true},
      {"ftp://example.org/file", false, "", 0, "", false},
      {"/relative/path.zip", false, "", 0, "", false},
      {"http:/missing-slash", false, "", 0, "", false},
      {"", false, "", 0, "", false},
  };
  for (const URLCase &c : cases) {
    SCOPED_TRACE(c.address);
    QVURL url;
    ASSERT_EQ(QVParseURL(c.address, &url), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.path, c.path);
    EXPECT_EQ(url.tls, c.tls);
  }
}

TEST(QVResolveURL, ReadsARedirectAgainstTheAddressThatSentIt) {
  // A reference replaces as much of the base as it names. "good.7z" replaces only what follows the
  // last slash, while "?v=3" keeps the whole path. In "../../../up.7z#part" the base directory
  // /mods/pack/ is two levels deep, so the third ".." stays at the root, and the fragment is
  // dropped. Port 8443 survives only where the reference names no host.
  const struct {
    const char *base;
    const char *reference;
    const char *resolved;
  } cases[] = {
      {"https://a.test:8443/mods/pack/x.zip", "http://b.test/y.7z", "http://b.test/y.7z"},
      {"https://a.test:8443/mods/pack/x.zip", "/loop2b/good.7z", "https://a.test:8443/loop2b/good.7z"},
      {"https://a.test:8443/mods/pack/x.zip", "//c.test/z.zip", "https://c.test/z.zip"},
      {"https://a.test:8443/mods/pack/x.zip", "good.7z", "https://a.test:8443/mods/pack/good.7z"},
      {"https://a.test:8443/mods/pack/x.zip", "../../../up.7z#part", "https://a.test:8443/up.7z"},
      {"http://a.test/d/x.zip?v=1", "./y.zip?v=2", "http://a.test/d/y.zip?v=2"},
      {"http://a.test/d/x.zip", "?v=3", "http://a.test/d/x.zip?v=3"},
      {"http://a.test", "file.zip", "http://a.test/file.zip"},
      {"http://a.test/d/", "..", "http://a.test/"},
      {"http://a.test/d/x", "ftp://f.test/x", "ftp://f.test/x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
    EXPECT_EQ(QVResolveURL(c.base, c.reference), c.resolved);
  }
}

TEST(QVReadLine, DropsCarriageReturnsAndSplitsLongLines) {
  // A line is handed out in pieces of at most 2047 characters, so 2100 come back as 2047 and then
  // 53. No character is lost at the split.
  const std::string longLine(2100, 'x');
  QVMemoryStream stream("HTTP/1.1 200 OK\r\nA: b\r\r\n" + longLine + "\r\nlast-no-newline");
  EXPECT_EQ(QVReadLine(stream), "HTTP/1.1 200 OK");
  EXPECT_EQ(QVReadLine(stream), "A: b");
  EXPECT_EQ(QVReadLine(stream), std::string(2047, 'x'));
  EXPECT_EQ(QVReadLine(stream), std::string(2100 - 2047, 'x'));
  std::string line;
  // Text that runs into the end of the stream without a newline is still returned, marked
  // kEndOfData. Only the next call, with nothing left to read, gives kNoData and empties the line.
  EXPECT_EQ(QVReadLineEnd(stream, &line), QVLineEnd::kEndOfData);
  EXPECT_EQ(line, "last-no-newline");
  EXPECT_EQ(QVReadLineEnd(stream, &line), QVLineEnd::kNoData);
  EXPECT_EQ(line, "");

  // A failing stream must give kError and not kNoData, or a broken connection would look like a
  // normal end. QVReadLine has no way to report the difference and returns an empty string.
  QVMemoryStream failing("", 1, true);
  EXPECT_EQ(QVReadLineEnd(failing, &line), QVLineEnd::kError);
  EXPECT_EQ(QVReadLine(failing), "");
}

TEST(QVParseStatusLine, TakesTheSecondPiece) {
  // Pieces are split at single spaces, so two spaces in a row make the second piece empty and the
  // status 0. Leading digits are enough, as in "206abc", a sign is kept, and a number too large
  // for an int stops at 2147483647.
  const std::pair<const char *, int> cases[] = {
      {"HTTP/1.1 200 OK", 200},  {"HTTP/1.0 404", 404},  {"HTTP/1.1 206abc Partial", 206},
      {"HTTP/1.1  200 OK", 0},   {"HTTP/1.1", 0},        {"", 0},
      {"garbage here", 0},       {"HTTP/1.1 -7 x", -7},  {"HTTP/1.1 99999999999 x", 2147483647},
  };
  for (const auto &c : cases) EXPECT_EQ(QVParseStatusLine(c.first), c.second) << c.first;
}

// Parses a head from memory. When rest is given it receives the bytes the parser left in the
// stream, which shows how far it read.
QVResponseHead headOf(const std::string &bytes, std::string *rest = nullptr) {
  QVMemoryStream stream(bytes);
  QVResponseHead head;
  QVReadResponseHead(stream, &head);
  if (rest != nullptr) *rest = stream.rest();
  return head;
}

TEST(QVReadResponseHead, ReadsTheHeadersTheDownloadActsOn) {
  std::string rest;
  // Header names and the word "Chunked" are in unusual case, the length has spaces on both sides,
  // and chunked comes last in a list of codings. All of these must still be understood.
  const QVResponseHead head = headOf(
      "HTTP/1.1 206 Partial\r\nCONTENT-LENGTH:  1234 \r\nContent-Range: bytes 100-1333/1334\r\n"
      "Transfer-Encoding: gzip, Chunked\r\nLocation: /ignored\r\n\r\nBODY",
      &rest);
  EXPECT_EQ(head.status, 206);
  EXPECT_EQ(head.length, 1234);
  EXPECT_TRUE(head.rangeAnswered);
  EXPECT_EQ(head.rangeStart, 100);
  EXPECT_TRUE(head.chunked);
  EXPECT_FALSE(head.redirect);  // 206 does not redirect
  EXPECT_EQ(rest, "BODY");      // nothing past the head is consumed
}

TEST(QVReadResponseHead, UnreadableValuesCountAsAbsent) {
  // -1 stands for no usable length, so a real 0 must stay 0. Unlike the status code, a length with
  // trailing junk such as "12abc" is rejected whole, and one that overflows is rejected rather
  // than clamped.
  const std::pair<const char *, long long> lengths[] = {
      {"12", 12}, {" 0 ", 0}, {"-5", -1}, {"12abc", -1}, {"", -1}, {"99999999999999999999", -1},
  };
  for (const auto &c : lengths)
    EXPECT_EQ(headOf(std::string("HTTP/1.1 200 OK\r\nContent-Length:") + c.first + "\r\n\r\n").length, c.second)
        << c.first;
  const std::pair<const char *, long long> ranges[] = {
      {"bytes 5-9/10", 5}, {"bytes */10", -1}, {"items 5-9/10", -1}, {"bytes x-9/10", -1},
  };
  for (const auto &c : ranges) {
    const QVResponseHead head = headOf(std::string("HTTP/1.1 206 P\r\nContent-Range: ") + c.first + "\r\n\r\n");
    EXPECT_TRUE(head.rangeAnswered);
    EXPECT_EQ(head.rangeStart, c.second) << c.first;
  }
}

TEST(QVReadResponseHead, RedirectsOnlyForTheFourCodes) {
  // 308 and 300 are in the list to show that they are not followed. For them the Location line is
  // passed over and the later Content-Length is still read.
  for (int code : {301, 302, 303, 307, 200, 308, 300}) {
    std::string rest;
    const QVResponseHead head = headOf("HTTP/1.1 " + std::to_string(code) +
                                           " R\r\nlocation:   http://Other.test/Path  \r\nContent-Length: 5\r\n\r\n",
                                       &rest);
    const bool redirects = code == 301 || code == 302 || code == 303 || code == 307;
    EXPECT_EQ(head.redirect, redirects) << code;
    if (redirects) {
      EXPECT_EQ(head.location, "http://Other.test/Path");
      EXPECT_EQ(head.length, -1);  // acted on at once: later headers are left unread
      EXPECT_EQ(rest, "Content-Length: 5\r\n\r\n");
    } else {
      EXPECT_EQ(head.length, 5);
    }
  }
}

TEST(QVReadResponseHead, ALongHeaderLineContinuesAsTheNextLine) {
  // "X-Pad: " is 7 characters, so with 2040 more the pad fills one 2047-character piece exactly.
  // The split falls right before "Content-Length", which is then read as a header of its own.
  const std::string pad = "X-Pad: " + std::string(2047 - 7, 'a');
  const QVResponseHead head = headOf("HTTP/1.1 200 OK\r\n" + pad + "Content-Length: 42\r\n\r\n");
  EXPECT_EQ(head.length, 42);
}

TEST(QVReadResponseHead, EndsAtTheEndOfTheStream) {
  EXPECT_EQ(headOf("").status, 0);
  // The blank line that closes a head is absent here; what was read before the stream ended must
  // still be kept.
  const QVResponseHead head = headOf("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.length, 3);
}

// The whole body through the reader, in reads of `cap` bytes.
QVBodyResult drain(QVBodyReader reader, std::string *body, size_t cap = 64) {
  // Bytes are added to body without clearing it first, so callers that reuse a string clear it
  // themselves.
  std::vector<uint8_t> buffer(cap);
  for (int guard = 0; guard < 100000; ++guard) {
    size_t got = 0;
    const QVBodyResult result = reader.read(buffer.data(), buffer.size(), &got);
    // The count in got is used only with kData. A reader that returned its last bytes together
    // with kDone or an error would lose them here.
    if (result != QVBodyResult::kData) return result;
    body->append(reinterpret_cast<const char *>(buffer.data()), got);
  }
  // Reached only if the reader still gives data after 100000 reads. The bound turns a reader that
  // never ends into a failed expectation instead of a hang.
  return QVBodyResult::kReadError;
}

TEST(QVBodyReader, StopsAtTheDeclaredLength) {
  // The stream gives 4 bytes at a time and the caller asks for 3, so neither size divides the
  // declared 10 evenly. "EXTRA" must remain in the stream, which shows that the reader never takes
  // bytes beyond the length.
  QVMemoryStream stream("0123456789EXTRA", 4);
  std::string body;
  EXPECT_EQ(drain(QVBodyReader::withLength(stream, 10), &body, 3), QVBodyResult::kDone);
  EXPECT_EQ(body, "0123456789");
  EXPECT_EQ(stream.rest(), "EXTRA");

  QVMemoryStream shortStream("01234");
  body.clear();
  EXPECT_EQ(drain(QVBodyReader::withLength(shortStream, 10), &body), QVBodyResult::kClosedEarly);
  EXPECT_EQ(body, "01234");

  // Without a declared length the close itself is the end of the body, so a read error has to be
  // told apart from it: the first gives kReadError, the second kDone.
  QVMemoryStream failing("012", 2, true);
  body.clear();
  EXPECT_EQ(drain(QVBodyReader::untilClose(failing), &body), QVBodyResult::kReadError);
  QVMemoryStream open("all of it");
  body.clear();
  EXPECT_EQ(drain(QVBodyReader::untilClose(open), &body), QVBodyResult::kDone);
  EXPECT_EQ(body, "all of it");
}

// The body field is what must have been delivered before the result, for failing cases too:
// "5\r\nhel" gives "hel" and then kClosedEarly.
struct ChunkCase {
  const char *name;
  std::string wire;
  QVBodyResult result;
  std::string body;
};

TEST(QVBodyReader, DecodesChunkedBodies) {
  // At 70000 bytes the chunk is much larger than the 4096-byte reads used below, so one chunk has
  // to span many calls. Its size line is 11170 in hexadecimal.
  const std::string big(70000, 'z');
  char bigSize[16];
  std::snprintf(bigSize, sizeof bigSize, "%zX", big.size());
  // After the zero-size chunk a close counts as done even without the final blank line; before it,
  // a close is early. A size line cut short by the close is kClosedEarly, while one that grows
  // past the line limit is kBadFraming. In "3\r\nabcd" the three declared bytes are delivered
  // before the "d" is found where the line should end.
  const ChunkCase cases[] = {
      {"plain", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\nNEXT", QVBodyResult::kDone, "hello world"},
      {"extensions and trailers", "5;ext=1\r\nhello\r\nA ; x\r\n0123456789\r\n0\r\nTrailer: a\r\nMore: b\r\n\r\n",
       QVBodyResult::kDone, "hello0123456789"},
      {"upper and lower hex", "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n", QVBodyResult::kDone,
       "0123456789abcdefghijk"},
      {"bare newlines", "3\nabc\n0\n\n", QVBodyResult::kDone, "abc"},
      {"large chunk", std::string(bigSize) + "\r\n" + big + "\r\n0\r\n\r\n", QVBodyResult::kDone, big},
      {"closed after the last chunk", "3\r\nabc\r\n0\r\n", QVBodyResult::kDone, "abc"},
      {"closed inside a chunk", "5\r\nhel", QVBodyResult::kClosedEarly, "hel"},
      {"closed before a size line", "3\r\nabc\r\n", QVBodyResult::kClosedEarly, "abc"},
      {"closed inside a size line", "3\r\nabc\r\n1", QVBodyResult::kClosedEarly, "abc"},
      {"size not hexadecimal", "zz\r\nabc\r\n", QVBodyResult::kBadFraming, ""},
      {"size followed by junk", "3 junk\r\nabc\r\n", QVBodyResult::kBadFraming, ""},
      {"empty size line", "\r\nabc\r\n", QVBodyResult::kBadFraming, ""},
      {"chunk longer than its size", "3\r\nabcd\r\n0\r\n\r\n", QVBodyResult::kBadFraming, "abc"},
      {"size overflows", "FFFFFFFFFFFFFFFFF\r\n", QVBodyResult::kBadFraming, ""},
      {"endless size line", std::string(3000, '1'), QVBodyResult::kBadFraming, ""},
  };
  for (const ChunkCase &c : cases) {
    // Pieces of one byte split every size line and line ending across reads. The largest piece
    // exceeds every wire string, so a whole body can arrive at once. The result must not depend on
    // this.
    for (size_t piece : {size_t(1), size_t(3), size_t(1) << 20}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      QVMemoryStream stream(c.wire, piece);
      std::string body;
      EXPECT_EQ(drain(QVBodyReader::chunked(stream), &body, 4096), c.result);
      EXPECT_EQ(body, c.body);
    }
  }
}

TEST(QVBodyReader, ChunkedReadErrorIsNotAClose) {
  // The same bytes as the "closed inside a chunk" case above, but the stream fails instead of
  // ending, so the result has to differ.
  QVMemoryStream stream("5\r\nhel", 2, true);
  std::string body;
  EXPECT_EQ(drain(QVBodyReader::chunked(stream), &body), QVBodyResult::kReadError);
}

TEST(QVParseChunkSize, Values) {
  // "1a" is 1 * 16 + 10 = 26. The largest signed 64-bit value is accepted and one more gives -1,
  // the mark for an unreadable size. Text after a semicolon is ignored, but at least one digit
  // must come before it, and "0x10" fails at the x.
  const std::pair<const char *, long long> cases[] = {
      {"0", 0}, {"1a", 26}, {" 10 ", 16}, {"ff;name=value", 255}, {"7FFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFFLL},
      {"8000000000000000", -1}, {"", -1}, {";x", -1}, {"-1", -1}, {"0x10", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(QVParseChunkSize(c.first), c.second) << c.first;
}

}  // namespace
