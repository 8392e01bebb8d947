/*
 * Reads a response head from a byte stream and keeps the few values that decide how the body is
 * read and whether to go elsewhere. QVReadResponseHead takes the status line first, because
 * QVApplyHeaderLine needs the status to tell whether a Location is a redirect. The header lines
 * then go to that function one at a time, and it looks up all but Location in a table of names and
 * actions. Lines are read byte by byte, so after the empty line the stream stands at the first
 * byte of the body.
 */
#include "qv_http_head.h"

#include <cctype>
#include <climits>

#include "qv_url.h"

namespace {

std::string lowerCase(std::string text) {
  // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 may
  // be.
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

bool isRedirectStatus(int status) {
  static const int kRedirects[] = {301, 302, 303, 307};
  for (int code : kRedirects)
    if (status == code) return true;
  return false;
}

// "bytes START-END/TOTAL": START, or -1 when the value cannot be read.
long long rangeStartOf(const std::string &value) {
  const std::string lower = lowerCase(trimmed(value));
  if (!startsWith(lower, "bytes")) return -1;
  const std::string rest = lower.substr(5);
  const size_t dash = rest.find('-');
  if (dash == std::string::npos) return -1;
  return QVParseDecimal(rest.substr(0, dash));
}

using QVHeaderAction = void (*)(const std::string &value, QVResponseHead *head);

// The colon is part of the name so that a prefix match cannot take a longer header name for this
// one.
struct QVHeaderRule {
  const char *name;  // lower case, with the colon
  QVHeaderAction apply;
};

// When a header is repeated, the later value replaces the earlier one, even with -1. Only
// `chunked` stays set once it has been set.
const QVHeaderRule kHeaderRules[] = {
    {"content-length:", [](const std::string &v, QVResponseHead *h) { h->length = QVParseDecimal(v); }},
    {"content-range:",
     [](const std::string &v, QVResponseHead *h) {
       h->rangeAnswered = true;
       h->rangeStart = rangeStartOf(v);
     }},
    {"transfer-encoding:",
     [](const std::string &v, QVResponseHead *h) {
       if (lowerCase(v).find("chunked") != std::string::npos) h->chunked = true;
     }},
};

}  // namespace

long long QVParseDecimal(const std::string &text) {
  const std::string digits = trimmed(text);
  if (digits.empty()) return -1;
  long long value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    // Leaves room for ten times the value plus a digit of 9. The largest number accepted is
    // therefore 9223372036854775799, slightly below LLONG_MAX.
    if (value > (LLONG_MAX - 9) / 10) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

QVLineEnd QVReadLineEnd(QVByteStream &stream, std::string *line) {
  line->clear();
  // Follows the bytes read, not the text kept: a stream that ends after a lone "\r" gives
  // kEndOfData although the line is empty.
  bool sawByte = false;
  while (line->size() < kQVMaxLineBytes) {
    uint8_t byte = 0;
    const long got = stream.read(&byte, 1);
    if (got <= 0) {
      if (sawByte) return QVLineEnd::kEndOfData;
      return got == 0 ? QVLineEnd::kNoData : QVLineEnd::kError;
    }
    sawByte = true;
    if (byte == '\n') return QVLineEnd::kNewline;
    if (byte != '\r') line->push_back(static_cast<char>(byte));
  }
  return QVLineEnd::kFull;
}

std::string QVReadLine(QVByteStream &stream) {
  std::string line;
  QVReadLineEnd(stream, &line);
  return line;
}

int QVParseStatusLine(const std::string &line) {
  const size_t space = line.find(' ');
  if (space == std::string::npos) return 0;
  const size_t next = line.find(' ', space + 1);
  // In "HTTP/1.1 206 Partial Content" this is "206". Without a second space the piece runs to the
  // end of the line.
  const std::string piece = line.substr(space + 1, next == std::string::npos ? std::string::npos : next - space - 1);
  return QVLeadingInt(piece);
}

bool QVApplyHeaderLine(const std::string &line, QVResponseHead *head) {
  const std::string lower = lowerCase(line);
  if (startsWith(lower, "location:") && isRedirectStatus(head->status)) {
    head->redirect = true;
    // Cut from the line as sent, not from the lower-case copy, because letter case can matter in a
    // path. 9 is the length of "location:".
    head->location = trimmed(line.substr(9));
    return true;
  }
  for (const QVHeaderRule &rule : kHeaderRules) {
    const std::string name = rule.name;
    if (startsWith(lower, rule.name)) {
      rule.apply(line.substr(name.size()), head);
      break;
    }
  }
  return false;
}

QVHeadResult QVReadResponseHead(QVByteStream &stream, QVResponseHead *head,
                                const std::function<bool()> &cancelled) {
  std::string line;
  switch (QVReadLineEnd(stream, &line)) {
    case QVLineEnd::kNoData:
      return QVHeadResult::kNoAnswer;
    case QVLineEnd::kError:
      return QVHeadResult::kReadError;
    default:
      break;
  }
  if (!startsWith(lowerCase(line.substr(0, 5)), "http/")) return QVHeadResult::kNotHTTP;
  head->status = QVParseStatusLine(line);
  size_t bytes = line.size();
  for (size_t lines = 0;; ++lines) {
    // The empty line counts as well, so at most 99 header lines can come before it.
    if (lines >= kQVMaxHeadLines || bytes > kQVMaxHeadBytes) return QVHeadResult::kTooLong;
    if (cancelled && cancelled()) return QVHeadResult::kCancelled;
    const QVLineEnd end = QVReadLineEnd(stream, &line);
    // Once the status line is in, an end or error of the stream before the next byte also leaves
    // the line empty and completes the head.
    if (line.empty() && end != QVLineEnd::kFull) return QVHeadResult::kComplete;
    bytes += line.size();
    if (QVApplyHeaderLine(line, head)) return QVHeadResult::kComplete;
  }
}
