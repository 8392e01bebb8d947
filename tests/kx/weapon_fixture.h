#pragma once
// A level with a player for the weapon tests: weapons given and found by
// class, and the item and ammunition registries emptied after each test so
// every test registers its weapons afresh.

#include <cstring>

#include "kx_fixture.h"
#include "weapons.h"

class KxWeaponFixture : public KxFixture {
 protected:
  void TearDown() override {
    KxFixture::TearDown();
    std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
    std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
    giAmmoIndex = 0;
  }

  CBasePlayer *Player() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1))); }

  // The carried weapon of a class, given to the player first.
  CBasePlayerWeapon *Give(const char *className) {
    Player()->GiveNamedItem(className);
    return Carried(className);
  }
  CBasePlayerWeapon *Carried(const char *className) {
    for (CBasePlayerItem *list : Player()->m_rgpPlayerItems)
      for (CBasePlayerItem *item = list; item; item = item->m_pNext)
        if (FClassnameIs(item->pev, className)) return item->GetWeaponPtr();
    return nullptr;
  }
};
