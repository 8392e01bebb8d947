#pragma once
// A level played by one scripted player, told as a person would tell it: one
// plain line for each event worth noticing, then a short summary.
//
// The level's world, beside its entity list (one item a line, "//" comments):
//   box <min x y z> <max x y z>          a solid box of the world
//   water <min x y z> <max x y z>        a box of water (contents -3), swum in
//   model <*n> <min x y z> <max x y z>   the box of a brush model
//
// The player's script, one step a line; each step runs whole frames of 0.1 s
// with one user command each:
//   connect <name>            the player connects and spawns (client 1)
//   look <pitch> <yaw>        where the following commands look (until the
//                             game turns the player: a spawn, a teleport, a load)
//   aim <class>               looks at the nearest living monster of the
//                             class (the middle of its box), as the look
//                             step does; with none alive the view stays
//   fight <class> <buttons> <frames>
//                             each frame looks at the eyes of the nearest
//                             living monster of the class and holds the
//                             buttons, until none is left or the frames run
//                             out (as hold: "fight monster_headcrab attack 30")
//   walk <speed> <frames>     moves forward (a negative speed backward)
//   strafe <speed> <frames>   moves sideways, to the right (a negative speed left)
//   hold <buttons> <frames>   holds buttons, standing: attack, attack2, use,
//                             jump, duck, reload, or several joined by "+"
//                             ("hold duck+use 3")
//   impulse <n>               one frame whose command carries impulse n (1-255)
//   wait <frames>             stands still
//   cmd <line>                a client command, then one frame
//   save <name>               saves the game under the name (kept for the run)
//   load <name>               loads the save of that name in place of the level
//   part <name>               marks where a part of the script begins; runs
//                             nothing
//   include <file> [from <part>] [to <part>]
//                             the steps of another script (beside this one)
//                             in place of the line: from the one part's mark
//                             up to the other's, or from its start or to its
//                             end where no part is named
// Saving and loading run no frame: they happen between frames, as on an
// engine. Between frames the run also carries out the server commands the
// game issued (through the console it is given): "reload", which the game
// issues in single play when the dead player presses a button to go on, loads
// the last save the run made, or starts the level over from its map when it
// made none.
//
// The replay digest: every 50 frames one block of the game state, a line per
// entity with a game object (index, class, name, origin, angles, health,
// flags, and for a client the ammunition its HUD was told of), positions and
// angles rounded to 1/8 unit so that both architectures' float maths agree.
// A run can write it (a golden file) and compare itself with one, naming the
// first frame that differs and the entities that differ there.
//
// A level change the game asks for is carried out between frames, as an
// engine does: the next map's entity list and world come from beside the
// current map (<folder>/<name>.map and <name>.world), and the script goes on
// in the new level. A game section that ends (end_section) ends the run: the
// rest of the script is not run.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "host.h"
#include "messages.h"
#include "save_game.h"

namespace vt::host {

bool LoadWorldFile(const std::string &path, Host &host, std::string *error);

struct ScriptStep {
  ScriptStep() = default;
  ScriptStep(int line, std::vector<std::string> words, std::string file = {})
      : line(line), words(std::move(words)), file(std::move(file)) {}
  int line = 0;
  std::vector<std::string> words;  // the verb first
  std::string file;                // the included script it comes from; empty for the script run
  // "script line N", with " of <file>" for an included script's line.
  std::string where() const;
};
bool LoadScript(const std::string &path, std::vector<ScriptStep> *steps, std::string *error);

// A digest file's blocks: frame number -> its entity lines.
using DigestBlocks = std::map<int, std::vector<std::string>>;
bool LoadDigest(const std::string &path, DigestBlocks *blocks, std::string *error);

// What the player's command of one frame carries besides the view.
struct PlayerInput {
  unsigned short buttons = 0;
  float forward = 0, side = 0;
  unsigned char impulse = 0;
};

class ScriptedRun {
 public:
  // The run tells what happens from now on: messages and events already
  // captured are not its own.
  ScriptedRun(Host &host, Messages &messages, FILE *out)
      : host_(host),
        messages_(messages),
        out_(out),
        seenMessages_(messages.messages.size()),
        seenEvents_(messages.events.size()) {
    host_.onFreeEntity = [this](const edict_t &e) { reportFreed(e); };
  }
  ~ScriptedRun();
  ScriptedRun(const ScriptedRun &) = delete;
  ScriptedRun &operator=(const ScriptedRun &) = delete;

