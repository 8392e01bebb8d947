#pragma once
// The headless client engine: loads a client library, hands it the client
// engine's table and drives its entry points. It lives beside the server
// host (its own "current" pointer), so a server and a client can share one
// test process. Every slot it is asked through is recorded; what it draws is
// kept in a draw log tests assert on. See README.md for its choices.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cl_engine.h"
#include "cl_entity.h"
#include "console.h"
#include "file_system.h"
#include "host.h"
#include "pm_defs.h"
#include "studio.h"
#include "studio_builder.h"

struct usercmd_s;
struct playermove_s;

namespace vt::host {

// The client library's entry points, as the engine finds them by name.
struct ClientEntryPoints {
  int (*Initialize)(cl_enginefunc_t *, int) = nullptr;
  void (*HUD_Init)() = nullptr;
  int (*HUD_VidInit)() = nullptr;
  void (*HUD_Reset)() = nullptr;
  int (*HUD_Redraw)(float, int) = nullptr;
  int (*HUD_UpdateClientData)(client_data_t *, float) = nullptr;
  void (*HUD_Frame)(double) = nullptr;
  int (*HUD_GetHullBounds)(int, float *, float *) = nullptr;
  int (*HUD_MobilityInterface)(mobile_engfuncs_t *) = nullptr;
  int (*HUD_ConnectionlessPacket)(const void *, const char *, char *, int *) = nullptr;
  int (*HUD_PlayerMoveTexture)(char *) = nullptr;
  int (*HUD_Key_Event)(int, int, const char *) = nullptr;
  void (*HUD_Shutdown)() = nullptr;
  void (*CL_CreateMove)(float, usercmd_s *, int) = nullptr;
  void *(*KB_Find)(const char *) = nullptr;
  int (*HUD_GetStudioModelInterface)(int, r_studio_interface_s **, engine_studio_api_s *) = nullptr;
  void (*V_CalcRefdef)(ref_params_s *) = nullptr;
  void (*HUD_PostRunCmd)(local_state_s *, local_state_s *, usercmd_s *, int, double, unsigned int) = nullptr;
  void (*HUD_PlayerMoveInit)(playermove_s *) = nullptr;
  void (*HUD_TempEntUpdate)(double, double, double, TEMPENTITY **, TEMPENTITY **, int (*)(cl_entity_s *),
                            void (*)(TEMPENTITY *, float)) = nullptr;
};

// One event played through the engine (entry 65), as it was asked for.
struct ClientPlayedEvent {
  int flags = 0;
  int index = 0;
  std::string script;  // "" for an index the engine never handed out
  float delay = 0;
  Vector origin{0, 0, 0}, angles{0, 0, 0};
  float f1 = 0, f2 = 0;
  int i1 = 0, i2 = 0, b1 = 0, b2 = 0;
};

// One sound the library played or stopped (entry 63, event entries 1 and 2).
struct ClientSound {
  int entity = 0;
  Vector origin{0, 0, 0};
  int channel = 0;
  std::string sample;
  float volume = 0, attenuation = 0;
  int flags = 0, pitch = 0;
  bool stop = false;
};

// One call the library made through the client engine's tables.
struct ClientCall {
  enum Table { Main, Triangle, Effects, Events, Demo, Studio };
  Table table = Main;
  int slot = 0;
  std::string detail;  // the arguments as text
};

// One thing drawn, in order.
struct ClientDraw {
  enum class Kind {
    Sprite,          // the chosen sprite drawn additively (frame, x, y, rectangle or none)
    Fill,            // a filled rectangle
    BlendFill,       // a rectangle blended with what is under it
    Character,       // one character of the engine's character drawing
    TextCharacter,   // one character of the engine's text renderer
    ConsoleString,   // a console string in the console text colour
    Crosshair,
    Background,      // the viewport background (left, top, right, bottom in x, y, width, height)
  };
  Kind kind = Kind::Sprite;
  HSPRITE sprite = 0;
  int frame = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool hasRect = false;
  wrect_t rect{0, 0, 0, 0};
  int r = 0, g = 0, b = 0, a = 0;
  int character = 0;
  std::string text;
};

struct ClientSpriteInfo {
  int width = 0;
  int height = 0;
};

class ClientHost {
 public:
  ClientHost();
  ~ClientHost();
  ClientHost(const ClientHost &) = delete;
  ClientHost &operator=(const ClientHost &) = delete;

  // The client host whose table is live (one at a time; independent of the
  // server host's).
  static ClientHost *current();

  // Loads the library and finds its entry points; Initialize is not called.
  bool loadClient(const std::string &path, std::string *error);
  // Client code linked into the calling program (unit tests).
  void attachLinkedClient(const ClientEntryPoints &entries) { entries_ = entries; }
  const ClientEntryPoints &entries() const { return entries_; }
  void *librarySymbol(const char *name) const;

