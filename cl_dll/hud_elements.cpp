// The HUD elements as the display core needs them: each registers itself in
// order and keeps the values other parts read. Their messages, sprites and
// drawing come with each element's own part.
#include "hud.h"

#define REGISTER_ONLY(Class) \
  int Class::Init() {        \
    gHUD.AddHudElem(this);   \
    return 1;                \
  }

REGISTER_ONLY(CHudGeiger)
REGISTER_ONLY(CHudBattery)
REGISTER_ONLY(CHudTrain)
REGISTER_ONLY(CHudFlashlight)
REGISTER_ONLY(CHudMessage)
REGISTER_ONLY(CHudStatusBar)
REGISTER_ONLY(CHudDeathNotice)
REGISTER_ONLY(CHudSayText)
REGISTER_ONLY(CHudMenu)
REGISTER_ONLY(CHudTextMessage)
REGISTER_ONLY(CHudStatusIcons)
#if VT_ZOMBIE_CLIENT
REGISTER_ONLY(CHudParticle)
#endif

int CHudHealth::Init() {
  m_iHealth = 200;
  m_flags = 0;
  gHUD.AddHudElem(this);
  return 1;
}

int CHudSpectator::Init() {
  gHUD.AddHudElem(this);
  m_flags |= HUD_ACTIVE;
  m_spectatorFov = 90;
  return 1;
}

void CHudSpectator::HandleButtonsDown(int) {}
void CHudSpectator::HandleButtonsUp(int) {}
void CHudSpectator::DirectorMessage(int, void *) {}

void CHudStatusIcons::EnableIcon(const char *, unsigned char, unsigned char, unsigned char) {}
void CHudStatusIcons::DisableIcon(const char *) {}

int CHudScoreboard::Init() {
  gHUD.AddHudElem(this);
  return 1;
}

void CHudScoreboard::UserCmd_ShowScores() { m_showScores = 1; }
void CHudScoreboard::UserCmd_HideScores() { m_showScores = 0; }

int CHudMOTD::Init() {
  gHUD.AddHudElem(this);
  m_flags &= ~HUD_ACTIVE;
  m_shown = 0;
  return 1;
}

void CHudMOTD::Reset() {
  m_flags &= ~HUD_ACTIVE;
  m_shown = 0;
}

// Until menus are drawn, choosing an item only closes the menu.
void CHudMenu::SelectMenuItem(int) { m_fMenuDisplayed = 0; }
