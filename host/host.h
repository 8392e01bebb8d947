#pragma once
// The headless engine: loads a server library, hands it the engine's services
// and drives it. Written from what the game code expects of an engine; see
// README.md for the choices it makes where the game leaves them open.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "area_grid.h"
#include "file_system.h"
#include "game_api.h"
#include "usercmd.h"
#include "map_file.h"
#include "snapshots.h"
#include "studio_builder.h"
#include "world_boxes.h"

struct playermove_s;

namespace vt::host {

class MoveWorld;

struct HostConfig {
  int max_entities = 1024;
  int max_clients = 1;
  // Where the string region lies relative to the game library: near it (texts
  // of the library are then stored as plain differences) or far from it (every
  // text needs an engine copy).
  enum class StringPlacement { Anywhere, NearLibrary, FarFromLibrary } strings = StringPlacement::Anywhere;
  size_t string_region_bytes = 16u << 20;
  uint32_t seed = 1;
  bool echo = false;  // print alerts and console lines as they come
  FILE *echoTo = nullptr;  // where they go: stderr unless set
};

struct Alert {
  int level;
  std::string text;
};

// A sound the game started on an entity's channel.
struct EmittedSound {
  int entity;  // slot index
  int channel;
  std::string sample;
  float volume;
  float attenuation;
  int flags;
  int pitch;
};

// What happened to the entities of a map.
struct SpawnReport {
  int created = 0;
  std::vector<std::string> refused;  // "class: reason"
  std::vector<std::string> unknown;  // class names without a factory
};

class Host {
 public:
  explicit Host(HostConfig config = {});
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // The host whose engine functions are live (one at a time): the last one
  // made, or the one made current again. A process that keeps libraries
  // loaded in hosts of their own switches between them so; the library is
  // handed this host's functions and globals again, since another host may
  // have loaded the same library since.
  static Host *current();
  void makeCurrent();

  // Loads the library, gives it the engine's functions and takes its entry
  // table (GetEntityAPI2, else GetEntityAPI). False with *error on failure.
  bool loadGame(const std::string &path, std::string *error);
  // The same for game code linked into the calling program (unit tests):
  // entry points are given directly; names are not looked up.
  bool attachLinkedGame(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, std::string *error);
  // Which game this host runs, alike for every host that runs the same
  // loaded library (or the same linked game code); null before one is given.
  const void *gameKey() const {
    return library_ ? library_base_ : reinterpret_cast<const void *>(give_);
  }

  const DLL_FUNCTIONS &game() const { return game_; }
  enginefuncs_t &engine() { return engine_; }
  globalvars_t &globals() { return globals_; }
  void *libraryHandle() const { return library_; }

  // Entities.
  edict_t *edict(int index) {
    if (index < 0 || index >= config_.max_entities) return nullptr;
    return &edicts_[index];
  }
  int indexOf(const edict_t *e) const { return static_cast<int>(e - edicts_); }
  int entitiesInUse() const;
  edict_t *createEntity();
  // Takes client slot `index` (1..max_clients) into use as a connected
  // client's entity would be, for the game object a test builds on it; null
  // when the slot is out of range or taken.
  edict_t *occupyClientSlot(int index);
  void freeEntity(edict_t *e);
  edict_t *createNamedEntity(const char *classname);
  edict_t *createNamedEntity(string_t classname);
  // A symbol of the game library itself (never of a library it links).
  void *gameSymbol(const char *name) const;
  // For game code linked into the calling program: the symbols its names
  // stand for (factories by class name, handlers), as the test gives them.
  std::function<void *(const std::string &name)> linkedSymbols;
  // The other way round: the name of a handler's exact address, for saves.
  std::function<const char *(void *address)> linkedSymbolName;
  const char *gameSymbolName(void *address) const;

  // Strings.
  string_t allocString(const char *text);
  const char *string(string_t offset) const { return globals_.string_base + offset; }
  const char *stringBase() const { return globals_.string_base; }

