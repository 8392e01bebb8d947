/*
 * Turns the text of resource files and of a mod's own description files into checked values, and
 * rewrites the library line of liblist.gam. The parsers split text into lines, cut each line into
 * trimmed pieces and skip what does not fit, so a bad line costs one entry and not the whole file.
 * Names that will become paths pass through the plain-name checks on the way. Nothing here keeps
 * state between calls or reports an error; an empty result means that nothing usable was found.
 */
#include "qv_install_text.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "qv_texts.h"

namespace {

const char kSpacesAndTabs[] = " \t";
// Pieces are also cut free of carriage returns, so files saved on Windows
// read the same.
const char kWhiteSpace[] = " \t\r\n\v\f";

// Names beside the game that belong to the game itself or to the installer's
// own bookkeeping; a mod must never be installed over them.
const char *const kReservedFolderNames[] = {"orbisk", "veltane.app", "veltane mods.app", ".qv-staging"};
// Matched against the end of the lowercased name, so "Mymod.Partial" is refused as well as
// "mymod.partial".
const char *const kReservedFolderSuffixes[] = {".partial", ".staging", ".qv-previous"};

// Reads digits until the first other character, so "12abc" gives 12. The range test comes before
// each multiplication because signed overflow is undefined in C++. For int32_t with value
// 214748364, a next digit 7 passes since (2147483647 - 7) / 10 is 214748364, while an 8 makes that
// limit 214748363 and returns the highest value.
template <typename T>
T ParseLeadingInteger(const std::string &text, T lowest, T highest) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  T value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const int digit = text[at] - '0';
    if (!negative) {
      if (value > (highest - digit) / 10) return highest;
      value = value * 10 + digit;
    } else {
      // Negative numbers are built downward from 0, because the lowest value has no positive
      // counterpart in its type: -2147483648 is reached directly, and a further step beyond it
      // returns the limit.
      if (value < (lowest + digit) / 10) return lowest;
      value = value * 10 - digit;
    }
  }
  return value;
}

// The line's pieces after splitting at single spaces, trimmed, empties
// dropped; empty for blank and comment lines.
std::vector<std::string> PiecesOfResourceLine(const std::string &rawLine) {
  const std::string line = QVTrim(rawLine, kSpacesAndTabs);
  std::vector<std::string> pieces;
  // A "#" starts a comment only as the first character after spaces and tabs; further along it is
  // part of a piece.
  if (line.empty() || line[0] == '#') return pieces;
  for (const std::string &piece : QVSplit(line, ' ')) {
    std::string trimmed = QVTrim(piece, kWhiteSpace);
    if (!trimmed.empty()) pieces.push_back(std::move(trimmed));
  }
  return pieces;
}

// Expects a lowercased line. The longer keys also begin with "gamedll", so the plain test has to
// rule them out, or a Linux or macOS line would pass as the Windows one.
bool QualifiesAsServerLine(const std::string &lower, bool osx) {
  if (osx) return QVHasPrefix(lower, "gamedll_osx");
  return QVHasPrefix(lower, "gamedll") && !QVHasPrefix(lower, "gamedll_linux") &&
         !QVHasPrefix(lower, "gamedll_osx");
}

// Text between the first double quote and the next; false without two.
bool QuotedValue(const std::string &line, std::string *value) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return false;
  const size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return false;
  *value = line.substr(open + 1, close - open - 1);
  return true;
}

}  // namespace

std::string QVTrim(const std::string &text, const char *set) {
  const size_t first = text.find_first_not_of(set);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

// Gives at least one piece, even for empty text. Empty pieces are kept, so QVJoin with the same
// separator restores the text exactly, which QVFixLiblistText relies on.
std::vector<std::string> QVSplit(const std::string &text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string QVJoin(const std::vector<std::string> &pieces, const char *separator) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += separator;
    out += pieces[i];
  }
  return out;
}

