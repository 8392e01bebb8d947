// The client engine's event, sound and prediction services: scripts
// precached by name, events played through the library's own hooks, sounds
// logged, and predicted commands run through HUD_PostRunCmd.
#include <cstring>

#include "client_services.h"
#include "usercmd.h"
#include "world.h"

namespace vt::host {

namespace {

using client_services::C;
using client_services::Words;

// Turns a null pointer into printable text, so the log lines and the std::string fields filled
// from it never see null. LoadModel and PrecacheEvent still test the name itself, as a null must
// not be registered.
const char *Text(const char *text) { return text ? text : "(null)"; }

// A null pointer reads as 0 0 0, so in the logs a position that was not given looks the same as
// one at the origin.
Vector VectorOf(const float *v) { return v ? Vector(v[0], v[1], v[2]) : Vector(0, 0, 0); }

}  // namespace

// Static functions, because the library is handed plain function pointers. Each records its call
// under a table and slot number first, then stores what it was asked in a list that can be read
// back.
struct ClientEventServices {
  static void AngleVectorsOf(const float *angles, float *forward, float *right, float *up) {
    // The text of this call is built only while logging is on; the other services here call record
    // every time.
    if (C().logCalls) C().record(ClientCall::Main, 24, Words(angles[0], angles[1], angles[2]));
    AngleVectors(angles, forward, right, up);
  }
  // A model the host was not given is registered without data.
  static model_s *LoadModel(const char *name, int *index) {
    C().record(ClientCall::Main, 60, Text(name));
    int found = 0;
    // Models are numbered from 1 and the walk ends at the first number without one, which leaves 0
    // free to mean not found. A null name skips the loop altogether.
    for (int i = 1; name && C().model(i) && !found; ++i)
      if (std::strcmp(C().model(i)->name, name) == 0) found = i;
    if (!found && name) found = C().addStudioModelBytes(name, {});
    // The caller may pass no index. After a null name the index written is 0.
    if (index) *index = found;
    return C().model(found);
  }
  static void PlaySoundAt(const char *sample, const float *origin, float volume) {
    C().record(ClientCall::Main, 63, Words(Text(sample), volume));
    ClientSound sound;
    sound.origin = VectorOf(origin);
    sound.sample = Text(sample);
    sound.volume = volume;
    C().sounds.push_back(sound);
  }
  // Gives a script its place in eventScripts plus one, so 0 can stand for no script. The first
  // name gets 1, a second one 2, and the first name asked for again gets 1.
  static unsigned short PrecacheEvent(int type, const char *name) {
    C().record(ClientCall::Main, 64, Words(type, Text(name)));
    if (!name) return 0;
    std::vector<std::string> &scripts = C().eventScripts;
    for (size_t i = 0; i < scripts.size(); ++i)
      if (scripts[i] == name) return static_cast<unsigned short>(i + 1);
    // Added at the end only, since indices already handed out are positions in this list;
    // inserting or erasing would make them name other scripts.
    scripts.emplace_back(name);
    return static_cast<unsigned short>(scripts.size());
  }
  // Logs the event and then runs its hook at once, within this call; the delay is kept in the log
  // entry but does not postpone the hook. The edict is not used: the event is always played as
  // coming from the local player.
  static void PlaybackEvent(int flags, const edict_s *, unsigned short index, float delay, const float *origin,
                            const float *angles, float f1, float f2, int i1, int i2, int b1, int b2) {
    C().record(ClientCall::Main, 65, Words(flags, index, delay, f1, f2, i1, i2, b1, b2));
    ClientPlayedEvent played;
    played.flags = flags;
    played.index = index;
    // Index 2 names eventScripts[1]. Index 0, or one past the list, leaves the script empty, and
    // then no hook is looked up below.
    if (index >= 1 && index <= C().eventScripts.size()) played.script = C().eventScripts[index - 1u];
    played.delay = delay;
    played.origin = VectorOf(origin);
    played.angles = VectorOf(angles);
    played.f1 = f1;
    played.f2 = f2;
    played.i1 = i1;
    played.i2 = i2;
    played.b1 = b1;
    played.b2 = b2;
    // Logged before the hook runs, so an event the hook plays in its turn comes after this one in
    // the list.
    C().playedEvents.push_back(played);
    event_args_s args{};
    args.flags = flags;
    args.entindex = C().localPlayer;
    args.origin = played.origin;
    args.angles = played.angles;
    args.fparam1 = f1;
    args.fparam2 = f2;
    args.iparam1 = i1;
    args.iparam2 = i2;
    args.bparam1 = b1;
    args.bparam2 = b2;
    // The result is not needed: a script without a hook simply leaves its log entry.
    if (!played.script.empty()) C().playEvent(played.script, args);
  }
  static void PlaySound(int entity, const float *origin, int channel, const char *sample, float volume,
                        float attenuation, int flags, int pitch) {
    C().record(ClientCall::Events, 1, Words(entity, channel, Text(sample), volume, attenuation, flags, pitch));
    // The braces fill ClientSound in the order its fields are declared, so a reordering there has
    // to be followed here.
    C().sounds.push_back({entity, VectorOf(origin), channel, Text(sample), volume, attenuation, flags, pitch, false});
  }
  // A stop goes into the same list as the sounds played, marked by its stop flag, so the order of
  // starts and stops can be read back.
  static void StopSound(int entity, int channel, const char *sample) {
    C().record(ClientCall::Events, 2, Words(entity, channel, Text(sample)));
    ClientSound sound;
    sound.entity = entity;
    sound.channel = channel;
    sound.sample = Text(sample);
    sound.stop = true;
    C().sounds.push_back(sound);
  }
  static int IsLocal(int player) {
    C().record(ClientCall::Events, 4, Words(player));
    // The library counts players from 0 here while localPlayer counts from 1: with localPlayer 1,
    // player 0 is the local one.
    return player + 1 == C().localPlayer ? 1 : 0;
  }
  static void KillEvents(int entity, const char *script) {
    C().record(ClientCall::Events, 21, Words(entity, Text(script)));
    // Only notes the request; entries in playedEvents stay as they are.
    C().killedEvents.emplace_back(entity, Text(script));
  }
  static void LocalPlayerViewHeight(float *out) {
    C().record(ClientCall::Events, 6, {});
    for (int i = 0; i < 3; ++i) out[i] = C().localViewHeight[i];
  }
};

// Traces and the world's physics entities.
struct ClientTraceServices {
  // Movement hulls (0 standing, 1 ducked, 2 point, 3 large) as the world's
  // sweep numbers them (0 point, 1 human, 2 large, 3 head).
  static int ServerHull(int hull) {
    // Indexed by the movement hull: ducked, 1, gives 3 (head), and point, 2, gives 0.
    static const int kServerHull[4] = {1, 3, 0, 2};
    // A number outside 0 to 3 falls back to 1, the same hull as standing.
    return hull >= 0 && hull < 4 ? kServerHull[hull] : 1;
  }
  static int IndexFromTrace(pmtrace_s *trace) {
    C().record(ClientCall::Events, 8, {});
    // Gives back what PlayerTrace left in the record: the number of the entity hit, or -1 for a
    // miss. A missing trace also counts as a miss.
    return trace ? trace->entity : -1;
  }
  static physent_s *GetPhysEnt(int index) {
    C().record(ClientCall::Events, 9, Words(index));
    auto found = C().physents.find(index);
    // Entity 0, the world, is made the first time it is asked for and kept, so later calls get the
    // same record. Any other index has to be in physents already, or the answer is null.
    if (found == C().physents.end() && index == 0) {
      physent_s world{};
      world.solid = 4;
      found = C().physents.emplace(0, world).first;
    }
    return found == C().physents.end() ? nullptr : &found->second;
  }
  static void SetupPlayerPrediction(int run, int local) { C().record(ClientCall::Events, 10, Words(run, local)); }
  static void PushPmStates() {
    C().record(ClientCall::Events, 11, {});
    // No state is saved or restored; only the depth is counted, so a push without its pop leaves
    // it raised.
    ++C().pmStateDepth;
  }
  static void PopPmStates() {
    C().record(ClientCall::Events, 12, {});
    --C().pmStateDepth;
  }
  static void SetSolidPlayers(int skip) { C().record(ClientCall::Events, 13, Words(skip)); }
  static void SetTraceHull(int hull) {
    C().record(ClientCall::Events, 14, Words(hull));
    // Stays in force for the PlayerTrace calls that follow, until it is set again.
    C().traceHull = hull;
  }
  // The nearest solid box the hull meets names the entity hit.
  static void PlayerTrace(const float *start, const float *end, int flags, int ignore, pmtrace_s *trace) {
    C().record(ClientCall::Events, 15, Words(flags, ignore));
    *trace = pmtrace_s{};
    // Fraction 1 with entity -1 is the answer for a miss. It has to be set before the loop, where
    // a box must come in below the fraction so far to be taken.
    trace->fraction = 1;
    trace->entity = -1;
    // A box the trace starts in but leaves marks it start-solid and is passed
    // through; one it never leaves holds the whole trace.
    for (const WorldBox &box : C().worldBoxes) {
      // Once a box has held the whole trace the remaining ones are skipped, so that its entity and
      // fraction stand.
      if (box.contents != -2 || trace->all_solid) continue;
      // Boxes are swept one at a time, so that the result can be tied to the entity of the box
      // that gave it.
      const BoxSweep sweep = SweepSolidBoxes({box}, VectorOf(start), VectorOf(end), ServerHull(C().traceHull));
      // Set before the test for the nearest box, as a box the trace starts in and leaves must
      // count even if it is not the one hit.
      if (sweep.start_solid) trace->start_solid = 1;
      // On equal fractions the earlier box stays: of two met at 0.5 the first in worldBoxes names
      // the entity. A box that holds the whole trace is taken whatever its fraction.
      if (!sweep.all_solid && sweep.fraction >= trace->fraction) continue;
      trace->fraction = sweep.fraction;
      trace->all_solid = sweep.all_solid;
      trace->entity = box.entity;
      for (int i = 0; i < 3; ++i) trace->plane_normal[i] = sweep.normal[i];
    }
    // Worked out from the final fraction: from 0 to 100 with fraction 0.25 ends at 25, and a miss
    // ends at the end point.
    for (int i = 0; i < 3; ++i) trace->end_position[i] = start[i] + (end[i] - start[i]) * trace->fraction;
  }
  static const char *TraceTexture(int entity, const float *start, const float *end) {
    C().record(ClientCall::Events, 19, Words(entity));
    const WorldBox *box = TexturedBoxOnLine(C().worldBoxes, entity, VectorOf(start), VectorOf(end));
    // The text belongs to the box, so the pointer is good only while that box and its texture stay
    // unchanged.
    return box ? box->texture.c_str() : nullptr;
  }
};

// Effects: logged in order; the ones that make temporary entities hand out
// records of the host's pool.
struct ClientEffectServices {
  // Appends one entry to effectsMade. DecalShoot, SpriteTrail and Beam then complete that entry
  // through back(), so nothing may be logged between their call and those writes.
  static void Log(int slot, const Vector &a, const Vector &b = Vector(0, 0, 0), int model = 0) {
    C().record(ClientCall::Effects, slot, Words(a.x, a.y, a.z, b.x, b.y, b.z, model));
    ClientHost::Effect effect;
    effect.slot = slot;
    effect.a = a;
    effect.b = b;
    effect.model = model;
    C().effectsMade.push_back(effect);
  }
  static void BulletImpactParticles(const float *position) { Log(8, VectorOf(position)); }
  // The kind travels in the model field of the log entry, as it does for RocketTrail; SparkEffect
  // puts its count there.
  static void MuzzleFlash(const float *position, int kind) { Log(19, VectorOf(position), {}, kind); }
  static void RocketTrail(const float *start, const float *end, int kind) {
    Log(30, VectorOf(start), VectorOf(end), kind);
  }
  static void SparkEffect(const float *position, int count, int, int) { Log(33, VectorOf(position), {}, count); }
  static void SparkShower(const float *position) { Log(34, VectorOf(position)); }
  static TEMPENTITY *Tracer(const float *start, const float *end) {
    Log(43, VectorOf(start), VectorOf(end));
    return C().newTempEntity(VectorOf(start), 0);
  }
  static TEMPENTITY *TempModel(const float *origin, const float *velocity, const float *angles, float life,
                               int model, int sound) {
    // Logged before the pool is asked, so the effect shows in effectsMade even when no record was
    // left for it.
    Log(48, VectorOf(origin), VectorOf(velocity), model);
    TEMPENTITY *entity = C().newTempEntity(VectorOf(origin), model);
    if (!entity) return nullptr;
    // An absolute time: at clientTime 10 a life of 2.5 gives 12.5.
    entity->die = C().clientTime + life;
    entity->hitSound = sound;
    // For temporary entities baseline.origin holds the velocity; the position is in entity.origin,
    // set by newTempEntity.
    entity->entity.baseline.origin = VectorOf(velocity);
    entity->entity.angles = VectorOf(angles);
    return entity;
  }
  static TEMPENTITY *TempSprite(const float *origin, const float *direction, float scale, int model, int mode,
                                int fx, float alpha, float life, int flags) {
    Log(50, VectorOf(origin), VectorOf(direction), model);
    TEMPENTITY *entity = C().newTempEntity(VectorOf(origin), model);
    if (!entity) return nullptr;
    entity->flags = flags;
    entity->die = C().clientTime + life;
    entity->entity.baseline.origin = VectorOf(direction);
    entity->entity.curstate.scale = scale;
    entity->entity.curstate.rendermode = mode;
    entity->entity.curstate.renderfx = fx;
    // From 0..1 to 0..255, cut rather than rounded: 0.5 gives 127.
    entity->entity.curstate.renderamt = static_cast<int>(alpha * 255);
    return entity;
  }
  static int DecalIndex(int id) {
    C().record(ClientCall::Effects, 51, Words(id));
    return id;
  }
  // Numbers decal names from 1 in the order first asked for, as PrecacheEvent does for scripts. A
  // null name is not refused here: it is entered as "(null)" and gets a number of its own.
  static int DecalIndexFromName(const char *name) {
    C().record(ClientCall::Effects, 52, Text(name));
    std::vector<std::string> &names = C().decalNames;
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == Text(name)) return static_cast<int>(i + 1);
    names.emplace_back(Text(name));
    return static_cast<int>(names.size());
  }
  static void DecalShoot(int texture, int entity, int model, const float *position, int) {
    Log(53, VectorOf(position), {}, model);
    const std::vector<std::string> &names = C().decalNames;
    // The lower bound is tested first, so a negative texture never reaches the cast. A number that
    // was not handed out leaves the name empty.
    if (texture >= 1 && static_cast<size_t>(texture) <= names.size()) C().effectsMade.back().name = names[texture - 1u];
    C().effectsMade.back().entity = entity;
  }
  static void SpriteTrail(int type, const float *start, const float *end, int model, int count, float life,
                          float size, float amplitude, int brightness, float speed) {
    Log(40, VectorOf(start), VectorOf(end), model);
    // Readers find these by position, so the order is part of the log's format; Beam uses a
    // different one.
    C().effectsMade.back().values = {static_cast<float>(type), static_cast<float>(count), life, size, amplitude,
                                     static_cast<float>(brightness), speed};
  }
  // Every beam is logged with its look and handed a record of the host's.
  static BEAM *Beam(int slot, const Vector &start, const Vector &end, int startEntity, int endEntity, int model,
                    float life, float width, float amplitude, float brightness, float speed, int startFrame,
                    float frameRate, float r, float g, float b) {
    Log(slot, start, end, model);
    // The reference stays good to the end of the function because newBeam does not add to
    // effectsMade.
    ClientHost::Effect &effect = C().effectsMade.back();
    effect.entity = startEntity;
    effect.endEntity = endEntity;
    effect.values = {life, width, amplitude, brightness, speed, static_cast<float>(startFrame), frameRate, r, g, b};
    // The log entry and the library share one record, so what the library changes in the beam
    // later can be seen through the entry.
    effect.beam = C().newBeam(start, end, life);
    return effect.beam;
  }
  static BEAM *BeamEntPoint(int startEntity, const float *end, int model, float life, float width, float amplitude,
                            float brightness, float speed, int startFrame, float frameRate, float r, float g,
                            float b) {
    // A beam that starts at an entity has no start point of its own, so zeros are logged and the
    // entity number tells where it begins.
    return Beam(57, Vector(0, 0, 0), VectorOf(end), startEntity, 0, model, life, width, amplitude, brightness, speed,
                startFrame, frameRate, r, g, b);
  }
  static BEAM *BeamEnts(int startEntity, int endEntity, int model, float life, float width, float amplitude,
                        float brightness, float speed, int startFrame, float frameRate, float r, float g, float b) {
    return Beam(58, Vector(0, 0, 0), Vector(0, 0, 0), startEntity, endEntity, model, life, width, amplitude,
                brightness, speed, startFrame, frameRate, r, g, b);
  }
  static BEAM *BeamPoints(const float *start, const float *end, int model, float life, float width,
                          float amplitude, float brightness, float speed, int startFrame, float frameRate, float r,
                          float g, float b) {
    return Beam(62, VectorOf(start), VectorOf(end), 0, 0, model, life, width, amplitude, brightness, speed,
                startFrame, frameRate, r, g, b);
  }
  static dlight_s *AllocDlight(int key) {
    C().record(ClientCall::Effects, 64, Words(key));
    // Asking again with the same key gives the same record, wiped first, so nothing of the earlier
    // light remains.
    dlight_s &light = C().dlights[key];
    light = dlight_s{};
    light.key = key;
    return &light;
  }
};