  // Hands the table over with an interface version; answers Initialize's result.
  int initialize(int version = CLDLL_INTERFACE_VERSION);
  // Initialize, HUD_Init and HUD_VidInit, in the engine's start-up order.
  bool startUp(std::string *error);

  cl_enginefunc_t &table() { return table_; }
  // Fills entry 134 and defines "cl_filterstuffcmd", as engines that filter
  // server-supplied command lines do; otherwise the slot is not provided.
  void offerFilteredCommands();

  // Console variables and commands of the client side.
  Console console{{}, Console::Side::Client};
  // Runs a command line on the client console, as a key binding would.
  void command(const std::string &line) { console.run(line); }

  // The game folder behind the file slots and the sprite lists.
  FileSystem files;

  // User messages: delivers a payload to the library's hook; -1 when no hook.
  int deliverMessage(const std::string &name, const std::vector<uint8_t> &payload);
  bool hasMessageHook(const std::string &name) const { return hooks_.count(name) != 0; }
  const std::vector<std::string> &hookOrder() const { return hook_order_; }

  // What the engine reports.
  SCREENINFO screen{};
  int windowCentreX = 0, windowCentreY = 0;
  float viewAngles[3] = {0, 0, 0};
  float clientMaxSpeed = 0;
  int maxClients = 1;
  float clientTime = 0;
  bool spectateOnly = false;
  bool demoRecording = false;
  bool demoPlayback = false;
  std::string gameDirectory = "valve";
  std::string levelName;
  hud_player_info_t players[65]{};
  // The entity text of the level (blocks of quoted keys and values), held by
  // the world's model, entity 0's.
  void setWorldEntities(const std::string &text);
  // The engine's titles table (entry 25). The library keeps the records it
  // is given, so entries stay in place for the life of the host.
  struct Title {
    client_textmessage_t record{};
    std::string name, text;
  };
  // Adds or replaces an entry; the record's name and text point into it.
  void addTitle(const std::string &name, const std::string &text, const client_textmessage_t &record = {});
  client_textmessage_t *title(const char *name);
  // Random integers (entry 68), from `scriptedLongs` and `randomState` below.
  int32_t randomLong(int32_t low, int32_t high);
  // Key names bound to commands (command without '+' -> key name).
  std::map<std::string, std::string> bindings;
  // Sprite frame sizes by path; unknown sprites measure 0 by 0.
  std::map<std::string, ClientSpriteInfo> spriteSizes;
  // The one screen of 640 x 480 with 8-pixel characters 12 high.
  void setScreen(int width, int height, int char_width = 8, int char_height = 12);

  // What the library asked for. Benchmarks switch `logCalls` off: then no
  // call, primitive or fog is kept and the slots a frame of particles uses
  // cost no more than an engine's.
  bool logCalls = true;
  std::vector<ClientCall> calls;
  std::vector<ClientDraw> draws;
  std::vector<std::string> printed;           // console prints, formatted
  std::vector<std::string> developerPrinted;  // developer-only prints
  std::vector<std::string> centrePrinted;
  std::vector<std::string> localCommands;     // entry 20, and run on the console
  std::vector<std::string> serverCommands;    // entry 19
  std::vector<std::string> filteredCommands;  // entry 134 (only when offered)
  std::vector<std::string> spriteLoads;       // paths in load order; handle = position + 1
  std::vector<std::pair<std::string, int>> music;  // track ("" to stop) and loop flag
  std::vector<std::vector<uint8_t>> demoRecords;
  std::vector<std::pair<int, int>> keyEvents;
  std::map<std::string, pfnEventHook> eventHooks;
  void clearLogs();
  // Calls of one main-table slot.
  std::vector<const ClientCall *> callsOf(int slot, ClientCall::Table table = ClientCall::Main) const;

