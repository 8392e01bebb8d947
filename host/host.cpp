#include "host.h"
#include "scripted_random.h"

#include "clients.h"
#include "messages.h"
#include "move_world.h"
#include "world.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace vt::host {

namespace {

Host *gCurrent = nullptr;

Host &H() { return *gCurrent; }

std::string Format(const char *format, va_list args) {
  char buffer[4096];
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  return buffer;
}

// Every slot starts as a trap that names its number.
template <int N>
void TrapSlot() {
  Host *host = Host::current();
  if (host && host->onUnusedSlot) {
    host->onUnusedSlot(N);
    return;
  }
  std::fprintf(stderr, "veltane-host: the game called engine slot %d, which this host does not provide\n", N);
  std::abort();
}

template <size_t... I>
void FillTraps(pfnUnusedSlot *slots, std::index_sequence<I...>) {
  ((slots[I] = &TrapSlot<static_cast<int>(I)>), ...);
}

// --- the engine's services --------------------------------------------------

int PrecacheModel(const char *path) { return H().precache(H().models, path); }
int PrecacheSound(const char *path) { return H().precache(H().sounds, path); }
unsigned short PrecacheEvent(int type, const char *path) {
  return static_cast<unsigned short>(H().precache(H().eventScripts, path));
}

int ModelIndex(const char *path) {
  const auto &models = H().models;
  const std::string_view wanted(path);
  for (size_t i = 0; i < models.size(); ++i)
    if (models[i] == wanted) return static_cast<int>(i) + 1;
  return 0;
}

int ModelFrameCount(int model_index) {
  const auto &models = H().models;
  if (model_index < 1 || model_index > static_cast<int>(models.size())) return 1;
  const auto found = H().spriteFrames.find(models[static_cast<size_t>(model_index) - 1]);
  return found == H().spriteFrames.end() ? 1 : found->second;
}

void SetModel(edict_t *e, const char *path) {
  e->v.model = H().allocString(path);
  e->v.modelindex = H().precache(H().models, path);
  const auto brush = H().brushModels.find(path);
  if (brush == H().brushModels.end()) return;
  e->v.mins = brush->second.mins;
  e->v.maxs = brush->second.maxs;
  e->v.size = e->v.maxs - e->v.mins;
  H().linkEntity(e);
}

void SetSize(edict_t *e, const float *mins, const float *maxs) {
  e->v.mins = Vector(mins);
  e->v.maxs = Vector(maxs);
  e->v.size = e->v.maxs - e->v.mins;
  H().linkEntity(e);
}

void SetOrigin(edict_t *e, const float *origin) {
  e->v.origin = Vector(origin);
  H().linkEntity(e);
}

edict_t *CreateEntity() { return H().createEntity(); }
void RemoveEntity(edict_t *e) { H().freeEntity(e); }
edict_t *CreateNamedEntity(string_t classname) { return H().createNamedEntity(classname); }

void *AllocPrivateData(edict_t *e, int32_t size) {
  std::free(e->private_data);
  e->private_data = size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
  return e->private_data;
}

string_t AllocString(const char *text) { return H().allocString(text); }

edict_t *EdictOfOffset(int offset) {
  return H().edict(offset / static_cast<int>(sizeof(edict_t)));
}
int OffsetOfEdict(const edict_t *e) { return e ? H().indexOf(e) * static_cast<int>(sizeof(edict_t)) : 0; }
int IndexOfEdict(const edict_t *e) { return e ? H().indexOf(e) : 0; }
edict_t *EdictOfIndex(int index) { return H().edict(index); }

// String fields a search can name.
const string_t *StringField(const entvars_t &v, const char *field) {
  static const std::pair<const char *, size_t> kFields[] = {
      {"classname", offsetof(entvars_t, classname)}, {"globalname", offsetof(entvars_t, globalname)},
      {"model", offsetof(entvars_t, model)},         {"target", offsetof(entvars_t, target)},
      {"targetname", offsetof(entvars_t, targetname)}, {"netname", offsetof(entvars_t, netname)},
      {"message", offsetof(entvars_t, message)},
  };
  for (const auto &[name, offset] : kFields)
    if (std::strcmp(name, field) == 0)
      return reinterpret_cast<const string_t *>(reinterpret_cast<const char *>(&v) + offset);
  return nullptr;
}

// The next entity after the start (the world when there is none) whose field
// holds the value. An unset field holds the empty text, so an empty value
// finds every entity whose field is unset, as an engine's search does.
edict_t *FindEntityByString(edict_t *start, const char *field, const char *value) {
  Host &host = H();
  const int first = start ? host.indexOf(start) + 1 : 1;
  const char *wanted = value ? value : "";
  for (int i = first; i < host.globals().max_entities; ++i) {
    edict_t *e = host.edict(i);
    if (!e || e->free) continue;
    const string_t *s = StringField(e->v, field);
    if (s && std::strcmp(host.string(*s), wanted) == 0) return e;
  }
  return nullptr;
}

int EntityIllumination(edict_t *e) { return H().illumination ? H().illumination(e) : 0; }

// The names are the engine's to keep: the game may reuse its buffers.
void ChangeLevel(const char *map, const char *landmark) {
  Host::LevelChangeRequest &request = H().levelChange;
  request.pending = true;
  request.map = map ? map : "";
  request.landmark = landmark ? landmark : "";
  request.carry = landmark != nullptr;
}

void ServerCommand(const char *command) { H().serverCommands.emplace_back(command); }
void EndSection(const char *section) { H().endedSections.emplace_back(section ? section : ""); }
int IsDedicatedServer() { return H().dedicated ? 1 : 0; }
void ServerExecute() {}

void EngineAlert(ALERT_TYPE level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  H().addAlert(level, Format(format, args));
  va_end(args);
}

void ServerPrint(const char *text) { H().addConsole(text); }

int32_t RandomLong(int32_t low, int32_t high) { return H().randomLong(low, high); }
float RandomFloat(float low, float high) { return H().randomFloat(low, high); }

void *FunctionFromName(const char *name) { return H().gameSymbol(name); }
const char *NameOfFunction(void *function) { return H().gameSymbolName(function); }

int EntityCount() { return H().entitiesInUse(); }

void EmitSound(edict_t *e, int channel, const char *sample, float volume, float attenuation, int flags, int pitch) {
  H().emittedSounds.push_back(
      {e ? H().indexOf(e) : 0, channel, sample ? sample : "", volume, attenuation, flags, pitch});
  // Sentences ("!...") come from the sentence file, not from precaching.
  if (sample && sample[0] && sample[0] != '!' && !H().isPrecachedSound(sample))
    H().unprecachedSounds.emplace_back(sample);
}

uint8_t *LoadFile(const char *path, int *length) { return H().files.loadFile(path, length); }
void FreeFile(void *buffer) { FileSystem::FreeFile(buffer); }
int CompareFileTime(const char *first, const char *second, int *comparison) {
  return H().files.compareFileTime(first, second, comparison);
}
void GameDirectory(char *out) { H().files.gameDirectory(out); }
int IsMapValid(const char *map) { return H().files.isMapValid(map); }

void *ModelHeader(edict_t *e) { return e && e->v.model ? H().studioModel(H().string(e->v.model)) : nullptr; }

// Bones are not posed: every bone sits at the entity's origin and angles.
void BonePosition(const edict_t *e, int, float *origin, float *angles) {
  if (origin) std::memcpy(origin, &e->v.origin, sizeof(Vector));
  if (angles) std::memcpy(angles, &e->v.angles, sizeof(Vector));
}

void AttachmentPosition(const edict_t *e, int attachment, float *origin, float *angles) {
  const Vector at = H().attachmentPosition(e, attachment);
  if (origin) std::memcpy(origin, &at, sizeof(Vector));
  if (angles) std::memcpy(angles, &e->v.angles, sizeof(Vector));
}

// Boxes as they stand (origin + mins..maxs, rotation ignored); touching faces
// do not overlap.
bool BoxesOverlap(const Vector &amin, const Vector &amax, const Vector &bmin, const Vector &bmax) {
  for (int i = 0; i < 3; ++i)
    if (amin[i] >= bmax[i] || bmin[i] >= amax[i]) return false;
  return true;
}

bool EntitiesOverlap(const edict_t *a, const edict_t *b) {
  return BoxesOverlap(a->v.origin + a->v.mins, a->v.origin + a->v.maxs, b->v.origin + b->v.mins,
                      b->v.origin + b->v.maxs);
}

constexpr int kMoveTypePush = 7;
constexpr int kFlagAlwaysThink = 0x200000;
constexpr int kFlagKillMe = 0x40000000;
constexpr int kSolidBBox = 2;
constexpr int kSolidSlideBox = 3;
constexpr int kContentsSolid = -2;

// What a pusher moves or is stopped by: solid boxes, not its own.
bool IsPushable(const edict_t *pusher, const edict_t *other) {
  if (other == pusher || other->free || !other->private_data) return false;
  if (other->v.solid != kSolidBBox && other->v.solid != kSolidSlideBox) return false;
  return other->v.owner != pusher && pusher->v.owner != other;
}

}  // namespace

