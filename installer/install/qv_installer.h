#pragma once
// QVInstaller turns a mod's content into a playable mod folder beside the
// game: it knows the catalogue (mods.map) and the expected sizes
// (manifests.txt), finds the folder that holds the game, copies staged content
// in through a ".partial" work folder, adds the game libraries that ship in the
// application's resources (<resources>/mods/<branch>/server.dylib and
// client.dylib) and points the mod's liblist.gam at the server library. It also
// adopts mod folders the player put beside the game. It never loads the
// libraries, only copies them, and reports only through its progress sink.
//
// Operations that can fail return false (or -1, or no value) and set *error to
// one of the fixed English texts of qv_texts.h; "cancelled" marks a cancelled
// operation.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "qv_install_text.h"

class QVProgressSink;

// One mod to install. Built only by QVInstaller::modForGamedir.
class QVMod {
 public:
  const std::string &gamedir() const { return m_gamedir; }
  const std::string &branch() const { return m_branch; }
  const std::string &serverDLL() const { return m_serverDLL; }
  const std::string &title() const { return m_title; }
  const std::string &sourcePath() const { return m_sourcePath; }
  int64_t expectedFiles() const { return m_expectedFiles; }
  int64_t expectedBytes() const { return m_expectedBytes; }

 private:
  friend class QVInstaller;
  QVMod() = default;

  std::string m_gamedir;     // game folder name, also the key in the mod map
  std::string m_branch;      // folder under the resources' "mods" with the libraries
  std::string m_serverDLL;   // base name of the server library
  std::string m_title;       // display title
  std::string m_sourcePath;  // the folder the content is copied from
  int64_t m_expectedFiles = 0;
  int64_t m_expectedBytes = 0;
};

// The steps of installing a staged mod, in order. Replacing an existing mod
// folder swaps it with the finished work folder in one step (kExchange); where
// the file system cannot, the old folder is moved aside to "<mod>.qv-previous",
// the new one moved in, and on failure the old one moved back.
enum class QVInstallStep {
  kClearWorkFolder,
  kCopyContent,
  kCopyLibraries,
  kFixLiblist,
  kCheckCount,
  kKeepPlayerFiles,
  kExchange,
  kMoveOldAside,
  kMoveNewIn,
  kMoveOldBack,
  kRemoveOld,
  kFinished,
};

// The step's name as tools and tests write it ("exchange", "move-new-in", ...).
const char *QVInstallStepName(QVInstallStep step);
bool QVInstallStepFromName(const std::string &name, QVInstallStep *step);

// Called just before each step. Returning false makes the step fail as a
// refusing file system would; that answer counts for kCopyLibraries,
// kKeepPlayerFiles, kExchange, kMoveOldAside, kMoveNewIn and kMoveOldBack and
// is ignored for the others. Lets tools and tests stop or fail an install at a
// chosen point.
using QVInstallStepHook = std::function<bool(QVInstallStep)>;

class QVInstaller {
 public:
  // Siblings of a mod folder while it is being replaced: the work folder the
  // new content is built in, and where the old folder waits when the file
  // system cannot swap the two in one step.
  static constexpr const char *kWorkFolderSuffix = ".partial";
  static constexpr const char *kMovedAsideSuffix = ".qv-previous";
  // The mod folder's sub-folders for the server and the client library.
  static constexpr const char *kServerLibraryFolder = "dlls";
  static constexpr const char *kClientLibraryFolder = "cl_dlls";

  // `sink` may be null; it is not owned and must outlive the installer.
  QVInstaller(QVProgressSink *sink, std::string resourcesPath, std::string destRoot);

  void setForceReinstall(bool force) { m_forceReinstall = force; }
  bool forceReinstall() const { return m_forceReinstall; }
  void setStepHook(QVInstallStepHook hook) { m_stepHook = std::move(hook); }

  const std::string &resourcesPath() const { return m_resourcesPath; }
  const std::string &destRoot() const { return m_destRoot; }

