// Beam and flare effects the weapon events keep alive between events, kept
// pointed along the predicted view every frame.
#include "cl_services.h"
#include "cl_entity.h"
#include "pm_defs.h"

BEAM *pBeam;
BEAM *pBeam2;
TEMPENTITY *pFlare;

namespace {

enum { FTENT_NOMODEL = 0x40000 };
enum { SOLID_BSP_WORLD = 4, MOVETYPE_PUSHSTEP_MOVER = 13 };
constexpr float kBeamReach = 2048;
constexpr float kKeepAlive = 0.1f;

// Shows the flare only where the beam ends on something that can be hurt.
bool FlareOnTarget(const pmtrace_s &trace) {
  if (trace.all_solid || trace.entity <= 0 || trace.fraction == 1.0f) return false;
  const physent_s *hit = gEngfuncs.events->get_phys_ent(trace.entity);
  return hit && hit->solid != SOLID_BSP_WORLD && hit->movetype != MOVETYPE_PUSHSTEP_MOVER;
}

void UpdateBeams() {
  const cl_entity_s *local = gEngfuncs.get_local_player();
  const int index = local ? local->index : 0;
  Vector view, origin, forward, right, up;
  gEngfuncs.get_view_angles(&view.x);
  HUD_GetLastOrg(&origin.x);
  gEngfuncs.angle_vectors(&view.x, &forward.x, &right.x, &up.x);
  const Vector end = origin + forward * kBeamReach;

  pmtrace_s trace{};
  gEngfuncs.events->setup_player_prediction(0, 1);
  gEngfuncs.events->push_pm_states();
  gEngfuncs.events->set_solid_players(index - 1);
  gEngfuncs.events->set_trace_hull(2);
  gEngfuncs.events->player_trace(&origin.x, &end.x, 2, -1, &trace);
  gEngfuncs.events->pop_pm_states();

  const float now = gEngfuncs.get_client_time();
  for (BEAM *beam : {pBeam, pBeam2}) {
    if (!beam) continue;
    beam->target = Vector(trace.end_position);
    beam->die = now + kKeepAlive;
  }
  if (!pFlare) return;
  pFlare->entity.origin = Vector(trace.end_position);
  pFlare->die = now + kKeepAlive;
  if (gEngfuncs.get_max_clients() == 1) return;
  if (FlareOnTarget(trace))
    pFlare->flags &= ~FTENT_NOMODEL;
  else
    pFlare->flags |= FTENT_NOMODEL;
}

}  // namespace

void Game_AddObjects() {
  if (pBeam || pBeam2 || pFlare) UpdateBeams();
}
