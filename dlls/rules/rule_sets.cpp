// The rule sets' construction and the answers that need more than a line.
#include "rule_sets.h"

#include "items.h"
#include "player.h"
#include "util.h"
#include "weapons.h"

namespace {
Vector OriginOf(CBaseEntity *entity) { return entity ? entity->pev->origin : Vector(0, 0, 0); }

// A weapon just picked up is taken into hand unless the player's preference
// says no, or says not while an attack button is held.
int PlayerPrefersNewWeapon(CBasePlayer *player) {
  constexpr int kAttackButtons = 1 | 2048;
  if (!player->m_pActiveItem) return 1;
  if (player->m_iAutoWeaponSwitch == 0) return 0;
  if (player->m_iAutoWeaponSwitch == 2 && (player->m_afButtonLast & kAttackButtons)) return 0;
  return player->m_pActiveItem->CanHolster();
}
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
