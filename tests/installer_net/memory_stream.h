#pragma once
// Response bytes from memory, handed out in pieces of at most `piece` bytes,
// ending in a clean close or, when asked, a read error.

#include <algorithm>
#include <cstring>
#include <string>

#include "qv_http_head.h"

class QVMemoryStream : public QVByteStream {
 public:
  explicit QVMemoryStream(std::string bytes, size_t piece = 1 << 20, bool failAtEnd = false)
      : m_bytes(std::move(bytes)), m_piece(piece), m_failAtEnd(failAtEnd) {}

  long read(uint8_t *buffer, size_t size) override {
    if (m_at >= m_bytes.size()) return m_failAtEnd ? -1 : 0;
    const size_t take = std::min({size, m_piece, m_bytes.size() - m_at});
    std::memcpy(buffer, m_bytes.data() + m_at, take);
    m_at += take;
    return static_cast<long>(take);
  }
  std::string rest() const { return m_bytes.substr(m_at); }

 private:
  std::string m_bytes;
  size_t m_piece;
  bool m_failAtEnd;
  size_t m_at = 0;
};
