#pragma once
// One host for a fuzz target's whole run, with the game code linked into the
// target attached to it.
#include <cstdlib>
#include <string>

#include "console.h"
#include "host.h"
#include "messages.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

// Hands the game code linked into the target the host's engine; a game that
// refuses it ends the run.
inline void AttachLinkedGame(vt::host::Host &host) {
  std::string error;
  if (!host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) std::abort();
}

inline vt::host::Host &LinkedGameHost() {
  static vt::host::Host *host = [] {
    auto *h = new vt::host::Host();
    AttachLinkedGame(*h);
    return h;
  }();
  return *host;
}

// A server as the engine runs it: a console for the variables, the game's
// messages recorded, the linked game attached and initialised. The commands
// the game hands the engine are kept in host.serverCommands for the target
// to check, never run: what a fuzzed file makes the game ask for must not
// change the server the next input meets.
struct LinkedServer {
  explicit LinkedServer(const vt::host::HostConfig &config) : host(config) {
    const auto keepCommand = host.engine().server_command;
    console.install(host.engine());
    host.engine().server_command = keepCommand;
    console.setFiles(&host.files);
    messages.install(host.engine());
    AttachLinkedGame(host);
    host.game().GameDLLInit();
  }

  vt::host::Host host;
  vt::host::Console console;
  vt::host::Messages messages;
};