  // Diagnostics the game sent.
  const std::vector<Alert> &alerts() const { return alerts_; }
  const std::vector<std::string> &console() const { return console_; }
  void clearAlerts() { alerts_.clear(); }
  bool hasAlert(const std::string &text) const;

  // Called for an engine slot this host does not provide; the default prints
  // the slot number and aborts.
  std::function<void(int slot)> onUnusedSlot;
  // Called with each entity that has a game object just before it is freed,
  // its fields as the game left them (a creature gibbed in the frame it died
  // is freed before anyone saw it dead).
  std::function<void(const edict_t &)> onFreeEntity;

  // Random numbers: scripted values are used first, then the seeded generator.
  std::deque<int32_t> scriptedLongs;
  std::deque<float> scriptedFloats;
  int32_t randomLong(int32_t low, int32_t high);
  float randomFloat(float low, float high);
  // Starts the generator anew from `seed` (0 reads as 1), as HostConfig::seed does.
  void seedRandom(uint32_t seed) { random_state_ = seed ? seed : 1; }

  // Answers of drop_to_floor given by a test (-1 stuck, 0 nothing below, 1
  // dropped), used first and leaving the entity where it is; then the sweep.
  std::deque<int> scriptedDropToFloor;

  // The world that traces and point contents see, besides the brush entities.
  WorldBoxes worldBoxes;
  // Leaves the host as a new one finds it: every client disconnected, the
  // level ended and cleared, no world, brush models, level change or ended
  // section (a test's next case starts from here).
  void forgetLevel();
  // Adds the floor (top at z 0), the ceiling and the four walls of a closed
  // room `half` units each way from the origin and `height` high, 64 thick.
  void addClosedRoom(float half, float height);
  // The entities by place and kind, as last linked (and at every frame's start), where their boxes and absolute
  // boxes reach: traces and touches look only near them. Off, every trace, contents query, movement world and
  // trigger touch tests every box, entity and slot (the same answers).
  AreaGrid areas;
  bool indexedTraces = true;
  // Links every entity whose box or kind changed since it was last linked
  // (changed by writing its fields rather than through set_origin or set_size).
  void relinkMoved();
  // Whether `target` may be seen from `from` (the potentially visible set);
  // unset, everything is visible.
  std::function<bool(const Vector &from, const edict_t *target)> visibility;
  bool canSee(const Vector &from, const edict_t *target) const {
    return !visibility || visibility(from, target);
  }
  // The trace group filter the game installed (mask 0: none).
  int groupMask = 0;
  int groupOp = 0;
  // Where the last visibility set was asked for.
  Vector pvsOrigin{0, 0, 0};
  // The hit group a trace reports when it stops on an entity at a point
  // (the part of the body hit); unset, every hit is in group 0.
  std::function<int(const edict_t *hit, const Vector &end)> hitGroup;
  // The light level entity_illumination answers for an entity; unset, 0.
  std::function<int(const edict_t *e)> illumination;

  // The game folder behind load_file, compare_file_time, game_directory and
  // is_map_valid: "." until a test roots it elsewhere.
  FileSystem files;

  // Sounds the game played on entities, in order.
  std::vector<EmittedSound> emittedSounds;
  // Samples played without having been precached (an engine refuses them).
  std::vector<std::string> unprecachedSounds;
  bool isPrecachedSound(const char *path) const;

  // Studio models: `model_header` answers the data registered under an
  // entity's model path, null for any other model. Raw bytes stand for a
  // model as broken as a test wants it. A path no test registered is read
  // once from the game folder, as the text form beside it ("<path>.txt",
  // studio_builder.h); a text that cannot be read is reported once. A model
  // not found is looked for again when the next level spawns.
  void addStudioModel(const std::string &path, const StudioModelDesc &desc);
  void addStudioModelBytes(const std::string &path, std::vector<uint8_t> bytes);
  void *studioModel(const char *path);
  // Where an attachment of an entity's model lies: the entity's origin plus the
  // attachment's offset (no rotation); the origin itself for an unknown one.
  Vector attachmentPosition(const edict_t *e, int attachment);