// --- Host ---------------------------------------------------------------------

Host::Host(HostConfig config) : config_(config), random_state_(config.seed ? config.seed : 1) {
  gCurrent = this;
  edicts_ = static_cast<edict_t *>(std::calloc(static_cast<size_t>(config_.max_entities), sizeof(edict_t)));
  for (int i = 0; i < config_.max_entities; ++i) {
    edicts_[i].free = i == 0 ? 0 : 1;  // the world always exists
    edicts_[i].v.containing_edict = &edicts_[i];
  }
  globals_.max_clients = config_.max_clients;
  clients_.resize(static_cast<size_t>(config_.max_clients) + 1);
  globals_.max_entities = config_.max_entities;
  globals_.time = 1.0f;
  globals_.frame_time = 0.1f;
  areas.reset(config_.max_entities);
  buildEngineTable();
}

Host::~Host() {
  for (int i = 0; i < config_.max_entities; ++i) std::free(edicts_[i].private_data);
  std::free(edicts_);
  if (strings_) munmap(strings_, config_.string_region_bytes);
  if (library_) {
    dlclose(library_);
    // A library that really left the process sets its movement code up and
    // registers its messages afresh when it is loaded again.
    if (void *still = dlopen(library_path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
      dlclose(still);
    } else {
      movement_initialised_.erase(game_.PM_Init);
      Messages::ForgetGame(library_base_);
    }
  }
  if (gCurrent == this) gCurrent = nullptr;
}

Host *Host::current() { return gCurrent; }

void Host::forgetLevel() {
  for (int slot = 1; slot <= config_.max_clients; ++slot)
    if (clientConnected(slot)) disconnectClient(slot);
  endLevel();
  clearLevel();
  worldBoxes.clear();
  brushModels.clear();
  levelChange = {};
  endedSections.clear();
}

void Host::addClosedRoom(float half, float height) {
  worldBoxes.push_back({Vector(-half, -half, -64), Vector(half, half, 0)});
  worldBoxes.push_back({Vector(-half, -half, height), Vector(half, half, height + 64)});
  worldBoxes.push_back({Vector(-half - 64, -half, 0), Vector(-half, half, height)});
  worldBoxes.push_back({Vector(half, -half, 0), Vector(half + 64, half, height)});
  worldBoxes.push_back({Vector(-half, -half - 64, 0), Vector(half, -half, height)});
  worldBoxes.push_back({Vector(-half, half, 0), Vector(half, half + 64, height)});
}

void Host::makeCurrent() {
  gCurrent = this;
  if (give_) give_(&engine_, &globals_);
}

void Host::buildEngineTable() {
  static_assert(sizeof(enginefuncs_t) == ENGINE_FUNCTION_COUNT * sizeof(pfnUnusedSlot));
  pfnUnusedSlot slots[ENGINE_FUNCTION_COUNT];
  FillTraps(slots, std::make_index_sequence<ENGINE_FUNCTION_COUNT>());
  std::memcpy(&engine_, slots, sizeof(engine_));
  trap_cvar_float_ = reinterpret_cast<void (*)()>(engine_.cvar_float);

  engine_.precache_model = PrecacheModel;
  engine_.precache_sound = PrecacheSound;
  engine_.precache_event = PrecacheEvent;
  engine_.set_model = SetModel;
  engine_.model_index = ModelIndex;
  engine_.model_frame_count = ModelFrameCount;
  engine_.set_size = SetSize;
  engine_.find_entity_by_string = FindEntityByString;
  engine_.entity_illumination = EntityIllumination;
  engine_.create_entity = CreateEntity;
  engine_.remove_entity = RemoveEntity;
  engine_.create_named_entity = CreateNamedEntity;
  engine_.set_origin = SetOrigin;
  engine_.change_level = ChangeLevel;
  engine_.server_command = ServerCommand;
  engine_.end_section = EndSection;
  engine_.is_dedicated_server = IsDedicatedServer;
  engine_.server_execute = ServerExecute;
  engine_.alert = EngineAlert;
  engine_.alloc_private_data = AllocPrivateData;
  engine_.alloc_string = AllocString;
  engine_.edict_of_offset = EdictOfOffset;
  engine_.offset_of_edict = OffsetOfEdict;
  engine_.index_of_edict = IndexOfEdict;
  engine_.edict_of_index = EdictOfIndex;
  engine_.function_from_name = FunctionFromName;
  engine_.name_of_function = NameOfFunction;
  engine_.server_print = ServerPrint;
  engine_.random_long = RandomLong;
  engine_.random_float = RandomFloat;
  engine_.entity_count = EntityCount;
  engine_.emit_sound = EmitSound;
  engine_.model_header = ModelHeader;
  engine_.bone_position = BonePosition;
  engine_.attachment_position = AttachmentPosition;
  engine_.load_file = LoadFile;
  engine_.free_file = FreeFile;
  engine_.compare_file_time = CompareFileTime;
  engine_.game_directory = GameDirectory;
  engine_.is_map_valid = IsMapValid;
  engine_.crc32_init = Crc32Init;
  engine_.crc32_process_buffer = Crc32ProcessBuffer;
  engine_.crc32_final = Crc32Final;
  InstallWorldServices(engine_);
  InstallClientServices(engine_);
  InstallSnapshotServices(engine_);
}

bool Host::mapStrings(std::string *error) {
  const size_t bytes = config_.string_region_bytes;
  void *hint = nullptr;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  const uintptr_t base = reinterpret_cast<uintptr_t>(library_base_);
  if (config_.strings == HostConfig::StringPlacement::NearLibrary && base > (uintptr_t{1} << 30)) {
    hint = reinterpret_cast<void *>((base - (uintptr_t{256} << 20)) & ~uintptr_t{0xFFFF});
    flags |= MAP_FIXED_NOREPLACE;
  } else if (config_.strings == HostConfig::StringPlacement::FarFromLibrary && sizeof(void *) == 8) {
    // Well beyond a signed 32-bit distance from anything the loader placed.
    const uint64_t far = uint64_t{base} > (uint64_t{1} << 44) ? uint64_t{1} << 36 : uint64_t{1} << 45;
    hint = reinterpret_cast<void *>(static_cast<uintptr_t>(far));
  }
  void *region = mmap(hint, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (region == MAP_FAILED && (flags & MAP_FIXED_NOREPLACE))
    region = mmap(hint, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) {
    *error = "cannot map the string region";
    return false;
  }
  strings_ = static_cast<char *>(region);
  strings_[0] = '\0';  // offset 0 reads as the empty text
  strings_used_ = 1;
  globals_.string_base = strings_;
  return true;
}

bool Host::loadGame(const std::string &path, std::string *error) {
  symbols_.clear();
  symbol_names_.clear();
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    *error = dlerror();
    return false;
  }
  library_path_ = path;
  auto give = reinterpret_cast<GiveFnptrsToDllFn>(dlsym(library_, "GiveFnptrsToDll"));
  if (!give) {
    *error = path + " has no GiveFnptrsToDll";
    return false;
  }
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(give), &info)) {
    *error = "cannot locate " + path;
    return false;
  }
  library_base_ = info.dli_fbase;
  if (!mapStrings(error)) return false;

  auto api2 = reinterpret_cast<GetEntityAPI2Fn>(gameSymbol("GetEntityAPI2"));
  auto api = reinterpret_cast<GetEntityAPIFn>(gameSymbol("GetEntityAPI"));
  if (!handshake(give, api2, api, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (auto physics = reinterpret_cast<Server_GetPhysicsInterfaceFn>(gameSymbol("Server_GetPhysicsInterface")))
    physics();
  return true;
}

bool Host::attachLinkedGame(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, std::string *error) {
  return mapStrings(error) && handshake(give, api2, nullptr, error);
}

bool Host::handshake(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, GetEntityAPIFn api, std::string *error) {
  give(&engine_, &globals_);
  give_ = give;
  int version = INTERFACE_VERSION;
  if (!(api2 && api2(&game_, &version)) && !(api && api(&game_, INTERFACE_VERSION))) {
    *error = "the game refused interface version " + std::to_string(INTERFACE_VERSION);
    return false;
  }
  deltaEncoders.clear();
  if (game_.RegisterEncoders) game_.RegisterEncoders();
  return true;
}

// A loaded library's symbols stay where they are until it is closed: each
// name and address is looked up once (a level's spawn and a save's restore
// ask for the same classes and handlers again and again).
void *Host::gameSymbol(const char *name) const {
  if (!name || !*name) return nullptr;
  if (!library_) return linkedSymbols ? linkedSymbols(name) : nullptr;
  const auto [known, fresh] = symbols_.try_emplace(name, nullptr);
  if (!fresh) return known->second;
  void *symbol = dlsym(library_, name);
  Dl_info info{};
  // dlsym also finds what the library links (the C library's abort, exit...);
  // only the game library's own symbols are its factories and handlers.
  if (!symbol || !dladdr(symbol, &info) || info.dli_fbase != library_base_) return nullptr;
  known->second = symbol;
  return symbol;
}

const char *Host::gameSymbolName(void *address) const {
  if (!library_) return address && linkedSymbolName ? linkedSymbolName(address) : nullptr;
  if (!address) return nullptr;
  const auto [known, fresh] = symbol_names_.try_emplace(address, nullptr);
  if (!fresh) return known->second;
  Dl_info info{};
  if (!dladdr(address, &info)) return nullptr;
  if (info.dli_fbase != library_base_ || info.dli_saddr != address || !info.dli_sname) return nullptr;
  known->second = info.dli_sname;
  return info.dli_sname;
}

int Host::entitiesInUse() const {
  int n = 0;
  for (int i = 0; i < config_.max_entities; ++i) n += !edicts_[i].free;
  return n;
}

namespace {

// A free slot taken into use: zeroed, keeping its serial number.
edict_t *ClaimSlot(edict_t *e) {
  const int serial = e->serial_number;
  std::memset(e, 0, sizeof(*e));
  e->serial_number = serial;
  e->v.containing_edict = e;
  return e;
}

// The world of a new level starts over: no game object, no variables.
edict_t *ClaimWorld(edict_t *world) {
  std::free(world->private_data);  // game objects die without destructors
  return ClaimSlot(world);
}

}  // namespace

edict_t *Host::createEntity() {
  for (int i = config_.max_clients + 1; i < config_.max_entities; ++i) {
    edict_t *e = &edicts_[i];
    if (e->free) return claim(e);
  }
  addAlert(at_error, "no free entity slot\n");
  return nullptr;
}

edict_t *Host::occupyClientSlot(int index) {
  if (index < 1 || index > config_.max_clients || !edicts_[index].free) return nullptr;
  return claim(&edicts_[index]);
}

// A slot taken into use is linked where it stands, so traces meet it once it
// has a box even before it is moved.
edict_t *Host::claim(edict_t *e) {
  ClaimSlot(e);
  placeInArea(e);
  return e;
}

void Host::freeEntity(edict_t *e) {
  if (!e || e->free || e == edicts_) return;
  if (onFreeEntity && e->private_data) onFreeEntity(*e);
  std::free(e->private_data);  // game objects die without destructors
  const int serial = e->serial_number + 1;  // every handle to the old entity goes stale
  std::memset(e, 0, sizeof(*e));
  areas.unlink(indexOf(e));
  e->free = 1;
  e->serial_number = serial;
  e->v.containing_edict = e;
}

namespace {
EntityFactoryFn FactoryOf(const Host &host, const char *classname) {
  return reinterpret_cast<EntityFactoryFn>(host.gameSymbol(classname));
}
}  // namespace

edict_t *Host::createNamedEntity(const char *classname) {
  if (!FactoryOf(*this, classname)) return nullptr;
  return createNamedEntity(allocString(classname));
}

// The entity keeps the offset it was given as its class name, copying nothing:
// the text must outlive the entity.
edict_t *Host::createNamedEntity(string_t classname) {
  EntityFactoryFn factory = FactoryOf(*this, string(classname));
  if (!factory) return nullptr;
  edict_t *e = createEntity();
  if (!e) return nullptr;
  e->v.classname = classname;
  factory(&e->v);
  return e;
}

string_t Host::allocString(const char *text) {
  const size_t length = std::strlen(text) + 1;
  if (strings_used_ + length > config_.string_region_bytes) {
    addAlert(at_error, "string region full\n");
    return 0;
  }
  std::memcpy(strings_ + strings_used_, text, length);
  const string_t offset = static_cast<string_t>(strings_used_);
  strings_used_ += length;
  return offset;
}

bool Host::hasAlert(const std::string &text) const {
  for (const Alert &a : alerts_)
    if (a.text == text) return true;
  return false;
}

void Host::addAlert(int level, std::string text) {
  if (config_.echo) std::fprintf(config_.echoTo ? config_.echoTo : stderr, "[alert %d] %s", level, text.c_str());
  alerts_.push_back({level, std::move(text)});
}

void Host::addConsole(std::string text) {
  if (config_.echo) std::fputs(text.c_str(), config_.echoTo ? config_.echoTo : stderr);
  console_.push_back(std::move(text));
}

// The tables hold hundreds of paths: compared as views, most differ in length.
int Host::precache(std::vector<std::string> &table, const char *path) {
  const std::string_view wanted(path);
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == wanted) return static_cast<int>(i) + 1;
  table.emplace_back(path);
  return static_cast<int>(table.size());
}

