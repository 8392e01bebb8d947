// Feeds arbitrary bytes to the HTTP response reader as a server would send
// them: the status line and headers, then the body as the head describes it,
// handed out in pieces whose sizes the input also chooses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qv_http_body.h"
#include "qv_http_head.h"
#include "qv_url.h"

namespace {

class QVFuzzStream : public QVByteStream {
 public:
  QVFuzzStream(const uint8_t *data, size_t size, size_t piece) : m_data(data), m_size(size), m_piece(piece) {}
  long read(uint8_t *buffer, size_t size) override {
    const size_t take = std::min({size, m_piece, m_size - m_at});
    if (take == 0) return 0;
    std::memcpy(buffer, m_data + m_at, take);
    m_at += take;
    return static_cast<long>(take);
  }

 private:
  const uint8_t *m_data;
  size_t m_size;
  size_t m_piece;
  size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 97;
  QVFuzzStream stream(data + 1, size - 1, piece);
  QVResponseHead head;
  if (QVReadResponseHead(stream, &head) != QVHeadResult::kComplete) return 0;
  if (head.redirect) {
    QVURL url;
    QVParseURL(head.location, &url);
    return 0;
  }
  QVBodyReader body = QVBodyReader::forHead(stream, head);
  uint8_t buffer[4096];
  long long total = 0;
  // Every read consumes input or ends the body, so this ends; the bound is a guard.
  for (size_t guard = 0; guard <= size + 16; ++guard) {
    size_t got = 0;
    if (body.read(buffer, sizeof buffer, &got) != QVBodyResult::kData) break;
    total += static_cast<long long>(got);
  }
  return total < 0 ? 1 : 0;
}
