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

bool startsWithIgnoringCase(const std::string &text, const std::string &prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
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
      const int port = QVLeadingInt(host.substr(colon + 1));
      if (port >= 1) url->port = port;
      host.resize(colon);
    }
    url->host = host;
    return true;
  }
  return false;
}
