// A level played by one scripted player, told event by event.
#include "scripted_run.h"

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "save_game.h"
#include "usercmd.h"

namespace vt::host {

namespace {

constexpr int kFlagClient = 8;       // FL_CLIENT
constexpr int kFlagMonster = 32;     // FL_MONSTER
constexpr unsigned kSuitBit = 1u << 31;  // the suit's bit in a player's weapons
constexpr int kContentsWater = -3;
// The buttons a script holds, by the names it gives them.
constexpr struct {
  const char *name;
  unsigned short bits;
} kButtons[] = {{"attack", 1}, {"jump", 2}, {"duck", 4}, {"use", 32}, {"attack2", 0x800}, {"reload", 0x2000}};
// The movement keys a client holds along with the moves it sends.
constexpr unsigned short kButtonForward = 8;
constexpr unsigned short kButtonBack = 16;
constexpr unsigned short kButtonMoveLeft = 512;
constexpr unsigned short kButtonMoveRight = 1024;
constexpr unsigned char kFrameMilliseconds = 100;
constexpr int kDigestInterval = 50;  // frames between digest blocks
constexpr double kDigestSteps = 8;   // positions and angles in 1/8 units

// A number rounded to 1/8: n/8 has at most three decimals, so "%.3f" prints
// it exactly and without a "-0".
std::string Eighths(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(std::llround(value * kDigestSteps)) / kDigestSteps);
  return text;
}

std::string EighthsVector(const Vector &v) { return Eighths(v.x) + " " + Eighths(v.y) + " " + Eighths(v.z); }

// The first word of a digest line: the entity's index.
std::string DigestKey(const std::string &line) { return line.substr(0, line.find(' ')); }

// The lines of a text file split into words; comments ("//") and blank lines
// left out. False when the file cannot be read.
bool ReadWordLines(const std::string &path, std::vector<std::pair<int, std::vector<std::string>>> *lines,
                   std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const size_t comment = text.find("//");
    if (comment != std::string::npos) text.erase(comment);
    std::istringstream words(text);
    std::vector<std::string> line;
    for (std::string word; words >> word;) line.push_back(word);
    if (!line.empty()) lines->emplace_back(number, std::move(line));
  }
  return true;
}

bool ParseFloat(const std::string &word, float *out) {
  char *end = nullptr;
  *out = std::strtof(word.c_str(), &end);
  return end && *end == '\0' && end != word.c_str() && std::isfinite(*out);
}

// A count of frames: a whole number from 1 to an hour of game time.
bool ParseFrames(const std::string &word, int *out) {
  char *end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 10);
  if (!end || *end != '\0' || n < 1 || n > 36000) return false;
  *out = static_cast<int>(n);
  return true;
}

// Button names joined by "+" ("duck+use"): each a known button, none empty.
bool ParseButtons(const std::string &word, unsigned short *out) {
  *out = 0;
  for (size_t start = 0; start <= word.size();) {
    const size_t end = std::min(word.find('+', start), word.size());
    const std::string name = word.substr(start, end - start);
    const auto *button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                      [&](const auto &b) { return name == b.name; });
    if (button == std::end(kButtons)) return false;
    *out |= button->bits;
    start = end + 1;
  }
  return true;
}

// An impulse: a whole number from 1 to 255 (a command carries it in a byte).
bool ParseImpulse(const std::string &word, unsigned char *out) {
  char *end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 10);
  if (!end || *end != '\0' || end == word.c_str() || n < 1 || n > 255) return false;
  *out = static_cast<unsigned char>(n);
  return true;
}

// Six numbers from words[first] on: a box's mins and maxs.
bool ParseBox(const std::vector<std::string> &words, size_t first, Vector *mins, Vector *maxs) {
  if (words.size() != first + 6) return false;
  float v[6];
  for (size_t i = 0; i < 6; ++i)
    if (!ParseFloat(words[first + i], &v[i])) return false;
  *mins = Vector(v[0], v[1], v[2]);
  *maxs = Vector(v[3], v[4], v[5]);
  return true;
}

bool IsDoor(const char *classname) { return std::strncmp(classname, "func_door", 9) == 0; }
bool IsLift(const char *classname) { return std::strcmp(classname, "func_plat") == 0; }
bool IsButton(const char *classname) {
  return std::strcmp(classname, "func_button") == 0 || std::strcmp(classname, "func_rot_button") == 0;
}

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of("\n ");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of("\n ") + 1 - first);
}

}  // namespace