// Takes the head of the free list, or grows the pool up to kMaxTempEntities, and puts the record
// at the head of the active list: after A and then B the list runs B, A. Returns null at the
// limit, with both lists untouched.
TEMPENTITY *ClientHost::newTempEntity(const Vector &origin, int model) {
  TEMPENTITY *entity = freeTempEntities;
  if (entity) {
    // The free list must move on before the record is wiped below, as wiping clears the next
    // pointer it is read from.
    freeTempEntities = entity->next;
  } else {
    if (temp_entities_.size() >= static_cast<size_t>(kMaxTempEntities)) return nullptr;
    // The address goes into the lists and out to the library, so the container must not move its
    // elements when it grows.
    entity = &temp_entities_.emplace_back();
  }
  *entity = TEMPENTITY{};
  entity->entity.origin = origin;
  entity->entity.curstate.origin = origin;
  entity->entity.curstate.modelindex = model;
  // The parameter hides the member function of the same name, hence this->.
  entity->entity.model = this->model(model);
  entity->next = activeTempEntities;
  activeTempEntities = entity;
  return entity;
}

// Runs one update of the temporary entities by the library and collects what it shows. The visible
// list is emptied first, so it holds the last update only, and stays empty when the library has no
// such entry.
void ClientHost::runTempEntities(double frametime, double time, double gravity) {
  visibleTempEntities.clear();
  if (!entries_.HUD_TempEntUpdate) return;
  // These lambdas capture nothing, so that they can be passed as plain function pointers. The
  // entity is listed whatever the answer, which comes from tempEntitiesVisible.
  auto addVisible = [](cl_entity_s *entity) -> int {
    C().visibleTempEntities.push_back(entity);
    return C().tempEntitiesVisible ? 1 : 0;
  };
  auto playHitSound = [](TEMPENTITY *entity, float damp) { C().tempEntityHitSounds.emplace_back(entity, damp); };
  // Set before the call, so that entities made during the update count their life from the new
  // time.
  clientTime = static_cast<float>(time);
  // The heads of both lists go by address, so the library can move finished entities from the
  // active to the free list, where newTempEntity picks them up again.
  entries_.HUD_TempEntUpdate(frametime, time, gravity, &freeTempEntities, &activeTempEntities, addVisible,
                             playHitSound);
}

