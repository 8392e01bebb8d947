/*
 * Keeps one plain string in memory and encodes text for a terminal's clipboard. declareTypes must
 * come before setString, which refuses a type missing from the latest declaration. An accepted
 * string is stored and counted before the listener hears of it.
 */
#include "pf_pasteboard.h"

#include <algorithm>

namespace pf {

const char *const kPasteboardTypeString = "public.utf8-plain-text";

void MemoryPasteboard::declareTypes(const std::vector<std::string> &types) {
  m_types = types;
  // Declaring empties the contents but leaves the change count alone.
  m_string.reset();
}

bool MemoryPasteboard::setString(const std::string &text, const std::string &type) {
  if (type != kPasteboardTypeString) return false;
  if (std::find(m_types.begin(), m_types.end(), type) == m_types.end()) return false;
  m_string = text;
  ++m_changeCount;
  if (m_listener) m_listener(text);
  return true;
}

std::optional<std::string> MemoryPasteboard::stringForType(const std::string &type) const {
  if (type != kPasteboardTypeString) return std::nullopt;
  return m_string;
}

std::string terminalClipboardSequence(const std::string &text) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Four characters per three bytes, rounded up: 4 bytes need (4 + 2) / 3 * 4 = 8.
  encoded.reserve((text.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    const unsigned v = (unsigned(uint8_t(text[i])) << 16) | (unsigned(uint8_t(text[i + 1])) << 8) |
                       unsigned(uint8_t(text[i + 2]));
    encoded += kAlphabet[(v >> 18) & 63];
    encoded += kAlphabet[(v >> 12) & 63];
    encoded += kAlphabet[(v >> 6) & 63];
    encoded += kAlphabet[v & 63];
  }
  const size_t rest = text.size() - i;
  // One leftover byte gives two characters and "==", two give three and "="; "A" becomes "QQ==".
  if (rest > 0) {
    unsigned v = unsigned(uint8_t(text[i])) << 16;
    if (rest == 2) v |= unsigned(uint8_t(text[i + 1])) << 8;
    encoded += kAlphabet[(v >> 18) & 63];
    encoded += kAlphabet[(v >> 12) & 63];
    encoded += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    encoded += '=';
  }
  return "\x1b]52;c;" + encoded + "\x07";
}

}  // namespace pf
