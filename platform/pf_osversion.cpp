/*
 * Gathers operating system facts into a string dictionary, from an XML property list if one can be
 * parsed and otherwise from os-release text and the kernel release. systemVersion() tries
 * readPlistStrings first, which loads the file and walks it with a PlistScanner whose position
 * only moves forward. Should that give nothing, parseOsRelease splits the other file into keys and
 * values, and distributionText joins them into one readable name. Failure travels as nullopt at
 * each step, so a half-read property list yields no dictionary at all.
 */
#include "pf_osversion.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pf {

namespace {

// Bytes past the first 1048576 are ignored without an error.
constexpr size_t kMaxFileBytes = 1 << 20;

// An empty file gives an empty string; nullopt means it could not be opened. Reading fewer bytes
// than asked for is the normal case, so the stream's state is not checked and gcount() sets the
// final length.
std::optional<std::string> readFileLimited(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxFileBytes, '\0');
  in.read(&text[0], std::streamsize(kMaxFileBytes));
  text.resize(size_t(in.gcount()));
  return text;
}

struct Entity {
  const char *name;
  char ch;
};

const Entity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

// Decodes in one pass and never looks at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". An ampersand that starts none of the table's names is copied unchanged.
std::string decodeEntities(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    if (text[i] == '&')
      for (const Entity &e : kEntities) {
        const size_t len = std::strlen(e.name);
        if (text.compare(i, len, e.name) == 0) {
          out += e.ch;
          i += len;
          matched = true;
          break;
        }
      }
    if (!matched) out += text[i++];
  }
  return out;
}

// A small forward scanner over the XML text.
class PlistScanner {
 public:
  explicit PlistScanner(const std::string &xml) : m_xml(xml) {}

  // Jumps over whatever lies before the tag. The position stays put when the tag is not found.
  bool seekOpen(const char *tag) {
    const size_t at = m_xml.find(tag, m_pos);
    if (at == std::string::npos) return false;
    m_pos = at + std::strlen(tag);
    return true;
  }

  // Skips white space, comments and processing instructions.
  void skipSpace() {
    while (m_pos < m_xml.size()) {
      if (std::isspace(static_cast<unsigned char>(m_xml[m_pos]))) {
        ++m_pos;
      } else if (m_xml.compare(m_pos, 4, "<!--") == 0) {
        const size_t end = m_xml.find("-->", m_pos + 4);
        // An unterminated comment swallows the rest of the text, so the next consume() fails.
        m_pos = end == std::string::npos ? m_xml.size() : end + 3;
      } else {
        break;
      }
    }
  }

  // Leading space is skipped even when the text does not match, but nothing else is, so callers
  // can try several tags in turn. m_pos never passes the end of the text, which compare() needs in
  // order not to throw.
  bool consume(const char *text) {
    skipSpace();
    if (m_xml.compare(m_pos, std::strlen(text), text) != 0) return false;
    m_pos += std::strlen(text);
    return true;
  }

  bool at(const char *text) {
    skipSpace();
    return m_xml.compare(m_pos, std::strlen(text), text) == 0;
  }

  // Text up to the closing tag, which is consumed.
  std::optional<std::string> textUntil(const char *closing) {
    const size_t end = m_xml.find(closing, m_pos);
    if (end == std::string::npos) return std::nullopt;
    // No skipSpace() here: white space inside a key or string belongs to its value.
    std::string text = m_xml.substr(m_pos, end - m_pos);
    m_pos = end + std::strlen(closing);
    // Decoding comes after the cut, so an escaped "&lt;/string&gt;" inside a value cannot end it
    // early.
    return decodeEntities(text);
  }

  // Skips one element of any kind, nested ones included.
  bool skipElement() {
    // Counts depth tag by tag: "<array><true/></array>" goes 1, 1, 0 and ends there, while a lone
    // "<true/>" ends at 0 at once. A closing tag in first place gives -1, which is reported as
    // failure.
    skipSpace();
    if (m_pos >= m_xml.size() || m_xml[m_pos] != '<') return false;
    int depth = 0;
    while (m_pos < m_xml.size()) {
      const size_t open = m_xml.find('<', m_pos);
      if (open == std::string::npos) return false;
      const size_t close = m_xml.find('>', open);
      if (close == std::string::npos) return false;
      const bool closing = m_xml[open + 1] == '/';
      const bool selfClosing = m_xml[close - 1] == '/';
      m_pos = close + 1;
      if (closing)
        --depth;
      else if (!selfClosing)
        ++depth;
      if (depth <= 0) return depth == 0;
    }
    return false;
  }

