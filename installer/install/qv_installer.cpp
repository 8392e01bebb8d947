/*
 * Installs mods into folders beside the game and fits them with the bundled libraries.
 * modForGamedir gathers what is known about a release into a QVMod, and installMod then either
 * refreshes the libraries of a mod that is already complete or builds a full copy in a work folder
 * and swaps it in. During a full install the existing mod folder stays as it is until
 * moveIntoPlace, so a failed or cancelled copy costs nothing but the work folder. adoptExistingMod
 * takes the short way for content already in place: libraries and liblist.gam, no copying of
 * content. Failures come back as false, with a text in *error when the caller passed one.
 */
#include "qv_installer.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qv_install_fs.h"
#include "qv_progress_sink.h"
#include "qv_texts.h"

namespace {

const char kModMapFile[] = "mods.map";
const char kManifestsFile[] = "manifests.txt";
const char kLiblistFile[] = "liblist.gam";
const char kGameinfoFile[] = "gameinfo.txt";
// The bundled server library has one fixed name here and is renamed for each mod by
// installLibraries; the client library keeps its name.
const char kServerLibrary[] = "server.dylib";
const char kClientLibrary[] = "client.dylib";
// Used by installMod when the QVMod carries no server library name.
const char kFallbackServerDLL[] = "vt";
const int kProgressEveryFiles = 25;

// Top-level folders of a release that hold someone else's game code or the
// player's saves; ours replace the one and the other is never shipped.
const char *const kSkippedTopFolders[] = {"dlls", "cl_dlls", "dlls 2", "cl_dlls 2"};
const char kSaveFolder[] = "save";
// Files that belong to a player's own copy, at any depth.
const char *const kSkippedFileNames[] = {"config.cfg", "video.cfg",  "opengl.cfg",  "keyboard.cfg",
                                         ".pellar_id", ".DS_Store", "last-run.log"};
const char kBackupSuffix[] = ".bak";
// The player's settings that a reinstall carries over from the old folder,
// with its top-level save folder.
const char *const kPlayerConfigFiles[] = {"config.cfg", "video.cfg", "opengl.cfg", "keyboard.cfg"};

// Where the game application keeps the two files that tell this port apart.
const char *const kOurGameAppMarkers[] = {"Contents/MacOS/pellar3d.bin", "Contents/MacOS/pellar3d"};
const char kGameAppName[] = "Veltane.app";

struct StepNameRow {
  QVInstallStep step;
  const char *name;
};
// Read in both directions, by QVInstallStepName and QVInstallStepFromName, so each step and each
// name may appear once. A step added to the enum needs a row here, or its name comes out empty.
const StepNameRow kStepNames[] = {
    {QVInstallStep::kClearWorkFolder, "clear-work-folder"},
    {QVInstallStep::kCopyContent, "copy-content"},
    {QVInstallStep::kCopyLibraries, "copy-libraries"},
    {QVInstallStep::kFixLiblist, "fix-liblist"},
    {QVInstallStep::kCheckCount, "check-count"},
    {QVInstallStep::kKeepPlayerFiles, "keep-player-files"},
    {QVInstallStep::kExchange, "exchange"},
    {QVInstallStep::kMoveOldAside, "move-old-aside"},
    {QVInstallStep::kMoveNewIn, "move-new-in"},
    {QVInstallStep::kMoveOldBack, "move-old-back"},
    {QVInstallStep::kRemoveOld, "remove-old"},
    {QVInstallStep::kFinished, "finished"},
};
// Steps whose refusal the hook may simulate; the others only observe.
const QVInstallStep kRefusableSteps[] = {QVInstallStep::kCopyLibraries, QVInstallStep::kKeepPlayerFiles,
                                         QVInstallStep::kExchange,      QVInstallStep::kMoveOldAside,
                                         QVInstallStep::kMoveNewIn,     QVInstallStep::kMoveOldBack};

template <size_t N>
bool IsOneOf(const std::string &name, const char *const (&names)[N]) {
  // Comparing a std::string with each entry compares the characters, not the pointers.
  return std::find_if(std::begin(names), std::end(names), [&name](const char *n) { return name == n; }) !=
         std::end(names);
}

// Without a slash, find gives npos and substr returns the whole string: "maps/a.bsp" gives "maps",
// and "maps" gives "maps".
std::string FirstComponent(const std::string &relative) { return relative.substr(0, relative.find('/')); }

// The folder rules look at the first component of the path from the mod's root, the file rules at
// the entry's own name. So "save/a.sav" is left out and "sound/save/a.wav" is copied, while
// "config.cfg" is left out at any depth.
bool IsSkippedByCopy(const std::string &relative, const std::string &name) {
  const std::string top = FirstComponent(relative);
  if (IsOneOf(top, kSkippedTopFolders) || QVLowerASCII(top) == kSaveFolder) return true;
  return IsOneOf(name, kSkippedFileNames) || QVHasSuffix(name, kBackupSuffix);
}

void SetError(std::string *error, const std::string &text) {
  if (error) *error = text;
}

// HOME wins when it is set and not empty; otherwise the user database is asked. Empty when neither
// knows, which defaultDestination allows for.
std::string HomeFolder() {
  const char *home = getenv("HOME");
  if (home && *home) return home;
  const passwd *user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : std::string();
}

// A file that cannot be read counts as empty. For mods.map this means that no mod is known, for
// manifests.txt that no mod has an expected size.
std::string ModFileText(const std::string &path) {
  std::string text;
  return QVReadTextFile(path, &text) ? text : std::string();
}

// Copies the old folder's top-level save folder and the player's settings
// into the new one, which the copy never filled with either.
bool KeepPlayerFiles(const std::string &oldFolder, const std::string &newFolder) {
  // No old folder means nothing to keep, which is a success.
  if (!QVIsDirectory(oldFolder)) return true;
  std::vector<std::string> names;
  if (!QVListDirectory(oldFolder, &names)) return false;
  for (const std::string &name : names) {
    const std::string from = QVJoinPath(oldFolder, name);
    const std::string to = QVJoinPath(newFolder, name);
    struct stat info;
    // Any failure here ends the whole step, because the caller deletes the old folder later and a
    // file missed now would be lost with it.
    if (lstat(from.c_str(), &info) != 0) return false;
    // lstat does not follow links, so a link named like the save folder or a settings file matches
    // neither branch and is not carried over.
    if (S_ISDIR(info.st_mode) && QVLowerASCII(name) == kSaveFolder) {
      // The copy functions need a destination that does not exist, so whatever holds the name in
      // the new folder goes first.
      if (!QVRemoveTree(to) || !QVCopyFolderPlain(from, to)) return false;
    } else if (S_ISREG(info.st_mode) && IsOneOf(name, kPlayerConfigFiles)) {
      if (!QVRemoveTree(to) || !QVCopyRegularFile(from, to, nullptr)) return false;
    }
  }
  return true;
}

}  // namespace