bool LoadWorldFile(const std::string &path, Host &host, std::string *error) {
  std::vector<std::pair<int, std::vector<std::string>>> lines;
  if (!ReadWordLines(path, &lines, error)) return false;
  for (const auto &[number, words] : lines) {
    Vector mins, maxs;
    if (words[0] == "box" && ParseBox(words, 1, &mins, &maxs)) {
      host.worldBoxes.push_back({mins, maxs});
    } else if (words[0] == "water" && ParseBox(words, 1, &mins, &maxs)) {
      host.worldBoxes.push_back({mins, maxs, kContentsWater});
    } else if (words[0] == "model" && words.size() > 1 && ParseBox(words, 2, &mins, &maxs)) {
      host.brushModels[words[1]] = {mins, maxs};
    } else {
      *error = path + ":" + std::to_string(number) + ": expected box, water or model with six numbers";
      return false;
    }
  }
  return true;
}

namespace {

// Scripts a script may include, one inside the other, before the chain is
// taken for a script that includes itself.
constexpr int kIncludeDepth = 8;

// The steps of one script file with its includes carried out; `name` tags the
// steps of an included file. The parts the file marks itself, by name: the
// index of each marker in *steps.
bool LoadScriptFile(const std::string &path, const std::string &name, int depth, std::vector<ScriptStep> *steps,
                    std::map<std::string, size_t> *parts, std::string *error) {
  std::vector<std::pair<int, std::vector<std::string>>> lines;
  if (!ReadWordLines(path, &lines, error)) return false;
  for (auto &[number, words] : lines) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (words[0] == "part" && words.size() == 2 && !parts->emplace(words[1], steps->size()).second) {
      *error = where + "a second part \"" + words[1] + "\"";
      return false;
    }
    if (words[0] != "include") {
      steps->push_back({number, std::move(words), name});
      continue;
    }
    // include <file> [from <part>] [to <part>]: the file's steps from the
    // one part's marker up to the other's, the whole file without them.
    std::string from, to;
    bool ok = words.size() % 2 == 0;
    for (size_t i = 2; ok && i + 1 < words.size(); i += 2) {
      std::string *bound = words[i] == "from" ? &from : words[i] == "to" ? &to : nullptr;
      ok = bound && bound->empty();
      if (ok) *bound = words[i + 1];
    }
    if (!ok) {
      *error = where + "expected include <file> [from <part>] [to <part>]";
      return false;
    }
    if (depth == kIncludeDepth) {
      *error = where + "scripts included more than " + std::to_string(kIncludeDepth) +
               " deep (does a script include itself?)";
      return false;
    }
    const std::filesystem::path file = std::filesystem::path(path).parent_path() / words[1];
    std::vector<ScriptStep> included;
    std::map<std::string, size_t> marked;
    if (!LoadScriptFile(file.string(), file.filename().string(), depth + 1, &included, &marked, error)) return false;
    const std::string &includedName = words[1];  // a lambda may not capture a structured binding in C++17
    const auto marker = [&](const std::string &part, size_t *at) {
      if (part.empty()) return true;
      const auto found = marked.find(part);
      if (found == marked.end()) {
        *error = where + includedName + " has no part \"" + part + "\"";
        return false;
      }
      *at = found->second;
      return true;
    };
    size_t first = 0, last = included.size();
    if (!marker(from, &first) || !marker(to, &last)) return false;
    if (first > last) {
      *error = where + "part \"" + from + "\" comes after part \"" + to + "\" in " + words[1];
      return false;
    }
    steps->insert(steps->end(), std::make_move_iterator(included.begin() + static_cast<std::ptrdiff_t>(first)),
                  std::make_move_iterator(included.begin() + static_cast<std::ptrdiff_t>(last)));
  }
  return true;
}

}  // namespace

std::string ScriptStep::where() const {
  return "script line " + std::to_string(line) + (file.empty() ? "" : " of " + file);
}

bool LoadScript(const std::string &path, std::vector<ScriptStep> *steps, std::string *error) {
  std::map<std::string, size_t> parts;
  return LoadScriptFile(path, "", 0, steps, &parts, error);
}

bool LoadDigest(const std::string &path, DigestBlocks *blocks, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<std::string> *block = nullptr;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    int frame = 0;
    if (line.compare(0, 6, "frame ") == 0 && ParseFrames(line.substr(6), &frame)) {
      block = &(*blocks)[frame];
    } else if (block) {
      block->push_back(line);
    } else {
      *error = path + ":" + std::to_string(number) + ": an entity line before the first frame";
      return false;
    }
  }
  return true;
}

bool ScriptedRun::run(const std::vector<ScriptStep> &steps, std::string *error) {
  reportGraph();  // the level's start read or began the node graph
  for (size_t i = 0; i < steps.size() && !stopped(); ++i) {
    const ScriptStep &s = steps[i];
    if (!step(s, error)) {
      *error = s.where() + ": " + *error;
      return false;
    }
    if (stopped()) {
      stopLine_ = s.where();
      stepsNotRun_ = steps.size() - i - 1;
    }
  }
  if (!failure_.empty()) {
    *error = stopLine_ + ": " + failure_;
    return false;
  }
  return true;
}