// Each call adds a new record; beams are not taken from a free list as temporary entities are.
BEAM *ClientHost::newBeam(const Vector &source, const Vector &target, float life) {
  BEAM &beam = beams_.emplace_back();
  beam = BEAM{};
  beam.source = source;
  beam.target = target;
  beam.die = clientTime + life;
  return &beam;
}

std::vector<const ClientHost::Effect *> ClientHost::effectsOf(int slot) const {
  std::vector<const Effect *> found;
  // The result keeps the order of logging and points into effectsMade, so it should be read before
  // that list changes.
  for (const Effect &effect : effectsMade)
    if (effect.slot == slot) found.push_back(&effect);
  return found;
}

// Only the entries named here are set. The slot numbers the services record are written out in
// each of them and do not follow from these assignments, so both need care when a table changes.
void ClientHost::buildEventServices() {
  using S = ClientEventServices;
  table_.angle_vectors = S::AngleVectorsOf;
  table_.load_model = S::LoadModel;
  table_.play_sound_at = S::PlaySoundAt;
  table_.precache_event = S::PrecacheEvent;
  table_.playback_event = S::PlaybackEvent;
  events_.play_sound = S::PlaySound;
  events_.stop_sound = S::StopSound;
  events_.is_local = S::IsLocal;
  events_.local_player_view_height = S::LocalPlayerViewHeight;
  events_.kill_events = S::KillEvents;
  using T = ClientTraceServices;
  events_.index_from_trace = T::IndexFromTrace;
  events_.get_phys_ent = T::GetPhysEnt;
  events_.setup_player_prediction = T::SetupPlayerPrediction;
  events_.push_pm_states = T::PushPmStates;
  events_.pop_pm_states = T::PopPmStates;
  events_.set_solid_players = T::SetSolidPlayers;
  events_.set_trace_hull = T::SetTraceHull;
  events_.player_trace = T::PlayerTrace;
  events_.trace_texture = T::TraceTexture;
  using E = ClientEffectServices;
  effects_.bullet_impact_particles = E::BulletImpactParticles;
  effects_.muzzle_flash = E::MuzzleFlash;
  effects_.rocket_trail = E::RocketTrail;
  effects_.spark_effect = E::SparkEffect;
  effects_.spark_shower = E::SparkShower;
  effects_.tracer = E::Tracer;
  effects_.temp_model = E::TempModel;
  effects_.temp_sprite = E::TempSprite;
  effects_.decal_index = E::DecalIndex;
  effects_.decal_index_from_name = E::DecalIndexFromName;
  effects_.decal_shoot = E::DecalShoot;
  effects_.alloc_dlight = E::AllocDlight;
  effects_.sprite_trail = E::SpriteTrail;
  effects_.beam_ent_point = E::BeamEntPoint;
  effects_.beam_ents = E::BeamEnts;
  effects_.beam_points = E::BeamPoints;
}

