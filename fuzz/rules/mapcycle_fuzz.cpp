// Any bytes as the map cycle file ("mapcyclefile"). The cycle read from it
// must close into a ring of maps the server has, each name and rule text
// terminated inside its field and each player bound within the server's
// slots. The level changes at the ends of games then walk it: each goes to a
// map of the ring (the fallback map when the ring is empty), a ring whose
// maps want no player count is played in file order, and the settings handed
// to the engine are whole command lines that fit the rules' buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client.h"
#include "deathmatch_server.h"
#include "mapcycle.h"

namespace {

constexpr int kSlots = 8;
constexpr int kPlayers = 3;
constexpr size_t kLongestCommands = 1500;  // the rules' buffer, its NUL included
constexpr const char *kFallbackMap = "vtdm1";

bool Terminated(const char *field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

struct CycleItem {
  std::string map;
  bool bounded;
};

// The ring read from the file, in file order, its invariants checked.
std::vector<CycleItem> ReadCycle(const char *file, size_t fileSize) {
  mapcycle_t cycle{};
  const int read = ReloadMapCycleFile(file, &cycle);
  if (read != (cycle.items != nullptr) || cycle.next_item != cycle.items) std::abort();
  std::vector<CycleItem> items;
  for (mapcycle_item_s *item = cycle.items; item; item = item->next) {
    // Every map takes a byte of the file at least, and the ring closes.
    if (items.size() >= fileSize || !item->next) std::abort();
    if (!Terminated(item->mapname, sizeof(item->mapname)) || !item->mapname[0]) std::abort();
    if (!Terminated(item->rulebuffer, sizeof(item->rulebuffer))) std::abort();
    if (!g_engfuncs.is_map_valid(item->mapname)) std::abort();
    for (int bound : {item->minplayers, item->maxplayers})
      if (bound < 0 || bound > kSlots) std::abort();
    items.push_back({item->mapname, item->minplayers != 0 || item->maxplayers != 0});
    if (item->next == cycle.items) break;
  }
  DestroyMapCycle(&cycle);
  if (cycle.items || cycle.next_item) std::abort();
  return items;
}

void CheckCommands(const std::vector<std::string> &commands) {
  if (commands.size() > 1) std::abort();
  for (const std::string &text : commands)
    if (text.empty() || text.size() >= kLongestCommands || text.back() != '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  LinkedServer &server = DeathmatchServer(kSlots, kPlayers);
  // The rules read the file again only when its name changes: two names
  // taken in turn make every input a new cycle.
  static int turn = 0;
  const char *file = ++turn % 2 ? "mapcycle_a.txt" : "mapcycle_b.txt";
  server.host.files.addFile(file, std::string(reinterpret_cast<const char *>(data), size));
  server.console.set("mapcyclefile", file);

  const std::vector<CycleItem> items = ReadCycle(file, size);
  bool anyBounded = false;
  for (const CycleItem &item : items) anyBounded = anyBounded || item.bounded;

  // Round the ring twice, and once more for a ring of one.
  const size_t changes = items.empty() ? 2 : 2 * items.size() + 1;
  for (size_t i = 0; i < changes && i < 64; ++i) {
    server.host.serverCommands.clear();
    server.host.levelChange = {};
    DeathmatchRules().ChangeLevel();
    const std::string &map = server.host.levelChange.map;
    if (!server.host.levelChange.pending) std::abort();
    if (items.empty()) {
      if (map != kFallbackMap) std::abort();
    } else if (!anyBounded) {
      if (map != items[i % items.size()].map) std::abort();
    } else {
      bool inRing = false;
      for (const CycleItem &item : items) inRing = inRing || item.map == map;
      if (!inRing) std::abort();
    }
    CheckCommands(server.host.serverCommands);
  }
  g_fGameOver = 0;
  server.host.clearAlerts();
  return 0;
}
