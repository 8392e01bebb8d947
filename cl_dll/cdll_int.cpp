// The library's boundary: Initialize takes the engine's table; the small
// entry points hand over to the display, the input and the movement code.
#include <cstring>

#include "cl_services.h"
#include "hud.h"
#include "pm_shared.h"

cl_enginefunc_t gEngfuncs;
mobile_engfuncs_t *gMobileEngfuncs;

extern "C" int Initialize(cl_enginefunc_t *engine, int version) {
  // Another interface version may lay its table out differently, or end it
  // sooner: nothing is read from it.
  if (!engine || version != CLDLL_INTERFACE_VERSION) return 0;
  std::memcpy(&gEngfuncs, engine, offsetof(cl_enginefunc_t, filtered_client_cmd));
  // The filtered runner exists only where the engine knows its variable.
  gEngfuncs.filtered_client_cmd =
      gEngfuncs.get_cvar_pointer("cl_filterstuffcmd") ? engine->filtered_client_cmd : gEngfuncs.client_cmd;
  EV_HookEvents();
  gEngfuncs.register_variable("cl_game_build_commit", g_szBuildCommit, 0);
  gEngfuncs.register_variable("cl_game_build_branch", g_szBuildBranch, 0);
  return 1;
}

extern "C" void HUD_Init() {
  InitInput();
  gHUD.Init();
}

extern "C" int HUD_VidInit() {
  gHUD.VidInit();
  return 1;
}

extern "C" void HUD_Reset() { gHUD.VidInit(); }

extern "C" int HUD_Redraw(float time, int intermission) {
  gHUD.Redraw(time, intermission);
  return 1;
}

extern "C" int HUD_UpdateClientData(client_data_t *data, float time) {
  IN_Commands();
  return gHUD.UpdateClientData(data, time);
}

namespace {

// The HUD's rectangle on the window: left, top, right, bottom.
int *HUD_GetRect() {
  static int extents[4];
  const int half_width = gHUD.m_screenInfo.width / 2;
  const int half_height = gHUD.m_screenInfo.height / 2;
  const int centre_x = gEngfuncs.get_window_center_x();
  const int centre_y = gEngfuncs.get_window_center_y();
  extents[0] = centre_x - half_width;
  extents[1] = centre_y - half_height;
  extents[2] = centre_x + half_width;
  extents[3] = centre_y + half_height;
  return extents;
}

}  // namespace

extern "C" void HUD_Frame(double) { gEngfuncs.paint_viewport_background(HUD_GetRect()); }

extern "C" void HUD_VoiceStatus(int, int) {}

extern "C" void HUD_DirectorMessage(int size, void *buffer) { gHUD.m_spectator.DirectorMessage(size, buffer); }

extern "C" int HUD_ConnectionlessPacket(const netadr_s *, const char *, char *, int *response_size) {
  if (response_size) *response_size = 0;
  return 0;
}

extern "C" int HUD_GetHullBounds(int hull, float *mins, float *maxs) {
  static const float kMins[3][3] = {{-16, -16, -36}, {-16, -16, -18}, {0, 0, 0}};
  static const float kMaxs[3][3] = {{16, 16, 36}, {16, 16, 18}, {0, 0, 0}};
  if (hull < 0 || hull > 2) return 0;
  std::memcpy(mins, kMins[hull], sizeof(kMins[hull]));
  std::memcpy(maxs, kMaxs[hull], sizeof(kMaxs[hull]));
  return 1;
}

extern "C" void HUD_PlayerMoveInit(playermove_s *pmove) { PM_Init(pmove); }
extern "C" void HUD_PlayerMove(playermove_s *pmove, int server) { PM_Move(pmove, server); }
extern "C" int HUD_PlayerMoveTexture(char *name) { return PM_FindTextureType(name); }

extern "C" int HUD_MobilityInterface(mobile_engfuncs_t *table) {
  if (!table || table->version != MOBILITY_API_VERSION) return 1;
  gMobileEngfuncs = table;
  return 0;
}

bool IsPellarZURN() { return gMobileEngfuncs != nullptr; }

bool HUD_MessageBox(const char *text) {
  if (!text) text = "";
  gEngfuncs.con_printf("%s", text);
  if (!gMobileEngfuncs) return false;
  auto message_box = MobilityOperation<void (*)(const char *)>(gMobileEngfuncs, MOBILITY_MESSAGE_BOX_OFFSET);
  if (message_box) message_box(text);
  return true;
}
