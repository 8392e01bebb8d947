// Draws arbitrary bytes as a studio model. Every count, index and offset in
// them is the file's word, so whatever the renderer accepts must be safe to
// read; what it refuses must draw nothing. The last byte picks the frame, the
// blends and the player's turn.
#include <cstdint>
#include <vector>

#include "client_host.h"
#include "studio_model_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A fresh engine each time: no model data outlives its input.
  vt::host::ClientHost host;
  vt::host::ClientEntryPoints entries;
  entries.Initialize = Initialize;
  entries.HUD_GetStudioModelInterface = HUD_GetStudioModelInterface;
  host.attachLinkedClient(entries);
  host.initialize();
  if (host.getStudioModelInterface() != 1) return 0;

  // Exact-size copies: any read past the data is caught.
  const uint8_t pick = size ? data[size - 1] : 0;
  const int model = host.addStudioModelBytes("models/fuzz.mdl", std::vector<uint8_t>(data, data + size));
  host.addStudioGroupFile("models/fuzz01.mdl", std::vector<uint8_t>(data, data + size));
  host.maxClients = 2;
  host.currentTime = 10.05;
  host.previousTime = 10.0;

  cl_entity_s *entity = host.entity(1);
  host.currentEntity = entity;
  entity->model = host.model(model);
  entity->curstate.frame = pick;
  entity->curstate.framerate = 1;
  entity->curstate.animtime = 10;
  entity->curstate.blending[0] = pick;
  entity->curstate.blending[1] = static_cast<uint8_t>(255 - pick);
  entity->curstate.controller[0] = pick;
  entity->mouth.mouthopen = pick;
  entity->latched.prevsequence = 1;
  entity->latched.sequencetime = 9.95f;
  entity->latched.prevframe = pick / 8.0f;
  host.hardware = pick & 1;
  host.studioInterface->draw_model(3);
  entity->curstate.movetype = 12;  // following: merged onto the bones just saved
  host.studioInterface->draw_model(3);

  host.playerModels[0] = model;
  entity_state_s player{};
  player.number = 1;
  player.gaitsequence = 1;
  player.weaponmodel = model;
  host.playerInfos[0].gaitsequence = 1;
  host.playerInfos[0].gaitframe = pick / 16.0f;
  entity->angles[1] = pick * 1.5f;
  entity->origin = Vector(pick, 0, 0);
  host.studioInterface->draw_player(3, &player);
  return 0;
}
