// Entity, temporary-entity, demo and utility hooks: what the engine asks the
// library about the entities it draws and predicts, the temporary entities
// it moves every frame, and the library's own demo records.
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cl_services.h"
#include "ev_hldm.h"
#include "hud.h"
#include "pm_defs.h"
#include "pm_math.h"
#include "studio.h"

// Carries player state and drawing decisions between the engine and the rest of the library.
// HUD_ProcessPlayerState takes the local player's observer mode, targets, class and team into
// these globals, and HUD_AddEntity and HUD_TxferPredictionData read the observer ones back.
// Demo_WriteBuffer and Demo_ReadBuffer share one record layout, a leading int for the type and
// then the payload. HUD_CreateEntities hands over to Game_AddObjects, which keeps the egon's beams
// aimed.
int g_iUser1;
int g_iUser2;
int g_iUser3;
int g_iAlive = 1;
int g_iPlayerClass;
int g_iTeamNumber;

HSPRITE LoadSprite(const char *path_format) {
  char path[264];
  int resolution = gHUD.ScreenResolution(gHUD.m_screenInfo.width, gHUD.m_screenInfo.height);
  // With a cap of 640, a screen resolution of 1280 still loads the 640 sprite. The format has to
  // take exactly one int.
  if (resolution > gHUD.m_maxResolution) resolution = gHUD.m_maxResolution;
  std::snprintf(path, sizeof(path), path_format, resolution);
  return gEngfuncs.spr_load(path);
}

void Demo_WriteBuffer(int type, int size, const unsigned char *buffer) {
  constexpr int kMaxPayload = 32768;
  if (size < 0 || size > kMaxPayload || (size > 0 && !buffer)) return;
  // The type goes in front of the payload, so a 4-byte float is stored as 8 bytes, the size
  // Demo_ReadBuffer demands for a zoom record.
  std::vector<unsigned char> record(sizeof(int) + static_cast<size_t>(size));
  std::memcpy(record.data(), &type, sizeof(int));
  if (size > 0) std::memcpy(record.data() + sizeof(int), buffer, static_cast<size_t>(size));
  gEngfuncs.demo->write_buffer(static_cast<int>(record.size()), record.data());
}

void EV_HookEvents() { Game_HookEvents(); }

extern "C" int HUD_AddEntity(int type, cl_entity_s *entity, const char *model_name) {
  if (!g_iUser1) return 1;
  gHUD.m_spectator.AddOverviewEntity(type, entity, model_name);
  // In first person the camera sits inside the watched player, whose model would block the view,
  // so 0 keeps it from being drawn. The overview was offered the entity before this and is not
  // affected.
  if (ViewInsideWatchedPlayer() && entity && entity->index == g_iUser2) return 0;
  return 1;
}

extern "C" void HUD_TxferLocalOverrides(entity_state_s *state, const clientdata_s *client) {
  state->origin = client->origin;
  state->iuser1 = client->iuser1;
  state->iuser2 = client->iuser2;
  state->iuser3 = client->iuser3;
  state->iuser4 = client->iuser4;
}

extern "C" void HUD_ProcessPlayerState(entity_state_s *dst, const entity_state_s *src) {
  dst->origin = src->origin;
  dst->angles = src->angles;
  dst->velocity = src->velocity;
  dst->frame = src->frame;
  dst->modelindex = src->modelindex;
  dst->skin = src->skin;
  dst->effects = src->effects;
  dst->weaponmodel = src->weaponmodel;
  dst->movetype = src->movetype;
  dst->sequence = src->sequence;
  dst->animtime = src->animtime;
  dst->solid = src->solid;
  dst->rendermode = src->rendermode;
  dst->renderamt = src->renderamt;
  std::memcpy(dst->rendercolor, src->rendercolor, sizeof(dst->rendercolor));
  dst->renderfx = src->renderfx;
  dst->framerate = src->framerate;
  dst->body = src->body;
  std::memcpy(dst->controller, src->controller, sizeof(dst->controller));
  std::memcpy(dst->blending, src->blending, sizeof(dst->blending));
  dst->basevelocity = src->basevelocity;
  dst->friction = src->friction;
  dst->gravity = src->gravity;
  dst->gaitsequence = src->gaitsequence;
  dst->spectator = src->spectator;
  dst->usehull = src->usehull;
  dst->playerclass = src->playerclass;
  dst->team = src->team;
  dst->colormap = src->colormap;

  const cl_entity_s *local = gEngfuncs.get_local_player();
  // dst->number is not copied above, so the caller must have set it before this test. Without the
  // test, the last player processed would overwrite the local player's globals.
  if (!local || dst->number != local->index) return;
  g_iPlayerClass = dst->playerclass;
  g_iTeamNumber = dst->team;
  // Read from src, because the iuser fields are not among those copied to dst.
  g_iUser1 = src->iuser1;
  g_iUser2 = src->iuser2;
  g_iUser3 = src->iuser3;
}