  // The console the game's server commands queue on: the run executes them
  // between frames and answers "reload" itself.
  void attachConsole(Console &console);

  // The entity list of the level being played: the maps a level change asks
  // for are looked up in its folder.
  void setMapPath(const std::string &path) { mapPath_ = path; }

  // Runs the steps, up to the end of a section; false with *error on a step
  // it cannot run or a level change it cannot carry out.
  bool run(const std::vector<ScriptStep> &steps, std::string *error);
  // One frame with the player's command (when one is connected), then the
  // events it brought; nothing once the run has stopped.
  void frame(const PlayerInput &input = {});
  // Whether the run has stopped: a section ended or a level change failed.
  bool stopped() const { return !endedSection_.empty() || !failure_.empty(); }
  // What the run came to, and every alert once with its count.
  void summary() const;
  int frames() const { return frames_; }
  // The server's cost of each frame so far, in nanoseconds of wall time: the
  // player's command, the frame, and what the engine does after it (a level
  // change, a reload); not the run's own watching and telling.
  const std::vector<int64_t> &frameCosts() const { return frameCosts_; }
  // One line: the mean cost per frame and the worst frame, with its number.
  void costSummary() const;

  // Every digest block goes to `digest` (with the file's header first).
  void writeDigest(FILE *digest);
  // Every digest block is compared with the golden file's block of its frame.
  void compareWith(DigestBlocks golden);
  // Says whether the run matched the golden file (every golden block reached
  // and equal); true when there was nothing to compare.
  bool replayVerdict() const;

 private:
  // A brush entity that moves when used, as first seen and as last seen.
  struct Mover {
    Vector home_origin, home_angles, origin, angles;
    Vector rest;  // where it last came to rest
    bool moving = false;
  };

  bool step(const ScriptStep &s, std::string *error);
  // What an engine does between frames: the queued server commands, then a
  // reload they asked for.
  void betweenFrames();
  void takeView();
  bool aimAt(const std::string &classname, bool eyes);
  void reload();
  bool load(const std::string &name, std::string *error);

  void reportMessages();
  void reportEvents();
  void reportMovers();
  void reportDeaths();
  void reportGraph();
  void reportFreed(const edict_t &e);
  std::string nameOf(int index);
  std::string digestName(int index);
  void tell(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void reportSections();
  bool enterMap(const std::string &name, std::vector<MapEntity> *entities, std::string *error);
  void changeLevel();
  void forgetLevel();
  void digest();
  std::vector<std::string> digestLines();
  void reportDifference(const std::vector<std::string> &expected, const std::vector<std::string> &actual);

  Host &host_;
  Messages &messages_;
  FILE *out_;
  int slot_ = 0;  // the scripted client, 0 before it connects
  float pitch_ = 0, yaw_ = 0;
  int frames_ = 0;
  std::vector<int64_t> frameCosts_;
  size_t seenMessages_ = 0, seenEvents_ = 0, seenAlerts_ = 0;
  std::map<int, std::string> weaponNames_;  // weapon id -> name, from the weapon list
  std::map<int, std::vector<std::string>> ammoUsers_;  // ammunition type -> weapons firing it, from the list
  std::map<int, bool> suited_;              // clients by entity index: whether the suit is on
  int events_ = 0;                          // lines told of the run's story
  std::map<int, Mover> movers_;             // by entity index
  std::map<int, bool> alive_;               // players and monsters, by entity index
  std::map<int, std::string> breakables_;   // unbroken breakables by entity index: their names
  std::map<int, std::map<int, int>> ammo_;  // client index -> ammo type -> count, as last sent
  Console *console_ = nullptr;
  bool reloadAsked_ = false;
  std::map<std::string, SavedGame> saves_;
  std::string lastSave_;  // the save made last, which a reload loads
  FILE *digestOut_ = nullptr;
  DigestBlocks golden_;
  bool comparing_ = false;
  int firstDifference_ = 0;  // the first frame that differed from the golden file, 0 for none
  int digests_ = 0;          // blocks made so far
  std::string mapPath_;
  size_t seenSections_ = 0;
  std::string endedSection_;  // the section whose end stopped the run
  std::string failure_;       // why a level change could not be carried out
  std::string stopLine_;      // the script line during which the run stopped
  size_t stepsNotRun_ = 0;    // script steps after it
};

}  // namespace vt::host
