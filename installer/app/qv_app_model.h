#pragma once
// The rules behind what the Veltane Mods window shows, as pure functions so
// they can be checked without a window: the title lists and their wrapping,
// the style of each log line, the help text and its styling, the reasons for
// skipped mods, the finish alert and the memory check at start-up.

#include <cstdint>
#include <optional>
#include <string>

#include "qv_format.h"
#include <vector>

#include "pf_sysinfo.h"
#include "pf_ui.h"

// Titles of the mods the resources describe: the downloadable ones (named by
// a "mod" line of mod-sources.txt) or the others, sorted case-insensitively.
std::vector<std::string> QVIntroTitles(const std::string &resourcesPath, bool downloadable);
// How many mods the catalogue describes: those it downloads and those it
// sets up from a copy the user provides. The window's texts quote them.
struct QVCatalogueCounts {
  unsigned downloadable = 0;
  unsigned provided = 0;
  unsigned total() const { return downloadable + provided; }
};
QVCatalogueCounts QVCountCatalogue(const std::string &resourcesPath);
// "25 Veltane mods", "1 Veltane mod".
std::string QVModsCounted(unsigned count);
// `one` for a count of 1, else the format `many` filled with the count.
std::string QVCountedWords(unsigned count, const char *many, const char *one);
// The titles joined with ", " into lines of at most about 66 characters, each
// line indented by two spaces; all but the last end with ",". Lines are
// joined with "\n"; no titles give "".
std::string QVWrappedTitleLines(const std::vector<std::string> &titles);

// How a line of the log view looks.
pf::TextStyle QVAttributesForLogLine(const std::string &line);

// The user guide with both title lists filled in, and its styled form.
std::string QVHelpText(const std::string &resourcesPath);
std::string QVHelpTemplate();
std::vector<pf::TextRun> QVFormattedHelp(const std::string &helpText);

// Why a known mod was neither installed nor found beside the game.
const char *QVSkipReason(const std::string &gamedir);

// The alert and sound that end a run.
struct QVFinishAlert {
  std::string title;
  std::string text;
  std::string sound;  // entry of the game's archive
};
// What a run did, as its finish alert tells it. Each mod is counted once:
// installed from a download, adopted (its folder was already there and got
// the game code) or failed.
struct QVRunOutcome {
  unsigned installed = 0;
  unsigned failed = 0;
  unsigned adopted = 0;
  bool cancelled = false;
  std::optional<std::string> destination;
  unsigned archivesKept = 0;  // verified archives the run left in the cache folder
  std::string cacheFolder;
};
QVFinishAlert QVFinishedAlert(const QVRunOutcome &outcome);

// Installed memory as the machine reports it: "hw.memsize" (64-bit), else
// "hw.physmem" (32-bit); none when neither can be read or both read 0.
std::optional<uint64_t> QVInstalledMemory(const pf::SysInfo &info);
inline constexpr uint64_t kQVMinimumMemory = 256ull * 1024 * 1024;
inline constexpr int kQVMinimumMemoryMB = 256;
// The alert for a machine below the minimum; none when the amount suffices
// or is unknown.
std::optional<pf::Alert> QVMemoryAlert(const std::optional<uint64_t> &installed);

// Helpers shared by the controller.

// Characters of a UTF-8 text (code points, not bytes).
size_t QVCharacterCount(const std::string &text);
