// The map cycle: the file of maps a deathmatch server plays in turn, each
// with the player counts it suits and settings to apply, and the level change
// at the end of a game.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "client.h"
#include "mapcycle.h"
#include "rule_sets.h"
#include "profile_hooks.h"
#include "util.h"

// Reads the map cycle into a ring of items and moves the server to the next map. ChangeLevel loads
// the file through ReloadMapCycleFile, which splits it with COM_Parse, then picks an item by
// player count and turns its settings into console commands. The parser hands each token over in
// the shared com_token, so a caller must copy it before the next COM_Parse. The ring and the place
// reached in it are static in ChangeLevel and carry over from one level to the next.
char com_token[COM_TOKEN_SIZE];

namespace {

constexpr char kDefaultMap[] = "vtdm1";
enum { MAX_MAPCYCLE_FILE = 256, MAX_COMMANDS = 1500 };

// Outside the printable range every byte separates words, whatever the sign
// of char.
bool IsSeparator(unsigned char c) { return c <= ' ' || c >= 128; }
// strchr also finds the terminator of its list, so a zero byte has to be ruled out by hand.
bool IsSingleCharacterToken(char c) { return std::strchr("{}()',", c) != nullptr && c != '\0'; }

// Copies what fits and always terminates; size must be at least 1. A 32-byte buffer keeps 31
// characters.
void CopyCut(char *out, size_t size, const char *text) {
  const size_t length = strnlen(text, size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// The characters from `begin` to `end`, cut to fit.
void CopySpan(char *out, size_t size, const char *begin, const char *end) {
  size_t length = static_cast<size_t>(end - begin);
  if (length > size - 1) length = size - 1;
  std::memcpy(out, begin, length);
  out[length] = '\0';
}

void Append(char *out, size_t size, const char *text) {
  // A full buffer is left as it is: there must be room for one character besides the terminator.
  const size_t used = strnlen(out, size);
  if (used + 1 < size) CopyCut(out + used, size - used, text);
}

// A player bound from the info text: 0 for none, else within 0..max clients.
int PlayerBound(char *info, const char *key) {
  const char *value = g_engfuncs.info_key_value(info, key);
  if (!value || !*value) return 0;
  const int bound = UTIL_TextToInt(value);
  // A negative bound counts as none, and one above the server's slots is lowered to them: with 16
  // slots, 20 becomes 16.
  if (bound < 0) return 0;
  return bound > gpGlobals->max_clients ? gpGlobals->max_clients : bound;
}

mapcycle_item_s *NewCycleItem(const char *map, char *info) {
  // The braces zero the item, so without an info text it has no bounds and no settings. The caller
  // links it into the list.
  auto *item = new mapcycle_item_s{};
  CopyCut(item->mapname, sizeof(item->mapname), map);
  if (info) {
    item->minplayers = PlayerBound(info, "minplayers");
    item->maxplayers = PlayerBound(info, "maxplayers");
    // The bounds are taken out of the caller's text before it is stored, or ExtractCommandString
    // would later send them to the console as commands.
    g_engfuncs.remove_info_key(info, "minplayers");
    g_engfuncs.remove_info_key(info, "maxplayers");
    CopyCut(item->rulebuffer, sizeof(item->rulebuffer), info);
  }
  return item;
}

// The walk from the next item to play: the first whose bounds hold the player
// count, else the last one tested that met a bound, else the start.
mapcycle_item_s *ChooseCycleItem(const mapcycle_t &cycle, int players, int *minplayers, int *maxplayers) {
  bool found = false;
  mapcycle_item_s *item = cycle.next_item;
  // Starts at the item due next; a ring of one item skips the loop and that item is returned.
  for (; item->next != cycle.next_item; item = item->next) {
    bool keepLooking = false;
    if (item->minplayers != 0) {
      if (players >= item->minplayers) {
        found = true;
        *minplayers = item->minplayers;
      } else {
        keepLooking = true;
      }
    }
    if (item->maxplayers != 0) {
      if (players <= item->maxplayers) {
        found = true;
        *maxplayers = item->maxplayers;
      } else {
        keepLooking = true;
      }
    }
    // An item without bounds passes here at once. With 5 players, bounds of 2 and 8 pass too,
    // while a minimum of 6 moves the walk on.
    if (!keepLooking) {
      found = true;
      break;
    }
  }
  return found ? item : cycle.next_item;
}

}  // namespace

const char *COM_Parse(const char *data) {
  int length = 0;
  com_token[0] = '\0';
  if (!data) return nullptr;

  for (;;) {
    // The terminator also counts as a separator, so the end of the text is noticed inside this
    // loop, with com_token left empty.
    while (IsSeparator(static_cast<unsigned char>(*data))) {
      if (*data == '\0') return nullptr;
      ++data;
    }
    if (data[0] != '/' || data[1] != '/') break;
    while (*data && *data != '\n') ++data;
  }

  if (*data == '"') {
    ++data;
    // A quote left open runs to the end of the text and stops there.
    while (*data && *data != '"') {
      // Characters beyond the buffer are read past but not stored, so an overlong token is cut and
      // its rest does not turn into another token.
      if (length < COM_TOKEN_SIZE - 1) com_token[length++] = *data;
      ++data;
    }
    com_token[length] = '\0';
    return *data ? data + 1 : data;
  }

  if (IsSingleCharacterToken(*data)) {
    com_token[0] = *data;
    com_token[1] = '\0';
    return data + 1;
  }

  // The first character is already known to belong to a word, so it is taken before the test. A
  // quote or a double slash inside a word stays part of it.
  do {
    if (length < COM_TOKEN_SIZE - 1) com_token[length++] = *data;
    ++data;
  } while (!IsSeparator(static_cast<unsigned char>(*data)) && !IsSingleCharacterToken(*data));
  com_token[length] = '\0';
  return data;
}

// A comment ends the line: what follows it is on the next line.
int COM_TokenWaiting(const char *text) {
  for (const char *p = text; p && *p && *p != '\n'; ++p) {
    if (p[0] == '/' && p[1] == '/') return 0;
    if (!std::isspace(static_cast<unsigned char>(*p))) return 1;
  }
  return 0;
}

void DestroyMapCycle(mapcycle_t *cycle) {
  mapcycle_item_s *start = cycle->items;
  if (start) {
    // The ring has no null end: the walk frees the others until it meets the start again, and the
    // start goes last.
    mapcycle_item_s *item = start->next;
    while (item && item != start) {
      mapcycle_item_s *next = item->next;
      delete item;
      item = next;
    }
    delete start;
  }
  cycle->items = nullptr;
  cycle->next_item = nullptr;
}

int ReloadMapCycleFile(const char *filename, mapcycle_t *cycle) {
  int length = 0;
  char *file = reinterpret_cast<char *>(g_engfuncs.load_file(filename, &length));
  mapcycle_item_s *reversed = nullptr;
  const char *text = file && length ? file : nullptr;
  while (text) {
    text = COM_Parse(text);
    // An empty token stops the reading, be it the end of the text or an empty pair of quotes.
    if (!com_token[0]) break;
    char map[MAPCYCLE_NAME_SIZE];
    CopyCut(map, sizeof(map), com_token);

    char info[MAPCYCLE_RULES_SIZE] = "";
    bool hasInfo = false;
    // The second token must be on the map's own line, or the next map's name would be taken for
    // settings. It is read before the map is checked, so a skipped map takes its settings with it.
    if (COM_TokenWaiting(text)) {
      text = COM_Parse(text);
      hasInfo = com_token[0] != '\0';
      CopyCut(info, sizeof(info), com_token);
    }

    if (!g_engfuncs.is_map_valid(map)) {
      ALERT(at_console, "Skipping %s from mapcycle, not a valid map\n", map);
      continue;
    }
    mapcycle_item_s *item = NewCycleItem(map, hasInfo ? info : nullptr);
    // Each item goes in front, so maps A, B, C stand as C, B, A until the loop below turns them
    // round.
    item->next = reversed;
    reversed = item;
  }
  g_engfuncs.free_file(file);

  // Back into file order, closed into a ring.
  mapcycle_item_s *last = reversed;
  mapcycle_item_s *first = nullptr;
  while (reversed) {
    mapcycle_item_s *next = reversed->next;
    reversed->next = first;
    first = reversed;
    reversed = next;
  }
  // The old head was the file's last map; linking it to the first closes the ring. A single map
  // points to itself.
  if (last) last->next = first;
  cycle->items = first;
  cycle->next_item = first;
  return first != nullptr;
}

void ExtractCommandString(const char *info, char *commands, size_t size) {
  // Turns "\mp_fraglimit\30\mp_timelimit\20" into the lines "mp_fraglimit 30" and "mp_timelimit
  // 20". The output must already be a terminated string, as the lines are appended to it.
  if (*info == '\\') ++info;
  for (;;) {
    const char *keyEnd = std::strchr(info, '\\');
    if (!keyEnd) return;  // a last key with no value is dropped
    const char *value = keyEnd + 1;
    const char *valueEnd = value + std::strcspn(value, "\\");

    char key[MAPCYCLE_RULES_SIZE];
    CopySpan(key, sizeof(key), info, keyEnd);
    char setting[MAPCYCLE_RULES_SIZE];
    CopySpan(setting, sizeof(setting), value, valueEnd);

    Append(commands, size, key);
    // A key with an empty value becomes a command without an argument.
    if (setting[0]) {
      Append(commands, size, " ");
      Append(commands, size, setting);
    }
    Append(commands, size, "\n");
    if (!*valueEnd) return;
    info = valueEnd + 1;
  }
}

// The stock line has no bots to tell.
VT_REPLACEABLE void BotsLeaveWithLevel() {}

void CVeltaneMultiplay::ChangeLevel() {
  static char previousFile[MAX_MAPCYCLE_FILE];
  static mapcycle_t cycle;

  char nextMap[MAPCYCLE_NAME_SIZE];
  char firstMap[MAPCYCLE_NAME_SIZE];
  CopyCut(nextMap, sizeof(nextMap), kDefaultMap);
  CopyCut(firstMap, sizeof(firstMap), kDefaultMap);
  char commands[MAX_COMMANDS] = "";
  char rules[MAPCYCLE_RULES_SIZE] = "";
  int minplayers = 0, maxplayers = 0;
  const int players = CountPlayers();

  const char *file = g_engfuncs.cvar_string("mapcyclefile");
  if (!file) file = "";
  bool useCycle = true;
  // The file is read when its name differs, ignoring case, from the last one used; otherwise the
  // ring in memory goes on from where it stood.
  if (strcasecmp(file, previousFile) != 0) {
    CopyCut(previousFile, sizeof(previousFile), file);
    DestroyMapCycle(&cycle);
    if (!ReloadMapCycleFile(file, &cycle) || !cycle.items) {
      ALERT(at_console, "Unable to load map cycle file %s\n", file);
      useCycle = false;
    }
  }

  if (useCycle && cycle.items) {
    CopyCut(nextMap, sizeof(nextMap), STRING(gpGlobals->map_name));
    // The current map becomes the fallback, in case the chosen one is no longer valid at line's
    // end of this choice.
    CopyCut(firstMap, sizeof(firstMap), STRING(gpGlobals->map_name));
    mapcycle_item_s *item = ChooseCycleItem(cycle, players, &minplayers, &maxplayers);
    // The next change starts after the item chosen, not after the one that was due: if B is passed
    // over for C, the item after C comes next.
    cycle.next_item = item->next;
    CopyCut(nextMap, sizeof(nextMap), item->mapname);
    ExtractCommandString(item->rulebuffer, commands, sizeof(commands));
    CopyCut(rules, sizeof(rules), item->rulebuffer);
  }

  if (!g_engfuncs.is_map_valid(nextMap)) CopyCut(nextMap, sizeof(nextMap), firstMap);

  g_fGameOver = 1;
  BotsLeaveWithLevel();
  ALERT(at_console, "CHANGE LEVEL: %s\n", nextMap);
  if (minplayers || maxplayers)
    ALERT(at_console, "PLAYER COUNT:  min %i max %i current %i\n", minplayers, maxplayers, players);
  if (rules[0]) ALERT(at_console, "RULES:  %s\n", rules);

  g_engfuncs.change_level(nextMap, nullptr);
  // The settings are sent after the request for the new level, and nothing is sent when the item
  // has none.
  if (commands[0]) g_engfuncs.server_command(commands);
}
