#pragma once
// Quillary's hand torch and empty hands. The torch lights the scene through
// two sprites that follow its holder's aim: a glow near the torch and a spot
// where the beam meets a surface. The empty hands have no attack at all.

#include "arsenal.h"

class CTorch : public CBasePlayerWeapon {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 1; }
  void PrimaryAttack() override;
  void WeaponIdle() override;
  int UseDecrement() override { return 0; }

  void UpdateSpot();

  // The sprites are never saved: after a load both are gone while the torch
  // may still be on, and the next idle frame makes new ones. Handles, so a
  // sprite removed by anything else reads as gone.
  EHANDLE m_pLightSpot;
  EHANDLE m_pWallSpot;
  int m_fIsOn;
  static TYPEDESCRIPTION m_SaveData[3];

 private:
  void HideSpots();
};

class CHolster : public CBasePlayerWeapon {
 public:
  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 1; }
  int UseDecrement() override { return 0; }
};

// The glow near the torch.
class CLightSpot : public CLaserSpot {
 public:
  void Spawn() override;
  void Precache() override;
  static CLightSpot *CreateSpot();
};

// The spot where the torch's beam meets a surface.
class CWallSpot : public CLaserSpot {
 public:
  void Spawn() override;
  void Precache() override;
  static CWallSpot *CreateSpot();
};