// Runs the hook registered for the script, and returns false if there is none or the one entered
// is empty.
bool ClientHost::playEvent(const std::string &script, const event_args_s &args) {
  const auto hook = eventHooks.find(script);
  if (hook == eventHooks.end() || !hook->second) return false;
  // The hook takes a pointer it may write through; the copy keeps the caller's arguments as they
  // were.
  event_args_s copy = args;
  hook->second(&copy);
  return true;
}

void ClientHost::playerMoveInit() {
  // A second call replaces the record and frees the old one, so a pointer the library kept from
  // the first no longer holds.
  player_move_ = std::make_unique<playermove_s>();
  player_move_->load_file = [](const char *path, int, int *length) -> unsigned char * {
    // Starts at 0, so the length reported is 0 if loadFile leaves it unset.
    int size = 0;
    uint8_t *bytes = C().files.loadFile(path, &size);
    if (length) *length = size;
    return bytes;
  };
  player_move_->free_file = FileSystem::FreeFile;
  // Comes last, as the library may already load and free files through the record during this
  // call.
  if (entries_.HUD_PlayerMoveInit) entries_.HUD_PlayerMoveInit(player_move_.get());
}

// Runs one command on copies of the state. Both sides start as the acknowledged state, so without
// the entry point, or where the library writes nothing, that state comes back. Several commands
// are predicted by passing each result in as the next start.
local_state_s ClientHost::predictCommand(const local_state_s &acknowledged, const usercmd_s &cmd, bool firstTime,
                                         double time, unsigned int randomSeed) {
  local_state_s from = acknowledged;
  local_state_s to = acknowledged;
  usercmd_s command = cmd;
  if (entries_.HUD_PostRunCmd) entries_.HUD_PostRunCmd(&from, &to, &command, firstTime ? 1 : 0, time, randomSeed);
  return to;
}

// Builds the state predictCommand starts from out of a snapshot. If no entity has the slot's
// number, playerstate keeps its initial value; if several do, the last one counts.
local_state_s AcknowledgedState(const ClientSnapshot &snapshot, int slot) {
  local_state_s state{};
  for (const entity_state_s &entity : snapshot.entities)
    if (entity.number == slot) state.playerstate = entity;
  state.client = snapshot.client;
  for (int i = 0; i < MAX_WEAPON_DATA; ++i) state.weapondata[i] = snapshot.weapons[i];
  return state;
}

}  // namespace vt::host
