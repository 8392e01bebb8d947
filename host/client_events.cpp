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

const char *Text(const char *text) { return text ? text : "(null)"; }

Vector VectorOf(const float *v) { return v ? Vector(v[0], v[1], v[2]) : Vector(0, 0, 0); }

}  // namespace

struct ClientEventServices {
  static void AngleVectorsOf(const float *angles, float *forward, float *right, float *up) {
    C().record(ClientCall::Main, 24, Words(angles[0], angles[1], angles[2]));
    AngleVectors(angles, forward, right, up);
  }
  // A model the host was not given is registered without data.
  static model_s *LoadModel(const char *name, int *index) {
    C().record(ClientCall::Main, 60, Text(name));
    int found = 0;
    for (int i = 1; name && C().model(i) && !found; ++i)
      if (std::strcmp(C().model(i)->name, name) == 0) found = i;
    if (!found && name) found = C().addStudioModelBytes(name, {});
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
  static unsigned short PrecacheEvent(int type, const char *name) {
    C().record(ClientCall::Main, 64, Words(type, Text(name)));
    if (!name) return 0;
    std::vector<std::string> &scripts = C().eventScripts;
    for (size_t i = 0; i < scripts.size(); ++i)
      if (scripts[i] == name) return static_cast<unsigned short>(i + 1);
    scripts.emplace_back(name);
    return static_cast<unsigned short>(scripts.size());
  }
  static void PlaybackEvent(int flags, const edict_s *, unsigned short index, float delay, const float *origin,
                            const float *angles, float f1, float f2, int i1, int i2, int b1, int b2) {
    C().record(ClientCall::Main, 65, Words(flags, index, delay, f1, f2, i1, i2, b1, b2));
    ClientPlayedEvent played;
    played.flags = flags;
    played.index = index;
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
    if (!played.script.empty()) C().playEvent(played.script, args);
  }
  static void PlaySound(int entity, const float *origin, int channel, const char *sample, float volume,
                        float attenuation, int flags, int pitch) {
    C().record(ClientCall::Events, 1, Words(entity, channel, Text(sample), volume, attenuation, flags, pitch));
    C().sounds.push_back({entity, VectorOf(origin), channel, Text(sample), volume, attenuation, flags, pitch, false});
  }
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
    return player + 1 == C().localPlayer ? 1 : 0;
  }
  static void LocalPlayerViewHeight(float *out) {
    C().record(ClientCall::Events, 6, {});
    for (int i = 0; i < 3; ++i) out[i] = C().localViewHeight[i];
  }
};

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
}

bool ClientHost::playEvent(const std::string &script, const event_args_s &args) {
  const auto hook = eventHooks.find(script);
  if (hook == eventHooks.end() || !hook->second) return false;
  event_args_s copy = args;
  hook->second(&copy);
  return true;
}

local_state_s ClientHost::predictCommand(const local_state_s &acknowledged, const usercmd_s &cmd, bool firstTime,
                                         double time, unsigned int randomSeed) {
  local_state_s from = acknowledged;
  local_state_s to = acknowledged;
  usercmd_s command = cmd;
  if (entries_.HUD_PostRunCmd) entries_.HUD_PostRunCmd(&from, &to, &command, firstTime ? 1 : 0, time, randomSeed);
  return to;
}

local_state_s AcknowledgedState(const ClientSnapshot &snapshot, int slot) {
  local_state_s state{};
  for (const entity_state_s &entity : snapshot.entities)
    if (entity.number == slot) state.playerstate = entity;
  state.client = snapshot.client;
  for (int i = 0; i < MAX_WEAPON_DATA; ++i) state.weapondata[i] = snapshot.weapons[i];
  return state;
}

}  // namespace vt::host