bool ScriptedRun::step(const ScriptStep &s, std::string *error) {
  const std::vector<std::string> &w = s.words;
  const std::string &verb = w[0];
  int frames = 0;
  float a = 0, b = 0;
  PlayerInput input;
  if (verb == "connect" && w.size() == 2) {
    std::string reject;
    if (!host_.connectClient(1, w[1], &reject)) {
      *error = "the game refused the player: " + reject;
      return false;
    }
    slot_ = 1;
    takeView();
    const Vector &at = host_.edict(slot_)->v.origin;
    tell("%s connected\n", w[1].c_str());
    tell("%s spawned at (%.0f %.0f %.0f)\n", w[1].c_str(), at.x, at.y, at.z);
  } else if (verb == "look" && w.size() == 3 && ParseFloat(w[1], &a) && ParseFloat(w[2], &b)) {
    pitch_ = a;
    yaw_ = b;
  } else if (verb == "part" && w.size() == 2) {
    // marks where a part of the script begins, for a script that includes it
  } else if (verb == "aim" && w.size() == 2 && slot_) {
    aimAt(w[1], false);
  } else if (verb == "fight" && w.size() == 4 && slot_ && ParseButtons(w[2], &input.buttons) &&
             ParseFrames(w[3], &frames)) {
    for (int i = 0; i < frames && !stopped() && aimAt(w[1], true); ++i) frame(input);
  } else if (verb == "walk" && w.size() == 3 && ParseFloat(w[1], &input.forward) && ParseFrames(w[2], &frames)) {
    for (int i = 0; i < frames; ++i) frame(input);
  } else if (verb == "strafe" && w.size() == 3 && ParseFloat(w[1], &input.side) && ParseFrames(w[2], &frames)) {
    for (int i = 0; i < frames; ++i) frame(input);
  } else if (verb == "hold" && w.size() == 3 && ParseButtons(w[1], &input.buttons) && ParseFrames(w[2], &frames)) {
    for (int i = 0; i < frames; ++i) frame(input);
  } else if (verb == "impulse" && w.size() == 2 && ParseImpulse(w[1], &input.impulse)) {
    frame(input);
  } else if (verb == "wait" && w.size() == 2 && ParseFrames(w[1], &frames)) {
    for (int i = 0; i < frames; ++i) frame();
  } else if (verb == "save" && w.size() == 2) {
    if (!SaveGame(host_, {}, &saves_[w[1]], error)) return false;
    lastSave_ = w[1];
    tell("saved %s\n", w[1].c_str());
  } else if (verb == "load" && w.size() == 2) {
    if (!load(w[1], error)) return false;
    takeView();
    tell("loaded %s\n", w[1].c_str());
  } else if (verb == "cmd" && w.size() > 1 && slot_) {
    std::string line = w[1];
    for (size_t i = 2; i < w.size(); ++i) line += " " + w[i];
    host_.clientCommand(slot_, line);
    frame();
  } else {
    *error = "cannot run \"" + verb + "\" with these words";
    return false;
  }
  return true;
}

// One line of the run's story; the summary counts them as its events.
void ScriptedRun::tell(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
  ++events_;
}

ScriptedRun::~ScriptedRun() {
  if (console_) console_->removeCommand("reload");
  host_.onFreeEntity = nullptr;
}

void ScriptedRun::attachConsole(Console &console) {
  console_ = &console;
  // Only asked for here: the game may run the console in the middle of a
  // frame, and the level must not change under it. The run playing now
  // answers it (a run before it on the same console is over).
  console.removeCommand("reload");
  console.addCommand("reload", [this] { reloadAsked_ = true; });
}

void ScriptedRun::betweenFrames() {
  if (console_) console_->execute();
  if (reloadAsked_) {
    reloadAsked_ = false;
    reload();
  }
  if (!stopped() && host_.levelChange.pending) changeLevel();
}

bool ScriptedRun::load(const std::string &name, std::string *error) {
  const auto saved = saves_.find(name);
  if (saved == saves_.end()) {
    *error = "no save named \"" + name + "\"";
    return false;
  }
  // A save made before a level change brings its own level's world back.
  if (saved->second.map_name != host_.string(host_.globals().map_name) &&
      !enterMap(saved->second.map_name, nullptr, error))
    return false;
  RestoreReport report;
  if (!LoadGame(host_, saved->second, &report, error)) return false;
  for (const std::string &refused : report.refused) std::fprintf(out_, "  refused: %s\n", refused.c_str());
  forgetLevel();
  ammo_.clear();  // the player's HUD is told his ammunition anew
  return true;
}

