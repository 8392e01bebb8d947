// The engine-connected spectator.
#include "spectator.h"

#include "player.h"
#include "util.h"

namespace {

// The spot spectators jumped to last, shared by all of them.
EHANDLE gSpectatorSpot;

enum { SPECTATOR_IMPULSE_NEXT_SPOT = 1 };

// The spot after `previous`, around the list; none when the level has none.
CBaseEntity *NextSpectatorSpot(CBaseEntity *previous) {
  CBaseEntity *spot = UTIL_FindEntityByClassname(previous, "info_player_deathmatch");
  if (!spot && previous) spot = UTIL_FindEntityByClassname(nullptr, "info_player_deathmatch");
  return spot == previous ? nullptr : spot;
}

}  // namespace

void CBaseSpectator::SpectatorConnect() {
  pev->flags = FL_SPECTATOR;
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NOCLIP;
  m_pGoalEnt = nullptr;
}

void CBaseSpectator::Spawn() { SpectatorConnect(); }

void CBaseSpectator::SpectatorImpulseCommand() {
  if (pev->impulse != SPECTATOR_IMPULSE_NEXT_SPOT) {
    ALERT(at_console, "Unknown spectator impulse\n");
    return;
  }
  CBaseEntity *spot = NextSpectatorSpot(gSpectatorSpot);
  if (!spot) {
    ALERT(at_console, "Could not find a spawn spot.\n");
    return;
  }
  gSpectatorSpot = spot;
  UTIL_SetOrigin(pev, spot->pev->origin);
  pev->angles = spot->pev->angles;
  pev->fixangle = 0;
}

void CBaseSpectator::SpectatorThink() {
  if (!(pev->flags & FL_SPECTATOR)) pev->flags = FL_SPECTATOR;
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NOCLIP;
  if (pev->impulse) SpectatorImpulseCommand();
  pev->impulse = 0;
}
