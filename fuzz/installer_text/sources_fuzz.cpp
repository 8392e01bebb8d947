// Any text read as mod-sources.txt gives records that keep to the file's
// rules: every record has a game folder name and only non-empty values, and
// reading the same text twice gives the same records.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const auto sources = QVParseSources(text);
  for (const QVSource &source : sources) {
    if (source.mod.empty() || source.mod.find('\n') != std::string::npos) std::abort();
    for (const std::string &url : source.urls)
      if (url.empty() || url.find('\n') != std::string::npos) std::abort();
    for (const auto &[key, value] : source.values) {
      if (key.empty() || value.empty() || key == "mod" || key == "url") std::abort();
      if (source.value(key) != value || !source.has(key)) std::abort();
    }
    // What the installer does with the record's sizes and names.
    (void)QVParseDecimal64(source.value("size"));
    (void)QVIsPlainName(source.mod);
  }
  const auto again = QVParseSources(text);
  if (again.size() != sources.size()) std::abort();
  for (size_t i = 0; i < sources.size(); ++i)
    if (again[i].mod != sources[i].mod || again[i].urls != sources[i].urls || again[i].values != sources[i].values)
      std::abort();
  return 0;
}