void ScriptedRun::reload() {
  std::string error;
  if (!lastSave_.empty()) {
    if (load(lastSave_, &error))
      tell("reloaded %s\n", lastSave_.c_str());
    else
      std::fprintf(out_, "reload of %s failed: %s\n", lastSave_.c_str(), error.c_str());
    return;
  }
  // No save: the level starts over from its map file.
  std::vector<MapEntity> entities;
  if (!LoadMapFile(mapPath_, &entities, &error)) {
    std::fprintf(out_, "reload: no save, and the level cannot start over: %s\n", error.c_str());
    return;
  }
  const std::string name = std::filesystem::path(mapPath_).stem().string();
  host_.restartLevel(name, entities);
  forgetLevel();
  ammo_.clear();
  tell("restarted %s\n", name.c_str());
  if (slot_ && host_.clientConnected(slot_)) {
    const entvars_t &player = host_.edict(slot_)->v;
    tell("%s spawned at (%.0f %.0f %.0f)\n", host_.string(player.netname), player.origin.x,
                 player.origin.y, player.origin.z);
  }
}

void ScriptedRun::frame(const PlayerInput &input) {
  if (stopped()) return;
  const auto started = std::chrono::steady_clock::now();
  if (slot_ && host_.clientConnected(slot_)) {
    usercmd_s cmd{};
    cmd.msec = kFrameMilliseconds;
    cmd.view_angles[0] = pitch_;
    cmd.view_angles[1] = yaw_;
    cmd.forward_move = input.forward;
    cmd.side_move = input.side;
    // A client holds the movement key along with the move it sends; climbing
    // a ladder reads the key alone.
    unsigned short buttons = input.buttons;
    if (input.forward > 0) buttons |= kButtonForward;
    if (input.forward < 0) buttons |= kButtonBack;
    if (input.side > 0) buttons |= kButtonMoveRight;
    if (input.side < 0) buttons |= kButtonMoveLeft;
    cmd.buttons = buttons;
    cmd.impulse = input.impulse;
    host_.runCommand(slot_, cmd);
  }
  host_.runFrame(kFrameMilliseconds / 1000.0f);
  auto cost = std::chrono::steady_clock::now() - started;
  ++frames_;
  reportMessages();
  reportEvents();
  reportMovers();
  reportDeaths();
  reportGraph();
  if (frames_ % kDigestInterval == 0) digest();
  reportSections();
  const auto between = std::chrono::steady_clock::now();
  betweenFrames();
  cost += std::chrono::steady_clock::now() - between;
  frameCosts_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(cost).count());
  takeView();
}

// The player's eye to the middle of the nearest living monster of the class,
// in the view's terms (pitch positive downward), rounded to 1/8 degree so
// that both architectures' trigonometry gives the same command.
bool ScriptedRun::aimAt(const std::string &classname, bool eyes) {
  const edict_t *player = host_.edict(slot_);
  const Vector eye = player->v.origin + player->v.view_ofs;
  float nearest = 0;
  Vector toward(0, 0, 0);
  for (int i = 1; i < host_.globals().max_entities; ++i) {
    const edict_t *e = host_.edict(i);
    if (!e || e->free || !e->private_data || !(e->v.flags & kFlagMonster) || e->v.deadflag != 0 ||
        e->v.health <= 0 || classname != host_.string(e->v.classname))
      continue;
    const Vector d = (eyes ? e->v.origin + e->v.view_ofs : (e->v.absmin + e->v.absmax) * 0.5f) - eye;
    const float distance = d.Length();
    if (nearest == 0 || distance < nearest) {
      nearest = distance;
      toward = d;
    }
  }
  if (nearest == 0) return false;
  const auto eighths = [](double degrees) { return static_cast<float>(std::round(degrees * kDigestSteps) / kDigestSteps); };
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  yaw_ = eighths(std::atan2(toward.y, toward.x) * kDegrees);
  pitch_ = eighths(-std::atan2(toward.z, std::hypot(toward.x, toward.y)) * kDegrees);
  return true;
}

// The client looks where the game turned it (a spawn, a teleport, a load);
// the script's next look turns it again.
void ScriptedRun::takeView() {
  Vector angles;
  if (!slot_ || !host_.takeForcedView(slot_, &angles)) return;
  pitch_ = angles.x;
  yaw_ = angles.y;
}

