#pragma once
// Text rules of the installer's resource files and of the files a mod brings
// along (liblist.gam, gameinfo.txt). Pure functions over strings, so the rules
// can be checked without touching a disk.

#include <cstdint>
#include <map>
#include <string>

#include "qv_format.h"
#include <vector>

// One line of mods.map.
struct QVModMapEntry {
  std::string branch;     // folder under the resources' "mods" holding the libraries
  std::string serverDLL;  // base name of the server library
  std::string title;      // display title
};

// One line of manifests.txt: what the complete content of a mod holds.
struct QVManifestEntry {
  int64_t files = 0;
  int64_t bytes = 0;
};

// Keyed by game folder; std::map gives the stable enumeration order the run
// uses for its adopt phase and its skipped list.
using QVModMap = std::map<std::string, QVModMapEntry>;
using QVManifests = std::map<std::string, QVManifestEntry>;

// printf into a std::string; never truncates.

// Trims the characters of `set` from both ends.
std::string QVTrim(const std::string &text, const char *set);
// Splits at every `separator`; "a\n" gives "a" and "".
std::vector<std::string> QVSplit(const std::string &text, char separator);
std::string QVJoin(const std::vector<std::string> &pieces, const char *separator);
std::string QVLowerASCII(const std::string &text);
bool QVHasPrefix(const std::string &text, const char *prefix);
bool QVHasSuffix(const std::string &text, const char *suffix);

// Leading decimal digits after optional white space and sign, as the
// resource files have always been read; no digits give 0 and values past
// the type's range stop at its limit.
int32_t QVParseInt32(const std::string &text);
int64_t QVParseInt64(const std::string &text);

// One file or folder name: not empty, not "." or "..", no "/" and no NUL.
bool QVIsPlainPathComponent(const std::string &name);
// A game folder name from a resource file decides what gets replaced and
// deleted beside the game, so on top of being one plain component it must
// not name the game's own folders or anything the leftover sweep removes.
bool QVIsPlainGameFolderName(const std::string &name);

// The last path component without its extension ("a/b/hl.dll" -> "hl").
std::string QVBaseNameWithoutExtension(const std::string &path);

// mods.map: "gamedir branch server_dll [title words...]" per line. Lines whose
// game folder, branch or library name is not a plain name are ignored.
QVModMap QVParseModMap(const std::string &text);
// manifests.txt: "gamedir file_count byte_count" per line.
QVManifests QVParseManifests(const std::string &text);

// The server library name that a liblist.gam or gameinfo.txt declares on its
// "gamedll_osx" line (osx) or its Windows-style "gamedll" line (!osx); ""
// when there is none.
std::string QVServerDLLFromText(const std::string &text, bool osx);

// liblist.gam with its "gamedll_osx" line pointing at dlls/<serverDLL>.dylib:
// the first such line (any letter case) is replaced, later ones are dropped,
// and without one the line is appended as the last line.
std::string QVFixLiblistText(const std::string &text, const std::string &serverDLL);
