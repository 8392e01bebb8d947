// What the framework's stock world entities read otherwise: an explosion at
// the spot its target names, a player zone moved off the origin by its parent,
// the camera's view through an entity of the map's choice, the effects placed
// and aimed by locus keys, the funnel's sprite of the map's choice, and the
// map rules that pass a use without an activator and texts that fire their
// targets once faded out.
#include "framework_calls.h"
#include "maprules.h"
#include "profile_hooks.h"
#include "trigger_camera.h"
#include "util.h"

// With a target the explosion goes off at the spot the target names, worked
// out for this activator.
Vector ExplosionSpot(CBaseEntity *explosion, CBaseEntity *activator) {
  const entvars_t *pev = explosion->pev;
  return FStringNull(pev->target) ? pev->origin : CalcLocus_Position(explosion, activator, STRING(pev->target));
}

// A zone moved off the origin (by its parent) is tested by boxes.
bool PlayerZoneTestsBoxes(const CBaseEntity &zone) { return zone.pev->origin != Vector(0, 0, 0); }

// A view entity that names nothing leaves the player's view as it is.
CBaseEntity *CTriggerCamera::ViewEntity() {
  if (FStringNull(m_iszViewEntity)) return this;
  return UTIL_FindEntityByTargetname(nullptr, STRING(m_iszViewEntity));
}

// An empty key leaves the effect where the map put it.
bool KeyPlacesAt(CBaseEntity *asker, CBaseEntity *activator, string_t key, Vector *position) {
  if (FStringNull(key)) return false;
  *position = CalcLocus_Position(asker, activator, STRING(key));
  return true;
}

bool KeyAimsAlong(CBaseEntity *asker, CBaseEntity *activator, string_t key, Vector *velocity) {
  if (FStringNull(key)) return false;
  *velocity = CalcLocus_Velocity(asker, activator, STRING(key));
  return true;
}

// The funnel's "netname" names its sprite.
const char *FunnelSprite(CBaseEntity *funnel, const char *standard) {
  return FStringNull(funnel->pev->netname) ? standard : STRING(funnel->pev->netname);
}

bool RulesPassUseWithoutActivator() { return true; }

void CGameText::AfterShown(CBaseEntity *activator) {
  if (!FStringNull(pev->target)) {
    m_pActivator = activator;
    SetThink(&CGameText::TriggerThink);
    SetNextThink(m_textParms.fadeinTime + m_textParms.holdTime + m_textParms.fadeoutTime);
  } else if (pev->spawnflags & SF_ENVTEXT_ONLY_ONCE) {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0.1f);
  }
}

void CGameText::TriggerThink() {
  SUB_UseTargets(m_pActivator, USE_TOGGLE, 0);
  if (pev->spawnflags & SF_ENVTEXT_ONLY_ONCE) {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0.1f);
  }
}