bool Host::isPrecachedSound(const char *path) const {
  const std::string_view wanted(path);
  for (const std::string &sound : sounds)
    if (sound == wanted) return true;
  return false;
}

void Host::linkEntity(edict_t *e) {
  if (game_.DispatchObjectCollsionBox && e->private_data) game_.DispatchObjectCollsionBox(e);
  if (!e->free) placeInArea(e);
}

namespace {
// Brush entities apart from the rest: a trace that passes through monsters
// looks only at them.
unsigned AreaLayer(const edict_t &e) {
  constexpr int kSolidBsp = 4;
  return e.v.solid == kSolidBsp ? AreaGrid::kBrushes : AreaGrid::kOthers;
}
}  // namespace

// An entity with a game object is kept where its box and its absolute box
// reach: traces meet the one, triggers are touched through the other.
void Host::placeInArea(edict_t *e) {
  const entvars_t &v = e->v;
  const bool reaches = e->private_data != nullptr;
  areas.link(indexOf(e), v.origin, v.mins, v.maxs, AreaLayer(*e), reaches ? &v.absmin : nullptr,
             reaches ? &v.absmax : nullptr);
}

void Host::relinkMoved() {
  for (int i = 1; i < config_.max_entities; ++i) {
    edict_t &e = edicts_[i];
    if (e.free) continue;
    const bool reaches = e.private_data != nullptr;
    if (!areas.linkedAs(i, e.v.origin, e.v.mins, e.v.maxs, AreaLayer(e), reaches ? &e.v.absmin : nullptr,
                        reaches ? &e.v.absmax : nullptr))
      placeInArea(&e);
  }
}

