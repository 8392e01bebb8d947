#pragma once
// The zombie modification's own arsenal: the assault rifle, the MP41 with its
// grenade launcher, the machine pistol, the minigun, the heavy pistol, the
// automatic shotgun and their ammunition. The server library and the client's
// prediction compile these same sources.

#include "arsenal.h"

// Weapon ids of the modification's arsenal (its registry rows live with the
// framework's, in arsenal_rows.cpp).
enum {
  WEAPON_SWORT = 16,
  WEAPON_MP41A = 17,
  WEAPON_EAGEL = 18,
  WEAPON_MINIGUN = 19,
  WEAPON_UZI = 20,
  WEAPON_AUTOSHOTGUN = 21,
  WEAPON_SHOCKRIFLE = 23,
  WEAPON_AK47 = 24,
};

// What sets one of the automatic firearms apart: its names, models, sounds,
// events, draw and reload.
struct ZombieFirearmLook {
  const char *className;  // set at spawn
  int id;
  int defaultAmmo;
  const char *viewModel, *worldModel, *playerModel;
  const char *shellModel;
  const char *const *models;  // further models, in precache order
  int modelCount;
  const char *const *sounds;
  int soundCount;
  const char *fireEvent;
  const char *secondEvent;  // null: none
  const char *primaryAmmo, *secondaryAmmo;
  int drawAnim;
  const char *animExtension;
  int reloadAnim;
  float reloadTime;
};

// The shared body of the four automatic firearms; each class gives its look.
class CZombieAutomatic : public CBasePlayerWeapon {
 public:
  int m_iShellModel;
  unsigned short m_usFireEvent;

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  int iItemSlot() override { return 3; }
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return 1; }

  virtual const ZombieFirearmLook &Look() const = 0;
};

class Cak47 : public CZombieAutomatic {
 public:
  const ZombieFirearmLook &Look() const override;
  void PrimaryAttack() override;
  void SecondaryAttack() override;
};

class CMP41a : public CZombieAutomatic {
 public:
  unsigned short m_usGrenadeEvent;

  void Precache() override;
  const ZombieFirearmLook &Look() const override;
  int SecondaryAmmoIndex() override { return m_iSecondaryAmmoType; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
};

class CUZI : public CZombieAutomatic {
 public:
  const ZombieFirearmLook &Look() const override;
  void PrimaryAttack() override;
};

class CMinigun : public CZombieAutomatic {
 public:
  const ZombieFirearmLook &Look() const override;
  void PrimaryAttack() override;
  void SecondaryAttack() override;
};

class CEagel : public CBasePlayerWeapon {
 public:
  int m_fInZoom;
  int m_iShellModel;
  unsigned short m_usFireAutoaim;
  unsigned short m_usFireNoAutoaim;

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 2; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return 1; }

  void EagelFire(float spread, float cycleTime, int useAutoAim);
};

class CShotgunA : public CBasePlayerWeapon {
 public:
  float m_flNextReload;
  int m_iShellModel;
  int m_fInZoom;
  unsigned short m_usSingleFire;
  unsigned short m_usDoubleFire;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 3; }
  void PrimaryAttack() override;
  void SecondaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return 1; }
};

// The modification's ammunition pick-ups.
class Cak47AmmoClip : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMP41aAmmoClip : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMP41aChainammo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMP41aAmmoGrenade : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMinigunAmmoClip : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CMinigunChainammo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};
class CEagelAmmo : public CArsenalAmmo {
  const AmmoPickup &Pickup() const override;
};

// The sword: the crowbar's swing with its own sounds, event and damage.
class CSwort : public CBasePlayerWeapon {
 public:
  unsigned m_iSwingCount;  // unsigned: its parity stays defined
  // The trace of the last wall or machine struck, which the delayed decal
  // reads, and the entity it named: a decal is drawn only while that entity
  // still stands in its slot.
  TraceResult m_trLastHit;
  unsigned short m_usSwortEvent;
  EHANDLE m_hLastHit;

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 1; }
  void PrimaryAttack() override;
  int UseDecrement() override { return 1; }

  int Swing(int first);
  VT_EXPORT void SwingAgain();
  VT_EXPORT void Smack();
};

class CBeam;
class CSprite;

// The shock rifle: ten charges that come back by themselves, each a bolt.
class CShockRifle : public CBasePlayerWeapon {
 public:
  float m_flRechargeTime;  // server time
  int m_iBeamSprite;
  unsigned short m_usShockFire;

  void Spawn() override;
  void Precache() override;
  int AddToPlayer(CBasePlayer *player) override;
  int GetItemInfo(ItemInfo *info) override;
  int Deploy() override;
  void Holster(int skiplocal = 0) override;
  int iItemSlot() override { return 4; }
  int IsUseable() override { return 1; }
  void PrimaryAttack() override;
  void Reload() override;
  void WeaponIdle() override;
  int UseDecrement() override { return 1; }
};

#if !VT_CLIENT_WEAPONS
#include "basemonster.h"

// The rifle's bolt: flies straight wrapped in two beams and bursts on the
// first thing it touches.
class CShock : public CBaseMonster {
 public:
  THandle<CBeam> m_pBeam;
  THandle<CBeam> m_pNoise;

  void Spawn() override;
  void Precache() override;
  int Classify() override;
  void UpdateOnRemove() override;

  static CShock *ShockCreate();
  VT_EXPORT void BlastOn();
  VT_EXPORT void BlastOff();
  VT_EXPORT void ShockTouch(CBaseEntity *other);
  VT_EXPORT void ExplodeThink();
};

// A ball of arcs that only a map or a creation by name makes.
class CShockball : public CBaseMonster {
 public:
  THandle<CSprite> m_pSprite;
  int m_iBeamSprite;

  void Spawn() override;
  void Precache() override;
  int Classify() override { return CLASS_ALIEN_BIOWEAPON; }

  static CShockball *ShockballCreate();
  VT_EXPORT void BlastOn();
  VT_EXPORT void FlyThink();
  VT_EXPORT void ShockballTouch(CBaseEntity *other);
  VT_EXPORT void ExplodeThink();
  VT_EXPORT void BlastOff();
};
#endif
