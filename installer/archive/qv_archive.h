#pragma once
// Unpacking downloaded mod archives (zip and 7z) into a staging folder.

#include <string>
#include <unordered_set>

#include "qv_extractor.h"

class QVProgressSink;

// Unpacks `archive` of `kind` ("zip" or "7z") into `dest`, keeping only what
// lies under `root` (empty: everything). True when at least one file was
// extracted; otherwise false with *error set to a fixed English text ("cancelled"
// when the sink asked to stop). Files already written stay in `dest`: the
// caller removes the staging folder on failure. `sink` and `error` may be null.
bool QVExtractArchive(const std::string &archive, const std::string &kind, const std::string &root,
                      const std::string &dest, QVProgressSink *sink, std::string *error);

// Creates a folder and every missing parent with permissions 0755; an existing
// folder is fine. False for an empty path, a path of 2048 bytes or more, or any
// other creation error.
bool qv_mkdir_p(const std::string &path);
bool qv_mkdir_p_c(const char *path);

// qv_mkdir_p for one extraction: a folder this maker has already made or found
// is not asked of the file system again. Only the extraction itself may change
// the tree meanwhile, and it never removes a folder nor puts anything else in
// its place.
class QVFolderMaker {
 public:
  bool make(const std::string &path);

 private:
  std::unordered_set<std::string> m_known;
};

// The extractor the fetch step uses in the real program.
class QVArchiveExtractor : public QVExtractor {
 public:
  bool extract(const std::string &archive, const std::string &kind, const std::string &root,
               const std::string &dest, QVProgressSink *sink, std::string *error) override;
};