int32_t Host::randomLong(int32_t low, int32_t high) { return NextRandomLong(random_state_, scriptedLongs, low, high); }

float Host::randomFloat(float low, float high) {
  return NextRandomFloat(random_state_, scriptedLongs, scriptedFloats, low, high);
}

bool Host::spawnOne(const MapEntity &entity, bool is_world, SpawnReport &report) {
  const std::string classname = entity.classname();
  auto factory = reinterpret_cast<EntityFactoryFn>(gameSymbol(classname.c_str()));
  if (!factory) {
    report.unknown.push_back(classname);
    return false;
  }
  edict_t *e = is_world ? ClaimWorld(edicts_) : createEntity();
  if (!e) {
    report.refused.push_back(classname + ": no free entity slot");
    return false;
  }
  e->v.classname = allocString(classname.c_str());
  // The level's own brushes: what an engine loading a map makes of the world.
  if (is_world) e->v.solid = 4;
  factory(&e->v);
  for (const auto &[key, value] : entity.keys) {
    KeyValueData kvd{classname.c_str(), key.c_str(), value.c_str(), 0};
    game_.DispatchKeyValue(e, &kvd);
  }
  if (game_.DispatchSpawn(e) < 0) {
    report.refused.push_back(classname + ": spawn refused");
    freeEntity(e);
    return false;
  }
  ++report.created;
  return true;
}