void ScriptedRun::costSummary() const {
  if (frameCosts_.empty()) return;
  int64_t total = 0;
  for (int64_t cost : frameCosts_) total += cost;
  const auto worst = std::max_element(frameCosts_.begin(), frameCosts_.end());
  std::fprintf(out_, "server cost: %zu frames, %.1f us per frame, worst %.1f us at frame %td\n", frameCosts_.size(),
               static_cast<double>(total) / 1e3 / static_cast<double>(frameCosts_.size()),
               static_cast<double>(*worst) / 1e3, worst - frameCosts_.begin() + 1);
}

void ScriptedRun::reportSections() {
  for (; seenSections_ < host_.endedSections.size(); ++seenSections_) {
    tell("section ended: %s\n", host_.endedSections[seenSections_].c_str());
    if (endedSection_.empty()) endedSection_ = host_.endedSections[seenSections_];
  }
}

// The map <name> beside the current one becomes the level's: its world
// replaces this one's boxes and brush models, and its entity list is read when
// asked for. A map name, not a path: the maps of a run lie side by side.
bool ScriptedRun::enterMap(const std::string &name, std::vector<MapEntity> *entities, std::string *error) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.') {
    *error = "\"" + name + "\" is not a map name";
    return false;
  }
  const std::string base = (std::filesystem::path(mapPath_).parent_path() / name).string();
  if (entities && !LoadMapFile(base + ".map", entities, error)) return false;
  host_.worldBoxes.clear();
  host_.brushModels.clear();
  if (!LoadWorldFile(base + ".world", host_, error)) return false;
  mapPath_ = base + ".map";
  host_.files.addLinkedFile("maps/" + name + ".bsp", {mapPath_, base + ".world"});
  return true;
}

// Between two frames: the level is saved with what travels, the next map's
// world replaces this one's, and its entities spawn with the travellers.
void ScriptedRun::changeLevel() {
  const std::string name = host_.levelChange.map;
  std::vector<MapEntity> entities;
  std::string error;
  LevelChangeReport report;
  if (!enterMap(name, &entities, &error) || !ChangeLevel(host_, entities, &report, &error)) {
    failure_ = "cannot change level to " + name + ": " + error;
    return;
  }
  forgetLevel();
  ammo_.clear();  // the client arrives with its HUD reset: the game tells it anew
  std::string along;
  for (int index : report.carriedSlots) {
    const edict_t *e = host_.edict(index);
    if (e && !e->free && e->private_data) along += (along.empty() ? ": " : ", ") + nameOf(index);
  }
  tell("changed level to %s: %zu entities, %d created, %d came along%s\n", name.c_str(), entities.size(),
       report.spawned.created, report.carried, along.c_str());
  for (const std::string &r : report.spawned.refused) std::fprintf(out_, "  refused: %s\n", r.c_str());
  for (const std::string &u : report.spawned.unknown) std::fprintf(out_, "  unknown class, skipped: %s\n", u.c_str());
  for (const std::string &r : report.refused) std::fprintf(out_, "  not carried: %s\n", r.c_str());
}

// What the run remembers of the entities by index belongs to the level left:
// the new level's entities take those slots.
void ScriptedRun::forgetLevel() {
  movers_.clear();
  alive_.clear();
  suited_.clear();
  breakables_.clear();
}

// A creature goes by its class and target name, or its index where it has
// none (a soldier's squad name only marks it); a brush entity by its target
// name, or its model; a player by her name.
std::string ScriptedRun::nameOf(int index) {
  edict_t *e = host_.edict(index);
  if (!e) return "?";
  if (!(e->v.flags & kFlagMonster) || (e->v.flags & kFlagClient)) return digestName(index);
  std::string name = host_.string(e->v.classname);
  name += e->v.targetname ? " \"" + std::string(host_.string(e->v.targetname)) + "\"" : " #" + std::to_string(index);
  if (e->v.netname) name += std::string(" of squad \"") + host_.string(e->v.netname) + "\"";
  return name;
}

// The name the replay digest has always used: its lines are the golden files'.
std::string ScriptedRun::digestName(int index) {
  edict_t *e = host_.edict(index);
  if (!e) return "?";
  const std::string classname = host_.string(e->v.classname);
  // A player's net name is her name; anything else's (a soldier's squad)
  // only marks it.
  if (e->v.netname && (e->v.flags & kFlagClient)) return host_.string(e->v.netname);
  if (e->v.netname) return classname + " \"" + host_.string(e->v.netname) + "\"";
  if (e->v.targetname) return classname + " \"" + host_.string(e->v.targetname) + "\"";
  if (e->v.model) return classname + " " + host_.string(e->v.model);
  return classname;
}

