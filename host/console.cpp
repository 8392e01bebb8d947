/*
 * Holds the console's variables and commands and runs lines of text against them. Text runs at
 * once through run, later through queue and execute, or from a file through exec; all of them end
 * in runLine, which tries exec, then the commands, then the variables. Names are compared in lower
 * case. The game reaches the console through plain functions that install puts into the engine's
 * table and that forward to one global console. A variable's record belongs either to the console
 * or to the game that registered it.
 */
#include "console.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace vt::host {

namespace {

// The functions in the engine's table use it without a test, so they may be called only between
// install and the end of that console. The last console installed gets the calls.
Console *gConsole = nullptr;

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char may hold.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The engine's own variables that the game reads, with their defaults.
const std::vector<std::pair<const char *, const char *>> kServerVariables = {
    {"sv_gravity", "800"},   {"sv_aim", "0"},        {"sv_allow_autoaim", "1"},
    {"mp_footsteps", "1"},   {"developer", "0"},     {"sv_cheats", "0"},
    {"sv_maxspeed", "320"},  {"skill", "1"},         {"deathmatch", "0"},
    {"coop", "0"},           {"teamplay", "0"},       {"violence_hblood", "1"}, {"violence_ablood", "1"},
    {"violence_hgibs", "1"}, {"violence_agibs", "1"},  {"sv_stepsize", "18"},    {"room_type", "0"},
    {"sv_zmax", "4096"},     {"sv_wateramp", "0"},    {"sv_skyname", "desert"}, {"sv_newunit", "0"},
    {"v_dark", "0"},         {"suitvolume", "0.25"},
    {"hostname", "Veltane"}, {"motdfile", "motd.txt"}, {"mapcyclefile", "mapcycle.txt"},
    {"servercfgfile", "server.cfg"}, {"lservercfgfile", "listenserver.cfg"},
    {"sv_skycolor_r", "0"},  {"sv_skycolor_g", "0"},  {"sv_skycolor_b", "0"},
    {"sv_skyvec_x", "0"},    {"sv_skyvec_y", "0"},    {"sv_skyvec_z", "0"},
};
// The client engine's own variables that the client library looks up.
const std::vector<std::pair<const char *, const char *>> kClientVariables = {
    {"cl_lw", "1"},        {"cl_himodels", "0"}, {"developer", "0"},
    {"r_drawentities", "1"},
};

}  // namespace

// The line say "hi there" // x gives the two words say and hi there. Quotes and // count only at
// the start of a word, so a//b stays one word. An empty pair of quotes gives an empty word.
std::vector<std::string> SplitCommandLine(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    if (line.compare(i, 2, "//") == 0) break;
    std::string word;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      // Without a closing quote the word takes the rest of the line.
      word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

namespace {

// A configuration file name that stays inside the game folder.
bool SafeRelativePath(const std::string &path) {
  // Whole parts are compared, so "cfg/../x.cfg" is refused while "cfg/a..b.cfg" passes.
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
  std::stringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part == "..") return false;
  return true;
}

void RegisterCvar(cvar_t *record) { gConsole->registerVariable(record); }
float CvarFloat(const char *name) { return gConsole->floatValue(name); }
const char *CvarString(const char *name) { return gConsole->stringValue(name); }
// The number goes through text, as every variable is kept as text. The stream writes six
// significant digits: 0.25 stays "0.25", and 1234567 becomes "1.23457e+06".
void SetCvarFloat(const char *name, float value) {
  std::ostringstream text;
  text << value;
  gConsole->set(name, text.str());
}
void SetCvarString(const char *name, const char *value) { gConsole->set(name, value); }
cvar_t *CvarPointer(const char *name) { return gConsole->lookUp(name); }
void CvarDirectSet(cvar_t *record, const char *value) {
  if (record && record->name) gConsole->set(record->name, value);
}
// Only queues the text; it runs when execute is next called, for instance through ServerExecute.
void ServerCommand(const char *text) { gConsole->queue(text); }
void ServerExecute() { gConsole->execute(); }

}  // namespace

Console::Console(std::string game_dir, Side side) : game_dir_(std::move(game_dir)) {
  for (const auto &[name, value] : side == Side::Server ? kServerVariables : kClientVariables)
    defineEngineVariable(name, value);
}

// A name that is already there only gets the new value, so pointers to its record stay good.
void Console::defineEngineVariable(const std::string &name, const std::string &value) {
  if (cvar_t *existing = find(name)) {
    setRecord(existing, value);
    return;
  }
  auto record = std::make_unique<cvar_t>();
  // Each name has its own allocation because the record points at its characters, which must not
  // move when the list grows.
  names_.push_back(std::make_unique<std::string>(name));
  record->name = names_.back()->c_str();
  // The map holds a plain pointer and engine_records_ owns the record. Moving the unique_ptr there
  // does not change the record's address.
  vars_[Lower(name)] = record.get();
  setRecord(record.get(), value);
  engine_records_.push_back(std::move(record));
}

// The first handler for a name stands and a second is refused. Command names also win over
// variables of the same name, as runLine looks them up first.
bool Console::addCommand(const std::string &name, std::function<void()> handler) {
  const std::string key = Lower(name);
  if (key.empty() || commands_.count(key)) return false;
  commands_[key] = std::move(handler);
  command_order_.push_back(name);
  return true;
}

void Console::removeCommand(const std::string &name) {
  const std::string key = Lower(name);
  if (!commands_.erase(key)) return;
  command_order_.erase(std::remove_if(command_order_.begin(), command_order_.end(),
                                      [&](const std::string &n) { return Lower(n) == key; }),
                       command_order_.end());
}

