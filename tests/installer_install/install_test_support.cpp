/*
 * Builds real folders on disk for the installer tests and reads them back for comparison. Trees of
 * relative paths and contents are written out file by file; after the installer has run, the
 * folder is listed, read into the same kind of map and compared whole. A file that cannot be
 * written throws, while one that cannot be opened reads as a marker text, so its absence shows up
 * as a plain mismatch. The trees at the end describe one mod before, during and after a reinstall
 * and have to be changed together.
 */
#include "install_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qvtest {

CScratchFolder::CScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "qv-install-test-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so it needs a writable buffer, and the folder's
  // real name is in it afterwards.
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

CScratchFolder::~CScratchFolder() {
  // With an error code the removal does not throw, which from a destructor would end the test
  // program. Links are removed themselves, not what they point to.
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

void WriteFile(const std::string &path, const std::string &data) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

bool Exists(const std::string &path) {
  std::error_code ignored;
  // Looks at the link itself, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path, ignored));
}

void RemoveAll(const std::string &path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::vector<std::string> ListFiles(const std::string &folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // is_regular_file follows links, hence the separate link test. The iterator does not enter
    // linked folders, so a link back to a parent cannot loop. A missing folder sets the error at
    // once and gives an empty list.
    if (it->is_regular_file() && !it->is_symlink()) files.push_back(fs::relative(it->path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> ListNames(const std::string &folder) {
  std::vector<std::string> names;
  std::error_code error;
  // Takes folders, links and dot names too, so a leftover work folder shows up here.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void MakeResources(const std::string &resources, const std::string &modsMap, const std::string &manifests,
                   const std::vector<std::string> &branches) {
  WriteFile(resources + "/mods.map", modsMap);
  WriteFile(resources + "/manifests.txt", manifests);
  for (const std::string &branch : branches) {
    WriteFile(resources + "/mods/" + branch + "/server.dylib", "server:" + branch);
    WriteFile(resources + "/mods/" + branch + "/client.dylib", "client:" + branch);
  }
}

void WriteTree(const std::string &folder, const Tree &files) {
  // Adds or overwrites; files already in the folder and not in the tree stay.
  for (const auto &file : files) WriteFile(folder + "/" + file.first, file.second);
}

Tree Snapshot(const std::string &folder) {
  Tree tree;
  for (const std::string &file : ListFiles(folder)) tree[file] = ReadFile(folder + "/" + file);
  return tree;
}

// Nine files, the count the refresh test puts in its manifest.
const Tree kPlayedMod = {
    {"liblist.gam", "game \"Gnaw\"\ngamedll_osx \"dlls/gnaw.dylib\"\n"},
    {"maps/old.bsp", "old map"},
    {"maps/shared.bsp", "old shared"},
    {"dlls/gnaw.dylib", "server:old"},
    {"cl_dlls/client.dylib", "client:old"},
    {"SAVE/slot1.sav", "player save"},
    {"SAVE/sub/slot2.sav", "player save 2"},
    {"config.cfg", "player config"},
    {"video.cfg", "player video"},
};

const Tree kNewContent = {
    {"liblist.gam", "game \"Gnaw\"\ngamedll \"dlls\\hl.dll\"\n"},
    {"maps/new.bsp", "new map"},
    {"maps/shared.bsp", "new shared"},
};

// maps/old.bsp and dlls/gnaw.dylib are gone. The library is now named hl after the gamedll line,
// and the gamedll_osx line is appended without a closing newline.
const Tree kReinstalledMod = {
    {"liblist.gam", "game \"Gnaw\"\ngamedll \"dlls\\hl.dll\"\n\ngamedll_osx \"dlls/hl.dylib\""},
    {"maps/new.bsp", "new map"},
    {"maps/shared.bsp", "new shared"},
    {"dlls/hl.dylib", "server:sm"},
    {"cl_dlls/client.dylib", "client:sm"},
    {"SAVE/slot1.sav", "player save"},
    {"SAVE/sub/slot2.sav", "player save 2"},
    {"config.cfg", "player config"},
    {"video.cfg", "player video"},
};

}  // namespace qvtest
