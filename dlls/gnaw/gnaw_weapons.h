#pragma once
// Gnawfield's own weapons and their ammunition: the AP9 and Taurus pistols,
// the chaingun, the two sniper rifles, the medical kit, the shovel and the
// spanner.

#include "arsenal.h"

// A Gnawfield weapon's row of the library's registry, with its models.
struct BrennWeaponRow {
  const char *className;
  int id;
  int slot;
  int position;
  const char *ammo;  // null: none
  int maxCarry;
  int clip;
  int flags;  // -1: left as the caller passed it (the melee tools)
  int weight;
  int defaultAmmo;
  int itemSlot;
  const char *viewModel;
  const char *worldModel;
  const char *playerModel;
  int deployAnim;
  const char *animExtension;
};

// Stand-in: a Gnawfield weapon registers its row, lies in the world, is
// picked up and drawn, but neither fires nor reloads until the weapons'
// own issue (#69) builds each of them.
class CBrennWeapon : public CBasePlayerWeapon {
 public:
  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  int iItemSlot() override { return Row().itemSlot; }

  virtual const BrennWeaponRow &Row() const = 0;
};

class CWeaponBrennAP9 : public CBrennWeapon {
 public:
  int m_iBurstShots;  // shots left of a burst under way
  static TYPEDESCRIPTION m_SaveData[];
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  const BrennWeaponRow &Row() const override;
};

class CWeaponBrennTaurus : public CBrennWeapon {
 public:
  const BrennWeaponRow &Row() const override;
};

class CWeaponBrennChaingun : public CBrennWeapon {
 public:
  int m_fInAttack;  // spin state
  static TYPEDESCRIPTION m_SaveData[];
  void Spawn() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  const BrennWeaponRow &Row() const override;
};

class CWeaponBrennSniper : public CBrennWeapon {
 public:
  int m_fInZoom;
  static TYPEDESCRIPTION m_SaveData[];
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  const BrennWeaponRow &Row() const override;
};

class CWeaponBrennBSTSniper : public CBrennWeapon {
 public:
  int m_fInZoom;
  static TYPEDESCRIPTION m_SaveData[];
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  const BrennWeaponRow &Row() const override;
};

class CWeaponBrennMedkit : public CBrennWeapon {
 public:
  int m_fInAttack;  // a dose under preparation
  static TYPEDESCRIPTION m_SaveData[];
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  const BrennWeaponRow &Row() const override;
};

class CWeaponBrennShovel : public CBrennWeapon {
 public:
  const BrennWeaponRow &Row() const override;
};

class CWeaponBrennSpanner : public CBrennWeapon {
 public:
  const BrennWeaponRow &Row() const override;
};

class CAP9Ammo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CTaurusAmmo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
// Placed as "ammo_gf_sniper" or "ammo_brenn1"; goes by the first name.
class CSniperAmmo : public CArsenalAmmo {
 public:
  void Spawn() override;

 private:
  const AmmoPickup &Pickup() const override;
};