void ScriptedRun::reportMessages() {
  for (; seenMessages_ < messages_.messages.size(); ++seenMessages_) {
    const CapturedMessage &m = messages_.messages[seenMessages_];
    if (m.name == "AmmoX") {
      const DecodedMessage d = DecodeUserMessage(m.name, m.payload.data(), m.payload.size());
      ammo_[m.client][static_cast<int>(d.integer("type"))] = static_cast<int>(d.integer("amount"));
      continue;
    }
    if (m.name != "WeaponList" && m.name != "WeapPickup" && m.name != "AmmoPickup" && m.name != "ItemPickup") continue;
    const DecodedMessage d = DecodeUserMessage(m.name, m.payload.data(), m.payload.size());
    if (m.name == "WeaponList") {
      const std::string weapon = d.text("weapon");
      weaponNames_[static_cast<int>(d.integer("id"))] = weapon;
      for (const char *field : {"ammo1", "ammo2"}) {
        std::vector<std::string> &users = ammoUsers_[static_cast<int>(d.integer(field))];
        if (d.integer(field) >= 0 && std::find(users.begin(), users.end(), weapon) == users.end())
          users.push_back(weapon);
      }
      continue;
    }
    const std::string who = nameOf(m.client);
    if (m.name == "WeapPickup") {
      const auto known = weaponNames_.find(static_cast<int>(d.integer("id")));
      const std::string weapon =
          known != weaponNames_.end() ? known->second : "weapon " + std::to_string(d.integer("id"));
      tell("%s picked up %s\n", who.c_str(), weapon.c_str());
    } else if (m.name == "AmmoPickup") {
      // Named by the weapons that fire it, as the weapon list tells them.
      const auto users = ammoUsers_.find(static_cast<int>(d.integer("type")));
      std::string of = "ammunition " + std::to_string(d.integer("type"));
      if (users != ammoUsers_.end() && !users->second.empty()) {
        of = "ammunition for ";
        for (size_t i = 0; i < users->second.size(); ++i) of += (i ? ", " : "") + users->second[i];
      }
      tell("%s picked up %lld rounds of %s\n", who.c_str(), static_cast<long long>(d.integer("amount")), of.c_str());
    } else {
      tell("%s picked up %s\n", who.c_str(), d.text("item").c_str());
    }
  }
}

void ScriptedRun::reportEvents() {
  for (; seenEvents_ < messages_.events.size(); ++seenEvents_) {
    const CapturedEvent &event = messages_.events[seenEvents_];
    const size_t index = event.index;
    const std::string script = index >= 1 && index <= host_.eventScripts.size() ? host_.eventScripts[index - 1] : "?";
    tell("%s fired (%s)\n", nameOf(event.invoker).c_str(), script.c_str());
  }
}

void ScriptedRun::reportMovers() {
  for (int i = 1; i < host_.globals().max_entities; ++i) {
    edict_t *e = host_.edict(i);
    if (!e || e->free || !e->private_data) continue;
    const char *classname = host_.string(e->v.classname);
    const bool door = IsDoor(classname);
    const bool lift = IsLift(classname);
    if (!door && !lift && !IsButton(classname)) continue;
    auto [at, first] = movers_.try_emplace(i);
    Mover &mover = at->second;
    if (first) mover = {e->v.origin, e->v.angles, e->v.origin, e->v.angles, e->v.origin, false};
    const bool moving = e->v.origin != mover.origin || e->v.angles != mover.angles;
    const bool home = e->v.origin == mover.home_origin && e->v.angles == mover.home_angles;
    if (!door && !lift && moving && !mover.moving && mover.origin == mover.home_origin && mover.angles == mover.home_angles)
      tell("%s pressed\n", nameOf(i).c_str());
    if (door && !moving && mover.moving) tell("%s %s\n", nameOf(i).c_str(), home ? "closed" : "opened");
    if (lift && !moving && mover.moving) {
      tell("%s went %s\n", nameOf(i).c_str(), e->v.origin.z > mover.rest.z ? "up" : "down");
      mover.rest = e->v.origin;
    }
    mover.moving = moving;
    mover.origin = e->v.origin;
    mover.angles = e->v.angles;
  }
}

