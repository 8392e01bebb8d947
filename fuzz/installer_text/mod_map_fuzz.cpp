// Any text read as mods.map or manifests.txt: the mod map names only game
// folders, branches and libraries that are plain names the installer may
// write and remove, and every entry has a title.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_install_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  for (const auto &[folder, entry] : QVParseModMap(text)) {
    if (!QVIsPlainGameFolderName(folder) || !QVIsPlainPathComponent(entry.branch) ||
        !QVIsPlainPathComponent(entry.serverDLL) || entry.title.empty())
      std::abort();
  }
  for (const auto &[folder, entry] : QVParseManifests(text)) {
    if (folder.empty() || entry.files < INT32_MIN || entry.files > INT32_MAX) std::abort();
  }
  return 0;
}