SpawnReport Host::spawnMap(const std::vector<MapEntity> &entities) {
  SpawnReport report;
  for (size_t i = 0; i < entities.size(); ++i)
    spawnOne(entities[i], i == 0 && entities[i].classname() == "worldspawn", report);
  return report;
}

float Host::cvarValue(const char *name) const {
  if (reinterpret_cast<void (*)()>(engine_.cvar_float) == trap_cvar_float_) return 0;
  return engine_.cvar_float(name);
}

SpawnReport Host::startLevel(const std::string &map_name, const std::vector<MapEntity> &entities) {
  SpawnReport report = spawnLevel(map_name, entities);
  activateLevel();
  return report;
}

SpawnReport Host::spawnLevel(const std::string &map_name, const std::vector<MapEntity> &entities) {
  // Models the last level looked for in vain are looked for again.
  for (auto at = studio_models_.begin(); at != studio_models_.end();)
    at = at->second.bytes.empty() ? studio_models_.erase(at) : std::next(at);
  globals_.map_name = allocString(map_name.c_str());
  globals_.deathmatch = cvarValue("deathmatch");
  globals_.coop = cvarValue("coop");
  globals_.teamplay = cvarValue("teamplay");
  return spawnMap(entities);
}

void Host::activateLevel() {
  int count = 1;
  for (int i = 1; i < config_.max_entities; ++i)
    if (!edicts_[i].free) count = i + 1;
  if (game_.ServerActivate) game_.ServerActivate(edicts_, count, config_.max_clients);
  createBaselines();
}

