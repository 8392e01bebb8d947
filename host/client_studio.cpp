// The client engine's studio services: models by index, entities, times,
// view, matrices, lighting and drawing. Every call is recorded in `calls`
// (table Studio) so tests can check the order of a draw; drawing itself is
// left to the real engine.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client_services.h"
#include "scripted_random.h"
#include "world.h"

namespace vt::host {

namespace {

using client_services::C;
using client_services::Words;

// The detail text is built before this is entered, so a studio slot pays for its `Words` call
// whatever `logCalls` says. The main-table slots further down that test `logCalls` first skip that
// cost.
void Log(int slot, std::string detail = {}) { C().record(ClientCall::Studio, slot, std::move(detail)); }

// As an engine's loader does, data shorter than a header or than the length
// it declares is not loaded.
bool Loadable(const std::vector<uint8_t> &bytes) {
  // This test has to come first: the length field lies inside the header, so reading it from a
  // shorter buffer would run past the end.
  if (bytes.size() < sizeof(studiohdr_t)) return false;
  int32_t length;
  // Copied out rather than read through a cast pointer, since a byte vector holds no studiohdr_t
  // object to point at.
  std::memcpy(&length, bytes.data() + offsetof(studiohdr_t, length), sizeof(length));
  // Extra bytes after the declared length are accepted. For data at least a header long that
  // declares 1000, buffers of 1000 and 1200 bytes pass and one of 999 is refused.
  return length >= 0 && static_cast<size_t>(length) <= bytes.size();
}

}  // namespace

// The services, as members of a friend so they reach the host's storage.
struct ClientStudioServices {
  static void *AllocCleared(int count, size_t size) {
    Log(0, Words(count, size));
    // A negative count must be stopped before the cast to size_t, where -1 would become the
    // largest possible value.
    if (count <= 0 || size == 0) return nullptr;
    void *memory = std::calloc(static_cast<size_t>(count), size);
    // The library receives a bare pointer, so the host notes each block it hands out in
    // `allocations_`.
    if (memory) C().allocations_.push_back(memory);
    return memory;
  }
  static void *CacheData(cache_user_s *cache) {
    Log(1);
    return cache ? cache->data : nullptr;
  }
  static void LoadCache(const char *path, cache_user_s *cache) {
    Log(2, path ? path : "(null)");
    // With either pointer null the call is still logged, but no cache record is touched.
    if (!path || !cache) return;
    auto found = C().group_files_.find(path);
    // The cache gets a pointer into the host's stored bytes, not a copy. A file that is unknown or
    // not loadable sets it to null, replacing whatever the cache held before.
    cache->data = found == C().group_files_.end() || !Loadable(found->second) ? nullptr : found->second.data();
  }
  static void *ModelData(model_s *model) {
    Log(4);
    return model ? model->cache.data : nullptr;
  }
  static model_s *ModelForIndex(int index) {
    Log(5, Words(index));
    return C().model(index);
  }
  static cl_entity_s *CurrentEntity() {
    Log(6);
    return C().currentEntity;
  }
  static player_info_s *PlayerInfo(int slot) {
    Log(7, Words(slot));
    return slot >= 0 && slot < 64 ? &C().playerInfos[slot] : nullptr;
  }
  static entity_state_s *PlayerState(int slot) {
    Log(8, Words(slot));
    return slot >= 0 && slot < 64 ? &C().playerStates[slot] : nullptr;
  }
  static void Times(int *frame, double *current, double *previous) {
    Log(10);
    *frame = C().frameCount;
    *current = C().currentTime;
    *previous = C().previousTime;
  }
  static cvar_t *FindVariable(const char *name) {
    Log(11, name ? name : "(null)");
    return name ? C().console.find(name) : nullptr;
  }
  static void ViewInfo(float *origin, float *up, float *right, float *forward) {
    Log(12);
    // The copies treat a Vector as three consecutive floats, so each output must have room for
    // three.
    std::memcpy(origin, &C().viewOrigin, sizeof(Vector));
    std::memcpy(up, &C().viewUp, sizeof(Vector));
    std::memcpy(right, &C().viewRight, sizeof(Vector));
    std::memcpy(forward, &C().viewForward, sizeof(Vector));
  }
  static model_s *ShellSprite() {
    Log(13);
    return &C().shellSprite;
  }
  // Hands out the addresses of the host's own counters, so whatever the library adds to them shows
  // up directly in `modelsDrawn` and `modelsConsidered`.
  static void ModelCounters(int **drawn, int **considered) {
    Log(14);
    *drawn = &C().modelsDrawn;
    *considered = &C().modelsConsidered;
  }
  static void AliasScale(float *x, float *y) {
    Log(15);
    *x = C().aliasScaleX;
    *y = C().aliasScaleY;
  }
  static studio_matrix_t *BoneTransforms() {
    Log(16);
    return C().boneTransforms;
  }
  static studio_matrix_t *LightTransforms() {
    Log(17);
    return C().lightTransforms;
  }
  static studio_matrix_t *AliasTransform() {
    Log(18);
    // A single matrix needs its address taken, whereas `boneTransforms` is an array of matrices
    // and decays to a pointer to its first. Both give the library the same pointer type.
    return &C().aliasTransform;
  }
  static studio_matrix_t *RotationMatrix() {
    Log(19);
    return &C().rotationMatrix;
  }
  // No geometry is chosen here: both results are set to null, and a caller may pass null for one
  // it does not want.
  static void SetupSubModel(int part, void **body_part, void **sub_model) {
    Log(20, Words(part));
    if (body_part) *body_part = nullptr;
    if (sub_model) *sub_model = nullptr;
  }
  static int CheckBounds() {
    Log(21);
    // Scripted answers are used up one per call before the fixed one applies. With
    // `scriptedBounds` holding false, true and `boundsVisible` false, three calls answer 0, 1, 0.
    if (!C().scriptedBounds.empty()) {
      const bool visible = C().scriptedBounds.front();
      C().scriptedBounds.pop_front();
      return visible ? 1 : 0;
    }
    return C().boundsVisible ? 1 : 0;
  }
  static void DynamicLight(cl_entity_s *, alight_s *) { Log(22); }
  static void EntityLight(alight_s *) { Log(23); }
  static void SetupLighting(alight_s *) { Log(24); }
  static void DrawPoints() { Log(25); }
  static void DrawHulls() { Log(26); }
  static void DrawAbsBox() { Log(27); }
  static void DrawBones() { Log(28); }
  static void SetRemapColors(int top, int bottom) { Log(30, Words(top, bottom)); }
  static model_s *PlayerModel(int slot) {
    Log(31, Words(slot));
    // A slot left at 0 in `playerModels` gives null, because `model` counts from 1.
    return slot >= 0 && slot < 64 ? C().model(C().playerModels[slot]) : nullptr;
  }
  static void ClientEvents() { Log(32); }
  static int ForceFaceFlags() {
    Log(33);
    return C().forceFaceFlags;
  }
  static void SetForceFaceFlags(int flags) {
    Log(34, Words(flags));
    // Kept so that a later ForceFaceFlags call reads back what the library set.
    C().forceFaceFlags = flags;
  }
  static void SetHeader(void *) { Log(35); }
  static void SetRenderModel(model_s *) { Log(36); }
  static void SetupRenderer(int mode) { Log(37, Words(mode)); }
  static void RestoreRenderer() { Log(38); }
  static void SetShellOrigin() { Log(39); }
  static int IsHardware() {
    Log(40);
    return C().hardware ? 1 : 0;
  }
  static void DrawShadow() { Log(41); }
  static void SetRenderMode(int mode) { Log(42, Words(mode)); }

