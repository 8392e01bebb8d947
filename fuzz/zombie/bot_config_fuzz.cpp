// Any bytes as bot.cfg, the zombie modification's bot settings, run the way
// the server runs it from the first frames of a deathmatch level on: its
// lines made bots, changed the settings, paused the reading or went to the
// engine as commands.
//
// Every line read must be terminated in its buffer, within its length, with
// no line end, tab, leading or doubled blank in it (nor a trailing one, where
// the file holds no NUL byte), and the reading must move on with every line;
// a line's words must give back the line (but for a trailing blank). On the
// level, each command handed to the engine must be one such line that is not
// a bot command, the bot slots and fake clients must stay within the
// server's slots with their texts terminated and the names printable, and
// the quota below the slots.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../linked_game_host.h"
#include "bot.h"

extern "C" void worldspawn(entvars_t *pev);
extern "C" void player(entvars_t *pev);
extern "C" void bot(entvars_t *pev);
extern "C" void entity_botcam(entvars_t *pev);
extern "C" void info_player_deathmatch(entvars_t *pev);
extern "C" void weapon_crowbar(entvars_t *pev);
extern "C" void weapon_9mmhandgun(entvars_t *pev);

namespace {

constexpr int kSlots = 6;
constexpr int kFrames = 40;  // four seconds: a few bots made, a pause or two passed

bool Terminated(const char *field, size_t size) { return std::memchr(field, 0, size) != nullptr; }
bool HasNul(const char *text, size_t size) { return size && Terminated(text, size); }

// What the reader makes of a line: one line, its blanks single.
void CheckLine(const char *line, bool trailingBlankAllowed) {
  const size_t length = std::strlen(line);
  if (length > kBotLineLength || line[0] == ' ') std::abort();
  if (std::strpbrk(line, "\t\r\n") || std::strstr(line, "  ")) std::abort();
  if (!trailingBlankAllowed && length && line[length - 1] == ' ') std::abort();
}

void CheckWords(const char *line) {
  BotWords words;
  BotSplitLine(line, &words);
  if (words.count < 1 || words.count > 4) std::abort();
  std::string joined;
  for (int i = 0; i < words.count; ++i) {
    if (!Terminated(words.word[i], sizeof(words.word[i]))) std::abort();
    joined += (i ? " " : "") + std::string(words.word[i]);
  }
  // A trailing blank (left by a NUL) stays with the rest of the line, or goes.
  if (joined != line && joined + ' ' != line) std::abort();
}

void ReadEveryLine(const char *text, size_t size) {
  const bool hasNul = HasNul(text, size);
  size_t pos = 0;
  while (pos < size) {
    const size_t before = pos;
    char line[kBotLineLength + 1];
    BotReadLine(text, size, &pos, line);
    if (pos <= before || pos > size || !Terminated(line, sizeof(line))) std::abort();
    CheckLine(line, hasNul);
    CheckWords(line);
  }
}

bool IsBotCommand(const std::string &word) {
  for (const char *command : {"addbot", "botskill", "observer", "botdontshoot", "min_bots", "max_bots", "pause"})
    if (word == command) return true;
  return false;
}

// The lines the reading handed the engine (it says each on the console) must
// be read lines that are not bot commands, and reach the engine as they were said.
void CheckCommands(const vt::host::Host &host, bool hasNul) {
  const std::string said = "executing server command: ";
  size_t next = 0;
  for (const vt::host::Alert &alert : host.alerts()) {
    if (alert.level != at_console || alert.text.compare(0, said.size(), said) != 0) continue;
    const std::string command = alert.text.substr(said.size());
    if (command.empty() || command.back() != '\n') std::abort();
    const std::string line = command.substr(0, command.size() - 1);
    CheckLine(line.c_str(), hasNul);
    if (line.empty() || line[0] == '#' || IsBotCommand(line.substr(0, line.find(' ')))) std::abort();
    while (next < host.serverCommands.size() && host.serverCommands[next] != command) ++next;
    if (next++ == host.serverCommands.size()) std::abort();
  }
}

void CheckBots(vt::host::Host &host) {
  if (max_bots >= kSlots || min_bots < 0) std::abort();
  int inUse = 0;
  for (const BotSlot &slot : bot_respawn) {
    if (!slot.in_use) continue;
    ++inUse;
    if (!Terminated(slot.skin, sizeof(slot.skin)) || !slot.skin[0]) std::abort();
    if (!Terminated(slot.skill, sizeof(slot.skill)) || !Terminated(slot.name, sizeof(slot.name))) std::abort();
    for (const char *c = slot.name; *c; ++c)
      if (!std::isgraph(static_cast<unsigned char>(*c)) || *c == '"') std::abort();
  }
  int fake = 0;
  for (int slot = 1; slot <= kSlots; ++slot) fake += host.fakeClient(slot) ? 1 : 0;
  if (inUse > kSlots || fake > inUse) std::abort();
}

LinkedServer &BotServer() {
  static LinkedServer *server = [] {
    vt::host::HostConfig config;
    config.max_clients = kSlots;
    auto *s = new LinkedServer(config);
    s->host.linkedSymbols = [](const std::string &name) -> void * {
      static const std::map<std::string, void (*)(entvars_t *)> factories = {
          {"worldspawn", worldspawn},         {"player", player},
          {"bot", bot},                       {"entity_botcam", entity_botcam},
          {"info_player_deathmatch", info_player_deathmatch}, {"weapon_crowbar", weapon_crowbar},
          {"weapon_9mmhandgun", weapon_9mmhandgun}};
      const auto found = factories.find(name);
      return found == factories.end() ? nullptr : reinterpret_cast<void *>(found->second);
    };
    s->console.set("deathmatch", "1");
    s->console.set("sv_maxspeed", "270");
    return s;
  }();
  return *server;
}

// A closed room with spawn spots, as a deathmatch level the bots join.
void StartLevel(vt::host::Host &host) {
  host.addClosedRoom(1024, 256);
  std::vector<vt::host::MapEntity> map{{{{"classname", "worldspawn"}}}};
  for (const char *origin : {"0 0 40", "300 0 40", "-300 0 40", "0 300 40"})
    map.push_back({{{"classname", "info_player_deathmatch"}, {"origin", origin}}});
  host.startLevel("bot_fuzz", map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  const char *text = reinterpret_cast<const char *>(data);
  ReadEveryLine(text, size);

  LinkedServer &server = BotServer();
  vt::host::Host &host = server.host;
  // A new server, its clock started anew: bot.cfg is read from its first frame.
  host.forgetLevel();
  BotResetForTests();
  host.serverCommands.clear();
  host.clearAlerts();
  server.messages.clear();
  host.files.addFile("bot.cfg", std::string(text, size));
  host.globals().time = 1;
  StartLevel(host);
  for (int frame = 0; frame < kFrames; ++frame) {
    host.runFrame(0.1f);
    CheckBots(host);
  }
  CheckCommands(host, HasNul(text, size));
  return 0;
}
