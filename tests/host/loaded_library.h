#pragma once
// A game library loaded once per process into a host of its own and kept:
// what its levels allocate stays reachable, and the game's variables keep the
// values its console gave them (a case that starts the game with a console
// of its own takes a LibraryCopy). Two client slots, for cases of two
// players. Each case leaves the host as it found it (forgetLevel).
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "console.h"
#include "host.h"
#include "messages.h"
#include "file_system.h"
#include "save_game.h"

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
  // Saves the level and loads the save, as an engine loads one (the level
  // ends first); false with *failure when either fails.
  bool SaveAndLoad(vt::host::RestoreReport *report, std::string *failure) {
    vt::host::SavedGame saved;
    return vt::host::SaveGame(host, {}, &saved, failure) && vt::host::LoadGame(host, saved, report, failure);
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

// A copy of a game library under a name of its own, removed with the object.
// Loaded, it is a game apart from the one loaded under the library's own name:
// a game keeps its variables and registers its messages once per load, so a
// case that starts a game in a host (and a console) of its own, or needs the
// game's first load, takes a copy rather than change what the cases sharing
// the library read.
struct LibraryCopy {
  LibraryCopy(const char *library, const std::string &name)
      : path(std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".so")) {
    std::filesystem::copy_file(library, path, std::filesystem::copy_options::overwrite_existing);
  }
  ~LibraryCopy() { std::filesystem::remove(path); }
  LibraryCopy(const LibraryCopy &) = delete;
  LibraryCopy &operator=(const LibraryCopy &) = delete;
  const std::filesystem::path path;
};