 private:
  // Only a reference, so the text must outlive the scanner.
  const std::string &m_xml;
  size_t m_pos = 0;
};

}  // namespace

std::optional<StringDictionary> parsePlistStrings(const std::string &xml) {
  PlistScanner scan(xml);
  // Two seeks, because the plist tag may carry attributes before its ">".
  if (!scan.seekOpen("<plist") || !scan.seekOpen(">")) return std::nullopt;
  if (!scan.consume("<dict>")) return std::nullopt;
  StringDictionary dict;
  // At the end of the text neither "</dict>" nor "<key>" matches, so a truncated list leaves the
  // loop with nullopt.
  while (!scan.consume("</dict>")) {
    if (!scan.consume("<key>")) return std::nullopt;
    std::optional<std::string> key = scan.textUntil("</key>");
    if (!key) return std::nullopt;
    if (scan.consume("<string/>")) {
      dict[*key] = "";
    } else if (scan.consume("<string>")) {
      std::optional<std::string> value = scan.textUntil("</string>");
      if (!value) return std::nullopt;
      // A repeated key keeps its last value.
      dict[*key] = *value;
    } else if (!scan.skipElement()) {
      return std::nullopt;
    }
  }
  return dict;
}

std::optional<StringDictionary> readPlistStrings(const std::string &path) {
  const std::optional<std::string> text = readFileLimited(path);
  if (!text) return std::nullopt;
  return parsePlistStrings(*text);
}

StringDictionary parseOsRelease(const std::string &text) {
  StringDictionary dict;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    // Only a '#' in the first column marks a comment, and a line starting with '=' has no key.
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    std::string value = line.substr(eq + 1);
    // The size test keeps a lone quote character from counting as both its opening and closing
    // quote.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      const char quote = value[0];
      std::string inner;
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        // Within double quotes a backslash yields the character after it, so "a\"b" gives a"b. The
        // bound stops a backslash just before the closing quote from skipping onto that quote.
        // Single-quoted text keeps its backslashes.
        if (quote == '"' && value[i] == '\\' && i + 2 < value.size()) ++i;
        inner += value[i];
      }
      value = inner;
    }
    dict[line.substr(0, eq)] = value;
  }
  return dict;
}

namespace {

// An empty value counts as missing, so the fallbacks in distributionText apply to it too.
std::optional<std::string> releaseValue(const StringDictionary &release, const char *key) {
  const auto it = release.find(key);
  if (it == release.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// NAME with VERSION (or VERSION_ID). Without a NAME, PRETTY_NAME, and
// without either the name os-release files default to.
std::string distributionText(const StringDictionary &release) {
  std::optional<std::string> name = releaseValue(release, "NAME");
  if (!name) {
    if (std::optional<std::string> pretty = releaseValue(release, "PRETTY_NAME")) return *pretty;
    name = "Linux";
  }
  std::optional<std::string> version = releaseValue(release, "VERSION");
  if (!version) version = releaseValue(release, "VERSION_ID");
  return version ? *name + " " + *version : *name;
}

}  // namespace

const char *const kLinuxDistributionKey = "LinuxDistribution";

LinuxSystemVersion::LinuxSystemVersion(std::string plistPath, std::string osReleasePath, std::string kernelRelease)
    : m_plistPath(std::move(plistPath)), m_osReleasePath(std::move(osReleasePath)),
      m_kernelRelease(std::move(kernelRelease)) {
  // If uname() fails the release stays empty, and systemVersion() then leaves out
  // ProductBuildVersion.
  if (m_kernelRelease.empty()) {
    struct utsname names;
    if (uname(&names) == 0) m_kernelRelease = names.release;
  }
}

std::optional<StringDictionary> LinuxSystemVersion::systemVersion() const {
  // Any list that parses wins, even one with no string values.
  if (auto plist = readPlistStrings(m_plistPath)) return plist;
  const std::optional<std::string> text = readFileLimited(m_osReleasePath);
  if (!text) return std::nullopt;
  const StringDictionary release = parseOsRelease(*text);
  StringDictionary dict;
  if (auto it = release.find("NAME"); it != release.end()) dict["ProductName"] = it->second;
  // Set even when os-release has no usable line; the text is then "Linux".
  dict[kLinuxDistributionKey] = distributionText(release);
  if (!m_kernelRelease.empty()) dict["ProductBuildVersion"] = m_kernelRelease;
  return dict;
}

}  // namespace pf