void Host::endLevel() {
  levelEnded_ = true;
  if (game_.ServerDeactivate) game_.ServerDeactivate();
}

void Host::clearLevel() {
  if (!levelEnded_) endLevel();
  levelEnded_ = false;
  for (int i = 1; i < config_.max_entities; ++i) freeEntity(&edicts_[i]);
  std::free(edicts_[0].private_data);
  ClaimSlot(&edicts_[0]);
}

SpawnReport Host::restartLevel(const std::string &map_name, const std::vector<MapEntity> &entities) {
  endLevel();
  clearLevel();
  levelChange = {};
  if (game_.ResetGlobalState) game_.ResetGlobalState();
  SpawnReport report = startLevel(map_name, entities);
  enterEmptyClientSlots();
  return report;
}

void Host::enterEmptyClientSlots() {
  for (int slot = 1; slot <= config_.max_clients; ++slot)
    if (clientConnected(slot) && edicts_[slot].free && !reenterClient(slot))
      clients_[static_cast<size_t>(slot)] = ClientSlot{};
}

void Host::addStudioModel(const std::string &path, const StudioModelDesc &desc) {
  studio_models_[path] = {BuildStudioModel(desc), desc.attachments};
}

void Host::addStudioModelBytes(const std::string &path, std::vector<uint8_t> bytes) {
  studio_models_[path] = {std::move(bytes), {}};
}