  // The studio services (see README.md). Models are registered by path and
  // answer to their model index (position + 1); engine entities are made on
  // first use and keep their place.
  int addStudioModel(const std::string &path, const StudioModelDesc &desc);
  int addStudioModelBytes(const std::string &path, std::vector<uint8_t> bytes);
  void addStudioGroupFile(const std::string &path, std::vector<uint8_t> bytes);
  model_s *model(int index);
  cl_entity_s *entity(int index);
  engine_studio_api_s &studioTable() { return studio_; }
  // Asks the library for its studio interface, handing over the table.
  int getStudioModelInterface(int version = STUDIO_INTERFACE_VERSION);
  r_studio_interface_s *studioInterface = nullptr;
  cl_entity_s *currentEntity = nullptr;
  int localPlayer = 1;       // entity index entry 51 answers; 0 or below: none
  cl_entity_s viewModel{};   // entry 52
  int frameCount = 1;
  double currentTime = 0, previousTime = 0;
  Vector viewOrigin{0, 0, 0}, viewUp{0, 0, 1}, viewRight{0, -1, 0}, viewForward{1, 0, 0};
  float aliasScaleX = 1, aliasScaleY = 1;
  bool hardware = true;
  bool boundsVisible = true;
  std::deque<bool> scriptedBounds;  // answers of the bounds test used before boundsVisible
  int forceFaceFlags = 0;
  int modelsDrawn = 0, modelsConsidered = 0;
  player_info_s playerInfos[64]{};
  entity_state_s playerStates[64]{};
  int playerModels[64]{};  // model index per player slot, 0 none
  model_s shellSprite{};
  float boneTransforms[MAXSTUDIOBONES][3][4]{};
  float lightTransforms[MAXSTUDIOBONES][3][4]{};
  float aliasTransform[3][4]{};
  float rotationMatrix[3][4]{};
  // The view's world: solid boxes stop traces (entry 59, answered as entity
  // 0, the world, which is solid type 4), liquids give contents (entry 57).
  std::vector<WorldBox> worldBoxes;
  int waterEntity = -1;  // entry 58
  pmtrace_s lastTrace{};

  // The triangle services (entries 1 to 13 and 19). Each primitive between
  // begin and end is kept with the render mode, face culling, colour and
  // texture in force when it began, and its vertices with their texture
  // coordinates. A sprite texture is refused for a frame the sprite lacks.
  struct TriangleVertex {
    float s = 0, t = 0;
    Vector position{0, 0, 0};
  };
  struct ClientPrimitive {
    int kind = 0;
    int renderMode = 0;
    int cullFace = 0;
    float colour[4] = {0, 0, 0, 0};
    const model_s *texture = nullptr;
    int frame = 0;
    std::vector<TriangleVertex> vertices;
  };
  std::vector<ClientPrimitive> primitives;
  ClientPrimitive triangleState;  // what the next primitive begins with
  bool primitiveOpen = false;
  float texCoord[2] = {0, 0};
  // Fog switched through entry 13, in order; fog parameters (entry 19) last set.
  struct ClientFog {
    Vector colour{0, 0, 0};
    float start = 0, end = 0;
    int on = 0;
  };
  std::vector<ClientFog> fogs;
  float fogDensity = 0;
  int fogSkyBox = 0;
  // Sprites as models (entries 62 and 89): frame counts by path, 1 unless given.
  std::map<std::string, int> spriteFrames;
  model_s *spriteModel(HSPRITE sprite);
  // Dynamic lights by key (effects entry 64), cleared when asked for again.
  std::map<int, dlight_s> dlights;

  // Studio slots called, in order (a shorthand of `calls`).
  std::vector<int> studioCalls() const;

  // Random numbers: scripted values are used first, then the seeded generator.
  std::deque<int32_t> scriptedLongs;
  std::deque<float> scriptedFloats;
  uint64_t randomState = 1;

  // Events (see README.md): a script's index is its position in
  // `eventScripts` plus one; a playback is recorded and handed at once to
  // the hook of its script with the local player as the shooter.
  std::vector<std::string> eventScripts;
  std::vector<ClientPlayedEvent> playedEvents;
  // Queued events cancelled through event entry 21: the entity and the script.
  std::vector<std::pair<int, std::string>> killedEvents;
  // Plays a hooked script as the engine delivers a server's event; false
  // when the library hooked no such script.
  bool playEvent(const std::string &script, const event_args_s &args);
  std::vector<ClientSound> sounds;
  Vector localViewHeight{0, 0, 28};  // event entry 6

  // Player traces (event entries 10 to 15) sweep the hull set last against
  // the solid `worldBoxes`; the trace names the physics entity of the box
  // hit (its `entity`, 0 the world). Physics entities by index (event entry
  // 9): the world is a brush model unless a test says otherwise.
  std::map<int, physent_s> physents;
  int traceHull = 0;
  int pmStateDepth = 0;  // pushes not yet popped