  // Brush models by name ("*1", "*2" ...): `set_model` with one of them
  // gives the entity the model's box (mins, maxs) as the map's brushes would.
  struct BrushModel {
    Vector mins;
    Vector maxs;
  };
  std::map<std::string, BrushModel> brushModels;
  // Frames of sprite models by path, as `model_frame_count` answers them for
  // a model index; any other model has one frame.
  std::map<std::string, int> spriteFrames;

  // Maps and frames.
  SpawnReport spawnMap(const std::vector<MapEntity> &entities);
  // Starts a level as the engine does: spawnLevel puts the map's name and the
  // game mode variables ("deathmatch", "coop", "teamplay") into the globals
  // and spawns the entities of the map; activateLevel calls ServerActivate.
  // startLevel does both. endLevel calls ServerDeactivate.
  SpawnReport startLevel(const std::string &map_name, const std::vector<MapEntity> &entities);
  SpawnReport spawnLevel(const std::string &map_name, const std::vector<MapEntity> &entities);
  void activateLevel();
  void endLevel();
  // Frees every entity of the level, the clients' too (their connections
  // stay), and leaves the world slot empty for the next map's world. A level
  // not ended yet is ended first, as an engine never frees a level the game
  // still holds for live.
  void clearLevel();
  // Starts the level over from its map, as an engine restarts one: the level
  // ends and is cleared, the global entity states are reset
  // (ResetGlobalState), the map's entities spawn and the level is activated;
  // then every connected client enters it again (enterEmptyClientSlots).
  SpawnReport restartLevel(const std::string &map_name, const std::vector<MapEntity> &entities);
  // Every connected client whose slot is empty (its player was not restored:
  // a level started over, a save made before it connected) enters the level
  // as on its first connection (ClientConnect, ClientPutInServer) under its
  // user id; one the game refuses is disconnected.
  void enterEmptyClientSlots();

  // The engine's save buffer, grown to its size by the first save or level
  // change and reused by every later one (save_game.h).
  std::vector<char> saveBuffer;

  // The level change the game asked for last (`change_level`), until a
  // level change (save_game.h) carries it out. A change that names a
  // landmark (an empty name too) saves the level and carries what travels;
  // one without (a multiplayer game's next map) starts the next map afresh.
  struct LevelChangeRequest {
    bool pending = false;
    std::string map;
    std::string landmark;
    bool carry = false;
  };
  LevelChangeRequest levelChange;

  // Clients, in slots 1..max_clients. connectClient asks the game
  // (ClientConnect, with a reject text) and puts the accepted client in the
  // server; false with *reject when the game refused or the slot is taken.
  // `info` holds further user-info keys the client comes with (its model...).
  bool connectClient(int slot, const std::string &name, std::string *reject = nullptr,
                     const std::string &address = "loopback",
                     const std::vector<std::pair<std::string, std::string>> &info = {});
  void disconnectClient(int slot);  // the player stays in his slot, as on an engine (ClientLeft)
  // A fake client (`create_fake_client`): the first slot no client holds,
  // found before anything is made, so a full server makes nothing; the slot
  // is connected, named and flagged as a fake client, and the game connects
  // and spawns the player itself. Null when every slot is taken.
  edict_t *createFakeClient(const char *name);
  bool fakeClient(int slot) const;
  static constexpr int kFakeClientFlag = 8192;  // entvars_t::flags of a fake client's player
  // One movement command of a client given as the engine's arguments
  // (`run_player_move`), run through runCommand.
  void runPlayerMove(edict_t *client, const float *view_angles, float forward_move, float side_move, float up_move,
                     unsigned short buttons, unsigned char impulse, unsigned char msec);
  // Fake clients do not travel: a level change disconnects each; his player
  // stays with the level until it is cleared (the level is saved first and
  // his weapons still name him), and the slot is then free for good (the
  // game makes its bots again on the next level).
  void dropFakeClients();
  // The console's "kick": the connected client of that name (or "#<user
  // id>") is disconnected. False when there is none.
  bool kickClient(const std::string &who);
  bool clientConnected(int slot) const;
  // A console command typed by the client, handed to ClientCommand with its
  // words available through command_argv/command_args/command_argc.
  void clientCommand(int slot, const std::string &line);
  // Changes a key of the client's user info and tells the game; the engine
  // then takes the (possibly rewritten) "name" as the player's netname.
  void setClientInfo(int slot, const std::string &key, const std::string &value);
  std::string clientInfo(int slot, const std::string &key) const;
  std::string physicsInfo(int slot) const;
  int userId(int slot) const;