Host::StudioEntry &Host::studioEntry(const std::string &path) {
  const auto found = studio_models_.find(path);
  if (found != studio_models_.end()) return found->second;
  StudioEntry &entry = studio_models_[path];  // empty: no model, asked once
  const std::optional<std::string> text = path.empty() ? std::nullopt : files.read(path + ".txt");
  if (!text) return entry;
  StudioModelDesc desc;
  std::string error;
  if (!ParseStudioModelText(*text, &desc, &error)) {
    addAlert(at_error, path + ".txt: " + error + "\n");
    return entry;
  }
  entry = {BuildStudioModel(desc), desc.attachments};
  return entry;
}

void *Host::studioModel(const char *path) {
  StudioEntry &entry = studioEntry(path ? path : "");
  return entry.bytes.empty() ? nullptr : entry.bytes.data();
}

Vector Host::attachmentPosition(const edict_t *e, int attachment) {
  const StudioEntry &entry = studioEntry(e->v.model ? string(e->v.model) : "");
  if (attachment < 0 || attachment >= static_cast<int>(entry.attachments.size())) return e->v.origin;
  return e->v.origin + entry.attachments[static_cast<size_t>(attachment)];
}

// Moves a pusher by its velocity and angular velocity over move_time. What
// stands on it, and solid boxes it runs into, are carried along by the linear
// part of the move; one
// that cannot be (the move only turns, or the world holds it) stops the
// pusher where it was, and the pusher is told through its Blocked. The
// pusher's clock advances only with a move that happened.
bool Host::pushMove(edict_t *e, float move_time) {
  const Vector move = e->v.velocity * move_time;
  const Vector turn = e->v.avelocity * move_time;
  if (move == Vector(0, 0, 0) && turn == Vector(0, 0, 0)) return true;

  const Vector old_origin = e->v.origin;
  const Vector old_angles = e->v.angles;
  e->v.origin = old_origin + move;
  e->v.angles = old_angles + turn;
  linkEntity(e);

  std::vector<std::pair<edict_t *, Vector>> carried;
  carryRiders(e, move, carried);
  const size_t riders = carried.size();
  const auto isRider = [&](const edict_t *other) {
    for (size_t r = 0; r < riders; ++r)
      if (carried[r].first == other) return true;
    return false;
  };
  edict_t *blocker = nullptr;
  for (int i = 1; i < config_.max_entities && !blocker; ++i) {
    edict_t *other = &edicts_[i];
    if (!IsPushable(e, other) || !EntitiesOverlap(e, other) || isRider(other)) continue;
    carried.emplace_back(other, other->v.origin);
    other->v.origin = other->v.origin + move;
    linkEntity(other);
    const bool held = move == Vector(0, 0, 0) || EntitiesOverlap(e, other) ||
                      inSolidWorldBox(other->v.origin + other->v.mins, other->v.origin + other->v.maxs);
    if (held) blocker = other;
  }
  if (!blocker) return true;

  for (auto &[other, origin] : carried) {
    other->v.origin = origin;
    linkEntity(other);
  }
  e->v.origin = old_origin;
  e->v.angles = old_angles;
  linkEntity(e);
  if (game_.DispatchBlocked) game_.DispatchBlocked(e, blocker);
  return false;
}

