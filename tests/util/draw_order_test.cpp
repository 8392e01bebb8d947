// The order in which a compiler evaluates a call's arguments, or the operands
// of +, * and the like, is its own choice: GCC for x86_64 and for PowerPC
// choose differently. Two random draws in one call's arguments or in one
// arithmetic expression then come out swapped between the trees, and the
// same game plays differently. The game's sources are scanned for such
// places; braced lists, separate statements, && || ?: and assignment take
// their operands in a fixed order and are fine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace draw_order {

struct Token {
  std::string text;
  int line;
};

// Identifiers, numbers and punctuation, with comments, strings, character
// literals and preprocessor lines left out.
std::vector<Token> Tokenize(const std::string &src) {
  std::vector<Token> out;
  int line = 1;
  bool lineStart = true;
  for (size_t i = 0; i < src.size();) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {  // a directive, with its continuation lines
      while (i < src.size() && src[i] != '\n') {
        if (src[i] == '\\' && i + 1 < src.size() && src[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (src.compare(i, 2, "//") == 0) {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    if (src.compare(i, 2, "/*") == 0) {
      const size_t end = src.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? src.size() : end + 2;
      line += int(std::count(src.begin() + long(i), src.begin() + long(stop), '\n'));
      i = stop;
      continue;
    }
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < src.size() && src[j] != c) j += src[j] == '\\' ? 2 : 1;
      out.push_back({c == '"' ? "\"\"" : "''", line});
      i = j + 1;
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < src.size() && (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_' || src[j] == '.'))
        ++j;
      out.push_back({src.substr(i, j - i), line});
      i = j;
      continue;
    }
    static const char *const kTwo[] = {"&&", "||", "<<", ">>", "==", "!=", "<=", ">=", "+=", "-=", "*=",
                                       "/=", "|=", "&=", "^=", "%=", "->", "::", "++", "--"};
    std::string op(1, c);
    for (const char *two : kTwo)
      if (src.compare(i, 2, two) == 0) op = two;
    out.push_back({op, line});
    i += op.size();
  }
  return out;
}

bool IsIdentifier(const std::string &t) {
  return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// The last part of a qualified or member name: "CFoo::Bar" and "a.b" give "Bar" and "b".
std::string BaseName(const std::vector<Token> &toks, size_t i) {
  const std::string &t = toks[i].text;
  const size_t dot = t.rfind('.');
  return dot == std::string::npos ? t : t.substr(dot + 1);
}

struct Source {
  std::string path;
  std::vector<Token> toks;
  std::vector<size_t> match;   // the index of the matching bracket, for every bracket
  std::vector<size_t> parent;  // the innermost bracket around every token (npos: none)
};

Source Load(const std::filesystem::path &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  Source s{path.string(), Tokenize(text.str()), {}, {}};
  s.match.assign(s.toks.size(), std::string::npos);
  s.parent.assign(s.toks.size(), std::string::npos);
  std::vector<size_t> open;
  for (size_t i = 0; i < s.toks.size(); ++i) {
    const std::string &t = s.toks[i].text;
    if (!open.empty()) s.parent[i] = open.back();
    if (t == "(" || t == "[" || t == "{") {
      open.push_back(i);
    } else if ((t == ")" || t == "]" || t == "}") && !open.empty()) {
      s.match[open.back()] = i;
      s.match[i] = open.back();
      open.pop_back();
    }
  }
  return s;
}

bool IsCall(const Source &s, size_t i) {
  return i + 1 < s.toks.size() && s.toks[i + 1].text == "(" && IsIdentifier(s.toks[i].text);
}

// The name of the body whose '{' stands after token j - 1: a function's
// (`Name(...) {`) or a named lambda's (`name = [...] {`, `name = [...](...) {`).
size_t NamedBody(const Source &s, size_t j) {
  if (j < 2 || s.match[j - 1] == std::string::npos) return std::string::npos;
  size_t capture = std::string::npos;
  if (s.toks[j - 1].text == "]") {
    capture = s.match[j - 1];
  } else if (s.toks[j - 1].text == ")") {
    const size_t open = s.match[j - 1];
    if (open == 0) return std::string::npos;
    if (s.toks[open - 1].text != "]") return IsIdentifier(s.toks[open - 1].text) ? open - 1 : std::string::npos;
    capture = s.match[open - 1];
  } else {
    return std::string::npos;
  }
  if (capture == std::string::npos || capture < 2 || s.toks[capture - 1].text != "=" ||
      !IsIdentifier(s.toks[capture - 2].text))
    return std::string::npos;
  return capture - 2;
}

// Functions (and named lambdas) defined in the sources whose bodies draw, directly or through
// another such function, starting from the engine's two draws.
std::set<std::string> DrawingFunctions(const std::vector<Source> &sources) {
  static const std::set<std::string> kNotNames = {"if", "for", "while", "switch", "catch", "return", "sizeof"};
  struct Body {
    std::string name;
    std::set<std::string> calls;
  };
  std::vector<Body> bodies;
  for (const Source &s : sources)
    for (size_t i = 0; i < s.toks.size(); ++i) {
      if (s.toks[i].text != "{" || s.match[i] == std::string::npos) continue;
      size_t j = i;
      while (j > 0 && (s.toks[j - 1].text == "const" || s.toks[j - 1].text == "override" ||
                       s.toks[j - 1].text == "final" || s.toks[j - 1].text == "noexcept"))
        --j;
      if (j > 0 && s.toks[j - 1].text == "mutable") --j;
      const size_t name = NamedBody(s, j);
      if (name == std::string::npos || kNotNames.count(s.toks[name].text)) continue;
      Body body{BaseName(s.toks, name), {}};
      for (size_t k = i + 1; k < s.match[i]; ++k)
        if (IsCall(s, k)) body.calls.insert(BaseName(s.toks, k));
      bodies.push_back(std::move(body));
    }
  std::set<std::string> drawing = {"RANDOM_FLOAT", "RANDOM_LONG", "random_float", "random_long"};
  for (bool grew = true; grew;) {
    grew = false;
    for (const Body &b : bodies)
      if (!drawing.count(b.name) &&
          std::any_of(b.calls.begin(), b.calls.end(), [&](const std::string &c) { return drawing.count(c) > 0; })) {
        drawing.insert(b.name);
        grew = true;
      }
  }
  return drawing;
}

// Where a draw stands: for each enclosing bracket, the bracket's index and
// which element of it (statements split by ';', elements by ',') holds it.
struct Place {
  size_t bracket;
  int statement;
  int element;
};

// What a block's '{' follows; any other '{' opens a braced list.
const std::set<std::string> kBlockAfter = {")", "else", "do", "{", "}", ";", ":", "try", "const", "override",
                                           "final", "noexcept"};

// Keywords whose parenthesised part comes before the statement they govern.
const std::set<std::string> kConditionOf = {"if", "while", "for", "switch"};

// A name followed by its parameters and a body (or a constructor's
// initialisers) is defined here, not called.
bool IsDefinition(const Source &s, size_t name) {
  const size_t close = s.match[name + 1];
  if (close == std::string::npos || close + 1 >= s.toks.size()) return false;
  const std::string &next = s.toks[close + 1].text;
  return next == "{" || next == "const" || next == "override" || next == "final" || next == "noexcept" ||
         (next == ":" && name > 0 && s.toks[name - 1].text == "::");
}

std::vector<std::string> Unordered(const Source &s, const std::set<std::string> &drawing) {
  std::vector<std::string> found;
  std::vector<Place> path = {{std::string::npos, 0, 0}};
  struct Draw {
    size_t token;
    std::vector<Place> path;
  };
  std::vector<Draw> draws;
  for (size_t i = 0; i < s.toks.size(); ++i) {
    const std::string &t = s.toks[i].text;
    if (t == "{" && i > 0 && kBlockAfter.count(s.toks[i - 1].text)) {  // a block starts a statement
      ++path.back().statement;
      path.back().element = 0;
    }
    if (t == "(" || t == "[" || t == "{") {
      path.push_back({i, 0, 0});
    } else if ((t == ")" || t == "]" || t == "}") && path.size() > 1) {
      path.pop_back();
      const size_t open = s.match[i];
      const bool condition = t == ")" && open != std::string::npos && open > 0 &&
                             kConditionOf.count(s.toks[open - 1].text);
      if (t == "}" || condition) {  // a block, or the condition before a statement, ends a statement
        ++path.back().statement;
        path.back().element = 0;
      }
    } else if (t == ";") {
      ++path.back().statement;
      path.back().element = 0;
    } else if (t == ",") {
      ++path.back().element;
    } else if (IsCall(s, i) && drawing.count(BaseName(s.toks, i)) && !IsDefinition(s, i)) {
      draws.push_back({i, path});
    }
  }
  // Operators that take their left operand first (C++17).
  static const std::set<std::string> kOrdered = {"&&", "||", "?", ":", "=", "+=", "-=", "*=", "/=",
                                                 "|=", "&=", "^=", "%=", "<<", ">>"};
  for (size_t a = 0; a < draws.size(); ++a)
    for (size_t b = a + 1; b < draws.size(); ++b) {
      if (draws[b].token < s.match[draws[a].token + 1]) continue;  // an argument: drawn before the call
      const std::vector<Place> &pa = draws[a].path, &pb = draws[b].path;
      size_t d = 0;  // the deepest bracket enclosing both
      while (d + 1 < pa.size() && d + 1 < pb.size() && pa[d + 1].bracket == pb[d + 1].bracket) ++d;
      if (pa[d].statement != pb[d].statement) continue;
      const bool braced = pa[d].bracket == std::string::npos || s.toks[pa[d].bracket].text == "{";
      if (pa[d].element != pb[d].element) {
        if (braced) continue;  // a braced list or a declaration: in order
        found.push_back(s.path + ":" + std::to_string(s.toks[draws[a].token].line) + ": two draws in the arguments of " +
                        (pa[d].bracket > 0 ? s.toks[pa[d].bracket - 1].text : std::string("?")));
        break;
      }
      // One expression: unordered unless an ordering operator stands between
      // them at this depth.
      bool ordered = false;
      for (size_t k = draws[a].token; k < draws[b].token && !ordered; ++k)
        ordered = s.parent[k] == pa[d].bracket && kOrdered.count(s.toks[k].text) > 0;
      if (!ordered) {
        found.push_back(s.path + ":" + std::to_string(s.toks[draws[a].token].line) + ": two draws in one expression");
        break;
      }
    }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::vector<Source> LoadTree(const std::filesystem::path &root) {
  std::vector<Source> sources;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) sources.push_back(Load(entry.path()));
  }
  return sources;
}

TEST(DrawOrder, FindsUnorderedDrawsInAPlantedSource) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt_draw_order";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "planted.cpp") << R"(
const char *PickSound(const char *const *list) { return list[RANDOM_LONG(0, 1)]; }
void CTalker::Say(float pause) { Speak(RANDOM_LONG(0, 3), pause); }
void Fine() {
  Vector a{RANDOM_FLOAT(0, 1), RANDOM_FLOAT(0, 1), 0};
  const float x = RANDOM_FLOAT(0, 1), y = RANDOM_FLOAT(0, 1);
  if (RANDOM_LONG(0, 1) && RANDOM_LONG(0, 1)) Use(x, y);
  Emit(PickSound(kList), 1, 100);
  Emit(PickSound(kList), 1, 100);
  v[RANDOM_LONG(0, 2)] = RANDOM_FLOAT(0, 1);
  if (RANDOM_LONG(0, 1) > 0) Say(RANDOM_FLOAT(1, 2));
  // Vector(RANDOM_FLOAT(0, 1), RANDOM_FLOAT(0, 1), 0) in a comment
}
void Args() {
  Fling(Vector(RANDOM_FLOAT(-1, 1), RANDOM_FLOAT(-1, 1), 0));
}
void Sum() {
  origin = base + right * RANDOM_FLOAT(-8, 8) + up * RANDOM_FLOAT(-8, 8);
}
void Through() {
  Emit(PickSound(kList), 1, 95 + RANDOM_LONG(0, 10));
}
void Lambdas() {
  const auto volume = [] { return RANDOM_FLOAT(0, 1); };
  const auto pitch = [&](int base) mutable { return base + RANDOM_LONG(0, 15); };
  Emit(volume(), pitch(93));
}
)";
  const std::vector<Source> sources = {Load(dir / "planted.cpp")};
  const std::vector<std::string> found = Unordered(sources[0], DrawingFunctions(sources));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(found.size(), 4u) << ::testing::PrintToString(found);
  EXPECT_NE(found[0].find(":15: two draws in the arguments of Vector"), std::string::npos) << found[0];
  EXPECT_NE(found[1].find(":18: two draws in one expression"), std::string::npos) << found[1];
  EXPECT_NE(found[2].find(":21: two draws in the arguments of Emit"), std::string::npos) << found[2];
  EXPECT_NE(found[3].find(":26: two draws in the arguments of Emit"), std::string::npos) << found[3];
}

TEST(DrawOrder, TheGameTakesItsDrawsInAFixedOrder) {
  std::vector<std::string> found;
  // The server libraries (the stock code and every library's own folders)
  // and the client.
  const std::vector<std::vector<const char *>> programs = {{"dlls", "variants"}, {"cl_dll"}};
  for (const auto &trees : programs) {
    std::vector<Source> sources;
    for (const char *tree : trees) {
      std::vector<Source> more = LoadTree(std::filesystem::path(VT_SOURCE_DIR) / tree);
      std::move(more.begin(), more.end(), std::back_inserter(sources));
    }
    const std::set<std::string> drawing = DrawingFunctions(sources);
    for (const Source &s : sources) {
      const std::vector<std::string> here = Unordered(s, drawing);
      found.insert(found.end(), here.begin(), here.end());
    }
  }
  std::sort(found.begin(), found.end());
  for (std::string &f : found) f.erase(0, std::string(VT_SOURCE_DIR).size() + 1);
  EXPECT_TRUE(found.empty()) << "draw into locals first, or use a braced list:\n"
                             << ::testing::PrintToString(found);
}

}  // namespace draw_order