const char *QVInstallStepName(QVInstallStep step) {
  for (const StepNameRow &row : kStepNames)
    if (row.step == step) return row.name;
  return "";
}

// *step keeps its value when the name is unknown.
bool QVInstallStepFromName(const std::string &name, QVInstallStep *step) {
  for (const StepNameRow &row : kStepNames) {
    if (name == row.name) {
      *step = row.step;
      return true;
    }
  }
  return false;
}

// The sink may be null: log, status, cancelled and the progress report in copyTree each test it
// before use.
QVInstaller::QVInstaller(QVProgressSink *sink, std::string resourcesPath, std::string destRoot)
    : m_sink(sink), m_resourcesPath(std::move(resourcesPath)), m_destRoot(std::move(destRoot)) {}

// The hook is called for every step that reaches this point, but its refusal counts only for the
// steps in kRefusableSteps. Callers that ignore the result are merely announcing a step. Without a
// hook everything is allowed.
bool QVInstaller::stepAllowed(QVInstallStep step) const {
  if (!m_stepHook) return true;
  const bool allowed = m_stepHook(step);
  const bool refusable =
      std::find(std::begin(kRefusableSteps), std::end(kRefusableSteps), step) != std::end(kRefusableSteps);
  return allowed || !refusable;
}

bool QVInstaller::cancelled() const { return m_sink && m_sink->qvCancelled(); }

