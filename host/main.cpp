// veltane-host: loads a server library, spawns a map's entities, runs frames
// and prints what happened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "console.h"
#include "host.h"
#include "messages.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: veltane-host --game <server library> --map <entity list> [--gamedir DIR] [--frames N] [--quiet]\n");
}

}  // namespace

int main(int argc, char **argv) {
  std::string game, map, game_dir;
  int frames = 10;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--game" && i + 1 < argc) {
      game = argv[++i];
    } else if (arg == "--map" && i + 1 < argc) {
      map = argv[++i];
    } else if (arg == "--gamedir" && i + 1 < argc) {
      game_dir = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      Usage();
      return 2;
    }
  }
  if (game.empty() || map.empty() || frames < 0) {
    Usage();
    return 2;
  }

  std::vector<vt::host::MapEntity> entities;
  std::string error;
  if (!vt::host::LoadMapFile(map, &entities, &error)) {
    std::fprintf(stderr, "veltane-host: %s\n", error.c_str());
    return 1;
  }

  vt::host::HostConfig config;
  config.echo = !quiet;
  // The game stays loaded until the process ends, as under an engine: what it
  // keeps for its lifetime (the rules, the node graph) is never unloaded from
  // under it, so the engine's pieces live as long.
  vt::host::Host &host = *new vt::host::Host(config);
  vt::host::Console &console = *new vt::host::Console(game_dir);
  console.install(host.engine());
  vt::host::Messages &messages = *new vt::host::Messages();
  messages.install(host.engine());
  if (!host.loadGame(game, &error)) {
    std::fprintf(stderr, "veltane-host: %s\n", error.c_str());
    return 1;
  }
  host.game().GameDLLInit();
  console.execute();

  const vt::host::SpawnReport report = host.startLevel(std::filesystem::path(map).stem().string(), entities);
  for (int i = 0; i < frames; ++i) host.runFrame();

  std::printf("map %s: %zu entities in the file\n", map.c_str(), entities.size());
  std::printf("  created: %d\n", report.created);
  for (const std::string &r : report.refused) std::printf("  refused: %s\n", r.c_str());
  for (const std::string &u : report.unknown) std::printf("  unknown class, skipped: %s\n", u.c_str());
  std::printf("  frames run: %d (server time %.1f s)\n", frames, host.globals().time);
  std::printf("  entities in use after the frames: %d\n", host.entitiesInUse());
  std::printf("  console variables registered: %zu\n", console.registrationOrder().size());
  for (const std::string &line : console.log()) std::printf("  console: %s\n", line.c_str());
  std::printf("  messages sent: %zu, sounds: %zu\n", messages.messages.size(), messages.sounds.size());
  std::printf("  alerts: %zu\n", host.alerts().size());
  return 0;
}