// Whether the box mins..maxs reaches into a solid box of the world (touching
// its faces is not).
bool Host::inSolidWorldBox(const Vector &mins, const Vector &maxs) const {
  const WorldBoxes &boxes = worldBoxes;
  bool inside = false;
  const auto test = [&](int i) {
    const WorldBox &box = boxes[static_cast<size_t>(i)];
    inside = inside || (box.contents == kContentsSolid && BoxesOverlap(mins, maxs, box.mins, box.maxs));
  };
  constexpr float kWhole = 1;
  const Vector at(0, 0, 0);
  if (!indexedTraces || !boxes.query(at, at, mins, maxs, WorldBoxes::kSolid, kWhole, test))
    for (size_t i = 0; i < boxes.size(); ++i) test(static_cast<int>(i));
  return inside;
}

// What stands on a pusher goes along with the linear part of its move,
// unless that would put it into a solid world box.
void Host::carryRiders(edict_t *pusher, const Vector &move, std::vector<std::pair<edict_t *, Vector>> &carried) {
  constexpr int kFlagOnGround = 512;
  if (move == Vector(0, 0, 0)) return;
  for (int i = 1; i < config_.max_entities; ++i) {
    edict_t *rider = &edicts_[i];
    if (rider == pusher || rider->free || !rider->private_data || rider->v.groundentity != pusher ||
        !(rider->v.flags & kFlagOnGround))
      continue;
    const Vector to = rider->v.origin + move;
    const bool stuck = inSolidWorldBox(to + rider->v.mins, to + rider->v.maxs);
    if (stuck) continue;
    carried.emplace_back(rider, rider->v.origin);
    rider->v.origin = to;
    linkEntity(rider);
  }
}

// A pusher runs on its own clock: it moves until its think time comes within
// the frame, and thinks once its clock has reached it, or after every move
// that happened while it carries the always-think flag. A think time its clock
// has already passed never comes: a door resting open for good keeps a think
// of -1, which the game's save moves onto the save time, still in the past.
void Host::runPusher(edict_t *e, float frame_time) {
  const float old_ltime = e->v.ltime;
  const float think = e->v.nextthink;
  const bool think_ahead = think > old_ltime;
  const bool think_due = think > 0 && think < old_ltime + frame_time;
  const float move_time = think_due ? std::max(think - old_ltime, 0.0f) : frame_time;
  if (move_time > 0) {
    if (!pushMove(e, move_time)) return;
    // Land on the think time exactly: the sum may round to either side of it.
    e->v.ltime = think_due ? std::max(think, old_ltime) : old_ltime + move_time;
  }
  if (e->free || !e->private_data) return;
  const bool always = (e->v.flags & kFlagAlwaysThink) != 0;
  if (think > 0 && think_ahead && (think <= e->v.ltime || always) && e->v.nextthink == think) {
    e->v.nextthink = 0;
    game_.DispatchThink(e);
  }
}

// A base velocity (a push field's) lasts for the frame after the one that
// set it: a frame without a new push takes it away.
void Host::expireBaseVelocities() {
  constexpr int kBaseVelocitySet = 0x400000;
  for (int i = 0; i < config_.max_entities; ++i) {
    entvars_t &v = edicts_[i].v;
    if (edicts_[i].free) continue;
    if (v.flags & kBaseVelocitySet)
      v.flags &= ~kBaseVelocitySet;
    else
      v.basevelocity = Vector(0, 0, 0);
  }
}

void Host::runFrame(float frame_time) {
  globals_.frame_time = frame_time;
  relinkMoved();
  // The game's frame hook sees the time the frame starts at; thinks due
  // within the frame then run with the clock at its end.
  if (game_.StartFrame) game_.StartFrame();
  globals_.time += frame_time;
  expireBaseVelocities();
  for (int i = 0; i < config_.max_entities; ++i) {
    edict_t *e = &edicts_[i];
    // One marked for removal earlier in the frame is gone: it neither thinks
    // nor moves again.
    if (e->free || !e->private_data || (e->v.flags & kFlagKillMe)) continue;
    if (e->v.movetype == kMoveTypePush) {
      runPusher(e, frame_time);
      continue;
    }
    const float think = e->v.nextthink;
    if (think > 0 && think <= globals_.time) {
      e->v.nextthink = 0;
      game_.DispatchThink(e);
    }
    if (!e->free && e->private_data) runMotion(e, frame_time);
  }
  freeMarkedEntities();
  ++frameCount;
  for (int slot = 1; slot <= config_.max_clients; ++slot) handOverForcedView(slot);
  sendSnapshots();
}

void Host::freeMarkedEntities() {
  for (int i = 1; i < config_.max_entities; ++i) {
    edict_t *e = &edicts_[i];
    if (!e->free && (e->v.flags & kFlagKillMe)) freeEntity(e);
  }
}

}  // namespace vt::host