void QVInstaller::log(const std::string &line) const {
  if (m_sink) m_sink->qvLog(line);
}

void QVInstaller::status(const std::string &line) const {
  if (m_sink) m_sink->qvStatus(line);
}

// Both markers must be there; an application with just one of them is not accepted.
bool QVInstaller::isOurGameApp(const std::string &appPath) {
  for (const char *marker : kOurGameAppMarkers)
    if (!QVPathExists(QVJoinPath(appPath, marker))) return false;
  return true;
}

std::string QVInstaller::defaultDestination(const std::string &appFolder) {
  return defaultDestination(appFolder, HomeFolder());
}

// The order of the candidates is their priority: the folder given first, then Desktop, Games,
// /Applications and the home folder itself. The result is the folder that holds the game
// application, not the application; it is empty when no candidate has it.
std::string QVInstaller::defaultDestination(const std::string &appFolder, const std::string &homeFolder) {
  std::vector<std::string> candidates = {appFolder};
  if (!homeFolder.empty()) {
    candidates.push_back(QVJoinPath(homeFolder, "Desktop"));
    candidates.push_back(QVJoinPath(homeFolder, "Games"));
  }
  candidates.push_back("/Applications");
  candidates.push_back(homeFolder);
  for (const std::string &folder : candidates)
    if (!folder.empty() && isOurGameApp(QVJoinPath(folder, kGameAppName))) return folder;
  return std::string();
}

QVModMap QVInstaller::loadModMap() const {
  return QVParseModMap(ModFileText(QVJoinPath(m_resourcesPath, kModMapFile)));
}

QVManifests QVInstaller::loadManifests() const {
  return QVParseManifests(ModFileText(QVJoinPath(m_resourcesPath, kManifestsFile)));
}

std::string QVInstaller::serverDLLIn(const std::string &path, bool osx) {
  std::string text;
  if (!QVReadTextFile(path, &text)) return std::string();
  return QVServerDLLFromText(text, osx);
}

std::string QVInstaller::serverDLLFromLiblist(const std::string &modFolder) {
  struct Query {
    const char *file;
    bool osx;
  };
  static const Query kQueries[] = {
      {kGameinfoFile, true}, {kLiblistFile, true}, {kGameinfoFile, false}, {kLiblistFile, false}};
  for (const Query &query : kQueries) {
    std::string name = serverDLLIn(QVJoinPath(modFolder, query.file), query.osx);
    if (!name.empty()) return name;
  }
  return std::string();
}

int64_t QVInstaller::countFilesAt(const std::string &folder) {
  std::vector<std::string> names;
  QVListDirectory(folder, &names);
  int64_t count = 0;
  for (const std::string &name : names) {
    const std::string path = QVJoinPath(folder, name);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    // Judged by lstat, so a link to a folder is not entered and cannot cause an endless loop; it
    // is not counted either. A link to an existing file counts as one file, a dangling link as
    // none.
    if (S_ISDIR(info.st_mode))
      count += countFilesAt(path);
    else if (QVPathExists(path) && !QVIsDirectory(path))
      ++count;
  }
  return count;
}

