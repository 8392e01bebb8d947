// Any bytes as a level's overview file, read as a spectator's client reads it
// when the level starts, then drawn in the map modes: the picture in tiles
// and a player's icon on the main view and in the inset, the inset's window,
// and the players' names over the map.
//
// The overview must keep at most one layer, its level and picture names
// terminated inside their fields and no picture without a layer; the map
// view takes the file's zoom and centre when the file reads whole, and keeps
// its own when it does not.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cl_dll.h"
#include "cl_services.h"
#include "client_host.h"
#include "hud.h"

namespace {

const float kViewZoom = -3.5f;
const Vector kViewCentre(-1, -2, -3);

vt::host::ClientHost &SpectatingClient() {
  static vt::host::ClientHost *host = [] {
    auto *h = new vt::host::ClientHost();
    vt::host::ClientEntryPoints entries;
    entries.Initialize = Initialize;
    entries.HUD_Init = HUD_Init;
    entries.HUD_VidInit = HUD_VidInit;
    h->attachLinkedClient(entries);
    const char *const names[] = {"", "ann", "", "cat"};
    for (int i : {1, 3}) {
      h->players[i].name = names[i];
      cl_entity_s *entity = h->entity(i);
      entity->player = 1;
      entity->curstate.solid = 3;
      entity->origin = Vector(static_cast<float>(i) * 100, 0, 0);
    }
    h->localPlayer = 1;
    h->maxClients = 32;
    h->spectateOnly = true;
    // Pictures of the sizes an overview is cut into, one with frames to spare, one without any.
    h->spriteFrames = {{"overviews/small.bmp", 12}, {"overviews/big.bmp", 48}, {"overviews/odd.bmp", 13},
                       {"overviews/none.bmp", 0}};
    std::string error;
    if (!h->startUp(&error)) std::abort();
    h->deliverMessage("InitHUD", {});
    return h;
  }();
  return *host;
}

bool Terminated(const char *field, size_t size) { return std::memchr(field, 0, size) != nullptr; }
bool SameBits(const void *a, const void *b, size_t size) { return std::memcmp(a, b, size) == 0; }

void CheckOverview(const CHudSpectator &spectator, const std::string &level) {
  const overviewInfo_t &overview = spectator.m_overview;
  if (overview.layers < 0 || overview.layers > 1) std::abort();
  if (!Terminated(overview.map, sizeof(overview.map)) || level != overview.map) std::abort();
  if (!Terminated(overview.layersImages[0], sizeof(overview.layersImages[0]))) std::abort();
  if (!overview.layers && spectator.m_mapSprite) std::abort();
  const bool taken = SameBits(&spectator.m_overviewZoom, &overview.zoom, sizeof(float)) &&
                     SameBits(&spectator.m_overviewCenter, &overview.origin, sizeof(Vector));
  const bool kept = spectator.m_overviewZoom == kViewZoom && spectator.m_overviewCenter == kViewCentre;
  if (!taken && !kept) std::abort();
}

// The main view in map mode, the inset's pass of the view, and the HUD.
void DrawMapModes(vt::host::ClientHost &host, CHudSpectator &spectator) {
  host.clientTime += 1;
  g_iUser1 = OBS_MAP_FREE;
  g_iUser2 = 3;
  host.command("spec_pip 3");
  HUD_AddEntity(1, host.entity(3), "models/player.mdl");
  spectator.m_drawPass = 0;
  HUD_DrawNormalTriangles();

  movevars_s moves{};
  ref_params_s params{};
  params.time = host.clientTime;
  params.frametime = 0.05f;
  params.viewheight = Vector(0, 0, 28);
  params.maxclients = 32;
  params.viewentity = 1;
  params.max_entities = 64;
  params.movevars = &moves;
  params.nextView = 1;
  V_CalcRefdef(&params);
  HUD_DrawNormalTriangles();
  spectator.m_drawPass = 0;
  HUD_Redraw(host.clientTime, 0);
  host.primitives.clear();
  host.draws.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  vt::host::ClientHost &host = SpectatingClient();
  CHudSpectator &spectator = gHUD.m_spectator;
  host.clearLogs();
  // A level of another name each time: a level is read once, when it starts.
  static int turn = 0;
  const std::string name = ++turn % 2 ? "overview_a" : "overview_b";
  host.files.addFile("overviews/" + name + ".txt", std::string(reinterpret_cast<const char *>(data), size));
  host.levelName = "maps/" + name + ".bsp";
  spectator.m_overviewZoom = kViewZoom;
  spectator.m_overviewCenter = kViewCentre;
  host.deliverMessage("ResetHUD", {});
  CheckOverview(spectator, host.levelName);

  DrawMapModes(host, spectator);
  g_iUser1 = g_iUser2 = 0;
  return 0;
}
