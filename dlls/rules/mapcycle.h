#pragma once
// The map cycle file: a map name per line, optionally followed by an info
// text of settings ("\minplayers\2\maxplayers\8\mp_fraglimit\30").

#include <cstddef>

enum { MAPCYCLE_NAME_SIZE = 32, MAPCYCLE_RULES_SIZE = 1024, COM_TOKEN_SIZE = 1500 };

struct mapcycle_item_s {
  mapcycle_item_s *next;
  char mapname[MAPCYCLE_NAME_SIZE];
  int minplayers;  // 0: no bound
  int maxplayers;  // 0: no bound
  char rulebuffer[MAPCYCLE_RULES_SIZE];
};

// The items form a ring in file order.
struct mapcycle_t {
  mapcycle_item_s *items;
  mapcycle_item_s *next_item;
};

// The token COM_Parse read last (empty at the end of the text).
extern char com_token[COM_TOKEN_SIZE];

// Reads the next token of the text into com_token; answers the position after
// it, or null at the end of the text.
const char *COM_Parse(const char *data);
// 1 when another token follows on the same line.
int COM_TokenWaiting(const char *text);

// 1 when the cycle read from the file holds at least one map.
int ReloadMapCycleFile(const char *filename, mapcycle_t *cycle);
void DestroyMapCycle(mapcycle_t *cycle);
// The info text's settings as console command lines, appended to `commands`.
void ExtractCommandString(const char *info, char *commands, size_t size);
