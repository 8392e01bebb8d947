// The item base and its registries.
#include "weapons.h"

#include "util.h"

ItemInfo CBasePlayerItem::ItemInfoArray[MAX_WEAPONS];
AmmoInfo CBasePlayerItem::AmmoInfoArray[MAX_AMMO_SLOTS];

int CBasePlayerItem::AddToPlayer(CBasePlayer *player) {
  m_pPlayer = player;
  return 1;
}

// Carried items leave with their carrier; nothing else holds on to them.
void CBasePlayerItem::Drop() { UTIL_Remove(this); }
void CBasePlayerItem::Kill() { UTIL_Remove(this); }
