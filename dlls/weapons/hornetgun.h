#pragma once
// The hornet gun: tracking hornets one at a time, or a fast burst of darts;
// its hornets grow back by themselves.

#include "weapons.h"

class CHgun : public CBasePlayerWeapon {
 public:
  float m_flRechargeTime;  // world time the next hornet grows back
  int m_iFirePhase;        // which of the eight dart positions comes next
  unsigned short m_usHornetFireEvent;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 4; }
  int IsUseable() override { return 1; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return kWeaponPrediction; }

 private:
  int *Hornets();
  float RechargeInterval();
  void Launched(int volume);
  // How a launch is shown (Quillary's gun shows its firing itself).
  void ShowLaunch();
};
