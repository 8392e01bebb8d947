#pragma once
// A game library loaded once per process into a host of its own and kept:
// what its levels allocate stays reachable, and no later host takes the
// library over (each library's messages are registered with its first
// host). Two client slots, for cases of two players. Each case leaves the
// host as it found it (forgetLevel).
#include <filesystem>
#include <map>
#include <string>

#include "console.h"
#include "host.h"
#include "messages.h"
#include "file_system.h"

struct LoadedLibrary {
  explicit LoadedLibrary(const char *library) : host(Config()) {
    console.install(host.engine());
    messages.install(host.engine());
    loaded = host.loadGame(library, &error);
    if (!loaded) return;
    host.game().GameDLLInit();
    console.execute();
    // What the game writes goes to a folder of its own, which holds the
    // creatures' models as the sample game folder does.
    loaded = host.files.setRoot(folder.path());
    std::error_code failed;
    std::filesystem::copy(std::string(VT_SOURCE_DIR) + "/host/game/models", folder.path() + "/models",
                          std::filesystem::copy_options::recursive, failed);
    if (failed) loaded = false, error = "cannot copy the models: " + failed.message();
  }
  static LoadedLibrary &Of(const char *library) {
    static auto *const loaded = new std::map<std::string, LoadedLibrary *>;
    LoadedLibrary *&entry = (*loaded)[library];
    if (!entry) entry = new LoadedLibrary(library);
    return *entry;
  }
  static vt::host::HostConfig Config() {
    vt::host::HostConfig config;
    config.max_clients = 2;
    return config;
  }
  vt::host::Host host;
  vt::host::Console console{std::string(VT_SOURCE_DIR) + "/host/game"};
  vt::host::Messages messages;
  vt::host::ScratchFolder folder;
  bool loaded = false;
  std::string error;
};
