#pragma once
// A game library loaded once per process into a host of its own and kept:
// what its levels allocate stays reachable, and the game's variables keep the
// values its console gave them (a case that starts the game with a console
// of its own takes a LibraryCopy). Two client slots, for cases of two
// players. Each case leaves the host as it found it (forgetLevel).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// A case on a library as the level tests of a program share it (loaded
// once), with one player in a box level, driven a frame and a command at a
// time as the engine drives it. Each case leaves the host as it found it.
class LoadedLevelTest : public ::testing::Test {
 protected:
  explicit LoadedLevelTest(const char *library)
      : game_(LoadedLibrary::Of(library)),
        host(game_.host),
        console(game_.console),
        messages(game_.messages) {}
  void SetUp() override {
    ASSERT_TRUE(game_.loaded) << game_.error;
    host.makeCurrent();
    console.install(host.engine());
    messages.install(host.engine());
    host.clearAlerts();
  }
  // A box level with the player in it and the given entities.
  void Start(std::vector<vt::host::MapEntity> map = {}, float roomHalf = 512) {
    host.addClosedRoom(roomHalf, 256);
    map.insert(map.begin(), {{{{"classname", "worldspawn"}}},
                             {{{"classname", "info_player_start"}, {"origin", "0 0 37"}}},
                             {{{"classname", "trigger_relay"}, {"targetname", "relay"}, {"target", "beyond"}}}});
    host.startLevel("commands", map);
    std::string reject;
    ASSERT_TRUE(host.connectClient(1, "ann", &reject)) << reject;
    messages.clear();
  }
  void TearDown() override {
    for (const char *name : {"sv_cheats", "deathmatch", "mp_forcerespawn", "sv_busters"})
      console.set(name, name[0] == 'm' ? "1" : "0");
    host.forgetLevel();
    messages.clear();
  }
  // `count` frames of 0.1 s, each followed by the player's command.
  void Commands(int count, const usercmd_s &cmd) {
    for (int i = 0; i < count; ++i) {
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
  }
  void Frames(int count, int buttons = 0) {
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.buttons = static_cast<unsigned short>(buttons);
    Commands(count, cmd);
  }
  // The first entity of a class in the level, or null.
  const edict_t *First(const char *classname) const {
    for (int i = 1; i < host.globals().max_entities; ++i) {
      const edict_t *e = host.edict(i);
      if (!e->free && e->private_data && std::string(host.string(e->v.classname)) == classname) return e;
    }
    return nullptr;
  }
  // What the player's console was told since the case began.
  std::string ConsoleText() const {
    std::string text;
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("TextMsg")) text += m.text("message");
    for (const vt::host::CapturedPrint &print : messages.prints) text += print.text;
    return text;
  }
  // The rounds of an ammunition type the player carries (as last sent),
  // and the clip of the weapon of the given id (as last sent; 0 for none).
  int Rounds(int type) const {
    int rounds = 0;
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("AmmoX"))
      if (m.integer("type") == type) rounds = static_cast<int>(m.integer("amount"));
    return rounds;
  }
  int Clip(int id) const {
    int clip = 0;
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("CurWeapon"))
      if (id && m.integer("id") == id) clip = static_cast<int>(std::max<int64_t>(m.integer("clip"), 0));
    return clip;
  }
  int Count(const char *classname) const {
    int count = 0;
    for (int i = 1; i < host.globals().max_entities; ++i) {
      const edict_t *e = host.edict(i);
      count += !e->free && e->private_data && std::string(host.string(e->v.classname)) == classname;
    }
    return count;
  }

  LoadedLibrary &game_;
  vt::host::Host &host;
  vt::host::Console &console;
  vt::host::Messages &messages;
};