  // Runs one user command of a client as the engine does: CmdStart,
  // PlayerPreThink, the movement code through the entry table on a movement
  // state filled from the player's entity and the world's boxes, the result
  // back into the entity, PlayerPostThink, CmdEnd.
  void runCommand(int slot, const usercmd_s &cmd);
  // The view angles the game last forced on a client (`fixangle`): as an
  // engine tells the client in its next message and clears the flag, the host
  // hands the player's `angles` over when the client connects or enters a
  // level, at the end of every frame and here. The client takes them once;
  // false when none are waiting.
  bool takeForcedView(int slot, Vector *angles);
  // The boxes of the ladder brushes the movement code climbs.
  std::vector<std::pair<Vector, Vector>> ladderBoxes() const;

  // A console variable through the installed console (0 without one).
  float cvarValue(const char *name) const;

  // Engine-side state of one client slot.
  struct ClientSlot {
    bool connected = false;
    int user_id = 0;  // kept after the client left (ClientLeft), until the slot is taken again
    char info[256] = "";
    char physics[256] = "";
    // The client predicts its weapons (the engine may skip it for their
    // animation messages).
    bool local_weapons = false;
    // The crosshair offset the game set last.
    float crosshair_pitch = 0, crosshair_yaw = 0;
    // The entity the client sees the level from, as the game set it last;
    // 0 while it sees through its own eyes.
    int view_entity = 0;
    char address[64] = "";
    bool fake = false;  // made by create_fake_client: no network behind it
    // View angles the game forced on the client that it has not taken yet.
    bool view_forced = false;
    Vector forced_view{0, 0, 0};
  };
  ClientSlot *clientSlot(const edict_t *e);
  // The words of the command being handed to the game.
  std::vector<std::string> commandWords;
  std::string commandArgs;

  // Advances time, runs StartFrame, moves push entities on their own clock
  // (ltime), runs every think that is due and moves every other entity by
  // its move type.
  void runFrame(float frame_time = 0.1f);

  // Client snapshots, built at the end of every frame (see snapshots.h).
  // `snapshots` holds, per client slot (indexed by slot; 0 unused), what that client
  // was sent last; `baselines` the entity baselines of the level.
  void sendSnapshots();
  void createBaselines();
  std::vector<ClientSnapshot> snapshots;
  std::vector<entity_state_s> baselines;
  std::map<std::string, void (*)(delta_s *, const unsigned char *, const unsigned char *)> deltaEncoders;
  int currentPlayer = -1;
  int frameCount = 0;
  Vector pasOrigin{0, 0, 0};
  // Touches every trigger whose box overlaps the entity's (the entity is not
  // a trigger and not unsolid itself).
  void touchTriggers(edict_t *e);
  // Both sides of a collision touch each other (an unsolid side does not).
  void impact(edict_t *e, edict_t *other);
  // sv_gravity from the console (0 is no gravity), 800 without a console.
  float gravity() const;