  // Main-table and triangle slots the renderer uses.
  static cl_entity_s *EntityByIndex(int index) {
    // The flag is tested before the text is built, so a switched-off log costs neither the
    // formatting nor the record.
    if (C().logCalls) C().record(ClientCall::Main, 53, Words(index));
    return C().entity(index);
  }
  static cl_entity_s *LocalPlayer() {
    if (C().logCalls) C().record(ClientCall::Main, 51, {});
    // The test for 0 matters because `entity(0)` is a real entity, the world, and would otherwise
    // be returned as the player.
    return C().localPlayer > 0 ? C().entity(C().localPlayer) : nullptr;
  }
  static cl_entity_s *ViewModel() {
    C().record(ClientCall::Main, 52, {});
    return &C().viewModel;
  }
  static float RandomFloat(float low, float high) {
    if (C().logCalls) C().record(ClientCall::Main, 67, Words(low, high));
    return NextRandomFloat(C().randomState, C().scriptedLongs, C().scriptedFloats, low, high);
  }
  static void CalcShake() { C().record(ClientCall::Main, 55, {}); }
  static void ApplyShake(float *, float *, float factor) { C().record(ClientCall::Main, 56, Words(factor)); }
  static int PointContents(const float *point, int *true_contents) {
    if (C().logCalls) C().record(ClientCall::Main, 57, Words(point[0], point[1], point[2]));
    const int contents = ContentsOfBoxes(C().worldBoxes, Vector(point));
    // Both answers are the same value; the boxes make no distinction between plain and true
    // contents.
    if (true_contents) *true_contents = contents;
    return contents;
  }
  static int WaterEntity(const float *) {
    C().record(ClientCall::Main, 58, {});
    return C().waterEntity;
  }
  // The result lives in `lastTrace`, which the next call overwrites, so a caller that needs two
  // traces must copy the first. The flags and the ignored entity are logged but do not affect the
  // sweep.
  static pmtrace_s *TraceLine(const float *start, const float *end, int flags, int hull, int ignore) {
    if (C().logCalls) C().record(ClientCall::Main, 59, Words(flags, hull, ignore));
    const BoxSweep sweep = SweepSolidBoxes(C().worldBoxes, Vector(start), Vector(end), hull);
    pmtrace_s &trace = C().lastTrace;
    // Resetting first keeps fields not filled in below from carrying over from the previous trace.
    trace = pmtrace_s{};
    trace.all_solid = sweep.all_solid;
    trace.start_solid = sweep.start_solid;
    trace.fraction = sweep.fraction;
    for (int i = 0; i < 3; ++i) {
      // The end point is the start moved along the line by the fraction: from 0 to 100 on one axis
      // with fraction 0.25 it is 25.
      trace.end_position[i] = start[i] + (end[i] - start[i]) * sweep.fraction;
      trace.plane_normal[i] = sweep.normal[i];
    }
    // Starting inside a solid counts as touching the world even if the fraction is 1; a clear path
    // gives -1.
    trace.entity = sweep.fraction < 1 || sweep.start_solid ? 0 : -1;
    return &trace;
  }
  static void WeaponAnim(int sequence, int body) { C().record(ClientCall::Main, 66, Words(sequence, body)); }
  static int FindModelIndex(const char *name) {
    C().record(ClientCall::Events, 3, name ? name : "(null)");
    // Walks the indices from 1 until `model` answers null. If a path was registered twice the
    // lower index wins, and 0 means not found. A null name ends the loop before strcmp sees it.
    for (int i = 1; name && C().model(i); ++i)
      if (std::strcmp(C().model(i)->name, name) == 0) return i;
    return 0;
  }
};

// Fills slots in three tables: the studio table, the main table and one entry of the event table.
// The slots are plain function pointers with no object attached, so the static functions find
// their host through `ClientHost::current()`.
void ClientHost::buildStudioServices() {
  using S = ClientStudioServices;
  engine_studio_api_s &t = studio_;
  t.allocCleared = S::AllocCleared;
  t.cacheData = S::CacheData;
  t.loadCache = S::LoadCache;
  t.modelData = S::ModelData;
  t.modelForIndex = S::ModelForIndex;
  t.currentEntity = S::CurrentEntity;
  t.playerInfo = S::PlayerInfo;
  t.playerState = S::PlayerState;
  t.times = S::Times;
  t.findVariable = S::FindVariable;
  t.viewInfo = S::ViewInfo;
  t.shellSprite = S::ShellSprite;
  t.modelCounters = S::ModelCounters;
  t.aliasScale = S::AliasScale;
  t.boneTransforms = S::BoneTransforms;
  t.lightTransforms = S::LightTransforms;
  t.aliasTransform = S::AliasTransform;
  t.rotationMatrix = S::RotationMatrix;
  t.setupSubModel = S::SetupSubModel;
  t.checkBounds = S::CheckBounds;
  t.dynamicLight = S::DynamicLight;
  t.entityLight = S::EntityLight;
  t.setupLighting = S::SetupLighting;
  t.drawPoints = S::DrawPoints;
  t.drawHulls = S::DrawHulls;
  t.drawAbsBox = S::DrawAbsBox;
  t.drawBones = S::DrawBones;
  t.setRemapColors = S::SetRemapColors;
  t.playerModel = S::PlayerModel;
  t.clientEvents = S::ClientEvents;
  t.forceFaceFlags = S::ForceFaceFlags;
  t.setForceFaceFlags = S::SetForceFaceFlags;
  t.setHeader = S::SetHeader;
  t.setRenderModel = S::SetRenderModel;
  t.setupRenderer = S::SetupRenderer;
  t.restoreRenderer = S::RestoreRenderer;
  t.setShellOrigin = S::SetShellOrigin;
  t.isHardware = S::IsHardware;
  t.drawShadow = S::DrawShadow;
  t.setRenderMode = S::SetRenderMode;

  table_.get_local_player = S::LocalPlayer;
  table_.get_view_model = S::ViewModel;
  table_.get_entity_by_index = S::EntityByIndex;
  table_.random_float = S::RandomFloat;
  table_.calc_shake = S::CalcShake;
  table_.apply_shake = S::ApplyShake;
  table_.point_contents = S::PointContents;
  table_.water_entity = S::WaterEntity;
  table_.trace_line = S::TraceLine;
  table_.weapon_anim = S::WeaponAnim;
  events_.find_model_index = S::FindModelIndex;
}

// Answers the new model's index, which is the count after adding: the first model gets 1.
// Registering a path again adds another model rather than replacing the first.
int ClientHost::addStudioModelBytes(const std::string &path, std::vector<uint8_t> bytes) {
  StudioModel model;
  model.record = std::make_unique<model_s>();
  std::memset(model.record.get(), 0, sizeof(model_s));
  // Copies at most one byte less than the field, so the zeroed last byte stays as terminator. A
  // longer path is cut, and FindModelIndex then matches only the cut name.
  std::strncpy(model.record->name, path.c_str(), sizeof(model.record->name) - 1);
  model.record->type = 3;
  model.bytes = std::move(bytes);
  models_.push_back(std::move(model));
  // The record points into the bytes, which keep their place once stored.
  std::vector<uint8_t> &stored = models_.back().bytes;
  // Taken only after the move into `models_`. Later growth moves the vectors along with their
  // buffers, so the pointer holds. Bytes that are not loadable still take an index, with null
  // data.
  models_.back().record->cache.data = Loadable(stored) ? stored.data() : nullptr;
  return static_cast<int>(models_.size());
}

int ClientHost::addStudioModel(const std::string &path, const StudioModelDesc &desc) {
  return addStudioModelBytes(path, BuildStudioModel(desc));
}

// Caches filled by LoadCache point into the stored bytes, so register a file before the library
// loads it and leave it in place afterwards.
void ClientHost::addStudioGroupFile(const std::string &path, std::vector<uint8_t> bytes) {
  group_files_[path] = std::move(bytes);
}

model_s *ClientHost::model(int index) {
  if (index < 1 || static_cast<size_t>(index) > models_.size()) return nullptr;
  return models_[static_cast<size_t>(index) - 1].record.get();
}

// `levelName` is read during this call, so set it beforehand. A second call replaces the text but
// keeps the same model record.
void ClientHost::setWorldEntities(const std::string &text) {
  world_entities_.assign(text.begin(), text.end());
  // The model carries a bare char pointer with no length, so the text needs its terminator.
  world_entities_.push_back('\0');
  if (!world_model_) {
    world_model_ = std::make_unique<model_s>();
    std::memset(world_model_.get(), 0, sizeof(model_s));
  }
  std::snprintf(world_model_->name, sizeof(world_model_->name), "maps/%s.bsp", levelName.c_str());
  // Assigned on every call, since storing a longer text may have moved the buffer.
  world_model_->entities = world_entities_.data();
  entity(0)->model = world_model_.get();
}

// Each entity is allocated separately, so pointers handed out stay valid as others are added.
// There is no upper limit: asking for an unused index creates a zeroed entity, and only a negative
// one gives null.
cl_entity_s *ClientHost::entity(int index) {
  if (index < 0) return nullptr;
  std::unique_ptr<cl_entity_s> &slot = entities_[index];
  if (!slot) {
    slot = std::make_unique<cl_entity_s>();
    std::memset(slot.get(), 0, sizeof(cl_entity_s));
    slot->index = index;
    if (index == 0) slot->curstate.solid = 4;  // the world
  }
  return slot.get();
}

int ClientHost::getStudioModelInterface(int version) {
  // Cleared first so that a refused or absent interface leaves null rather than the pointer from
  // an earlier request.
  studioInterface = nullptr;
  if (!entries_.HUD_GetStudioModelInterface) return 0;
  return entries_.HUD_GetStudioModelInterface(version, &studioInterface, &studio_);
}

std::vector<int> ClientHost::studioCalls() const {
  std::vector<int> slots;
  // Slots the renderer calls through the main table, such as EntityByIndex, are filed under Main
  // and do not appear here.
  for (const ClientCall &call : calls)
    if (call.table == ClientCall::Studio) slots.push_back(call.slot);
  return slots;
}

}  // namespace vt::host
