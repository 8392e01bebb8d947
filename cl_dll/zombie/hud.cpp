// The zombie modification's client's own steps of the HUD's start: the
// messages of what the server sets of the view, the message it takes and
// drops, its particle element and the shiny surfaces it keeps.
#include "hud.h"

void CHud::HookMapEffects() {
  m_hudColor = 0xFF0000;  // red until the server sends a colour
  HOOK_HUD_MESSAGE(HUDColor);
  HOOK_HUD_MESSAGE(SetFog);
  HOOK_HUD_MESSAGE(KeyedDLight);
  HOOK_HUD_MESSAGE(AddShine);
  HOOK_HUD_MESSAGE(SetSky);
  HOOK_HUD_MESSAGE(PlayMP3);

  gEngfuncs.add_command("stopaudio", [] {
    if (IsPellarZURN() || !gEngfuncs.get_cvar_pointer("gl_overbright"))
      gEngfuncs.play_music(nullptr, 0);
    else
      gEngfuncs.client_cmd("mp3 stop\n");
  });
}

void CHud::HookSwallowedMessages() {
  gEngfuncs.hook_user_msg("BumpLight", [](const char *, int, void *) { return 1; });
}

CHudBase *CHud::ParticleElement() { return &m_particle; }

void CHud::DeleteShinySurfaces() {
  while (m_shinySurfaces) {
    CShinySurface *next = m_shinySurfaces->m_next;
    delete m_shinySurfaces;
    m_shinySurfaces = next;
  }
}
