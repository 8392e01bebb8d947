#pragma once
// How the fetch step unpacks an archive. The real implementation calls
// QVExtractArchive (zip and 7z); tests hand in stand-ins.

#include <string>

class QVProgressSink;

class QVExtractor {
 public:
  virtual ~QVExtractor() = default;
  // Unpacks `archive` of `kind` ("zip" or "7z") into `dest`, keeping only what
  // lies under `root` (empty: everything). True when at least one file was
  // extracted; otherwise false with *error set.
  virtual bool extract(const std::string &archive, const std::string &kind, const std::string &root,
                       const std::string &dest, QVProgressSink *sink, std::string *error) = 0;
};