  // What the effects table was asked for, in order: the slot, the points
  // (position or start, then velocity, direction or end), the model and, for
  // decals, the decal's name and entity. Beams (57, 58, 62) name their start
  // entity and end entity and list life, width, amplitude, brightness, speed,
  // start frame, frame rate and colour in `values`; sprite trails (40) list
  // type, count, life, size, amplitude, brightness and speed.
  struct Effect {
    int slot = 0;
    Vector a{0, 0, 0}, b{0, 0, 0};
    int model = 0;
    std::string name;
    int entity = 0;
    int endEntity = 0;
    std::vector<float> values;
    BEAM *beam = nullptr;  // the record handed out for a beam
  };
  std::vector<Effect> effectsMade;
  std::vector<const Effect *> effectsOf(int slot) const;
  // Decal names by index (effects entry 52 hands out position + 1).
  std::vector<std::string> decalNames;
  // Temporary entities: made by the effects (at most kMaxTempEntities live
  // at once; beyond that the effect makes none) and kept in the engine's
  // active list, newest first, for HUD_TempEntUpdate.
  static constexpr int kMaxTempEntities = 500;
  TEMPENTITY *activeTempEntities = nullptr;
  TEMPENTITY *freeTempEntities = nullptr;
  TEMPENTITY *newTempEntity(const Vector &origin, int model);
  // One frame of the temporary entities (HUD_TempEntUpdate) with the host's
  // lists; the entities the library hands back to be drawn are listed in
  // `visibleTempEntities`, the hit sounds it asks for in `tempEntityHitSounds`
  // (entity and damping). `tempEntitiesVisible` is what drawing answers.
  void runTempEntities(double frametime, double time, double gravity = 800);
  std::vector<cl_entity_s *> visibleTempEntities;
  std::vector<std::pair<TEMPENTITY *, float>> tempEntityHitSounds;
  bool tempEntitiesVisible = true;

  // Hands the library the movement state (HUD_PlayerMoveInit), whose file
  // loading reads the game folder, so the materials file is read from `files`.
  void playerMoveInit();

  // Prediction: runs HUD_PostRunCmd on a copy of the acknowledged state, as
  // the engine pre-fills the destination, and answers the predicted state.
  local_state_s predictCommand(const local_state_s &acknowledged, const usercmd_s &cmd, bool firstTime,
                               double time, unsigned int randomSeed);

  // Slots this host does not provide: called with the table and slot; unset,
  // the host names them and aborts.
  std::function<void(ClientCall::Table table, int slot)> onUnusedSlot;

  // Engine-side work of the table's slots.
  void record(ClientCall::Table table, int slot, std::string detail);
  HSPRITE loadSprite(const char *path);
  const std::string *spritePath(HSPRITE sprite) const;
  client_sprite_t *spriteList(const char *path, int *count);
  cvar_t *registerVariable(const char *name, const char *value, int flags);
  int hookMessage(const char *name, pfnUserMsgHook hook);
  HSPRITE currentSprite = 0;
  int currentColour[3] = {0, 0, 0};
  float textColour[3] = {1, 1, 1};

 private:
  void buildTable();
  void buildStudioServices();
  void buildEventServices();

  cl_enginefunc_t table_{};
  triangleapi_s triangle_{};
  efx_api_s effects_{};
  event_api_s events_{};
  demo_api_s demo_{};
  engine_studio_api_s studio_{};
  struct StudioModel {
    std::unique_ptr<model_s> record;
    std::vector<uint8_t> bytes;
  };
  std::vector<StudioModel> models_;
  std::map<std::string, std::vector<uint8_t>> group_files_;
  std::map<int, std::unique_ptr<cl_entity_s>> entities_;
  std::unique_ptr<model_s> world_model_;
  std::map<HSPRITE, std::unique_ptr<model_s>> sprite_models_;
  std::vector<char> world_entities_;
  std::vector<void *> allocations_;
  friend struct ClientStudioServices;
  friend struct ClientEventServices;
  friend struct ClientEffectServices;
  void *library_ = nullptr;
  ClientEntryPoints entries_;
  std::map<std::string, pfnUserMsgHook> hooks_;
  std::vector<std::string> hook_order_;
  std::vector<std::unique_ptr<std::vector<client_sprite_t>>> sprite_lists_;
  std::vector<std::unique_ptr<cvar_t>> variables_;
  std::vector<std::unique_ptr<std::string>> variable_texts_;
  std::map<std::string, std::unique_ptr<Title>> titles_;
  std::deque<TEMPENTITY> temp_entities_;
  std::deque<BEAM> beams_;

 public:
  // A beam record of the host's, dying after `life` seconds of client time.
  BEAM *newBeam(const Vector &source, const Vector &target, float life);

 private:
  std::unique_ptr<playermove_s> player_move_;
};

// The state a client acknowledges from a snapshot the server sent it: its
// player's entity state (the entity of its slot), client data and weapons.
local_state_s AcknowledgedState(const ClientSnapshot &snapshot, int slot);

// Parses a sprite list in the host's text form (see README.md); malformed
// lines are skipped.
std::vector<client_sprite_t> ParseSpriteList(const std::string &text);

}  // namespace vt::host
