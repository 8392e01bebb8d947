// The rule sets' construction and the answers that need more than a line.
#include "rule_sets.h"

#include "items.h"
#include "util.h"
#include "weapons.h"

namespace {
Vector OriginOf(CBaseEntity *entity) { return entity ? entity->pev->origin : Vector(0, 0, 0); }

int PlayerPrefersNewWeapon(CBasePlayer *player) { return 1; }
}  // namespace

CVeltaneRules::CVeltaneRules() {
  g_engfuncs.server_command("exec spserver.cfg\n");
  RefreshSkillData();
}

int CPlainRules::FShouldSwitchWeapon(CBasePlayer *player, CBasePlayerItem *weapon) {
  return PlayerPrefersNewWeapon(player);
}

Vector CPlainRules::VecWeaponRespawnSpot(CBasePlayerItem *weapon) { return OriginOf(weapon); }
Vector CPlainRules::VecItemRespawnSpot(CItem *item) { return OriginOf(item); }
Vector CPlainRules::VecAmmoRespawnSpot(CBasePlayerAmmo *ammo) { return OriginOf(ammo); }

CVeltaneMultiplay::CVeltaneMultiplay() { RefreshSkillData(); }

int CVeltaneMultiplay::FAllowFlashlight() { return g_engfuncs.cvar_float("mp_flashlight") != 0; }
int CVeltaneMultiplay::FAllowMonsters() { return g_engfuncs.cvar_float("mp_allowmonsters") != 0; }
