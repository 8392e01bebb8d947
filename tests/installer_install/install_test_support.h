#pragma once
// Scratch folders, a recording progress sink and small builders for the
// resources and mod folders the installer works on.

#include <map>
#include <string>
#include <vector>

#include "qv_progress_sink.h"

namespace qvtest {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class CScratchFolder {
 public:
  CScratchFolder();
  ~CScratchFolder();
  CScratchFolder(const CScratchFolder &) = delete;
  CScratchFolder &operator=(const CScratchFolder &) = delete;
  const std::string &path() const { return m_path; }
  std::string operator/(const std::string &relative) const { return m_path + "/" + relative; }

 private:
  std::string m_path;
};

// Keeps every report; answers "cancelled" once it has been asked
// `cancelAfterPolls` times (never when negative).
class CRecordingSink : public QVProgressSink {
 public:
  void qvLog(const std::string &line) override { m_log.push_back(line); }
  void qvStatus(const std::string &line) override { m_status.push_back(line); }
  void qvProgress(double value) override { m_progress.push_back(value); }
  void qvArtwork(const QVImage *, const std::string &) override {}
  bool qvCancelled() override { return m_cancelAfterPolls >= 0 && ++m_polls > m_cancelAfterPolls; }

  std::vector<std::string> m_log;
  std::vector<std::string> m_status;
  std::vector<double> m_progress;
  int m_cancelAfterPolls = -1;
  int m_polls = 0;
};

// Writes a file, creating its folders.
void WriteFile(const std::string &path, const std::string &data);
// The file's contents, or "<missing>".
std::string ReadFile(const std::string &path);
bool Exists(const std::string &path);
// Removes a file or a folder with everything in it.
void RemoveAll(const std::string &path);
// Relative paths of every regular file below a folder (links not followed), sorted.
std::vector<std::string> ListFiles(const std::string &folder);
// Names directly in a folder, sorted.
std::vector<std::string> ListNames(const std::string &folder);

// A resources folder: mods.map and manifests.txt with the given texts and,
// for each branch, mods/<branch>/server.dylib and client.dylib whose contents
// name the branch ("server:<branch>", "client:<branch>").
void MakeResources(const std::string &resources, const std::string &modsMap, const std::string &manifests,
                   const std::vector<std::string> &branches);

// Relative path -> contents of the regular files below a folder.
using Tree = std::map<std::string, std::string>;

// Writes the files of a tree below a folder.
void WriteTree(const std::string &folder, const Tree &files);
// The regular files below a folder with their contents.
Tree Snapshot(const std::string &folder);

// A mod folder as a player has it after playing: our libraries, saves and
// settings beside the content.
extern const Tree kPlayedMod;
// Newer content of the same mod as unpacked from its release.
extern const Tree kNewContent;
// What a complete reinstall of kNewContent over kPlayedMod holds (with the
// "sm" libraries of MakeResources).
extern const Tree kReinstalledMod;

}  // namespace qvtest
