// Entity, temporary-entity, demo and utility hooks. The hooks keep to what
// the engine may rely on until their own work is built here: every entity is
// drawn, no entity of the library's own is offered, and no event is hooked.
#include <cstdio>
#include <cstring>
#include <vector>

#include "cl_services.h"
#include "hud.h"

int g_iUser1;
int g_iUser2;
int g_iUser3;
int g_iAlive = 1;

HSPRITE LoadSprite(const char *path_format) {
  char path[264];
  int resolution = gHUD.ScreenResolution(gHUD.m_screenInfo.width, gHUD.m_screenInfo.height);
  if (resolution > gHUD.m_maxResolution) resolution = gHUD.m_maxResolution;
  std::snprintf(path, sizeof(path), path_format, resolution);
  return gEngfuncs.spr_load(path);
}

void Demo_WriteBuffer(int type, int size, const unsigned char *buffer) {
  constexpr int kMaxPayload = 32768;
  if (size < 0 || size > kMaxPayload || (size > 0 && !buffer)) return;
  std::vector<unsigned char> record(sizeof(int) + static_cast<size_t>(size));
  std::memcpy(record.data(), &type, sizeof(int));
  if (size > 0) std::memcpy(record.data() + sizeof(int), buffer, static_cast<size_t>(size));
  gEngfuncs.demo->write_buffer(static_cast<int>(record.size()), record.data());
}

void EV_HookEvents() {}

extern "C" int HUD_AddEntity(int, cl_entity_s *, const char *) { return 1; }
extern "C" void HUD_CreateEntities() {}
extern "C" void HUD_TxferLocalOverrides(entity_state_s *, const clientdata_s *) {}
extern "C" void HUD_ProcessPlayerState(entity_state_s *, const entity_state_s *) {}
extern "C" void HUD_TxferPredictionData(entity_state_s *, const entity_state_s *, clientdata_s *,
                                        const clientdata_s *, weapon_data_s *, const weapon_data_s *) {}
extern "C" void HUD_StudioEvent(const mstudioevent_s *, const cl_entity_s *) {}
extern "C" void HUD_TempEntUpdate(double, double, double, TEMPENTITY **, TEMPENTITY **, int (*)(cl_entity_s *),
                                  void (*)(TEMPENTITY *, float)) {}
extern "C" cl_entity_s *HUD_GetUserEntity(int) { return nullptr; }
extern "C" void Demo_ReadBuffer(int, unsigned char *) {}
