#pragma once
// The satchel charge: thrown by hand, slid along the floor and set off by
// radio.

#include "weapons.h"

class CSatchel : public CBasePlayerWeapon {
 public:
#ifdef VT_OLDER_BASE
  int m_chargeReady;  // the code line keeps it on the entity base for prediction
#endif
  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int AddToPlayer(CBasePlayer *player) override;
  int AddDuplicate(CBasePlayerItem *original) override;
  int GetItemInfo(ItemInfo *info) override;
  int CanDeploy() override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 5; }
  int IsUseable() override { return CanDeploy(); }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

  void Throw();
  // Sets off every charge of the player within the radio's reach.
  void SetOffCharges();
  // What a successful deploy sets beyond the draw (the idle delay).
  void AfterDeploy();

 private:
  int Carried();
  void ShowRadio(int radio);
  // The charge thrown, and the view and weapon models of the satchels or
  // the radio.
  void LaunchCharge();
  void ShowModels(int radio);
};

#include "grenade.h"

// A thrown charge: waits where it comes to rest until its owner's radio
// (or anything else) uses it.
class CSatchelCharge : public CGrenade {
 public:
  Vector m_vecLastBounceOrigin;  // where it was at its last touch
  EHANDLE m_hThrower;           // the owner field names a slot; this tells whether it still holds the thrower

  void Spawn() override;
  void Precache() override;
  int Restore(CRestore &restore) override;
  void BounceSound() override;

  VT_EXPORT void SatchelSlide(CBaseEntity *other);
  VT_EXPORT void SatchelThink();
  void Deactivate();
  // Whether `player` threw it and is still the same entity.
  bool ThrownBy(CBaseEntity *player);
};

// Removes a player's charges without setting them off.
void DeactivateSatchels(CBasePlayer *owner);
