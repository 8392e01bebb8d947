/*
 * Unpacks a downloaded archive with the zip or the 7z reader, chosen by the kind string, and
 * reduces either result to true or false with an error text. The 7z path adapts the progress sink
 * to C callbacks and picks a folder for temporary files.
 */
#include <cstdio>

#include "qv_7z.h"
#include "qv_archive.h"
#include "qv_member_path.h"
#include "qv_progress_sink.h"
#include "qv_zip.h"

namespace {

constexpr size_t kErrorBufferSize = 1024;

// Returns false so that callers can report and leave in one statement.
bool qv_fail(std::string *error, const std::string &text) {
  if (error != nullptr) *error = text;
  return false;
}

// The staging folder's parent is the staging root, on the destination's
// volume: the place for the files that back large 7z blocks.
bool qv_extract_7z(const std::string &archive, const std::string &root, const std::string &dest,
                   QVProgressSink *sink, std::string *error) {
  // A null sink is fine here: both callbacks test it before use.
  const QV7zCallbacks callbacks = {sink, qv_7z_progress, qv_7z_cancelled};
  // Trailing slashes go first so that the parent is taken of the folder's own name: "/mods/stage/"
  // becomes "/mods/stage". A lone "/" is kept.
  std::string folder = dest;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string tempDir = qv_parent_path(folder);
  char message[kErrorBufferSize];
  const int count = qv7z_extract(archive.c_str(), root.c_str(), dest.c_str(), tempDir.c_str(), &callbacks, message,
                                 sizeof message);
  if (count < 0) return qv_fail(error, message[0] != '\0' ? std::string(message) : std::string("unknown error"));
  if (sink != nullptr) sink->qvLog("  unpacked " + std::to_string(count) + " files");
  return true;
}

}  // namespace

bool QVExtractArchive(const std::string &archive, const std::string &kind, const std::string &root,
                      const std::string &dest, QVProgressSink *sink, std::string *error) {
  const std::string effectiveRoot = root.empty() ? std::string(".") : root;
  // Happens before the kind is examined, so an unknown kind still leaves the folder created.
  if (!qv_mkdir_p(dest)) return qv_fail(error, "cannot create " + dest);
  if (kind == "zip") {
    std::string message;
    if (qv_zip_extract(archive, effectiveRoot, dest, sink, &message) < 0) return qv_fail(error, message);
    return true;
  }
  if (kind == "7z") return qv_extract_7z(archive, effectiveRoot, dest, sink, error);
  return qv_fail(error, "unknown archive kind '" + kind + "'");
}

bool QVArchiveExtractor::extract(const std::string &archive, const std::string &kind, const std::string &root,
                                 const std::string &dest, QVProgressSink *sink, std::string *error) {
  return QVExtractArchive(archive, kind, root, dest, sink, error);
}