// Changes the bytes A to Z alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through unharmed.
std::string QVLowerASCII(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool QVHasPrefix(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

bool QVHasSuffix(const std::string &text, const char *suffix) {
  const std::string tail(suffix);
  // The size test must come first: with a text shorter than the suffix the subtraction would wrap
  // around and compare would throw.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int32_t QVParseInt32(const std::string &text) { return ParseLeadingInteger<int32_t>(text, INT32_MIN, INT32_MAX); }

int64_t QVParseInt64(const std::string &text) { return ParseLeadingInteger<int64_t>(text, INT64_MIN, INT64_MAX); }

bool QVIsPlainPathComponent(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool QVIsPlainGameFolderName(const std::string &name) {
  if (!QVIsPlainPathComponent(name)) return false;
  // Compared in lower case, because on a case-insensitive volume "Orbisk" and "orbisk" are the
  // same folder.
  const std::string lower = QVLowerASCII(name);
  for (const char *reserved : kReservedFolderNames)
    if (lower == reserved) return false;
  for (const char *suffix : kReservedFolderSuffixes)
    if (QVHasSuffix(lower, suffix)) return false;
  return true;
}

// Slashes at the end go first, so "a/b/" gives "b". Only the last extension is cut: "x.tar.gz"
// gives "x.tar". A path of slashes alone gives an empty name.
std::string QVBaseNameWithoutExtension(const std::string &path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

QVModMap QVParseModMap(const std::string &text) {
  QVModMap map;
  for (const std::string &line : QVSplit(text, '\n')) {
    const std::vector<std::string> pieces = PiecesOfResourceLine(line);
    if (pieces.size() < 3) continue;
    if (!QVIsPlainGameFolderName(pieces[0]) || !QVIsPlainPathComponent(pieces[1]) ||
        !QVIsPlainPathComponent(pieces[2]))
      continue;
    QVModMapEntry entry;
    entry.branch = pieces[1];
    entry.serverDLL = pieces[2];
    // The title was split like the rest, so runs of spaces in it come back as one. Without title
    // words the game folder name serves as title.
    entry.title = pieces.size() > 3 ? QVJoin({pieces.begin() + 3, pieces.end()}, " ") : pieces[0];
    // When a game folder is listed twice, the later line wins.
    map[pieces[0]] = std::move(entry);
  }
  return map;
}

QVManifests QVParseManifests(const std::string &text) {
  QVManifests manifests;
  for (const std::string &line : QVSplit(text, '\n')) {
    const std::vector<std::string> pieces = PiecesOfResourceLine(line);
    if (pieces.size() < 3) continue;
    QVManifestEntry entry;
    // A count that is not a number becomes 0, which the installer treats as no expectation at all,
    // so the completeness check is skipped for that mod.
    entry.files = QVParseInt32(pieces[1]);
    entry.bytes = QVParseInt64(pieces[2]);
    manifests[pieces[0]] = entry;
  }
  return manifests;
}

// The first line that yields a usable name wins; one without quotes or with an unusable name is
// passed over and the search goes on. For the line gamedll "dlls\HL.dll" the backslash becomes a
// slash and the result is "HL": lower case is used for matching the key, not for the value.
std::string QVServerDLLFromText(const std::string &text, bool osx) {
  for (const std::string &rawLine : QVSplit(text, '\n')) {
    const std::string line = QVTrim(rawLine, kSpacesAndTabs);
    if (!QualifiesAsServerLine(QVLowerASCII(line), osx)) continue;
    std::string value;
    if (!QuotedValue(line, &value)) continue;
    for (char &c : value)
      if (c == '\\') c = '/';
    const std::string name = QVBaseNameWithoutExtension(value);
    // The name becomes a file name inside "dlls", so only a plain one will do.
    if (QVIsPlainPathComponent(name)) return name;
  }
  return std::string();
}

std::string QVFixLiblistText(const std::string &text, const std::string &serverDLL) {
  const std::string newLine = QVFormat(QVText::kLiblistGamedllOsx, serverDLL.c_str());
  std::vector<std::string> kept;
  bool replaced = false;
  for (const std::string &line : QVSplit(text, '\n')) {
    if (!QVHasPrefix(QVLowerASCII(QVTrim(line, kWhiteSpace)), "gamedll_osx")) {
      kept.push_back(line);
      continue;
    }
    if (!replaced) kept.push_back(newLine);
    replaced = true;
  }
  // Text that ends in a newline has an empty last piece, so the appended line follows a blank one:
  // "a\n" becomes "a", an empty line, then the new line without a newline after it.
  if (!replaced) kept.push_back(newLine);
  return QVJoin(kept, "\n");
}