  // True when both Contents/MacOS/pellar3d.bin and Contents/MacOS/pellar3d
  // exist inside the game application at `appPath`.
  static bool isOurGameApp(const std::string &appPath);
  // The first folder holding a Veltane.app of this port: `appFolder` (the
  // folder that holds this application), ~/Desktop, ~/Games, /Applications,
  // ~. Empty when none does.
  static std::string defaultDestination(const std::string &appFolder);
  static std::string defaultDestination(const std::string &appFolder, const std::string &homeFolder);

  // Re-read at every call; empty when the file is missing.
  QVModMap loadModMap() const;
  QVManifests loadManifests() const;

  // The server library name a mod's own text file declares, or "".
  static std::string serverDLLIn(const std::string &path, bool osx);
  // Asks gameinfo.txt and liblist.gam in the mod folder, the "gamedll_osx"
  // lines first; "" when neither declares one.
  static std::string serverDLLFromLiblist(const std::string &modFolder);

  // Items below the folder, at any depth, that exist and are not folders
  // (links followed for that test, never descended into).
  static int64_t countFilesAt(const std::string &folder);

  // Copies the content of `source` into `destination` (created when missing;
  // its parent must exist), leaving out what a shipped mod must not overwrite
  // and every link. `relative` is the path of `source` inside the mod ("" at
  // the top). Adds the bytes copied to *bytesSoFar (may be null) and reports
  // progress against `totalBytes`. The number of files copied, or -1.
  int64_t copyTree(const std::string &source, const std::string &destination, const std::string &relative,
                   int64_t *bytesSoFar, int64_t totalBytes, std::string *error);

  // Points liblist.gam in the mod folder at dlls/<serverDLL>.dylib, written in
  // one step. True also when there is no liblist.gam to change; false only
  // when the new file could not be written.
  static bool fixLiblist(const std::string &modFolder, const std::string &serverDLL);

  // The record of the mod whose content is in `sourcePath`; none when the mod
  // map does not list the game folder.
  std::optional<QVMod> modForGamedir(const std::string &gamedir, const std::string &sourcePath) const;

  // True when the destination holds a folder `gamedir` with a liblist.gam or a
  // "maps" folder in it.
  bool hasContentFor(const std::string &gamedir) const;

  // Adds the game libraries to a mod folder the player put beside the game.
  bool adoptExistingMod(const std::string &gamedir, std::string *error);

  // Installs the staged content of `mod` as its mod folder (or only refreshes
  // the game code of a complete installed copy). A reinstall keeps the old
  // folder's saved games and settings; a failure at any point leaves the old
  // mod folder as it was.
  bool installMod(const QVMod &mod, std::string *error);

  // Removes the temporary files a killed run left while it replaced the game
  // libraries or liblist.gam of the mod folder (links in place of the library
  // folders are not followed). The number removed.
  static unsigned removeTemporaryFilesIn(const std::string &modFolder);

 private:
  bool stepAllowed(QVInstallStep step) const;
  bool cancelled() const;
  void log(const std::string &line) const;
  void status(const std::string &line) const;

  std::string libraryFolderFor(const std::string &branch) const;
  bool hasBundledBuild(const std::string &branch) const;
  bool installLibraries(const std::string &libraryFolder, const std::string &modFolder,
                        const std::string &serverDLL) const;
  bool refreshInstalledMod(const QVMod &mod, const std::string &modFolder, const std::string &serverDLL,
                           int64_t filesPresent, std::string *error);
  bool buildWorkFolder(const QVMod &mod, const std::string &workFolder, const std::string &serverDLL,
                       int64_t *files, int64_t *bytes, std::string *error);
  bool moveIntoPlace(const std::string &workFolder, const std::string &modFolder, std::string *error);
  bool replaceByMovingAside(const std::string &workFolder, const std::string &modFolder, std::string *error);

  QVProgressSink *m_sink;  // not owned
  std::string m_resourcesPath;
  std::string m_destRoot;
  bool m_forceReinstall = false;
  QVInstallStepHook m_stepHook;
};