// Copies one folder level and calls itself for sub-folders. `relative` is the path from the mod's
// root, empty at the top, and drives the skip rules and error texts. Returns the number of files
// copied, or -1 with the error set; what was copied by then stays for the caller to remove.
// *bytesSoFar is shared by all levels, whereas the count belongs to each call and is added up on
// return.
int64_t QVInstaller::copyTree(const std::string &source, const std::string &destination,
                              const std::string &relative, int64_t *bytesSoFar, int64_t totalBytes,
                              std::string *error) {
  std::vector<std::string> names;
  const bool listed = QVListDirectory(source, &names);
  if (!QVPathIsPresent(destination) && mkdir(destination.c_str(), 0755) != 0) {
    SetError(error, QVFormat(QVText::kCannotCreate, destination.c_str()));
    return -1;
  }
  // A folder that cannot be read would silently lose its content.
  if (!listed) {
    SetError(error, QVFormat(QVText::kCopyFailed, (relative.empty() ? source : relative).c_str()));
    return -1;
  }
  int64_t count = 0;
  for (const std::string &name : names) {
    const std::string entryRelative = relative.empty() ? name : relative + "/" + name;
    // Asked before every entry, so a cancel takes effect after the current file at the latest. The
    // -1 travels up through all levels, and installMod then removes the work folder.
    if (cancelled()) {
      SetError(error, QVText::kCancelled);
      return -1;
    }
    // Skipping comes before the entry is looked at, so a skipped folder is left out with all its
    // content and adds nothing to the count.
    if (IsSkippedByCopy(entryRelative, name)) continue;
    const std::string from = QVJoinPath(source, name);
    const std::string to = QVJoinPath(destination, name);
    struct stat info;
    if (lstat(from.c_str(), &info) != 0) {
      SetError(error, QVFormat(QVText::kCopyFailed, entryRelative.c_str()));
      return -1;
    }
    // Links are never copied or followed: the extractors never make them, and
    // one could pull in or loop over trees outside the mod. Pipes and devices
    // have no content to copy.
    if (S_ISDIR(info.st_mode)) {
      const int64_t copied = copyTree(from, to, entryRelative, bytesSoFar, totalBytes, error);
      // The inner call has already set the error, with the path of the entry that failed.
      if (copied < 0) return -1;
      count += copied;
      continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    int64_t bytes = 0;
    // The copy needs a free destination. It may be taken when two source names differ only in
    // letter case and the destination volume ignores case; the later file then replaces the
    // earlier one.
    if (!QVRemoveTree(to) || !QVCopyRegularFile(from, to, &bytes)) {
      SetError(error, QVFormat(QVText::kCopyFailed, entryRelative.c_str()));
      return -1;
    }
    if (bytesSoFar) *bytesSoFar += bytes;
    ++count;
    // The total comes from the manifest and the release may hold more, hence the cap at 1.0. With
    // 50 MB of 200 MB copied the report is 0.25. Without an expected total there is nothing to
    // divide by and no progress is sent. The count is this call's own, so a folder with fewer than
    // 25 files reports nothing itself.
    if (totalBytes > 0 && count % kProgressEveryFiles == 0 && m_sink && bytesSoFar)
      m_sink->qvProgress(std::min(1.0, static_cast<double>(*bytesSoFar) / static_cast<double>(totalBytes)));
  }
  return count;
}

bool QVInstaller::fixLiblist(const std::string &modFolder, const std::string &serverDLL) {
  const std::string path = QVJoinPath(modFolder, kLiblistFile);
  std::string text;
  // A mod whose liblist.gam is missing or unreadable passes as done, and no file is created for
  // it.
  if (!QVReadTextFile(path, &text)) return true;
  return QVWriteFileAtomically(path, QVFixLiblistText(text, serverDLL));
}

// Gives nothing for a game folder that mods.map does not list. The server library name comes from
// the release's own files first and from mods.map when they declare none. Both resource files are
// read anew on each call.
std::optional<QVMod> QVInstaller::modForGamedir(const std::string &gamedir, const std::string &sourcePath) const {
  const QVModMap map = loadModMap();
  const QVManifests manifests = loadManifests();
  const auto entry = map.find(gamedir);
  if (entry == map.end()) return std::nullopt;
  QVMod mod;
  mod.m_gamedir = gamedir;
  mod.m_sourcePath = sourcePath;
  mod.m_branch = entry->second.branch;
  mod.m_title = entry->second.title;
  mod.m_serverDLL = serverDLLFromLiblist(sourcePath);
  if (mod.m_serverDLL.empty()) mod.m_serverDLL = entry->second.serverDLL;
  const auto manifest = manifests.find(gamedir);
  if (manifest != manifests.end()) {
    mod.m_expectedFiles = manifest->second.files;
    mod.m_expectedBytes = manifest->second.bytes;
  }
  return mod;
}

bool QVInstaller::hasContentFor(const std::string &gamedir) const {
  // Checked before the name is joined to the destination, so a name such as ".." cannot lead out
  // of it.
  if (!QVIsPlainGameFolderName(gamedir)) return false;
  const std::string folder = QVJoinPath(m_destRoot, gamedir);
  return QVIsDirectory(folder) &&
         (QVPathExists(QVJoinPath(folder, kLiblistFile)) || QVIsDirectory(QVJoinPath(folder, "maps")));
}

std::string QVInstaller::libraryFolderFor(const std::string &branch) const {
  return QVJoinPath(QVJoinPath(m_resourcesPath, "mods"), branch);
}

// Both libraries must be there, since installLibraries needs the pair.
bool QVInstaller::hasBundledBuild(const std::string &branch) const {
  const std::string folder = libraryFolderFor(branch);
  return QVPathExists(QVJoinPath(folder, kServerLibrary)) && QVPathExists(QVJoinPath(folder, kClientLibrary));
}

// Server first, then client; a server failure leaves the client alone. Each file is replaced in
// one step, but the two together are not: if the client copy fails, the new server library is
// already in place. With serverDLL "hl" the server library becomes "hl.dylib".
bool QVInstaller::installLibraries(const std::string &libraryFolder, const std::string &modFolder,
                                   const std::string &serverDLL) const {
  return QVCopyFileIntoSubfolder(QVJoinPath(libraryFolder, kServerLibrary), modFolder, kServerLibraryFolder,
                                 serverDLL + ".dylib") &&
         QVCopyFileIntoSubfolder(QVJoinPath(libraryFolder, kClientLibrary), modFolder, kClientLibraryFolder,
                                 "client.dylib");
}

// Works directly in the mod folder, without a work folder. The known mod, its content and the
// bundled build are all checked before the first write, so a refusal for one of these reasons
// leaves the folder unchanged.
bool QVInstaller::adoptExistingMod(const std::string &gamedir, std::string *error) {
  const QVModMap map = loadModMap();
  const auto entry = map.find(gamedir);
  if (entry == map.end()) {
    SetError(error, QVFormat(QVText::kNotAKnownMod, gamedir.c_str()));
    return false;
  }
  const std::string modFolder = QVJoinPath(m_destRoot, gamedir);
  if (!hasContentFor(gamedir)) {
    SetError(error, QVFormat(QVText::kNoContentAt, gamedir.c_str(), modFolder.c_str()));
    return false;
  }
  const std::string &branch = entry->second.branch;
  if (!hasBundledBuild(branch)) {
    SetError(error, QVFormat(QVText::kMissingBundledBuild, branch.c_str()));
    return false;
  }
  std::string serverDLL = serverDLLFromLiblist(modFolder);
  if (serverDLL.empty()) serverDLL = entry->second.serverDLL;
  if (!installLibraries(libraryFolderFor(branch), modFolder, serverDLL) || !fixLiblist(modFolder, serverDLL)) {
    SetError(error, QVText::kCouldNotInstallDylibs);
    return false;
  }
  log(QVFormat(QVText::kLogAdopted, gamedir.c_str(), serverDLL.c_str()));
  return true;
}

// Replaces the two libraries and the liblist.gam line in place, leaving saves, settings and other
// content alone. installMod gets here before it checks for a bundled build, so a missing one shows
// up as a failed library copy. filesPresent serves the log line only.
bool QVInstaller::refreshInstalledMod(const QVMod &mod, const std::string &modFolder, const std::string &serverDLL,
                                      int64_t filesPresent, std::string *error) {
  status(QVFormat(QVText::kStatusRefreshing, mod.title().c_str()));
  if (!installLibraries(libraryFolderFor(mod.branch()), modFolder, serverDLL) ||
      !fixLiblist(modFolder, serverDLL)) {
    SetError(error, QVText::kCouldNotRefreshDylibs);
    return false;
  }
  log(QVFormat(QVText::kLogRefreshed, mod.gamedir().c_str(), static_cast<long>(filesPresent)));
  return true;
}

// The order matters: copyTree leaves out the release's own library folders, so ours go in after
// it, and liblist.gam can be edited only once it has been copied. *files counts copied content
// without our libraries, which is what the manifest figure is compared with. On failure the caller
// removes the work folder.
bool QVInstaller::buildWorkFolder(const QVMod &mod, const std::string &workFolder, const std::string &serverDLL,
                                  int64_t *files, int64_t *bytes, std::string *error) {
  stepAllowed(QVInstallStep::kCopyContent);
  *files = copyTree(mod.sourcePath(), workFolder, std::string(), bytes, mod.expectedBytes(), error);
  if (*files < 0) return false;
  const bool librariesAllowed = stepAllowed(QVInstallStep::kCopyLibraries);
  if (!librariesAllowed || !installLibraries(libraryFolderFor(mod.branch()), workFolder, serverDLL)) {
    SetError(error, QVText::kCouldNotInstallDylibs);
    return false;
  }
  stepAllowed(QVInstallStep::kFixLiblist);
  if (!fixLiblist(workFolder, serverDLL)) {
    SetError(error, QVText::kCouldNotInstallDylibs);
    return false;
  }
  stepAllowed(QVInstallStep::kCheckCount);
  const int64_t expected = mod.expectedFiles();
  // Up to a twentieth of the files may be missing, rounded down: of 1000 expected, 950 pass and
  // 949 do not, and below 20 none may be missing. An expected count of 0 turns the check off.
  if (expected > 0 && *files < expected - expected / 20) {
    SetError(error, QVFormat(QVText::kSourceIncomplete, static_cast<long>(*files), static_cast<long>(expected)));
    return false;
  }
  return true;
}

// The way for file systems that cannot swap two paths. It takes two renames, and between them
// there is no folder at the mod's path, which is why the old one is kept aside until the new one
// is in.
bool QVInstaller::replaceByMovingAside(const std::string &workFolder, const std::string &modFolder,
                                       std::string *error) {
  const std::string aside = modFolder + kMovedAsideSuffix;
  // The mod folder is there, so a copy moved aside by an earlier attempt is
  // no longer anybody's only copy.
  QVRemoveTree(aside);
  // rename cannot replace a folder that has content, so this depends on the removal above.
  if (!stepAllowed(QVInstallStep::kMoveOldAside) || rename(modFolder.c_str(), aside.c_str()) != 0) {
    SetError(error, QVFormat(QVText::kCannotMoveIntoPlace, modFolder.c_str()));
    return false;
  }
  if (!stepAllowed(QVInstallStep::kMoveNewIn) || rename(workFolder.c_str(), modFolder.c_str()) != 0) {
    // When even this fails the old folder stays aside and the next sweep
    // puts it back, since the mod folder is missing.
    if (stepAllowed(QVInstallStep::kMoveOldBack)) rename(aside.c_str(), modFolder.c_str());
    SetError(error, QVFormat(QVText::kCannotMoveIntoPlace, modFolder.c_str()));
    return false;
  }
  stepAllowed(QVInstallStep::kRemoveOld);
  QVRemoveTree(aside);
  return true;
}

bool QVInstaller::moveIntoPlace(const std::string &workFolder, const std::string &modFolder, std::string *error) {
  // Nothing to preserve or swap, so one rename finishes the job. A dangling link counts as present
  // and goes the long way.
  if (!QVPathIsPresent(modFolder)) {
    if (stepAllowed(QVInstallStep::kMoveNewIn) && rename(workFolder.c_str(), modFolder.c_str()) == 0) return true;
    SetError(error, QVFormat(QVText::kCannotMoveIntoPlace, modFolder.c_str()));
    return false;
  }
  // Saves and settings were never shipped, so the new folder has none yet.
  if (!stepAllowed(QVInstallStep::kKeepPlayerFiles) || !KeepPlayerFiles(modFolder, workFolder)) {
    QVRemoveTree(workFolder);
    SetError(error, QVFormat(QVText::kCannotKeepPlayerFiles, modFolder.c_str()));
    return false;
  }
  // The old folder is deleted right after the swap; the new one must be on
  // the disk before that, not only in the cache.
  QVSyncFileSystemOf(workFolder);
  // After the exchange the two names have traded contents: workFolder now holds the old mod, and
  // removing it deletes the old version, not the new one. If the step is refused or the swap
  // fails, both folders are still where they were and the slower way takes over.
  if (stepAllowed(QVInstallStep::kExchange) && QVExchangePaths(workFolder, modFolder)) {
    stepAllowed(QVInstallStep::kRemoveOld);
    QVRemoveTree(workFolder);
    return true;
  }
  return replaceByMovingAside(workFolder, modFolder, error);
}

bool QVInstaller::installMod(const QVMod &mod, std::string *error) {
  // The name decides which folders get replaced and deleted, so it is checked here again, wherever
  // the QVMod came from.
  if (!QVIsPlainGameFolderName(mod.gamedir())) {
    SetError(error, QVFormat(QVText::kNotAKnownMod, mod.gamedir().c_str()));
    return false;
  }
  const std::string modFolder = QVJoinPath(m_destRoot, mod.gamedir());
  const std::string serverDLL = mod.serverDLL().empty() ? std::string(kFallbackServerDLL) : mod.serverDLL();
  const int64_t expected = mod.expectedFiles();
  // Without an expected count there is no telling whether the folder is complete, so such a mod is
  // installed in full each time.
  if (!m_forceReinstall && expected > 0 && QVIsDirectory(modFolder)) {
    const int64_t present = countFilesAt(modFolder);
    if (present >= expected - expected / 20) return refreshInstalledMod(mod, modFolder, serverDLL, present, error);
  }
  // Checked before the copy starts, so a missing build is reported at once and not after all the
  // content has been copied.
  if (!hasBundledBuild(mod.branch())) {
    SetError(error, QVFormat(QVText::kMissingBundledBuild, mod.branch().c_str()));
    return false;
  }
  // Beside the mod folder and not in a temporary place, because rename works only within one file
  // system.
  const std::string workFolder = modFolder + kWorkFolderSuffix;
  stepAllowed(QVInstallStep::kClearWorkFolder);
  // A work folder left by an earlier run would otherwise be merged into, since copyTree accepts a
  // destination that exists.
  QVRemoveTree(workFolder);
  status(QVFormat(QVText::kStatusInstalling, mod.title().c_str()));
  int64_t files = 0;
  int64_t bytes = 0;
  if (!buildWorkFolder(mod, workFolder, serverDLL, &files, &bytes, error)) {
    QVRemoveTree(workFolder);
    return false;
  }
  if (!moveIntoPlace(workFolder, modFolder, error)) return false;
  stepAllowed(QVInstallStep::kFinished);
  // Whole units of 1048576 bytes, rounded down: 5000000 bytes are logged as 4.
  log(QVFormat(QVText::kLogInstalled, mod.gamedir().c_str(), static_cast<long>(files),
               static_cast<long long>(bytes / 1048576), serverDLL.c_str()));
  return true;
}

// These are the places where an install writes in one step: liblist.gam directly in the mod folder
// and the libraries in their two sub-folders.
unsigned QVInstaller::removeTemporaryFilesIn(const std::string &modFolder) {
  return QVRemoveTemporaryFilesIn(modFolder, {kServerLibraryFolder, kClientLibraryFolder});
}