// Players and monsters that die; breakables that break (their entity goes).
void ScriptedRun::reportDeaths() {
  const auto breakable = [this](int index) {
    edict_t *e = host_.edict(index);
    return e && !e->free && e->private_data && std::strcmp(host_.string(e->v.classname), "func_breakable") == 0;
  };
  for (auto at = breakables_.begin(); at != breakables_.end();) {
    if (breakable(at->first)) {
      ++at;
      continue;
    }
    tell("%s broke\n", at->second.c_str());
    at = breakables_.erase(at);
  }
  for (int i = 1; i < host_.globals().max_entities; ++i) {
    if (breakable(i) && !breakables_.count(i)) breakables_[i] = nameOf(i);
    edict_t *e = host_.edict(i);
    if (!e || e->free || !e->private_data || !(e->v.flags & (kFlagClient | kFlagMonster))) continue;
    if (e->v.flags & kFlagClient) {
      // The suit sends the client no pick-up message: its bit in the weapons shows it.
      const bool suit = (static_cast<unsigned>(e->v.weapons) & kSuitBit) != 0;
      auto [worn, seen] = suited_.try_emplace(i, suit);
      if (!seen && suit && !worn->second) tell("%s picked up the suit\n", nameOf(i).c_str());
      worn->second = suit;
    }
    const bool alive = e->v.deadflag == 0 && e->v.health > 0;
    auto [at, first] = alive_.try_emplace(i, alive);
    if (!first && at->second && !alive) tell("%s was killed\n", nameOf(i).c_str());
    at->second = alive;
  }
}

// The node graph's life, from the game's own messages: read from its file
// at a level's start, or built (a few frames in) and written.
void ScriptedRun::reportGraph() {
  const std::vector<Alert> &alerts = host_.alerts();
  if (seenAlerts_ == alerts.size()) return;
  const char *level = host_.string(host_.globals().map_name);
  const std::string file = std::string("maps/graphs/") + (level ? level : "") + ".nod";
  for (; seenAlerts_ < alerts.size(); ++seenAlerts_) {
    const std::string text = Trimmed(alerts[seenAlerts_].text);
    int nodes = 0, links = 0;
    if (text == "*Graph Loaded!") {
      tell("node graph read from %s\n", file.c_str());
    } else if (text == ".NOD File will be updated") {
      tell("node graph older than the level\n");
    } else if (std::sscanf(text.c_str(), "%d Nodes, %d Connections", &nodes, &links) == 2) {
      tell("node graph built: %d nodes, %d links\n", nodes, links);
    } else if (text.rfind("Created: ", 0) == 0 && text.size() >= file.size() &&
               text.compare(text.size() - file.size(), file.size(), file) == 0) {
      tell("node graph written to %s\n", file.c_str());
    }
  }
}

// A player or creature that goes while last seen alive was killed when it
// leaves dead: gibbed, it is freed in the frame it died.
void ScriptedRun::reportFreed(const edict_t &e) {
  const int index = static_cast<int>(&e - host_.edict(0));
  const auto at = alive_.find(index);
  if (at == alive_.end()) return;
  const bool killed = at->second && (e.v.deadflag != 0 || e.v.health <= 0);
  if (killed) tell("%s was killed\n", nameOf(index).c_str());
  alive_.erase(at);
}

void ScriptedRun::writeDigest(FILE *digest) {
  digestOut_ = digest;
  std::fprintf(digest,
               "# veltane-host replay digest: the game state every %d frames, one line per entity with a game object:\n"
               "# index, class, name, origin, angles, health, flags (hex) and a client's ammunition (type:count).\n"
               "# Origins, angles and health are rounded to 1/8 unit, so both architectures' float maths agree.\n",
               kDigestInterval);
}

void ScriptedRun::compareWith(DigestBlocks golden) {
  golden_ = std::move(golden);
  comparing_ = true;
}

std::vector<std::string> ScriptedRun::digestLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < host_.globals().max_entities; ++i) {
    edict_t *e = host_.edict(i);
    if (!e || e->free || !e->private_data) continue;
    const entvars_t &v = e->v;
    const std::string classname = host_.string(v.classname);
    std::string name = digestName(i);
    if (v.netname && (v.flags & kFlagClient)) name = classname + " \"" + name + "\"";
    if (name.empty()) name = "(no class)";  // helpers the game makes without a class name, a lift's trigger
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", static_cast<unsigned>(v.flags));
    std::string line = std::to_string(i) + " " + name + " origin " + EighthsVector(v.origin) + " angles " +
                       EighthsVector(v.angles) + " health " + Eighths(v.health) + " flags " + flags;
    const auto ammo = ammo_.find(i);
    if (ammo != ammo_.end() && (v.flags & kFlagClient)) {
      line += " ammo";
      for (const auto &[type, count] : ammo->second)
        if (count) line += " " + std::to_string(type) + ":" + std::to_string(count);
    }
    lines.push_back(line);
  }
  return lines;
}

void ScriptedRun::digest() {
  ++digests_;
  const std::vector<std::string> lines = digestLines();
  if (digestOut_) {
    std::fprintf(digestOut_, "frame %d\n", frames_);
    for (const std::string &line : lines) std::fprintf(digestOut_, "%s\n", line.c_str());
  }
  if (!comparing_ || firstDifference_) return;
  const auto expected = golden_.find(frames_);
  if (expected == golden_.end()) {
    firstDifference_ = frames_;
    std::fprintf(out_, "replay: frame %d is not in the golden file\n", frames_);
    return;
  }
  if (expected->second != lines) {
    firstDifference_ = frames_;
    reportDifference(expected->second, lines);
  }
}

