/*
 * Splits http and https addresses into their parts and works out where a redirect leads.
 * QVParseURL finds the scheme in a table and cuts the rest at the first slash and colon.
 * QVResolveURL uses it to check the base and get its path, but builds the new address from the
 * base's own text, which keeps an explicit port as written. QVLeadingInt is the lenient number
 * reader behind the port field.
 */
#include "qv_url.h"

#include <cctype>
#include <climits>

namespace {

struct QVScheme {
  const char *prefix;
  int defaultPort;
  bool tls;
};

const QVScheme kSchemes[] = {
    {"https://", 443, true},
    {"http://", 80, false},
};

// Only `text` is lowered, so `prefix` must already be in lower case.
bool startsWithIgnoringCase(const std::string &text, const std::string &prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// True when the reference begins with a scheme ("name:" of letters, digits,
// "+", "-" and "." after a letter), so it is absolute.
bool hasScheme(const std::string &reference) {
  // "mailto:a" has a scheme, but "dir/a:b" does not, because the slash comes before the colon.
  if (reference.empty() || !std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
  for (const char c : reference) {
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// The path with its "." and ".." segments worked out; a ".." never climbs
// above the root.
std::string withoutDotSegments(const std::string &path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    // Searching from i + 1 skips the slash that begins the segment. "/a/b/../c" builds "/a", then
    // "/a/b", goes back to "/a" and ends as "/a/c".
    size_t end = path.find('/', i + 1);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(i, end - i);  // "/name"
    // A "." or ".." at the end names a directory and must leave a slash: "/a/b/.." becomes "/a/",
    // not "/a".
    const bool last = end == path.size();
    if (segment == "/.") {
      if (last) out += '/';
    } else if (segment == "/..") {
      const size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
      if (last) out += '/';
    } else {
      out += segment;
    }
    i = end;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

int QVLeadingInt(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // saturate, no overflow
  }
  // The saturated value is INT_MAX + 1, which negates to exactly INT_MIN; without a minus sign it
  // is clamped to INT_MAX below.
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool QVParseURL(const std::string &address, QVURL *url) {
  for (const QVScheme &scheme : kSchemes) {
    const std::string prefix = scheme.prefix;
    if (!startsWithIgnoringCase(address, prefix)) continue;
    const std::string rest = address.substr(prefix.size());
    const size_t slash = rest.find('/');
    std::string host = rest.substr(0, slash);
    url->path = slash == std::string::npos ? "/" : rest.substr(slash);
    url->tls = scheme.tls;
    url->port = scheme.defaultPort;
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
      // An empty port, as in "host:", reads as 0 and leaves the default in place.
      const int port = QVLeadingInt(host.substr(colon + 1));
      if (port >= 1) url->port = port;
      host.resize(colon);
    }
    url->host = host;
    return true;
  }
  return false;
}

std::string QVResolveURL(const std::string &base, const std::string &reference) {
  // The fragment goes first, so that a "/" or "?" inside it is not taken for part of the path or
  // query.
  const std::string target = reference.substr(0, reference.find('#'));
  QVURL parsed;
  if (hasScheme(target) || !QVParseURL(base, &parsed)) return target;
  // The base has parsed, so "://" is sure to be found.
  const size_t schemeEnd = base.find("://") + 3;
  const std::string scheme = base.substr(0, schemeEnd);
  // Without a path this is npos, and the origin is then the whole base.
  const size_t authorityEnd = base.find('/', schemeEnd);
  const std::string origin = base.substr(0, authorityEnd);
  // Must come before the test for a single "/" below, which would match this form too.
  if (target.rfind("//", 0) == 0) return scheme + target.substr(2);
  if (target.empty()) return base;
  // Without the query, as a slash inside it would mislead the search for the last segment.
  const std::string basePath = parsed.path.substr(0, parsed.path.find('?'));
  std::string path;
  if (target[0] == '/') {
    path = target;
  } else if (target[0] == '?') {
    path = basePath + target;
  } else {
    // The base path "/a/b.zip" with the target "c.zip" keeps "/a/" and gives "/a/c.zip".
    path = basePath.substr(0, basePath.rfind('/') + 1) + target;
  }
  // Dot segments are worked out in the path alone; the query is put back unchanged.
  const size_t query = path.find('?');
  return origin + withoutDotSegments(path.substr(0, query)) + (query == std::string::npos ? "" : path.substr(query));
}
