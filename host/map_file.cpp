/*
 * Turns entity-list text into MapEntity records, keeping each block's pairs in file order.
 * LoadMapFile reads the whole file into memory and gives it to ParseMap, which pulls tokens from a
 * Reader and takes them in turn as key and value until the block closes. The first fault ends the
 * parse with its line number, and LoadMapFile puts the path in front.
 */
#include "map_file.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace vt::host {

bool IsBrushClass(const std::string &classname) {
  // rfind from position 0 can only match at the start, so "func_door" counts and "my_func_door"
  // does not.
  for (const char *prefix : {"func_", "trigger_", "momentary_"})
    if (classname.rfind(prefix, 0) == 0) return true;
  return classname == "button_target" || classname == "env_bubbles" || classname == "game_zone_player";
}

std::string MapEntity::classname() const {
  for (const auto &[key, value] : keys)
    if (key == "classname") return value;
  return {};
}

namespace {

// A small tokenizer over the text: braces, quoted strings, comments.
class Reader {
 public:
  explicit Reader(const std::string &text) : text_(text) {}

  // Next token: "{", "}", a quoted string (returned without quotes, quoted=true)
  // or "" at the end. False on a malformed token.
  bool next(std::string *token, bool *quoted, std::string *error) {
    skipBlanksAndComments();
    *quoted = false;
    token->clear();
    // The end gives an empty unquoted token, while "" in the text gives an empty quoted one;
    // callers must test both.
    if (pos_ >= text_.size()) return true;
    const char c = text_[pos_];
    if (c == '{' || c == '}') {
      *token = c;
      ++pos_;
      return true;
    }
    if (c != '"') return fail(error, "unexpected character");
    // A newline stops the scan too, so a missing quote is reported on its own line instead of
    // swallowing the blocks below.
    const size_t start = ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail(error, "unterminated string");
    *token = text_.substr(start, pos_ - start);
    *quoted = true;
    ++pos_;
    return true;
  }

  bool fail(std::string *error, const char *what) const {
    *error = "line " + std::to_string(line()) + ": " + what;
    return false;
  }

 private:
  void skipBlanksAndComments() {
    while (pos_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
        ++pos_;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  int line() const {
    int n = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) n += text_[i] == '\n';
    return n;
  }

  const std::string &text_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseMap(const std::string &text, std::vector<MapEntity> *entities, std::string *error) {
  Reader reader(text);
  std::string token, value;
  bool quoted = false;
  // Blocks read before a fault stay in the list, so it is complete only when the parse returns
  // true.
  entities->clear();
  for (;;) {
    if (!reader.next(&token, &quoted, error)) return false;
    if (token.empty() && !quoted) return true;
    if (quoted || token != "{") return reader.fail(error, "expected {");
    MapEntity entity;
    for (;;) {
      if (!reader.next(&token, &quoted, error)) return false;
      if (!quoted && token == "}") break;
      if (!quoted) return reader.fail(error, token.empty() ? "missing }" : "expected a key");
      if (!reader.next(&value, &quoted, error)) return false;
      if (!quoted) return reader.fail(error, "expected a value");
      // Repeated keys are all kept; classname() takes the first.
      entity.keys.emplace_back(token, value);
    }
    // The closing brace is already consumed, so the error names its line.
    if (entity.classname().empty()) return reader.fail(error, "entity without a classname");
    entities->push_back(std::move(entity));
  }
}

bool LoadMapFile(const std::string &path, std::vector<MapEntity> *entities, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (!ParseMap(buffer.str(), entities, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace vt::host
