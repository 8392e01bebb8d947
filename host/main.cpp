// veltane-host: loads a server library, spawns a map's entities, lets a
// scripted player play it and prints what happened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "console.h"
#include "host.h"
#include "messages.h"
#include "scripted_run.h"

namespace {

void Usage(FILE *out = stderr) {
  std::fprintf(out,
               "usage: veltane-host --game <server library> --map <entity list> [--world <boxes>] [--script <steps>]\n"
               "                    [--gamedir DIR] [--frames N] [--bots N] [--verbose] [--cost] [--digest <file>]\n"
               "                    [--golden <file>]\n"
               "  --bots plays deathmatch and has the game add N bots, one a second (bot.cfg's \"addbot\"),\n"
               "         with a client slot for each beside the player's;\n"
               "  --cost tells the server's cost per frame (wall time) and its worst frame;\n"
               "  --digest writes the replay digest (the game state every 50 frames) to the file;\n"
               "  --golden compares the run's digest with the file's and fails at the first frame that differs.\n");
}

}  // namespace

int main(int argc, char **argv) {
  std::string game, map, world, script, game_dir, digest, golden;
  int frames = 10;
  long bots = 0;
  bool verbose = false, cost = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--game" && i + 1 < argc) {
      game = argv[++i];
    } else if (arg == "--map" && i + 1 < argc) {
      map = argv[++i];
    } else if (arg == "--world" && i + 1 < argc) {
      world = argv[++i];
    } else if (arg == "--script" && i + 1 < argc) {
      script = argv[++i];
    } else if (arg == "--gamedir" && i + 1 < argc) {
      game_dir = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      const char *text = argv[++i];
      char *end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (end == text || *end != '\0' || value < 0 || value > 1000000) {
        std::fprintf(stderr, "veltane-host: --frames takes a number of frames from 0 to 1000000, not \"%s\"\n", text);
        return 2;
      }
      frames = static_cast<int>(value);
    } else if (arg == "--bots" && i + 1 < argc) {
      const char *text = argv[++i];
      char *end = nullptr;
      bots = std::strtol(text, &end, 10);
      if (end == text || *end != '\0' || bots < 0 || bots > 31) {
        std::fprintf(stderr, "veltane-host: --bots takes a number of bots from 0 to 31, not \"%s\"\n", text);
        return 2;
      }
    } else if (arg == "--digest" && i + 1 < argc) {
      digest = argv[++i];
    } else if (arg == "--golden" && i + 1 < argc) {
      golden = argv[++i];
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--cost") {
      cost = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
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
  std::vector<vt::host::ScriptStep> steps;
  vt::host::DigestBlocks goldenBlocks;
  std::string error;
  if (!vt::host::LoadMapFile(map, &entities, &error) ||
      (!script.empty() && !vt::host::LoadScript(script, &steps, &error)) ||
      (!golden.empty() && !vt::host::LoadDigest(golden, &goldenBlocks, &error))) {
    std::fprintf(stderr, "veltane-host: %s\n", error.c_str());
    return 1;
  }

  vt::host::HostConfig config;
  config.echo = verbose;
  config.echoTo = stdout;  // in the one stream with the run's story, in order
  if (bots > 0) config.max_clients = static_cast<int>(bots) + 1;
  // The game stays loaded until the process ends, as under an engine: what it
  // keeps for its lifetime (the rules, the node graph) is never unloaded from
  // under it, so the engine's pieces live as long.
  vt::host::Host &host = *new vt::host::Host(config);
  vt::host::Console &console = *new vt::host::Console(game_dir);
  console.install(host.engine());
  vt::host::Messages &messages = *new vt::host::Messages();
  messages.install(host.engine());
  // The game folder holds what the game reads besides the console's files:
  // the models its creatures need, in the host's text form.
  if (!game_dir.empty() && !host.files.setRoot(game_dir)) {
    std::fprintf(stderr, "veltane-host: the game folder's path is too long: %s\n", game_dir.c_str());
    return 1;
  }
  if (!host.loadGame(game, &error) || (!world.empty() && !vt::host::LoadWorldFile(world, host, &error))) {
    std::fprintf(stderr, "veltane-host: %s\n", error.c_str());
    return 1;
  }
  // The level shows in the game folder as "maps/<level>.bsp", as new as its
  // map and world files: the game's node graph is current while it is newer.
  const std::string level = std::filesystem::path(map).stem().string();
  std::vector<std::string> levelFiles = {map};
  if (!world.empty()) levelFiles.push_back(world);
  host.files.addLinkedFile("maps/" + level + ".bsp", std::move(levelFiles));
  if (bots > 0) {
    // A deathmatch the game fills with bots through its own bot.cfg, which
    // this one stands over for the run.
    console.set("deathmatch", "1");
    std::string lines;
    for (long i = 0; i < bots; ++i) lines += "addbot\n";
    host.files.addFile("bot.cfg", lines);
    // Without a map cycle of the folder's own the game plays this level again
    // at each map change.
    if (!host.files.exists("mapcycle.txt")) host.files.addFile("mapcycle.txt", level + "\n");
  }
  host.game().GameDLLInit();
  console.execute();

  const vt::host::SpawnReport report = host.startLevel(level, entities);
  std::printf("map %s: %zu entities, %d created\n", map.c_str(), entities.size(), report.created);
  for (const std::string &r : report.refused) std::printf("  refused: %s\n", r.c_str());
  for (const std::string &u : report.unknown) std::printf("  unknown class, skipped: %s\n", u.c_str());

  if (script.empty()) std::printf("no script: nobody plays, the level runs %d frames on its own\n", frames);

  vt::host::ScriptedRun run(host, messages, stdout);
  run.setMapPath(map);
  run.attachConsole(console);
  FILE *digestFile = nullptr;
  if (!digest.empty()) {
    digestFile = std::fopen(digest.c_str(), "w");
    if (!digestFile) {
      std::fprintf(stderr, "veltane-host: cannot write %s\n", digest.c_str());
      return 1;
    }
    run.writeDigest(digestFile);
  }
  if (!golden.empty()) run.compareWith(std::move(goldenBlocks));
  const bool played = run.run(steps, &error);
  while (!run.stopped() && run.frames() < frames) run.frame();
  run.summary();
  if (cost) run.costSummary();
  if (digestFile) {
    const bool written = std::fclose(digestFile) == 0;
    std::printf("replay digest %s %s\n", written ? "written to" : "could not be written to", digest.c_str());
    if (!written) return 1;
  }
  const bool matched = run.replayVerdict();
  if (!played) {
    std::fprintf(stderr, "veltane-host: %s\n", error.c_str());
    return 1;
  }
  return matched ? 0 : 1;
}
