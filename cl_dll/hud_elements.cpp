// The HUD elements as the display core needs them: each registers itself in
// order and keeps the values other parts read. Their messages, sprites and
// drawing come with each element's own part.
#include "hud.h"

#define REGISTER_ONLY(Class) \
  int Class::Init() {        \
    gHUD.AddHudElem(this);   \
    return 1;                \
  }

#if VT_ZOMBIE_CLIENT
REGISTER_ONLY(CHudParticle)
#endif

// Stand-in: the overview map marks no dead players until it is built.
void CHudSpectator::DeathMessage(int) {}
