#pragma once
// The 9mm pistol and its clip.

#include "weapons.h"

class CGlock : public CBasePlayerWeapon {
 public:
  int m_iShellModel;
  unsigned short m_usGlockEvent1;
  unsigned short m_usGlockEvent2;
#ifdef VT_GNAWFIELD
  // The silencer being fitted (3) or removed (2), done at the next idle; 0
  // none. Not saved: the body says whether the silencer is on.
  int m_iSilencerAction;
#endif
#if defined(VT_GNAWFIELD) || defined(VT_QUILLARY) || defined(VT_FRAMEWORK)
  // The older revision's libraries and Hollowmere put their pistol away their
  // own way.
  void Holster(int skiplocal = 0) override;
#endif

  void Spawn() override;
  // Chooses the body the pistol lies in the world with and answers its model.
  const char *DressForWorld();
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
  // Where a library's pistol changes its body: the models of its other
  // bodies, and a change of body finished when the pistol next idles.
  void PrecacheBodies();
  void SettleBody();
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
