/*
 * Turns the text of a source list into records and holds the checks for names and numbers taken
 * from it. QVParseSources cuts the text into lines, SplitKeyValue cuts each usable line in two,
 * and ApplyKey adds the pair to the newest record, so line order decides where a key lands.
 * Parsing reports no errors and judges no values; callers apply QVIsPlainName and QVParseDecimal64
 * themselves.
 */
#include "qv_sources.h"

#include <cstddef>

namespace {

constexpr const char *kBlanks = " \t";

std::string TrimBlanks(const std::string &text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Splits a trimmed line at its first space; false when there is no space or
// the value is empty.
bool SplitKeyValue(const std::string &line, std::string *key, std::string *value) {
  const size_t space = line.find(' ');
  if (space == std::string::npos) return false;
  *key = line.substr(0, space);
  *value = TrimBlanks(line.substr(space + 1));
  return !value->empty();
}

void ApplyKey(const std::string &key, const std::string &value, std::vector<QVSource> *sources) {
  if (key == "mod") {
    sources->emplace_back();
    sources->back().mod = value;
    return;
  }
  if (sources->empty()) return;
  QVSource &current = sources->back();
  if (key == "url")
    current.urls.push_back(value);
  else
    current.values[key] = value;
}

}  // namespace

std::string QVSource::value(const std::string &key) const {
  const auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

std::vector<QVSource> QVParseSources(const std::string &text) {
  std::vector<QVSource> sources;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = TrimBlanks(text.substr(start, end - start));
    // On the last line end is the text size, so start moves past it and the loop ends.
    start = end + 1;
    std::string key, value;
    if (line.empty() || line[0] == '#' || !SplitKeyValue(line, &key, &value)) continue;
    ApplyKey(key, value, &sources);
  }
  return sources;
}

bool QVIsPlainName(const std::string &name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int64_t QVParseDecimal64(const std::string &text) {
  size_t at = text.find_first_not_of(" \t\n\r");
  if (at == std::string::npos) return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
  uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const unsigned digit = static_cast<unsigned>(text[at] - '0');
    // Tests before multiplying, so nothing overflows. With the positive limit 9223372036854775807,
    // the magnitude 922337203685477580 still takes a 7, but an 8 lowers the quotient to
    // 922337203685477579 and saturates.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // The negative limit is one above INT64_MAX, so it cannot be cast and negated and is returned as
  // INT64_MIN directly.
  return magnitude == limit ? INT64_MIN : -static_cast<int64_t>(magnitude);
}
