#pragma once
// The 9mm pistol and its clip.

#include "weapons.h"

class CGlock : public CBasePlayerWeapon {
 public:
  int m_iShellModel;
  unsigned short m_usGlockEvent1;
  unsigned short m_usGlockEvent2;

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  int iItemSlot() override { return 2; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  void GlockFire(float spread, float cycleTime, int useAutoAim);
  // The pistol's clip and the cartridges of one lying in the world.
  static const WeaponLoad &Load();
};

class CGlockAmmo : public CBasePlayerAmmo {
 public:
  void Spawn() override;
  void Precache() override;
  int AddAmmo(CBaseEntity *other) override;
};

// The pick-up message the stock weapons send when they join an inventory.
int SendWeaponPickup(CBasePlayer *player, int id);