// Names every entity whose line differs at the first frame that differs:
// the golden line ("-") and this run's ("+"), matched by entity index.
void ScriptedRun::reportDifference(const std::vector<std::string> &expected, const std::vector<std::string> &actual) {
  std::map<std::string, std::pair<std::string, std::string>> byIndex;
  for (const std::string &line : expected) byIndex[DigestKey(line)].first = line;
  for (const std::string &line : actual) byIndex[DigestKey(line)].second = line;
  std::vector<std::pair<int, const std::pair<std::string, std::string> *>> differing;
  for (const auto &[key, pair] : byIndex)
    if (pair.first != pair.second) differing.emplace_back(std::atoi(key.c_str()), &pair);
  std::sort(differing.begin(), differing.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  std::fprintf(out_, "replay: frame %d differs from the golden file; entities that differ: %zu\n", frames_, differing.size());
  for (const auto &[index, pair] : differing) {
    const std::string &named = pair->second.empty() ? pair->first : pair->second;
    const size_t origin = named.find(" origin ");
    std::fprintf(out_, "  %s\n", named.substr(0, origin).c_str());
    std::fprintf(out_, "    - %s\n", pair->first.empty() ? "(absent)" : pair->first.c_str());
    std::fprintf(out_, "    + %s\n", pair->second.empty() ? "(absent)" : pair->second.c_str());
  }
}

bool ScriptedRun::replayVerdict() const {
  if (!comparing_) return true;
  if (firstDifference_) {
    std::fprintf(out_, "replay: differs from the golden file, first at frame %d\n", firstDifference_);
    return false;
  }
  const int last = golden_.empty() ? 0 : golden_.rbegin()->first;
  if (last > frames_) {
    std::fprintf(out_, "replay: ended at frame %d before the golden file's frame %d\n", frames_, last);
    return false;
  }
  std::fprintf(out_, "replay: %d digests match the golden file\n", digests_);
  return true;
}

void ScriptedRun::summary() const {
  std::fprintf(out_,
               "summary: %d frames (%.1f s of game time), %d entities in use, %d events told above; the game sent "
               "%zu messages, %zu sounds and %zu client effects\n",
               // The frames played, not the clock: a multiplayer level change starts it anew.
               frames_, frames_ * (kFrameMilliseconds / 1000.0), host_.entitiesInUse(), events_, messages_.messages.size(),
               messages_.sounds.size(), messages_.events.size());
  if (!endedSection_.empty() && !stopLine_.empty() && stepsNotRun_)
    std::fprintf(out_, "the section \"%s\" ended the run at frame %d, during %s; %zu later steps not run\n",
                 endedSection_.c_str(), frames_, stopLine_.c_str(), stepsNotRun_);
  else if (!endedSection_.empty() && !stopLine_.empty())
    std::fprintf(out_, "the section \"%s\" ended the run at frame %d, during %s\n", endedSection_.c_str(), frames_,
                 stopLine_.c_str());
  else if (!endedSection_.empty())
    std::fprintf(out_, "the section \"%s\" ended the run at frame %d\n", endedSection_.c_str(), frames_);
  else if (!failure_.empty())
    std::fprintf(out_, "the run stopped at frame %d: %s\n", frames_, failure_.c_str());
  if (slot_) {
    const entvars_t &player = host_.edict(slot_)->v;
    std::fprintf(out_, "%s ended at (%.0f %.0f %.0f) with health %.0f\n", host_.string(player.netname), player.origin.x,
                 player.origin.y, player.origin.z, player.health);
  }
  std::vector<std::pair<std::string, int>> alerts;  // in the order first seen
  for (const Alert &alert : host_.alerts()) {
    const std::string text = Trimmed(alert.text);
    if (text.empty()) continue;
    auto seen = std::find_if(alerts.begin(), alerts.end(), [&](const auto &a) { return a.first == text; });
    if (seen == alerts.end())
      alerts.emplace_back(text, 1);
    else
      ++seen->second;
  }
  std::fprintf(out_, "alerts: %zu, %zu different\n", host_.alerts().size(), alerts.size());
  for (const auto &[text, count] : alerts) {
    std::string line = text;
    for (char &c : line)
      if (c == '\n') c = ' ';
    std::fprintf(out_, "  %4dx %s\n", count, line.c_str());
  }
}

}  // namespace vt::host