extern "C" void HUD_TxferPredictionData(entity_state_s *ps, const entity_state_s *pps, clientdata_s *pcd,
                                        const clientdata_s *ppcd, weapon_data_s *wd, const weapon_data_s *pwd) {
  ps->oldbuttons = pps->oldbuttons;
  ps->flFallVelocity = pps->flFallVelocity;
  ps->iStepLeft = pps->iStepLeft;
  ps->playerclass = pps->playerclass;

  pcd->viewmodel = ppcd->viewmodel;
  pcd->m_iId = ppcd->m_iId;
  pcd->ammo_shells = ppcd->ammo_shells;
  pcd->ammo_nails = ppcd->ammo_nails;
  pcd->ammo_cells = ppcd->ammo_cells;
  pcd->ammo_rockets = ppcd->ammo_rockets;
  pcd->m_flNextAttack = ppcd->m_flNextAttack;
  pcd->fov = ppcd->fov;
  pcd->weaponanim = ppcd->weaponanim;
  pcd->tfstate = ppcd->tfstate;
  pcd->maxspeed = ppcd->maxspeed;
  pcd->deadflag = ppcd->deadflag;
  pcd->iuser1 = ppcd->iuser1;
  pcd->iuser2 = ppcd->iuser2;
  pcd->iuser3 = ppcd->iuser3;
  // A spectating client's own view mode and targets stand.
  if (gEngfuncs.is_spectate_only()) {
    // The predicted values have just been copied into these fields, so the override must come
    // after them to win.
    pcd->iuser1 = g_iUser1;
    pcd->iuser2 = g_iUser2;
    pcd->iuser3 = g_iUser3;
  }
  // Observers count as alive: iuser1 of 1 with deadflag 2 gives 1, while iuser1 of 0 with deadflag
  // 2 gives 0. It reads ppcd, so the spectator override above has no part in it.
  g_iAlive = ppcd->iuser1 != 0 || ppcd->deadflag == 0 ? 1 : 0;
  pcd->iuser4 = ppcd->iuser4;
  pcd->fuser2 = ppcd->fuser2;
  pcd->fuser3 = ppcd->fuser3;
  std::memcpy(pcd->vuser1, ppcd->vuser1, sizeof(pcd->vuser1));
  std::memcpy(pcd->vuser2, ppcd->vuser2, sizeof(pcd->vuser2));
  std::memcpy(pcd->vuser3, ppcd->vuser3, sizeof(pcd->vuser3));
  std::memcpy(pcd->vuser4, ppcd->vuser4, sizeof(pcd->vuser4));
  std::memcpy(wd, pwd, sizeof(weapon_data_s) * MAX_WEAPON_DATA);
}

extern "C" void HUD_CreateEntities() { Game_AddObjects(); }

// Animation events of studio models: muzzle flashes, sparks and sounds at
// the model's attachments.
extern "C" void HUD_StudioEvent(const mstudioevent_s *event, const cl_entity_s *entity) {
  if (!event || !entity) return;
  char options[sizeof(event->options) + 1];
  // The event's field may fill all its bytes without a terminator; the extra byte makes it a
  // proper string for atoi and for the sound name.
  std::memcpy(options, event->options, sizeof(event->options));
  options[sizeof(event->options)] = '\0';
  const int n = std::atoi(options);
  switch (event->event) {
    case 5001: gEngfuncs.effects->muzzle_flash(&entity->attachment[0].x, n); break;
    case 5011: gEngfuncs.effects->muzzle_flash(&entity->attachment[1].x, n); break;
    case 5021: gEngfuncs.effects->muzzle_flash(&entity->attachment[2].x, n); break;
    case 5031: gEngfuncs.effects->muzzle_flash(&entity->attachment[3].x, n); break;
    case 5002: gEngfuncs.effects->spark_effect(&entity->attachment[0].x, n, -100, 100); break;
    case 5004: gEngfuncs.play_sound_at(options, &entity->attachment[0].x, 1.0f); break;
    default: break;
  }
}

extern "C" cl_entity_s *HUD_GetUserEntity(int) { return nullptr; }

// Records of the library's own in a demo: the field of view (type 1) and
// the sniper record (type 0), whose values are kept and not used. A record
// whose size does not fit its type is refused.
int g_demosniper;
int g_demosniperdamage;
Vector g_demosniperangles;
Vector g_demosniperorg;

namespace {

enum { DEMO_SNIPER = 0, DEMO_ZOOM = 1 };
// Type, active flag and damage, then three angles and three origin floats: 12 + 24 = 36 bytes.
constexpr int kSniperActiveSize = 3 * sizeof(int) + 6 * sizeof(float);

template <typename T>
T ReadAt(const unsigned char *buffer, int offset) {
  T value;
  // Copying the bytes avoids reading an int or float through a misaligned pointer. The caller must
  // have checked that offset plus sizeof(T) stays inside the buffer.
  std::memcpy(&value, buffer + offset, sizeof(T));
  return value;
}

}  // namespace

extern "C" void Demo_ReadBuffer(int size, unsigned char *buffer) {
  if (!buffer || size < static_cast<int>(sizeof(int))) return;
  const int type = ReadAt<int>(buffer, 0);
  if (type == DEMO_ZOOM) {
    if (size != static_cast<int>(sizeof(int) + sizeof(float))) return;
    g_demozoom = ReadAt<float>(buffer, sizeof(int));
    return;
  }
  if (type != DEMO_SNIPER) {
    gEngfuncs.con_dprintf("Unknown demo buffer type, skipping.\n");
    return;
  }
  if (size < static_cast<int>(2 * sizeof(int))) return;
  const int active = ReadAt<int>(buffer, sizeof(int));
  if (!active) {
    // An inactive record ends after its flag, 8 bytes in all; a longer one is dropped and leaves
    // g_demosniper as it was.
    if (size == static_cast<int>(2 * sizeof(int))) g_demosniper = 0;
    return;
  }
  if (size != kSniperActiveSize) return;
  g_demosniper = active;
  g_demosniperdamage = ReadAt<int>(buffer, 2 * sizeof(int));
  for (int i = 0; i < 3; ++i) {
    // Angles lie at bytes 12 to 23 and the origin at 24 to 35; for i = 1 the reads are at 16 and
    // 28.
    g_demosniperangles[i] = ReadAt<float>(buffer, 3 * sizeof(int) + i * sizeof(float));
    g_demosniperorg[i] = ReadAt<float>(buffer, 3 * sizeof(int) + (3 + i) * sizeof(float));
  }
}
