// The HUD elements as the display core needs them: each registers itself in
// order and keeps the values other parts read. Their messages, sprites and
// drawing come with each element's own part.
#include "hud.h"

#define REGISTER_ONLY(Class) \
  int Class::Init() {        \
    gHUD.AddHudElem(this);   \
    return 1;                \
  }

REGISTER_ONLY(CHudStatusBar)
#if VT_ZOMBIE_CLIENT
REGISTER_ONLY(CHudParticle)
#endif

int CHudSpectator::Init() {
  gHUD.AddHudElem(this);
  m_flags |= HUD_ACTIVE;
  m_spectatorFov = 90;
  // Until overview files are read, the map's defaults.
  m_overview.zoom = 1;
  m_overview.insetWindowX = 4;
  m_overview.insetWindowY = 4;
  m_overview.insetWindowHeight = 180;
  m_overview.insetWindowWidth = 240;
  m_overviewZoom = 1;
  return 1;
}

// Until the director's camera paths are followed here, free roaming keeps
// the spectator's own position.
bool CHudSpectator::GetDirectorCamera(Vector &, Vector &) { return false; }

void CHudSpectator::HandleButtonsDown(int) {}
void CHudSpectator::HandleButtonsUp(int) {}
void CHudSpectator::DirectorMessage(int, void *) {}
// Stand-in: the overview map marks no dead players until it is built.
void CHudSpectator::DeathMessage(int) {}


int CHudScoreboard::Init() {
  gHUD.AddHudElem(this);
  return 1;
}

extra_player_info_t g_PlayerExtraInfo[MAX_PLAYERS + 1];
float g_ColorBlue[3] = {0.6f, 0.8f, 1.0f};
float g_ColorRed[3] = {1.0f, 0.25f, 0.25f};
float g_ColorGreen[3] = {0.6f, 1.0f, 0.6f};
float g_ColorYellow[3] = {1.0f, 0.7f, 0.0f};
float g_ColorGrey[3] = {0.8f, 0.8f, 0.8f};

float *GetClientColor(int client_index) {
  if (client_index < 1 || client_index > MAX_PLAYERS) return g_ColorGrey;
  switch (g_PlayerExtraInfo[client_index].teamnumber) {
    case 0:
    case 3:
      return g_ColorYellow;
    case 1:
      return g_ColorBlue;
    case 2:
      return g_ColorRed;
    case 4:
      return g_ColorGreen;
    default:
      return g_ColorGrey;
  }
}

void CHudScoreboard::DeathMsg(int killer, int victim) {
  const cl_entity_s *local = gEngfuncs.get_local_player();
  const int me = local ? local->index : 0;
  if (victim != me && killer != 0) return;
  m_iLastKilledBy = killer ? killer : me;
  m_fLastKillTime = static_cast<float>(static_cast<int>(gHUD.m_time + 10));
}

void CHudScoreboard::UserCmd_ShowScores() { m_showScores = 1; }
void CHudScoreboard::UserCmd_HideScores() { m_showScores = 0; }