bool Console::hasCommand(const std::string &name) const { return commands_.count(Lower(name)) != 0; }

// Holds the words of the line whose handler is running, with the command itself at index 0. An
// index out of range gives an empty string.
const char *Console::argv(int index) const {
  return index >= 0 && index < argc() ? args_[static_cast<size_t>(index)].c_str() : "";
}

// "a;b" and a second line "c" give a, b and c. A semicolon at the end adds an empty piece, which
// runLine ignores.
std::vector<std::string> Console::SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line))
    for (size_t start = 0; start <= line.size();) {
      const size_t end = line.find(';', start);
      lines.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  return lines;
}

// Runs the lines now, ahead of whatever is waiting in the queue.
void Console::run(const std::string &text) {
  for (const std::string &line : SplitLines(text)) runLine(line);
}

Console::~Console() {
  // A newer console may have been installed since, and its pointer must stay.
  if (gConsole == this) gConsole = nullptr;
}

void Console::install(enginefuncs_t &engine) {
  gConsole = this;
  engine.register_cvar = RegisterCvar;
  engine.cvar_float = CvarFloat;
  engine.cvar_string = CvarString;
  engine.set_cvar_float = SetCvarFloat;
  engine.set_cvar_string = SetCvarString;
  engine.cvar_pointer = CvarPointer;
  engine.cvar_direct_set = CvarDirectSet;
  engine.server_command = ServerCommand;
  engine.server_execute = ServerExecute;
}

cvar_t *Console::find(const std::string &name) const {
  const auto it = vars_.find(Lower(name));
  return it == vars_.end() ? nullptr : it->second;
}

// The text is stored per record and the record points into it, so a string pointer read earlier
// may go stale when the variable is set again. Text that is no number gives 0: "800" gives 800,
// "desert" gives 0.
void Console::setRecord(cvar_t *record, const std::string &value) {
  auto &text = texts_[record];
  if (!text) text = std::make_unique<Text>();
  text->value = value;
  record->string = text->value.c_str();
  record->value = static_cast<float>(std::atof(value.c_str()));
}

// An unknown name is ignored; setting never creates a variable.
void Console::set(const std::string &name, const std::string &value) {
  if (cvar_t *record = find(name)) setRecord(record, value);
}

// The console keeps the pointer, not a copy, so the record must live as long as the console uses
// it. The name is added to the order even when an earlier record keeps its place.
void Console::registerVariable(cvar_t *record) {
  if (!record || !record->name) return;
  order_.emplace_back(record->name);
  const std::string key = Lower(record->name);
  if (vars_.count(key)) return;  // the first registration of a name stands
  vars_[key] = record;
  // The game's record keeps its default text; only the value is derived.
  record->value = record->string ? static_cast<float>(std::atof(record->string)) : 0.0f;
}

// Unlike find, notes each name that was asked for but has no record. A null name gives null and is
// not noted.
cvar_t *Console::lookUp(const char *name) const {
  cvar_t *record = name ? find(name) : nullptr;
  if (!record && name) unregistered_reads_.insert(name);
  return record;
}

float Console::floatValue(const char *name) const {
  const cvar_t *record = lookUp(name);
  return record ? record->value : 0.0f;
}

const char *Console::stringValue(const char *name) const {
  const cvar_t *record = lookUp(name);
  return record && record->string ? record->string : "";
}

void Console::queue(const std::string &text) {
  // Split when queued, so each command waits as an entry of its own.
  for (std::string &line : SplitLines(text)) queued_.push_back(std::move(line));
}

void Console::execute() {
  while (!queued_.empty()) {
    // The line is copied and taken out before it runs, because a handler may queue more lines or
    // call execute itself. Lines queued meanwhile run in this same loop.
    const std::string line = queued_.front();
    queued_.erase(queued_.begin());
    runLine(line);
  }
}

void Console::runLine(const std::string &line) {
  const std::vector<std::string> words = SplitCommandLine(line);
  if (words.empty()) return;
  if (Lower(words[0]) == "exec") {
    if (words.size() > 1) exec(words[1]);
    return;
  }
  const auto command = commands_.find(Lower(words[0]));
  if (command != commands_.end()) {
    // A handler may run further lines; each sees its own arguments.
    std::vector<std::string> outer = std::move(args_);
    // The outer words are put back after the handler returns, so a handler that ran another line
    // still reads its own arguments.
    args_ = words;
    command->second();
    args_ = std::move(outer);
    return;
  }
  if (find(words[0])) {
    // Only the word after the name becomes the value, so a value with spaces needs quotes. A
    // variable's name alone changes nothing.
    if (words.size() > 1) set(words[0], words[1]);
    return;
  }
  log_.push_back("unknown command: " + words[0]);
}

void Console::exec(const std::string &file) {
  if (!SafeRelativePath(file)) {
    log_.push_back("exec refused: " + file);
    return;
  }
  std::optional<std::string> text;
  // When a file source is set it is the only place looked in; the game folder is not tried after
  // it.
  if (files_) {
    text = files_->read(file);
  } else if (!game_dir_.empty()) {
    std::ifstream in(game_dir_ + "/" + file);
    if (in) text = std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The outermost file starts at depth 0, so nine files may be nested and the tenth is refused.
  // This ends a file that executes itself.
  if (!text || exec_depth_ > 8) {
    log_.push_back("couldn't exec " + file);
    return;
  }
  ++exec_depth_;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    // A file with Windows line ends leaves a carriage return on each line after getline splits at
    // the newline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    runLine(line);
  }
  --exec_depth_;
  // Logged once the file is done, so the entries of files it executed come before its own.
  log_.push_back("execing " + file);
}

}  // namespace vt::host
