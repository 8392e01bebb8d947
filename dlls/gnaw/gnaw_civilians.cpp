// Gnawfield's civilians on the scientist family: the civilian's model and
// its five heads (a map's body other than -1 is kept), the map's skin kept,
// and for the standing one the map's health.
#include "gnaw_civilians.h"

LINK_ENTITY_TO_CLASS(brenn_civ, CBrennCivilian)
LINK_ENTITY_TO_CLASS(brenn_civ_dead, CBrennDeadCivilian)
LINK_ENTITY_TO_CLASS(brenn_civ_sit, CBrennSittingCivilian)

namespace {

const char *const kCivilianModel = "models/civ.mdl";
constexpr int kCivilianHeads = 5;

}  // namespace

void CBrennCivilian::Spawn() { SpawnAs(kCivilianModel, kCivilianHeads, true); }

void CBrennCivilian::Precache() {
  g_engfuncs.precache_model(kCivilianModel);
  CScientist::Precache();
}

void CBrennDeadCivilian::Spawn() { LayAs(kCivilianModel, kCivilianHeads, "Dead civilian with bad pose\n"); }

void CBrennSittingCivilian::Spawn() { SeatAs(kCivilianModel, kCivilianHeads, true); }
