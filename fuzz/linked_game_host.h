#pragma once
// One host for a fuzz target's whole run, with the game code linked into the
// target attached to it.
#include <cstdlib>
#include <string>

#include "host.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

inline vt::host::Host &LinkedGameHost() {
  static vt::host::Host *host = [] {
    auto *h = new vt::host::Host();
    std::string error;
    if (!h->attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) std::abort();
    return h;
  }();
  return *host;
}
