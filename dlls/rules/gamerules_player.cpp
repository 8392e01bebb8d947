// The rules' answers about players and what they carry.
#include "gamerules.h"
#include "player.h"
#include "weapons.h"

// Answers whether a player may take ammunition or a weapon, and picks the weapon to change to.
// CanHavePlayerItem asks CanHaveAmmo first, so a weapon already held is still accepted while its
// ammunition has room. HLGetNextBestWeapon and IsPlayerBusting are free functions that work from
// what the player carries.
void CGameRules::ClientUserInfoChanged(CBasePlayer *player, char *infobuffer) {
  player->SetPrefsFromUserinfo(infobuffer);
}

int CGameRules::CanHaveAmmo(CBasePlayer *player, const char *name, int maxCarry) {
  if (!name) return 0;
  const int index = GetAmmoIndex(name);
  return index >= 0 && player->m_rgAmmo[index] < maxCarry;
}

int CGameRules::CanHavePlayerItem(CBasePlayer *player, CBasePlayerItem *weapon) {
  if (player->pev->deadflag != DEAD_NO) return 0;
  if (const char *ammo = weapon->pszAmmo1())
    if (CanHaveAmmo(player, ammo, weapon->iMaxAmmo1())) return 1;
  return !player->HasPlayerItem(weapon);
}

int HLGetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) {
  if (!current || !current->CanHolster()) return 0;
  CBasePlayerItem *best = nullptr;
  int best_weight = -1;
  for (CBasePlayerItem *list : player->m_rgpPlayerItems) {
    for (CBasePlayerItem *item = list; item; item = item->m_pNext) {
      if (item == current || (item->iFlags() & ITEMFLAG_NO_SWITCH_TO)) continue;
      const int weight = item->iWeight();
      // An equal weight ends the search at once: with a weight of 10 in hand, another 10 is drawn
      // even if a 20 was found earlier. When that switch fails, the search goes on.
      if (weight >= 0 && weight == current->iWeight()) {
        if (item->CanDeploy() && player->SwitchWeapon(item)) return 1;
        continue;
      }
      if (weight > best_weight && item->CanDeploy()) {
        best = item;
        best_weight = weight;
      }
    }
  }
  return best && player->SwitchWeapon(best);
}

int IsPlayerBusting(CBaseEntity *entity) {
  constexpr int kEnergyBeamWeapon = 10;
  if (!g_pGameRules || !g_pGameRules->IsBustingGame() || !entity || !entity->IsPlayer()) return 0;
  return static_cast<CBasePlayer *>(entity)->HasPlayerItemFromID(kEnergyBeamWeapon);
}
