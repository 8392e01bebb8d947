// Fog, sky camera, keyed lights and shiny surfaces, and the triangle passes
// that draw them.
// Stand-in: the map effects stay off: their messages are taken and left
// unread, fog never fades and the triangle passes draw nothing.
#include "cl_services.h"
#include "hud.h"

#if VT_ZOMBIE_CLIENT
float g_fStartDist;
float g_fEndDist;

void Fog_AdvanceFade(double) {}

int CHud::MsgFunc_SetFog(const char *, int, void *) { return 1; }
int CHud::MsgFunc_KeyedDLight(const char *, int, void *) { return 1; }
int CHud::MsgFunc_AddShine(const char *, int, void *) { return 1; }
int CHud::MsgFunc_SetSky(const char *, int, void *) { return 1; }
#endif

// No map fog is kept until the fog messages are read.
void RenderFog() {}

extern "C" void HUD_DrawNormalTriangles() {}
extern "C" void HUD_DrawTransparentTriangles() {}
