// The studio renderer's hand-over: the engine asks for the client's draw
// operations and gives its studio services in return.
#include <cstring>

#include "studio_model_renderer.h"

CGameStudioModelRenderer g_StudioRenderer;
engine_studio_api_t IEngineStudio;

CGameStudioModelRenderer::~CGameStudioModelRenderer() = default;

int R_StudioDrawModel(int flags) { return g_StudioRenderer.StudioDrawModel(flags); }
int R_StudioDrawPlayer(int flags, entity_state_s *player) { return g_StudioRenderer.StudioDrawPlayer(flags, player); }
void R_StudioInit() { g_StudioRenderer.Init(); }

r_studio_interface_t studio = {STUDIO_INTERFACE_VERSION, R_StudioDrawModel, R_StudioDrawPlayer};

extern "C" int HUD_GetStudioModelInterface(int version, r_studio_interface_s **interface,
                                           engine_studio_api_s *engine_studio) {
  if (version != STUDIO_INTERFACE_VERSION || !interface || !engine_studio) return 0;
  *interface = &studio;
  std::memcpy(&IEngineStudio, engine_studio, sizeof(IEngineStudio));
  R_StudioInit();
  return 1;
}
