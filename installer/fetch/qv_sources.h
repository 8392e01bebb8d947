#pragma once
// Download sources: the records of "mod-sources.txt".
//
// Lines are separated by "\n" and trimmed of spaces and tabs; empty lines and
// lines beginning with "#" are skipped. Each line is a key and a value split
// at the first space (a tab does not split). "mod" starts a record, "url"
// adds an address, any other key sets that key of the current record (the
// last one wins). Lines before the first "mod", lines without a space and
// lines with an empty value are ignored.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct QVSource {
  std::string mod;                            // the game folder name
  std::vector<std::string> urls;              // download addresses in file order
  std::map<std::string, std::string> values;  // "kind", "md5", "size", "root" and any other key

  // The value of a key, or empty when the record has none.
  std::string value(const std::string &key) const;
  bool has(const std::string &key) const { return values.count(key) != 0; }
};

std::vector<QVSource> QVParseSources(const std::string &text);

// A name that is one plain path component: not empty, not "." or "..", no "/"
// and no NUL. Names read from resource files decide what is written and
// removed, so nothing else is used as a folder or file name.
bool QVIsPlainName(const std::string &name);

// A decimal number as the resource files write it: optional spaces and sign,
// then the leading digits (none gives 0); saturates at the 64-bit limits.
int64_t QVParseDecimal64(const std::string &text);
