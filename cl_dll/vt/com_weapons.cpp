// The engine services the weapon code reaches while the client predicts it.
#include "com_weapons.h"

#include <cstdarg>
#include <cstdio>

#include "cl_services.h"
#include "player.h"

int g_runfuncs;
local_state_s *g_finalstate;
int g_irunninggausspred;
float g_flApplyVel;
int g_iWaterLevel;

namespace {

int g_currentanim;

// Only a first-time prediction may be heard or seen.
bool FirstPrediction() { return g_runfuncs && g_finalstate; }

}  // namespace

void HUD_PlaySound(const char *sound, float volume) {
  if (!FirstPrediction()) return;
  gEngfuncs.play_sound_at(sound, &g_finalstate->playerstate.origin.x, volume);
}

// The engine fills in the shooter's place: the predicted origin and the
// view's aim angles stand in for what the weapon passed.
void HUD_PlaybackEvent(int flags, const edict_t *invoker, unsigned short index, float delay, const float *,
                       const float *, float f1, float f2, int i1, int i2, int b1, int b2) {
  if (!FirstPrediction()) return;
  const Vector origin = g_finalstate->playerstate.origin;
  gEngfuncs.playback_event(flags, invoker, index, delay, &origin.x, &v_client_aimangles.x, f1, f2, i1, i2, b1, b2);
}

void HUD_SendWeaponAnim(int anim, int body, int force) {
  if (!g_runfuncs && !force) return;
  g_currentanim = anim;
  gEngfuncs.weapon_anim(anim, body);
}

int HUD_GetWeaponAnim() { return g_currentanim; }

void HUD_SetMaxSpeed(const edict_t *, float) {}
int stub_PrecacheModel(const char *) { return 0; }
int stub_PrecacheSound(const char *) { return 0; }
const char *stub_NameForFunction(void *) { return "func"; }
void stub_SetModel(edict_t *, const char *) {}
// The client makes no entities: projectiles and spots exist on the server only.
edict_t *stub_CreateEntity() { return nullptr; }

void AlertMessage(ALERT_TYPE, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  gEngfuncs.con_printf("cl:  %s", text);
}

int bIsMultiplayer() { return gEngfuncs.get_max_clients() != 1 ? 1 : 0; }

void LoadVModel(const char *name, CBasePlayer *player) {
  int index = 0;
  gEngfuncs.load_model(name, &index);
  player->pev->viewmodel = index;
}

namespace {
unsigned short PrecacheEvent(int type, const char *name) { return gEngfuncs.precache_event(type, name); }
float RandomFloat(float low, float high) { return gEngfuncs.random_float(low, high); }
int32_t RandomLong(int32_t low, int32_t high) { return gEngfuncs.random_long(low, high); }
}  // namespace

void HUD_InstallWeaponServices(enginefuncs_t *engine) {
  *engine = enginefuncs_t{};
  engine->precache_model = stub_PrecacheModel;
  engine->precache_sound = stub_PrecacheSound;
  engine->set_model = stub_SetModel;
  engine->create_entity = stub_CreateEntity;
  engine->name_of_function = stub_NameForFunction;
  engine->set_client_max_speed = HUD_SetMaxSpeed;
  engine->playback_event = HUD_PlaybackEvent;
  engine->alert = AlertMessage;
  engine->precache_event = PrecacheEvent;
  engine->random_float = RandomFloat;
  engine->random_long = RandomLong;
}
