#pragma once
// A level saved and restored in a test program with the game code linked in:
// the handlers a save names by their exported names (a loaded library's
// export list names them; linked in, the game has no names but the ones a
// test gives), and the round trip itself.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "save_game.h"

// The address a handler's member pointer holds: the form a save names.
template <class Handler>
void *HandlerAddress(Handler handler) {
  void *address;
  std::memcpy(&address, &handler, sizeof(address));
  return address;
}

// Names `handlers` for the host's saves and restores; every other name is for
// `others` to answer (the factories the test links).
using ExportedHandlers = std::vector<std::pair<std::string, void *>>;
inline void NameHandlers(vt::host::Host &host, const ExportedHandlers &handlers,
                         std::function<void *(const std::string &)> others) {
  host.linkedSymbols = [handlers, others](const std::string &name) -> void * {
    for (const auto &[exported, address] : handlers)
      if (exported == name) return address;
    return others(name);
  };
  host.linkedSymbolName = [handlers](void *address) -> const char * {
    for (const auto &[exported, handler] : handlers)
      if (handler == address) return exported.c_str();
    return nullptr;
  };
}

// The level saved and restored in its place, as a saved game is loaded; every
// entity the restore refuses fails the test.
inline void SaveAndRestore(vt::host::Host &host) {
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  for (const std::string &refused : report.refused) ADD_FAILURE() << refused;
}