  // Engine-side bookkeeping the game reaches through its function table.
  int precache(std::vector<std::string> &table, const char *path);
  std::vector<std::string> models, sounds;
  // Event scripts ("events/....sc") by index - 1, in precache order.
  std::vector<std::string> eventScripts;
  std::vector<std::string> serverCommands;
  // Whether the game runs on a dedicated server (no local player); a listen
  // server unless a test says otherwise.
  bool dedicated = false;
  // Game sections the game ended (`end_section`), by name; nothing else happens.
  std::vector<std::string> endedSections;
  void addAlert(int level, std::string text);
  void addConsole(std::string text);
  void linkEntity(edict_t *e);

 private:
  // Whether ServerDeactivate has been called since the level was last cleared
  // (a level is live from its clearing on: spawned, restored or neither).
  bool levelEnded_ = false;

  void buildEngineTable();
  bool mapStrings(std::string *error);
  bool handshake(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, GetEntityAPIFn api, std::string *error);
  bool spawnOne(const MapEntity &entity, bool is_world, SpawnReport &report);
  bool reenterClient(int slot);
  void handOverForcedView(int slot);
  void freeMarkedEntities();
  edict_t *claim(edict_t *e);
  void placeInArea(edict_t *e);
  void expireBaseVelocities();

  void runPusher(edict_t *e, float frame_time);
  void runMotion(edict_t *e, float frame_time);
  void checkWater(edict_t *e);
  void runToss(edict_t *e, float frame_time);
  void runStep(edict_t *e, float frame_time);
  TraceResult moveAlongVelocity(edict_t *e, float frame_time);
  void landOn(edict_t *e, edict_t *ground);
  void settleOnFloor(edict_t *e, const TraceResult &tr, float frame_time, bool lies_down);
  bool pushMove(edict_t *e, float move_time);
  bool inSolidWorldBox(const Vector &mins, const Vector &maxs) const;
  void carryRiders(edict_t *pusher, const Vector &move, std::vector<std::pair<edict_t *, Vector>> &carried);
  // The brush entities and solid boxes a player stands on and bumps into
  // during one command, as boxes of the movement world; physics entity n is
  // the answer's entry n.
  std::vector<edict_t *> addSolidEntities(MoveWorld &world, const edict_t *player);
  void touchMovedInto(const playermove_s &s, const std::vector<edict_t *> &physents, edict_t *player);

  HostConfig config_;
  enginefuncs_t engine_{};
  globalvars_t globals_{};
  DLL_FUNCTIONS game_{};
  void *library_ = nullptr;
  GiveFnptrsToDllFn give_ = nullptr;  // the game's, once handed the engine
  const void *library_base_ = nullptr;
  edict_t *edicts_ = nullptr;
  char *strings_ = nullptr;
  size_t strings_used_ = 0;
  std::vector<Alert> alerts_;
  std::vector<std::string> console_;
  uint64_t random_state_;
  struct StudioEntry {
    std::vector<uint8_t> bytes;
    std::vector<Vector> attachments;
  };
  std::map<std::string, StudioEntry> studio_models_;
  StudioEntry &studioEntry(const std::string &path);
  std::vector<ClientSlot> clients_;
  std::unique_ptr<MoveWorld> move_world_;
  // The snapshots before last, per client slot: the buffers the next ones are built in.
  std::vector<ClientSnapshot> spareSnapshots_;
  std::vector<bool> snapshotsAscending_;  // whether each last snapshot lies in ascending entity numbers
  // The movement code's set-up entries already called in this process: a
  // game's movement code is set up once per load of its library, as an engine
  // does, however many hosts run it.
  static std::set<decltype(DLL_FUNCTIONS::PM_Init)> movement_initialised_;
  std::string library_path_;
  // The loaded library's symbols by name and names by address, as found
  // (null: none of the library's own).
  mutable std::unordered_map<std::string, void *> symbols_;
  mutable std::unordered_map<void *, const char *> symbol_names_;
  int next_user_id_ = 1;
  void (*trap_cvar_float_)() = nullptr;
};

}  // namespace vt::host
