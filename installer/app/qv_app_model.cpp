/*
 * Works out the texts, styles and alerts of the window from plain values and the resource files,
 * keeping no state between calls. The catalogue functions read mods.map for the titles and
 * mod-sources.txt to divide them into downloadable and provided ones; the help text takes both its
 * counts and its lists from that same division, so they agree. The help is first filled in as
 * plain text and then cut into styled runs by the shape of its lines, which makes capitals,
 * leading spaces and blank lines in the template significant. The finish alert and the memory
 * check turn numbers into wording by fixed precedence.
 */
#include "qv_app_model.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "pf_files.h"
#include "qv_app_texts.h"
#include "qv_install_fs.h"
#include "qv_install_text.h"

namespace {

constexpr size_t kWrapColumns = 66;
const char kWhiteSpace[] = " \t\r\n\v\f";

// A file that cannot be read counts as empty, so callers see an empty catalogue and not an error.
std::string ReadResource(const std::string &resourcesPath, const char *name) {
  std::string text;
  if (!QVReadTextFile(pf::joinPath(resourcesPath, name), &text)) return std::string();
  return text;
}

// Game folders that mod-sources.txt offers for download.
std::set<std::string> DownloadableFolders(const std::string &resourcesPath) {
  std::set<std::string> folders;
  for (const std::string &raw : QVSplit(ReadResource(resourcesPath, "mod-sources.txt"), '\n')) {
    const std::string line = QVTrim(raw, kWhiteSpace);
    // Four characters are dropped, the word and the one separator; the second trim removes further
    // blanks. "mod   hvk" gives "hvk", while "model hvk" does not match because its fourth
    // character is no separator. A folder named twice is kept once.
    if (QVHasPrefix(line, "mod ") || QVHasPrefix(line, "mod\t")) folders.insert(QVTrim(line.substr(4), kWhiteSpace));
  }
  return folders;
}

// Folds ASCII letters only, so accented letters are compared by their bytes.
bool LessIgnoringCase(const std::string &a, const std::string &b) {
  return QVLowerASCII(a) < QVLowerASCII(b);
}

bool HasLetter(const std::string &text) {
  // The cast is needed because isalpha is undefined for negative values, which the bytes of UTF-8
  // text become where char is signed.
  return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

bool IsUpperCase(const std::string &text) {
  // True also for text without any letter, such as "----" or "100"; IsHeading therefore asks for
  // HasLetter as well.
  return std::none_of(text.begin(), text.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

// A heading of the log and of the help: a line of capitals at the margin.
bool IsHeading(const std::string &line) {
  return !line.empty() && line[0] != ' ' && IsUpperCase(line) && HasLetter(line);
}

struct PrefixStyle {
  const char *prefix;
  pf::TextStyle style;
};

pf::TextStyle Styled(pf::Font font, pf::Color color) {
  pf::TextStyle style;
  style.font = font;
  style.color = std::move(color);
  return style;
}

// These colours must stay above kPrefixStyles: objects at namespace scope in one source file are
// initialised from top to bottom, and the table copies them.
const pf::Color kGreen = pf::Color::system("systemGreenColor", 0, 0.45, 0.05);
const pf::Color kRed = pf::Color::system("systemRedColor", 0.65, 0, 0);
const pf::Color kGrey = pf::Color::system("secondaryLabelColor", 0.25, 0.25, 0.25);

// Result lines first, then warnings; headings and indented lines are tested
// after these.
const PrefixStyle kPrefixStyles[] = {
    {"OK", Styled(pf::Font::boldSystem(11), kGreen)},
    {"FAIL", Styled(pf::Font::boldSystem(11), kRed)},
    {"ERROR", Styled(pf::Font::boldSystem(11), kRed)},
    {"WARNING", Styled(pf::Font::boldSystem(11), kRed)},
    {"!!", Styled(pf::Font::boldSystem(11), kRed)},
};

// The user guide. Lines of capitals are headings, lines that begin with two
// spaces stand alone in a fixed-pitch font, a blank line ends a paragraph and
// every other line flows into the paragraph it belongs to. The two "%@" are
// the title lists; the words beginning with "$" are the catalogue's counts.
const char kHelpTemplate[] =
    "WHAT THIS APP DOES\n"
    "Veltane Mods sets up $MODS to play with Veltane.app. One\n"
    "install works on every Mac the game runs on, because the game code\n"
    "inside the app is built for PowerPC, Intel and Apple Silicon.\n"
    "\n"
    "A mod is content - maps, models and sounds made by its authors - plus\n"
    "game code. This app downloads the content only from each author's own\n"
    "public release and supplies the game code itself. It hosts no content.\n"
    "\n"
    "WHAT YOU NEED FIRST\n"
    "  Veltane.app and your retail orbisk folder, together in one folder\n"
    "  Mac OS X 10.3.9 on PowerPC, 10.6.8 on Intel, 11.0 on Apple Silicon\n"
    "  256 MB of memory (512 MB or more for the largest mods)\n"
    "  About 6 GB of free disk space for the full set\n"
    "  An internet connection\n"
    "\n"
    "The app finds Veltane.app by itself and says where. When it cannot, it\n"
    "asks. Choose Folder... installs into another copy of the game or onto\n"
    "another volume instead.\n"
    "\n"
    "Both apps must run from a normal folder, not from the read-only disk\n"
    "image they came on.\n"
    "\n"
    "The memory figure is measured, not guessed: the largest mod, Hollowmere,\n"
    "expands from one 450 MB compressed block, and it was unpacked on a\n"
    "450 MHz G3 with 448 MB.\n"
    "\n"
    "THE $DOWNLOADED IT DOWNLOADS AND SETS UP\n"
    "%@\n"
    "Get Mods fetches each one from wherever its author published it, checks\n"
    "it against a known checksum, then unpacks and installs it with its game\n"
    "code. Downloads are kept in your Downloads folder under Veltane Mods,\n"
    "so a second run does not fetch them again. You may delete that folder\n"
    "when you are done.\n"
    "\n"
    "THE $PROVIDED IT SETS UP FROM A COPY YOU PROVIDE\n"
    "%@\n"
    "No free public download exists for these. Tidewane, Crossmarch and\n"
    "Arenel are Orbisk products you buy; the other four were only released\n"
    "as Windows installer programs, which this app cannot unpack.\n"
    "\n"
    "If you have one, put the mod's folder beside Veltane.app before you\n"
    "press Get Mods. A release for any platform works, since maps, models,\n"
    "sounds and liblist.gam are the same everywhere, and the app adds the\n"
    "Mac game code. Get Mods always does these first.\n"
    "\n"
    "Only $SUPPORTED supported. Each mod's game code is compiled from that\n"
    "mod's own source and is not interchangeable, so anything this app does\n"
    "not recognise is refused. Bastil is missing because no open server code\n"
    "exists for this engine.\n"
    "\n"
    "STOPPING, RESUMING AND REINSTALLING\n"
    "Stop at any time with Cancel or by quitting. Running the app again skips\n"
    "the mods that are finished and resumes a part-finished download. A mod\n"
    "that was only part-copied is removed rather than left looking installed.\n"
    "\n"
    "The reinstall check box forces every mod to be fetched and copied again\n"
    "from scratch. It is slow, and it is off by default.\n"
    "\n"
    "PLAYING A MOD\n"
    "Mods are played from inside the game: launch Veltane.app, choose Custom\n"
    "Game from the main menu and pick the mod. It is listed there with its\n"
    "artwork and a description.\n"
    "\n"
    "IF SOMETHING GOES WRONG\n"
    "Everything printed in the window is also written to the log file named\n"
    "at the top of the window. Keep that file when you report a problem.";

pf::TextStyle HelpHeadingStyle() {
  pf::TextStyle style = Styled(pf::Font::boldSystem(12), pf::Color::text());
  // The larger gap above than below ties a heading to the text that follows it.
  style.paragraph.spacingBefore = 14;
  style.paragraph.spacingAfter = 5;
  return style;
}

pf::TextStyle HelpIndentedStyle() {
  pf::TextStyle style = Styled(pf::Font::fixedPitch(10), pf::Color::text());
  // Both indents are equal so that a line too long for the view continues under its own start.
  style.paragraph.firstLineHeadIndent = 16;
  style.paragraph.headIndent = 16;
  return style;
}

pf::TextStyle HelpBodyStyle() {
  pf::TextStyle style = Styled(pf::Font::system(11.5), pf::Color::text());
  style.paragraph.spacingAfter = 8;
  style.paragraph.lineSpacing = 1;
  return style;
}

// Replaces each "%@" in turn by the next of `values`.
std::string FillPlaceholders(const std::string &text, const std::vector<std::string> &values) {
  std::string out;
  // Position in `text`, not in `out`: inserted values are not searched, so a "%@" inside a title
  // stays as it is. Surplus values are dropped and surplus placeholders remain; "a %@ b %@" with
  // the single value "x" gives "a x b %@".
  size_t from = 0;
  for (const std::string &value : values) {
    const size_t at = text.find("%@", from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += value;
    from = at + 2;
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace


// Counts the bytes that are not UTF-8 continuation bytes, whose top two bits are 10. "é" is C3 A9:
// C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the result is 1. The text is not
// checked for being well formed.
size_t QVCharacterCount(const std::string &text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Calls with true and with false split the entries of mods.map between them, each entry landing in
// exactly one list. A folder named only in mod-sources.txt has no title and appears in neither.
// Folder names must match exactly, including case.
std::vector<std::string> QVIntroTitles(const std::string &resourcesPath, bool downloadable) {
  const std::set<std::string> folders = DownloadableFolders(resourcesPath);
  std::vector<std::string> titles;
  for (const auto &[gamedir, entry] : QVParseModMap(ReadResource(resourcesPath, "mods.map")))
    if ((folders.count(gamedir) != 0) == downloadable) titles.push_back(entry.title);
  // Titles that differ only in case compare as equal; the stable sort leaves those in the order of
  // the parsed map.
  std::stable_sort(titles.begin(), titles.end(), LessIgnoringCase);
  return titles;
}

std::string QVWrappedTitleLines(const std::vector<std::string> &titles) {
  if (titles.empty()) return std::string();
  std::vector<std::string> lines;
  std::string line;
  for (const std::string &title : titles) {
    // Measures the line so far, including its separators, plus the new title, but not the indent,
    // the ", " about to be added or a closing comma. A line of 30 and a title of 36 make 66 and
    // still fit, printing as 70 columns; a title of 37 starts a new line. The test for an empty
    // line lets a title longer than the limit stand alone.
    if (!line.empty() && QVCharacterCount(line) + QVCharacterCount(title) > kWrapColumns) {
      lines.push_back("  " + line + ",");
      line.clear();
    }
    if (!line.empty()) line += ", ";
    line += title;
  }
  // The last line is still pending when the loop ends, and it alone gets no comma.
  lines.push_back("  " + line);
  return QVJoin(lines, "\n");
}

pf::TextStyle QVAttributesForLogLine(const std::string &line) {
  // The first matching prefix wins. These come before the heading test because a result line
  // written wholly in capitals would also pass as a heading.
  for (const PrefixStyle &entry : kPrefixStyles)
    if (QVHasPrefix(line, entry.prefix)) return entry.style;
  if (IsHeading(line)) return Styled(pf::Font::boldSystem(11.5), pf::Color::text());
  // Two spaces are needed for the grey style; a line with a single leading space is neither a
  // heading nor indented and gets the plain style below.
  if (QVHasPrefix(line, "  ")) return Styled(pf::Font::system(11), kGrey);
  return Styled(pf::Font::system(11), pf::Color::text());
}

std::string QVHelpTemplate() { return kHelpTemplate; }

// Counts the very lists that the help prints. Each of the two calls reads both resource files
// again, so nothing is cached and a changed file shows at the next call.
QVCatalogueCounts QVCountCatalogue(const std::string &resourcesPath) {
  QVCatalogueCounts counts;
  counts.downloadable = static_cast<unsigned>(QVIntroTitles(resourcesPath, true).size());
  counts.provided = static_cast<unsigned>(QVIntroTitles(resourcesPath, false).size());
  return counts;
}

// `many` is used as a format and must take exactly one unsigned value. Zero uses it too, giving
// for example "0 Veltane mods".
std::string QVCountedWords(unsigned count, const char *many, const char *one) {
  return count == 1 ? std::string(one) : QVFormat(many, count);
}

std::string QVModsCounted(unsigned count) { return QVCountedWords(count, "%u Veltane mods", "1 Veltane mod"); }

// Fills in the counts first and the title lists last, so a title that happens to contain one of
// the "$" words is left alone.
std::string QVHelpText(const std::string &resourcesPath) {
  const QVCatalogueCounts counts = QVCountCatalogue(resourcesPath);
  std::string text = kHelpTemplate;
  // With 18 downloadable and 7 provided mods, "$MODS" becomes "25 Veltane mods" and "$SUPPORTED"
  // becomes "these 25 are". "ONE" is in capitals because its words stand in headings: a lower-case
  // letter there would make IsHeading fail and the line would be set as body text.
  const std::pair<const char *, std::string> words[] = {
      {"$MODS", QVModsCounted(counts.total())},
      {"$DOWNLOADED", QVCountedWords(counts.downloadable, "%u", "ONE")},
      {"$PROVIDED", QVCountedWords(counts.provided, "%u", "ONE")},
      {"$SUPPORTED", QVCountedWords(counts.total(), "these %u are", "this one is")},
  };
  for (const auto &[token, value] : words) {
    // Replaces the first occurrence only, so a word used a second time in the template would stay
    // unfilled.
    const size_t at = text.find(token);
    if (at != std::string::npos) text.replace(at, std::strlen(token), value);
  }
  // The order of the lists must follow the order of the two "%@" in the template. The two leading
  // spaces of every wrapped line are what later gives the lists the indented style.
  return FillPlaceholders(text, {QVWrappedTitleLines(QVIntroTitles(resourcesPath, true)),
                                 QVWrappedTitleLines(QVIntroTitles(resourcesPath, false))});
}

// Joins body lines in `pending` until a heading, an indented line or a blank line ends the
// paragraph. "One", "two", "", "HELP" give the body run "One two\n" and then the heading run
// "HELP\n"; the blank line itself produces no run, as the spacing comes from the styles.
std::vector<pf::TextRun> QVFormattedHelp(const std::string &helpText) {
  std::vector<pf::TextRun> runs;
  std::string pending;
  // Does nothing when no paragraph is open, so several blank lines in a row add no empty runs.
  const auto flush = [&](const char *ending) {
    if (pending.empty()) return;
    runs.push_back({pending + ending, HelpBodyStyle()});
    pending.clear();
  };
  for (const std::string &line : QVSplit(helpText, '\n')) {
    const bool heading = IsHeading(line);
    const bool indented = QVHasPrefix(line, "  ");
    // The open paragraph has to be pushed before the heading or indented line, or the runs would
    // come out in the wrong order.
    if (line.empty() || heading || indented) flush("\n");
    if (heading) {
      runs.push_back({line + "\n", HelpHeadingStyle()});
    } else if (indented) {
      runs.push_back({line + "\n", HelpIndentedStyle()});
    } else if (!line.empty()) {
      if (!pending.empty()) pending += " ";
      pending += line;
    }
  }
  // A paragraph that ends the text has no line after it to close it; it gets no newline, so the
  // text does not end with an empty line.
  flush("");
  return runs;
}

// Looks the folder name up without regard to ASCII case and returns a constant string, which the
// caller must not free. Rule texts must be in lower case because only the name is folded.
const char *QVSkipReason(const std::string &gamedir) {
  struct Rule {
    enum Kind { kIs, kEndsWith, kBeginsWith } kind;
    const char *text;
    const char *reason;
  };
  static const Rule kRules[] = {
      {Rule::kIs, "tidewane", QVAppText::kSkipNotFree},    {Rule::kIs, "hollin", QVAppText::kSkipNotFree},
      {Rule::kIs, "arn", QVAppText::kSkipNotFree},         {Rule::kIs, "hvk", QVAppText::kSkipCannotUnpack},
      {Rule::kIs, "nolk", QVAppText::kSkipCannotUnpack},   {Rule::kIs, "feudmark", QVAppText::kSkipCannotUnpack},
      {Rule::kIs, "portwick", QVAppText::kSkipCannotUnpack}, {Rule::kEndsWith, "_hd", QVAppText::kSkipHD},
      {Rule::kBeginsWith, "bst", QVAppText::kSkipBastil},  {Rule::kEndsWith, "_german", QVAppText::kSkipGerman},
  };
  const std::string name = QVLowerASCII(gamedir);
  // The first match wins, so the order of the rows matters: "bst_german" gets the reason for
  // "bst", and "hvk_hd" gets the one for "_hd" because "hvk" must match the whole name.
  for (const Rule &rule : kRules) {
    const bool match = rule.kind == Rule::kIs          ? name == rule.text
                       : rule.kind == Rule::kEndsWith ? QVHasSuffix(name, rule.text)
                                                      : QVHasPrefix(name, rule.text);
    if (match) return rule.reason;
  }
  return QVAppText::kSkipUnknown;
}

// Cancelling outranks failures in sound, text and title alike. With 1 installed, 2 failed and no
// cancel, the failure sound goes with the text for 1 mod and 2 failures ("them"), yet the title is
// the one for done and the place is told, since one mod is ready. With 0 installed and 0 adopted
// the same failures give the title for none and no place.
QVFinishAlert QVFinishedAlert(const QVRunOutcome &run) {
  QVFinishAlert alert;
  alert.sound = run.cancelled ? QVAppText::kSoundCancelled
                : run.failed > 0 ? QVAppText::kSoundFailed
                                 : QVAppText::kSoundDone;
  const char *suffix = run.installed == 1 ? "" : "s";
  const char *retry = run.failed == 1 ? "it" : "them";
  // Where the mods are is told only when the run left some there.
  const bool anyReady = run.installed > 0 || run.adopted > 0;
  // The run had nothing to do: no mod installed, adopted or failed, and no cancel. It is reported
  // as a success.
  const bool nothingNeeded = !run.cancelled && !anyReady && run.failed == 0;
  // Each branch relies on the ones before it having been ruled out. The texts are formats, so the
  // number, order and types of the arguments must match the constant used.
  if (run.cancelled)
    alert.text = QVFormat(QVAppText::kAlertStopped, run.installed, suffix, run.installed == 1 ? "is" : "are");
  else if (run.adopted > 0 && run.failed == 0)
    alert.text = QVFormat(QVAppText::kAlertAdopted, run.installed, suffix, run.adopted);
  else if (run.adopted > 0)
    alert.text = QVFormat(QVAppText::kAlertAdoptedSomeFailed, run.installed, suffix, run.adopted, run.failed, retry);
  else if (run.failed > 0)
    alert.text = QVFormat(QVAppText::kAlertSomeFailed, run.installed, suffix, run.failed, retry);
  else if (nothingNeeded)
    alert.text = QVAppText::kAlertNothingNeeded;
  else
    alert.text = QVFormat(QVAppText::kAlertAllDone, run.installed, suffix);
  // A cancelled run gets these lines only if it left at least one mod ready.
  if (anyReady || nothingNeeded) {
    alert.text += QVFormat(QVAppText::kAlertWhere, run.destination ? run.destination->c_str() : "?");
    alert.text += QVAppText::kAlertToPlay;
  }
  if (run.cancelled) alert.text += QVAppText::kAlertCarryOn;
  if (run.archivesKept > 0)
    alert.text += QVFormat(run.archivesKept == 1 ? QVAppText::kAlertArchiveKept : QVAppText::kAlertArchivesKept,
                           run.cacheFolder.c_str());
  while (!alert.text.empty() && alert.text.back() == '\n') alert.text.pop_back();
  alert.title = run.cancelled         ? QVAppText::kAlertTitleCancelled
                : anyReady || nothingNeeded ? QVAppText::kAlertTitleDone
                                            : QVAppText::kAlertTitleNone;
  return alert;
}

// Tries the 64-bit reading first and falls back to the 32-bit one. An answer is accepted only if
// the query succeeds, fills exactly the expected size and is not zero.
std::optional<uint64_t> QVInstalledMemory(const pf::SysInfo &info) {
  int64_t memsize = 0;
  size_t size = sizeof memsize;
  if (info.query("hw.memsize", &memsize, &size) && size == sizeof memsize && memsize > 0)
    return static_cast<uint64_t>(memsize);
  int32_t physmem = 0;
  // `size` goes in as the room available and comes back as the amount written, so it must be set
  // again for the smaller variable.
  size = sizeof physmem;
  // Tested against 0 and not for being positive: 2 GB reads as -2147483648 in a signed 32-bit
  // value. Going through uint32_t restores 2147483648, where widening directly would extend the
  // sign into an enormous number.
  if (info.query("hw.physmem", &physmem, &size) && size == sizeof physmem && physmem != 0)
    return static_cast<uint64_t>(static_cast<uint32_t>(physmem));
  return std::nullopt;
}

// Says nothing when the amount is unknown, so a machine that cannot be measured is not turned
// away.
std::optional<pf::Alert> QVMemoryAlert(const std::optional<uint64_t> &installed) {
  if (!installed || *installed >= kQVMinimumMemory) return std::nullopt;
  pf::Alert alert;
  alert.style = pf::Alert::Style::Critical;
  alert.messageText = QVAppText::kMemoryTitle;
  // The division rounds down, so a machine just short of the limit is shown as 255 MB and not as
  // 256. The cast fixes the argument's type for the format, since uint64_t differs between
  // platforms. The limit in MB is a constant of its own and has to be changed together with
  // kQVMinimumMemory.
  alert.informativeText = QVFormat(QVAppText::kMemoryMessage, kQVMinimumMemoryMB,
                                       static_cast<unsigned long long>(*installed / (1024 * 1024)));
  // With a single button there is no way to continue, and HasEnoughMemory does not look at the
  // answer.
  alert.buttons = {QVAppText::kButtonQuit};
  return alert;
}
